// Start-up and shutdown of the main window: data folder and the move of an
// older installation's files, the development command line, a second running
// copy, the Word probe, the saved window geometry, and a whole start and
// shutdown of FmStock on temporary folders.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/os/FileCopy.h"
#include "platform/os/SingleInstance.h"
#include "platform/settings/Settings.h"
#include "platform/ui/WindowLauncher.h"
#include "shell/FmStock.h"
#include "platform/ui/AppExit.h"
#include "shell/Startup.h"
#include "shell/fmSplash.h"
#include "MainWindowFixture.h"
#include "support/DataFixture.h"
#include "support/LoggedRegister.h"
#include "support/RegisterFiles.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantor;
using namespace vantor::shell;

namespace {

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Temporary settings store, data and resource folders; the shared state
// starts fresh.
class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString config, local, data, resources;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        config = tmp.filePath("config");
        local = tmp.filePath("local");   // the user's local application data
        data = tmp.filePath("common/Vantor");
        resources = tmp.filePath("share");
        QDir().mkpath(config);
        QDir().mkpath(local);
        QDir().mkpath(resources);
        settings::setConfigHome(config);
        resetAppState();
        ui::resetProgramEnd();
    }
    void TearDown() override
    {
        ui::resetProgramEnd();
        settings::setConfigHome(QString());
        resetAppState();
    }

    SpecialFolderLookup lookup()
    {
        const QString common = tmp.filePath("common") + "/";
        const QString localApp = local + "/";
        return [common, localApp](long csidl) -> std::optional<QString> {
            if (csidl == 35)
                return common;
            if (csidl == 28)
                return localApp;
            return std::nullopt;
        };
    }

    StartupInputs inputs(QStringList args = {})
    {
        StartupInputs in;
        in.arguments = std::move(args);
        in.programFolder = QDir::currentPath();
        in.currentFolder = resources;
        in.version = std::make_pair(6L, 1L);
        in.specialFolder = lookup();
        return in;
    }
};

// Records the start-up's calls on the main window, in order.
struct RecordingStartupHost : StartupHost {
    QStringList calls;
    bool excel = false;
    void Show_Splash() override { calls << "Show_Splash"; }
    void Focus_Splash() override { calls << "Focus_Splash"; }
    void Leave_Main_Menu() override { calls << "Leave_Main_Menu"; }
    void Set_Date_Format() override { calls << "Set_Date_Format"; }
    bool Probe_Excel() override
    {
        calls << "Probe_Excel";
        return excel;
    }
};

}  // namespace

// ---- data folder ------------------------------------------------------------

TEST_F(StartupTest, DataFolderFollowsTheVersion)
{
    EXPECT_EQ(Choose_Data_Folder(6, "/opt/prog", lookup()), tmp.filePath("common") + "/Vantor");
    EXPECT_EQ(Choose_Data_Folder(10, "/opt/prog", lookup()), tmp.filePath("common") + "/Vantor");
    EXPECT_EQ(Choose_Data_Folder(5, "/opt/prog/", lookup()), QString("/opt/prog"));
    // A special folder the system cannot give is no folder at all, never a
    // path of blanks.
    auto none = [](long) -> std::optional<QString> { return std::nullopt; };
    auto blank = [](long) -> std::optional<QString> { return QString("   "); };
    EXPECT_EQ(Choose_Data_Folder(6, "/opt/prog", none), std::nullopt);
    EXPECT_EQ(Choose_Data_Folder(6, "/opt/prog", blank), std::nullopt);
}

TEST_F(StartupTest, VirtualStoreFolderByMinorVersion)
{
    EXPECT_EQ(Virtual_Store_Folder("/l/", 0), QString("/l/VirtualStore/Program Files/Vantor"));
    EXPECT_EQ(Virtual_Store_Folder("/l/", 1), QString("/l/VirtualStore/Program Files (x86)/Vantor"));
    EXPECT_EQ(Virtual_Store_Folder("/l", 2), QString("/l/VirtualStore/Program Files (x86)/Vantor"));
}

