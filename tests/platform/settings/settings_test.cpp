#include "platform/os/FileCopy.h"
#include "platform/settings/Settings.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantor::settings;

namespace {

const QString App = QStringLiteral("Vantor");

class SettingsStore : public ::testing::Test {
protected:
    QTemporaryDir home;
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        setConfigHome(home.path());
    }
    void TearDown() override { setConfigHome(QString()); }

    QByteArray fileBytes(const QString& app = App) const
    {
        QFile f(storeFile(app));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList folderEntries() const
    {
        return QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// Lowers the file-size limit for the lifetime of the object so that a write
// past it fails part-way, as a full disk or a crash would leave it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST_F(SettingsStore, NamesCompareWithoutCaseAndKeepTheirFirstCase)
{
    ASSERT_TRUE(SaveSetting(App, "Rabbits\\Options", "BackupCount", "3"));
    EXPECT_EQ(GetSetting(App, "RABBITS\\options", "BackUpCount"), "3");

    ASSERT_TRUE(SaveSetting(App, "rabbits\\OPTIONS", "BACKUPCOUNT", "4"));
    SettingList expected{{"BackupCount", "4"}};
    EXPECT_EQ(GetAllSettings(App, "Rabbits\\Options"), expected);

    // Letter case beyond ASCII folds too.
    ASSERT_TRUE(SaveSetting(App, "Äpfel", "Größe", "groß"));
    EXPECT_EQ(GetSetting(App, "äPFEL", "GRÖSSE", "none"), "none");  // ß is not "SS" for a name
    EXPECT_EQ(GetSetting(App, "äPFEL", "gRÖße"), "groß");

    // "Lastdatabase" deletes "LastDatabase".
    ASSERT_TRUE(SaveSetting(App, "General", "LastDatabase", "Rabbits"));
    ASSERT_TRUE(DeleteSetting(App, "general", "Lastdatabase"));
    EXPECT_EQ(GetSetting(App, "General", "LastDatabase", "gone"), "gone");

    // The case first written survives a reread from disk.
    resetCache();
    EXPECT_EQ(GetAllSettings(App, "RABBITS\\OPTIONS"), expected);
}

TEST_F(SettingsStore, AbsentValuesGiveTheReadersDefaultAsText)
{
    EXPECT_EQ(GetSetting(App, "Options", "KeepBackUps", "5"), "5");
    EXPECT_EQ(GetSetting(App, "Options", "KeepBackUps", 5), "5");
    EXPECT_EQ(GetSetting(App, "Options", "KeepBackUps", -1L), "-1");
    EXPECT_EQ(GetSetting(App, "Options", "GeneticsAdv", true), "True");
    EXPECT_EQ(GetSetting(App, "Options", "GeneticsAdv", false), "False");
    EXPECT_EQ(GetSetting(App, "Options", "WordDetected"), "");

    // A stored empty text is a value, not an absence.
    ASSERT_TRUE(SaveSetting(App, "Options", "WordDetected", ""));
    EXPECT_EQ(GetSetting(App, "Options", "WordDetected", "1"), "");
    // Reading creates nothing.
    EXPECT_TRUE(GetAllSettings(App, "Nowhere").empty());
    EXPECT_EQ(GetSetting(App, "Nowhere\\Deeper", "x", "d"), "d");
}

TEST_F(SettingsStore, ListsKeysInWrittenOrderWithoutNestedSections)
{
    ASSERT_TRUE(SaveSetting(App, "Databases", "Rabbits", ""));
    ASSERT_TRUE(SaveSetting(App, "Databases", "Cavies", ""));
    ASSERT_TRUE(SaveSetting(App, "Databases", "Alpacas", ""));
    ASSERT_TRUE(SaveSetting(App, "Databases", "rabbits", "again"));  // replaces in place
    ASSERT_TRUE(SaveSetting(App, "Databases\\Nested", "Hidden", "1"));

    SettingList expected{{"Rabbits", "again"}, {"Cavies", ""}, {"Alpacas", ""}};
    EXPECT_EQ(GetAllSettings(App, "Databases"), expected);

    // Deleting and writing again puts a key last.
    ASSERT_TRUE(DeleteSetting(App, "Databases", "Rabbits"));
    ASSERT_TRUE(SaveSetting(App, "Databases", "Rabbits", ""));
    expected = {{"Cavies", ""}, {"Alpacas", ""}, {"Rabbits", ""}};
    EXPECT_EQ(GetAllSettings(App, "Databases"), expected);

    resetCache();
    EXPECT_EQ(GetAllSettings(App, "Databases"), expected);

    // A section that only holds sections lists nothing.
    ASSERT_TRUE(SaveSetting(App, "Outer\\Inner", "k", "v"));
    EXPECT_TRUE(GetAllSettings(App, "Outer").empty());
}

TEST_F(SettingsStore, DeletingASectionRemovesEverythingBelowIt)
{
    ASSERT_TRUE(SaveSetting(App, "Rabbits", "StudName", "Hillside"));
    ASSERT_TRUE(SaveSetting(App, "Rabbits\\Options", "Footer", "x"));
    ASSERT_TRUE(SaveSetting(App, "Rabbits\\Genetics Map", "Black", "Black Self"));
    ASSERT_TRUE(SaveSetting(App, "Rabbits\\Options\\Deeper", "k", "v"));
    ASSERT_TRUE(SaveSetting(App, "Rabbits2", "StudName", "Other"));
    ASSERT_TRUE(SaveSetting(App, "Cavies\\Options", "Footer", "y"));

    ASSERT_TRUE(DeleteSetting(App, "RABBITS"));

    EXPECT_TRUE(GetAllSettings(App, "Rabbits").empty());
    EXPECT_TRUE(GetAllSettings(App, "Rabbits\\Options").empty());
    EXPECT_TRUE(GetAllSettings(App, "Rabbits\\Options\\Deeper").empty());
    EXPECT_EQ(GetSetting(App, "Rabbits\\Genetics Map", "Black", "none"), "none");
    EXPECT_EQ(GetSetting(App, "Rabbits2", "StudName"), "Other");
    EXPECT_EQ(GetSetting(App, "Cavies\\Options", "Footer"), "y");

    // A nested section alone goes without its parent's values.
    ASSERT_TRUE(DeleteSetting(App, "Cavies\\Options"));
    EXPECT_EQ(GetSetting(App, "Cavies\\Options", "Footer", "none"), "none");
}

TEST_F(SettingsStore, DeletingWhatDoesNotExistChangesNothing)
{
    ASSERT_TRUE(SaveSetting(App, "Rabbits", "StudName", "Hillside"));
    const QByteArray before = fileBytes();

    EXPECT_TRUE(DeleteSetting(App, "Rabbits", "Telephone"));
    EXPECT_TRUE(DeleteSetting(App, "Cavies", "StudName"));
    EXPECT_TRUE(DeleteSetting(App, "Cavies"));
    EXPECT_TRUE(DeleteSetting(App, "Rabbits\\Options"));
    // An empty section would name the whole application: nothing is removed.
    EXPECT_TRUE(DeleteSetting(App, ""));
    EXPECT_TRUE(DeleteSetting(App, "\\"));

    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(GetSetting(App, "Rabbits", "StudName"), "Hillside");
}

TEST_F(SettingsStore, AnyCharacterInKeysAndValuesSurvivesARoundTrip)
{
    const SettingList written{
        {"a/b", "c/d"},
        {"back\\slash", "C:\\Data\\Rabbits.mdb"},
        {"key=value", "x=y=z"},
        {"\"quoted\" 'single'", "\"\"''"},
        {"line\nbreak\r\nand\ttab", "two\nlines\r\n"},
        {"  padded  ", "  kept  "},
        {"[Section]", "; not a comment"},
        {"Ünïcödé ✓ 🐇", "日本語"},
        {"#", "{\"json\": [1, 2]}"},
    };
    for (const auto& [key, value] : written)
        ASSERT_TRUE(SaveSetting(App, "Odd \"Section\"/=", key, value)) << key.toStdString();

    resetCache();  // read back from the file, not from memory
    EXPECT_EQ(GetAllSettings(App, "Odd \"Section\"/="), written);
    for (const auto& [key, value] : written)
        EXPECT_EQ(GetSetting(App, "odd \"SECTION\"/=", key.toUpper(), "absent"), value) << key.toStdString();

    // The '/' in the key is not a section separator.
    EXPECT_TRUE(GetAllSettings(App, "Odd \"Section\"/=\\a").empty());
}

TEST_F(SettingsStore, EachApplicationNameHasItsOwnFile)
{
    ASSERT_TRUE(SaveSetting("Vantor", "Options", "FormState", "2"));
    ASSERT_TRUE(SaveSetting("Vantor Development", "Options", "FormState", "0"));
    EXPECT_EQ(GetSetting("Vantor", "Options", "FormState"), "2");
    EXPECT_EQ(GetSetting("Vantor Development", "Options", "FormState"), "0");
    EXPECT_TRUE(QFile::exists(home.filePath("Vantor/Vantor.json")));
    EXPECT_TRUE(QFile::exists(home.filePath("Vantor/Vantor Development.json")));
    EXPECT_EQ(QFile::permissions(storeFolder()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    ASSERT_TRUE(DeleteSetting("Vantor Development", "Options"));
    EXPECT_EQ(GetSetting("Vantor", "Options", "FormState"), "2");

    // A name that is not a plain file name reaches no file at all.
    EXPECT_FALSE(SaveSetting("../Escape", "Options", "k", "v"));
    EXPECT_FALSE(SaveSetting("", "Options", "k", "v"));
    EXPECT_EQ(GetSetting("../Escape", "Options", "k", "d"), "d");
    EXPECT_FALSE(QFile::exists(home.filePath("Escape.json")));
}

TEST_F(SettingsStore, AFailedWriteLeavesTheOldFileWholeAndTheValuesAsTheyWere)
{
    ASSERT_TRUE(SaveSetting(App, "Rabbits", "StudName", "Hillside"));
    ASSERT_TRUE(SaveSetting(App, "Rabbits", "Telephone", "0123"));
    const QByteArray before = fileBytes();
    ASSERT_LT(before.size(), 4096);

    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(SaveSetting(App, "Rabbits", "Telephone", QString(100000, QLatin1Char('9'))));
        EXPECT_FALSE(lastError().isEmpty());
    }
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(folderEntries(), QStringList{"Vantor.json"});  // no half-written copy left
    EXPECT_EQ(GetSetting(App, "Rabbits", "Telephone"), "0123");
    resetCache();
    EXPECT_EQ(GetSetting(App, "Rabbits", "Telephone"), "0123");

    // A leftover temporary file of an interrupted write is ignored.
    QFile stray(storeFolder() + "/Vantor.json.Xa1b2c");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("{\"format\": \"Vantor set");
    stray.close();
    EXPECT_EQ(GetSetting(App, "Rabbits", "StudName"), "Hillside");
    EXPECT_TRUE(SaveSetting(App, "Rabbits", "Telephone", "4567"));
    resetCache();
    EXPECT_EQ(GetSetting(App, "Rabbits", "Telephone"), "4567");
}

// The start removes what a write cut short left in the store folder, and
// nothing else: the program's own copy in the making goes (here one a write
// killed by the system left); every other name stays, whatever it looks
// like (an earlier version's leftovers cannot be told from a breeder's
// copies), and so does anything that is no regular file.
TEST_F(SettingsStore, TheStartRemovesOnlyTheProgramsOwnUnfinishedWrites)
{
    ASSERT_TRUE(SaveSetting(App, "Rabbits", "StudName", "Hillside"));
    const QByteArray stored = fileBytes();

    // A write the system stops half way (the file grew past the limit),
    // killing the program that made it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        SaveSetting(App, "Rabbits", "Telephone", QString(100000, QLatin1Char('9')));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not cut short";
    QStringList killed = folderEntries();
    killed.removeAll("Vantor.json");
    ASSERT_EQ(killed.size(), 1) << "the killed write left its copy in the making";
    EXPECT_EQ(fileBytes(), stored);

    const QString folder = storeFolder();
    const auto write = [&](const QString& name) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"Vantor settings\"}");
    };
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {killed.first(), true},
        {QFileInfo(vantor::os::temporaryNameBeside(storeFile("Vantor Development"))).fileName(), true},
        {"Vantor.json.ToMyPC", false},  // six letters switching case often: a breeder's all the same
        {"Vantor.json.OnMyPC", false},
        {"Vantor.json.IsItOK", false},
        {"Vantor.json.MeAndI", false},
        {"Vantor.json.iPadOk", false},
        {"Vantor.json.bAcKuP", false},
        {"Vantor.json.aBcDeF", false},  // the form an earlier version wrote: left in place
        {"Vantor.json.Backup", false},
        {"Vantor.json.OLDONE", false},
        {"Vantor.json.241216", false},
        {"Vantor.json.2023v1", false},
        {"Vantor.json.aBcDeF.txt", false},
        {".Vantor.json.aBcDeF", false},
        {".Vantor.json.partial", false},
        {"notes.partial", false},
        // Of the program's own form, but not what a store write leaves.
        {killed.first() + "-journal", false},
        {killed.first() + ".aB3dE9", false},
        {QFileInfo(vantor::os::temporaryNameBeside(folder + "/Vantor.txt")).fileName(), false},
        {"." + killed.first() + "." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".partial", false},
    };
    for (const auto& c : cases)
        if (!QFileInfo::exists(folder + "/" + c.name))
            write(c.name);
    // Not regular files: a link by a leftover's name (to a breeder's copy)
    // and a folder by one.
    write("Vantor.json.mine");
    const QString link = "Vantor.json.pQrStU";
    ASSERT_TRUE(QFile::link(folder + "/Vantor.json.mine", folder + "/" + link));
    const QString linkNew = QFileInfo(vantor::os::temporaryNameBeside(storeFile(App))).fileName();
    ASSERT_TRUE(QFile::link("Vantor.json.mine", folder + "/" + linkNew));
    const QString sub = "Vantor.json.zYxWvU";
    ASSERT_TRUE(QDir(folder).mkdir(sub));

    QStringList expected;
    for (const auto& c : cases)
        if (c.removed)
            expected << c.name;
    expected.sort();
    QStringList removed = removeUnfinishedWrites();
    removed.sort();
    EXPECT_EQ(removed, expected);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + "/" + c.name), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/" + link).isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/" + linkNew).isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/Vantor.json.mine").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/" + sub).isDir());
    EXPECT_EQ(fileBytes(), stored);
    EXPECT_EQ(GetSetting(App, "Rabbits", "StudName"), "Hillside");
    EXPECT_TRUE(removeUnfinishedWrites().isEmpty()) << "nothing more the second time";
}

