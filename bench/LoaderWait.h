#pragma once
// Lets the event loop run until a result list's work is done, as the
// window's own loop does while the breeder looks on: for benchmarks, which
// have no window to go on from.
#include "search/ResultLoader.h"

#include <QCoreApplication>

namespace vantor::bench {

// Until the rows are all read and a sort asked for is in place.
inline void waitForListWork(search::ResultLoader& loader)
{
    while (loader.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Until the reading has its first rows in, or has ended.
inline void waitForFirstRows(search::ResultLoader& loader)
{
    while (!loader.firstRowsIn())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vantor::bench