TEST_F(StartupTest, FirstStartMovesTheOlderInstallationsFilesOnce)
{
    const QString store = Virtual_Store_Folder(local, 1);
    writeFile(resources + "/StockTypes.Txt", "\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Ear\",\"\",\"\"\r\n");
    writeFile(store + "/Rabbits.mdb", "rabbit data");
    writeFile(store + "/Rabbits_1.mdb", "backup");
    writeFile(store + "/Notes.txt_old", "left from before");

    const MigrationResult first = Migrate_Data_Folder(1, data, resources, local + "/");
    EXPECT_TRUE(first.folderCreated);
    EXPECT_TRUE(first.catalogueCopied);
    EXPECT_TRUE(first.failures.isEmpty()) << first.failures.join("; ").toStdString();
    EXPECT_EQ(first.filesCopied, QStringList({"Rabbits.mdb", "Rabbits_1.mdb"}));
    EXPECT_EQ(filesIn(data), QStringList({"Rabbits.mdb", "Rabbits_1.mdb", "StockTypes.Txt"}));
    EXPECT_EQ(readFile(data + "/Rabbits.mdb"), QByteArray("rabbit data"));
    EXPECT_EQ(QFileInfo(data).permissions() & QFileDevice::ReadOther, 0);
    // Every source taken is marked; the "_old" file was never taken.
    EXPECT_EQ(filesIn(store), QStringList({"Notes.txt_old", "Rabbits.mdb_OLD", "Rabbits_1.mdb_OLD"}));
    // The installation's catalogue stays for every other user.
    EXPECT_TRUE(QFileInfo::exists(resources + "/StockTypes.Txt"));

    // A second start finds a database in the data folder and copies nothing.
    writeFile(store + "/Later.mdb", "later");
    const MigrationResult second = Migrate_Data_Folder(1, data, resources, local + "/");
    EXPECT_FALSE(second.folderCreated);
    EXPECT_FALSE(second.catalogueCopied);
    EXPECT_TRUE(second.filesCopied.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data + "/Later.mdb"));
}

TEST_F(StartupTest, MigrationWithoutVirtualStoreOnlyCopiesTheCatalogue)
{
    writeFile(resources + "/stocktypes.TXT", "\"Cavies\",\"Sow\",\"Boar\",\"Dam\",\"Sire\",\"Ring\",\"\",\"\"\r\n");
    const MigrationResult r = Migrate_Data_Folder(0, data, resources, local);
    EXPECT_TRUE(r.catalogueCopied);
    EXPECT_TRUE(r.filesCopied.isEmpty());
    EXPECT_EQ(filesIn(data), QStringList({"stocktypes.TXT"}));

    // A catalogue already in the data folder (any case) is kept as it is.
    writeFile(data + "/stocktypes.TXT", "mine");
    writeFile(resources + "/StockTypes.Txt", "theirs");
    EXPECT_FALSE(Migrate_Data_Folder(0, data, resources, local).catalogueCopied);
    EXPECT_EQ(readFile(data + "/stocktypes.TXT"), QByteArray("mine"));
}

TEST_F(StartupTest, MigrationFromMinorZeroUsesProgramFiles)
{
    writeFile(Virtual_Store_Folder(local, 0) + "/Goats.mdb", "goats");
    writeFile(Virtual_Store_Folder(local, 1) + "/Sheep.mdb", "sheep");
    const MigrationResult r = Migrate_Data_Folder(0, data, resources, local);
    EXPECT_EQ(r.filesCopied, QStringList({"Goats.mdb"}));
    EXPECT_FALSE(QFileInfo::exists(data + "/Sheep.mdb"));
}

// ---- command line -----------------------------------------------------------

TEST(StartupCommandLine, OnlyExactlyDevSelectsTheDevelopmentSettings)
{
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"/DEV"}, "Vantor Development"},
        {{}, "Vantor"},
        {{"/dev"}, "Vantor"},
        {{"/Dev"}, "Vantor"},
        {{"/DEV", "x"}, "Vantor"},
        {{"/DEVX"}, "Vantor"},
        {{" /DEV"}, "Vantor"},
        {{"x", "/DEV"}, "Vantor"},
    };
    for (const auto& [args, name] : cases)
        EXPECT_EQ(App_Reg_Name_For(args), name) << args.join('|').toStdString();
}

// ---- the sequence up to the database open --------------------------------------

TEST_F(StartupTest, PrepareStartupSetsFoldersNameAndOrder)
{
    RecordingStartupHost host;
    host.excel = true;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    app().StartupDone = true;

    Prepare_Startup(host, inputs({"/DEV"}), lock);

    EXPECT_EQ(host.calls,
              QStringList({"Show_Splash", "Focus_Splash", "Probe_Excel", "Set_Date_Format", "Focus_Splash"}));
    EXPECT_FALSE(app().StartupDone);
    EXPECT_TRUE(app().SplashShown);
    EXPECT_TRUE(app().ExcelAvailable);
    EXPECT_EQ(app().AppRegName, QString("Vantor Development"));
    EXPECT_EQ(app().DataFolder, data);
    EXPECT_TRUE(QFileInfo(data).isDir());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_TRUE(msgs.shown().empty());
}

