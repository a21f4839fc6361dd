#include "platform/ui/Clock.h"

#include <ctime>
#include <utility>

namespace vantor::ui {

namespace {
Clock* installed = nullptr;
}

Clock& Clock::instance()
{
    static SystemClock system;
    return installed ? *installed : system;
}

Clock* Clock::install(Clock* clock)
{
    return std::exchange(installed, clock);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QDateTime Now()
{
    return Clock::instance().now();
}

QDate Today()
{
    if (installed)
        return installed->today();
    // The system's date is read once a second at most: working out the
    // local time costs more than the display of a whole record needs.
    static std::time_t second = -1;
    static QDate date;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        date = QDate::currentDate();
        second = now;
    }
    return date;
}

}  // namespace vantor::ui
