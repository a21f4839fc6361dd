// Text as a keyboard types it: fast runs of keys arriving whole, dead keys
// and AltGr under a German keyboard map (also straight after the map
// changed), and a file name typed into the toolkit's file dialog while its
// completion list is open.

#include "ProgramFixture.h"

#include "platform/ui/DialogService.h"

#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>

#include <optional>

namespace vantor::test {

TEST_F(ProgramTest, ThreeHundredCharactersTypedFastArriveExact)
{
    // The sentence is 52 characters long, so six copies (312 characters) pass 300, and the
    // truncation cuts the sixth copy off part-way.
    QString text;
    while (text.size() < 300)
        text += "The quick brown fox 123, jumps; over: the lazy dog! ";
    text.truncate(300);
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, false);
    // "Fast Notes" is the name the stored row is looked up by once the script has run.
    s.type("Fast Notes");
    // The Notes page, and its box.
    s.clickAt([this] {
        // The tab to click is the one whose page is the parent widget of RNotes. The centre of
        // that tab's rectangle is mapped to a global point for the click.
        QTabWidget* tabs = record().tbsstock;
        QTabBar* bar = tabs->findChild<QTabBar*>();
        return globalPoint(bar, bar->tabRect(tabs->indexOf(record().RNotes->parentWidget())).center());
    });
    // The notes box must hold the keyboard before the text is typed. The final text is then
    // compared whole, so a key lost, doubled or reordered among the 300 makes it differ.
    s.waitFor("the Notes page", [this] { return record().RNotes->isVisible(); })
        .click([this] { return record().RNotes; })
        .waitFor("the notes box with the keyboard", [this] { return record().RNotes->hasFocus(); })
        .type(text, 1)
        .waitUpTo(15000, "the whole text", [this, text] { return record().RNotes->toPlainText() == text; })
        .act("the text exact",
             [this, text] { EXPECT_EQ(record().RNotes->toPlainText().toStdString(), text.toStdString()); })
        .key({"alt+o"});
    declinePedigree(s);
    // When the script does not complete, the stored Notes are not checked.
    if (!s.run())
        return;
    // The row saved through alt+o must hold exactly the 300 typed characters.
    EXPECT_EQ(stored("SELECT Notes FROM Stock WHERE Name = 'Fast Notes'"), text.toStdString());
}

