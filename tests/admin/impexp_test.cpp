#include "admin/FmImpExp.h"
#include "admin/ImportExport.h"

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/ui/WindowLauncher.h"
#include "support/DbJobEnd.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"
#include "support/DataFixture.h"
#include "support/LoggedRegister.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QUuid>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantor;
using vantor::admin::FmImpExp;
namespace IE = vantor::admin::ImportExport;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString importQuestion(const QString& list)
{
    return "The following database(s) will be imported imported : " + CrLf + list + CrLf +
           "Any Data you have on this computer in these databases will be overwritten" + CrLf + CrLf + "Continue ?";
}

// A data folder and a folder standing for a drive, both temporary.
class ImpExpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppState();
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir(base.path()).mkpath("data"));
        ASSERT_TRUE(QDir(base.path()).mkpath("drive"));
        dataDir = base.filePath("data");
        drive = base.filePath("drive");
        app().DataFolder = dataDir;
        app().DatabaseList = {"Rabbits", "Cavies"};
    }

    // A livestock database holding one animal of the given name.
    static void makeDatabase(const QString& path, const QString& animal)
    {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db::Database::open(path)->exec("INSERT INTO Stock (Name) VALUES (?1)", {animal});
    }
    // The animal's name in a database file; "" when it cannot be read.
    static QString animalIn(const QString& path)
    {
        try {
            return db::Database::open(path, true)->scalar("SELECT Name FROM Stock").toString();
        } catch (const db::DbError&) {
            return {};
        }
    }
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir base;
    QString dataDir, drive;
};

}  // namespace

TEST_F(ImpExpTest, NoDriveSelectedIsReportedForBothCommands)
{
    test::ScriptedMessageService msgs;
    msgs.expect("A Drive Must Be Selected", ui::vbInformation, "Vantor Export");
    msgs.expect("A Drive Must Be Selected", ui::vbInformation, "Vantor Import");
    EXPECT_FALSE(test::exportNow("", app().DatabaseList, dataDir));
    EXPECT_FALSE(test::importNow("", app().DatabaseList, dataDir));
}

TEST_F(ImpExpTest, ExportCopiesEachPresentTypeAndReportsTheMissingOne)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Flopsy");
    makeDatabase(dataDir + "/goats.MDB", "Billy");        // other letter case counts as present
    makeDatabase(drive + "/rabbits.mdb", "Old Copy");      // replaced without asking
    app().DatabaseList = {"Rabbits", "Cavies", "Goats"};

    test::ScriptedMessageService msgs;
    msgs.expect("Cannot Find Database : Cavies", ui::vbInformation, "Database Not Exported");
    msgs.expect("The following database(s) have been exported : " + CrLf + "Rabbits.mdb" + CrLf + "Goats.mdb" + CrLf,
                ui::vbInformation, "Database(s) Exported");
    EXPECT_TRUE(test::exportNow(drive, app().DatabaseList, dataDir));

    EXPECT_EQ(filesIn(drive), QStringList({"Goats.mdb", "rabbits.mdb"}));
    EXPECT_EQ(animalIn(drive + "/rabbits.mdb"), "Flopsy");
    EXPECT_EQ(animalIn(drive + "/Goats.mdb"), "Billy");
    EXPECT_EQ(filesIn(dataDir), QStringList({"Rabbits.mdb", "goats.MDB"}));  // nothing left behind
}

// A link on the drive where a register's copy goes (here to a breeder's
// text file elsewhere) is refused before anything is written: the file it
// names, the link and every other copy stay as they were.
TEST_F(ImpExpTest, AnExportNeverWritesThroughALinkAtItsTarget)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Flopsy");
    makeDatabase(dataDir + "/Cavies.mdb", "Cuddles");
    makeDatabase(drive + "/Rabbits.mdb", "Old Copy");
    const QString notes = base.filePath("notes.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the litters of 2025\n");
    }
    ASSERT_TRUE(QFile::link(notes, drive + "/Cavies.mdb"));
    const QByteArray oldCopy = test::fileBytes(drive + "/Rabbits.mdb");

    test::ScriptedMessageService msgs;
    msgs.expect(QDir::toNativeSeparators(drive + "/Cavies.mdb") + " is a link to " + QDir::toNativeSeparators(notes) +
                    ".\r\n\r\nVantor never writes a copy through a link. Remove the link, or choose another "
                    "folder.\r\n\r\nNo database has been exported.",
                ui::vbCritical, "Error Exporting Database");
    EXPECT_FALSE(test::exportNow(drive, app().DatabaseList, dataDir));

    EXPECT_EQ(test::fileBytes(notes), QByteArray("the litters of 2025\n"));
    EXPECT_TRUE(QFileInfo(drive + "/Cavies.mdb").isSymLink());
    EXPECT_EQ(test::fileBytes(drive + "/Rabbits.mdb"), oldCopy);
    EXPECT_EQ(filesIn(drive), QStringList({"Cavies.mdb", "Rabbits.mdb"}));
}

