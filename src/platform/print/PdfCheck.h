#pragma once
// Whether a PDF file is whole. A PDF is read from its end: the trailer's
// "startxref" gives the offset of the cross-reference section, and "%%EOF"
// closes the file. A file cut short (a full disk, a writer that stopped
// half-way) or one that only begins as a PDF does has neither.

#include <QString>

class QIODevice;

namespace vantor::print {

// True when `file` (open for reading, seekable) begins with "%PDF-", ends in
// "startxref", an offset and "%%EOF", and the offset points at a
// cross-reference table ("xref") or a cross-reference stream object inside
// the file. `why`, when given, gets a short reason otherwise.
bool pdfIsWhole(QIODevice& file, QString* why = nullptr);

}  // namespace vantor::print
