#pragma once
// Ending the program after a fatal message.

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

// Closes the windows, leaves the event loop and exits the process with `code`.
class QtAppExit : public AppExit {
public:
    [[noreturn]] void terminate(int code) override;
};

// End the program through the installed AppExit. Never returns.
[[noreturn]] void EndProgram(int code = 1);

}  // namespace vantor::ui
