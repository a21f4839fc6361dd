#include "platform/os/ByteCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/ThreadPriority.h"
#include "platform/os/WinVer.h"
#include "support/SmallDisk.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vantor::os;

namespace {

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    EnvVar(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(Folders, CleanFolderPathCutsAtNulTrimsAndEndsInOneSeparator)
{
    const struct {
        QString in, out;
    } cases[] = {
        {"/home/u/.local/share", "/home/u/.local/share/"},
        {"/home/u/.local/share/", "/home/u/.local/share/"},
        {"/home/u/.local/share//", "/home/u/.local/share/"},
        {QString("  /srv/data  ") + QChar(0) + "junk after nul", "/srv/data/"},
        {QString("/srv/data") + QChar(0) + QString(250, ' '), "/srv/data/"},
        {"/", "/"},
        {"", ""},  // nothing is not the root folder
        {QString(260, ' '), ""},
        {QString(QChar(0)) + "/srv", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clean_Folder_Path(c.in), c.out) << c.in.toStdString();
}

TEST(Folders, SpecialFoldersComeFromTheDataHomeAndUnknownOnesFail)
{
    QTemporaryDir tmp;
    EnvVar env("XDG_DATA_HOME", tmp.path().toUtf8());
    const clsfolder folders;
    EXPECT_EQ(folders.GetPath(CSIDL_COMMON_APPDATA), tmp.path() + "/");
    EXPECT_EQ(folders.GetPath(CSIDL_LOCAL_APPDATA), tmp.path() + "/");
    EXPECT_EQ(folders.GetPath(5), std::nullopt);
    EXPECT_EQ(folders.GetPath(0), std::nullopt);

    // Start-up puts the data folder below the shared application-data folder.
    setDataFolder(QString());
    EXPECT_EQ(*folders.GetPath(CSIDL_COMMON_APPDATA) + "Vantor", dataFolder());

    // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
    EnvVar relative("XDG_DATA_HOME", "not/absolute");
    EXPECT_EQ(folders.GetPath(CSIDL_COMMON_APPDATA), QDir::homePath() + "/.local/share/");
}

TEST(Folders, DataFolderIsMadePrivateAndCanBeMovedForTests)
{
    QTemporaryDir tmp;
    {
        EnvVar env("XDG_DATA_HOME", (tmp.path() + "/deep/share").toUtf8());
        setDataFolder(QString());
        const QString folder = dataFolder();
        EXPECT_EQ(folder, tmp.path() + "/deep/share/Vantor");
        ASSERT_TRUE(QFileInfo(folder).isDir());
        const auto perms = QFile::permissions(folder);
        EXPECT_TRUE(perms.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::WriteOther | QFile::ExeOther));
    }
    setDataFolder(tmp.path() + "/elsewhere/");
    EXPECT_EQ(dataFolder(), tmp.path() + "/elsewhere");
    setDataFolder(QString());

    // A file in the way is a failure with a reason.
    writeFile(tmp.path() + "/blocker", "x");
    QString error;
    EXPECT_FALSE(makePrivateFolder(tmp.path() + "/blocker", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Folders, ResourceFolderIsShareVantorBesideTheProgramFolder)
{
    setResourceFolder(QString());
    EXPECT_EQ(resourceFolder(), QDir::cleanPath(vantor::test::resourceDir()));
    EXPECT_TRUE(QFileInfo(resourceFolder()).isDir());
    setResourceFolder("/opt/somewhere/");
    EXPECT_EQ(resourceFolder(), "/opt/somewhere");
    setResourceFolder(QString());
}

TEST(WinVer, VersionNamesFollowTheTable)
{
    const struct {
        long platform, major, minor;
        const char* name;
    } cases[] = {
        {1, 4, 0, "Windows 95"},
        {1, 4, 10, "Windows 98"},
        {1, 4, 90, "Windows Millennium"},
        {1, 4, 5, ""},
        {2, 3, 51, "Windows NT 3.51"},
        {2, 4, 0, "Windows NT 4.0"},
        {2, 5, 0, "Windows 2000"},
        {2, 5, 1, "Windows XP"},
        {2, 5, 2, "Windows XP"},
        {2, 6, 0, "Windows Vista"},
        {2, 6, 1, "Windows 7"},
        {2, 6, 2, "Windows 8"},
        {2, 6, 3, "Windows 8"},
        {2, 10, 0, ""},
        {2, 2, 0, ""},
        {0, 0, 0, "Failed"},
        {3, 6, 1, "Failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionName(c.platform, c.major, c.minor), QString(c.name))
            << c.platform << "." << c.major << "." << c.minor;
}

TEST(WinVer, ReportsACurrentSystem)
{
    long platform = -1, major = -1, minor = -1;
    const QString name = clswinver().GetVersion(platform, major, minor);
    EXPECT_EQ(platform, 2);
    EXPECT_GE(major, 6);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(name, versionName(platform, major, minor));
}

TEST(SingleInstance, ASecondCopyIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir tmp;
    SingleInstanceLock first(tmp.path());
    ASSERT_TRUE(first.tryLock()) << first.errorText().toStdString();
    EXPECT_TRUE(first.tryLock());  // holding it already
    EXPECT_TRUE(QFile::exists(tmp.path() + "/vantor.lock"));

    SingleInstanceLock second(tmp.path());
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.heldByOther());

    first.unlock();
    EXPECT_TRUE(second.tryLock());
}

// Under root, the process goes on as a user with no rights of its own
// (nobody), so that write protection counts. False when it cannot.
bool becomeUnprivileged()
{
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// A copy of the program in another process: it takes the lock in `folder`
// and then waits to be killed. Its process number once it holds the lock.
// `unprivileged`: the copy runs as becomeUnprivileged() makes it.
pid_t holdInAnotherProcess(const QString& folder, bool unprivileged = false)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(ready[0]);
        if (unprivileged && !becomeUnprivileged())
            _exit(3);
        SingleInstanceLock lock(folder);
        const char held = lock.tryLock() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1)
            _exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    const bool told = child > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (!told || held != 'y') {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return -1;
    }
    return child;
}

// Another start in `folder`, in a process of its own running as
// becomeUnprivileged() makes it: 0 started, 1 refused as another running
// copy, 2 failed otherwise.
int startUnprivileged(const QString& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (!becomeUnprivileged())
            _exit(3);
        SingleInstanceLock lock(folder);
        _exit(lock.tryLock() ? 0 : lock.heldByOther() ? 1 : 2);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void killAndReap(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(SingleInstance, OnlyARunningCopyInAnotherProcessRefusesTheStart)
{
    QTemporaryDir tmp;
    const pid_t other = holdInAnotherProcess(tmp.path());
    ASSERT_GT(other, 0);

    SingleInstanceLock lock(tmp.path());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_TRUE(lock.heldByOther());

    // Killed: the system lets go of its lock, whatever the file still holds.
    killAndReap(other);
    ASSERT_TRUE(QFile::exists(tmp.path() + "/vantor.lock"));
    EXPECT_TRUE(lock.tryLock()) << lock.errorText().toStdString();
    EXPECT_FALSE(lock.heldByOther());
}

// What a copy killed at any moment of its start leaves at the lock's name is
// never taken for a running copy: an empty file (killed between the file's
// making and its writing), garbage, the number of a process that is running.
TEST(SingleInstance, WhateverADeadCopyLeftInTheFileIsLockedAgain)
{
    const QByteArray contents[] = {
        "",
        "\x01\xff garbage\n\n\n",
        QByteArray::number(qint64(::getpid())) + "\nvantor\nhost\n",
        "1\n",
        QByteArray(100000, 'x'),
    };
    for (const QByteArray& content : contents) {
        QTemporaryDir tmp;
        writeFile(tmp.path() + "/vantor.lock", content);
        SingleInstanceLock lock(tmp.path());
        EXPECT_TRUE(lock.tryLock()) << content.left(20).toStdString() << ": " << lock.errorText().toStdString();
    }
}

// Copies that take and let go of the lock over and over, each killed at a
// random moment: the next start is never refused.
TEST(SingleInstance, ACopyKilledAtAnyMomentNeverBlocksTheNextStart)
{
    QTemporaryDir tmp;
    std::srand(39);
    int refused = 0;
    for (int i = 0; i < 150; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                SingleInstanceLock lock(tmp.path());
                lock.tryLock();
            }
        }
        ::usleep(useconds_t(std::rand() % 3000));
        killAndReap(child);
        SingleInstanceLock lock(tmp.path());
        if (!lock.tryLock()) {
            ++refused;
            ADD_FAILURE() << "refused after kill " << i << ": " << lock.errorText().toStdString();
        }
    }
    EXPECT_EQ(refused, 0);
}

// Only a regular file of this user with no other name at the lock's name is
// used: a link is not followed (its target is neither made nor changed), a
// hard link to a register is not written to, a pipe does not hang the
// start, and none of them counts as another running copy.
TEST(SingleInstance, AnythingButAFileOfThisUserAtTheLockNameIsAFailureNotFollowed)
{
    QTemporaryDir tmp;
    const QString lockPath = tmp.path() + "/data/vantor.lock";
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/data"));
    const QString target = tmp.path() + "/target.txt";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    QByteArray registerBytes(8192, '\0');
    registerBytes.replace(0, 16, "SQLite format 3");
    const Case cases[] = {
        {"link to a file", [&] { writeFile(target, "mine"); QFile::link(target, lockPath); }},
        {"hard link to a register", [&] {
             writeFile(target, registerBytes);
             ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(lockPath).constData()), 0);
         }},
        {"dangling link", [&] { QFile::link(tmp.path() + "/nothing", lockPath); }},
        {"pipe", [&] { ::mkfifo(QFile::encodeName(lockPath).constData(), 0600); }},
        {"folder", [&] { QDir().mkdir(lockPath); }},
        {"another user's file", [&] {
             writeFile(lockPath, "");
             if (::geteuid() == 0)
                 (void)::chown(QFile::encodeName(lockPath).constData(), 65534, 65534);
         }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "another user's file" && ::geteuid() != 0)
            continue;  // only root can give a file away
        QFile::remove(target);
        c.make();
        SingleInstanceLock lock(tmp.path() + "/data");
        EXPECT_FALSE(lock.tryLock()) << c.what;
        EXPECT_FALSE(lock.heldByOther()) << c.what;
        EXPECT_TRUE(lock.errorText().contains(lockPath)) << c.what << ": " << lock.errorText().toStdString();
        // Each says what to do about it.
        EXPECT_TRUE(lock.errorText().endsWith("Remove it and start Vantor again."))
            << c.what << ": " << lock.errorText().toStdString();
        if (std::string(c.what) == "link to a file") {
            EXPECT_EQ(readAll(target), QByteArray("mine"));
        } else if (std::string(c.what) == "hard link to a register") {
            EXPECT_EQ(readAll(target), registerBytes);
            EXPECT_TRUE(lock.errorText().contains("hard link")) << lock.errorText().toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
        }
        ASSERT_TRUE(QDir(lockPath).exists() ? QDir().rmdir(lockPath) : QFile::remove(lockPath)) << c.what;
    }
}

TEST(SingleInstance, EndingWithoutUnwindingStillReleasesTheLock)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/vantor.lock";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a fatal message during start-up ends the program: exit() with
        // the lock's owner never destroyed.
        auto* lock = new SingleInstanceLock(tmp.path());
        if (!lock->tryLock() || !QFile::exists(path))
            _exit(1);
        QFile marker(tmp.path() + "/held");
        if (!marker.open(QIODevice::WriteOnly))
            _exit(1);
        marker.close();
        std::exit(0);  // what the rest of this test process does at exit is not the point
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(QFile::exists(tmp.path() + "/held")) << "the child never held the lock";
    EXPECT_FALSE(QFile::exists(path));
}

// A data folder the breeder write-protected can take no lock file: the
// program starts all the same, and a second copy is still refused, as
// another running copy, until the first ends.
TEST(SingleInstance, AWriteProtectedFolderStartsOneCopyOnly)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray top = QFile::encodeName(tmp.path());
    const QByteArray data = QFile::encodeName(folder);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(top.constData(), 65534, 65534) | ::chown(data.constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(data.constData(), 0555), 0);
    auto start = [&] { return startUnprivileged(folder); };
    EXPECT_EQ(start(), 0);
    const pid_t first = holdInAnotherProcess(folder, true);
    ASSERT_GT(first, 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/vantor.lock"));
    EXPECT_EQ(start(), 1);
    killAndReap(first);
    EXPECT_EQ(start(), 0);

    // A copy that started while the folder could be written keeps the second
    // one out once it is write-protected, and the other way round.
    ASSERT_EQ(::chmod(data.constData(), 0755), 0);
    const pid_t writable = holdInAnotherProcess(folder, true);
    ASSERT_GT(writable, 0);
    EXPECT_TRUE(QFileInfo::exists(folder + "/vantor.lock"));
    ASSERT_EQ(::chmod(data.constData(), 0555), 0);
    EXPECT_EQ(start(), 1);
    killAndReap(writable);
    const pid_t protectedCopy = holdInAnotherProcess(folder, true);
    ASSERT_GT(protectedCopy, 0);
    ASSERT_EQ(::chmod(data.constData(), 0755), 0);
    EXPECT_EQ(start(), 1);
    killAndReap(protectedCopy);
    EXPECT_EQ(start(), 0);
}

// A lock file left in a folder that was write-protected afterwards (the
// folder and its files made read-only) is locked as it stands: the program
// starts as it does in the same folder without it, and a second copy is
// still refused until the first ends. The file is left there.
TEST(SingleInstance, ALockFileLeftInAWriteProtectedFolderIsLockedAsItStands)
{
    for (const mode_t fileMode : {mode_t(0400), mode_t(0600), mode_t(0000)}) {
        SCOPED_TRACE(fileMode);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString leftover = folder + "/vantor.lock";
        writeFile(leftover, "4242\n");
        const QByteArray top = QFile::encodeName(tmp.path());
        const QByteArray data = QFile::encodeName(folder);
        const QByteArray file = QFile::encodeName(leftover);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(top.constData(), 65534, 65534) | ::chown(data.constData(), 65534, 65534) |
                          ::chown(file.constData(), 65534, 65534),
                      0);
        }
        ASSERT_EQ(::chmod(file.constData(), fileMode), 0);
        ASSERT_EQ(::chmod(data.constData(), 0555), 0);
        auto start = [&] { return startUnprivileged(folder); };
        EXPECT_EQ(start(), 0);
        const pid_t first = holdInAnotherProcess(folder, true);
        ASSERT_GT(first, 0);
        EXPECT_EQ(start(), 1);
        killAndReap(first);
        EXPECT_EQ(start(), 0);
        ::chmod(data.constData(), 0755);
        ::chmod(file.constData(), 0600);
        // Left in place; written only where the file itself could be.
        if (fileMode != 0600) {
            EXPECT_EQ(readAll(leftover), QByteArray("4242\n"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(leftover));
        }
    }
}

