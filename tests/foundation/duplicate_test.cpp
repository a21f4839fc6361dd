// The possible-duplicate check while a new animal is entered: the query by
// name and first identifier, the warning window with its matches, its
// buttons and its answer.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/DuplicateCheck.h"
#include "foundation/FmDuplicate.h"
#include "platform/db/Database.h"
#include "platform/ui/WindowLauncher.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace vantor {
namespace {

using test::ScriptedMessageService;
using test::ScriptedWindowLauncher;

// Each test starts from a reset application state and opened stock data; `windows` records every
// window name launched, in order, and lets a test script what a shown window does before it
// returns.
class DuplicateCheck : public test::StockDataTest {
protected:
    ScriptedMessageService msgs;
    ScriptedWindowLauncher windows;

    // The order matters: the state is reset before its fields are set, stock data is opened after
    // them, and FmDuplicate is registered so that Check_Duplicate has a window to launch.
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        a.StartupDone = true;
        // This label becomes the subject word in the warning text, for example "Name & Ring No",
        // and also the caption of the identifier box.
        a.IdLabel1 = "Ring No";
        // The leading blanks are deliberate: the singular-warning test expects the sire caption to
        // read "Buck", with them dropped.
        a.SireTerm = "  Buck";
        a.DamTerm = "Doe";
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        openStockData();
        FmDuplicate::registerWindow();
        // The summary window belongs to the register; a plain stand-in shows
        // which animal it is opened for.
        ui::WindowRegistry::add("fmStockenq", "Stock Enquiry", [](QWidget* parent) { return new QDialog(parent); });
    }
    // Returns the number the new animal was stored under. The ring number defaults to an empty
    // string, not Null; to get a Null ring number, a caller passes QVariant() explicitly.
    long add(const QString& name, const QVariant& ring = QString(), const QVariant& sire = QVariant(),
             const QVariant& dam = QVariant(), const QString& sex = "Buck")
    {
        return addAnimal({{"Name", name}, {"RingNo", ring}, {"Sex", sex}, {"Sire", sire}, {"Dam", dam}});
    }

    // Answers the warning with button `index` (0 Yes, 1 No) after `inspect`.
    void answerWith(int index, std::function<void(FmDuplicate&)> inspect = {})
    {
        // The handler runs when the next FmDuplicate is shown. Its return value is the dialog's
        // result, which Check_Duplicate then sees as the answer; a failed cast records a failure
        // and returns 0.
        windows.onShow("FmDuplicate", [index, inspect](QDialog* w) {
            auto* dlg = dynamic_cast<FmDuplicate*>(w);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            if (inspect)
                inspect(*dlg);
            // Clicking Yes or No is what closes the warning and sets its result; the dialog
            // refuses Escape and the other ways of closing it.
            dlg->CmdYesNo[index]->click();
            return dlg->result();
        });
    }
};

// Blank or whitespace-only texts must short-circuit before any database access.
TEST_F(DuplicateCheck, BlankTextsGiveFalseWithoutQueryOrWindow)
{
    // With the database released, any query attempt would fail, so a pass proves that no query was
    // made.
    data().releaseAll();  // no database: nothing may be asked of it
    EXPECT_FALSE(MStock::Check_Duplicate("", ""));
    EXPECT_FALSE(MStock::Check_Duplicate("   ", " \t "));
    EXPECT_TRUE(windows.launched().isEmpty());
}

// Duplicate_Query returns no query when both texts are blank or the ring pattern cannot be used.
// Otherwise it names a subject from whichever fields were given, joined with " & ".
TEST_F(DuplicateCheck, QueryBindsValuesAndNamesTheSubject)
{
    struct Case {
        QString name, ring;
        bool query;
        QString subject;
    };
    const Case cases[] = {
        {"Flopsy", "", true, "Name"},
        {"", "R12", true, "Ring No"},
        {" Flopsy ", " R12 ", true, "Name & Ring No"},
        {"", "", false, ""},
        {"", "[abc", false, ""},       // malformed pattern: no match, no error
        {"Flopsy", "R[9-1]", false, ""},  // a range written backwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.ring).toStdString());
        // " Flopsy " and " R12 " show that both texts are trimmed before they are bound and before
        // the subject is chosen.
        const auto q = MStock::Duplicate_Query(c.name, c.ring);
        ASSERT_EQ(q.has_value(), c.query);
        if (!q)
            continue;
        EXPECT_EQ(q->subject, c.subject);
        // The typed texts are bound, never part of the SQL.
        EXPECT_FALSE(q->sql.contains("Flopsy"));
        EXPECT_FALSE(q->sql.contains("R12"));
        // An empty trimmed name binds nothing for the name, so the check only applies when a name
        // was typed.
        EXPECT_TRUE(q->params.contains(c.name.trimmed()) || c.name.trimmed().isEmpty());
    }
}

