#pragma once
// A way to stop a long job while its window is busy: Esc, pressed in a
// busy (disabled) window while the guard lives, sets the job's stop flag
// (the key goes no further); a window that is not busy, such as a dialog
// the job opens, keeps its keys. The busy window's status bar says so.

#include <QObject>

#include <atomic>

namespace vantor::ui {

class StopOnEscape : public QObject {
public:
    // Watches the keys from now on (needs the application object).
    StopOnEscape();
    ~StopOnEscape() override;
    StopOnEscape(const StopOnEscape&) = delete;
    StopOnEscape& operator=(const StopOnEscape&) = delete;

    // Set once Esc has been pressed; a worker may read it.
    const std::atomic<bool>& flag() const { return stop_; }
    bool stopped() const { return stop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<bool> stop_{false};
};

}  // namespace vantor::ui