// What a run that ended mid-job left goes at the next start; a settings file
// that cannot be read (here a pipe, which a read would wait on for ever) is
// put aside with a word to the user, and the defaults stand in for it.
TEST_F(StartupTest, StartClearsLeftoverCopiesAndPutsAnUnusableSettingsFileAside)
{
    writeFile(data + "/Rabbits.mdb", "register");
    writeFile(data + "/.Rabbits.mdb.0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77.partial", "half a copy");
    writeFile(data + "/.Rabbits.mdb.0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77.partial-journal", "its journal");
    // A device backup killed while it compacted the register.
    writeFile(data + "/.Rabbits_Compact.Mdb.5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5.partial", "half compacted");
    writeFile(data + "/.Rabbits_Compact.Mdb.5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5.partial-journal", "its journal");
    const QString store = settings::storeFile("Vantor");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    // A settings write killed half way; what an earlier version may have
    // left (six letters, kept: it cannot be told from a breeder's copy);
    // and copies the breeder keeps.
    const QString storeFolder = QFileInfo(store).path();
    writeFile(storeFolder + "/.Vantor.json.0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77.partial", "{\"format\"");
    writeFile(storeFolder + "/Vantor.json.qXbRtZ", "{\"format\"");
    writeFile(storeFolder + "/Vantor Development.json.aZkQvM", "{");
    writeFile(storeFolder + "/Vantor.json.backup", "the breeder's copy");
    writeFile(storeFolder + "/Vantor.json.241216", "the breeder's copy of that day");

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    test::ScriptedMessageService::Box box;
    box.textContains = "cannot be read: it is not a regular file.\r\n\r\nIt has been moved to " + store +
                       ".bad and the default settings are used.";
    box.title = "Settings";
    box.icon = ui::vbExclamation;
    box.buttons = ui::vbOKOnly;
    msgs.expectBox(box);

    Prepare_Startup(host, inputs(), lock);

    msgs.verify();
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"Rabbits.mdb", "vantor.lock"}));
    EXPECT_FALSE(QFileInfo::exists(store));
    EXPECT_TRUE(settings::SaveSetting("Vantor", "Options", "FormState", "2"));
    EXPECT_TRUE(QFileInfo(store).isFile());
    EXPECT_EQ(QDir(storeFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({"Vantor Development.json.aZkQvM", "Vantor.json", "Vantor.json.241216", "Vantor.json.backup",
                           "Vantor.json.bad", "Vantor.json.qXbRtZ"}));
}

// A breeder who moved the data folder and the settings to another disk and
// linked them back: what a copy of the program killed mid-way left in them
// goes at the next start, and so does what it left in a folder the record of
// unfinished targets (kept in the data folder, reached through its link)
// noted; a link or a folder of the program's form in them stays, and so does
// what it names.
TEST_F(StartupTest, StartSweepsTheDataAndSettingsFoldersMovedElsewhereAndLinkedBack)
{
    const QString disk = tmp.filePath("other disk");
    const QString realData = disk + "/Vantor data";
    const QString realStore = disk + "/Vantor settings";
    const QString chosen = tmp.filePath("printouts");
    const QString storeFolder = QFileInfo(settings::storeFile("Vantor")).path();
    for (const QString& folder : {realData, realStore, chosen, tmp.filePath("common")})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(realData, data));
    ASSERT_TRUE(QFile::link(realStore, storeFolder));
    writeFile(data + "/Rabbits.mdb", "register");
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77";
    const QString id2 = "5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5";
    // Names of the program's form that are no file of its own.
    writeFile(disk + "/notes.txt", "the breeder's");
    const QString linkInData = ".Cavies.mdb." + id + ".partial";
    const QString folderInData = ".Hares.mdb." + id + ".partial";
    const QString linkInStore = ".Vantor.json." + id2 + ".partial";
    ASSERT_TRUE(QFile::link(disk + "/notes.txt", data + "/" + linkInData));
    ASSERT_TRUE(QDir(data).mkdir(folderInData));
    writeFile(data + "/" + folderInData + "/.Rabbits.mdb." + id + ".partial", "below the data folder");
    ASSERT_TRUE(QFile::link(disk + "/notes.txt", storeFolder + "/" + linkInStore));

    // The killed copy, each file held by its writer when the kill came: a
    // printout noted in the record, and the program's own files half
    // written in its folders (an import's record, the record of unfinished
    // targets itself, the settings), which no record notes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        os::setUnfinishedTargetsRecord(data + "/.unfinished-targets");
        int code = 0;
        bool made = true;
        for (const QString& path : {os::temporaryNameBeside(chosen + "/Details.pdf"),
                                    data + "/.import-unfinished." + id + ".partial",
                                    data + "/.unfinished-targets." + id + ".partial",
                                    storeFolder + "/.Vantor.json." + id + ".partial"})
            made = made && os::createHeldFile(path, os::kPrivateFilePermissions, code) >= 0;
        if (made)
            ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    ASSERT_TRUE(QFileInfo::exists(realData + "/.unfinished-targets"));
    ASSERT_EQ(QDir(chosen).entryList(all).size(), 1);

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    Prepare_Startup(host, inputs(), lock);
    msgs.verify();
    os::setUnfinishedTargetsRecord(QString());

    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    EXPECT_EQ(sorted(QDir(realData).entryList(all)),
              sorted({"Rabbits.mdb", "vantor.lock", linkInData, folderInData}));
    EXPECT_EQ(QDir(data + "/" + folderInData).entryList(all), QStringList{".Rabbits.mdb." + id + ".partial"});
    EXPECT_EQ(QDir(realStore).entryList(all), QStringList{linkInStore});
    EXPECT_EQ(QDir(chosen).entryList(all), QStringList{});
    EXPECT_EQ(readFile(disk + "/notes.txt"), "the breeder's");
    EXPECT_TRUE(QFileInfo(data).isSymLink());
    EXPECT_TRUE(QFileInfo(storeFolder).isSymLink());
}