TEST(SingleInstance, AnUnusableFolderIsAFailureNotAnotherCopy)
{
    QTemporaryDir tmp;
    writeFile(tmp.path() + "/file", "x");
    SingleInstanceLock lock(tmp.path() + "/file");
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.heldByOther());
    EXPECT_FALSE(lock.errorText().isEmpty());
}

// A complete copy that another program removed before it was put in place
// is said as such, not as a folder that does not exist; a folder that has
// gone still is.
TEST(FileCopy, ARenameWhoseCopyHasGoneSaysSo)
{
    QTemporaryDir tmp;
    const QString target = tmp.path() + "/Rabbits_3.mdb";
    writeFile(target, "earlier copy");
    const Replacement replacement(target);
    const QString temp = replacement.temporaryName();
    writeFile(temp, "new copy");
    ASSERT_TRUE(QFile::remove(temp));
    QString why;
    EXPECT_FALSE(replacement.putInPlace(temp, &why));
    EXPECT_EQ(why, "The new copy " + temp + " was removed by another program before it could be given the name " +
                       target);
    EXPECT_EQ(readAll(target), QByteArray("earlier copy"));

    const QString gone = tmp.path() + "/gone";
    EXPECT_EQ(renameFailureText(ENOENT, gone + "/.x.partial", gone + "/x"), "The folder " + gone + " does not exist");
}

