// The pedigree merge driven against a recording command layer that keeps
// the document as plain text and matches placeholders as whole tokens.

#include "pedigree/PedigreeMerge.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace vantor::pedigree;

namespace {

// Stands in for the document layer the merge drives. It keeps doc as plain text, logs each
// command, and fails the commands listed in failing. It answers Find, Replace and Image by
// matching the header as a token in doc; any other command succeeds and changes nothing.
class RecordingLayer : public MergeCommands {
public:
    explicit RecordingLayer(QString document) : doc(std::move(document)) {}

    QString doc;
    QStringList log;            // "Command Header=Value"
    // For example "Quit" fails every Quit, while "Find .Colour" fails only the Find with that
    // header.
    QStringList failing;        // "Command" or "Command Header" that fail
    Template templateResult = Template::Opened;
    OpenedLater openedLater;  // kept when the template is opened later
    bool offered = false;

    // Keeps the continuation only for Later, so a test can call it itself to resume the merge.
    Template chooseTemplate(const OpenedLater& later) override
    {
        if (templateResult == Template::Later)
            openedLater = later;
        return templateResult;
    }
    void offer() override { offered = true; }

    bool run(QString& command, QString& header, QString& value, bool& found) override
    {
        // Logged before the failure check, so failed commands still show up in the log.
        log << QStringLiteral("%1 %2=%3").arg(command, header, value).trimmed();
        if (failing.contains(command) || failing.contains(command + QLatin1Char(' ') + header))
            return false;
        // Image headers match as prefixes, so Gen1.Image also finds Gen1.Image_dam.
        const QRegularExpressionMatch m = match(header, command == QLatin1String("Image"));
        if (command == QLatin1String("Find")) {
            found = m.hasMatch();
        } else if (command == QLatin1String("Replace") || command == QLatin1String("Image")) {
            found = m.hasMatch();
            if (found) {
                // An empty value becomes a single space, so the empty Header.Line3 leaves three
                // spaces between H2 and H4.
                const QString put = command == QLatin1String("Image") ? QStringLiteral("[pic:%1]").arg(value)
                                    : value.isEmpty()                 ? QStringLiteral(" ")
                                                                      : value;
                // Only the first match is replaced, so a placeholder that appears twice needs one
                // Replace for each position.
                doc.replace(m.capturedStart(), m.capturedLength(), put);
            }
        }
        return true;
    }

    // Keeps log lines that start with exactly this command followed by a space.
    QStringList commandsOf(const QString& command) const
    {
        return log.filter(QRegularExpression(QStringLiteral("^%1 ").arg(command)));
    }

private:
    // Builds a case-insensitive pattern around the escaped text; empty text never matches.
    QRegularExpressionMatch match(const QString& text, bool prefixOnly) const
    {
        if (text.isEmpty())
            return {};
        const auto tokenChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
        QString re = QRegularExpression::escape(text);
        // The look-around is added only where the text starts or ends with a word character. So
        // ".Id" does not match the front of ".Id2", while ".Colour" can still match right after
        // "Gen0".
        if (tokenChar(text.front()))
            re.prepend(QStringLiteral("(?<![\\w])"));
        if (prefixOnly)
            re.append(QStringLiteral("\\S*"));  // a picture box: its whole text
        else if (tokenChar(text.back()))
            re.append(QStringLiteral("(?![\\w])"));
        return QRegularExpression(re, QRegularExpression::CaseInsensitiveOption).match(doc);
    }
};

// Records each phase as "label/maximum" and counts steps; start resets the count, so steps covers
// only the last phase.
struct CountingProgress : MergeProgress {
    QStringList starts;
    int steps = 0;
    void start(const QString& label, int maximum) override
    {
        starts << QStringLiteral("%1/%2").arg(label).arg(maximum);
        steps = 0;
    }
    void step() override { ++steps; }
};

// Fills generations 0 to 6 with 2^g positions each, 127 entries in all. The values encode
// generation and position, e.g. g=2, k=3 gives Number 203 and Name N2.3.
PedigreeTree sampleTree()
{
    PedigreeTree t;
    for (int g = 0; g <= 6; ++g)
        for (int k = 1; k <= (1 << g); ++k) {
            PedigreeEntry& e = t.at(g, k);
            e.Number = 100 * g + k;
            e.Name = QStringLiteral("N%1.%2").arg(g).arg(k);
            e.RingNo = QStringLiteral("R%1.%2").arg(g).arg(k);
            e.Id2 = QStringLiteral("I%1.%2").arg(g).arg(k);
            e.Breeder = QStringLiteral("Br%1.%2").arg(g).arg(k);
            e.Breed = QStringLiteral("Bd%1.%2").arg(g).arg(k);
            e.ImagePath = QStringLiteral("/p/%1_%2.png").arg(g).arg(k);
        }
    return t;
}

// Stud name, four header lines with the third one empty, and the footer line.
MergeInput sampleInput()
{
    return {QStringLiteral("Redwood Stud"),
            {QStringLiteral("H1"), QStringLiteral("H2"), QString(), QStringLiteral("H4")},
            QStringLiteral("Foot")};
}

// Placeholders for every header and footer line; each test appends its generation placeholders
// after them.
const QString kHeaderFooter = QStringLiteral(
    "Header.StudName Header.Line1 Header.Line2 Header.Line3 Header.Line4 | Footer.Line | ");

}  // namespace

