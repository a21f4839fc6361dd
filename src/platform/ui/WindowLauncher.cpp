/*
 * Keeps a name-keyed table of captions and factories, and shows modal windows through whichever
 * launcher is installed. ShowModal goes to WindowLauncher::instance(), which is the installed
 * launcher or else one function-local QtWindowLauncher. Its showModal makes the window from the
 * table, or shows the not-available message and returns Rejected when there is no factory. It then
 * hands the window to exec. The table and the installed pointer are plain statics.
 */
#include "platform/ui/WindowLauncher.h"

#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QDialog>
#include <QMap>
#include <utility>

namespace vantor::ui {

namespace {
struct Entry {
    QString caption;
    WindowFactory factory;
};
QMap<QString, Entry>& registry()
{
    static QMap<QString, Entry> r;
    return r;
}
WindowLauncher* installed = nullptr;
}  // namespace

void WindowRegistry::add(const QString& name, const QString& caption, WindowFactory factory)
{
    registry()[name] = {caption, std::move(factory)};
}

void WindowRegistry::declare(const QString& name, const QString& caption)
{
    // operator[] inserts an entry with an empty factory when the name is new, so has() stays false
    // and create() returns null for it.
    registry()[name].caption = caption;
}

void WindowRegistry::remove(const QString& name)
{
    registry().remove(name);
}

bool WindowRegistry::has(const QString& name)
{
    auto it = registry().constFind(name);
    return it != registry().constEnd() && it->factory;
}

QString WindowRegistry::caption(const QString& name)
{
    const QString c = registry().value(name).caption;
    // A missing name yields a default Entry from value(), so it also falls back to the name
    // itself.
    return c.isEmpty() ? name : c;
}

std::unique_ptr<QDialog> WindowRegistry::create(const QString& name, QWidget* parent)
{
    if (!has(name))
        return nullptr;
    // The unique_ptr takes ownership of what the factory returns; a factory returning null gives
    // null here too.
    return std::unique_ptr<QDialog>(registry()[name].factory(parent));
}

QString notAvailableText(const QString& name)
{
    return QStringLiteral("%1 is not available in this version.").arg(WindowRegistry::caption(name));
}

WindowLauncher& WindowLauncher::instance()
{
    static QtWindowLauncher qt;
    // A null installed pointer selects the Qt launcher, so installing nullptr brings it back.
    return installed ? *installed : qt;
}

WindowLauncher* WindowLauncher::install(WindowLauncher* launcher)
{
    return std::exchange(installed, launcher);
}

int QtWindowLauncher::showModal(const QString& name, QWidget* parent)
{
    std::unique_ptr<QDialog> window = WindowRegistry::create(name, parent);
    if (!window) {
        MsgBox(notAvailableText(name), MsgButtons::OKOnly, appTitle());
        return QDialog::Rejected;
    }
    return exec(name, *window);
}

int QtWindowLauncher::exec(const QString&, QDialog& window)
{
    window.setWindowModality(Qt::ApplicationModal);
    // Over a parent kept busy (disabled) the window itself takes input.
    window.setEnabled(true);
    // exec() blocks in the window's own event loop until the window is closed.
    const int result = window.exec();
    // The window goes after this (its owner destroys it): a job still
    // reading it stops and returns first.
    waitForWindowJobs(&window);
    return result;
}

int ShowModal(const QString& name, QWidget* parent)
{
    return WindowLauncher::instance().showModal(name, parent);
}

int ShowModal(const QString& name, QDialog& window)
{
    return WindowLauncher::instance().exec(name, window);
}

}  // namespace vantor::ui
