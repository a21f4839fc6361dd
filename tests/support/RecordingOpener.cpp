/*
 * Installs itself as the document opener for its lifetime and puts back the one it replaced when
 * it goes, recording each question and each file handed over.
 */
#include "RecordingOpener.h"

#include <QCoreApplication>
#include <QThread>

namespace vantor::test {

RecordingOpener::RecordingOpener(bool registered)
    : registered_(registered), previous_(ui::DocumentOpener::install(this))
{
}

RecordingOpener::~RecordingOpener() { ui::DocumentOpener::install(previous_); }

bool RecordingOpener::canOpen(const QString&, const std::atomic<bool>* stop)
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Notes whether the question came on the application's thread (false with no application) and
    // whether a stop came with it.
    asks_.push_back({app && QThread::currentThread() == app->thread(), stop != nullptr});
    // An answer set by answerWith takes the place of the registration.
    return answer_ ? answer_(stop) : registered_;
}

bool RecordingOpener::open(const QString& path, const QString& mimeType)
{
    opened_ << path;
    mimeTypes_ << mimeType;
    return registered_;
}

}  // namespace vantor::test
