#pragma once
// Ending the program after a fatal message.

#include <functional>

namespace vantor::ui {

class AppExit {
public:
    virtual ~AppExit() = default;

    // End the program with `code`. Must not return normally (the test
    // double throws).
    virtual void terminate(int code) = 0;

    // The installed one (the real one when none was installed).
    static AppExit& instance();
    // Install `exit` (nullptr: the real one); returns what was installed before.
    static AppExit* install(AppExit* exit);
};

// Closes the windows, runs the program's end (setProgramEnd), lets go of
// the single-instance lock, and exits the process with `code`. The lock is
// let go last, so no other copy starts before the register is closed and
// the settings are written.
class QtAppExit : public AppExit {
public:
    [[noreturn]] void terminate(int code) override;
};

// What the program does as it ends, whichever way it ends: the main window
// closes the register and writes its settings (also while it is not shown
// yet, as during start-up, when closing the windows does not reach it).
// Run once by the real end, after the windows are closed; `owner` names who
// set it, so that only it takes it away again (clearProgramEnd).
void setProgramEnd(const void* owner, std::function<void()> end);
void clearProgramEnd(const void* owner);

// End the program through the installed AppExit. Never returns.
[[noreturn]] void EndProgram(int code = 1);

// True once the program's end has begun: the real end (QtAppExit), or the
// main window's unload (noteProgramEnding).
bool programEnding();
// The main window's unload says so as it begins: a signal to end changes
// nothing from then on (the unload may wait for a copy, or show why it
// failed, while the event loop runs).
void noteProgramEnding();

// The program ends as File > Exit ends it (the register closed, a copy under
// way waited for and recorded, the settings written, then the locks) also
// when the system asks it to end, and when its display goes away:
// - SIGTERM, SIGINT and SIGHUP are noted by their handler in a pipe that the
//   event loop reads, which then ends the program with code 0;
// - when the connection to the X server breaks (the session logs out, a
//   remote display drops), the toolkit warns and then calls exit(1): the
//   warning runs the end first, code 1, with boxes written to the standard
//   error instead of shown.
// Installed once, after the application object is made.
void installSystemEnds();

}  // namespace vantor::ui
