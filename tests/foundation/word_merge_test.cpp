/*
 * Tests the Word merge window and its static command entry Word_Function, each against a template
 * .docx written into a temporary folder that also holds the temp folder. The fixture sends "Unset"
 * before and after every test so no session or open document carries over. Templates are chosen by
 * queuing an answer on the scripted dialog service and then calling ProcessAction(1). Every
 * message the code must show is queued on the scripted message service first and checked with
 * verify(). Saves, prints and opens run as jobs, so a test calls settleJobs() before it looks at
 * files.
 */
#include "foundation/AppState.h"
#include "foundation/FmWordMerge.h"
#include "foundation/MStockPrint.h"
#include "foundation/cCommonDialog.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/print/RecordingSurface.h"
#include "platform/ui/MessageService.h"
#include "platform/office/DocxFixture.h"
#include "support/HangGuard.h"
#include "support/RecordingOpener.h"
#include "support/StandInConverter.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/JobEnd.h"
#include "support/ProcessState.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::test;

namespace {

// Members are built in declaration order, so dir exists before templ is formed from it; the
// scripted services live for the whole test and answer every dialog and message box it raises.
struct WordMergeFixture : ::testing::Test {
    QTemporaryDir dir;
    QString templ = dir.filePath("Pedigree.docx");
    ScriptedMessageService messages;
    ScriptedDialogService dialogs;

    void SetUp() override
    {
        os::setTempFolder(dir.filePath("tmp"));
        app().WordTemplate.clear();
        FmWordMerge::Word_Function("Unset");
        // The template has a header run, one paragraph holding three occurrences of Gen1.Name, and
        // a 100 by 100 text box named Gen0.Image, which the merge test fills one by one.
        ASSERT_TRUE(writeDocx(templ, paragraph(run("Header.") + run("StudName", true)) +
                                         paragraph(run("Gen1.Name / Gen1.Name / Gen1.Name")) +
                                         paragraph(textBox("Gen0.Image", 100, 100))));
    }
    // Undoes the session, converter program and temp folder that tests change, so a test that
    // stops on a failed assertion does not leave them set for the next one.
    void TearDown() override
    {
        FmWordMerge::Word_Function("Unset");
        office::LibreOffice::setProgram(QString());
        os::setTempFolder(QString());
    }

    // The template chosen in the dialog: Word started and the template opened.
    void chooseTemplate(FmWordMerge& w, const QString& path)
    {
        // The answer must be queued before ProcessAction opens the dialog, because the scripted
        // service replies from its queue.
        dialogs.chooseFile(path);
        w.ProcessAction(1);
    }

    // Passes data and found by reference so tests can see what a command writes back, such as an
    // empty value turned into one space.
    bool command(QString cmd, QString header, QString& data, bool& found)
    {
        return FmWordMerge::Word_Function(cmd, header, data, found);
    }
};

}  // namespace

TEST_F(WordMergeFixture, CommandsOutsideASessionSayWordHasBeenClosed)
{
    QString data;
    bool found = true;
    // Only Print is expected to speak; Quit fails without a message, and the two last commands
    // return true without a session.
    messages.expect("Word has been closed - you cannot Print", ui::vbOKOnly | ui::vbInformation, "Word Error");
    EXPECT_FALSE(command("Print", "", data, found));
    EXPECT_TRUE(found);  // kept on failure
    EXPECT_FALSE(command("Quit", "", data, found));  // silently
    EXPECT_TRUE(command("UnSet", "", data, found));  // not a command: nothing done
    EXPECT_TRUE(command("Exists", "", data, found));
    messages.verify();
}