TEST_F(ImpExpTest, ExportToAMissingDriveStopsWithTheError)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Flopsy");
    const QString gone = base.filePath("unplugged");
    test::ScriptedMessageService msgs;
    msgs.expect("The folder " + QDir::toNativeSeparators(gone) +
                    " cannot be found.\r\n\r\nNo database has been exported.",
                ui::vbCritical, "Error Exporting Database");
    EXPECT_FALSE(test::exportNow(gone, app().DatabaseList, dataDir));
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(ImpExpTest, ImportAsksOnceThenReplacesOnlyRegisteredTypes)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Local");
    makeDatabase(dataDir + "/Cavies.mdb", "Local Cavy");
    makeDatabase(drive + "/RABBITS.MDB", "Imported");   // other letter case counts as present
    makeDatabase(drive + "/Horses.mdb", "Unregistered");
    QFile junk(dataDir + "/Rabbits.mdb-journal");      // left by a crash of the old file
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a journal");
    junk.close();

    test::ScriptedMessageService msgs;
    msgs.expect(importQuestion("Rabbits.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo, "Database Import", ui::vbYes);
    msgs.expect("The following database(s) have been imported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Imported");
    EXPECT_TRUE(test::importNow(drive, app().DatabaseList, dataDir));

    EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Imported");
    EXPECT_EQ(animalIn(dataDir + "/Cavies.mdb"), "Local Cavy");
    EXPECT_EQ(filesIn(dataDir), QStringList({"Cavies.mdb", "Rabbits.mdb"}));
    EXPECT_EQ(QFile::permissions(dataDir + "/Rabbits.mdb") & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST_F(ImpExpTest, ImportAnsweredNoReplacesNothing)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Local");
    makeDatabase(drive + "/Rabbits.mdb", "Imported");
    test::ScriptedMessageService msgs;
    msgs.expect(importQuestion("Rabbits.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo, "Database Import", ui::vbNo);
    EXPECT_FALSE(test::importNow(drive, app().DatabaseList, dataDir));
    EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Local");
}

TEST_F(ImpExpTest, ImportWithNothingOnTheDriveSaysSoWithoutAsking)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Local");
    makeDatabase(drive + "/Horses.mdb", "Unregistered");
    test::ScriptedMessageService msgs;
    msgs.expect("No database of a livestock type registered on this computer was found in " +
                    QDir::toNativeSeparators(drive) + CrLf + CrLf + "Nothing has been imported.",
                ui::vbInformation, "Vantor Import");
    EXPECT_FALSE(test::importNow(drive, app().DatabaseList, dataDir));
    EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Local");
}

TEST_F(ImpExpTest, ImportRefusesUnsoundFilesAndThenReplacesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil;
    };
    const Case cases[] = {
        {"not a database",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         }},
        {"a table missing", [](const QString& path) { db::Database::open(path)->exec("DROP TABLE Images"); }},
        {"damaged pages",
         [](const QString& path) {
             // Fill the file past its header with noise: pages no longer fit together.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const qint64 size = f.size();
             ASSERT_GT(size, 8192);
             f.seek(4096);
             QByteArray noise(int(size - 4096), '\0');
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 131 + 7) & 0xff);
             f.write(noise);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDatabase(dataDir + "/Rabbits.mdb", "Local");
        makeDatabase(dataDir + "/Cavies.mdb", "Local Cavy");
        makeDatabase(drive + "/Rabbits.mdb", "Imported");  // sound, but must wait for the other
        makeDatabase(drive + "/Cavies.mdb", "Bad");
        c.spoil(drive + "/Cavies.mdb");

        test::ScriptedMessageService msgs;
        msgs.expect(importQuestion("Rabbits.mdb" + CrLf + "Cavies.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo,
                    "Database Import", ui::vbYes);
        test::ScriptedMessageService::Box box;
        box.textContains = QStringLiteral("(3049)");
        box.title = QStringLiteral("Error Importing Database");
        box.icon = ui::vbCritical;
        msgs.expectBox(box);
        EXPECT_FALSE(test::importNow(drive, app().DatabaseList, dataDir));
        msgs.verify();
        ASSERT_EQ(msgs.shown().size(), 2u);
        EXPECT_TRUE(msgs.shown()[1].text.startsWith("Error : ")) << msgs.shown()[1].text.toStdString();
        EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Local");
        EXPECT_EQ(animalIn(dataDir + "/Cavies.mdb"), "Local Cavy");
        EXPECT_EQ(filesIn(dataDir), QStringList({"Cavies.mdb", "Rabbits.mdb"}));  // no copies left behind
    }
}

TEST_F(ImpExpTest, TypeNamesThatAreNotFileNamesNeverReachTheFileSystem)
{
    makeDatabase(base.filePath("Evil.mdb"), "Outside");  // what "../Evil" would name
    makeDatabase(dataDir + "/Rabbits.mdb", "Local");
    const QStringList types = {"../Evil", "Rabbits"};

    test::ScriptedMessageService msgs;
    msgs.expect("Cannot Find Database : ../Evil", ui::vbInformation, "Database Not Exported");
    msgs.expect("The following database(s) have been exported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Exported");
    EXPECT_TRUE(test::exportNow(drive, types, dataDir));

    // On import the one outside the drive's folder is not looked at.
    msgs.expect(importQuestion("Rabbits.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo, "Database Import", ui::vbYes);
    msgs.expect("The following database(s) have been imported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Imported");
    EXPECT_TRUE(test::importNow(drive, types, dataDir));
    EXPECT_EQ(filesIn(dataDir), QStringList({"Rabbits.mdb"}));
    EXPECT_EQ(animalIn(base.filePath("Evil.mdb")), "Outside");
}

TEST_F(ImpExpTest, FindFilePrefersTheExactSpelling)
{
    for (const char* name : {"RABBITS.MDB", "Rabbits.mdb", "rabbits.mdb"}) {
        QFile f(drive + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(IE::Find_File(drive, "Rabbits.mdb"), "Rabbits.mdb");
    EXPECT_FALSE(IE::Find_File(drive, "rABBITS.mdb").isEmpty());
    EXPECT_EQ(IE::Find_File(drive, "Cavies.mdb"), "");
    EXPECT_EQ(IE::Find_File(base.filePath("nowhere"), "Rabbits.mdb"), "");
    // A device or a folder under the name is not a database file to copy.
    ASSERT_TRUE(QFile::link("/dev/zero", drive + "/Zero.mdb"));
    ASSERT_TRUE(QDir(drive).mkdir("Folder.mdb"));
    EXPECT_EQ(IE::Find_File(drive, "Zero.mdb"), "");
    EXPECT_EQ(IE::Find_File(drive, "Folder.mdb"), "");
}

TEST_F(ImpExpTest, DrivesListTheHomeFolderAndRootAndShowVolumeNames)
{
    const QList<IE::Drive> drives = IE::Available_Drives();
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_EQ(drives.first().root, QDir::homePath());
    bool hasRoot = false;
    for (const IE::Drive& d : drives) {
        hasRoot = hasRoot || d.root == "/";
        EXPECT_FALSE(d.root.startsWith("/proc")) << d.root.toStdString();
        EXPECT_FALSE(d.root.startsWith("/sys")) << d.root.toStdString();
    }
    EXPECT_TRUE(hasRoot);
    EXPECT_EQ(IE::Drive_Text("/media/ann/STICK", "STICK"), "/media/ann/STICK  [STICK]");
    EXPECT_EQ(IE::Drive_Text("/mnt/share", ""), "/mnt/share");

    // An entry carrying a volume name stands for its root folder.
    QComboBox list;
    EXPECT_EQ(FmImpExp::Selected_Root(&list), "");
    FmImpExp::Add_Drive(&list, IE::Drive_Text(drive, "STICK"), drive);
    EXPECT_EQ(FmImpExp::Selected_Root(&list), drive);
}

TEST_F(ImpExpTest, WindowShowsItsTextsAndExportsToTheChosenFolder)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Flopsy");
    FmImpExp window;
    EXPECT_EQ(window.windowTitle(), "Import/Export Database(s)");
    EXPECT_EQ(window.size(), QSize(6030 / 15, 4335 / 15));
    EXPECT_TRUE(window.lblInfo->font().bold());
    EXPECT_TRUE(window.lblInfo->text().startsWith("Use this facility when transferring Vantor to a new computer."));
    EXPECT_EQ(window.FraExport->title(), "Export Data From This Computer");
    EXPECT_EQ(window.lblExport->text(), "Select the device you want to copy the database(s) to:");
    EXPECT_EQ(window.cmdexport->text(), "&Export");
    EXPECT_EQ(window.FraImport->title(), "Import Data To This Computer");
    EXPECT_EQ(window.lblImport->text(), "Select the device the database(s) are to be imported from: ");
    EXPECT_EQ(window.cmdimport->text(), "&Import");
    EXPECT_EQ(window.drvexp->currentIndex(), -1);
    EXPECT_EQ(window.drvexp->itemText(window.drvexp->count() - 1), "Other Folder...");

    test::ScriptedMessageService msgs;
    msgs.expect("A Drive Must Be Selected", ui::vbInformation, "Vantor Export");
    window.cmdexport->click();
    EXPECT_NE(window.result(), QDialog::Accepted);

    // "Other Folder...": the folder chosen in the folder dialog.
    test::ScriptedDialogService dialogs;
    dialogs.chooseFolder(drive);
    window.drvexp->setCurrentIndex(window.drvexp->count() - 1);
    emit window.drvexp->activated(window.drvexp->count() - 1);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, test::ScriptedDialogService::Kind::Folder);
    EXPECT_EQ(dialogs.requests()[0].folder.title, "Choose the Folder to Export the Database(s) to");
    EXPECT_EQ(dialogs.requests()[0].folder.initialDir, QDir::homePath());
    EXPECT_EQ(dialogs.requests()[0].folder.parent, &window);
    EXPECT_EQ(FmImpExp::Selected_Root(window.drvexp), drive);
    EXPECT_EQ(window.drvexp->itemText(window.drvexp->count() - 1), "Other Folder...");

    msgs.expect("Cannot Find Database : Cavies", ui::vbInformation, "Database Not Exported");
    msgs.expect("The following database(s) have been exported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Exported");
    window.cmdexport->click();
    test::settleJobs();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.windowTitle(), "Import/Export Database(s)");
    EXPECT_EQ(animalIn(drive + "/Rabbits.mdb"), "Flopsy");
}

TEST_F(ImpExpTest, WindowImportsFromTheChosenFolderAndCancelledChoiceSelectsNothing)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Local");
    makeDatabase(drive + "/Rabbits.mdb", "Imported");
    FmImpExp window;
    const int other = window.drvimp->count() - 1;

    test::ScriptedDialogService dialogs;
    dialogs.cancel();
    window.drvimp->setCurrentIndex(other);
    emit window.drvimp->activated(other);
    EXPECT_EQ(window.drvimp->currentIndex(), -1);

    // A folder that is gone by the time it is chosen selects nothing either.
    dialogs.chooseFolder(drive + "/gone");
    window.drvimp->setCurrentIndex(other);
    emit window.drvimp->activated(other);
    EXPECT_EQ(window.drvimp->currentIndex(), -1);

    dialogs.chooseFolder(drive);
    window.drvimp->setCurrentIndex(other);
    emit window.drvimp->activated(other);
    EXPECT_EQ(dialogs.requests().back().kind, test::ScriptedDialogService::Kind::Folder);
    EXPECT_EQ(dialogs.requests().back().folder.title, "Choose the Folder to Import the Database(s) From");
    EXPECT_EQ(FmImpExp::Selected_Root(window.drvimp), drive);
    // Choosing the same folder again selects its entry instead of adding one.
    const int count = window.drvimp->count();
    FmImpExp::Add_Drive(window.drvimp, drive, drive);
    EXPECT_EQ(window.drvimp->count(), count);

    test::ScriptedMessageService msgs;
    msgs.expect(importQuestion("Rabbits.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo, "Database Import", ui::vbYes);
    msgs.expect("The following database(s) have been imported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Imported");
    window.cmdimport->click();
    test::settleJobs();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.windowTitle(), "Import/Export Database(s)");
    EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Imported");
}

TEST_F(ImpExpTest, WindowRegisteredWithTheLauncher)
{
    FmImpExp::registerWindow();
    test::ScriptedWindowLauncher launcher;
    QString title;
    launcher.onShow("FmImpExp", [&](QDialog* w) {
        title = w ? w->windowTitle() : QString();
        return int(QDialog::Rejected);
    });
    ui::ShowModal("FmImpExp");
    EXPECT_EQ(title, "Import/Export Database(s)");
}

// ---- the record an import leaves while it is under way ----------------------

namespace {

const QString kRecord = QStringLiteral("/.import-unfinished");

QByteArray recordLine(const QString& fileName, const QString& registerFile, const QString& kept)
{
    return fileName.toUtf8() + '\t' + QFile::encodeName(registerFile).toPercentEncoding("/") + '\t' +
           QFile::encodeName(kept).toPercentEncoding("/") + '\n';
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

bool isRoot() { return ::geteuid() == 0; }

void giveAway(const QString& path)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
}

}  // namespace

// A record that says the import ended lets the start remove the kept copies
// it names, so every other name a record can hold is tried there: only the
// kept copy beside the register the data folder has under that name goes.
TEST_F(ImpExpTest, TheStartRemovesOnlyAKeptCopyBesideTheRegisterTheRecordNames)
{
    const QString outside = base.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(dataDir + "/sub"));
    makeDatabase(dataDir + "/Rabbits.mdb", "Register");
    makeDatabase(dataDir + "/Cavies.mdb", "Cavy");
    const QByteArray reg = test::fileBytes(dataDir + "/Rabbits.mdb");
    // Every file below holds the register's bytes: the start would take each
    // for a copy no longer needed.
    const QStringList same = {"/C_Rabbits_1.mdb", "/Rabbits_1.mdb",  "/C_Rabbits_2.mdb", "/C_Cavies_1.mdb",
                              "/C_Rabbits_3.mdb", "/C_Rabbits_07.mdb", "/C_Rabbits_5.mdb\n"};
    for (const QString& name : same)
        writeBytes(dataDir + name, reg);
    writeBytes(outside + "/C_Rabbits_1.mdb", reg);
    writeBytes(outside + "/Rabbits.mdb", reg);
    writeBytes(outside + "/precious.mdb", reg);
    ASSERT_TRUE(QFile::link(outside + "/precious.mdb", dataDir + "/C_Rabbits_4.mdb"));
    if (isRoot())
        giveAway(dataDir + "/C_Rabbits_3.mdb");

    const QString r = dataDir + "/Rabbits.mdb";
    QByteArray record = "vantor import ended\n";
    record += recordLine("Rabbits.mdb", r, outside + "/C_Rabbits_1.mdb");        // outside the data folder
    record += recordLine("Rabbits.mdb", r, dataDir + "/sub/../C_Rabbits_2.mdb");  // through ".."
    record += recordLine("Rabbits.mdb", r, r);                                    // the register itself
    record += recordLine("Rabbits.mdb", r, dataDir + "/Rabbits_1.mdb");           // a rotating copy
    record += recordLine("Rabbits.mdb", r, dataDir + "/C_Cavies_1.mdb");          // another register's kept copy
    record += recordLine("Rabbits.mdb", r, dataDir + "/C_Rabbits_4.mdb");         // a link
    record += recordLine("Rabbits.mdb", r, dataDir + "/C_Rabbits_07.mdb");        // not a number the import gives
    record += recordLine("Rabbits.mdb", r, dataDir + "/C_Rabbits_5.mdb\n");       // more after the name
    if (isRoot())
        record += recordLine("Rabbits.mdb", r, dataDir + "/C_Rabbits_3.mdb");     // another user's file
    record += recordLine("Rabbits.mdb", outside + "/Rabbits.mdb", outside + "/C_Rabbits_1.mdb");  // not our register
    record += recordLine("../outside/Rabbits.mdb", outside + "/Rabbits.mdb", outside + "/C_Rabbits_1.mdb");
    record += recordLine("Rabbits.mdb", r, dataDir + "/C_Rabbits_1.mdb");        // what an import made
    writeBytes(dataDir + kRecord, record);

    EXPECT_EQ(IE::Finish_Interrupted_Import(dataDir), QString());

    EXPECT_EQ(filesIn(dataDir), QStringList({"C_Cavies_1.mdb", "C_Rabbits_07.mdb", "C_Rabbits_2.mdb",
                                             "C_Rabbits_3.mdb", "C_Rabbits_4.mdb", "C_Rabbits_5.mdb\n",
                                             "Cavies.mdb", "Rabbits.mdb", "Rabbits_1.mdb"}));
    EXPECT_EQ(filesIn(outside), QStringList({"C_Rabbits_1.mdb", "Rabbits.mdb", "precious.mdb"}));
    EXPECT_EQ(test::fileBytes(outside + "/precious.mdb"), reg);
    EXPECT_EQ(animalIn(r), "Register");
    EXPECT_EQ(animalIn(dataDir + "/Cavies.mdb"), "Cavy");
}

// "C_Rabbits_1.mdb" is also the name of a rotating copy of a register
// "C_Rabbits.mdb": with such a file beside it the copy stays.
TEST_F(ImpExpTest, AKeptNameThatIsAlsoAnotherRegistersRotatingCopyStays)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Register");
    makeDatabase(dataDir + "/C_Rabbits.mdb", "Another register");
    writeBytes(dataDir + "/C_Rabbits_1.mdb", test::fileBytes(dataDir + "/Rabbits.mdb"));
    writeBytes(dataDir + kRecord, "vantor import ended\n" + recordLine("Rabbits.mdb", dataDir + "/Rabbits.mdb",
                                                                      dataDir + "/C_Rabbits_1.mdb"));
    EXPECT_EQ(IE::Finish_Interrupted_Import(dataDir), QString());
    EXPECT_EQ(filesIn(dataDir), QStringList({"C_Rabbits.mdb", "C_Rabbits_1.mdb", "Rabbits.mdb"}));
}

// A record that is no regular file of this user, or far too large, is not
// read (a pipe would hang the start, /dev/zero would fill the memory): it is
// moved out of the way, said once, and nothing it names is removed.
TEST_F(ImpExpTest, ARecordThatIsNoFileOfThisUserIsSetAsideAndSaidOnce)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Register");
    const QByteArray reg = test::fileBytes(dataDir + "/Rabbits.mdb");
    const QString kept = dataDir + "/C_Rabbits_1.mdb";
    const QByteArray genuine =
        "vantor import ended\n" + recordLine("Rabbits.mdb", dataDir + "/Rabbits.mdb", kept);
    const QString usersFile = base.filePath("notes.txt");
    const QString record = dataDir + kRecord;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"link to a file", [&] { writeBytes(usersFile, genuine); QFile::link(usersFile, record); },
         "it is a symbolic link"},
        {"link to /dev/zero", [&] { QFile::link("/dev/zero", record); }, "it is a symbolic link"},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0); },
         "it is not a regular file"},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(record)); }, "it is a folder, not a file"},
        {"1.2 MB record",
         [&] { writeBytes(record, genuine + QByteArray(1200 * 1000, '\n')); },
         "it is larger than 262144 bytes"},
        {"another user's record", [&] { writeBytes(record, genuine); giveAway(record); },
         "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's record" && !isRoot())
            continue;  // only root can give a file away
        writeBytes(kept, reg);
        c.make();
        const QString text = IE::Finish_Interrupted_Import(dataDir);
        const QString aside = record + ".ignored-1";
        EXPECT_EQ(text, "Vantor found " + record + ", the note an import leaves while it is under way, and did not "
                        "use it: " + c.reason + ". No file has been removed." + CrLf + CrLf +
                        "It has been moved to " + aside + ".");
        EXPECT_EQ(IE::Finish_Interrupted_Import(dataDir), QString()) << "said once";
        EXPECT_FALSE(QFileInfo(record).exists() || QFileInfo(record).isSymLink());
        EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
        EXPECT_EQ(test::fileBytes(kept), reg);
        EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Register");
        if (std::string(c.what) == "link to a file") {
            EXPECT_EQ(test::fileBytes(usersFile), genuine);
        }
        ASSERT_TRUE(QFileInfo(aside).isDir() ? QDir().rmdir(aside) : QFile::remove(aside));
    }
}