TEST(PedigreeMerge, ProbeKeepsOnlyTheFieldsTheTemplateUses)
{
    RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Name Gen0.Id2 Gen1.Breeder"));
    word.failing << QStringLiteral("Find .Colour");  // a failing probe keeps the field, uncounted
    CountingProgress progress;
    ASSERT_EQ(mergePedigree(word, sampleTree(), sampleInput(), &progress), MergeOutcome::Offered);

    QStringList probes;
    // The expected first 20 log lines: one Find per field name, then one Find per generation
    // prefix from 5 down to 1.
    for (const QString& f : mergeFieldNames())
        probes << QStringLiteral("Find .%1=").arg(f);
    for (int g = 5; g >= 1; --g)
        probes << QStringLiteral("Find Gen%1.=").arg(g);
    EXPECT_EQ(word.log.mid(0, 20), probes);

    // Name, Breeder and Id2 found ("Id" does not match the front of Id2,
    // nor "Breed" of Breeder); Colour failed and stays in the list.
    EXPECT_EQ(progress.starts,
              QStringList({QStringLiteral("Examining Template/21"), QStringLiteral("Merging Document/192")}));
    // 1 for the stud name and 63 positions for each of the 4 fields walked.
    EXPECT_EQ(progress.steps, 1 + 63 * 4);
    for (const char* unused : {"Id", "Sex", "Points", "Breed", "Image"})
        EXPECT_TRUE(word.log.filter(QStringLiteral("Gen0.%1=").arg(QLatin1String(unused))).isEmpty()) << unused;
    // Colour's probe failed, so it stays in the list and is still replaced even though doc does
    // not contain it.
    EXPECT_FALSE(word.log.filter(QStringLiteral("Replace Gen0.Colour=")).isEmpty());
    EXPECT_TRUE(word.doc.endsWith(QStringLiteral("N0.1 I0.1 Br1.1")));
}

TEST(PedigreeMerge, HeaderAndFooterLinesGoInFirst)
{
    RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Name"));
    ASSERT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Offered);
    // The first 20 log lines are the probes, so the six header and footer replaces start at index
    // 20, in input order.
    EXPECT_EQ(word.log.mid(20, 6),
              QStringList({QStringLiteral("Replace Header.StudName=Redwood Stud"),
                           QStringLiteral("Replace Header.Line1=H1"), QStringLiteral("Replace Header.Line2=H2"),
                           QStringLiteral("Replace Header.Line3="), QStringLiteral("Replace Header.Line4=H4"),
                           QStringLiteral("Replace Footer.Line=Foot")}));
    EXPECT_EQ(word.doc, QStringLiteral("Redwood Stud H1 H2   H4 | Foot | N0.1"));
    EXPECT_TRUE(word.offered);
    // After the offer, the log ends with Quit and then Unset.
    EXPECT_EQ(word.log.mid(word.log.size() - 2), QStringList({QStringLiteral("Quit ="), QStringLiteral("Unset =")}));
}

TEST(PedigreeMerge, GenerationWalkFillsPositionsInSearchOrder)
{
    PedigreeTree tree = sampleTree();
    // Position 2,2 is cleared and numbered -1, so its Name is replaced by an empty value and
    // leaves one space.
    tree.at(2, 2).clearDetails();  // an unrecorded ancestor
    tree.at(2, 2).Number = -1;
    RecordingLayer word(kHeaderFooter + QStringLiteral(
                                            "a Gen1.Name b Gen1.Name c Gen1.Name | Gen2.Name Gen2.Name | Gen3.Name "
                                            "| Gen1.Breeder Gen1.Breed"));
    ASSERT_EQ(mergePedigree(word, tree, sampleInput()), MergeOutcome::Offered);

    // Sire then dam; the third stays, generation 1 having two positions.
    EXPECT_TRUE(word.doc.contains(QStringLiteral("a N1.1 b N1.2 c Gen1.Name |")));
    // The empty paternal granddam leaves one space.
    EXPECT_TRUE(word.doc.contains(QStringLiteral("| N2.1   | N3.1 |")));
    EXPECT_TRUE(word.doc.endsWith(QStringLiteral("| Br1.1 Bd1.1")));
    // The walk stops at the first position that found no placeholder.
    EXPECT_EQ(word.commandsOf(QStringLiteral("Replace")).filter(QStringLiteral("Gen3.Name")).size(), 2);
    // Gen5.Name appears nowhere, so its walk stops after a single Replace.
    EXPECT_EQ(word.commandsOf(QStringLiteral("Replace")).filter(QStringLiteral("Gen5.Name")).size(), 1);
    // Generation by generation, fields in table order within each.
    const QStringList replaces = word.commandsOf(QStringLiteral("Replace")).mid(6);
    EXPECT_EQ(replaces.mid(0, 5),
              QStringList({QStringLiteral("Replace Gen0.Name=N0.1"), QStringLiteral("Replace Gen0.Breeder=Br0.1"),
                           QStringLiteral("Replace Gen0.Breed=Bd0.1"), QStringLiteral("Replace Gen1.Name=N1.1"),
                           QStringLiteral("Replace Gen1.Name=N1.2")}));
}