// A job killed mid-way leaves its copy in the making beside a register kept
// in another folder and linked in, with SQLite's journal and super-journal
// beside it; an earlier version also left a copy of that copy. The next
// start removes exactly those, beside every linked register and in the data
// folder, and nothing else of either folder.
TEST_F(StartupTest, StartRemovesWhatAKilledJobLeftBesideALinkedRegisterAndNothingElse)
{
    const QString synced = tmp.filePath("synced");
    ASSERT_TRUE(QDir().mkpath(synced));
    ASSERT_TRUE(QDir().mkpath(data));
    test::makeDatabase(synced + "/Rabbits.mdb", 3);
    ASSERT_TRUE(QFile::link("../../synced/Rabbits.mdb", data + "/Rabbits.mdb"));
    ASSERT_TRUE(QFile::link(synced + "/Cavies.db", data + "/Cavies.mdb"));
    test::makeDatabase(synced + "/Cavies.db", 2);

    // The copy in the making as the kill left it: half a register, its hot
    // journal, the super-journal of a change over two files.
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77";
    const QString id2 = "5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5";
    const QString copy = ".Rabbits.mdb." + id + ".partial";
    ASSERT_TRUE(QFile::copy(synced + "/Rabbits.mdb", synced + "/" + copy));
    test::leaveHotJournal(synced + "/" + copy, 50);
    const QStringList leftBeside = {copy,
                                    copy + "-journal",
                                    copy + "-mj04A3F29C1",
                                    "." + copy + "." + id2 + ".partial",
                                    "." + copy + "." + id2 + ".partial-journal",
                                    ".Cavies.db." + id2 + ".partial"};
    const QStringList leftInData = {"." + copy + "." + id2 + ".partial", ".Rabbits_2.mdb." + id + ".partial-mj04A3F29C1"};
    // The user's own files, some of them looking much like those.
    const QStringList theirs = {"Rabbits.mdb.backup", ".Rabbits.mdb.partial", ".Rabbits.mdb." + id + ".partial.old",
                                ".Hares.mdb." + id + ".partial", "Rabbits.mdb-mj04A3F29C1", "notes.txt"};
    for (const QString& name : leftBeside + theirs)
        if (!QFileInfo::exists(synced + "/" + name))
            writeFile(synced + "/" + name, "x");
    for (const QString& name : leftInData + QStringList{"Rabbits.mdb.backup", "notes.partial.txt"})
        writeFile(data + "/" + name, "x");
    const QByteArray rabbits = test::fileBytes(synced + "/Rabbits.mdb");

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    Prepare_Startup(host, inputs(), lock);
    msgs.verify();

    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList expectedThere = theirs + QStringList{"Cavies.db", "Rabbits.mdb"};
    expectedThere.sort();
    EXPECT_EQ(QDir(synced).entryList(all, QDir::Name), expectedThere);
    EXPECT_EQ(QDir(data).entryList(all, QDir::Name),
              (QStringList{"Cavies.mdb", "Rabbits.mdb", "Rabbits.mdb.backup", "notes.partial.txt", "vantor.lock"}));
    EXPECT_EQ(test::fileBytes(synced + "/Rabbits.mdb"), rabbits);
    EXPECT_EQ(test::animalsIn(data + "/Rabbits.mdb"), 3);
}