TEST(FileCopy, ReplacesTheTargetOnlyWithACompleteCopy)
{
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/Rabbits.mdb";
    const QString dst = tmp.path() + "/Rabbits_1.mdb";
    QByteArray big(300000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    writeFile(src, big);
    writeFile(dst, "old copy");
    ASSERT_TRUE(QFile::setPermissions(src, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    QString error;
    ASSERT_TRUE(copyFileAtomically(src, dst, &error)) << error.toStdString();
    EXPECT_EQ(readAll(dst), big);
    EXPECT_FALSE(QFile::permissions(dst) & QFile::ReadOther);  // the source's permissions

    // A copy cut short (file-size limit) leaves the old target and no debris.
    writeFile(dst, "old copy");
    {
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lowered = old;
        lowered.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &lowered);
        EXPECT_FALSE(copyFileAtomically(src, dst, &error));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(dst), "old copy");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Rabbits.mdb", "Rabbits_1.mdb"}));
}

// A new name is never given in place of a file or a link that has it.
TEST(FileCopy, RenameToNewNameNeverReplacesWhatHasThatName)
{
    QTemporaryDir tmp;
    const QString from = tmp.path() + "/.Rabbits.mdb.kept";
    const QString file = tmp.path() + "/C_Rabbits_1.mdb";
    const QString link = tmp.path() + "/C_Rabbits_2.mdb";
    const QString free = tmp.path() + "/C_Rabbits_3.mdb";
    writeFile(from, "the register as it was");
    writeFile(file, "another copy");
    ASSERT_EQ(::symlink("nowhere.mdb", QFile::encodeName(link).constData()), 0);

    for (const QString& taken : {file, link}) {
        QString error;
        bool isTaken = false;
        EXPECT_FALSE(renameToNewName(from, taken, &error, &isTaken)) << taken.toStdString();
        EXPECT_TRUE(isTaken);
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readAll(file), "another copy");
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    bool isTaken = true;
    ASSERT_TRUE(renameToNewName(from, free, nullptr, &isTaken));
    EXPECT_FALSE(isTaken);
    EXPECT_EQ(readAll(free), "the register as it was");
    EXPECT_FALSE(QFile::exists(from));
}

TEST(FileCopy, FailuresLeaveTheTargetAlone)
{
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/a.mdb";
    const QString dst = tmp.path() + "/b.mdb";
    writeFile(src, "source");
    writeFile(dst, "target");
    QString error;

    EXPECT_FALSE(copyFileAtomically(tmp.path() + "/missing.mdb", dst, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(dst), "target");

    error.clear();
    EXPECT_FALSE(copyFileAtomically(src, tmp.path() + "/no/such/folder/b.mdb", &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(copyFileAtomically(src, tmp.path() + "/./a.mdb", &error));
    EXPECT_EQ(readAll(src), "source");
}

// Under an open file-creation mask the plain copy keeps the source's
// permissions and the private copy is its owner's alone, whatever it replaces.
TEST(FileCopy, PrivateCopyIsItsOwnersAloneWhateverTheSourceAndTarget)
{
    QTemporaryDir tmp;
    const mode_t oldMask = ::umask(0);
    const QString src = tmp.path() + "/Rabbits.mdb";
    const QString dst = tmp.path() + "/Rabbits_2.mdb";
    writeFile(src, "register");
    writeFile(dst, "older copy");
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(src, everyone));
    ASSERT_TRUE(QFile::setPermissions(dst, everyone | QFile::WriteOther));
    auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };

    QString error;
    EXPECT_TRUE(copyPrivateFileAtomically(src, dst, &error)) << error.toStdString();
    EXPECT_EQ(readAll(dst), "register");
    EXPECT_EQ(mode(dst), 0600);

    EXPECT_TRUE(copyFileAtomically(src, dst, &error)) << error.toStdString();
    EXPECT_EQ(mode(dst), 0644);
    ::umask(oldMask);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Rabbits.mdb", "Rabbits_2.mdb"}));
}

namespace {

// What the link `path` holds, as written ("" when it is no link).
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, int(n));
}

void makeLink(const QByteArray& text, const QString& at)
{
    ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

}  // namespace

// A register kept in a synchronised folder is linked into the data folder,
// perhaps through more than one link, relative or absolute.
TEST(FileCopy, FinalFileFollowsEveryLinkToTheFileItNames)
{
    QTemporaryDir tmp;
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(base).mkpath("data") && QDir(base).mkpath("sync/deep"));
    writeFile(base + "/sync/deep/Rabbits.mdb", "register");
    makeLink("../sync/deep/Rabbits.mdb", base + "/data/Relative.mdb");
    makeLink(QFile::encodeName(base + "/data/Relative.mdb"), base + "/sync/Absolute.mdb");
    makeLink("../sync/Absolute.mdb", base + "/data/Chain.mdb");
    makeLink(QFile::encodeName(base + "/sync"), base + "/data/synced");  // a linked folder
    makeLink("deep/Rabbits.mdb", base + "/sync/Inner.mdb");
    makeLink("../sync/Gone.mdb", base + "/data/Dangling.mdb");
    makeLink("Loop2.mdb", base + "/data/Loop1.mdb");
    makeLink("Loop1.mdb", base + "/data/Loop2.mdb");

    const QString target = base + "/sync/deep/Rabbits.mdb";
    const struct {
        QString path, final;
    } cases[] = {
        {base + "/sync/deep/Rabbits.mdb", target},
        {base + "/data/Relative.mdb", target},
        {base + "/data/Chain.mdb", target},
        // read against the folder the link is in, which is named as it is
        {base + "/data/synced/Inner.mdb", target},
        {base + "/data/Missing.mdb", base + "/data/Missing.mdb"},  // no file yet: the name itself
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(finalFile(c.path, &error), c.final) << c.path.toStdString() << ": " << error.toStdString();
    }
    for (const char* bad : {"/data/Dangling.mdb", "/data/Loop1.mdb"}) {
        QString error;
        EXPECT_EQ(finalFile(base + bad, &error), QString()) << bad;
        EXPECT_TRUE(error.contains(base + bad)) << error.toStdString();
    }
}

// A copy over a link replaces the file the link names and leaves the link;
// a link naming nothing is a failure that creates nothing.
TEST(FileCopy, CopyOverALinkReplacesTheLinkedFileAndKeepsTheLink)
{
    QTemporaryDir tmp;
    const QString base = tmp.path();
    ASSERT_TRUE(QDir(base).mkpath("data") && QDir(base).mkpath("sync"));
    writeFile(base + "/new.mdb", "new register");
    writeFile(base + "/sync/Rabbits.mdb", "old register");
    makeLink("../sync/Rabbits.mdb", base + "/data/Rabbits.mdb");
    makeLink("../sync/Gone.mdb", base + "/data/Cavies.mdb");

    QString error;
    ASSERT_TRUE(copyPrivateFileAtomically(base + "/new.mdb", base + "/data/Rabbits.mdb", &error))
        << error.toStdString();
    EXPECT_EQ(linkText(base + "/data/Rabbits.mdb"), "../sync/Rabbits.mdb");
    EXPECT_EQ(readAll(base + "/sync/Rabbits.mdb"), "new register");

    EXPECT_FALSE(copyPrivateFileAtomically(base + "/new.mdb", base + "/data/Cavies.mdb", &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_EQ(linkText(base + "/data/Cavies.mdb"), "../sync/Gone.mdb");

    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(base + "/data").entryList(all, QDir::Name), (QStringList{"Cavies.mdb", "Rabbits.mdb"}));
    EXPECT_EQ(QDir(base + "/sync").entryList(all, QDir::Name), QStringList{"Rabbits.mdb"});
}

// The start-up's clean-up removes what these names: the program's own copies
// in the making and SQLite's side files beside them, and nothing else.
TEST(FileCopy, CopiesInTheMakingAreToldFromEveryOtherName)
{
    const QString id = "0b6e2c1a-8f1e-4a7b-9d0e-2f6c3b1a9e77";
    const QString id2 = "5d1f0c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5";
    const struct {
        QString name, of;
        bool temporary;
    } cases[] = {
        {".Rabbits.mdb." + id + ".partial", "", true},
        {".Rabbits.mdb." + id + ".partial", "Rabbits.mdb", true},
        {".Rabbits.mdb." + id + ".partial-journal", "Rabbits.mdb", true},
        {".Rabbits.mdb." + id + ".partial-wal", "Rabbits.mdb", true},
        {".Rabbits.mdb." + id + ".partial-shm", "Rabbits.mdb", true},
        {".Rabbits.mdb." + id + ".partial-mj1A2B3C94F", "Rabbits.mdb", true},  // super-journal
        {"..Rabbits.mdb." + id + ".partial." + id2 + ".partial", "Rabbits.mdb", true},  // a copy of a copy
        {"..Rabbits.mdb." + id + ".partial." + id2 + ".partial-journal", "Rabbits.mdb", true},
        {".Cavies.mdb." + id + ".partial", "Rabbits.mdb", false},  // another file's
        {".Rabbits.mdb." + id + ".partial", "Cavies.mdb", false},
        {"Rabbits.mdb", "", false},
        {"Rabbits.mdb-journal", "", false},  // the register's own journal
        {"Rabbits.mdb-mj1A2B3C94F", "", false},
        {"Rabbits.mdb.backup", "", false},
        {"Rabbits.mdb.aB3dE9", "", false},
        {".Rabbits.mdb.partial", "", false},
        {".Rabbits.mdb.1f2e.partial", "", false},
        {".Rabbits.mdb." + id.toUpper() + ".partial", "", false},
        {".Rabbits.mdb." + id + ".partial.txt", "", false},
        {".list.docx." + id + ".partial.aB3dE9", "list.docx", true},  // the zip library's file in the making
        {".list.docx." + id + ".aB3dE9", "list.docx", false},
        {"notes.partial", "", false},
        {".Rabbits.mdb." + id + ".partial-mj1A2B3C", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTemporaryName(c.name, c.of), c.temporary) << c.name.toStdString() << " of " << c.of.toStdString();
    // Every name the program gives is one.
    EXPECT_TRUE(isTemporaryName(QFileInfo(temporaryNameBeside("/data/Rabbits.mdb")).fileName(), "Rabbits.mdb"));
}

// The start's clean-up of a temporary folder of the program: the files of the
// program's own hidden form go; a link or a folder of that form, and every
// other name, stay. A breeder may keep the folder on another disk and link
// it in, or link a folder above it: it is swept all the same, and still
// nothing in it is followed.
TEST(FileCopy, TheStartRemovesOnlyTheProgramsOwnUnfinishedFilesFromItsFolder)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("other disk/Vantor");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::link(dir, tmp.filePath("Vantor")));
    ASSERT_TRUE(QFile::link(tmp.filePath("other disk"), tmp.filePath("share")));
    const struct {
        const char* how;
        QString folder;
    } names[] = {
        {"the folder itself", dir},
        {"a link to the folder", tmp.filePath("Vantor")},
        {"a link to the folder above", tmp.filePath("share/Vantor")},
        {"a relative name through the link", QDir().relativeFilePath(tmp.filePath("Vantor"))},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.how);
        const QString book = QFileInfo(temporaryNameBeside(dir + "/List 20261216.xlsx")).fileName();
        const QString zipped = QFileInfo(temporaryNameBeside(dir + "/Pedigree.docx")).fileName() + ".aB3dE9";
        writeFile(dir + "/" + book, "half a workbook");
        writeFile(dir + "/" + zipped, "half a document");
        writeFile(dir + "/List 20261216.xlsx", "a whole workbook");
        writeFile(tmp.filePath("elsewhere.txt"), "kept");
        const QString linked = QFileInfo(temporaryNameBeside(dir + "/Linked.xlsx")).fileName();
        ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere.txt"), dir + "/" + linked));
        const QString folder = QFileInfo(temporaryNameBeside(dir + "/Folder.xlsx")).fileName();
        ASSERT_TRUE(QDir(dir).mkdir(folder));
        const QString inside = temporaryNameBeside(dir + "/" + folder + "/Inner.xlsx");
        writeFile(inside, "below the folder");

        QStringList removed = removeTemporaryFilesIn(name.folder);
        removed.sort();
        QStringList expected{book, zipped};
        expected.sort();
        EXPECT_EQ(removed, expected);
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QStringList left = QDir(dir).entryList(all);
        left.sort();
        QStringList kept{"List 20261216.xlsx", linked, folder};
        kept.sort();
        EXPECT_EQ(left, kept);
        EXPECT_EQ(readAll(tmp.filePath("elsewhere.txt")), "kept");
        EXPECT_EQ(readAll(inside), "below the folder");
        for (const QString& entry : left)
            ASSERT_TRUE(QFile::remove(dir + "/" + entry) || QDir(dir + "/" + entry).removeRecursively());
    }
    EXPECT_TRUE(removeTemporaryFilesIn(QString()).isEmpty());
    EXPECT_TRUE(removeTemporaryFilesIn(tmp.filePath("no such folder")).isEmpty());
}

