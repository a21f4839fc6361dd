#include "platform/os/FileCopy.h"
#include "platform/os/RegularFile.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor::os;
using vantor::test::removeSpecial;
using vantor::test::specialFiles;
using vantor::test::Watchdog;

namespace {

constexpr qint64 Limit = 4096;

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
    for (const auto& special : specialFiles(Limit + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(path);
        special.make(path);
        const FileRefusal::Kind expected = QString(special.what).contains("over the limit") ? FileRefusal::TooLarge
                                                                                          : FileRefusal::NotRegular;
        Watchdog watchdog(special.what);
        FileRefusal why;
        EXPECT_FALSE(readRegularFile(path, Limit, &why));
        EXPECT_EQ(why.kind, expected);
        EXPECT_FALSE(why.reason.isEmpty());
        why = {};
        QFile file;
        EXPECT_FALSE(openRegularFile(file, path, Limit, &why));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(why.kind, expected);
        why = {};
        EXPECT_FALSE(isReadableRegularFile(path, Limit, &why));
        EXPECT_EQ(why.kind, expected);
    }
    removeSpecial(path);
    FileRefusal why;
    EXPECT_FALSE(readRegularFile("/dev/zero", NoSizeLimit, &why)) << "no limit still reads no device";
    EXPECT_EQ(why.kind, FileRefusal::NotRegular);
    EXPECT_FALSE(readRegularFile(path, Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::Missing);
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
    EXPECT_TRUE(readRegularFile(path, Limit));
    writeFile(path, QByteArray(Limit + 1, 'x'));
    FileRefusal why;
    EXPECT_FALSE(readRegularFile(path, Limit, &why));
    EXPECT_EQ(why.kind, FileRefusal::TooLarge);
    EXPECT_EQ(readRegularFile(path, NoSizeLimit)->size(), Limit + 1);
    writeFile(path, QByteArray());
    EXPECT_EQ(readRegularFile(path, 0), QByteArray()) << "an empty file reads as empty, not as a failure";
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
    EXPECT_FALSE(readRegularFile(dir.filePath("link.txt"), Limit, &why, LinkPolicy::Refuse));
    EXPECT_EQ(why.kind, FileRefusal::NotRegular);
    EXPECT_EQ(why.reason, "it is a symbolic link");
    QFile file;
    EXPECT_FALSE(openRegularFile(file, dir.filePath("link.txt"), Limit, &why, LinkPolicy::Refuse));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readRegularFile(path, Limit, &why, LinkPolicy::Refuse), QByteArray("content"));
}

// A copy from a pipe would never end and one from /dev/zero would fill the
// disk: the copy is refused and the target stays as it was.
TEST(FileCopy, CopiesOnlyFromARegularFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mdb");
    const QString target = dir.filePath("target.mdb");
    writeFile(target, "old target");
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"target.mdb"})
        << "no temporary copy stays behind";
    // A link to a regular file is copied as the file.
    writeFile(dir.filePath("real.mdb"), "new content");
    ASSERT_TRUE(QFile::link(dir.filePath("real.mdb"), source));
    ASSERT_TRUE(copyFileAtomically(source, target));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "new content");
}
