#include "RecordingOpener.h"

namespace vantor::test {

RecordingOpener::RecordingOpener(bool registered)
    : registered_(registered), previous_(ui::DocumentOpener::install(this))
{
}

RecordingOpener::~RecordingOpener() { ui::DocumentOpener::install(previous_); }

bool RecordingOpener::canOpen(const QString&) { return registered_; }

bool RecordingOpener::open(const QString& path, const QString& mimeType)
{
    opened_ << path;
    mimeTypes_ << mimeType;
    return registered_;
}

}  // namespace vantor::test