// The bytes this process has read so far (the kernel's count of read calls).
qint64 bytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A forged record under the size limit that names one kept copy, as large
// as the register, over and over: each name is compared once, so the start
// reads the two files once, not once for each line, and says it once.
TEST_F(ImpExpTest, ARecordRepeatingALineComparesEachKeptCopyOnce)
{
    const qint64 size = 2 << 20;
    QByteArray reg(size, 'r');
    writeBytes(dataDir + "/Rabbits.mdb", reg);
    reg[size - 1] = 'k';
    writeBytes(dataDir + "/C_Rabbits_1.mdb", reg);
    const QByteArray line = recordLine("Rabbits.mdb", dataDir + "/Rabbits.mdb", dataDir + "/C_Rabbits_1.mdb");
    QByteArray record = "vantor import\n";
    while (record.size() + line.size() < (256 << 10))
        record += line;
    writeBytes(dataDir + kRecord, record);
    ASSERT_GT(record.count(line), 1000);

    const qint64 before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    const QString text = IE::Finish_Interrupted_Import(dataDir);
    const qint64 read = bytesReadSoFar() - before;
    EXPECT_LT(read, 3 * size + record.size()) << read;
    EXPECT_EQ(text.count("Rabbits.mdb had been imported."), 1) << text.left(300).toStdString();
    EXPECT_EQ(test::fileBytes(dataDir + "/C_Rabbits_1.mdb"), reg);
    EXPECT_FALSE(QFileInfo::exists(dataDir + kRecord));
}

