// The Pedigree window's Merge with a template LibreOffice converts first:
// the conversion is a job of the window (the click returns, the progress
// frame shows its line, the window stays painted), the merge goes on once
// the template is open, and Esc, the window's close and the program's end
// each end LibreOffice with every process it started, leaving no folder
// behind and nothing to say.

#include "foundation/FmWordMerge.h"
#include "pedigree/PedigreeMerge.h"
#include "pedigree/fmPedigree.h"
#include "pedigree_fixture.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFixture.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "support/JobEnd.h"
#include "support/ProcessState.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/StandInConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vantor::test {
namespace {

using namespace pedigree;

class MergeWindowTest : public PedigreeTest {
protected:
    void SetUp() override
    {
        PedigreeTest::SetUp();
        const long sire = animal("Ch Merlin", 0, 0, {{"Sex", "Buck"}});
        const long dam = animal("Bess", 0, 0, {{"Sex", "Doe"}});
        app().CurrentStockNo = animal("Thistledown", sire, dam);
        app().CurrentStockName = "Thistledown";
        app().WordAvailable = true;
        app().WordTemplate.clear();
        os::setTempFolder(dir.filePath("tmp"));
    }
    void TearDown() override
    {
        FmWordMerge::Word_Function("Unset");
        office::LibreOffice::setProgram(QString());
        os::setTempFolder(QString());
        app().WordTemplate.clear();
        PedigreeTest::TearDown();
    }

    QString pids() const { return dir.filePath("pids"); }
    QList<QByteArray> converterProcesses() const
    {
        QFile f(pids());
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n') : QList<QByteArray>();
    }
    // A template of the type LibreOffice converts (the converters here do
    // not read it).
    QString odtTemplate()
    {
        const QString path = dir.filePath("Show Pedigree.odt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK not read by the converter");
        return path;
    }
    // The files and folders left in the private temporary folder, but for
    // LibreOffice's profile, which is kept from one run to the next.
    QStringList leftBehind() const
    {
        QStringList left;
        const QString root = dir.filePath("tmp");
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(root).relativeFilePath(it.next());
            if (!path.startsWith("LibreOffice profile") && path != "Merge" && path != "Conversions")
                left << path;
        }
        return left;
    }
    // The window's progress line while the conversion runs.
    static QString lineOf(const fmPedigree& w)
    {
        return w.FrmProgress->isVisible() ? w.Lblprogress->text() : QString();
    }

    QTemporaryDir dir;
    ScriptedMessageService messages;
    ScriptedDialogService dialogs;
    ScriptedWindowLauncher launcher;
};

TEST_F(MergeWindowTest, AnOdtTemplateIsConvertedInAJobAndTheMergeGoesOnOnceItIsOpen)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString docx = dir.filePath("source.docx");
    ASSERT_TRUE(writeDocx(docx, paragraph(run("Header.StudName")) + paragraph(run("Gen0.Name")) +
                                    paragraph(run("Gen1.Name and Gen1.Name"))));
    const QString odt = dir.filePath("Show Pedigree.odt");
    QString why;
    ASSERT_TRUE(office::LibreOffice::convert(docx, "odt", odt, &why)) << qPrintable(why);

    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    w.show();
    QStringList merged;
    launcher.onShow("FmWordMerge", [&](QDialog*) {
        if (wordLayer().WordDoc)
            merged = wordLayer().WordDoc->paragraphs();
        return 0;
    });
    dialogs.chooseFile(odt);
    w.CmdMerge->click();
    EXPECT_TRUE(ui::jobRunningFor(&w)) << "the click returned with the conversion under way";
    EXPECT_FALSE(w.CmdMerge->isEnabled());
    EXPECT_EQ(lineOf(w), "Converting with LibreOffice... (Esc stops)");
    // The windows' thread goes on meanwhile, and a second press goes no
    // further than the first.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QTest::qWait(100);
    w.CmdMerge->click();
    EXPECT_EQ(dialogs.requests().size(), 1u);
    settleJobs();
    EXPECT_GT(ticks, 3);

    EXPECT_EQ(launcher.launched(), QStringList{"FmWordMerge"});
    ASSERT_EQ(merged.size(), 3) << qPrintable(merged.join('|'));
    EXPECT_EQ(merged, (QStringList{"Redwood Stud", "Thistledown", "Ch Merlin and Bess"}));
    EXPECT_FALSE(wordLayer().WordApp) << "the session ended";
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FrmProgress->isVisible());
    EXPECT_EQ(leftBehind(), QStringList());
    messages.verify();
}

