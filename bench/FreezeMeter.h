#pragma once
// The windows' thread's longest freeze while a job runs: a timer that should
// fire every few milliseconds notes the longest gap between two firings.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace vantor::bench {

class FreezeMeter {
public:
    explicit FreezeMeter(int everyMs = 5)
    {
        timer_.setInterval(everyMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, since_.restart());
        });
    }
    void start()
    {
        longestMs_ = 0;
        since_.start();
        timer_.start();
    }
    // The longest gap, in milliseconds, also counting the one up to now.
    qint64 stop()
    {
        timer_.stop();
        if (since_.isValid())
            longestMs_ = std::max(longestMs_, since_.elapsed());
        return longestMs_;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longestMs_ = 0;
};

}  // namespace vantor::bench