// A run stopped in the middle of an import leaves its record of the
// registers it kept. The next start keeps the one that had been replaced,
// says where it is, lets go of the second name of one that had not been,
// and drops the record.
TEST_F(StartupTest, StartSaysWhereAnImportStoppedHalfWayKeptTheRegisterAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(data));
    test::makeDatabase(data + "/Rabbits.mdb", 7);  // imported
    test::makeDatabase(data + "/C_Rabbits_1.mdb", 9);  // as it was
    test::makeDatabase(data + "/Cavies.mdb", 3);  // not reached: kept under a second name
    ASSERT_EQ(::link(QFile::encodeName(data + "/Cavies.mdb").constData(),
                     QFile::encodeName(data + "/C_Cavies_1.mdb").constData()),
              0);
    writeFile(data + "/.import-unfinished",
              ("vantor import\n"
               "Rabbits.mdb\t" + data + "/Rabbits.mdb\t" + data + "/C_Rabbits_1.mdb\n"
               "Cavies.mdb\t" + data + "/Cavies.mdb\t" + data + "/C_Cavies_1.mdb\n").toUtf8());
    const QByteArray kept = test::fileBytes(data + "/C_Rabbits_1.mdb");

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    msgs.expect("Vantor was stopped before it had finished importing databases.\r\n\r\n"
                "Rabbits.mdb had been imported. Rabbits.mdb as it was before the import has been kept as " +
                    data + "/C_Rabbits_1.mdb. To go back to it, close Vantor and put it in place of " + data +
                    "/Rabbits.mdb.\r\n\r\nEvery other database on this computer is as it was.",
                ui::vbOKOnly | ui::vbExclamation, "Import Not Finished");
    Prepare_Startup(host, inputs(), lock);
    msgs.verify();

    EXPECT_EQ(test::fileBytes(data + "/C_Rabbits_1.mdb"), kept);
    EXPECT_EQ(test::animalsIn(data + "/Cavies.mdb"), 3);
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"C_Rabbits_1.mdb", "Cavies.mdb", "Rabbits.mdb", "vantor.lock"}));
}

// A pipe at the name of the import's record does not hang the start: it is
// set aside and said once, and the start goes on.
TEST_F(StartupTest, APipeAtTheImportRecordsNameIsSetAsideAndSaidOnce)
{
    ASSERT_TRUE(QDir().mkpath(data));
    test::makeDatabase(data + "/Rabbits.mdb", 7);
    const QString record = data + "/.import-unfinished";
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);

    for (int run = 0; run < 2; ++run) {
        RecordingStartupHost host;
        std::unique_ptr<os::SingleInstanceLock> lock;
        test::ScriptedMessageService msgs;
        if (run == 0)
            msgs.expect("Vantor found " + record + ", the note an import leaves while it is under way, and did "
                        "not use it: it is not a regular file. No file has been removed.\r\n\r\nIt has been moved "
                        "to " + record + ".ignored-1.",
                        ui::vbOKOnly | ui::vbExclamation, "Import Not Finished");
        Prepare_Startup(host, inputs(), lock);
        msgs.verify();
        EXPECT_TRUE(host.calls.contains("Set_Date_Format"));
    }
    EXPECT_EQ(test::animalsIn(data + "/Rabbits.mdb"), 7);
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(StartupTest, SecondRunningCopyIsRefusedBeforeAnySetting)
{
    QDir().mkpath(data);
    os::SingleInstanceLock first(data);
    ASSERT_TRUE(first.tryLock());
    // What a first start copies into the data folder stays where it is.
    writeFile(resources + "/StockTypes.Txt", "Rabbits\n");
    const QString store = Virtual_Store_Folder(local, 1);
    writeFile(store + "/Cavies.mdb", "an older installation's");

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    msgs.expect("Program already running", ui::vbOKOnly | ui::vbCritical, "Vantor");
    test::ScriptedAppExit exits;

    EXPECT_THROW(Prepare_Startup(host, inputs(), lock), test::AppExitCalled);
    EXPECT_EQ(exits.calls(), 1);
    EXPECT_TRUE(host.calls.contains("Leave_Main_Menu"));
    EXPECT_FALSE(host.calls.contains("Probe_Excel"));
    EXPECT_FALSE(host.calls.contains("Set_Date_Format"));
    EXPECT_TRUE(filesIn(config + "/Vantor").isEmpty());
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"vantor.lock"}));
    EXPECT_EQ(filesIn(store), QStringList({"Cavies.mdb"}));
}