// A copy in the making is written directly; it is never replaced by a copy
// of its own, which a run killed meanwhile would leave behind as a copy of a
// copy.
TEST(FileCopy, ACopyInTheMakingIsWrittenDirectlyAndNeverGivenACopyOfItsOwn)
{
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/Rabbits_2.mdb";
    writeFile(src, "backup");
    const Replacement target(tmp.path() + "/Rabbits.mdb");
    ASSERT_TRUE(target.isValid()) << target.error().toStdString();
    const QString temp = target.temporaryName();

    const Replacement ofTemp(temp);
    EXPECT_FALSE(ofTemp.isValid());
    EXPECT_EQ(ofTemp.error(), temp + " is a copy in the making and cannot be replaced");
    QString error;
    EXPECT_FALSE(copyPrivateFileAtomically(src, temp, &error));
    EXPECT_FALSE(QFileInfo::exists(temp));

    ASSERT_TRUE(copyIntoNewFile(src, temp, kPrivateFilePermissions, &error)) << error.toStdString();
    EXPECT_EQ(readAll(temp), "backup");
    EXPECT_FALSE(QFile::permissions(temp) & (QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(copyIntoNewFile(src, temp, kPrivateFilePermissions, &error));  // never over a file
    EXPECT_EQ(readAll(temp), "backup");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(temp).fileName(), "Rabbits_2.mdb"}));
}

