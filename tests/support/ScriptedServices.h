#pragma once
// Test doubles of the small services: a fixed clock, an AppExit that throws,
// a window launcher that records and never blocks, and a help service that
// records. Each is installed for its lifetime and puts back the previous one.

#include "platform/ui/AppExit.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/WindowLauncher.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

class QDialog;

namespace vantor::test {

class FixedClock : public ui::Clock {
public:
    explicit FixedClock(const QDateTime& at);
    explicit FixedClock(const QDate& day);  // at noon
    ~FixedClock() override;
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    QDateTime now() const override { return at_; }
    void set(const QDateTime& at) { at_ = at; }

private:
    QDateTime at_;
    ui::Clock* previous_;
};

// Thrown by ScriptedAppExit where the program would end.
struct AppExitCalled : std::runtime_error {
    explicit AppExitCalled(int code);
    int code;
};

class ScriptedAppExit : public ui::AppExit {
public:
    ScriptedAppExit();
    ~ScriptedAppExit() override;
    ScriptedAppExit(const ScriptedAppExit&) = delete;
    ScriptedAppExit& operator=(const ScriptedAppExit&) = delete;

    [[noreturn]] void terminate(int code) override;  // throws AppExitCalled
    int calls() const { return calls_; }

private:
    int calls_ = 0;
    ui::AppExit* previous_;
};

// Records the windows launched. A handler set for a name runs instead of
// exec(): it gets the window (created from the registry for showModal, or the
// caller's own for exec; nullptr when the name is not registered) and returns
// the result. Without a handler the window is not created and the result is
// QDialog::Rejected.
class ScriptedWindowLauncher : public ui::WindowLauncher {
public:
    using Handler = std::function<int(QDialog* window)>;

    ScriptedWindowLauncher();
    ~ScriptedWindowLauncher() override;
    ScriptedWindowLauncher(const ScriptedWindowLauncher&) = delete;
    ScriptedWindowLauncher& operator=(const ScriptedWindowLauncher&) = delete;

    void onShow(const QString& name, Handler handler);
    const QStringList& launched() const { return launched_; }

    int showModal(const QString& name, QWidget* parent = nullptr) override;
    int exec(const QString& name, QDialog& window) override;

private:
    QMap<QString, Handler> handlers_;
    QStringList launched_;
    ui::WindowLauncher* previous_;
};

class ScriptedHelpService : public ui::HelpService {
public:
    struct Shown {
        QString page;
        int context;
    };
    ScriptedHelpService();
    ~ScriptedHelpService() override;
    ScriptedHelpService(const ScriptedHelpService&) = delete;
    ScriptedHelpService& operator=(const ScriptedHelpService&) = delete;

    bool showHelp(const QString& page, int context) override;
    const std::vector<Shown>& shown() const { return shown_; }
    bool result = true;  // what showHelp returns

private:
    std::vector<Shown> shown_;
    ui::HelpService* previous_;
};

}  // namespace vantor::test
