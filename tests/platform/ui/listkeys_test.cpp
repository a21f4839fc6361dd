// Keys pressed while a drop-down list is open, sent as a keyboard sends
// them: a modifier's own press comes before the key it modifies.

#include "platform/ui/ListKeys.h"
#include "support/KeyDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using vantor::test::listOpen;
using vantor::test::press;

namespace {

// A window with a text box, a list and a second text box, so that Tab and
// Shift+Tab have somewhere to go.
struct ListWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QComboBox* box = new QComboBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    explicit ListWindow(bool editable)
    {
        vantor::ui::Install_List_Keys();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        box->setEditable(editable);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems({"Dutch", "Lop", "Rex"});
        box->setCurrentIndex(1);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QCoreApplication::processEvents();
    }

    void open()
    {
        press(Qt::Key_F4);
        ASSERT_TRUE(listOpen(box));
    }
};

struct KeyCase {
    const char* what;
    bool editable;  // a text part, with "Lionhead" typed over "Lop"
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* kept;  // the box's text after the key and Shift+Tab
};

// Shift+Tab as the keyboard sends it (Shift down, then Backtab with Shift).
void shiftTab() { press(Qt::Key_Backtab, Qt::ShiftModifier); }

// A key with the text a keyboard gives it: a letter's own, none for the
// rest (QTest has no text of its own for AltGr and the like).
void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString text;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        text = QChar(char16_t(key));
        if (!(modifiers & Qt::ShiftModifier))
            text = text.toLower();
    }
    QWidget* target = vantor::test::keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::sendKeyEvent(QTest::Click, target, key, text, modifiers);
    QCoreApplication::processEvents();
}

}  // namespace

