#pragma once
// Letting pending events run in the middle of a long job.

namespace vantor::ui {

// Process the events waiting now (input, paint, timers) and return.
void DoEvents();

}  // namespace vantor::ui
