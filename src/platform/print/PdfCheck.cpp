#include "platform/print/PdfCheck.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

namespace vantor::print {

bool pdfIsWhole(QIODevice& file, QString* why)
{
    auto cutShort = [why] {
        if (why)
            *why = QStringLiteral("it was cut short");
        return false;
    };
    const qint64 size = file.size();
    if (!file.seek(0) || !file.read(5).startsWith("%PDF-")) {
        if (size < 5)
            return cutShort();
        if (why)
            *why = QStringLiteral("it is not a PDF file");
        return false;
    }
    // The trailer's last lines: "startxref", the offset, "%%EOF".
    constexpr qint64 kTail = 1024;
    if (!file.seek(std::max<qint64>(0, size - kTail)))
        return cutShort();
    const QByteArray tail = file.read(kTail);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0 || !tail.trimmed().endsWith("%%EOF"))
        return cutShort();
    bool ok = false;
    const qint64 xref = tail.mid(at + 9).split('%').first().trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= size || !file.seek(xref))
        return cutShort();
    const QByteArray table = file.read(64);
    static const QRegularExpression streamObject(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\b"));
    if (!table.startsWith("xref") && !streamObject.match(QString::fromLatin1(table)).hasMatch())
        return cutShort();
    return true;
}

}  // namespace vantor::print
