#pragma once
// The text a box's leave rule last ran for.
//
// A push button taking the focus leaves no box (see FocusWatch.h), and an
// access key or Enter moves no focus: the box the user is in is not left
// when a button is pressed, however it is pressed. So every action that uses
// a box's value (a save, Ok, Add) runs the box's rule itself, for a text the
// rule has not seen; a text the rule already saw (the box was left, or an
// action ran it before) is not checked a second time:
//
//   ui::CheckedText nameChecked;
//   leave rule:  nameChecked.Run_At_Leave(text, checkName);
//   action:      if (!nameChecked.Run_At_Save(text, checkName))
//                    return;                                     // refused: nothing done
//
// A rule returns whether the text passed; one that refused marks nothing,
// so the next action asks again. A refusal shows its message once and puts
// the focus in its box. One rule for the bookkeeping: a text the rule has
// passed, at a leave or at an action, is not checked again until it changes.
//
// A rule that asks a question (a duplicate warning) rather than refusing
// notes a No with Declined(): the breeder has been told, so merely leaving
// the box with that same text asks nothing; an action still asks again, so
// nothing goes on with that text without a Yes.

#include <QString>

#include <optional>

namespace vantor::ui {

class CheckedText {
public:
    bool Seen(const QString& text) const { return seen_ && *seen_ == text; }
    // The rule passed `text`. Texts a window is filled with count as seen.
    void Mark(const QString& text)
    {
        seen_ = text;
        declined_.reset();
    }
    // The rule's question about `text` was answered No.
    void Declined(const QString& text) { declined_ = text; }
    // At the leave of the box: runs `rule` for a text it has not passed nor
    // had declined. Returns whether the leave may go on.
    template <class Rule>
    bool Run_At_Leave(const QString& text, Rule&& rule)
    {
        if (Seen(text) || (declined_ && *declined_ == text))
            return true;
        if (!rule())
            return false;
        Mark(text);
        return true;
    }
    // At the save: runs `rule` for a text it has not passed. Returns whether
    // the save may go on.
    template <class Rule>
    bool Run_At_Save(const QString& text, Rule&& rule)
    {
        if (Seen(text))
            return true;
        if (!rule())
            return false;
        Mark(text);
        return true;
    }
    // A new entry: nothing of it has been checked.
    void Forget()
    {
        seen_.reset();
        declined_.reset();
    }

private:
    std::optional<QString> seen_;
    std::optional<QString> declined_;
};

}  // namespace vantor::ui