TEST_F(WordMergeFixture, MergeReplacesOccurrenceByOccurrenceAndFillsThePictureBox)
{
    FmWordMerge w;
    chooseTemplate(w, templ);
    ASSERT_EQ(app().WordTemplate, templ);
    QString data = "Hillside";
    bool found = false;
    // Find only reports whether the text occurs: ".Name" is part of Gen1.Name, while ".Colour"
    // appears nowhere in the template.
    EXPECT_TRUE(command("Find", ".Name", data, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(command("Find", ".Colour", data, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(command("Replace", "Header.StudName", data, found));
    EXPECT_TRUE(found);
    // Each Replace takes the next occurrence in order, so Sire fills the first Gen1.Name and Dam
    // the second.
    for (const char* name : {"Sire", "Dam"}) {
        data = name;
        EXPECT_TRUE(command("Replace", "Gen1.Name", data, found));
        EXPECT_TRUE(found);
    }
    data.clear();  // an empty value leaves one space, and the caller sees it
    EXPECT_TRUE(command("Replace", "Gen1.Name", data, found));
    EXPECT_EQ(data, " ");
    // All three occurrences are now used, so a fourth Replace still returns true but reports found
    // as false.
    data = "x";
    EXPECT_TRUE(command("Replace", "Gen1.Name", data, found));
    EXPECT_FALSE(found);

    const QString picture = dir.filePath("doe.png");
    ASSERT_TRUE(writePicture(picture, 400, 200));
    data = picture;
    found = false;
    // The 400 by 200 picture goes into the one Gen0.Image box; a second Image call finds no box
    // left.
    EXPECT_TRUE(command("Image", "Gen0.Image", data, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(command("Image", "Gen0.Image", data, found));
    EXPECT_FALSE(found);

    const auto& doc = *wordLayer().WordDoc;
    // The second paragraph shows the trace: "Sire", "Dam" and the single space left by the empty
    // value, giving "Sire / Dam /  ".
    EXPECT_EQ(doc.paragraphs().mid(0, 2), (QStringList{"Hillside", "Sire / Dam /  "}));
    EXPECT_EQ(doc.pictureCount(), 2);

    // Saved as .docx where the user says; the template stays as it was.
    const QString saved = dir.filePath("Merged.docx");
    // The dialog's filter index counts from zero, while SaveFormats starts with an empty entry, so
    // filter 0 means docx.
    dialogs.chooseFile(saved, 0);
    w.CmdSave_Click();
    settleJobs();
    office::DocxDocument again;
    ASSERT_TRUE(again.open(saved));
    EXPECT_EQ(again.paragraphs().first(), "Hillside");
    office::DocxDocument original;
    ASSERT_TRUE(original.open(templ));
    EXPECT_EQ(original.paragraphs().first(), "Header.StudName");

    // With a session open, Quit and Unset both succeed and leave nothing open for TearDown.
    EXPECT_TRUE(FmWordMerge::Word_Function("Quit"));
    EXPECT_TRUE(FmWordMerge::Word_Function("Unset"));
    messages.verify();
}

TEST_F(WordMergeFixture, TemplateDialogCancelledLeavesNoTemplate)
{
    FmWordMerge w;
    // A template left from an earlier merge must be cleared by the cancelled dialog, not kept.
    app().WordTemplate = templ;  // from an earlier merge
    dialogs.cancel();
    w.ProcessAction(1);
    EXPECT_TRUE(app().WordTemplate.isEmpty());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].file.title, "Open Word Template");
    // No Word application is started when no template is chosen.
    EXPECT_FALSE(wordLayer().WordApp);
}

TEST_F(WordMergeFixture, AFailedOpenIsReportedOnceAndEachLaterCommandReportsItsOwn)
{
    const QString bad = dir.filePath("notes.docx");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    FmWordMerge w;
    // Plain text under a .docx name fails the open with error 75, reported once while the template
    // is chosen.
    messages.expectBox(containing("An Error occurred contacting Word during: Open\r\nError : 75\r\n",
                                  "Word Application Error", ui::MsgIcon::Critical));
    chooseTemplate(w, bad);
    // A later Replace reports its own error 91 with "No document is open." and leaves found as it
    // was.
    messages.expect("An Error occurred contacting Word during: Replace\r\nError : 91\r\nNo document is open.",
                    ui::vbOKOnly | ui::vbCritical, "Word Application Error");
    QString data = "v";
    bool found = true;
    EXPECT_FALSE(command("Replace", "Header.StudName", data, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(FmWordMerge::Word_Function("Quit"));
    messages.verify();
}

TEST_F(WordMergeFixture, SavingOverTheTemplateIsRefusedByItsRealPath)
{
    FmWordMerge w;
    chooseTemplate(w, templ);
    // The dotted path names the template itself, so only a comparison of real paths catches it.
    dialogs.chooseFile(dir.filePath("sub/../Pedigree.docx"), 0);
    messages.expect("You cannot overwrite the template file", ui::vbOKOnly | ui::vbCritical, "File not saved");
    // The sub folder must exist for the path through it to resolve to the template.
    QDir().mkpath(dir.filePath("sub"));
    const QByteArray before = fileBytes(templ);
    w.CmdSave_Click();
    settleJobs();
    EXPECT_EQ(fileBytes(templ), before);
    messages.verify();
}

TEST_F(WordMergeFixture, SaveTypesAreDocxAloneWithoutLibreOffice)
{
    // A converter program that does not exist makes LibreOffice unavailable, so only docx is
    // offered and printing cannot convert.
    office::LibreOffice::setProgram(dir.filePath("no-such-soffice"));
    FmWordMerge::Build_Save_Filter();
    EXPECT_EQ(wordLayer().SaveFilter, "Word Document (*.docx)|*.docx");
    EXPECT_EQ(wordLayer().SaveFormats, (QStringList{"", "docx"}));
    EXPECT_FALSE(wordConversionAvailable());

    FmWordMerge w;
    chooseTemplate(w, templ);
    // Printing needs LibreOffice, so without it the print reports that and produces nothing.
    messages.expectBox(containing("LibreOffice is needed to print", "Word Application Error", ui::MsgIcon::Critical));
    w.CmdPrint_Click();
    settleJobs();
    messages.verify();
}

TEST_F(WordMergeFixture, ActivateOpensACopyOrAsksWhereToSaveIt)
{
    FmWordMerge w;
    chooseTemplate(w, templ);
    {
        // An opener that accepts: the merged copy is written under the test's temp folder and
        // handed to the desktop with the docx MIME type.
        RecordingOpener opener(true);
        w.CmdWord_Click();
        settleJobs();
        ASSERT_EQ(opener.opened().size(), 1);
        EXPECT_EQ(opener.mimeTypes().first(), ui::docxMimeType);
        // The desktop is asked beside the windows' thread, with the job's stop.
        ASSERT_EQ(opener.asks().size(), 1u);
        EXPECT_FALSE(opener.asks()[0].onWindowsThread);
        EXPECT_TRUE(opener.asks()[0].withStop);
        EXPECT_TRUE(QFileInfo(opener.opened().first()).absolutePath().startsWith(QDir(dir.filePath("tmp")).absolutePath()));
    }
    // An opener that declines: the user is asked where to keep the copy, and a readable .docx is
    // written there.
    RecordingOpener none(false);
    const QString target = dir.filePath("Kept.docx");
    dialogs.chooseFile(target);
    w.CmdWord_Click();
    settleJobs();
    office::DocxDocument kept;
    EXPECT_TRUE(kept.open(target));
    messages.verify();
}

TEST_F(WordMergeFixture, OtherFormatsGoThroughLibreOffice)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    FmWordMerge w;
    chooseTemplate(w, templ);
    ASSERT_TRUE(FmWordMerge::Word_Function("Replace", "Header.StudName", "Greenacre Stud"));
    FmWordMerge::Build_Save_Filter();
    // pdfIndex is above 1 because entry 0 is empty and entry 1 is docx; subtracting 1 gives the
    // dialog's filter index.
    const int pdfIndex = int(wordLayer().SaveFormats.indexOf("pdf"));
    ASSERT_GT(pdfIndex, 1);
    const QString pdf = dir.filePath("Merged.pdf");
    dialogs.chooseFile(pdf, pdfIndex - 1);
    w.CmdSave_Click();
    settleJobs();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A converted PDF starts with the "%PDF" signature.
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    messages.verify();
}

// With no printer installed, "Print Merged File" offers the merged document
// as a PDF file, as every printout does: declined, nothing is written and
// nothing said; chosen, the PDF holds the merge; a converter that fails
// says what failed.
TEST_F(WordMergeFixture, PrintWithNoPrinterOffersAPdf)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    auto none = std::make_unique<print::RecordingSurface>();
    none->setNoPrinter(true);
    // Holds the printer that setPrinter returns and puts it back when the test ends, even after an
    // early return from a failed assertion.
    struct RestorePrinter {
        std::unique_ptr<print::PrintSurface> previous;
        ~RestorePrinter() { print::setPrinter(std::move(previous)); }
    } restore{print::setPrinter(std::move(none))};

    FmWordMerge w;
    chooseTemplate(w, templ);
    ASSERT_TRUE(FmWordMerge::Word_Function("Replace", "Header.StudName", "Greenacre Stud"));
    // The first dialog request was the template; cancelling the second, the PDF offer, must write
    // nothing and show no message.
    dialogs.cancel();
    w.CmdPrint_Click();
    settleJobs();
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].file.title, "No printer is installed - Save the printout as a PDF file");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.pdf"}).isEmpty());

    // A name without an extension is saved with ".pdf" added.
    const QString pdf = dir.filePath("Merged");
    dialogs.chooseFile(pdf);
    w.CmdPrint_Click();
    settleJobs();
    QFile f(pdf + ".pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));

    // A converter that fails turns the print into error 429, and the chosen PDF is not created.
    ASSERT_TRUE(useStandInConverter(dir.filePath("failing-soffice"), failingConverter));
    dialogs.chooseFile(dir.filePath("Again.pdf"));
    messages.expectBox(containing("An Error occurred contacting Word during: Print\r\nError : 429\r\n",
                                  "Word Application Error", ui::MsgIcon::Critical));
    w.CmdPrint_Click();
    settleJobs();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Again.pdf")));
    messages.verify();
}

// The converter found on the PATH hands over a link to another file of the
// user as its result: the save fails with the reason, and neither the chosen
// file nor the linked one is written.
TEST_F(WordMergeFixture, ASaveWhoseConverterWroteALinkFailsAndWritesNothing)
{
    // The user's own file, which the converter's link will point at; it must stay byte for byte
    // the same.
    const QString accounts = dir.filePath("Accounts.pdf");
    {
        QFile f(accounts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 the user's own file");
    }
    QDir().mkpath(dir.filePath("bin"));
    const QString soffice = dir.filePath("bin/soffice");
    {
        QFile f(soffice);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script takes the value after --outdir and, instead of converting, puts there a
        // document.pdf that is a symbolic link to Accounts.pdf.
        f.write("#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
                "ln -s '" + accounts.toUtf8() + "' \"$out/document.pdf\"\n");
        // Owner read and execute only, so the script can run but the test cannot write to it
        // again.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Putting bin first on PATH makes this script the soffice that LibreOffice::program() finds;
    // RestorePath puts PATH back on exit.
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};
    ASSERT_EQ(office::LibreOffice::program(), soffice);

    FmWordMerge w;
    chooseTemplate(w, templ);
    FmWordMerge::Build_Save_Filter();
    const int pdfIndex = int(wordLayer().SaveFormats.indexOf("pdf"));
    ASSERT_GT(pdfIndex, 1);
    const QString target = dir.filePath("Merged.pdf");
    dialogs.chooseFile(target, pdfIndex - 1);
    messages.expectBox(containing("The pdf file LibreOffice wrote cannot be taken: it is a symbolic link.",
                                  "Word Application Error", ui::MsgIcon::Critical));
    w.CmdSave_Click();
    settleJobs();
    // The refusal must write neither the chosen target nor the file the link points at.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(fileBytes(accounts), "%PDF-1.4 the user's own file");
    messages.verify();
}

// A save through LibreOffice is a job of the merge window: the click
// returns at once, the window shows the line and goes on painting; Esc
// aimed at it, and its close, end LibreOffice (which would run for minutes)
// with every process it started, say nothing and leave the chosen file as it
// was.
// The close then goes through.
TEST_F(WordMergeFixture, AConversionIsAJobOfTheWindowThatEscAndItsCloseStop)
{
    // The hanging converter writes the pid of each process it starts into pids and then keeps
    // running.
    const QString pids = dir.filePath("pids");
    ASSERT_TRUE(useStandInConverter(dir.filePath("hanging-soffice"), hangingConverter(pids)));
    const QString target = dir.filePath("Greenacre.pdf");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An earlier copy at the target proves a stopped conversion leaves the chosen file as it
        // was.
        f.write("%PDF-1.4 the breeder's earlier copy");
    }
    FmWordMerge w;
    chooseTemplate(w, templ);
    FmWordMerge::Build_Save_Filter();
    const int pdfIndex = int(wordLayer().SaveFormats.indexOf("pdf"));
    ASSERT_GT(pdfIndex, 1);
    // The same run is stopped twice, first by Esc and then by closing the window.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the window's close" : "Esc");
        w.show();
        // Each pass starts a fresh pid list, so the wait counts only this run's two processes.
        QFile::remove(pids);
        dialogs.chooseFile(target, pdfIndex - 1);
        w.CmdSave_Click();
        // The click must return while the job runs; the window is disabled, shows the waiting line
        // and is tall enough to contain it.
        EXPECT_TRUE(ui::jobRunningFor(&w)) << "the click returned with the conversion under way";
        EXPECT_FALSE(w.isEnabled());
        EXPECT_TRUE(w.waitingLine->isVisible());
        EXPECT_EQ(w.waitingLine->text(), "Converting with LibreOffice... (Esc stops)");
        EXPECT_GE(w.height(), w.waitingLine->geometry().bottom());
        // The windows' thread goes on meanwhile.
        int ticks = 0;
        // A 10 ms timer that must tick while the job runs, which shows the event loop is still
        // served.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        // Waits for two recorded pids and at least one tick, or fails after kHangMs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileBytes(pids).count('\n') == 2 && ticks > 0; }, test::kHangMs));
        EXPECT_TRUE(ui::jobRunningFor(&w));
        if (byClose) {
            w.close();
        } else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &esc);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::jobRunningFor(&w); }, test::kHangMs));
        // Every process the converter started must be gone, not only the first one.
        for (const QByteArray& pid : fileBytes(pids).trimmed().split('\n'))
            EXPECT_FALSE(test::processRunning(pid.toLongLong())) << pid.data();
        EXPECT_EQ(fileBytes(target), "%PDF-1.4 the breeder's earlier copy");
        // No leftover partial output may remain, hidden files included.
        EXPECT_EQ(QDir(dir.path()).entryList({"*.partial"}, QDir::Files | QDir::Hidden), QStringList());
        // Gives the queued end of the job time to hide the line and restore the window.
        QTest::qWait(50);
        EXPECT_FALSE(w.waitingLine->isVisible());
        // The height returns to 2085 / 15, its height without the waiting line.
        EXPECT_EQ(w.height(), 2085 / 15);
        EXPECT_TRUE(w.isEnabled());
        // A close asked for during the job is held back and takes effect once the job has ended.
        EXPECT_EQ(w.isVisible(), !byClose) << "a close put off during the job comes after it";
    }
    messages.verify();
}

