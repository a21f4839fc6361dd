#pragma once
// Converting and printing documents with LibreOffice (soffice) run without a
// window: an argument list (never a command line), absolute paths, a private
// profile folder of the program's own (the user's LibreOffice settings are
// never touched) and a time limit.

#include <QString>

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
    // every process it started; so does any run.
    static bool convert(const QString& input, const QString& format, const QString& output,
                        QString* error = nullptr, int timeoutMs = 120000);
    // True when `bytes` begin as a file of `format` does (PDF, RTF, the old
    // binary Word format, an OpenDocument text or a Word package); plain
    // text has no signature and always passes.
    static bool hasSignatureOf(const QByteArray& bytes, const QString& format);
    // Prints `input` on the default printer.
    static bool print(const QString& input, QString* error = nullptr, int timeoutMs = 120000);
};

}  // namespace vantor::office
