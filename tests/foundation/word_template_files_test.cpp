#include "foundation/AppState.h"
#include "foundation/FmWordMerge.h"
#include "platform/office/ZipPackage.h"
#include "platform/os/Folders.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/SpecialFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::test;

// A pipe, a device, a folder or an oversized file chosen as the merge
// template (any of the template types) is refused by "Open" at once, with
// the file named; nothing is left open.
TEST(WordTemplateFiles, SpecialFilesChosenAsTheTemplateAreReportedByOpen)
{
    QTemporaryDir dir;
    os::setTempFolder(dir.filePath("tmp"));
    for (const char* name : {"Pedigree.docx", "Pedigree.doc"}) {
        const QString templ = dir.filePath(name);
        for (const auto& special : specialFiles(office::ZipLimits{}.maxFile + 1)) {
            SCOPED_TRACE(std::string(name) + " is " + special.what);
            removeSpecial(templ);
            special.make(templ);
            ScriptedMessageService messages;
            ScriptedDialogService dialogs;
            Watchdog watchdog(special.what);
            FmWordMerge w;
            messages.expectBox(containing("An Error occurred contacting Word during: Open\r\nError : 75\r\nThe document \"" +
                                              templ + "\" cannot be read: it is ",
                                          "Word Application Error", ui::MsgIcon::Critical));
            dialogs.chooseFile(templ);
            w.ProcessAction(1);
            messages.verify();
            EXPECT_EQ(wordLayer().WordDoc, nullptr);
            FmWordMerge::Word_Function("Unset");
        }
        removeSpecial(templ);
    }
    app().WordTemplate.clear();
    os::setTempFolder(QString());
}