TEST_F(WordMergeFixture, TheWindowIsWideEnoughForItsTitleWithTheButtonsCentred)
{
    FmWordMerge w;
    // The window must be at least as wide as its title needs in its own font.
    EXPECT_GE(w.width(), ui::titleBarWidth(w.windowTitle(), w.font()));
    for (QPushButton* b : {w.CmdPrint, w.CmdSave, w.CmdWord, w.CmdCancel}) {
        // Each button's centre must lie within one pixel of the window's centre, and its right
        // edge inside the window.
        EXPECT_NEAR(b->x() + b->width() / 2.0, w.width() / 2.0, 1.0) << b->objectName().toStdString();
        EXPECT_LE(b->geometry().right(), w.width());
    }
}

TEST(WordMergeSaveTarget, TheExtensionAndTheTypeWrittenAgree)
{
    // Types are indexed from 1, as in SaveFormats: 1 docx, 2 doc, 3 odt, 4 rtf, 5 pdf.
    const QStringList formats{"", "docx", "doc", "odt", "rtf", "pdf"};
    const struct {
        const char* typed;
        int index;
        const char* path;
        int type;
    } cases[] = {
        {"/d/damson", 1, "/d/damson.docx", 1},           // no extension: the chosen type's
        {"/d/damson.pdf", 1, "/d/damson.pdf", 5},        // a typed type wins over the chosen one
        {"/d/Damson.PDF", 2, "/d/Damson.PDF", 5},        // in any letter case
        {"/d/damson.doc", 5, "/d/damson.doc", 2},
        {"/d/damson.v2", 3, "/d/damson.v2.odt", 3},      // not a type: the chosen type's added
        {"/d/damson.", 1, "/d/damson.docx", 1},
    };
    for (const auto& c : cases) {
        // For example, "/d/damson.v2" with index 3 has no known type, so ".odt" is added and type
        // 3 is kept.
        const SaveTarget t = Save_Target(c.typed, c.index, formats);
        EXPECT_EQ(t.path, c.path) << c.typed;
        EXPECT_EQ(t.filterIndex, c.type) << c.typed;
    }
    // A type not offered (no LibreOffice) is no type: the docx extension follows.
    EXPECT_EQ(Save_Target("/d/damson.pdf", 1, {"", "docx"}).path, "/d/damson.pdf.docx");
}

