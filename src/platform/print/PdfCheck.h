#pragma once
// Whether a PDF file is whole. A PDF is read from its end: the trailer's
// "startxref" gives the offset of the cross-reference section, and "%%EOF"
// closes the file. A file cut short (a full disk, a writer that stopped
// half-way) or one that only begins as a PDF does has neither.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vantor::print {

// True when `file` (open for reading, seekable) begins with "%PDF-", ends in
// "startxref", an offset and "%%EOF", and the offset points at a
// cross-reference table ("xref") or a cross-reference stream object inside
// the file. `why`, when given, gets a short reason otherwise.
bool pdfIsWhole(QIODevice& file, QString* why = nullptr);

// True when the PDF `pdf` has a page: the root of its page tree (a
// dictionary of /Type /Pages without a /Parent; the last one in the file,
// as a later revision appends its own) has a /Count above 0. Where the
// count is not written out as a number, a page object (/Type /Page) will
// do. The objects are read where they stand in the file and inside its
// object streams (deflated, as PDF writers make them); the content of other
// streams is skipped, so text on a page cannot pass for a page. `why`, when
// given, gets "it has no page" otherwise.
bool pdfHasPages(const QByteArray& pdf, QString* why = nullptr);

}  // namespace vantor::print
