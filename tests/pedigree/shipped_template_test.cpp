// The shipped pedigree template merged through the Word command layer and
// read back from the saved document (and through LibreOffice when present).

#include "foundation/AppState.h"
#include "foundation/FmWordMerge.h"
#include "pedigree/PedigreeMerge.h"
#include "pedigree/PedigreeTree.h"
#include "pedigree_fixture.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace vantor;
using namespace vantor::pedigree;

namespace {

// The command layer itself, with the template already chosen; the merged
// document is saved where the test reads it.
class LayerCommands : public MergeCommands {
public:
    explicit LayerCommands(QString savePath) : savePath_(std::move(savePath)) {}
    // Set by offer: true only when the layer has a document open and saving it to savePath_
    // succeeded.
    bool saved = false;

    Template chooseTemplate(const OpenedLater&) override
    {
        // Ignores what the merge offers and points the application at the shipped template, then
        // runs the layer's "Set" and "Open" commands in that order; && stops at the first failure,
        // which reports NotOpened.
        app().WordTemplate = defaultPedigreeTemplate();
        const bool opened = FmWordMerge::Word_Function(QStringLiteral("Set")) &&
                            FmWordMerge::Word_Function(QStringLiteral("Open"));
        return opened ? Template::Opened : Template::NotOpened;
    }
    bool run(QString& command, QString& header, QString& value, bool& found) override
    {
        // Each merge command goes straight to the Word layer, which fills header, value and found
        // through the references.
        return FmWordMerge::Word_Function(command, header, value, found);
    }
    // Stands in for offering the document to a user by saving it where the test reads it.
    void offer() override { saved = wordLayer().WordDoc && wordLayer().WordDoc->save(savePath_); }

private:
    QString savePath_;
};

}  // namespace

class ShippedTemplate : public test::PedigreeTest {};