TEST_F(SettingsStore, ADamagedFileReadsAsEmptyAndIsKeptAsideBeforeTheNextWrite)
{
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    const QByteArray garbage = "this is not a settings file \xff\xfe";
    {
        QFile f(storeFile(App));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    EXPECT_EQ(GetSetting(App, "Options", "FormState", "0"), "0");
    EXPECT_TRUE(GetAllSettings(App, "Options").empty());
    EXPECT_TRUE(DeleteSetting(App, "Options"));
    EXPECT_EQ(fileBytes(), garbage);  // reading and empty deletes touch nothing

    ASSERT_TRUE(SaveSetting(App, "Options", "FormState", "2"));
    QFile aside(storeFile(App) + ".bad");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);
    resetCache();
    EXPECT_EQ(GetAllSettings(App, "Options"), (SettingList{{"FormState", "2"}}));

    // Valid JSON of another shape is damaged too; a second copy does not
    // overwrite the first.
    {
        QFile f(storeFile(App));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[1, 2, 3]");
    }
    EXPECT_EQ(GetSetting(App, "Options", "FormState", "none"), "none");
    ASSERT_TRUE(SaveSetting(App, "Options", "FormState", "0"));
    EXPECT_TRUE(QFile::exists(storeFile(App) + ".bad"));
    EXPECT_TRUE(QFile::exists(storeFile(App) + ".bad-1"));
}