TEST_F(WordMergeFixture, SaveStartsInTheDocumentsFolderAndWritesTheTypeItsNameSays)
{
    office::LibreOffice::setProgram(dir.filePath("no-such-soffice"));
    FmWordMerge w;
    chooseTemplate(w, templ);
    const QString typed = dir.filePath("damson.pdf");
    // Typing damson.pdf with the docx filter and no LibreOffice writes damson.pdf.docx, never a
    // Word file under a .pdf name.
    dialogs.chooseFile(typed, 0);
    w.CmdSave_Click();
    settleJobs();
    const auto& request = dialogs.requests().back().file;
    // The save dialog opens in the documents folder, which must be set and must not be the
    // application's folder.
    EXPECT_EQ(request.initialDir, Documents_Folder());
    EXPECT_FALSE(Documents_Folder().isEmpty());
    EXPECT_NE(QDir(request.initialDir).absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(typed)) << "no Word document under a .pdf name";
    office::DocxDocument saved;
    EXPECT_TRUE(saved.open(typed + ".docx"));

    // The name that gained its extension is asked about before it is replaced.
    const QByteArray before = fileBytes(typed + ".docx");
    dialogs.chooseFile(typed, 0);
    // The overwrite question names the extended file, and answering No must leave its bytes
    // unchanged.
    messages.expect(QDir::toNativeSeparators(typed + ".docx") + " already exists.\r\nDo you want to replace it?",
                    ui::vbYesNo | ui::vbExclamation, "Save Merged Template", ui::vbNo);
    w.CmdSave_Click();
    settleJobs();
    EXPECT_EQ(fileBytes(typed + ".docx"), before);
    messages.verify();
}

