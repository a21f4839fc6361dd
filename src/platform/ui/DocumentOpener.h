#pragma once
// Opening a finished document (a workbook, a merged letter) with the
// desktop's program for its type. Every such opening goes through the
// installed DocumentOpener so that tests can record it instead.

#include <QString>

#include <atomic>

namespace vantor::ui {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;

    // True when the desktop has a program registered for `mimeType`. Asking
    // may wait on another program: call it beside the windows' thread (a
    // job), handing it the job's stop, which ends the wait within a few
    // hundredths of a second (the answer is then false).
    virtual bool canOpen(const QString& mimeType, const std::atomic<bool>* stop = nullptr) = 0;
    // Hands the file to that program; false when it could not be started.
    virtual bool open(const QString& path, const QString& mimeType) = 0;

    // The installed opener (the desktop one when none was installed).
    static DocumentOpener& instance();
    // Install `opener` (nullptr: the desktop one); returns what was installed before.
    static DocumentOpener* install(DocumentOpener* opener);
};

// Asks xdg-mime which program handles the type (none when xdg-mime is
// missing, names none, or takes more than 5 s) and opens through
// QDesktopServices.
class DesktopDocumentOpener : public DocumentOpener {
public:
    bool canOpen(const QString& mimeType, const std::atomic<bool>* stop = nullptr) override;
    bool open(const QString& path, const QString& mimeType) override;
};

inline constexpr const char* xlsxMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
inline constexpr const char* docxMimeType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

}  // namespace vantor::ui
