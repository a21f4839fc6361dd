/*
 * Checks that DateBox turns its own mask syntax into a Qt input mask with '_' as the blank, and
 * that its text keeps the placeholders.
 */
#include "platform/ui/DateBox.h"

#include <QTest>
#include <gtest/gtest.h>

using vantor::ui::DateBox;

TEST(DateBox, MasksMapToQtAndShowUnderscoresWhenEmpty)
{
    struct Case {
        const char* mask;
        const char* qt;
        const char* empty;
    } cases[] = {
        {"##/##/####", "00/00/0000;_", "__/__/____"},
        {"####-##-##", "0000-00-00;_", "____-__-__"},
        {"##.##.####", "00.00.0000;_", "__.__.____"},
        {"?\?-##", "aa-00;_", "__-__"},
        {"X\\#9", "\\X\\#0;_", "X#_"},  // literal X and #
    };
    // Each check streams its mask, so a failure names the case; e.g. '#' becomes Qt's '0', '?'
    // becomes 'a', and an escaped '#' stays literal.
    for (const Case& c : cases) {
        EXPECT_EQ(DateBox::toQtMask(c.mask).toStdString(), c.qt) << c.mask;
        EXPECT_EQ(DateBox::emptyTextFor(c.mask).toStdString(), c.empty) << c.mask;
    }
}

TEST(DateBox, TextIncludesPlaceholdersSoItComparesWithTheEmptyMask)
{
    DateBox box;
    box.configure("##/##/####", 10, 1215);
    EXPECT_EQ(box.text(), "__/__/____");
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.width(), 81);

    box.setText("12/03/2020");
    EXPECT_EQ(box.text(), "12/03/2020");
    EXPECT_FALSE(box.isEmpty());

    box.setText("__/__/____");
    EXPECT_EQ(box.text(), "__/__/____");

    box.setFocus();
    box.setCursorPosition(0);
    // Typing at position 0 fills only the digit slots and skips the '/' separators, so "1203"
    // lands as 12/03.
    QTest::keyClicks(&box, "1203");
    EXPECT_EQ(box.text(), "12/03/____");
    QTest::keyClicks(&box, "x");  // not a digit: refused
    EXPECT_EQ(box.text(), "12/03/____");
}