// Name matching ignores letter case. The ring number is a case-insensitive pattern where * is any
// run of characters, ? is one character, # is one digit, [!x] is any character but x, and _ is
// literal.
TEST_F(DuplicateCheck, NameAndRingMatchingRules)
{
    add("o'brien", "R1");
    add("Émile", "R2");
    add("Ærø", "X-1");
    add("Robert'); DROP TABLE Stock; --", "R3");
    add("Ansel", "r1");
    add("Benny", "Q1");
    add("Percy", "R_1");
    add("Nobody", QVariant());  // Null ring number

    struct Case {
        QString name, ring;
        int count;
    };
    // Worked counts over the eight rows: "R*" matches R1, R2, R3, r1 and R_1, giving 5; "?1"
    // matches R1, r1 and Q1 but not the three-character R_1, giving 3; "R#" matches R1, R2, R3 and
    // r1, giving 4.
    const Case cases[] = {
        {"O'BRIEN", "", 1},       // any letter case, quote kept inside the value
        {"o'Brien", "", 1},
        {"ÉMILE", "", 1},         // Unicode upper case
        {"æRØ", "", 1},
        {"Emile", "", 0},         // accents count
        {"Robert'); DROP TABLE Stock; --", "", 1},
        {"", "R1", 2},            // R1 and r1
        {"", "R*", 5},            // a wildcard matches as a wildcard
        {"", "?1", 3},            // R1 r1 Q1, not R_1
        {"", "R_1", 1},           // _ is an ordinary character
        {"", "R#", 4},
        {"", "[!R]1", 1},         // Q1
        {"", "[abc", 0},          // malformed: no match
        {"o'brien", "R1", 1},     // both must hold
        {"o'brien", "Q1", 0},
        {"Nobody", "*", 0},       // a Null ring number matches no pattern
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.ring).toStdString());
        EXPECT_EQ(MStock::Find_Duplicates(c.name, c.ring).recordCount(), c.count);
    }
    // Still 8 rows: the name that looks like SQL was stored and matched as plain text, and the
    // table is intact.
    EXPECT_EQ(data().StockDatabase->scalar("SELECT count(*) FROM Stock").toInt(), 8);
}

// The name is sought on its index and the full letter-case rule decides:
// every animal whose name is the typed one in any letter case, in any
// alphabet, and none other.
TEST_F(DuplicateCheck, NameMatchesInEveryAlphabetThroughTheIndex)
{
    // Pairs that differ only in case, together with near misses such as Elevage, Weis and KILIC,
    // check that the upper-case rule alone decides a match.
    for (const char* n : {"Élevage", "élevage", "Elevage", "Σοφία", "ΣΟΦΊΑ", "Соня", "СОНЯ", "Weiß", "WEISS",
                          "Weis", "Kılıç", "KILIÇ", "İpek", "ipek", "Sam", "ſam", "SAM", "O'Neil", "50% Lop",
                          "A_B", "AXB", "a*b?", "#1 [x]", "Fifi", "ﬁfi", "Kit", "\u212Ait", "Rex", "\uFEFFRex"})
        add(db::storedText(n, qsizetype(std::strlen(n))));
    // Some counts rest on upper-casing rules: "sam" finds Sam, ſam and SAM (3), and "fifi" finds
    // both Fifi and the ligature spelling (2).
    struct Case {
        const char* name;
        int count;
    } const cases[] = {
        {"ÉLEVAGE", 2},  {"élevage", 2},  {"elevage", 1},     // accents count
        {"σοφία", 2},    {"ΣΟΦΊΑ", 2},    {"Σοφια", 0},       // so do Greek ones
        {"соня", 2},     {"weiss", 2},    {"weiß", 2},   {"WEIS", 1},
        {"kılıç", 2},    {"KILIC", 0},    {"ipek", 1},   {"İPEK", 1},  // ucase of ı is I, of İ is I and a dot
        {"sam", 3},      {"o'neil", 1},   {"50% LOP", 1}, {"a_b", 1},  // % and _ are plain letters here
        {"A*B?", 1},     {"a?b*", 0},     {"#1 [X]", 1}, {"#1 [", 0},  // so are * ? # [
        {"fifi", 2},     {"kit", 2},      {"Nobody", 0},
        {"rex", 1},      {"\uFEFFrex", 1}, {"\uFEFF", 0},       // a leading U+FEFF is a character as stored
    };
    for (const Case& c : cases) {
        const QString name = db::storedText(c.name, qsizetype(std::strlen(c.name)));
        SCOPED_TRACE(c.name);
        // The second check compares the result against a direct query with the same ucase
        // comparison, so both paths must agree row for row.
        EXPECT_EQ(MStock::Find_Duplicates(name, "").recordCount(), c.count);
        // The same as reading every row.
        EXPECT_EQ(MStock::Find_Duplicates(name, "").recordCount(),
                  data().StockDatabase->scalar("SELECT count(*) FROM Stock WHERE ucase(Name) = ucase(?)", {name}).toInt());
    }
}