TEST(ListKeys, OnlyKeysThatMoveOrSearchTheListPickOverTypedText)
{
    // "Lop" is the box's entry, so the list opens with it highlighted.
    const KeyCase cases[] = {
        {"nothing but Shift+Tab", true, Qt::Key_unknown, Qt::NoModifier, "Lionhead"},
        {"Shift", true, Qt::Key_Shift, Qt::NoModifier, "Lionhead"},
        {"Control", true, Qt::Key_Control, Qt::NoModifier, "Lionhead"},
        {"Alt", true, Qt::Key_Alt, Qt::NoModifier, "Lionhead"},
        {"AltGr", true, Qt::Key_AltGr, Qt::NoModifier, "Lionhead"},
        {"Meta", true, Qt::Key_Meta, Qt::NoModifier, "Lionhead"},
        {"Super", true, Qt::Key_Super_L, Qt::NoModifier, "Lionhead"},
        {"Caps Lock", true, Qt::Key_CapsLock, Qt::NoModifier, "Lionhead"},
        {"Num Lock", true, Qt::Key_NumLock, Qt::NoModifier, "Lionhead"},
        {"Scroll Lock", true, Qt::Key_ScrollLock, Qt::NoModifier, "Lionhead"},
        {"Left", true, Qt::Key_Left, Qt::NoModifier, "Lionhead"},
        {"Right", true, Qt::Key_Right, Qt::NoModifier, "Lionhead"},
        {"F5", true, Qt::Key_F5, Qt::NoModifier, "Lionhead"},
        {"Control+R", true, Qt::Key_R, Qt::ControlModifier, "Lionhead"},
        {"Down", true, Qt::Key_Down, Qt::NoModifier, "Rex"},
        {"Up", true, Qt::Key_Up, Qt::NoModifier, "Dutch"},
        {"Home", true, Qt::Key_Home, Qt::NoModifier, "Dutch"},
        {"End", true, Qt::Key_End, Qt::NoModifier, "Rex"},
        {"Page Up", true, Qt::Key_PageUp, Qt::NoModifier, "Dutch"},
        {"Page Down", true, Qt::Key_PageDown, Qt::NoModifier, "Rex"},
        {"keypad Down", true, Qt::Key_Down, Qt::KeypadModifier, "Rex"},
        {"typed r", true, Qt::Key_R, Qt::NoModifier, "Rex"},
        {"typed Shift+D", true, Qt::Key_D, Qt::ShiftModifier, "Dutch"},
        // A selection-only list keeps its entry, or the one the keys reached.
        {"selection only, nothing but Shift+Tab", false, Qt::Key_unknown, Qt::NoModifier, "Lop"},
        {"selection only, Control", false, Qt::Key_Control, Qt::NoModifier, "Lop"},
        {"selection only, Down", false, Qt::Key_Down, Qt::NoModifier, "Rex"},
        {"selection only, typed d", false, Qt::Key_D, Qt::NoModifier, "Dutch"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(c.editable);
        if (c.editable) {
            w.box->lineEdit()->selectAll();
            vantor::test::type("Lionhead");
        }
        w.open();
        if (c.key != Qt::Key_unknown)
            key(c.key, c.modifiers);
        ASSERT_TRUE(listOpen(w.box)) << "the key left the list open";
        shiftTab();
        EXPECT_FALSE(listOpen(w.box));
        EXPECT_TRUE(w.before->hasFocus()) << "Shift+Tab moved back";
        EXPECT_EQ(w.box->currentText().toStdString(), c.kept);
    }
}

TEST(ListKeys, ModifiersBeforeTabLeaveTheTypedTextWhateverTheDirection)
{
    ListWindow w(true);
    w.box->lineEdit()->selectAll();
    vantor::test::type("Lionhead");
    w.open();
    // Caps Lock and Num Lock on and off, Control and Alt held and let go.
    for (Qt::Key k : {Qt::Key_CapsLock, Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_Control, Qt::Key_Alt})
        key(k);
    press(Qt::Key_Tab);
    EXPECT_FALSE(listOpen(w.box));
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_EQ(w.box->currentText().toStdString(), "Lionhead");

    // A pick made before the modifiers is still kept.
    w.box->setFocus();
    w.open();
    press(Qt::Key_Down);
    key(Qt::Key_Shift);
    key(Qt::Key_Control);
    shiftTab();
    EXPECT_TRUE(w.before->hasFocus());
    EXPECT_EQ(w.box->currentText().toStdString(), "Rex");
}

namespace {

// A window whose list has a text part, left as Qt makes it (its completer
// and its insert policy untouched), between two text boxes.
struct TypedWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QComboBox* box = new QComboBox(&window);
    QLineEdit* after = new QLineEdit(&window);

    TypedWindow()
    {
        vantor::ui::Install_List_Keys();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        box->setEditable(true);
        box->addItems({"Dutch", QString::fromUtf8("Müllerhof"), "P Brown"});
        box->setCurrentIndex(1);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        box->lineEdit()->selectAll();
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(ListKeys, AListWithATextPartKeepsWhatIsTypedUnlessAnEntryIsPicked)
{
    using vantor::test::clickEntry;
    using vantor::test::clickOn;
    using vantor::test::type;
    struct Case {
        const char* what;
        QString typed;  // over the whole text of the box
        std::function<void(TypedWindow&)> then;
        QString kept;
    };
    const QString mueller = QString::fromUtf8("Müller");
    const Case cases[] = {
        {"the start of an entry, then Tab", "P Bro", [](TypedWindow&) { press(Qt::Key_Tab); }, "P Bro"},
        {"the start of an entry with an umlaut, then Tab", mueller, [](TypedWindow&) { press(Qt::Key_Tab); }, mueller},
        {"the start of an entry, then a click on the next box", "P Bro",
         [](TypedWindow& w) { clickOn(w.after); }, "P Bro"},
        {"an entry in small letters, then Enter", "p brown", [](TypedWindow&) { press(Qt::Key_Return); }, "p brown"},
        {"an entry in capitals, then Enter", "DUTCH", [](TypedWindow&) { press(Qt::Key_Enter, Qt::KeypadModifier); },
         "DUTCH"},
        {"a new name, then Enter", "Lionhead", [](TypedWindow&) { press(Qt::Key_Return); }, "Lionhead"},
        // Picked: the entry is taken.
        {"Down in the closed list", "P Bro", [](TypedWindow&) { press(Qt::Key_Down); }, "P Brown"},
        {"F4, Down and Enter", "P Bro",
         [](TypedWindow&) {
             press(Qt::Key_F4);
             press(Qt::Key_Down);
             press(Qt::Key_Return);
         },
         "P Brown"},
        {"F4 and a click on the entry", "x",
         [](TypedWindow& w) {
             press(Qt::Key_F4);
             clickEntry(w.box, "P Brown");
         },
         "P Brown"},
        {"F4 and a search in the list, then Tab", "x",
         [](TypedWindow&) {
             press(Qt::Key_F4);
             type("p");
             press(Qt::Key_Tab);
         },
         "P Brown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedWindow w;
        type(c.typed);
        EXPECT_EQ(w.box->currentText().toStdString(), c.typed.toStdString()) << "nothing is filled in while typing";
        c.then(w);
        EXPECT_FALSE(listOpen(w.box));
        EXPECT_EQ(w.box->currentText().toStdString(), c.kept.toStdString());
        // Leaving the box changes nothing more.
        w.after->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.box->currentText().toStdString(), c.kept.toStdString());
        EXPECT_EQ(w.box->count(), 3) << "nothing typed goes into the list";
    }
}

// A name typed to choose from a list picks that name, also when the list
// stands on it already or on the first entry: the typed search looks from
// the top, not from the entry after the one chosen. A list opened by a
// click, by F4 and by Alt+Down; a closed list entered by Tab.
TEST(ListKeys, ANameTypedPicksThatNameWhateverTheListStandsOn)
{
    struct Case {
        const char* what;
        int chosen;  // the entry chosen before, -1 for none
        std::function<void(ListWindow&)> open;
        const char* typed;
        const char* picked;
    };
    const auto click = [](ListWindow& w) {
        vantor::test::clickOn(w.box);
        ASSERT_TRUE(listOpen(w.box));
    };
    const auto f4 = [](ListWindow& w) { w.open(); };
    const auto altDown = [](ListWindow& w) {
        press(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(listOpen(w.box));
    };
    const auto closedByTab = [](ListWindow& w) {
        w.before->setFocus();
        press(Qt::Key_Tab);
        ASSERT_TRUE(w.box->hasFocus());
    };
    const Case cases[] = {
        {"nothing chosen, opened by a click", -1, click, "Black", "Black"},
        {"Black chosen, opened by a click", 0, click, "Black", "Black"},
        {"Black chosen, opened by F4", 0, f4, "Black", "Black"},
        {"Black Otter chosen, opened by Alt+Down", 1, altDown, "Black", "Black"},
        {"Blue chosen, opened by F4, the one after it", 2, f4, "Black O", "Black Otter"},
        {"Black chosen, closed, entered by Tab", 0, closedByTab, "Black", "Black"},
        {"Black chosen, closed, entered by Tab, another name", 0, closedByTab, "Blue", "Blue"},
        {"Chocolate chosen, closed, entered by Tab", 3, closedByTab, "Black", "Black"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(false);
        w.box->clear();
        w.box->addItems({"Black", "Black Otter", "Blue", "Chocolate"});
        w.box->setCurrentIndex(c.chosen);
        c.open(w);
        QTest::keyClicks(vantor::test::keyTarget(), QString::fromLatin1(c.typed));
        QCoreApplication::processEvents();
        if (listOpen(w.box))
            press(Qt::Key_Return);
        EXPECT_FALSE(listOpen(w.box));
        EXPECT_EQ(w.box->currentText().toStdString(), c.picked);
    }

    // Opened again, or typed into closed, straight after a search: each is
    // a search of its own all the same.
    ListWindow w(false);
    w.box->clear();
    w.box->addItems({"Black", "Black Otter", "Blue", "Chocolate"});
    w.box->setCurrentIndex(-1);
    for (const char* typed : {"Black", "Black", "Blue"}) {
        SCOPED_TRACE(typed);
        w.open();
        QTest::keyClicks(vantor::test::keyTarget(), QString::fromLatin1(typed));
        press(Qt::Key_Return);
        EXPECT_EQ(w.box->currentText().toStdString(), typed);
    }
    w.before->setFocus();
    press(Qt::Key_Tab);
    QTest::keyClicks(w.box, QStringLiteral("Black"));
    EXPECT_EQ(w.box->currentText().toStdString(), "Black");
}
