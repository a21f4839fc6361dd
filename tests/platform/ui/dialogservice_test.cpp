/*
 * Drives QtDialogService's file, colour and folder dialogs, answering each real dialog from a
 * zero-delay timer that fires inside the dialog's own modal loop, and checks what the dialog
 * showed and what the service returned. It also checks that a ScriptedDialogService, once
 * constructed, answers DialogService::instance() calls in script order, records every request, and
 * fails the test when an answer meets a dialog of another kind or none is left. The last test
 * checks which window a real dialog takes as its parent.
 */
#include "platform/ui/DialogService.h"
#include "support/ScriptedDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace vantor::ui;

namespace {
// Queues f for the next event-loop pass, so the call that opens the dialog must follow at once:
// the timer then fires inside that dialog's exec loop, where activeModalWidget is the dialog and
// qobject_cast checks it is of the expected kind.
template <class Dialog, class F>
void whenOpen(F f)
{
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(d);
    });
}
}  // namespace

TEST(QtDialogs, OpenFileStartsAtTheFilterAndReturnsTheChoice)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("Pedigree.doc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    FileDialogRequest r;
    r.title = "Open Word Template";
    r.initialDir = dir.path();
    r.filters = QStringList{"Word Documents (*.doc *.DOC)", "All Files (*)"};
    r.filterIndex = 0;
    r.fileMustExist = true;
    QString shownFilter, shownTitle;
    whenOpen<QFileDialog>([&](QFileDialog* d) {
        shownTitle = d->windowTitle();
        shownFilter = d->selectedNameFilter();
        // Switching to the second filter before accepting shows that the result's filterIndex
        // follows the user's choice (1), not the request's starting index (0).
        d->selectNameFilter("All Files (*)");
        d->selectFile(dir.filePath("Pedigree.doc"));
        static_cast<QDialog*>(d)->accept();  // as the Open button does
    });
    const auto res = QtDialogService().openFile(r);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(shownTitle, "Open Word Template");
    EXPECT_EQ(shownFilter, "Word Documents (*.doc *.DOC)");
    EXPECT_EQ(res->files, QStringList{dir.filePath("Pedigree.doc")});
    EXPECT_EQ(res->filterIndex, 1);
}

TEST(QtDialogs, CancelledDialogsGiveNothing)
{
    // Each answer is queued just before its own dialog opens, so the first timer answers the save
    // dialog and the second the colour dialog; both requests are left at their defaults.
    whenOpen<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(QtDialogService().saveFile({}).has_value());
    whenOpen<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_FALSE(QtDialogService().chooseColor({}).has_value());
}

TEST(QtDialogs, ColourDialogStartsAtTheColourAndKeepsCustomColours)
{
    ColorDialogRequest r;
    r.initial = QColor(10, 20, 30);
    // Slot 2 must come back unchanged, and slot 5 must pick up the colour set with setCustomColor
    // while the dialog is open, so the caller's list is written back from the dialog's custom
    // colours.
    QList<QColor> custom(16, Qt::white);
    custom[2] = QColor(1, 2, 3);
    r.customColors = &custom;
    QColor shown;
    whenOpen<QColorDialog>([&](QColorDialog* d) {
        shown = d->currentColor();
        QColorDialog::setCustomColor(5, QColor(4, 5, 6));
        d->setCurrentColor(QColor(200, 100, 50));
        d->accept();
    });
    const auto res = QtDialogService().chooseColor(r);
    EXPECT_EQ(shown, QColor(10, 20, 30));
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(*res, QColor(200, 100, 50));
    EXPECT_EQ(custom[2], QColor(1, 2, 3));
    EXPECT_EQ(custom[5], QColor(4, 5, 6));
}