TEST_F(WordMergeFixture, ABareNameTakesTheTypeChosenInTheDialog)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    FmWordMerge w;
    chooseTemplate(w, templ);
    FmWordMerge::Build_Save_Filter();
    const int rtf = int(wordLayer().SaveFormats.indexOf("rtf"));
    ASSERT_GT(rtf, 1);
    // A bare name with the rtf filter is saved as damson.rtf; defaultSuffix stays empty, so the
    // extension comes from the merge code, not the dialog.
    dialogs.chooseFile(dir.filePath("damson"), rtf - 1);
    w.CmdSave_Click();
    settleJobs();
    EXPECT_TRUE(dialogs.requests().back().file.defaultSuffix.isEmpty());
    QFile f(dir.filePath("damson.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("{\\rtf"));
    messages.verify();
}

// With the printer set up to print into a file, "Print Merged File" asks
// for its file as every printout does, the last one proposed: cancelled,
// nothing runs and the last printout stays; chosen, the merge goes into
// the file chosen, which is proposed next time.
TEST_F(WordMergeFixture, PrintIntoTheSetUpsFileAsksForItsFile)
{
    // Print-to-file asks through Choose_Print_File; ResetChoice clears it on exit.
    print::setPrintFileChoice(MStock::Choose_Print_File);
    struct ResetChoice {
        ~ResetChoice() { print::setPrintFileChoice({}); }
    } resetChoice;
    const QString last = dir.filePath("Search List.pdf");
    {
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("eight pages");
    }
    auto toFile = std::make_unique<print::RecordingSurface>();
    // The recording printer is set to print into the existing "Search List.pdf".
    ASSERT_TRUE(toFile->selectDevice(QString(), last));
    struct RestorePrinter {
        std::unique_ptr<print::PrintSurface> previous;
        ~RestorePrinter() { print::setPrinter(std::move(previous)); }
    } restore{print::setPrinter(std::move(toFile))};
    auto unchanged = [&] {
        QFile f(last);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "eight pages";
    };

    FmWordMerge w;
    chooseTemplate(w, templ);
    ASSERT_TRUE(FmWordMerge::Word_Function("Replace", "Header.StudName", "Greenacre Stud"));
    // A converter that leaves a mark if it is run at all.
    ASSERT_TRUE(useStandInConverter(dir.filePath("marking-soffice"), "touch '" + dir.filePath("ran").toUtf8() + "'\nexit 1\n"));
    // Cancelling the "Print to File" request, which proposes the last file with an overwrite
    // prompt, must not run the converter or touch any PDF.
    dialogs.cancel();
    w.CmdPrint_Click();
    settleJobs();
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].file.title, "Print to File");
    EXPECT_EQ(dialogs.requests()[1].file.fileName, last);
    EXPECT_TRUE(dialogs.requests()[1].file.overwritePrompt);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ran")));
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}), QStringList{"Search List.pdf"});

    // Drops the marking converter so the real LibreOffice is used, or the rest is skipped when it
    // is missing.
    office::LibreOffice::setProgram(QString());
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString chosen = dir.filePath("Greenacre.pdf");
    dialogs.chooseFile(chosen);
    w.CmdPrint_Click();
    settleJobs();
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_TRUE(unchanged());
    // The printer now points at the chosen file, while this run's dialog still proposed the
    // previous one.
    EXPECT_EQ(print::printer().outputFile(), chosen);
    EXPECT_EQ(dialogs.requests().back().file.fileName, last);
    messages.verify();
}