// A job finds its target once; it puts its copy in place only while the
// target still names that file, whatever another program did meanwhile.
TEST(FileCopy, AReplacementStopsWhenItsTargetNoLongerNamesTheFileFound)
{
    QTemporaryDir tmp;
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(base).mkpath("data") && QDir(base).mkpath("sync"));
    const QString link = base + "/data/Rabbits.mdb";
    const QString file = base + "/sync/Rabbits.mdb";
    const QString other = base + "/sync/Other.mdb";
    const QString plain = base + "/data/Cavies.mdb";
    const QString none = base + "/data/Goats.mdb";
    const struct {
        const char* what;
        QString target;
        std::function<void()> meanwhile;  // empty: nothing happens
        QString reason;                   // empty: the copy goes in place
        QString stillThere;               // the file expected at the target's place
    } cases[] = {
        {"nothing changed", link, {}, "", "new"},
        {"link turned", link,
         [&] {
             QFile::remove(link);
             makeLink("../sync/Other.mdb", link);
         },
         link + " was changed by another program while the work was being done: it now names " + other +
             " instead of " + file,
         "other"},
        {"link naming nothing", link,
         [&] {
             QFile::remove(link);
             makeLink("../sync/Gone.mdb", link);
         },
         link + " was changed by another program while the work was being done: it now names " + base +
             "/sync/Gone.mdb instead of " + file,
         ""},
        {"file replaced", link, [&] { ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0); },
         file + " was replaced or removed by another program while the work was being done", "other"},
        {"file removed", plain, [&] { QFile::remove(plain); },
         plain + " was replaced or removed by another program while the work was being done", "<missing>"},
        {"file made", none, [&] { writeFile(none, "other"); },
         none + " was made by another program while the work was being done", "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& path : {link, plain, none, file})
            QFile::remove(path);
        writeFile(file, "old");
        writeFile(other, "other");
        writeFile(plain, "old");
        makeLink("../sync/Rabbits.mdb", link);

        const Replacement target(c.target);
        ASSERT_TRUE(target.isValid());
        const QString temp = target.temporaryName();
        writeFile(temp, "new");
        if (c.meanwhile)
            c.meanwhile();
        QString error;
        EXPECT_EQ(target.putInPlace(temp, &error), c.reason.isEmpty());
        EXPECT_EQ(error.toStdString(), c.reason.toStdString());
        const QString now = finalFile(c.target);
        EXPECT_EQ(now.isEmpty() ? QByteArray() : readAll(now), c.stillThere.toUtf8());
        EXPECT_EQ(QFileInfo::exists(temp), !c.reason.isEmpty());  // the caller's to remove
        QFile::remove(temp);
    }
}

