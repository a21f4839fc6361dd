#include "admin/fmAbout.h"

#include "foundation/ClsResizer.h"
#include "platform/ui/HelpService.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantor;
using vantor::admin::fmAbout;

namespace {

const QString MsInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QString LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
const QString Unavailable = "System Information Is Unavailable At This Time";

// A machine-wide store holding the given values ("key|value" -> text).
fmAbout::MachineValueReader store(QMap<QString, QString> values)
{
    return [values](const QString& key, const QString& name) -> std::optional<QString> {
        const auto it = values.find(key + "|" + name);
        if (it == values.end())
            return std::nullopt;
        return *it;
    };
}

struct Starter {
    QStringList started;
    bool result = true;
    fmAbout::ProgramStarter fn()
    {
        return [this](const QString& program) {
            started << program;
            return result;
        };
    }
};

}  // namespace

TEST(AboutTexts, CaptionAndVersion)
{
    EXPECT_EQ(fmAbout::Caption_Text("Vantor"), "About Vantor");
    EXPECT_EQ(fmAbout::Version_Text(1, 7, 8), "Version 1.7.8");
    EXPECT_EQ(fmAbout::Version_Text("1.07.08"), "Version 1.7.8");
    EXPECT_EQ(fmAbout::Version_Text("2"), "Version 2.0.0");
    EXPECT_EQ(fmAbout::Version_Text("10.0.12"), "Version 10.0.12");
}

TEST(AboutSysInfo, GetKeyValueReadsOnlyValuesThatFitTheBuffer)
{
    QString val = "left over";
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({})));
    EXPECT_EQ(val, "");

    const QString fits(1023, 'a'), tooLong(1024, 'a');
    EXPECT_TRUE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({{MsInfoKey + "|PATH", fits}})));
    EXPECT_EQ(val, fits);
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val, store({{MsInfoKey + "|PATH", tooLong}})));
    EXPECT_EQ(val, "");

    EXPECT_TRUE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val,
                                     store({{MsInfoKey + "|PATH", QString("/opt/msinfo") + QChar(0)}})));
    EXPECT_EQ(val, "/opt/msinfo");
}

TEST(AboutSysInfo, MachineStoreOfThisSystemHasNoSystemInformation)
{
    QString val = "x";
    EXPECT_FALSE(fmAbout::GetKeyValue(MsInfoKey, "PATH", val));
    test::ScriptedMessageService msgs;
    msgs.expect(Unavailable, ui::vbOKOnly, "");  // the application's title
    Starter starter;
    EXPECT_FALSE(fmAbout::StartSysInfo(fmAbout::Machine_Value, starter.fn()));
    EXPECT_TRUE(starter.started.isEmpty());
    EXPECT_EQ(msgs.shown().at(0).title, "Vantor");
    EXPECT_EQ(msgs.shown().at(0).icon, ui::MsgIcon::None);
}