TEST(PedigreeMerge, EveryPictureBoxOfAGenerationIsFilled)
{
    RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Image Gen1.Image Gen1.Image_dam Gen2.Image"));
    ASSERT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Offered);
    EXPECT_TRUE(word.doc.endsWith(
        QStringLiteral("[pic:/p/0_1.png] [pic:/p/1_1.png] [pic:/p/1_2.png] [pic:/p/2_1.png]")));
    // The prefix match lets Gen1.Image fill position 1 and Gen1.Image_dam position 2, so both
    // Image commands carry the Gen1.Image header.
    EXPECT_EQ(word.commandsOf(QStringLiteral("Image")).filter(QStringLiteral("Gen1.Image")).size(), 2);
}

TEST(PedigreeMerge, EndingsSendQuitThenUnset)
{
    const QStringList quitUnset = {QStringLiteral("Quit ="), QStringLiteral("Unset =")};
    {  // the template dialog cancelled: nothing is sent
        RecordingLayer word(QStringLiteral("Gen0.Name"));
        word.templateResult = MergeCommands::Template::Cancelled;
        EXPECT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Cancelled);
        EXPECT_TRUE(word.log.isEmpty());
    }
    {  // the template could not be opened: no probes, no further messages
        RecordingLayer word(QStringLiteral("Gen0.Name"));
        word.templateResult = MergeCommands::Template::NotOpened;
        EXPECT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Failed);
        EXPECT_EQ(word.log, quitUnset);
        EXPECT_FALSE(word.offered);
    }
    // A failure in any header or footer replace fails the merge before any generation field is
    // sent, and the session still ends with Quit and Unset.
    for (const char* failing : {"Replace Header.StudName", "Replace Header.Line3", "Replace Footer.Line"}) {
        RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Name"));
        word.failing << QLatin1String(failing);
        EXPECT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Failed) << failing;
        EXPECT_FALSE(word.offered);
        EXPECT_TRUE(word.commandsOf(QStringLiteral("Replace")).filter(QStringLiteral("Gen0")).isEmpty());
        EXPECT_EQ(word.log.mid(word.log.size() - 2), quitUnset) << failing;
    }
    {  // the document already gone when the user leaves: the session still ends
        RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Name"));
        // A failing Quit is still followed by Unset and leaves the outcome as Offered.
        word.failing << QStringLiteral("Quit");
        EXPECT_EQ(mergePedigree(word, sampleTree(), sampleInput()), MergeOutcome::Offered);
        EXPECT_EQ(word.log.mid(word.log.size() - 2), quitUnset);
    }
}

// A template opened later (converted first): the merge returns at once and
// goes on when the layer calls back, on its own copy of the tree and the
// lines; a template that was not opened ends the session and offers nothing.
TEST(PedigreeMerge, ATemplateOpenedLaterIsMergedWhenTheLayerCallsBack)
{
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "opened" : "not opened");
        RecordingLayer word(kHeaderFooter + QStringLiteral("Gen0.Name Gen1.Name"));
        word.templateResult = MergeCommands::Template::Later;
        CountingProgress progress;
        {
            PedigreeTree tree = sampleTree();
            EXPECT_EQ(mergePedigree(word, tree, sampleInput(), &progress), MergeOutcome::Opening);
            // The change after the call, and the end of the tree's scope, must not reach the later
            // merge.
            tree.at(0, 1).Name = QStringLiteral("changed after the call");
        }
        // Nothing is sent until the layer calls back.
        EXPECT_TRUE(word.log.isEmpty());
        ASSERT_TRUE(word.openedLater);
        word.openedLater(opened);
        EXPECT_EQ(word.offered, opened);
        EXPECT_EQ(word.log.mid(word.log.size() - 2), QStringList({QStringLiteral("Quit ="), QStringLiteral("Unset =")}));
        if (opened) {
            EXPECT_TRUE(word.doc.endsWith(QStringLiteral("N0.1 N1.1")));
            EXPECT_EQ(progress.starts.size(), 2);
        } else {
            // When the template was not opened, the log holds only Quit and Unset, with no probes.
            EXPECT_EQ(word.log.size(), 2);
        }
    }
}