// A copy onto a full disk says so, and leaves the old file and nothing else.
TEST(FileCopy, AFullDiskIsNamedAndLeavesTheOldFile)
{
    vantor::test::SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/Rabbits_2.mdb";
    writeFile(src, QByteArray(64 * 1024, 'r'));
    const QString dst = disk.filePath("Rabbits.mdb");
    writeFile(dst, "old register");
    ASSERT_TRUE(disk.fillLeaving(16 * 1024));
    const QString noRoom = "There is not enough room on the disk in " + disk.path() + " for ";

    QString error;
    EXPECT_FALSE(copyPrivateFileAtomically(src, dst, &error));
    EXPECT_EQ(error, noRoom + "a copy of Rabbits_2.mdb");
    EXPECT_FALSE(writeFileAtomically(readAll(src), dst, &error));
    EXPECT_EQ(error, noRoom + "Rabbits.mdb");
    bool full = false;
    EXPECT_FALSE(copyIntoNewFile(src, Replacement(dst).temporaryName(), kPrivateFilePermissions, &error, &full));
    EXPECT_TRUE(full);
    EXPECT_EQ(error, noRoom + "a copy of Rabbits_2.mdb");

    EXPECT_EQ(readAll(dst), "old register");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Rabbits.mdb", "filler"}));
}

namespace {

// Folders noted in the record at `path`, as the next start would read them
// (each ends in a NUL).
QStringList notedIn(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.endsWith('\0')) << text.toStdString();
    QStringList folders;
    for (const QByteArray& name : text.chopped(1).split('\0'))
        folders << QFile::decodeName(name);
    return folders;
}

// The record kept in a data folder of its own for the time of a test.
struct KeptRecord {
    QTemporaryDir data;
    QString path = data.filePath(".unfinished-targets");
    KeptRecord() { setUnfinishedTargetsRecord(path); }
    ~KeptRecord() { setUnfinishedTargetsRecord(QString()); }
};

}  // namespace

// A job's folder is noted before its copy in the making is named, and
// forgotten once the copy is put in place or removed, by these functions or
// by another hand (seen there first); the record goes with the last note.
TEST(UnfinishedTargets, AFolderIsNotedWhileACopyInTheMakingMayStandThere)
{
    KeptRecord record;
    QTemporaryDir stick, reports;
    const QString backup = temporaryNameBeside(stick.filePath("Rabbits.mdb"));
    EXPECT_EQ(notedIn(record.path), QStringList{stick.path()});
    const QString pdf = temporaryNameBeside(reports.filePath("Details.pdf"));
    QStringList both{stick.path(), reports.path()};
    both.sort();
    EXPECT_EQ(notedIn(record.path), both);

    // The backup's copy written and put in place: its folder is forgotten.
    writeFile(backup, "copy");
    ASSERT_TRUE(renameOver(backup, stick.filePath("Rabbits.mdb")));
    EXPECT_EQ(notedIn(record.path), QStringList{reports.path()});
    // A whole copy made here notes and forgets its folder within the call.
    writeFile(stick.filePath("a.txt"), "a");
    ASSERT_TRUE(copyFileAtomically(stick.filePath("a.txt"), stick.filePath("b.txt")));
    EXPECT_EQ(notedIn(record.path), QStringList{reports.path()});

    // The printout's file, seen there, then removed by its own code: gone
    // at the next note.
    writeFile(pdf, "%PDF");
    const QString other = temporaryNameBeside(stick.filePath("List.xlsx"));
    QFile::remove(pdf);
    removeOwnFile(other);  // never made: removing nothing changes nothing
    temporaryNameGone(other);
    EXPECT_EQ(notedIn(record.path), QStringList());
    EXPECT_FALSE(QFileInfo::exists(record.path));

    // No record kept: nothing is written anywhere.
    setUnfinishedTargetsRecord(QString());
    temporaryNameBeside(stick.filePath("Rabbits.mdb"));
    EXPECT_FALSE(QFileInfo::exists(record.path));
}