// A hard link at the lock's name to the register is refused with the
// reason, before any setting; the register is not written to.
TEST_F(StartupTest, AHardLinkAtTheLockNameIsRefusedAndTheRegisterKept)
{
    ASSERT_TRUE(QDir().mkpath(data));
    test::makeDatabase(data + "/Rabbits.mdb", 5);
    const QByteArray before = test::fileBytes(data + "/Rabbits.mdb");
    ASSERT_EQ(::link(QFile::encodeName(data + "/Rabbits.mdb").constData(),
                     QFile::encodeName(data + "/vantor.lock").constData()),
              0);

    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    test::ScriptedMessageService msgs;
    msgs.expect("Vantor cannot check whether it is already running.\n\n" + data +
                    "/vantor.lock is another name of a file (a hard link), which is not written to. Remove it and "
                    "start Vantor again.",
                ui::vbOKOnly | ui::vbCritical, "Vantor");
    test::ScriptedAppExit exits;
    EXPECT_THROW(Prepare_Startup(host, inputs(), lock), test::AppExitCalled);
    msgs.verify();
    EXPECT_FALSE(host.calls.contains("Set_Date_Format"));
    EXPECT_EQ(test::fileBytes(data + "/Rabbits.mdb"), before);
    EXPECT_EQ(test::animalsIn(data + "/Rabbits.mdb"), 5);
    EXPECT_TRUE(filesIn(config + "/Vantor").isEmpty());
}

// A data folder on a write-protected medium, with the lock file a run left
// there before: the start goes on as it does without it, says nothing, and
// still refuses a second copy while it runs.
TEST_F(StartupTest, AWriteProtectedFolderWithALeftoverLockStarts)
{
    ASSERT_TRUE(QDir().mkpath(data));
    test::makeDatabase(data + "/Rabbits.mdb", 5);
    writeFile(data + "/vantor.lock", "1234\n");
    for (const bool leftover : {true, false}) {
        SCOPED_TRACE(leftover ? "with the lock file left" : "without");
        if (!leftover) {
            ASSERT_TRUE(QFile::remove(data + "/vantor.lock"));
        }
        test::ReadOnlyView readOnly(data);
        if (!readOnly.ok())
            GTEST_SKIP() << readOnly.why();

        RecordingStartupHost host;
        std::unique_ptr<os::SingleInstanceLock> lock;
        test::ScriptedMessageService msgs;
        test::ScriptedAppExit exits;
        ASSERT_NO_THROW(Prepare_Startup(host, inputs(), lock));
        msgs.verify();
        EXPECT_TRUE(host.calls.contains("Set_Date_Format"));
        ASSERT_TRUE(lock && lock->isLocked());

        os::SingleInstanceLock second(data);
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(second.heldByOther()) << second.errorText().toStdString();
        lock.reset();
        EXPECT_TRUE(second.tryLock()) << second.errorText().toStdString();
        second.unlock();
        EXPECT_EQ(QFileInfo::exists(data + "/vantor.lock"), leftover);
    }
    EXPECT_EQ(test::animalsIn(data + "/Rabbits.mdb"), 5);
}

TEST_F(StartupTest, MissingSpecialFolderIsReportedAndEndsTheProgram)
{
    RecordingStartupHost host;
    std::unique_ptr<os::SingleInstanceLock> lock;
    StartupInputs in = inputs();
    in.specialFolder = [](long) -> std::optional<QString> { return std::nullopt; };
    test::ScriptedMessageService msgs;
    test::ScriptedMessageService::Box box;
    box.textContains = "Vantor cannot find or create its data folder.";
    box.icon = ui::vbCritical;
    box.buttons = ui::vbOKOnly;
    msgs.expectBox(box);
    test::ScriptedAppExit exits;

    EXPECT_THROW(Prepare_Startup(host, in, lock), test::AppExitCalled);
    EXPECT_TRUE(app().DataFolder.isEmpty());
    EXPECT_FALSE(lock);
}

// ---- Word ---------------------------------------------------------------------

