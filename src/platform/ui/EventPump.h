#pragma once
// Letting pending events run in the middle of a long job.

namespace vantor::ui {

// Process the events waiting now (input, paint, timers) and return. While
// input is held (a button press under way) the keys and clicks waiting stay
// queued for after it, and only paint, timers and posted work run.
void DoEvents();

// Holds the input waiting for DoEvents while a guard lives; guards nest.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    static bool active();
};

}  // namespace vantor::ui