// Something that is not a regular file in the store's place (it would block
// or never end a read) counts as a damaged file: defaults, nothing read, and
// it can be moved aside at once.
TEST_F(SettingsStore, APipeADeviceOrAnOversizedFileInItsPlaceReadsAsDamaged)
{
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    const QString path = storeFile(App);
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
        [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
        [&] {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path + ".pipe").constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(path + ".pipe", path));
        },
        [&] {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(MaxStoreBytes + 1));
        },
    };
    for (const auto& make : makers) {
        QFile::remove(path);
        QFile::remove(path + ".bad");
        QFile::remove(path + ".pipe");
        resetCache();
        make();
        vantor::test::Watchdog watchdog("reading a settings file that is no regular file");
        EXPECT_EQ(GetSetting(App, "Options", "FormState", "0"), "0");
        EXPECT_FALSE(storeDamage(App).isEmpty());
        EXPECT_EQ(moveDamagedStoreAside(App), path + ".bad");
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        EXPECT_TRUE(storeDamage(App).isEmpty());
        ASSERT_TRUE(SaveSetting(App, "Options", "FormState", "2"));
        EXPECT_EQ(GetSetting(App, "Options", "FormState", "0"), "2");
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QFile::remove(path);
    }
    EXPECT_TRUE(moveDamagedStoreAside(App).isEmpty());  // nothing there: nothing moved
}