// A forged record naming every kept name there is, each a second name (a
// hard link) of the register itself or of one other file as large: the
// files are told apart by their device and inode, so the start reads the
// two files once, not once for each name.
TEST_F(ImpExpTest, ARecordNamingManyNamesOfOneFileComparesItOnce)
{
    const qint64 size = 2 << 20;
    QByteArray reg(size, 'r');
    const QString registerFile = dataDir + "/Rabbits.mdb";
    writeBytes(registerFile, reg);
    reg[size - 1] = 'k';
    const QString other = dataDir + "/other.bin";
    writeBytes(other, reg);
    QByteArray record = "vantor import\n";
    for (int n = 1; n <= 999; ++n) {
        const QString kept = dataDir + QString("/C_Rabbits_%1.mdb").arg(n);
        const QString& file = n % 2 ? registerFile : other;
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()), 0);
        record += recordLine("Rabbits.mdb", registerFile, kept);
    }
    writeBytes(dataDir + kRecord, record);

    const qint64 before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    const QString text = IE::Finish_Interrupted_Import(dataDir);
    const qint64 read = bytesReadSoFar() - before;
    EXPECT_LT(read, 3 * size + record.size()) << read;
    // The register's own names go; the other file's are said, and stay.
    EXPECT_FALSE(QFileInfo::exists(dataDir + "/C_Rabbits_1.mdb"));
    EXPECT_TRUE(QFileInfo::exists(dataDir + "/C_Rabbits_2.mdb"));
    EXPECT_TRUE(text.contains("Rabbits.mdb had been imported.")) << text.left(300).toStdString();
    EXPECT_EQ(test::fileBytes(registerFile).size(), size);
    EXPECT_FALSE(QFileInfo::exists(dataDir + kRecord));
}