TEST_F(StartupTest, WordIsProbedOnlyWhileTheSettingIsEmpty)
{
    int probes = 0;
    auto present = [&] { ++probes; return true; };
    auto absent = [&] { ++probes; return false; };

    EXPECT_TRUE(Detect_Word("Vantor", present));
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "WordDetected"), QString("1"));
    EXPECT_TRUE(Detect_Word("Vantor", absent));  // "1" is kept, no probe
    EXPECT_EQ(probes, 1);

    EXPECT_FALSE(Detect_Word("Vantor Development", absent));
    EXPECT_EQ(settings::GetSetting("Vantor Development", "Options", "WordDetected"), QString("0"));
    EXPECT_FALSE(Detect_Word("Vantor Development", present));  // "0" is never probed again
    EXPECT_EQ(probes, 2);
}

// ---- geometry -----------------------------------------------------------------------

TEST_F(StartupTest, NoSavedGeometryKeepsTheSizeCentred)
{
    const FormGeometry g = Read_Form_Geometry("Vantor", QSize(9600, 7200), vbNormal, QSize(19200, 14400));
    EXPECT_EQ(g, (FormGeometry{vbNormal, 4800, 3600, 9600, 7200}));
}

TEST_F(StartupTest, SavedStateAndGeometryReadBack)
{
    struct Case {
        QString state;
        int expected;
    };
    for (const Case& c : {Case{"0", vbNormal}, Case{"1", vbNormal}, Case{"2", vbMaximized}, Case{"x", vbNormal}}) {
        settings::SaveSetting("Vantor", "Options", "FormState", c.state);
        settings::SaveSetting("Vantor", "Options", "FormWidth", "12000");
        settings::SaveSetting("Vantor", "Options", "FormHeight", " 9000");
        settings::SaveSetting("Vantor", "Options", "FormLeft", "-60");
        settings::SaveSetting("Vantor", "Options", "FormTop", "300twips");
        const FormGeometry g = Read_Form_Geometry("Vantor", QSize(9600, 7200), vbNormal, QSize(19200, 14400));
        EXPECT_EQ(g, (FormGeometry{c.expected, -60, 300, 12000, 9000})) << c.state.toStdString();
    }
}

TEST_F(StartupTest, SaveKeepsNormalGeometryOnlyForANormalWindow)
{
    Save_Form_Geometry("Vantor", vbNormal, QRect(150, 300, 9600, 7200));
    EXPECT_EQ(settings::GetAllSettings("Vantor", "Options"),
              (settings::SettingList{{"FormState", "0"}, {"FormWidth", "9600"}, {"FormHeight", "7200"},
                                     {"FormLeft", "150"}, {"FormTop", "300"}}));

    // Maximised: the state only; the last normal geometry stays.
    Save_Form_Geometry("Vantor", vbMaximized, QRect(-60, -60, 30000, 20000));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("2"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormWidth"), QString("9600"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormLeft"), QString("150"));

    // Minimised: remembered as normal, the geometry not touched.
    Save_Form_Geometry("Vantor", vbMinimized, QRect(-48000, -48000, 2000, 500));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormLeft"), QString("150"));
}

// ---- the splash ------------------------------------------------------------------------

TEST(StartupSplash, ShowsVersionAndClosesOnClickOrKey)
{
    EXPECT_EQ(fmSplash::Version_Text("2.14.3"), QString("Version 2.14.3"));
    EXPECT_EQ(fmSplash::Version_Text("1.0"), QString("Version 1.0.0"));

    for (int how = 0; how < 3; ++how) {
        QPointer<fmSplash> s = new fmSplash();
        EXPECT_EQ(s->size(), QSize(486, 278));
        EXPECT_EQ(s->Label1->text(),
                  QString("Pedigree and Livestock Management System (including Colour Genetics)"));
        EXPECT_EQ(s->lblPlatform->text(), QString("Linux"));
        s->show();
        int closed = 0;
        QObject::connect(s, &fmSplash::unloaded, [&] { ++closed; });
        if (how == 0)
            QTest::mouseClick(s->lblVersion, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(s, Qt::Key_A);
        else
            QTest::mouseClick(s->imgLogo, Qt::LeftButton);
        EXPECT_EQ(closed, 1) << how;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(s.isNull()) << how;
    }
}

// ---- the whole start and shutdown ------------------------------------------------------

class FmStockStartTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        FmStock::Set_Word_Probe([] { return false; });
        FmStock::Set_Excel_Probe([] { return false; });
    }
    void TearDown() override
    {
        FmStock::Set_Word_Probe({});
        FmStock::Set_Excel_Probe({});
        data_holding_release();
        StartupTest::TearDown();
    }
    static void data_holding_release() { vantor::data().releaseAll(); }

    // A registered type: its settings and a copy of the template database.
    void registerType(const QString& type) { test::registerTestType(data, type, {"Ear No"}); }
};

