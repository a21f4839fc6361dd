#pragma once
// The date and time the program goes by; tests install a fixed clock.

#include <QDate>
#include <QDateTime>

namespace vantor::ui {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    // The installed clock (the system's when none was installed).
    static Clock& instance();
    // Install `clock` (nullptr: the system's); returns what was installed before.
    static Clock* install(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
};

// Local date and time now, and today's date, from the installed clock.
QDateTime Now();
QDate Today();

}  // namespace vantor::ui