// Esc aimed at the window, its close and the program's end, each while
// LibreOffice converts (a converter that would run for minutes): it ends
// with every process it started, nothing is said, nothing is offered, the
// session ends and no folder is left.
TEST_F(MergeWindowTest, EscTheWindowsCloseAndTheProgramsEndStopTheConversion)
{
    ASSERT_TRUE(useStandInConverter(dir.filePath("hanging-soffice"), hangingConverter(pids())));
    const QString odt = odtTemplate();
    enum class Way { Esc, Close, End };
    for (const Way way : {Way::Esc, Way::Close, Way::End}) {
        SCOPED_TRACE(way == Way::Esc ? "Esc" : way == Way::Close ? "the window's close" : "the program's end");
        QFile::remove(pids());
        fmPedigree w;
        ASSERT_TRUE(w.Form_Activate());
        w.show();
        dialogs.chooseFile(odt);
        w.CmdMerge->click();
        ASSERT_TRUE(ui::jobRunningFor(&w));
        EXPECT_EQ(lineOf(w), "Converting with LibreOffice... (Esc stops)");
        ASSERT_TRUE(QTest::qWaitFor([&] { return converterProcesses().size() == 2; }, 20000));
        switch (way) {
        case Way::Esc: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &esc);
            break;
        }
        case Way::Close:
            w.close();
            break;
        case Way::End:
            ui::requestProgramEnd(0);
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::jobRunningFor(&w); }, 20000));
        for (const QByteArray& pid : converterProcesses())
            EXPECT_FALSE(processRunning(pid.toLongLong())) << pid.data();
        EXPECT_EQ(leftBehind(), QStringList());
        QTest::qWait(50);
        EXPECT_FALSE(wordLayer().WordApp) << "the session ended";
        EXPECT_FALSE(wordLayer().Converting);
        EXPECT_TRUE(launcher.launched().isEmpty()) << "nothing offered";
        EXPECT_FALSE(w.FrmProgress->isVisible());
        if (way != Way::End) {  // the end closes modal windows; this one is not
            EXPECT_EQ(w.isVisible(), way == Way::Esc) << "a close put off during the job comes after it";
        }
        if (way == Way::End)
            ui::resetProgramEnd();
    }
    messages.verify();
}

TEST_F(MergeWindowTest, AFailedConversionShowsItsMessageOnceAndEndsTheSession)
{
    ASSERT_TRUE(useStandInConverter(dir.filePath("failing-soffice"), failingConverter));
    fmPedigree w;
    ASSERT_TRUE(w.Form_Activate());
    w.show();
    dialogs.chooseFile(odtTemplate());
    messages.expectBox(containing("An Error occurred contacting Word during: Open\r\nError : 75\r\nLibreOffice failed: "
                                  "Error: source file could not be loaded",
                                  "Word Application Error", ui::MsgIcon::Critical));
    w.CmdMerge->click();
    settleJobs();
    QTest::qWait(20);
    messages.verify();
    EXPECT_TRUE(launcher.launched().isEmpty());
    EXPECT_FALSE(wordLayer().WordApp);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FrmProgress->isVisible());
    EXPECT_EQ(leftBehind(), QStringList());
}

}  // namespace
}  // namespace vantor::test