TEST_F(FmStockStartTest, FreshMachineAsksTheRegistrationWindow)
{
    writeFile(resources + "/StockTypes.Txt", "\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Ear\",\"\",\"\"\r\n");
    test::ScriptedWindowLauncher launcher;
    test::ScriptedAppExit exits;
    test::ScriptedMessageService msgs;
    FmStock w;
    // The registration window registers nothing, so the program ends.
    EXPECT_THROW(w.Form_Load(inputs()), test::AppExitCalled);
    EXPECT_EQ(launcher.launched(), QStringList({"FmRegister"}));
    // The data folder was made and given the catalogue the registration reads.
    EXPECT_TRUE(QFileInfo::exists(data + "/StockTypes.Txt"));
    w.Form_Unload();
    // Nothing of the window's geometry was saved by a start that never finished.
    EXPECT_TRUE(settings::GetSetting("Vantor", "Options", "FormState").isEmpty());
}

TEST_F(FmStockStartTest, RegisteredTypeOpensAndShutdownSavesTheState)
{
    registerType("Rabbits");
    settings::SaveSetting("Vantor", "Options", "FormWidth", "10500");
    settings::SaveSetting("Vantor", "Options", "FormHeight", "7500");
    settings::SaveSetting("Vantor", "Options", "FormLeft", "1500");
    settings::SaveSetting("Vantor", "Options", "FormTop", "750");
    test::ScriptedMessageService msgs;
    test::ScriptedWindowLauncher launcher;

    {
        FmStock w;
        w.Form_Load(inputs());
        EXPECT_EQ(w.windowTitle(), QString("Vantor-Rabbits  Hillside Stud"));
        EXPECT_TRUE(vantor::data().isOpen());
        EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelMainMenu));
        EXPECT_EQ(w.Help_Context(), 10);
        EXPECT_EQ(w.LastTypeIndex, 0);
        EXPECT_TRUE(w.mnuRegister->isEnabled());
        EXPECT_FALSE(w.Sel_Database->isEnabled());  // one type registered
        EXPECT_EQ(w.File->title(), QString("&File"));
        EXPECT_EQ(w.BrowseFilterMenu->title(), QString("Bro&wse Filter"));
        EXPECT_EQ(w.mnuHelp->title(), QString("&Help"));
        EXPECT_EQ(w.size(), QSize(700, 500));
        EXPECT_EQ(w.pos(), QPoint(100, 50));
        EXPECT_FALSE(app().WordAvailable);
        EXPECT_EQ(settings::GetSetting("Vantor", "Options", "WordDetected"), QString("0"));

        EXPECT_FALSE(app().StartupDone);
        w.show();  // the first showing ends start-up
        QCoreApplication::processEvents();
        EXPECT_TRUE(app().StartupDone);
        EXPECT_TRUE(w.Activated);
        EXPECT_TRUE(w.Record()->State().DisplayEnabled);

        // "&Browse" reaches the record panel, which finds no animal yet and
        // stays on the main menu.
        msgs.expect("No Records to Browse", ui::vbOKOnly | ui::vbInformation, "Vantor");
        QTest::mouseClick(w.frmControl()->CmdBrowse, Qt::LeftButton);
        msgs.verify();
        EXPECT_EQ(w.Current_Panel(), int(FmStock::PanelMainMenu));
        EXPECT_TRUE(w.mnuRegister->isEnabled());

        w.resize(720, 540);
        w.move(30, 45);
        QTest::mouseClick(w.frmControl()->CmdCancel, Qt::LeftButton);  // "E&xit"
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(vantor::data().isOpen());
    }
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("0"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormWidth"), QString("10800"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormHeight"), QString("8100"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormLeft"), QString("450"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormTop"), QString("675"));
}

TEST_F(FmStockStartTest, MaximisedWindowKeepsItsNormalGeometry)
{
    registerType("Rabbits");
    settings::SaveSetting("Vantor", "Options", "FormState", "2");
    settings::SaveSetting("Vantor", "Options", "FormWidth", "10500");
    settings::SaveSetting("Vantor", "Options", "FormHeight", "7500");
    settings::SaveSetting("Vantor", "Options", "FormLeft", "1500");
    settings::SaveSetting("Vantor", "Options", "FormTop", "750");
    test::ScriptedMessageService msgs;
    test::ScriptedWindowLauncher launcher;
    {
        FmStock w;
        w.Form_Load(inputs());
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        w.close();
    }
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormState"), QString("2"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormWidth"), QString("10500"));
    EXPECT_EQ(settings::GetSetting("Vantor", "Options", "FormLeft"), QString("1500"));
}
