#pragma once
// Letting pending events run in the middle of a long job.

namespace vantor::ui {

// Process the events waiting now (input, paint, timers) and return. Input
// for a window whose button press is under way waits for the press to end
// (the press handling holds it), so a job run by a press lets it through in
// turn, never in the middle of the press.
void DoEvents();

}  // namespace vantor::ui
