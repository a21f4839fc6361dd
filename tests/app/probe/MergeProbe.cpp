/*
 * Opens the Word Merge window over `window` with the pedigree template, presses its Save and
 * reports through `say` when the save's job has made the window busy and when the window has
 * closed.
 */
#include "app/probe/MergeProbe.h"

#include "foundation/AppState.h"
#include "foundation/FmWordMerge.h"
#include "platform/office/LibreOffice.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "support/fixtures.h"

#include <QDir>
#include <QTimer>

namespace vantor::probe {

void saveMergeDuringEnd(QWidget* window, const std::function<void(const QString&)>& say,
                        const std::function<void(const QString&)>& press)
{
    office::LibreOffice::setProgram(qEnvironmentVariable("VANTOR_PROBE_SOFFICE"));
    app().WordTemplate = QDir(test::resourceDir()).filePath(QStringLiteral("Pedigree.docx"));
    // If either call fails, no window is shown and nothing is said.
    if (!FmWordMerge::Word_Function(QStringLiteral("Set")) || !FmWordMerge::Word_Function(QStringLiteral("Open")))
        return;
    auto* merge = new FmWordMerge(window);
    // Parented to the window, so deleting `merge` also deletes the timer.
    auto* watch = new QTimer(merge);
    QObject::connect(watch, &QTimer::timeout, [watch, merge, say] {
        if (ui::jobRunningFor(merge) && !merge->isEnabled()) {
            watch->stop();
            say(QStringLiteral("converting"));
        }
    });
    watch->start(2);
    // Called before ShowModal blocks, so `press` must act later, once the window is up.
    press(QStringLiteral("CmdSave"));
    ui::ShowModal(QStringLiteral("FmWordMerge"), *merge);
    say(QStringLiteral("merge window closed"));
    delete merge;
}

}  // namespace vantor::probe
