#pragma once
// A private X display for one test program: Xvfb on a display it picks
// itself (-displayfd), reachable only with a fresh cookie, and openbox
// managing its windows. Both are stopped when the session ends, and die
// with the test program however it ends (a crash, a kill on time-out).

#include <QString>
#include <sys/types.h>

namespace vantor::test {

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server and the window manager and waits (bounded) until
    // both are ready; false, with what went wrong in `error`, otherwise.
    // The session's files go in a new folder inside `parent`.
    bool start(const QString& parent, QString& error);
    void stop();

    QString display() const { return display_; }     // ":N"
    QString authority() const { return authFile_; }  // for XAUTHORITY

private:
    QString folder_;  // cookie, window manager's home, logs
    QString authFile_;
    QString display_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
};

}  // namespace vantor::test
