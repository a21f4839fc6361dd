#pragma once
// A recording printer that notes on which thread its page was measured and
// its device started: a printout started at a key does both beside the
// window (the first printout of a run loads the printer's driver to measure
// the page, which must not hold the window).
#include "platform/print/RecordingSurface.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace vantor::test {

class ThreadNotingSurface : public print::RecordingSurface {
public:
    mutable std::atomic<int> onWindowsThread{0};
    mutable std::atomic<int> elsewhere{0};

protected:
    void note() const
    {
        (QThread::currentThread() == QCoreApplication::instance()->thread() ? onWindowsThread : elsewhere)++;
    }
    QSizeF printableSize(print::Orientation o) const override
    {
        note();
        return RecordingSurface::printableSize(o);
    }
    bool beginJob(QString& error) override
    {
        note();
        return RecordingSurface::beginJob(error);
    }
};

}  // namespace vantor::test
