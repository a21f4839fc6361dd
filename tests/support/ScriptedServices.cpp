/*
 * Each constructor installs its object through the service's static install() and keeps what that
 * returns in previous_, and each destructor installs previous_ again. Doubles of one service
 * therefore nest, and they unwind to the right service only when destroyed in reverse order of
 * creation, as scoped locals are.
 */
#include "support/ScriptedServices.h"

#include <QDialog>
#include <memory>

namespace vantor::test {

FixedClock::FixedClock(const QDateTime& at) : at_(at), previous_(ui::Clock::install(this)) {}

FixedClock::FixedClock(const QDate& day) : FixedClock(QDateTime(day, QTime(12, 0))) {}

FixedClock::~FixedClock()
{
    ui::Clock::install(previous_);
}

AppExitCalled::AppExitCalled(int c) : std::runtime_error("the program would end here"), code(c) {}

ScriptedAppExit::ScriptedAppExit() : previous_(ui::AppExit::install(this)) {}

ScriptedAppExit::~ScriptedAppExit()
{
    ui::AppExit::install(previous_);
}

void ScriptedAppExit::terminate(int code)
{
    // Counted before the throw, so calls() still sees a call that the test catches.
    ++calls_;
    throw AppExitCalled(code);
}

ScriptedWindowLauncher::ScriptedWindowLauncher() : previous_(ui::WindowLauncher::install(this)) {}

ScriptedWindowLauncher::~ScriptedWindowLauncher()
{
    ui::WindowLauncher::install(previous_);
}

void ScriptedWindowLauncher::onShow(const QString& name, Handler handler)
{
    handlers_[name] = std::move(handler);
}

int ScriptedWindowLauncher::showModal(const QString& name, QWidget* parent)
{
    // Recorded before the handler lookup, so launched() also lists names shown without a handler.
    launched_ << name;
    auto it = handlers_.find(name);
    if (it == handlers_.end())
        return QDialog::Rejected;
    // The window lives only for the handler's call, so the handler must not keep the pointer.
    std::unique_ptr<QDialog> window = ui::WindowRegistry::create(name, parent);
    return (*it)(window.get());
}

int ScriptedWindowLauncher::exec(const QString& name, QDialog& window)
{
    launched_ << name;
    auto it = handlers_.find(name);
    return it == handlers_.end() ? int(QDialog::Rejected) : (*it)(&window);
}

ScriptedHelpService::ScriptedHelpService() : previous_(ui::HelpService::install(this)) {}

ScriptedHelpService::~ScriptedHelpService()
{
    ui::HelpService::install(previous_);
}

bool ScriptedHelpService::showHelp(const QString& page, int context)
{
    shown_.push_back({page, context});
    return result;
}

}  // namespace vantor::test
