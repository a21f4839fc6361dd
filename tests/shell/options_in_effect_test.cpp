// What the options window shows is what the program does: the backups of a
// fresh installation at the real openings, the automatic-name prefix of a
// type registered while another is open, and a genetics set chosen in the
// window, each through the whole main window and the shown options window.

#include "admin/FmBackup.h"
#include "admin/FmOptions.h"
#include "admin/FmRegister.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/MGenes.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/WindowLauncher.h"
#include "register/LitterPanel.h"
#include "shell/FmSelDatabase.h"
#include "shell/FmStock.h"
#include "shell/MainMenu.h"
#include "MainWindowFixture.h"
#include "support/KeyDriver.h"
#include "support/ScriptedDialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace vantor::test {
namespace {

using admin::FmOptions;
using admin::FmRegister;
using settings::GetSetting;
using settings::SaveSetting;
using shell::FmStock;

const QString kAbsent = QStringLiteral("<absent>");

class OptionsInEffect : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        FmOptions::registerWindow();
        FmRegister::registerWindow();
    }
    void TearDown() override
    {
        ui::WindowRegistry::remove("FmOptions");
        ui::WindowRegistry::remove("FmRegister");
        MainWindowFixture::TearDown();
    }

    // The options window as the user meets it: shown and active.
    static FmOptions* shown(QDialog* window)
    {
        auto* w = dynamic_cast<FmOptions*>(window);
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    static void clickTab(FmOptions& w, int tab)
    {
        QTest::mouseClick(w.Tab1->tab(tab), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QString get(const QString& section, const QString& key) const { return GetSetting("Vantor", section, key, kAbsent); }
    QStringList rotatingCopies(const QString& type) const
    {
        return QDir(data).entryList({type + "_?.mdb"}, QDir::Files, QDir::Name);
    }

    // One run of the program: started, opened on the registered type, ended.
    void run(const std::function<void(FmStock&)>& during = {})
    {
        ui::resetProgramEnd();  // the unload of the run before
        FmStock w;
        w.Form_Load(inputs());
        ASSERT_TRUE(vantor::data().isOpen());
        if (during)
            during(w);
        w.Form_Unload();
    }
};

// A fresh installation: the backup tab shows rotating copies at every
// opening, five kept, and the device reminder at every 10th; the openings
// make exactly those copies without the options ever being saved.
TEST_F(OptionsInEffect, FreshInstallationMakesTheRotatingBackupsTheWindowShows)
{
    registerType("Rabbits", {"Ear No"});

    bool looked = false;
    launcher.onShow("FmOptions", [&](QDialog* window) {
        FmOptions* w = shown(window);
        if (!w)
            return int(QDialog::Rejected);
        clickTab(*w, 5);
        EXPECT_TRUE(w->CbAutobackup->isChecked());
        EXPECT_EQ(w->CmbBackupEvery->currentText(), "Time");
        EXPECT_EQ(w->CmbCopies->currentText(), "5");
        EXPECT_FALSE(w->CbBackupPrompt->isChecked());
        EXPECT_TRUE(w->CbRemind->isChecked());
        EXPECT_EQ(w->CmbFloppy->currentText(), "10th Time");
        looked = true;
        QTest::mouseClick(w->CmdCancel, Qt::LeftButton);
        return w->result();
    });

    QStringList copiesAfterEachRun;
    QStringList cycles;
    for (int opening = 1; opening <= 6; ++opening) {
        run([&](FmStock& w) {
            if (opening == 1)
                w.Options->trigger();  // File > Options, then Cancel: nothing saved
        });
        copiesAfterEachRun << rotatingCopies("Rabbits").join(',');
        cycles << get("Rabbits", "BackUpCycle");
    }
    EXPECT_TRUE(looked);
    EXPECT_EQ(get("Options", "AutoBackup"), kAbsent) << "the options were never saved";

    // A copy at every opening, numbered in turn, five kept.
    EXPECT_EQ(cycles, QStringList({"2", "3", "4", "5", "1", "2"}));
    EXPECT_EQ(copiesAfterEachRun.first(), "Rabbits_2.mdb");
    EXPECT_EQ(copiesAfterEachRun.last(), "Rabbits_1.mdb,Rabbits_2.mdb,Rabbits_3.mdb,Rabbits_4.mdb,Rabbits_5.mdb");
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(get("Rabbits", "Backup " + QString::number(n)).startsWith("Rabbits_" + QString::number(n) + ".mdb - "))
            << n;
        auto copy = db::Database::open(data + "/Rabbits_" + QString::number(n) + ".mdb", true);
        EXPECT_TRUE(copy->hasTable("Stock")) << n;
    }
}

// On a fresh installation the reminder the window shows ticked comes at the
// 10th opening and not before, though no device has been chosen yet; the
// counter starts again. Accepting it opens the device backup window, which
// asks where to back up to, keeps that folder as the device and puts the
// copy there.
TEST_F(OptionsInEffect, DeviceReminderComesAtTheTenthOpeningAndTheDeviceIsChosenThere)
{
    registerType("Rabbits", {"Ear No"});
    admin::FmBackup::registerWindow();
    ScriptedDialogService dialogs;
    const QString stick = tmp.filePath("stick");
    QDir().mkpath(stick);
    dialogs.chooseFolder(stick);
    launcher.onShow("FmBackup", [](QDialog* window) {
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, 10000));
        return window->result();
    });
    const QString reminder = "It is time to Backup your database : Rabbits.mdb \r\r"
                             "(Note: This option can be disabled from the Options Menu)";
    QList<int> reminded;
    QStringList counters;
    for (int opening = 1; opening <= 11; ++opening) {
        const std::size_t before = msgs.shown().size();
        if (opening == 10)
            msgs.expect(reminder, ui::vbOKCancel | ui::vbInformation, "Automatic Backup Reminder", ui::vbOK);
        run();
        if (msgs.shown().size() > before)
            reminded << opening;
        counters << get("Rabbits", "FloppyBackupCount");
    }
    ui::WindowRegistry::remove("FmBackup");
    msgs.verify();
    EXPECT_EQ(reminded, QList<int>({10}));
    EXPECT_EQ(counters, QStringList({"2", "3", "4", "5", "6", "7", "8", "9", "10", "1", "2"}));
    EXPECT_EQ(launcher.launched().filter("FmBackup"), QStringList{"FmBackup"});
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].folder.title, "Choose the Backup Folder");
    EXPECT_EQ(get("Options", "BackupDrive"), stick);
    EXPECT_EQ(db::Database::open(stick + "/Rabbits.mdb", true)->integrityCheck(), "ok");
}

