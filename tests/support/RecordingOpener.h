#pragma once
// Test double of the document opener: says whether a program is registered
// as the test sets it, and records each file handed over (copying it aside
// is the test's business: the path is kept as given).

#include "platform/ui/DocumentOpener.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace vantor::test {

class RecordingOpener : public ui::DocumentOpener {
public:
    explicit RecordingOpener(bool registered = true);
    ~RecordingOpener() override;
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    void setRegistered(bool registered) { registered_ = registered; }
    // Answers each question with `answer` (on the asking thread, handed the
    // asker's stop) in place of the registration set.
    void answerWith(std::function<bool(const std::atomic<bool>* stop)> answer) { answer_ = std::move(answer); }
    const QStringList& opened() const { return opened_; }
    const QStringList& mimeTypes() const { return mimeTypes_; }
    // Each question whether a program is registered: on which thread it was
    // asked and whether it was handed a stop (read once the asking is over).
    struct Ask {
        bool onWindowsThread = false;
        bool withStop = false;
    };
    const std::vector<Ask>& asks() const { return asks_; }

    bool canOpen(const QString& mimeType, const std::atomic<bool>* stop) override;
    bool open(const QString& path, const QString& mimeType) override;

private:
    bool registered_;
    std::function<bool(const std::atomic<bool>*)> answer_;
    QStringList opened_, mimeTypes_;
    std::vector<Ask> asks_;
    ui::DocumentOpener* previous_;
};

}  // namespace vantor::test