// Both the name-only and the name-with-ring queries must be answered by an index search, never by
// a full scan of Stock.
TEST_F(DuplicateCheck, TheNameIsSoughtOnItsIndex)
{
    for (const char* n : {"Flopsy", "Sam Fisk", "Élevage", "Соня"}) {
        SCOPED_TRACE(n);
        for (const char* ring : {"", "R1"}) {
            const auto q = MStock::Duplicate_Query(QString::fromUtf8(n), ring);
            ASSERT_TRUE(q);
            // Column 3 of each EXPLAIN QUERY PLAN row is SQLite's detail text, which names the
            // index used or the scan made.
            const db::Snapshot plan = data().StockDatabase->query("EXPLAIN QUERY PLAN " + q->sql, q->params);
            QString text;
            for (const QVariantList& r : plan.rows())
                text += r.value(3).toString() + "\n";
            EXPECT_TRUE(text.contains("SEARCH Stock USING INDEX Stock_PrimaryKey (Name")) << text.toStdString();
            EXPECT_FALSE(text.contains("SCAN Stock")) << text.toStdString();
        }
    }
}

// A sire number that no row has is shown as " Not Found", and a Null dam is shown as a single
// blank. Each value box carries a leading space.
TEST_F(DuplicateCheck, OneMatchByNameShowsTheSingularWarning)
{
    const long sire = 999;  // an animal that no row has
    const long n = add("o'Brien", "R77", qlonglong(sire), QVariant(), "Doe");
    QString message, nameBox, ringBox, sexBox, sireBox, damBox, sireCaption, damCaption, idCaption;
    bool prev = true, next = true;
    long matchNumber = 0;
    answerWith(1, [&](FmDuplicate& d) {
        message = d.lblDupeText->text();
        nameBox = d.lblAName->text();
        ringBox = d.lblAid->text();
        sexBox = d.lblASex->text();
        sireBox = d.lblASire->text();
        damBox = d.lblADam->text();
        prev = d.CmdPrevious->isEnabled();
        next = d.CmdNext->isEnabled();
        matchNumber = d.MatchNumber();
        sireCaption = d.lblsire->text();
        damCaption = d.lbldam->text();
        idCaption = d.lblid->text();
        // While the window is still showing, no answer has been given yet.
        EXPECT_EQ(d.Answer(), 0);
    });

    // Answering No makes Check_Duplicate return true, meaning the new record should not go on.
    EXPECT_TRUE(MStock::Check_Duplicate("O'BRIEN", ""));
    EXPECT_EQ(windows.launched(), QStringList{"FmDuplicate"});
    EXPECT_EQ(message, "Another animal already exists with the same Name");
    EXPECT_EQ(nameBox, " o'Brien");
    EXPECT_EQ(ringBox, " R77");
    EXPECT_EQ(sexBox, " Doe");
    EXPECT_EQ(sireBox, " Not Found");
    EXPECT_EQ(damBox, " ");
    // With a single match, both browse buttons are disabled.
    EXPECT_FALSE(prev);
    EXPECT_FALSE(next);
    EXPECT_EQ(matchNumber, n);
    EXPECT_EQ(sireCaption, "Buck");  // leading blanks dropped
    EXPECT_EQ(damCaption, "Doe");
    EXPECT_EQ(idCaption, "Ring No");
}