// A second type registered from File > Register Database while the first is
// open: its options window shows the new type's own automatic-name prefix,
// OK stores that for the new type, and its litters are named with it.
TEST_F(OptionsInEffect, SecondTypeShowsAndKeepsItsOwnAutomaticNamePrefix)
{
    registerType("Rabbits", {"Ear No"});
    ASSERT_TRUE(SaveSetting("Vantor", "Rabbits\\Options", "AutoPrefix", "RB"));

    FmStock w;
    w.Form_Load(inputs());
    w.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(app().AutoPrefix, "RB");

    QString prefixShown;
    launcher.onShow("FmOptions", [&](QDialog* window) {
        FmOptions* o = shown(window);
        if (!o)
            return int(QDialog::Rejected);
        clickTab(*o, 11);
        prefixShown = o->txtautoprefix->text();
        QTest::mouseClick(o->CmdOk, Qt::LeftButton);
        return o->result();
    });
    launcher.onShow("FmRegister", [&](QDialog* window) {
        auto* r = dynamic_cast<FmRegister*>(window);
        EXPECT_NE(r, nullptr);
        if (!r)
            return int(QDialog::Rejected);
        r->show();
        QApplication::setActiveWindow(r);
        EXPECT_TRUE(QTest::qWaitForWindowActive(r));
        msgs.expect("Register New Database?", ui::vbYesNo, "New Database Cavies", ui::vbYes);
        EXPECT_TRUE(r->Select_Type("Cavies"));
        type("Meadow Cavies");
        msgs.expect("Vantor automatically uses the terminology 'Boar' and 'Sow'.\r\n\r\n"
                    "Would you prefer to use 'Male' and 'Female' ?",
                    ui::vbNo);
        msgs.expect("Vantor has a number of options that you can change\r\nto make it work the way you want to "
                    "work.\r\n\r\nDo you want to view/set up the options now?",
                    ui::vbYes);
        QTest::mouseClick(r->CmdOkay, Qt::LeftButton);
        return r->result();
    });
    launcher.onShow("FmSelDatabase", [](QDialog* window) {
        auto* sel = dynamic_cast<shell::FmSelDatabase*>(window);
        EXPECT_NE(sel, nullptr);
        if (!sel)
            return int(QDialog::Rejected);
        sel->Cmbdatabases->setCurrentIndex(sel->Cmbdatabases->findText("Cavies"));
        QTest::mouseClick(sel->CmdOk, Qt::LeftButton);
        return sel->result();
    });

    w.mnuRegister->trigger();
    msgs.verify();
    EXPECT_EQ(prefixShown, "A");
    EXPECT_EQ(get("Cavies\\Options", "AutoPrefix"), "A");
    EXPECT_EQ(get("Rabbits\\Options", "AutoPrefix"), "RB");
    ASSERT_EQ(app().CurrentDatabase, "Cavies");
    EXPECT_EQ(app().AutoPrefix, "A");

    // A litter of two of the new type, created automatically.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.frmControl()->CMdNewLit, Qt::LeftButton);
    auto* litter = dynamic_cast<LitterPanel*>(w.Panel_Widget(FmStock::PanelNewLitter));
    ASSERT_NE(litter, nullptr);
    LitterControls& l = litter->Controls();
    QTest::mouseClick(l.NLNo, Qt::LeftButton);
    type("2");
    QTest::mouseClick(l.CbNLAuto, Qt::LeftButton);
    ASSERT_TRUE(l.CbNLAuto->isChecked());
    msgs.expectBox(containing("Automatically Created", "New Litter"));
    QTest::mouseClick(l.CmdNLOK, Qt::LeftButton);
    msgs.verify();
    ASSERT_FALSE(msgs.shown().empty());
    auto names = vantor::data().openDatabase().query("SELECT Name FROM Stock ORDER BY \"Number\"");
    ASSERT_EQ(names.recordCount(), 2);
    for (const QVariantList& row : names.rows())
        EXPECT_TRUE(row.value(0).toString().startsWith("A")) << row.value(0).toString().toStdString();
    EXPECT_TRUE(msgs.shown().back().text.startsWith("Names A")) << msgs.shown().back().text.toStdString();
    w.Form_Unload();
}

