#pragma once
// Real input for a test under the X server of XSession: keys and clicks
// sent through XTest by xdotool (a separate process run with an argument
// list), through the window manager and the toolkit, as a keyboard and a
// mouse send them.
//
// A key may open a modal window whose event loop runs until the window is
// answered, so a test does not wait in its own code: it writes a script of
// input, waits for conditions and actions, and runs it. The script advances
// from a timer in whatever event loop runs at the moment (the program's
// message boxes and windows included). Every wait is bounded: a script that
// times out, or meets a failed check, fails the test and closes the pop-ups
// and modal windows left open, so the test goes on to its end.
//
//   Script s;
//   s.click([&] { return box; }).key({"Down", "Return"})
//    .waitFor("the list closed", [&] { return !listOpen(box); })
//    .act("check", [&] { EXPECT_EQ(...); });
//   s.run();

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace vantor::test {

class Script {
public:
    // xdotool key --delay `delayMs` keys... (names as xdotool takes them:
    // "Return", "alt+o", "dead_circumflex").
    Script& key(const QStringList& keys, int delayMs = 0);
    // xdotool type: `text` typed with `delayMs` between keys.
    Script& type(const QString& text, int delayMs = 12);
    // A left click at `at` of the widget `target` gives when the click is
    // sent (its middle when `at` is not given).
    Script& click(std::function<QWidget*()> target, QPoint at = QPoint(-1, -1));
    // A left click at a place on the screen the function gives when the click
    // is sent (an entry of an open list).
    Script& clickAt(std::function<QPoint()> globalPos);
    // xdotool key `keys`, only if `when` holds at that moment.
    Script& keyIf(const QString& what, std::function<bool()> when, const QStringList& keys);
    // Any other xdotool or X command with its arguments (setxkbmap).
    Script& command(const QString& program, const QStringList& args, const QString& what);
    // An xdotool command whose arguments `args` gives when it is sent (keys,
    // a pause and a click at a place known only then, in one command so the
    // server takes them with the pauses given).
    Script& xdotool(const QString& what, std::function<QStringList()> args);
    // Presses `key` (Tab, say) again and again, each once the focus has
    // moved on, until `done` holds; at most `most` times.
    Script& keyUntil(const QString& key, const QString& what, std::function<bool()> done, int most = 40);
    // Waits until `done` holds.
    Script& waitFor(const QString& what, std::function<bool()> done);
    // Waits until `done` holds, but at most `ms`: a check that follows shows
    // what came instead.
    Script& waitUpTo(int ms, const QString& what, std::function<bool()> done);
    // Lets the event loop run for `ms` with no input, so that whatever the
    // input before set off has happened: for checks that something did not
    // happen.
    Script& quiet(int ms, const QString& what);
    // Runs `action` as an event of its own: it may open a modal window, and
    // the script goes on inside that window's event loop.
    Script& act(const QString& what, std::function<void()> action);

    // Runs the script; false (and a failed test) when a step failed, took
    // more than 30 s, or the whole did not end within `timeoutMs`, or the
    // script ended with a modal window it opened still open (it is closed).
    bool run(int timeoutMs = 300000);

private:
    struct Step {
        enum Kind { Command, Wait, Act, KeyUntil } kind = Command;
        QString what;
        std::function<QStringList()> command;  // program, then arguments
        std::function<bool()> done;
        std::function<void()> action;
        QString key;
        bool optional = false;  // Command: one that gives no command is skipped
        int most = 0;           // KeyUntil: keys at most; Wait: milliseconds at most (0: no limit)
    };
    Step& add(Step::Kind kind, const QString& what);
    std::vector<Step> steps_;
};

// The middle (or `at`) of `widget` on the screen.
QPoint globalPoint(const QWidget* widget, QPoint at = QPoint(-1, -1));

// Whether `window` is shown and has the keyboard.
bool isActive(const QWidget* window);

// The shown, active modal window of type T (a message box, a file dialog).
template <class T>
T* activeModal();

// The one value of the first row of `sql` run on the SQLite file `path`, as
// text, on a connection of its own (what another program reading the
// register sees); "<error: ...>" when it cannot be read.
QString readBack(const QString& path, const QString& sql);

}  // namespace vantor::test

#include <QApplication>

template <class T>
T* vantor::test::activeModal()
{
    QWidget* w = QApplication::activeModalWidget();
    auto* t = qobject_cast<T*>(w);
    return t && t->isVisible() && isActive(t) ? t : nullptr;
}