TEST_F(ProgramTest, DeadKeysAndAltGrUnderAGermanKeyboardMap)
{
    // A non-empty reason from missingLocale skips the test before anything is started.
    if (const QString why = missingLocale(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, false);
    // AltGr+Q straight after the map changed, then a dead circumflex and e,
    // then AltGr+Q once more.
    // Each key waits for the one before to arrive, as a person's typing does.
    s.command("setxkbmap", {"de"}, "the German keyboard map")
        .key({"ISO_Level3_Shift+q"})
        .waitUpTo(15000, "\"@\" in the name box", [this] { return record().TxtName->text() == "@"; })
        .key({"dead_circumflex", "e"})
        .waitUpTo(15000, "\"@ê\" in the name box", [this] { return record().TxtName->text() == "@ê"; })
        .key({"ISO_Level3_Shift+q"})
        .waitUpTo(15000, "\"@ê@\" in the name box", [this] { return record().TxtName->text() == "@ê@"; })
        .act("the name as typed", [this] { EXPECT_EQ(record().TxtName->text().toStdString(), "@ê@"); })
        .key({"alt+o"});
    declinePedigree(s);
    if (!s.run())
        return;
    // A count of "1" means exactly one Stock row was saved under the name built from AltGr and the
    // dead key.
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Name = '@ê@'"), "1");
}

TEST_F(ProgramTest, FileDialogTakesANameTypedWhileItsCompletionListIsOpen)
{
    // A folder whose entries begin with the letter typed, so that the name
    // box opens its completion list.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The three empty files share the prefix "x", which is the last letter typed after the folder
    // path. Each QFile closes as it leaves scope.
    for (const char* name : {"xa.pdf", "xb.pdf", "xc.pdf"}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    registerRabbits();
    Script s;
    start(s);
    openNewAnimal(s, false);
    // Each lambda looks the dialog up again on every call. After the dialog closes, they give
    // nullptr (or false) instead of a dangling widget.
    auto dialog = [] { return activeModal<QFileDialog>(); };
    // The name box is found by its object name inside the active QFileDialog.
    auto nameBox = [dialog] { return dialog() ? dialog()->findChild<QLineEdit*>("fileNameEdit") : nullptr; };
    auto completionOpen = [nameBox] {
        QLineEdit* box = nameBox();
        // Every link from box to popup is checked in turn, so the answer is false rather than a
        // crash when any link is missing.
        return box && box->completer() && box->completer()->popup() && box->completer()->popup()->isVisible();
    };
    // The shared pointers outlive the act lambda that captures them by value. This lets the
    // results of saveFile be read after s.run().
    auto chosen = std::make_shared<std::optional<ui::FileDialogResult>>();
    auto done = std::make_shared<bool>(false);
    // *done only turns true once saveFile has returned, so the later wait for "the dialog closed"
    // rests on it.
    s.act("the program's save dialog", [this, chosen, done, &folder] {
        ui::FileDialogRequest request;
        request.title = "Save As PDF";
        request.initialDir = folder.path();
        request.filters = QStringList{"PDF Files (*.pdf)"};
        request.defaultSuffix = "pdf";
        request.parent = w.get();
        *chosen = ui::DialogService::instance().saveFile(request);
        *done = true;
    });
    s.waitFor("the file dialog with the keyboard in its name box",
              [nameBox] { return nameBox() && nameBox()->hasFocus(); })
        .type(folder.path() + "/x", 30)
        .waitUpTo(15000, "the path typed whole, its completion list open",
                  [nameBox, completionOpen, &folder] {
                      // The full path and an open popup must both be present. The text alone would
                      // also pass while the completion list is shut.
                      return completionOpen() && nameBox()->text() == folder.path() + "/x";
                  })
        .act("the keys reached the name box",
             [nameBox, completionOpen, &folder] {
                 // The ASSERT leaves the lambda early, so the text check never dereferences a null
                 // box.
                 ASSERT_NE(nameBox(), nullptr) << "the dialog went away";
                 EXPECT_EQ(nameBox()->text().toStdString(), (folder.path() + "/x").toStdString());
                 EXPECT_TRUE(completionOpen());
             })
        .key({"Escape"})
        .waitUpTo(15000, "the completion list closed, the dialog still open",
                  [completionOpen, dialog] { return !completionOpen() && dialog(); })
        .act("Escape closed only the completion list",
             [completionOpen, dialog] {
                 // Escape must be taken by the completion popup alone; if it reached the dialog,
                 // the dialog would close and saveFile would return.
                 EXPECT_NE(dialog(), nullptr) << "the dialog closed";
                 EXPECT_FALSE(completionOpen()) << "Escape did not reach the completion list";
             })
        .key({"ctrl+a"})
        .type(folder.path() + "/kept.pdf", 30)
        .waitUpTo(15000, "the name typed whole",
                  [nameBox, &folder] { return nameBox() && nameBox()->text() == folder.path() + "/kept.pdf"; })
        .act("the name whole",
             [nameBox, &folder] {
                 ASSERT_NE(nameBox(), nullptr) << "the dialog went away";
                 EXPECT_EQ(nameBox()->text().toStdString(), (folder.path() + "/kept.pdf").toStdString());
             })
        .key({"Return"})
        .waitFor("the dialog closed", [done] { return *done; })
        .waitFor("New Animal with the keyboard again", [this] { return isActive(w.get()); })
        .act("no grab left",
             [] {
                 // No keyboard grab, mouse grab or popup left over by the dialog may keep input
                 // from the New Animal window.
                 EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
                 EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
                 EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
             })
        // The program takes keys and clicks afterwards.
        .click([this] { return record().TxtName; })
        .type("After the dialog")
        .waitUpTo(15000, "the name typed after the dialog",
                  [this] { return record().TxtName->text() == "After the dialog"; })
        .act("the keys reached the window",
             [this] { EXPECT_EQ(record().TxtName->text().toStdString(), "After the dialog"); })
        .key({"alt+o"});
    declinePedigree(s);
    if (!s.run())
        return;
    // An empty optional is reported as a cancelled dialog.
    ASSERT_TRUE(chosen->has_value()) << "the dialog was cancelled";
    // The typed "/kept.pdf" must come back as exactly one file, the same path as
    // folder.filePath("kept.pdf").
    EXPECT_EQ((*chosen)->files, QStringList{folder.filePath("kept.pdf")});
    // The keys typed after the dialog must reach the window and be saved as one Stock row.
    EXPECT_EQ(stored("SELECT count(*) FROM Stock WHERE Name = 'After the dialog'"), "1");
}

}  // namespace vantor::test