// Yes makes Check_Duplicate return false. No match, or a malformed ring pattern, launches no
// window at all, so the count stays at 1.
TEST_F(DuplicateCheck, YesGoesOnAndNoneAsksNothing)
{
    add("Flopsy", "R1");
    answerWith(0);
    EXPECT_FALSE(MStock::Check_Duplicate("flopsy", ""));
    EXPECT_EQ(windows.launched().size(), 1);

    EXPECT_FALSE(MStock::Check_Duplicate("Mopsy", ""));
    EXPECT_FALSE(MStock::Check_Duplicate("", "[unclosed"));
    EXPECT_EQ(windows.launched().size(), 1);
}

// Three rings match " R-100 " once it is trimmed and compared without case; R-101 does not match.
// They are browsed in the order they were added.
TEST_F(DuplicateCheck, SeveralMatchesByFirstIdentifierAreBrowsed)
{
    const long sire = add("Big Buck", "S1");
    const long a = add("Alpha", "R-100", qlonglong(sire), qlonglong(0));
    const long b = add("Bravo", "r-100", qlonglong(-1), qlonglong(sire));
    const long c = add("Charlie", "R-100");
    add("Delta", "R-101");

    struct Step {
        bool prev, next;
        long number;
        QString name, sire, dam;
    };
    std::vector<Step> seen;
    QString message;
    auto record = [&](FmDuplicate& d) {
        seen.push_back({d.CmdPrevious->isEnabled(), d.CmdNext->isEnabled(), d.MatchNumber(), d.lblAName->text(),
                        d.lblASire->text(), d.lblADam->text()});
    };
    answerWith(1, [&](FmDuplicate& d) {
        message = d.lblDupeText->text();
        record(d);
        d.CmdNext->click();
        record(d);
        d.CmdNext->click();
        record(d);
        d.CmdPrevious->click();
        record(d);
        d.CmdPrevious->click();
        record(d);
    });

    EXPECT_TRUE(MStock::Check_Duplicate("", " R-100 "));
    EXPECT_EQ(message, "3 other animals already exist with the same Ring No");
    ASSERT_EQ(seen.size(), 5u);
    // A parent number of 0 or -1 shows only the blank, not " Not Found". Previous is disabled on
    // the first match and Next on the last.
    const Step expected[] = {
        {false, true, a, " Alpha", " Big Buck", " "},  // dam 0: only the blank
        {true, true, b, " Bravo", " ", " Big Buck"},   // sire -1: only the blank
        {true, false, c, " Charlie", " ", " "},
        {true, true, b, " Bravo", " ", " Big Buck"},
        {false, true, a, " Alpha", " Big Buck", " "},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].prev, expected[i].prev);
        EXPECT_EQ(seen[i].next, expected[i].next);
        EXPECT_EQ(seen[i].number, expected[i].number);
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].sire, expected[i].sire);
        EXPECT_EQ(seen[i].dam, expected[i].dam);
    }
}

// Only the Flopsy with R2 satisfies both conditions, so the text is singular and names both
// fields.
TEST_F(DuplicateCheck, NameAndIdentifierTogetherNameBoth)
{
    add("Flopsy", "R1");
    add("Flopsy", "R2");
    QString message;
    answerWith(0, [&](FmDuplicate& d) { message = d.lblDupeText->text(); });
    EXPECT_FALSE(MStock::Check_Duplicate("FLOPSY", "R2"));
    EXPECT_EQ(message, "Another animal already exists with the same Name & Ring No");
}

// Show Details sets CurrentStockNo to the match on view before it opens the summary window. The
// warning stays open afterwards, on the same match and still without an answer.
TEST_F(DuplicateCheck, ShowDetailsOpensTheSummaryAndKeepsTheMatch)
{
    add("Flopsy", "R1");
    const long second = add("Flopsy", "R2");
    long summaryFor = 0;
    long matchAfter = 0;
    int answerAfter = -1;
    bool nextAfter = true;

    windows.onShow("fmStockenq", [&](QDialog* w) {
        EXPECT_NE(w, nullptr);
        summaryFor = app().CurrentStockNo;
        return int(QDialog::Rejected);
    });
    answerWith(0, [&](FmDuplicate& d) {
        d.CmdNext->click();
        d.CmdEnquiry->click();
        matchAfter = d.MatchNumber();
        answerAfter = d.Answer();
        nextAfter = d.CmdNext->isEnabled();
    });

    EXPECT_FALSE(MStock::Check_Duplicate("Flopsy", ""));
    EXPECT_EQ(windows.launched(), (QStringList{"FmDuplicate", "fmStockenq"}));
    EXPECT_EQ(summaryFor, second);
    EXPECT_EQ(matchAfter, second);
    EXPECT_EQ(answerAfter, 0);  // still open, no answer yet
    EXPECT_FALSE(nextAfter);
}