TEST(AboutSysInfo, FirstKeyWinsOverTheSecond)
{
    QTemporaryDir folder;
    QFile exe(folder.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    test::ScriptedMessageService msgs;  // no box
    Starter starter;
    EXPECT_TRUE(fmAbout::StartSysInfo(
        store({{MsInfoKey + "|PATH", "/opt/tools/msinfo"}, {LocationKey + "|MSINFO", folder.path()}}), starter.fn()));
    EXPECT_EQ(starter.started, QStringList{"/opt/tools/msinfo"});
}

TEST(AboutSysInfo, SecondKeyNeedsTheProgramInItsFolder)
{
    QTemporaryDir folder;
    Starter starter;
    {
        test::ScriptedMessageService msgs;
        msgs.expect(Unavailable, ui::vbOKOnly, "");
        EXPECT_FALSE(fmAbout::StartSysInfo(store({{LocationKey + "|MSINFO", folder.path()}}), starter.fn()));
        EXPECT_TRUE(starter.started.isEmpty());
    }
    QFile exe(folder.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    test::ScriptedMessageService msgs;
    EXPECT_TRUE(fmAbout::StartSysInfo(store({{LocationKey + "|MSINFO", folder.path()}}), starter.fn()));
    EXPECT_EQ(starter.started, QStringList{exe.fileName()});
}

TEST(AboutSysInfo, ProgramThatFailsToStartShowsTheMessage)
{
    test::ScriptedMessageService msgs;
    msgs.expect(Unavailable, ui::vbOKOnly, "");
    Starter starter;
    starter.result = false;
    EXPECT_FALSE(fmAbout::StartSysInfo(store({{MsInfoKey + "|PATH", "/no/such/program"}}), starter.fn()));
    EXPECT_EQ(starter.started.size(), 1);
}

TEST(AboutWindow, ShowsItsCaptionsAtTheDesignedPlaces)
{
    const QString previousVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("1.7.8");
    fmAbout w;
    QCoreApplication::setApplicationVersion(previousVersion);
    EXPECT_EQ(w.windowTitle(), "About Vantor");
    EXPECT_EQ(w.lblTitle->text(), "Vantor Livestock Management System");
    EXPECT_EQ(w.lblVersion->text(), "Version 1.7.8");
    EXPECT_EQ(w.lblDescription->text(), "For Linux");
    // The legal warning under the separator, left of the buttons, whole.
    EXPECT_TRUE(w.lblDisclaimer->text().startsWith("Warning: "));
    EXPECT_GT(w.lblDisclaimer->y(), w.Line1[0]->geometry().bottom());
    EXPECT_LT(w.lblDisclaimer->geometry().right(), w.cmdOK->x());
    EXPECT_GE(w.lblDisclaimer->height(), w.lblDisclaimer->heightForWidth(w.lblDisclaimer->width()));
    EXPECT_EQ(w.cmdOK->text(), "OK");
    EXPECT_EQ(w.cmdSysInfo->text(), "&System Info...");
    EXPECT_TRUE(w.cmdOK->isDefault());
    EXPECT_EQ(w.size(), QSize(379, 160));
    EXPECT_EQ(w.pbicon->geometry(), QRect(4, 4, 141, 53));
    EXPECT_EQ(w.cmdOK->geometry(), QRect(287, 100, 84, 23));
    EXPECT_EQ(w.cmdSysInfo->geometry(), QRect(287, 127, 83, 23));
    EXPECT_FALSE(w.pbicon->pixmap().isNull());
    // The grey line lies just above the white one: a sunken separator.
    EXPECT_LT(w.Line1[1]->geometry().top(), w.Line1[0]->geometry().top());
}

TEST(AboutWindow, ButtonsCloseOrReport)
{
    fmAbout w;
    w.show();
    {
        test::ScriptedMessageService msgs;
        msgs.expect(Unavailable, ui::vbOKOnly, "");
        QTest::mouseClick(w.cmdSysInfo, Qt::LeftButton);
    }
    EXPECT_TRUE(w.isVisible());  // the window stays open after the message
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());

    fmAbout w2;
    w2.show();
    QTest::mouseClick(w2.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w2.isVisible());
    EXPECT_EQ(w2.result(), QDialog::Accepted);
}

TEST(AboutWindow, OpensLargerBesideALargerMainWindowWithTheLogoAtItsDesignPlace)
{
    QWidget main;
    main.resize(2 * 9600 / 15, 2 * 7200 / 15);
    MStock::Set_Main_Window(&main);
    fmAbout w;
    w.show();
    QCoreApplication::processEvents();
    MStock::Set_Main_Window(nullptr);
    EXPECT_GT(w.width(), 379);
    EXPECT_GT(w.height(), 160);
    EXPECT_EQ(w.pbicon->geometry(), QRect(4, 4, 141, 53));
    EXPECT_GT(w.cmdOK->geometry().left(), 287);
}

// The help pages open at an anchor for every help context the windows set.
TEST(HelpPages, EveryHelpContextHasItsTopic)
{
    const int contexts[] = {10, 20, 30, 40, 50, 52, 54, 60, 70, 80, 90, 93, 97, 110, 120, 130, 140, 147, 160, 165,
                            190, 210, 220, 230, 240};
    for (int context : contexts) {
        const QUrl url = ui::helpUrl(test::resourceDir(), "Helpfile.hlp", context);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        const QString anchor = QString("id=\"%1\"").arg(context);
        EXPECT_EQ(html.count(anchor), 1) << context;
        EXPECT_EQ(url.fragment(), QString::number(context));
    }
}