// Thousands of registers imported as new are named in a few thousand
// characters: the first ones, and how many more.
TEST_F(ImpExpTest, WhatTheStartSaysOfAnImportIsCutToTheFirstRegisters)
{
    makeDatabase(dataDir + "/Rabbits.mdb", "Register");
    QByteArray record = "vantor import\n";
    for (int i = 0; i < 3000; ++i)
        record += recordLine("Rabbits.mdb", dataDir + "/Rabbits.mdb", QString());
    writeBytes(dataDir + kRecord, record);

    const QString text = IE::Finish_Interrupted_Import(dataDir);
    const QString one = "Rabbits.mdb had been imported as " + dataDir +
                        "/Rabbits.mdb; there was no Rabbits.mdb on this computer before.";
    const int shown = int(text.count(one));
    EXPECT_GT(shown, 5);
    EXPECT_LT(text.size(), 3500);
    EXPECT_TRUE(text.startsWith("Vantor was stopped before it had finished importing databases." + CrLf + CrLf + one));
    EXPECT_TRUE(text.endsWith(CrLf + CrLf + QString("And %1 more.").arg(3000 - shown) + CrLf + CrLf +
                              "Every other database on this computer is as it was."))
        << text.right(200).toStdString();
    EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Register");
    EXPECT_FALSE(QFileInfo::exists(dataDir + kRecord));
}

