/*
 * Checks each message or input box the code shows against a queue of expected boxes, and records
 * every box shown in order. expect, expectBox, answer and expectInput push entries. showMessage
 * and showInput record the box, pop the front entry when its kind matches, check only the fields
 * that entry set and return its scripted answer. A box whose kind does not match the front fails
 * the test and takes the way out without using an entry. The destructor puts the previous service
 * back and fails for each entry never shown.
 */
#include "support/ScriptedMessageService.h"

#include <gtest/gtest.h>

namespace vantor::test {

namespace {
std::string str(const QString& s)
{
    return s.toStdString();
}

// Names only the fields the entry checks, for example: message box, text "Delete?", and the
// buttons.
QString describe(const ScriptedMessageService::Box& b, bool isInput)
{
    QStringList parts;
    parts << (isInput ? "input box" : "message box");
    if (b.text) parts << QStringLiteral("text \"%1\"").arg(*b.text);
    if (b.textContains) parts << QStringLiteral("text containing \"%1\"").arg(*b.textContains);
    if (b.title) parts << QStringLiteral("title \"%1\"").arg(*b.title);
    if (b.buttons) parts << ui::toString(*b.buttons);
    if (b.icon) parts << ui::toString(*b.icon);
    return parts.join(", ");
}
}  // namespace

QString describe(const ScriptedMessageService::Shown& s)
{
    if (s.isInput)
        return QStringLiteral("input box \"%1\" (title \"%2\", default \"%3\")").arg(s.text, s.title, s.defaultText);
    return QStringLiteral("message box \"%1\" (title \"%2\", %3, %4)")
        .arg(s.text, s.title, ui::toString(s.buttons), ui::toString(s.icon));
}

ScriptedMessageService::ScriptedMessageService() : previous_(ui::MessageService::install(this)) {}

ScriptedMessageService::~ScriptedMessageService()
{
    ui::MessageService::install(previous_);
    verify();
}

ScriptedMessageService& ScriptedMessageService::expect(const QString& text, ui::MsgAnswer answer)
{
    Box b;
    b.text = text;
    b.answer = answer;
    return expectBox(b);
}

ScriptedMessageService& ScriptedMessageService::expect(const QString& text, ui::MsgStyle style, const QString& title,
                                                       ui::MsgAnswer answer)
{
    Box b;
    b.text = text;
    // An empty title means the box is expected to carry the application's title.
    b.title = title.isEmpty() ? ui::appTitle() : title;
    b.buttons = style.buttons;
    b.icon = style.icon;
    b.answer = answer;
    return expectBox(b);
}

ScriptedMessageService& ScriptedMessageService::expectBox(Box box)
{
    // Any Box whose title is set but empty, including one from containing, is likewise checked
    // against the application's title.
    if (box.title && box.title->isEmpty())
        box.title = ui::appTitle();
    script_.push_back({false, std::move(box), std::nullopt});
    return *this;
}

ScriptedMessageService& ScriptedMessageService::answer(ui::MsgAnswer answer)
{
    // Checks nothing about the box, only that a message box comes next, and gives it this answer.
    Box b;
    b.answer = answer;
    return expectBox(b);
}

ScriptedMessageService& ScriptedMessageService::expectInput(std::optional<QString> reply, std::optional<QString> prompt)
{
    Entry e;
    e.isInput = true;
    // With no prompt the input box's text goes unchecked, and the reply, null or not, is returned
    // as given.
    e.box.text = std::move(prompt);
    e.reply = std::move(reply);
    script_.push_back(std::move(e));
    return *this;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const Shown& s : shown_)
        if (!s.isInput)
            out << s.text;
    return out;
}

void ScriptedMessageService::verify()
{
    for (const Entry& e : script_)
        ADD_FAILURE() << "scripted " << str(describe(e.box, e.isInput)) << " was never shown";
    script_.clear();
}

ui::MsgAnswer ScriptedMessageService::showMessage(const ui::MessageBoxRequest& box)
{
    Shown s;
    s.text = box.text;
    s.title = box.title;
    s.buttons = box.style.buttons;
    s.icon = box.style.icon;
    s.defaultButton = box.style.defaultButton;
    shown_.push_back(s);

    const QList<ui::MsgAnswer> possible = ui::answersOf(box.style.buttons);
    // An input entry at the front stays there, so it can still answer the input box it was
    // scripted for.
    if (script_.empty() || script_.front().isInput) {
        ADD_FAILURE() << "unexpected " << str(describe(s))
                      << (script_.empty() ? "" : " (an input box was scripted next)");
        // Take the way out: Cancel or No where the box has one.
        if (possible.contains(ui::MsgAnswer::Cancel)) return ui::MsgAnswer::Cancel;
        if (possible.contains(ui::MsgAnswer::No)) return ui::MsgAnswer::No;
        return possible.last();
    }
    const Entry e = script_.front();
    script_.pop_front();
    const Box& b = e.box;
    // Mismatches are recorded with EXPECT, so the scripted answer is still returned and the test
    // goes on.
    if (b.text) {
        EXPECT_EQ(str(s.text), str(*b.text)) << "in " << str(describe(s));
    }
    if (b.textContains) {
        EXPECT_TRUE(s.text.contains(*b.textContains)) << str(describe(s)) << " lacks \"" << str(*b.textContains) << "\"";
    }
    if (b.title) {
        EXPECT_EQ(str(s.title), str(*b.title)) << "in " << str(describe(s));
    }
    if (b.buttons) {
        EXPECT_EQ(str(ui::toString(s.buttons)), str(ui::toString(*b.buttons))) << "in " << str(describe(s));
    }
    if (b.icon) {
        EXPECT_EQ(str(ui::toString(s.icon)), str(ui::toString(*b.icon))) << "in " << str(describe(s));
    }
    // An answer the box has no button for still goes back to the caller, after the test fails.
    EXPECT_TRUE(possible.contains(b.answer))
        << "scripted answer " << str(ui::toString(b.answer)) << " is not a button of " << str(describe(s));
    return b.answer;
}

std::optional<QString> ScriptedMessageService::showInput(const ui::InputBoxRequest& box)
{
    Shown s;
    s.isInput = true;
    s.text = box.prompt;
    s.title = box.title;
    s.defaultText = box.defaultText;
    shown_.push_back(s);

    // A message entry at the front is kept for the message box it was scripted for.
    if (script_.empty() || !script_.front().isInput) {
        ADD_FAILURE() << "unexpected " << str(describe(s))
                      << (script_.empty() ? "" : " (a message box was scripted next)");
        return std::nullopt;
    }
    const Entry e = script_.front();
    script_.pop_front();
    // Only the prompt is compared, and the input box's title and default text are not checked.
    if (e.box.text) {
        EXPECT_EQ(str(s.text), str(*e.box.text)) << "in " << str(describe(s));
    }
    return e.reply;
}

ScriptedMessageService::Box containing(const QString& part, std::optional<QString> title,
                                       std::optional<ui::MsgIcon> icon, ui::MsgAnswer answer)
{
    ScriptedMessageService::Box b;
    // An empty part leaves the text unchecked, since every text contains the empty string.
    if (!part.isEmpty())
        b.textContains = part;
    b.title = std::move(title);
    b.icon = icon;
    b.answer = answer;
    return b;
}

}  // namespace vantor::test