// A job killed half way: the next start removes what it left in the noted
// folder (only regular files of this user of the program's own form), keeps
// a folder it cannot reach for later, and leaves a folder nobody noted as
// it is.
TEST(UnfinishedTargets, TheNextStartRemovesWhatKilledJobsLeftInTheNotedFolders)
{
    QTemporaryDir data, chosen, unnoted;
    const QString path = data.filePath(".unfinished-targets");
    const QString unplugged = data.filePath("stick-not-plugged-in");
    // The earlier run: noted, wrote half a file, killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setUnfinishedTargetsRecord(path, {unplugged});
        QFile half(temporaryNameBeside(chosen.filePath("Details.pdf")));
        if (half.open(QIODevice::WriteOnly))
            half.write("%PDF-1.4 half");
        half.flush();
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    QStringList noted{chosen.path(), unplugged};
    noted.sort();
    ASSERT_EQ(notedIn(path), noted);

    // Beside it: the breeder's files, and names of the program's form that
    // are no regular files of this user.
    const QString partialLink = QFileInfo(temporaryNameBeside(chosen.filePath("a.pdf"))).fileName();
    const QString partialFolder = QFileInfo(temporaryNameBeside(chosen.filePath("b.pdf"))).fileName();
    writeFile(chosen.filePath("Details.pdf"), "the breeder's");
    ASSERT_TRUE(QFile::link(chosen.filePath("Details.pdf"), chosen.filePath(partialLink)));
    ASSERT_TRUE(QDir(chosen.path()).mkdir(partialFolder));
    const QString elsewhere = QFileInfo(temporaryNameBeside(unnoted.filePath("c.pdf"))).fileName();
    writeFile(unnoted.filePath(elsewhere), "not noted");

    EXPECT_EQ(takeUpUnfinishedTargets(path), QStringList{chosen.filePath(left.first())});
    QStringList kept = QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    kept.sort();
    QStringList expected{"Details.pdf", partialLink, partialFolder};
    expected.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(readAll(chosen.filePath("Details.pdf")), "the breeder's");
    EXPECT_TRUE(QFileInfo::exists(unnoted.filePath(elsewhere)));
    // The folder out of reach stays noted for the next start.
    EXPECT_EQ(notedIn(path), QStringList{unplugged});
    setUnfinishedTargetsRecord(QString());
}

// The record is input from outside: one that is a link, too large, or no
// regular file is not read, and removes nothing.
TEST(UnfinishedTargets, ARecordThatIsNoPlainSmallFileOfThisUserIsNotRead)
{
    QTemporaryDir data, chosen;
    const QString leftover = temporaryNameBeside(chosen.filePath("List.xlsx"));
    writeFile(leftover, "half a workbook");
    const QString path = data.filePath(".unfinished-targets");
    const QString elsewhere = data.filePath("elsewhere");
    writeFile(elsewhere, QFile::encodeName(chosen.path()) + '\0');
    const std::vector<std::function<void()>> records = {
        [&] { ASSERT_TRUE(QFile::link(elsewhere, path)); },
        [&] { writeFile(path, QFile::encodeName(chosen.path()) + '\0' + QByteArray(70 * 1024, '\0')); },
        [&] { ASSERT_TRUE(QDir(data.path()).mkdir(".unfinished-targets")); },
    };
    for (const auto& make : records) {
        make();
        EXPECT_TRUE(takeUpUnfinishedTargets(path).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(leftover));
        QFile::remove(path);
        QDir(data.path()).rmdir(".unfinished-targets");
    }
    // Names that are no absolute folder are passed over, and so is a record
    // by lines (an earlier form) or one cut short before its last NUL.
    const QByteArray chosenName = QFile::encodeName(chosen.path());
    for (const QByteArray& text :
         {QByteArray("relative/folder") + '\0' + chosenName + "/../" +
              QFile::encodeName(QFileInfo(chosen.path()).fileName()) + '\0' + '\0',
          chosenName + '\n', chosenName}) {
        writeFile(path, text);
        EXPECT_TRUE(takeUpUnfinishedTargets(path).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(leftover));
    }
    setUnfinishedTargetsRecord(QString());
}

// A folder whose name holds a line break is read back as itself, and a
// noted folder that has become a link (or is reached through one) is not
// the folder noted: the start removes nothing outside the very folder a
// copy in the making was made in, and drops such a name from the record.
TEST(UnfinishedTargets, EachNotedFolderIsSweptAsItselfAndNothingOutsideIt)
{
    QTemporaryDir data, root;
    const QString path = data.filePath(".unfinished-targets");
    // Read by lines, this one name is the two folders "<root>/a" and
    // "<root>/victim".
    const QString broken = root.path() + "/a\n" + root.path() + "/victim";
    const QString moved = root.filePath("moved");
    for (const QString& folder : {broken, root.filePath("a"), root.filePath("victim"), moved})
        ASSERT_TRUE(QDir().mkpath(folder));
    // What a killed run left: a copy in the making in each folder noted.
    setUnfinishedTargetsRecord(path);
    const QString inBroken = temporaryNameBeside(broken + "/List.xlsx");
    const QString inMoved = temporaryNameBeside(moved + "/Details.pdf");
    writeFile(inBroken, "half a workbook");
    writeFile(inMoved, "half a printout");
    QStringList noted{broken, moved};
    noted.sort();
    ASSERT_EQ(notedIn(path), noted);
    setUnfinishedTargetsRecord(QString());
    // Names of the program's form in the folders it must not touch.
    QStringList untouched;
    for (const QString& folder : {root.filePath("a"), root.filePath("victim")}) {
        untouched << temporaryNameBeside(folder + "/List.xlsx");
        writeFile(untouched.back(), "another run's, or the breeder's");
    }
    // The noted folder "moved" swapped for a link to the victim; and a
    // leftover there that would go if the link were followed.
    ASSERT_TRUE(QDir().rename(moved, root.filePath("moved away")));
    ASSERT_TRUE(QFile::link(root.filePath("victim"), moved));

    EXPECT_EQ(takeUpUnfinishedTargets(path), QStringList{inBroken});
    EXPECT_FALSE(QFileInfo::exists(inBroken));
    for (const QString& file : untouched)
        EXPECT_EQ(readAll(file), "another run's, or the breeder's") << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root.filePath("moved away/" + QFileInfo(inMoved).fileName())));
    // Neither is noted any longer.
    EXPECT_FALSE(QFileInfo::exists(path));

    // A folder on the way that has become a link: the same.
    const QString deep = root.filePath("deep/inner");
    ASSERT_TRUE(QDir().mkpath(deep));
    setUnfinishedTargetsRecord(path);
    const QString inDeep = temporaryNameBeside(deep + "/Rabbits.mdb");
    writeFile(inDeep, "half a register");
    setUnfinishedTargetsRecord(QString());
    ASSERT_TRUE(QDir().rename(root.filePath("deep"), root.filePath("deep away")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("victim/inner")));
    const QString bait = root.filePath("victim/inner/" + QFileInfo(inDeep).fileName());
    writeFile(bait, "not the noted folder's");
    ASSERT_TRUE(QFile::link(root.filePath("victim"), root.filePath("deep")));
    EXPECT_TRUE(takeUpUnfinishedTargets(path).isEmpty());
    EXPECT_EQ(readAll(bait), "not the noted folder's");
    EXPECT_FALSE(QFileInfo::exists(path));
    setUnfinishedTargetsRecord(QString());
}

