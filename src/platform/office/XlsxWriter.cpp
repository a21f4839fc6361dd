#include "platform/office/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace vantor::office {

XlsxWriter::XlsxWriter(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo target(path_);
    tempPath_ = target.absoluteDir().filePath(
        QStringLiteral(".%1.%2.part").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray tmpDir = QFile::encodeName(target.absolutePath());
    lxw_workbook_options options{};
    // Each row goes to a temporary file as the next one begins: the
    // memory taken does not grow with the sheet.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    book_ = workbook_new_opt(QFile::encodeName(tempPath_).constData(), &options);
    if (book_)
        sheet_ = workbook_add_worksheet(book_, nullptr);
    if (!book_ || !sheet_)
        firstError_ = QStringLiteral("The workbook could not be started.");
}

XlsxWriter::~XlsxWriter()
{
    if (!closed_ && book_) {
        // A workbook never saved (a copy stopped, a failure) is let go
        // without writing it: the rows written so far are in the sheet's
        // temporary file, which the library leaves open when it frees the
        // workbook unwritten.
        if (sheet_ && sheet_->optimize_tmpfile) {
            std::fclose(sheet_->optimize_tmpfile);
            sheet_->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(book_);
        QFile::remove(tempPath_);
    }
}

lxw_format* XlsxWriter::formatFor(const XlsxCellFormat& f)
{
    if (!f.bold && f.fontSize <= 0 && !f.fill.isValid() && f.numberFormat.isEmpty())
        return nullptr;
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(f.bold)
                            .arg(f.fontSize)
                            .arg(f.fill.isValid() ? f.fill.name() : QString(), f.numberFormat);
    auto it = formats_.find(key);
    if (it != formats_.end())
        return *it;
    lxw_format* fmt = workbook_add_format(book_);
    if (f.bold)
        format_set_bold(fmt);
    if (f.fontSize > 0)
        format_set_font_size(fmt, f.fontSize);
    if (f.fill.isValid()) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, lxw_color_t((f.fill.red() << 16) | (f.fill.green() << 8) | f.fill.blue()));
    }
    if (!f.numberFormat.isEmpty())
        format_set_num_format(fmt, f.numberFormat.toUtf8().constData());
    formats_.insert(key, fmt);
    return fmt;
}

bool XlsxWriter::cellFits(int row, int column)
{
    if (!sheet_ || closed_)
        return false;
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns) {
        if (firstError_.isEmpty())
            firstError_ = QStringLiteral("The list does not fit on one worksheet.");
        return false;
    }
    return true;
}

void XlsxWriter::noteError(int rc)
{
    if (rc != LXW_NO_ERROR && firstError_.isEmpty())
        firstError_ =
            QStringLiteral("A cell could not be written: %1").arg(QString::fromUtf8(lxw_strerror(lxw_error(rc))));
}

void XlsxWriter::setText(int row, int column, const QString& text, const XlsxCellFormat& format)
{
    if (!cellFits(row, column))
        return;
    const QByteArray utf8 = text.left(MaxCellText).toUtf8();
    noteError(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), utf8.constData(), formatFor(format)));
}

bool XlsxWriter::setNumber(int row, int column, double value, const XlsxCellFormat& format)
{
    if (!std::isfinite(value))
        return false;
    if (cellFits(row, column))
        noteError(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value, formatFor(format)));
    return true;
}

bool XlsxWriter::setDate(int row, int column, const QDate& date, const XlsxCellFormat& format)
{
    // A spreadsheet counts days from 1900; the year has four digits.
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
        return false;
    if (!cellFits(row, column))
        return true;
    XlsxCellFormat shown = format;
    if (shown.numberFormat.isEmpty())
        shown.numberFormat = QStringLiteral("yyyy-mm-dd");
    lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0.0};
    noteError(worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(column), &when, formatFor(shown)));
    return true;
}

void XlsxWriter::setColumnWidth(int column, double width)
{
    if (!sheet_ || closed_ || column < 0 || column >= MaxColumns)
        return;
    worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, nullptr);
}

bool XlsxWriter::save(QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        QFile::remove(tempPath_);
        return false;
    };
    if (closed_)
        return fail(QStringLiteral("The workbook was already saved."));
    if (!book_)
        return fail(firstError_);
    closed_ = true;
    const lxw_error rc = workbook_close(book_);
    book_ = nullptr;
    if (!firstError_.isEmpty())
        return fail(firstError_);
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("The workbook \"%1\" could not be written: %2")
                        .arg(path_, QString::fromUtf8(lxw_strerror(rc))));
    if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(QStringLiteral("The workbook \"%1\" could not be written.").arg(path_));
    return true;
}

}  // namespace vantor::office
