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
// the focus in its box. A rule the action ran is not run again when the box
// is then left with the same text.

#include <QString>

#include <optional>

namespace vantor::ui {

class CheckedText {
public:
    bool Seen(const QString& text) const { return seen_ && *seen_ == text; }
    // The rule passed `text`; `atSave` when the save ran it rather than the
    // box's leave. Texts a window is filled with count as seen.
    void Mark(const QString& text, bool atSave = false)
    {
        seen_ = text;
        atSave_ = atSave;
    }
    // At the leave of the box: runs `rule` for `text` unless a save ran it
    // for this same text since the box was last left. Returns whether the
    // text passes (true when the save's run covered it).
    template <class Rule>
    bool Run_At_Leave(const QString& text, Rule&& rule)
    {
        const bool covered = atSave_ && Seen(text);
        atSave_ = false;
        if (covered)
            return true;
        if (!rule())
            return false;
        Mark(text);
        return true;
    }
    // At the save: runs `rule` for a text it has not seen. Returns whether
    // the save may go on.
    template <class Rule>
    bool Run_At_Save(const QString& text, Rule&& rule)
    {
        if (Seen(text))
            return true;
        if (!rule())
            return false;
        Mark(text, true);
        return true;
    }
    // A new entry: nothing of it has been checked.
    void Forget()
    {
        seen_.reset();
        atSave_ = false;
    }

private:
    std::optional<QString> seen_;
    bool atSave_ = false;
};

}  // namespace vantor::ui
