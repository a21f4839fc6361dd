#include "platform/ui/Clock.h"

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
    return Clock::instance().today();
}

}  // namespace vantor::ui
