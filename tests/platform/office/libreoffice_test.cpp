// The LibreOffice runner against stand-in converters: small shell scripts
// that hang, or finish having written the wrong thing.

#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace vantor;
using office::LibreOffice;

namespace {

struct LibreOfficeRunner : ::testing::Test {
    QTemporaryDir dir;
    QString input = dir.filePath("in.docx");

    void SetUp() override
    {
        os::setTempFolder(dir.filePath("tmp"));
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 stand-in document");
    }
    void TearDown() override
    {
        LibreOffice::setProgram(QString());
        os::setTempFolder(QString());
    }

    // A converter script; `body` runs with $out set to the --outdir folder.
    void converter(const QByteArray& body)
    {
        const QString path = dir.filePath("soffice");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        LibreOffice::setProgram(path);
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Running, not merely waiting to be reaped by whoever took it over.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

TEST_F(LibreOfficeRunner, AHungConverterEndsWithEveryProcessItStartedEveryTime)
{
    const QString pids = dir.filePath("pids");
    // A helper in the background, another one that starts its own helper,
    // and the converter itself hanging.
    converter("sleep 300 & echo $! >> '" + pids.toUtf8() + "'\n"
              "sh -c 'sleep 300 & echo $! >> \"" + pids.toUtf8() + "\"; sleep 300' &\n"
              "sleep 300\n");
    for (int trial = 0; trial < 7; ++trial) {
        QFile::remove(pids);
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 400));
        EXPECT_EQ(error, "LibreOffice did not finish in time.");
        const QList<QByteArray> started = fileBytes(pids).split('\n');
        int seen = 0;
        for (const QByteArray& pid : started) {
            if (pid.trimmed().isEmpty())
                continue;
            ++seen;
            EXPECT_FALSE(running(pid_t(pid.trimmed().toLongLong()))) << "trial " << trial << ": " << pid.data();
        }
        EXPECT_EQ(seen, 2) << "trial " << trial;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.pdf")));
    }
}

TEST_F(LibreOfficeRunner, AHelperLeftBehindByAFinishedConverterIsEnded)
{
    const QString pids = dir.filePath("pids");
    converter("sleep 300 & echo $! > '" + pids.toUtf8() + "'\nprintf '%%PDF-1.4 made' > \"$out/document.pdf\"\n");
    QString error;
    ASSERT_TRUE(LibreOffice::convert(input, "pdf", dir.filePath("out.pdf"), &error, 20000)) << error.toStdString();
    EXPECT_EQ(fileBytes(dir.filePath("out.pdf")), "%PDF-1.4 made");
    EXPECT_FALSE(running(pid_t(fileBytes(pids).trimmed().toLongLong())));
}

TEST_F(LibreOfficeRunner, OutputWithoutTheAskedTypesSignatureIsAFailedConversion)
{
    const struct {
        const char* format;
        QByteArray written;
    } cases[] = {
        {"pdf", "<html>Error: source file could not be loaded</html>"},
        {"pdf", ""},
        {"rtf", "%PDF-1.4 a PDF under the asked name"},
        {"doc", "PK\x03\x04 a package, not the old binary format"},
        {"odt", "PK\x03\x04 no media type"},
        {"docx", "{\\rtf1 not a package}"},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath(QStringLiteral("out.") + c.format);
        QFile::remove(out);
        converter("printf '%s' '" + c.written + "' > \"$out/document." + c.format + "\"\n");
        QString error;
        EXPECT_FALSE(LibreOffice::convert(input, c.format, out, &error, 20000)) << c.format << " " << c.written.data();
        EXPECT_EQ(error, QStringLiteral("LibreOffice did not produce a %1 file from the document.").arg(c.format));
        EXPECT_FALSE(QFileInfo::exists(out)) << c.format;
    }
}

TEST(LibreOfficeSignature, EachTypeByItsOwnBeginning)
{
    QTemporaryDir dir;
    auto file = [&](const QByteArray& bytes) {
        const QString path = dir.filePath("f");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    EXPECT_TRUE(LibreOffice::hasSignatureOf(file("%PDF-1.7\n..."), "pdf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(file("{\\rtf1\\ansi}"), "rtf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(file(QByteArray::fromHex("D0CF11E0A1B11AE1") + "rest"), "doc"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(
        file(QByteArray("PK\x03\x04") + QByteArray(26, 'x') + "mimetypeapplication/vnd.oasis.opendocument.text"), "odt"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(file(QByteArray("PK\x03\x04") + "...word/document.xml..."), "docx"));
    EXPECT_FALSE(LibreOffice::hasSignatureOf(file(QByteArray("PK\x03\x04") + "...content.xml..."), "docx"));
    EXPECT_FALSE(LibreOffice::hasSignatureOf(dir.filePath("missing"), "pdf"));
    EXPECT_TRUE(LibreOffice::hasSignatureOf(file("any text"), "txt"));
}

}  // namespace