// Names that differ only in letter case: the first written wins when read
// back, however many keys and sections the file holds.
TEST_F(SettingsStore, ReadingKeepsTheFirstOfNamesThatDifferOnlyInCase)
{
    ASSERT_TRUE(QDir().mkpath(storeFolder()));
    QFile f(storeFile(App));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"format": "Vantor settings", "version": 1, "values": [],
        "sections": [{"name": "Rabbits", "values": [["Male", "Buck"], ["MALE", "Boar"], ["Female", "Doe"]],
                      "sections": []},
                     {"name": "RABBITS", "values": [["Male", "Other"]], "sections": []}]})");
    f.close();
    EXPECT_EQ(GetAllSettings(App, "rabbits"), (SettingList{{"Male", "Buck"}, {"Female", "Doe"}}));
}

TEST_F(SettingsStore, AChangeMadeToTheFileOutsideIsSeen)
{
    ASSERT_TRUE(SaveSetting("Other", "S", "k", "from other"));
    ASSERT_TRUE(SaveSetting(App, "S", "k", "mine"));
    ASSERT_TRUE(QFile::remove(storeFile(App)));
    EXPECT_EQ(GetSetting(App, "S", "k", "gone"), "gone");
    ASSERT_TRUE(QFile::copy(storeFile("Other"), storeFile(App)));
    EXPECT_EQ(GetSetting(App, "S", "k"), "from other");
}

TEST_F(SettingsStore, StoreLocationFollowsTheEnvironmentUnlessSet)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    setConfigHome(QString());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(storeFile("Vantor Development"), home.path() + "/Vantor/Vantor Development.json");
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(configHome(), QDir::homePath() + "/.config");
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(MachineSettings, ReadFromAnEmptyStore)
{
    EXPECT_EQ(GetMachineSetting("SOFTWARE\\Anything", "Path", "default"), "default");
    EXPECT_TRUE(GetAllMachineSettings("SOFTWARE").empty());
}