// The import writes its record under the record's own name: a link there,
// dangling or to a file of the user, is replaced and never written through.
TEST_F(ImpExpTest, AnImportReplacesALinkAtTheRecordsNameAndNeverWritesThroughIt)
{
    const QString usersFile = base.filePath("letter.txt");
    for (const bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file of the user");
        QFile::remove(usersFile);
        if (!dangling)
            writeBytes(usersFile, "Dear Ann");
        ASSERT_TRUE(QFile::link(usersFile, dataDir + kRecord));
        makeDatabase(dataDir + "/Rabbits.mdb", "Local");
        makeDatabase(drive + "/Rabbits.mdb", "Imported");

        test::ScriptedMessageService msgs;
        msgs.expect(importQuestion("Rabbits.mdb" + CrLf), ui::vbQuestion | ui::vbYesNo, "Database Import", ui::vbYes);
        msgs.expect("The following database(s) have been imported : " + CrLf + "Rabbits.mdb" + CrLf,
                    ui::vbInformation, "Database(s) Imported");
        EXPECT_TRUE(test::importNow(drive, {"Rabbits"}, dataDir));
        msgs.verify();

        EXPECT_EQ(animalIn(dataDir + "/Rabbits.mdb"), "Imported");
        EXPECT_EQ(filesIn(dataDir), QStringList({"Rabbits.mdb"}));
        EXPECT_FALSE(QFileInfo(dataDir + kRecord).isSymLink());
        if (dangling) {
            EXPECT_FALSE(QFileInfo::exists(usersFile));
        } else {
            EXPECT_EQ(test::fileBytes(usersFile), "Dear Ann");
        }
    }
}

