#pragma once
// Modal windows are shown through the installed WindowLauncher, so tests can
// see which windows a piece of code opens and never block in exec().
//
// Windows are found by name in a registry of factories that the program
// fills at start-up:
//   ui::WindowRegistry::add("FmAbout", "About Vantor", [](QWidget* p) { return new FmAbout(p); });
//   ui::ShowModal("FmAbout", this);
// A window that is not registered shows one message saying that it is not
// available in this version.

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace vantor::ui {

using WindowFactory = std::function<QDialog*(QWidget* parent)>;

class WindowRegistry {
public:
    // Register a window by name (replaces an earlier registration).
    static void add(const QString& name, const QString& caption, WindowFactory factory);
    // Give a window its caption without a factory (it is then "not available").
    static void declare(const QString& name, const QString& caption);
    static void remove(const QString& name);
    static bool has(const QString& name);         // a factory is registered
    static QString caption(const QString& name);  // declared caption, or the name
    // A new window, or nullptr when none is registered under `name`.
    static std::unique_ptr<QDialog> create(const QString& name, QWidget* parent);
};

// The message shown for a window that is not registered.
QString notAvailableText(const QString& name);  // "<caption> is not available in this version."

class WindowLauncher {
public:
    virtual ~WindowLauncher() = default;

    // Create the registered window `name` and show it modally; returns its
    // result (QDialog::Accepted / Rejected or done(n)). An unregistered
    // window shows the "not available" message and returns Rejected.
    virtual int showModal(const QString& name, QWidget* parent = nullptr) = 0;

    // Show a window the caller made itself modally; `name` identifies it
    // (the window's class name as the program names it).
    virtual int exec(const QString& name, QDialog& window) = 0;

    static WindowLauncher& instance();
    static WindowLauncher* install(WindowLauncher* launcher);
};

class QtWindowLauncher : public WindowLauncher {
public:
    int showModal(const QString& name, QWidget* parent = nullptr) override;
    int exec(const QString& name, QDialog& window) override;
};

int ShowModal(const QString& name, QWidget* parent = nullptr);
int ShowModal(const QString& name, QDialog& window);

}  // namespace vantor::ui