// Another genetics set chosen in the options window is the one the next
// genetics job works with, without opening the type again.
TEST_F(OptionsInEffect, GeneticsSetChosenInTheWindowIsUsedByTheNextJob)
{
    registerType("Rabbits", {"Ear No"});
    ASSERT_TRUE(SaveSetting("Vantor", "Rabbits\\Options", "Genetics", "1"));
    ASSERT_TRUE(SaveSetting("Vantor", "Rabbits\\Options", "GeneticsFile", "Rabbits"));

    FmStock w;
    w.Form_Load(inputs());
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(app().GeneticsOn);
    genetics::MGenes::Ensure_Genetics_Loaded();
    ASSERT_TRUE(app().GeneticsLoaded);
    const auto agoutiAlleles = [] {
        const auto& gene = genetics::MGenes::def().GeneTable[0];
        QStringList symbols;
        for (const QString& a : gene.Allele)
            if (!a.isEmpty())
                symbols << a;
        return symbols.join(' ');
    };
    ASSERT_EQ(agoutiAlleles(), "A at a");  // the rabbit's agouti series

    launcher.onShow("FmOptions", [&](QDialog* window) {
        FmOptions* o = shown(window);
        if (!o)
            return int(QDialog::Rejected);
        clickTab(*o, 10);
        EXPECT_EQ(o->CmbGenDatabase->currentText(), "Rabbits");
        QTest::mouseClick(o->CmbGenDatabase, Qt::LeftButton);
        EXPECT_TRUE(listOpen(o->CmbGenDatabase));
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        EXPECT_EQ(o->CmbGenDatabase->currentText(), "Cavies");
        QTest::mouseClick(o->CmdOk, Qt::LeftButton);
        return o->result();
    });
    w.Options->trigger();
    EXPECT_EQ(get("Rabbits\\Options", "GeneticsFile"), "Cavies");
    EXPECT_EQ(app().GeneticsFile, "Cavies");

    // The next genetics job reads the chosen set.
    genetics::MGenes::Ensure_Genetics_Loaded();
    EXPECT_TRUE(app().GeneticsLoaded);
    EXPECT_EQ(agoutiAlleles(), "A a");  // the cavy's
    w.Form_Unload();
}

}  // namespace
}  // namespace vantor::test