TEST_F(ShippedTemplate, MergedValuesCanBeReadBackFromTheSavedDocument)
{
    const QString templatePath = defaultPedigreeTemplate();
    ASSERT_TRUE(QFileInfo::exists(templatePath)) << qPrintable(templatePath);
    // The template's bytes are kept so the test can show afterwards that merging left the file
    // unchanged.
    const QByteArray templateBytes = [&] {
        QFile f(templatePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString picturePath = dir.filePath(QStringLiteral("subject.png"));
    ASSERT_TRUE(picture.save(picturePath));

    PedigreeTree tree;
    // Generations 0 to 6 start empty, so only the positions put fills carry data.
    for (int g = 0; g <= 6; ++g)
        for (int k = 1; k <= (1 << g); ++k)
            tree.at(g, k).Number = -1;
    const auto put = [&](int g, int k, const QString& name, const QString& ring) {
        PedigreeEntry& e = tree.at(g, k);
        // 10 x g + k keeps every Number positive and distinct, e.g. generation 5, position 32 gets
        // 82.
        e.Number = 10 * g + k;
        e.Name = name;
        e.RingNo = ring;
        e.Colour = QStringLiteral("Agouti");
    };
    put(0, 1, QStringLiteral("Bramble"), QStringLiteral("R100"));
    tree.at(0, 1).ImagePath = picturePath;
    put(1, 1, QStringLiteral("Thistle"), QStringLiteral("R200"));
    put(1, 2, QStringLiteral("Clover"), QStringLiteral("R201"));
    put(2, 1, QStringLiteral("Hawthorn"), QStringLiteral("R300"));
    // The last position of generation 5.
    put(5, 32, QStringLiteral("Oldest Doe"), QStringLiteral("R999"));

    const QString out = dir.filePath(QStringLiteral("merged.docx"));
    LayerCommands word(out);
    const MergeInput input{QStringLiteral("Redwood Stud"),
                           {QStringLiteral("Line one"), QStringLiteral("Line two"), QString(), QString()},
                           QStringLiteral("Bred with care")};
    // Offered is the outcome once the merged document reaches offer, which here saves it.
    ASSERT_EQ(mergePedigree(word, tree, input), MergeOutcome::Offered);
    ASSERT_TRUE(word.saved);

    office::DocxDocument merged;
    ASSERT_TRUE(merged.open(out));
    const QString text = merged.paragraphs().join(QLatin1Char('\n'));
    for (const char* value : {"Redwood Stud", "Line one", "Line two", "Bred with care", "Bramble", "R100", "Thistle",
                              "Clover", "R201", "Hawthorn", "Oldest Doe", "Agouti"})
        EXPECT_TRUE(text.contains(QLatin1String(value))) << value;
    // No text containing "Gen" or "Header." may remain, so no field the merge should fill is left
    // showing.
    EXPECT_FALSE(text.contains(QStringLiteral("Gen"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Header."))) << qPrintable(text);
    // The subject's picture box, drawn both ways, holds the picture in each copy.
    EXPECT_EQ(merged.pictureCount(), 2);
    // The subject's picture field text is gone from the document's shapes.
    EXPECT_TRUE(merged.shapeTexts().filter(QStringLiteral("Gen0.Image")).isEmpty());

    // The template itself is left as it was.
    QFile f(templatePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The template file must equal the bytes read before the merge.
    EXPECT_EQ(f.readAll(), templateBytes);

    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A LibreOffice profile of the test's own: a run of another test program
    // on the same profile at the same time would take this one's work.
    os::setTempFolder(dir.filePath(QStringLiteral("tmp")));
    // The guard puts the temporary folder back on leaving the test, a failed ASSERT included.
    const auto restore = qScopeGuard([] { os::setTempFolder(QString()); });
    const QString txt = dir.filePath(QStringLiteral("merged.txt"));
    const QString pdf = dir.filePath(QStringLiteral("merged.pdf"));
    QString error;
    // The merged document must survive conversion to plain text and to PDF; a failure's message
    // comes back in error.
    ASSERT_TRUE(office::LibreOffice::convert(out, QStringLiteral("txt"), txt, &error)) << qPrintable(error);
    ASSERT_TRUE(office::LibreOffice::convert(out, QStringLiteral("pdf"), pdf, &error)) << qPrintable(error);
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString converted = QString::fromUtf8(t.readAll());
    for (const char* value : {"Redwood Stud", "Bred with care", "Bramble", "Hawthorn", "Oldest Doe"})
        EXPECT_TRUE(converted.contains(QLatin1String(value))) << value;
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// A weight in a merged pedigree takes the regional decimal separator, as the
// record shows it: under the locale the program started in (ctest runs the
// LocaleRoundTrip tests under de_DE.UTF-8 as well) and under each set here.
TEST_F(ShippedTemplate, LocaleRoundTripAMergedWeightTakesTheRegionalDecimalSeparator)
{
    if (const QString why = test::missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const long subject = animal(QStringLiteral("Bramble"), 0, 0, {{QStringLiteral("Weight"), 2.5}});
    // LC_ALL overrides LANG, so the locale the run started under is read from whichever is set.
    const QByteArray run = qEnvironmentVariableIsEmpty("LC_ALL") ? qgetenv("LANG") : qgetenv("LC_ALL");
    const QLocale started;
    // The default locale is restored when the test ends, so later tests in the same program see
    // the one it started with.
    const auto restore = qScopeGuard([started] { QLocale::setDefault(started); });
    const struct {
        QLocale locale;
        const char* weight;
    } cases[] = {
        {started, run.startsWith("de_DE") ? "Weight 2,50 lbs" : "Weight 2.50 lbs"},
        {QLocale(QLocale::German, QLocale::Germany), "Weight 2,50 lbs"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Weight 2.50 lbs"},
        {QLocale::c(), "Weight 2.50 lbs"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        PedigreeTree tree;
        // The subject's tree is loaded afresh under each default locale, with a progress callback
        // that does nothing.
        ASSERT_TRUE(Load_Pedigree_Tree(*db, subject, -1, -1, tree, [] {}));
        // Each locale gets its own numbered file, merged1.docx onward.
        const QString out = dir.filePath(QStringLiteral("merged%1.docx").arg(++n));
        LayerCommands word(out);
        ASSERT_EQ(mergePedigree(word, tree, MergeInput{}), MergeOutcome::Offered);
        ASSERT_TRUE(word.saved);
        office::DocxDocument merged;
        ASSERT_TRUE(merged.open(out));
        const QString text = merged.paragraphs().join(QLatin1Char('\n'));
        // The weight of 2.5 must show two decimals, the locale's separator and the fixture's "lbs"
        // unit.
        EXPECT_TRUE(text.contains(QLatin1String(c.weight))) << qPrintable(text);
    }
}
