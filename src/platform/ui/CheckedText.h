#pragma once
// The text a box's leave rule last ran for.
//
// Enter on a window's default button moves no focus: the box the user is in
// is not left and its rule does not run. The save then runs the rule itself
// for a text the rule has not seen, and a text the rule already saw (the box
// was left, or the save ran it before) is not checked a second time:
//
//   ui::CheckedText nameChecked;
//   leave rule:  if (nameChecked.Leave_Covered(text)) return;    // the save ran it
//                if (checkName()) nameChecked.Mark(text);
//   save:        if (!nameChecked.Seen(text)) {
//                    if (!checkName()) return;                   // refused: nothing saved
//                    nameChecked.Mark(text, true);
//                }
//
// A rule that refused marks nothing, so the next save asks again. A rule the
// save ran is not run again when the box is then left with the same text (a
// save refused for another reason sends the user to another box).

#include <QString>

#include <optional>

namespace vantor::ui {

class CheckedText {
public:
    bool Seen(const QString& text) const { return seen_ && *seen_ == text; }
    // The rule passed `text`; `atSave` when the save ran it rather than the
    // box's leave.
    void Mark(const QString& text, bool atSave = false)
    {
        seen_ = text;
        atSave_ = atSave;
    }
    // At the leave of the box: true when a save ran the rule for this same
    // text since the box was last left. The leave uses the save's run up.
    bool Leave_Covered(const QString& text)
    {
        const bool covered = atSave_ && Seen(text);
        atSave_ = false;
        return covered;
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
