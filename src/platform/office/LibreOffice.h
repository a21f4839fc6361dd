#pragma once
// Converting and printing documents with LibreOffice (soffice) run without a
// window: an argument list (never a command line), absolute paths, a private
// profile folder of the program's own (the user's LibreOffice settings are
// never touched) and a time limit. A run waits for LibreOffice, so it goes
// beside the windows' thread (a job) and is handed the job's stop: once the
// stop is set, every process the run started is ended at once (within a few
// hundredths of a second) and the run fails with stoppedText(), leaving the
// output file as it was. Each run goes under a supervisor of its own
// (the helper program vantor-run): the run's processes are kept and ended
// there, never in the program, and the run's temporary files and its
// profile's lock go with it. Runs take turns on the private profile.

#include <QString>

#include <atomic>

namespace vantor::office {

class LibreOffice {
public:
    // The soffice program found on the PATH (or set by setProgram()); empty
    // when there is none.
    static QString program();
    static bool available() { return !program().isEmpty(); }
    // Uses `path` as the program ("" finds it on the PATH again; tests).
    static void setProgram(const QString& path);

    // Converts `input` (a regular file, or a link to one) to `format`
    // ("docx", "doc", "odt", "rtf", "pdf", "txt") as `output` (replaced only
    // once complete). False, with a reason, on failure, and also when what
    // LibreOffice wrote is not a regular file of its own (a link, a second
    // name of another file, or found in a folder put in the place of the
    // one made for it), does not carry the signature of the asked type, or
    // is not whole (a PDF without its trailer or without a page, a package
    // whose zip directory does not read). A run past its time ends with
    // every process it started; so does any run, and one whose `stop` was
    // set. The new file is written beside `output` under a temporary name
    // and renamed over it only once complete.
    static bool convert(const QString& input, const QString& format, const QString& output,
                        QString* error = nullptr, int timeoutMs = 120000, const std::atomic<bool>* stop = nullptr);
    // True when `bytes` begin as a file of `format` does (PDF, RTF, the old
    // binary Word format, an OpenDocument text or a Word package); plain
    // text has no signature and always passes.
    static bool hasSignatureOf(const QByteArray& bytes, const QString& format);
    // Prints `input` on the default printer.
    static bool print(const QString& input, QString* error = nullptr, int timeoutMs = 120000,
                      const std::atomic<bool>* stop = nullptr);
    // The error of a run ended by its stop.
    static QString stoppedText();
};

}  // namespace vantor::office
