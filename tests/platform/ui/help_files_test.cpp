#include "platform/ui/HelpService.h"
#include "support/ScriptedMessageService.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