// A write-protected register on a write-protected medium, its latest changes
// in its log: exported as SQLite reads it when the log can be read (its
// shared-memory file beside it), and refused with the reason, the earlier
// export untouched and nothing said to be exported, when it cannot.
TEST_F(ImpExpTest, ExportOfARegisterWithALogIsTheRegisterAsReadOrRefused)
{
    app().DatabaseList = {"Rabbits"};
    const QString medium = base.filePath("medium");
    ASSERT_TRUE(QDir().mkpath(medium));
    const QString reg = medium + "/Rabbits.mdb";
    const test::LoggedRegister r = test::makeLoggedRegister(reg, 2, 50, true);
    ASSERT_TRUE(r.made);
    makeDatabase(drive + "/Rabbits.mdb", "Earlier export");
    const QByteArray earlier = test::fileBytes(drive + "/Rabbits.mdb");
    {
        test::ReadOnlyView ro(medium);
        if (!ro.ok())
            GTEST_SKIP() << ro.why();
        test::ScriptedMessageService msgs;
        msgs.expectBox(test::containing("Error : The latest changes to Rabbits.mdb are kept in Rabbits.mdb-wal beside "
                                        "it, which Vantor cannot read here",
                                        "Error Exporting Database", ui::vbCritical));
        EXPECT_FALSE(test::exportNow(drive, app().DatabaseList, medium));
        msgs.verify();
    }
    EXPECT_EQ(test::fileBytes(drive + "/Rabbits.mdb"), earlier);
    EXPECT_EQ(filesIn(drive), QStringList({"Rabbits.mdb"}));

    // With a shared-memory file beside it (made where the medium could be
    // written) the log is read.
    {
        auto db = db::Database::open(reg, true);
        ASSERT_EQ(db->scalar("SELECT count(*) FROM Stock").toInt(), r.animals);
    }
    ASSERT_TRUE(QFile::exists(reg + "-shm"));
    {
        test::ReadOnlyView ro(medium);
        ASSERT_TRUE(ro.ok()) << ro.why();
        test::ScriptedMessageService msgs;
        msgs.expect("The following database(s) have been exported : " + CrLf + "Rabbits.mdb" + CrLf,
                    ui::vbInformation, "Database(s) Exported");
        EXPECT_TRUE(test::exportNow(drive, app().DatabaseList, medium));
    }
    EXPECT_EQ(test::animalsIn(drive + "/Rabbits.mdb"), r.animals);
    const QByteArray copy = test::fileBytes(drive + "/Rabbits.mdb");
    EXPECT_EQ(int(copy[18]), 1) << "the copy still needs a log";
    EXPECT_EQ(db::Database::open(drive + "/Rabbits.mdb", true)->integrityCheck(), "ok");
    EXPECT_EQ(filesIn(drive), QStringList({"Rabbits.mdb"}));
}