TEST(QtDialogs, FolderDialogShowsFoldersOnlyAndReturnsTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Stick"));
    FolderDialogRequest r;
    r.title = "Choose the Backup Folder";
    r.initialDir = dir.path();
    QString shownTitle, shownDir;
    bool dirsOnly = false, folderMode = false;
    whenOpen<QFileDialog>([&](QFileDialog* d) {
        shownTitle = d->windowTitle();
        shownDir = d->directory().absolutePath();
        dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
        folderMode = d->fileMode() == QFileDialog::Directory;
        // Browsing into the subfolder before accepting makes the result the folder reached, not
        // the one the dialog opened at.
        d->setDirectory(dir.filePath("Stick"));
        static_cast<QDialog*>(d)->accept();
    });
    const auto res = QtDialogService().chooseFolder(r);
    EXPECT_EQ(shownTitle, "Choose the Backup Folder");
    EXPECT_EQ(shownDir, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(dirsOnly);
    EXPECT_TRUE(folderMode);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(*res, QDir(dir.filePath("Stick")).absolutePath());

    whenOpen<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(QtDialogService().chooseFolder(r).has_value());
}

// Callers reach the installed service; the double answers folder dialogs in
// script order among the other kinds and keeps each request as it was made.
TEST(ScriptedDialogs, FolderAnswersComeInScriptOrderWithTheirRequests)
{
    vantor::test::ScriptedDialogService dialogs;
    // One chained queue: the folder answer goes to the first call, the cancel to the second folder
    // call, the file to openFile.
    dialogs.chooseFolder("/media/ann/STICK").cancel().chooseFile("/tmp/a.doc");
    QWidget parent;
    const auto first = DialogService::instance().chooseFolder({"Backup Folder", "/media", &parent});
    const auto second = DialogService::instance().chooseFolder({"Again", {}, nullptr});
    const auto third = DialogService::instance().openFile({});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, "/media/ann/STICK");
    EXPECT_FALSE(second.has_value());
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->files, QStringList{"/tmp/a.doc"});

    const auto& req = dialogs.requests();
    // The cancelled call is recorded too, so three requests are kept for three calls.
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[0].kind, vantor::test::ScriptedDialogService::Kind::Folder);
    EXPECT_EQ(req[0].folder.title, "Backup Folder");
    EXPECT_EQ(req[0].folder.initialDir, "/media");
    EXPECT_EQ(req[0].folder.parent, &parent);
    EXPECT_EQ(req[1].folder.title, "Again");
    EXPECT_EQ(req[2].kind, vantor::test::ScriptedDialogService::Kind::Open);
}

TEST(ScriptedDialogs, FolderAnswerGivenToAnotherKindOfDialogFailsTheTest)
{
    vantor::test::ScriptedDialogService dialogs;
    dialogs.chooseFolder("/media/ann/STICK");
    std::optional<FileDialogResult> res;
    // EXPECT_NONFATAL_FAILURE allows the statement to assign to a local; the wrong-kind answer
    // gives no value and a failure whose message contains the quoted text.
    EXPECT_NONFATAL_FAILURE(res = DialogService::instance().saveFile({}), "another kind was scripted");
    EXPECT_FALSE(res.has_value());
    dialogs.chooseFile("/tmp/a.doc");
    std::optional<QString> folder;
    // A mismatch still uses up the scripted entry: the folder answer went with saveFile and the
    // file answer goes with this call, leaving nothing for the next chooseFolder.
    EXPECT_NONFATAL_FAILURE(folder = DialogService::instance().chooseFolder({}), "another kind was scripted");
    EXPECT_FALSE(folder.has_value());
    EXPECT_NONFATAL_FAILURE(folder = DialogService::instance().chooseFolder({}), "unexpected folder dialog");
}

// A dialog opens over the window it belongs to: the one named in the request,
// else the modal window in use; a disabled (busy) window is no owner.
TEST(QtDialogs, DialogsOpenOverTheirOwnerOrTheModalWindowInUse)
{
    QDialog named, inUse, busy;
    for (QDialog* w : {&named, &inUse, &busy})
        w->resize(300, 200);
    named.move(40, 40);
    FolderDialogRequest r;
    r.title = "Choose the Backup Folder";
    r.parent = &named;
    QWidget* owner = nullptr;
    whenOpen<QFileDialog>([&](QFileDialog* d) {
        owner = d->parentWidget();
        d->reject();
    });
    QtDialogService().chooseFolder(r);
    EXPECT_EQ(owner, &named);

    // No owner named, as a printout's dialogs ask: the modal window in use.
    r.parent = nullptr;
    owner = nullptr;
    // This dialog must open while inUse runs its own modal loop, so the whole step is queued: its
    // inner timer cancels the save dialog, then inUse.accept() ends inUse.exec() and the test goes
    // on.
    QTimer::singleShot(0, [&] {
        whenOpen<QFileDialog>([&](QFileDialog* d) {
            owner = d->parentWidget();
            d->reject();
        });
        QtDialogService().saveFile({});
        inUse.accept();
    });
    inUse.exec();
    EXPECT_EQ(owner, &inUse);

    busy.setEnabled(false);
    // Preset to the busy window, owner only becomes null if the dialog really opens without a
    // parent.
    owner = &busy;
    QTimer::singleShot(0, [&] {
        whenOpen<QFileDialog>([&](QFileDialog* d) {
            owner = d->parentWidget();
            EXPECT_TRUE(d->isEnabled());
            d->reject();
        });
        QtDialogService().chooseFolder(r);
        // done(0) ends busy.exec() once the folder dialog has been cancelled.
        busy.done(0);
    });
    busy.exec();
    EXPECT_EQ(owner, nullptr);
}