// A copy in the making is held by its writer from its making on: no sweep
// takes it (nor a side file beside it) while it is held, whether the writer
// is this process or another (a second copy of the program with another
// data folder), and every sweep takes it once it is let go.
TEST(UnfinishedTargets, ACopyHeldByItsWriterIsLeftAloneByEverySweep)
{
    QTemporaryDir data, chosen;
    const QString path = data.filePath(".unfinished-targets");
    const QString target = chosen.filePath("List.xlsx");
    const std::vector<std::pair<const char*, std::function<QStringList()>>> sweeps = {
        {"the start's sweep of a noted folder", [&] { return takeUpUnfinishedTargets(path); }},
        {"the sweep of the program's own folder", [&] { return removeTemporaryFilesIn(chosen.path()); }},
        {"the leftovers of the same target", [&] { return removeLeftoversOf(target); }},
    };
    for (const auto& [name, sweep] : sweeps) {
        SCOPED_TRACE(name);
        for (const bool otherProcess : {false, true}) {
            SCOPED_TRACE(otherProcess ? "held by another process" : "held by this one");
            setUnfinishedTargetsRecord(path);
            const QString temp = temporaryNameBeside(target);
            const QString side = temp + "-journal";
            // The writer: makes and holds the copy, then waits to be let go.
            int go[2], made[2];
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(made), 0);
            pid_t writer = 0;
            int held = -1;
            if (otherProcess) {
                writer = ::fork();
                ASSERT_GE(writer, 0);
                if (writer == 0) {
                    int code = 0;
                    const int fd = createHeldFile(temp, kNewFilePermissions, code);
                    char c = fd >= 0 ? '1' : '0';
                    (void)!::write(made[1], &c, 1);
                    (void)!::read(go[0], &c, 1);
                    ::_exit(0);
                }
                char c = 0;
                ASSERT_EQ(::read(made[0], &c, 1), 1);
                ASSERT_EQ(c, '1');
            } else {
                int code = 0;
                held = createHeldFile(temp, kNewFilePermissions, code);
                ASSERT_GE(held, 0) << code;
            }
            writeFile(side, "its journal");
            // The record as a killed run would leave it.
            setUnfinishedTargetsRecord(QString());
            ASSERT_TRUE(QFileInfo::exists(path));

            EXPECT_TRUE(sweep().isEmpty());
            EXPECT_TRUE(QFileInfo::exists(temp));
            EXPECT_TRUE(QFileInfo::exists(side));

            // Let go: the next sweep takes both.
            if (otherProcess) {
                ASSERT_EQ(::write(go[1], "g", 1), 1);
                int status = 0;
                ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            } else {
                ::close(held);
                temporaryNameGone(temp);  // this process's own hold goes with the name's note
                ASSERT_TRUE(QFileInfo::exists(temp));
            }
            for (int fd : {go[0], go[1], made[0], made[1]})
                ::close(fd);
            // (The start drops a folder whose copies it left to their writer:
            // that writer's own record notes it.)
            writeFile(path, QFile::encodeName(QFileInfo(chosen.path()).canonicalFilePath()) + '\0');
            QStringList removed;
            for (const QString& gone : sweep())
                removed << QFileInfo(gone).fileName();
            removed.sort();
            QStringList both{QFileInfo(temp).fileName(), QFileInfo(side).fileName()};
            both.sort();
            EXPECT_EQ(removed, both);
            EXPECT_FALSE(QFileInfo::exists(temp));
            EXPECT_FALSE(QFileInfo::exists(side));
            QFile::remove(path);
        }
    }
    setUnfinishedTargetsRecord(QString());
}

// A copy stopped half way removes its file through the call that tells the
// record: the stopped job leaves neither its copy nor a note of its folder.
TEST(UnfinishedTargets, AStoppedCopyLeavesNoNote)
{
    KeptRecord record;
    QTemporaryDir stick;
    const QString src = stick.filePath("Rabbits.mdb");
    writeFile(src, QByteArray(256 << 10, 'r'));
    setByteCopyPieceCap(16 << 10);
    std::atomic<bool> stop{false};
    QStringList notedMeanwhile;
    setByteCopyHook([&](qint64 done) {
        if (done >= (64 << 10) && !stop) {
            notedMeanwhile = notedIn(record.path);
            stop = true;
        }
    });
    // A whole replacement, and a copy into a new file made for a job that
    // puts it in place itself (a backup, an import).
    const std::vector<std::pair<const char*, std::function<bool(QString*)>>> copies = {
        {"copyFileAtomically",
         [&](QString* error) { return copyFileAtomically(src, stick.filePath("Rabbits_2.mdb"), error, {}, &stop); }},
        {"copyIntoNewFile",
         [&](QString* error) {
             const QString temp = Replacement(stick.filePath("Rabbits_3.mdb")).temporaryName();
             return copyIntoNewFile(src, temp, kPrivateFilePermissions, error, nullptr, {}, &stop);
         }},
    };
    for (const auto& [name, copy] : copies) {
        SCOPED_TRACE(name);
        stop = false;
        notedMeanwhile.clear();
        QString error;
        EXPECT_FALSE(copy(&error));
        EXPECT_EQ(notedMeanwhile, QStringList{QFileInfo(stick.path()).canonicalFilePath()});
        EXPECT_FALSE(QFileInfo::exists(record.path));
        EXPECT_EQ(QDir(stick.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Rabbits.mdb"});
    }
    setByteCopyHook({});
    setByteCopyPieceCap(0);
}

TEST(ThreadPriority, AThreadLowersItsOwnPriorityAloneDownToTheLowest)
{
    const auto niceLevel = [] {
        errno = 0;
        const int level = getpriority(PRIO_PROCESS, id_t(gettid()));
        EXPECT_EQ(errno, 0);
        return level;
    };
    const int caller = niceLevel();
    int before = 0, lowered = 0, lowest = 0;
    bool first = false, second = false;
    std::thread([&] {
        before = niceLevel();
        first = lowerThisThreadPriority(3);
        lowered = niceLevel();
        second = lowerThisThreadPriority(40);
        lowest = niceLevel();
    }).join();
    EXPECT_TRUE(first);
    EXPECT_EQ(lowered, std::min(19, before + 3));
    EXPECT_TRUE(second);
    EXPECT_EQ(lowest, 19);
    // The thread that started it (here the process's first) keeps its own.
    EXPECT_EQ(niceLevel(), caller);
}
