#include "platform/os/Folders.h"
#include "platform/ui/HelpService.h"
#include "support/ScriptedMessageService.h"
#include "support/SpecialFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <optional>

using namespace vantor::ui;
using namespace vantor::test;

// A pipe, a device, a folder or an oversized file in a help page's place is
// not handed to the browser (which would hang on it): the page is reported
// as not opened, with its path.
TEST(Help, SpecialFilesInAPagesPlaceAreNotOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("help"));
    DesktopHelpService::setResourceFolder(dir.path());
    const QString page = dir.filePath("help/Helpfile.html");
    for (const auto& special : specialFiles((16 << 20) + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(page);
        special.make(page);
        Watchdog watchdog(special.what);
        ScriptedMessageService msgs;
        ScriptedMessageService::Box box;
        box.textContains = QDir::toNativeSeparators(page);
        box.icon = MsgIcon::Exclamation;
        msgs.expectBox(box);
        EXPECT_FALSE(Show_Help("Helpfile.hlp", 40));
        msgs.verify();
    }
    removeSpecial(page);
    DesktopHelpService::setResourceFolder({});
}

namespace {

// What the page handed to the browser sends it on to: the address of its
// refresh and that of its link, read as XML.
struct Forward {
    QString refresh, link;
};
std::optional<Forward> readForward(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Forward forward;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"meta" && a.value("http-equiv") == u"refresh")
            forward.refresh = a.value("content").toString();
        else if (xml.name() == u"a")
            forward.link = a.value("href").toString();
    }
    if (xml.hasError())
        return std::nullopt;
    return forward;
}

}  // namespace

// F1 opens the help page at the window's section whatever the desktop:
// xdg-open (here a stand-in found first on the PATH) is handed a page of
// the program's own in its private runtime folder that sends the browser on
// to the section, the help page's path written as an address whatever
// characters it holds. When xdg-open ends saying it could not open the
// page, however late, "The help page could not be opened" comes; meanwhile
// the window goes on taking what is typed.
TEST(Help, TheHelpKeyOpensTheSectionAndSaysSoWhenTheOpenerFailsHoweverLate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resources = dir.filePath("Help & 'notes' #1 <\xC3\xBC> \"x\" %20;y");
    ASSERT_TRUE(QDir().mkpath(resources + "/help"));
    const QString page = resources + "/help/Helpfile.html";
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><a name=\"40\"></a><a name=\"50\"></a></body></html>");
    }
    const QString bin = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString kept = dir.filePath("kept");
    struct Restore {
        QByteArray path = qgetenv("PATH");
        ~Restore()
        {
            qputenv("PATH", path);
            DesktopHelpService::setResourceFolder({});
            vantor::os::setTempFolder({});
        }
    } restore;
    DesktopHelpService::setResourceFolder(resources);
    vantor::os::setTempFolder(dir.filePath("run"));
    qputenv("SLEEP", QFile::encodeName(QStandardPaths::findExecutable("sleep")));
    qputenv("KEPT", QFile::encodeName(kept));
    qputenv("PATH", QFile::encodeName(bin));  // no other xdg-open, no browser

    QWidget window;
    auto* box = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(box);
    Install_Help_Key();
    Set_Help_Context(window, 50);
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();

    const struct {
        const char* what;
        const char* opener;  // the stand-in xdg-open's body; nullptr: none there
        bool opened;
        bool slow;  // still running once the window has taken what is typed
    } cases[] = {
        {"no xdg-open", nullptr, false, false},
        {"no browser", "exit 3", false, false},
        {"a browser takes the page", "printf '%s' \"$1\" >\"$KEPT\"; exit 0", true, false},
        {"the browser refuses after 4 s", "\"$SLEEP\" 4; exit 4", false, true},
    };
    const QString notOpened = "The help page could not be opened:\r\n\r\n" + QDir::toNativeSeparators(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(bin + "/xdg-open");
        QFile::remove(kept);
        if (c.opener) {
            QFile script(bin + "/xdg-open");
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        box->clear();
        ScriptedMessageService msgs;
        if (!c.opened) {
            ScriptedMessageService::Box message;
            message.textContains = notOpened;
            message.icon = MsgIcon::Exclamation;
            msgs.expectBox(message);
        }
        QTest::keyClick(box, Qt::Key_F1);
        // The window stays usable while the opener runs.
        QTest::keyClicks(box, "Ctx");
        EXPECT_EQ(box->text(), "Ctx");
        if (c.slow) {
            QTest::qWait(2500);  // past the time an opener was once given
            EXPECT_EQ(DesktopHelpService::pendingOpeners(), 1);
            EXPECT_TRUE(msgs.shown().empty());
            QTest::keyClicks(box, "x");
            EXPECT_EQ(box->text(), "Ctxx");
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return DesktopHelpService::pendingOpeners() == 0; }, 15000));
        msgs.verify();
        EXPECT_EQ(msgs.shown().size(), c.opened ? 0u : 1u);
        if (!c.opened)
            continue;

        // What the stand-in was given: the program's own page in its
        // private runtime folder, which sends the browser to the section.
        QFile given(kept);
        ASSERT_TRUE(given.open(QIODevice::ReadOnly));
        const QString forwardFile = QFile::decodeName(given.readAll());
        EXPECT_EQ(QFileInfo(forwardFile).absolutePath(), vantor::os::privateTempFolder("Help"));
        EXPECT_EQ(QFileInfo(QFileInfo(forwardFile).absolutePath()).permissions().toInt() & 0x0077, 0);
        const std::optional<Forward> forward = readForward(forwardFile);
        ASSERT_TRUE(forward);
        ASSERT_TRUE(forward->refresh.startsWith("0; url=")) << forward->refresh.toStdString();
        const QString address = forward->refresh.mid(7);
        EXPECT_EQ(forward->link, address);
        const QUrl url(address, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << address.toStdString();
        EXPECT_FALSE(address.contains(QRegularExpression("[ \"'<>;\\x{80}-\\x{FFFF}]"))) << address.toStdString();
        EXPECT_EQ(url.scheme(), "file");
        EXPECT_EQ(url.toLocalFile(), page);
        EXPECT_EQ(url.fragment(), "50");
    }
}