// addNew reserves a Number for the begun row, but until that row is saved it must not count as its
// own duplicate.
TEST_F(DuplicateCheck, RowBegunButNotSavedIsNotCounted)
{
    DataHolding::bind(data().Stock, data().StockDatabase);
    auto& rs = data().Stock.recordset();
    rs.addNew();
    const long reserved = long(rs.field("Number").toLongLong());
    EXPECT_GT(reserved, 0);
    rs.setField("Name", "Thumper");
    rs.setField("RingNo", "T1");

    EXPECT_FALSE(MStock::Check_Duplicate("Thumper", ""));
    EXPECT_FALSE(MStock::Check_Duplicate("", "T1"));
    EXPECT_TRUE(windows.launched().isEmpty());

    // A saved namesake is reported, but never the row being entered.
    const long saved = add("thumper", "T9");
    long shown = 0;
    QString message;
    answerWith(1, [&](FmDuplicate& d) {
        shown = d.MatchNumber();
        message = d.lblDupeText->text();
    });
    EXPECT_TRUE(MStock::Check_Duplicate("Thumper", ""));
    EXPECT_EQ(shown, saved);
    EXPECT_EQ(message, "Another animal already exists with the same Name");
    // Discards the begun row so that it is never saved.
    rs.cancelUpdate();
}

// Escape, the window manager's close and reject() all leave the warning open with no answer; only
// Yes or No closes it.
TEST_F(DuplicateCheck, OnlyYesOrNoCloseTheWarning)
{
    add("Flopsy", "R1");
    FmDuplicate d;
    d.Fill(MStock::Find_Duplicates("Flopsy", ""), "Name");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));

    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    // close() returns false because the close is refused.
    EXPECT_FALSE(d.close());  // the window manager's close
    EXPECT_TRUE(d.isVisible());
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Answer(), FmDuplicate::AnswerNone);

    d.CmdYesNo[0]->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Answer(), FmDuplicate::AnswerYes);
    EXPECT_EQ(d.result(), FmDuplicate::AnswerYes);
}

TEST_F(DuplicateCheck, WindowLayoutAndRegistration)
{
    EXPECT_TRUE(ui::WindowRegistry::has("FmDuplicate"));
    auto w = ui::WindowRegistry::create("FmDuplicate", nullptr);
    auto* d = dynamic_cast<FmDuplicate*>(w.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Duplicate Warning");
    EXPECT_EQ(d->Frame1->title(), "Possible Duplicate Found");
    EXPECT_TRUE(d->Frame1->font().bold());
    EXPECT_EQ(d->CmdPrevious->text(), "< Previous Match");
    EXPECT_EQ(d->CmdNext->text(), "Next Match >");
    EXPECT_EQ(d->CmdEnquiry->text(), "Show Details");
    EXPECT_EQ(d->CmdYesNo[0]->text(), "&Yes");
    EXPECT_EQ(d->CmdYesNo[1]->text(), "&No");
    EXPECT_EQ(d->Label2->text(), "Do you want to continue creating this record?");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    // Design size without a main window: 7080 x 4440 twips.
    EXPECT_EQ(d->size(), QSize(472, 296));
    // Every box lies inside the frame, and the frame inside the window.
    EXPECT_TRUE(d->rect().contains(d->Frame1->geometry()));
    for (QWidget* c : d->Frame1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(d->Frame1->rect().contains(c->geometry()));
    }

    // A count of 1 gives the singular sentence; any other count is written as a number followed by
    // the plural form.
    EXPECT_EQ(FmDuplicate::Message_Text(1, "Ring No"), "Another animal already exists with the same Ring No");
    EXPECT_EQ(FmDuplicate::Message_Text(12, "Name"), "12 other animals already exist with the same Name");
}

}  // namespace
}  // namespace vantor
