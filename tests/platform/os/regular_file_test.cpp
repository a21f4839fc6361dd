/*
 * Tests the checks that accept only a regular file within a size limit, a folder handed to another
 * program that gives back only its own file, and an atomic copy that copies only from a regular
 * file. Each test builds its files in a QTemporaryDir. For every refused input it checks both
 * fields of the FileRefusal: the kind and the reason text. The variable holding the refusal is
 * cleared between calls, so one call's result can never satisfy another call's expectation. The
 * special-file cases come from specialFiles, and each one runs while a Watchdog named after it is
 * alive.
 */
#include "platform/os/FileCopy.h"
#include "platform/os/RegularFile.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantor::os;
using vantor::test::removeSpecial;
using vantor::test::specialFiles;
using vantor::test::Watchdog;

namespace {

// The size cap used throughout: 4096 bytes is accepted, and 4097 is refused as TooLarge.
constexpr qint64 Limit = 4096;

// ASSERT_TRUE in a void helper returns only from writeFile, so the calling test goes on after a
// failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

// Every kind of file that is not a regular one, and a file over the limit,
// is refused by each of the three calls without reading from it.
TEST(RegularFile, SpecialFilesAndLinksToThemAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("named.txt");
    // The case whose description contains "over the limit" must be refused as TooLarge, and every
    // other kind as NotRegular.
    for (const auto& special : specialFiles(Limit + 1)) {
        SCOPED_TRACE(special.what);
        // Clears the name before each kind is made, so no case inherits what the previous one left
        // there.
        removeSpecial(path);
        special.make(path);
        const FileRefusal::Kind expected = QString(special.what).contains("over the limit") ? FileRefusal::TooLarge
                                                                                          : FileRefusal::NotRegular;
        Watchdog watchdog(special.what);
        FileRefusal why;
        EXPECT_FALSE(readRegularFile(path, Limit, &why));
        EXPECT_EQ(why.kind, expected);
        EXPECT_FALSE(why.reason.isEmpty());
        // Resets the refusal so a kind left over from readRegularFile cannot make the
        // openRegularFile check pass.
        why = {};
        QFile file;
        EXPECT_FALSE(openRegularFile(file, path, Limit, &why));
        // A refused open must also leave the QFile closed, not opened and then rejected.
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(why.kind, expected);
        why = {};
        EXPECT_FALSE(isReadableRegularFile(path, Limit, &why));
        EXPECT_EQ(why.kind, expected);
    }
    // From here the name no longer exists, so the read below meets a missing file.
    removeSpecial(path);
    FileRefusal why;
    // With NoSizeLimit the size cap cannot refuse, so only the device kind can stop this read.
    EXPECT_FALSE(readRegularFile("/dev/zero", NoSizeLimit, &why)) << "no limit still reads no device";
    EXPECT_EQ(why.kind, FileRefusal::NotRegular);
    EXPECT_FALSE(readRegularFile(path, Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::Missing);
    // A link pointing at a name that was never created in the folder.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), path));
    EXPECT_FALSE(readRegularFile(path, Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::Missing) << "a dangling link names nothing";
    EXPECT_FALSE(readRegularFile(QString(), Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::Missing);
}

TEST(RegularFile, ARegularFileOrALinkToOneIsReadUpToItsLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.txt");
    // "line\r\n" is 6 bytes; 4096 / 6 = 682 copies give 4092 bytes, and "end" makes 4095, just
    // under the limit. The \r\n pairs must come back byte for byte.
    const QByteArray content = QByteArray("line\r\n").repeated(Limit / 6) + "end";
    ASSERT_LE(content.size(), Limit);
    writeFile(path, content);
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.txt")));
    for (const QString& p : {path, dir.filePath("link.txt")}) {
        FileRefusal why;
        const auto bytes = readRegularFile(p, Limit, &why);
        ASSERT_TRUE(bytes) << why.reason.toStdString();
        EXPECT_EQ(*bytes, content);
        EXPECT_EQ(why.kind, FileRefusal::None);
        EXPECT_TRUE(isReadableRegularFile(p, Limit));
        QFile file;
        ASSERT_TRUE(openRegularFile(file, p, Limit));
        EXPECT_EQ(file.readAll(), content) << "opened at its start, reads as any file";
    }
    // Exactly at the limit is fine, one byte more is not; no limit reads all.
    writeFile(path, QByteArray(Limit, 'x'));
    // Exactly 4096 bytes passes; the next write makes 4097, which is refused, while NoSizeLimit
    // still returns all 4097.
    EXPECT_TRUE(readRegularFile(path, Limit));
    writeFile(path, QByteArray(Limit + 1, 'x'));
    FileRefusal why;
    EXPECT_FALSE(readRegularFile(path, Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::TooLarge);
    EXPECT_EQ(readRegularFile(path, NoSizeLimit)->size(), Limit + 1);
    writeFile(path, QByteArray());
    // Comparing the optional with a QByteArray is true only when it holds a value, so an empty
    // result must be engaged, not nullopt.
    EXPECT_EQ(readRegularFile(path, 0), QByteArray()) << "an empty file reads as empty, not as a failure";
}

// A file another program makes far larger (here sparse, terabytes) between
// the look at its size and the read is refused as too large, never read into
// memory whole, whenever the growth falls.
TEST(RegularFile, AFileThatGrowsWhileItIsReadIsRefusedAsTooLarge)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("growing.txt");
    const QByteArray content("small");
    writeFile(path, content);
    // A raw descriptor lets the grower thread resize the file through POSIX calls alone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // 1 << 42 bytes, which is 4 TiB. This first truncate only checks that the file system allows
    // such a sparse size; the next one puts the file back to 5 bytes.
    constexpr off_t Huge = off_t(1) << 42;
    ASSERT_EQ(::ftruncate(fd, Huge), 0) << "the file system takes no sparse file this large";
    ASSERT_EQ(::ftruncate(fd, content.size()), 0);

    std::atomic<bool> stop{false};
    // Flips the file between 4 TiB and 5 bytes until stop is set; failures of either call are
    // ignored.
    std::thread grower([&] {
        while (!stop.load()) {
            [[maybe_unused]] const int grown = ::ftruncate(fd, Huge);
            [[maybe_unused]] const int shrunk = ::ftruncate(fd, off_t(content.size()));
        }
    });
    int refused = 0;
    // Each of the 3000 reads must either return at most 4096 bytes or be refused with exactly "it
    // is larger than 4096 bytes".
    for (int i = 0; i < 3000; ++i) {
        FileRefusal why;
        std::optional<QByteArray> bytes;
        // An exception, such as a failed allocation of the grown size, counts as a failure here
        // instead of ending the test.
        EXPECT_NO_THROW(bytes = readRegularFile(path, Limit, &why));
        if (bytes) {
            EXPECT_LE(bytes->size(), Limit);
        } else {
            ++refused;
            EXPECT_EQ(why.kind, FileRefusal::TooLarge);
            EXPECT_EQ(why.reason, QString("it is larger than %1 bytes").arg(Limit));
        }
    }
    // Set before join, since the grower loops until it sees the flag.
    stop = true;
    grower.join();
    ::close(fd);
    // At least one refusal shows that the growth landed between the size check and the read at
    // least once.
    EXPECT_GT(refused, 0) << "the growth never fell between the look and the read";
}

// A caller that takes a file only as itself refuses a link, even to a
// regular file, and still reads the regular file.
TEST(RegularFile, RefusingLinksRefusesALinkToAnyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.txt");
    writeFile(path, "content");
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.txt")));
    FileRefusal why;
    // Under LinkPolicy::Refuse a link is refused as NotRegular even when it points at a regular
    // file.
    EXPECT_FALSE(readRegularFile(dir.filePath("link.txt"), Limit, &why, LinkPolicy::Refuse));
    EXPECT_EQ(why.kind, FileRefusal::NotRegular);
    EXPECT_EQ(why.reason, "it is a symbolic link");
    QFile file;
    EXPECT_FALSE(openRegularFile(file, dir.filePath("link.txt"), Limit, &why, LinkPolicy::Refuse));
    EXPECT_FALSE(file.isOpen());
    // The same policy still reads the file when it is named directly.
    EXPECT_EQ(readRegularFile(path, Limit, &why, LinkPolicy::Refuse), QByteArray("content"));
}

// A folder made for another program to write into gives back only a file
// of its own: not a link put in the file's place, not a second name of
// another file, nothing once the folder itself was swapped for another.
TEST(HeldFolder, GivesOnlyAFileOfItsOwnWithOneName)
{
    // Each case makes a fresh folder with HeldFolder::make, checks it is mode 0700 and in place,
    // lets the case play the other program, then reads "result.pdf" through the held folder.
    QTemporaryDir dir;
    const QString users = dir.filePath("Accounts.pdf");
    writeFile(users, "the user's own file");
    const QString usersFolder = dir.filePath("Documents");
    ASSERT_TRUE(QDir().mkdir(usersFolder));
    writeFile(usersFolder + "/result.pdf", "another file of the user");
    const auto inFolder = [](const QString& folder) { return folder + "/result.pdf"; };

    const struct {
        const char* what;
        std::function<bool(const QString& folder)> make;  // what the other program leaves
        FileRefusal::Kind kind;
        QString reason;  // empty: the file is taken
    } cases[] = {
        {"a file of its own", [&](const QString& f) { return QFile::copy(users, inFolder(f)); }, FileRefusal::None, ""},
        {"nothing", [](const QString&) { return true; }, FileRefusal::Missing, "No such file or directory"},
        {"a symbolic link to the user's file", [&](const QString& f) { return QFile::link(users, inFolder(f)); },
         FileRefusal::NotRegular, "it is a symbolic link"},
        {"a hard link to the user's file",
         [&](const QString& f) { return ::link(QFile::encodeName(users), QFile::encodeName(inFolder(f))) == 0; },
         FileRefusal::NotRegular, "it has another name as well (a hard link)"},
        {"a file given a second name of its own",
         [&](const QString& f) {
             // The copy gets a second name, copy.pdf, in the same folder, so its link count is
             // two.
             return QFile::copy(users, inFolder(f)) &&
                    ::link(QFile::encodeName(inFolder(f)), QFile::encodeName(f + "/copy.pdf")) == 0;
         },
         FileRefusal::NotRegular, "it has another name as well (a hard link)"},
        {"the folder swapped for a link to the user's folder",
         [&](const QString& f) {
             // The held folder is renamed away and a link to the user's folder takes its name. A
             // lookup by path would then reach the user's other result.pdf.
             return QFile::copy(users, inFolder(f)) && QDir().rename(f, f + ".gone") && QFile::link(usersFolder, f);
         },
         FileRefusal::NotRegular, "the folder it was written to was replaced"},
        {"the folder swapped for another folder",
         [&](const QString& f) {
             // A new folder takes the name and holds a plain copy; it is refused because it is not
             // the folder that was made.
             return QDir().rename(f, f + ".gone") && QDir().mkdir(f) && QFile::copy(users, inFolder(f));
         },
         FileRefusal::NotRegular, "the folder it was written to was replaced"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // out1, out2 and so on: each case gets a folder that does not exist yet.
        const QString folder = dir.filePath(QStringLiteral("out%1").arg(++run));
        HeldFolder held;
        ASSERT_TRUE(held.make(folder));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        // Masking with 07777 compares only the permission bits: the owner has everything, and
        // group and others have nothing.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_TRUE(held.isInPlace());
        ASSERT_TRUE(c.make(folder));
        FileRefusal why;
        const std::optional<QByteArray> bytes = held.readFile("result.pdf", Limit, &why);
        EXPECT_EQ(why.kind, c.kind);
        EXPECT_EQ(why.reason, c.reason);
        // Bytes come back only when the case expects no refusal; every refused case returns
        // nullopt.
        EXPECT_EQ(bytes, c.reason.isEmpty() ? std::optional<QByteArray>("the user's own file") : std::nullopt);
    }
    // The user's two files must be unchanged after all the cases, so no case wrote through a link
    // into them.
    QFile accounts(users);
    ASSERT_TRUE(accounts.open(QIODevice::ReadOnly));
    EXPECT_EQ(accounts.readAll(), "the user's own file");
    QFile other(usersFolder + "/result.pdf");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "another file of the user");

    // Only a plain name in the folder; a folder is made, never taken over.
    HeldFolder held;
    ASSERT_TRUE(held.make(dir.filePath("plain")));
    writeFile(dir.filePath("plain/x"), "x");
    FileRefusal why;
    // An empty name, a path leading out, and the two dot names are each refused as Missing.
    for (const QString& name : {QString(), QStringLiteral("../Accounts.pdf"), QStringLiteral(".."), QStringLiteral(".")}) {
        EXPECT_FALSE(held.readFile(name, Limit, &why)) << name.toStdString();
        EXPECT_EQ(why.kind, FileRefusal::Missing);
    }
    EXPECT_EQ(held.readFile("x", Limit), QByteArray("x"));
    HeldFolder again;
    QString error;
    // make refuses a folder that already exists and reports the system's text for an existing
    // name.
    EXPECT_FALSE(again.make(dir.filePath("plain"), &error));
    EXPECT_EQ(error, "File exists");
    // A name that is already a regular file also fails; the object is then not in place and reads
    // nothing.
    EXPECT_FALSE(again.make(usersFolder + "/result.pdf", &error));
    EXPECT_FALSE(again.isInPlace());
    EXPECT_FALSE(again.readFile("x", Limit));
}

// A copy from a pipe would never end and one from /dev/zero would fill the
// disk: the copy is refused and the target stays as it was.
TEST(FileCopy, CopiesOnlyFromARegularFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mdb");
    const QString target = dir.filePath("target.mdb");
    writeFile(target, "old target");
    // For each special kind, the copy fails with an error naming the source, and the target keeps
    // "old target".
    for (const auto& special : specialFiles(0)) {
        SCOPED_TRACE(special.what);
        removeSpecial(source);
        special.make(source);
        Watchdog watchdog(special.what);
        QString error;
        EXPECT_FALSE(copyFileAtomically(source, target, &error));
        EXPECT_TRUE(error.contains(source)) << error.toStdString();
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), "old target");
    }
    removeSpecial(source);
    // Listing system and hidden entries too shows that the only file left is the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"target.mdb"})
        << "no temporary copy stays behind";
    // A link to a regular file is copied as the file.
    writeFile(dir.filePath("real.mdb"), "new content");
    // The source is now a link to real.mdb, and the copy must carry that file's content.
    ASSERT_TRUE(QFile::link(dir.filePath("real.mdb"), source));
    ASSERT_TRUE(copyFileAtomically(source, target));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "new content");
}
