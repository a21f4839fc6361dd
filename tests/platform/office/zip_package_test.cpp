#include "platform/office/ZipPackage.h"
#include "support/LinkedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vantor::office::ZipLimits;
using vantor::office::ZipPackage;

TEST(ZipPackage, RoundTripKeepsEntriesInOrderAndReplacesAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.docx");
    ZipPackage out;
    out.setEntry("[Content_Types].xml", "<Types/>");
    out.setEntry("../../escape.txt", "stored name is only a key");
    out.setEntry("word/document.xml", QByteArray(100000, 'x'));
    ASSERT_TRUE(out.save(path));

    ZipPackage in;
    QString error;
    ASSERT_TRUE(in.load(path, &error)) << error.toStdString();
    EXPECT_EQ(in.names(), (QStringList{"[Content_Types].xml", "../../escape.txt", "word/document.xml"}));
    EXPECT_EQ(in.entry("word/document.xml"), QByteArray(100000, 'x'));
    EXPECT_FALSE(QFile::exists(dir.filePath("../escape.txt")));

    in.setEntry("word/document.xml", "<w:document/>");
    ASSERT_TRUE(in.save(path));
    ZipPackage again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.entry("word/document.xml"), "<w:document/>");
    // Only the package itself in the folder: no temporary file left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.docx"});
}

// A document kept in another folder and linked in stays linked when saved:
// the file the link names gets the new package, and a link naming nothing is
// refused without creating anything.
TEST(ZipPackage, SavedOntoALinkReplacesTheFileItNames)
{
    QTemporaryDir dir;
    vantor::test::LinkedFile file;
    ASSERT_NO_FATAL_FAILURE(vantor::test::makeLinkedFile(dir, "merged.docx", file));
    const QString& link = file.link;
    const QString& real = file.linked;

    ZipPackage out;
    out.setEntry("word/document.xml", "<w:document/>");
    QString error;
    ASSERT_TRUE(out.save(link, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    ZipPackage in;
    ASSERT_TRUE(in.load(real));
    EXPECT_EQ(in.entry("word/document.xml"), "<w:document/>");
    EXPECT_EQ(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"merged.docx"});

    const QString dangling = dir.filePath("gone.docx");
    ASSERT_TRUE(QFile::link("elsewhere/nothing.docx", dangling));
    EXPECT_FALSE(out.save(dangling, &error));
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere/nothing.docx")));
}

TEST(ZipPackage, RefusesWhatIsNoPackageOrBreaksALimit)
{
    QTemporaryDir dir;
    const QString notZip = dir.filePath("note.docx");
    QFile f(notZip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, no zip");
    f.close();
    ZipPackage p;
    QString error;
    EXPECT_FALSE(p.load(notZip, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(p.load(dir.filePath("missing.docx"), &error));

    // A part that inflates beyond the cap (a zip bomb in small).
    ZipPackage big;
    big.setEntry("word/document.xml", QByteArray(1 << 20, ' '));
    const QString bomb = dir.filePath("bomb.docx");
    ASSERT_TRUE(big.save(bomb));
    EXPECT_LT(QFile(bomb).size(), 1 << 16);
    ZipLimits limits;
    limits.maxEntry = 1 << 19;
    EXPECT_FALSE(p.load(bomb, &error, limits));
    EXPECT_TRUE(error.contains("too large"));

    // Saving into a folder that does not exist fails and says so.
    EXPECT_FALSE(big.save(dir.filePath("no/such/folder/x.docx"), &error));
}
