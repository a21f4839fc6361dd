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

// Closes the windows, runs the program's end (setProgramEnd), closes every
// connection still open, lets go of the single-instance lock, and exits the
// process with `code`. The lock is let go last, so no other copy starts
// before the register is closed and the settings are written. For a fatal
// message only: the frames below it never unwind.
class QtAppExit : public AppExit {
public:
    [[noreturn]] void terminate(int code) override;
};

// What the program does as it ends, whichever way it ends: the main window
// closes the register and writes its settings (also while it is not shown
// yet, as during start-up, when closing the windows does not reach it).
// Run once by an end that cannot return to main() (a fatal message, a lost
// display); `owner` names who set it, so that only it takes it away again
// (clearProgramEnd).
void setProgramEnd(const void* owner, std::function<void()> end);
void clearProgramEnd(const void* owner);

// End the program through the installed AppExit. Never returns.
[[noreturn]] void EndProgram(int code = 1);

// The end that unwinds: a signal, File > Exit. Every job of a window is
// asked to stop; once each has returned (within a tenth of a second, the
// windows painted meanwhile), every modal window is closed (its exec
// returns) and every event loop is left, the program's own included; a loop
// started after that returns at once. Each caller then sees programEnding() and goes no further,
// until main() is reached, which unloads the main window (the register and
// every connection closed), destroys everything and only then lets go of
// the lock. Work beside the windows that no caller waits for (a search's
// reading, the rotating copy) is left to the unload, which stops it. A
// second request changes nothing. Windows' thread.
void requestProgramEnd(int code);
// The code the program ends with: the one requested, else 0.
int programEndCode();

// True once the program's end has begun: an end requested, the real end
// (QtAppExit, a lost display), the main window's unload
// (noteProgramEnding), or a signal to end not yet handled by the event loop
// (any thread).
bool programEnding();
// The main window's unload says so as it begins: a signal to end changes
// nothing from then on (the unload may wait for a copy, or show why it
// failed, while the event loop runs).
void noteProgramEnding();
// A signal to end that came while no event loop ran (during the opening)
// is handled here as the event loop would handle it (requestProgramEnd).
// True when there was one. Windows' thread.
bool takeEndSignal();
// For tests that start and end the main window more than once in one
// process: as before any end, event loops running again. Not inside an
// event loop.
void resetProgramEnd();

// The program ends as File > Exit ends it (the register closed, a copy under
// way waited for and recorded, the settings written, then the locks) also
// when the system asks it to end, and when its display goes away:
// - SIGTERM, SIGINT and SIGHUP are noted by their handler in a pipe that the
//   event loop reads, which then asks for the end with code 0
//   (requestProgramEnd);
// - when the connection to the X server breaks (the session logs out, a
//   remote display drops), the toolkit warns and then calls exit(1); no event
//   loop may run any more, so the warning ends the program there, code 1:
//   every job is stopped and waited for, the main window unloaded, every
//   connection closed (those of the frames that never unwind included), the
//   lock let go, then the process ends. Boxes are written to the standard
//   error instead of shown.
// Installed once, after the application object is made.
void installSystemEnds();

}  // namespace vantor::ui