// What an export stopped half way left beside its file goes at the next
// export to that folder: only leftovers of that very file, regular files
// of this user's, never a link or another file's.
TEST_F(ImpExpTest, ExportRemovesTheLeftoversOfAnExportStoppedHalfWay)
{
    app().DatabaseList = {"Rabbits"};
    makeDatabase(dataDir + "/Rabbits.mdb", "Flopsy");
    auto partial = [](const QString& of) {
        return "." + of + "." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial";
    };
    auto write = [&](const QString& name) {
        QFile f(drive + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a copy");
    };
    const QString left = partial("Rabbits.mdb");
    write(left);
    write(left + "-journal");
    const QString others = partial("Cavies.mdb");
    write(others);
    write("keep.txt");
    const QString link = partial("Rabbits.mdb");
    ASSERT_TRUE(QFile::link(drive + "/keep.txt", drive + "/" + link));
    const QString folder = partial("Rabbits.mdb");
    ASSERT_TRUE(QDir(drive).mkdir(folder));

    test::ScriptedMessageService msgs;
    msgs.expect("The following database(s) have been exported : " + CrLf + "Rabbits.mdb" + CrLf, ui::vbInformation,
                "Database(s) Exported");
    EXPECT_TRUE(test::exportNow(drive, app().DatabaseList, dataDir));
    QStringList expected{"Rabbits.mdb", "keep.txt", others, link};
    expected.sort();
    QStringList there = QDir(drive).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    there.sort();
    EXPECT_EQ(there, expected);
    EXPECT_TRUE(QFileInfo(drive + "/" + folder).isDir());
    EXPECT_EQ(test::fileBytes(drive + "/keep.txt"), "half a copy");
    EXPECT_EQ(animalIn(drive + "/Rabbits.mdb"), "Flopsy");
}
