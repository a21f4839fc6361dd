/*
 * Builds the birth date report in two stages. Birth_Date_Lines reads the matings due on its own
 * read-only connection and resolves parent numbers to names; Draw_Birth_Date_Report then lays them
 * out under headings, starting a new page once a line passes 272 on the 280 scale.
 * Print_Birth_Date_Report chains the two as background jobs: the read job's completion callback
 * starts the printout only when lines were read, and each outcome branch calls `ended`. Shared
 * pointers carry the lines and title line between callbacks, because the function returns before
 * either job ends, and the surface is captured by reference, so it must outlive both.
 */
#include "output/Reports.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "stock/Queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vantor::output {

namespace {

// Room for a heading's date: a short one, or one that keeps its four-digit
// year (a year outside 1941..2039).
constexpr int kHeadingDateWidth = 26;

QString shortDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

// The text is clipped to width without ending the line, so a row's columns share one line until
// printLine.
void cut(print::PrintSurface& p, double x, const QString& t, int width)
{
    p.setCurrentX(x);
    MStock::Print_Text_To_Width(p, t, width);
}

// Parents' names by number, each looked up once.
class Names {
public:
    explicit Names(db::Database& db) : db_(db) {}
    // A Null column, a number of zero or below, or any call before startup has finished gives an
    // empty name, and none of these is cached. An unknown number is cached as "Not Found", so each
    // missing number costs one query.
    QString of(const db::RowReader& row, int column)
    {
        if (row.isNull(column))
            return {};
        const long number = long(row.integer(column));
        if (!app().StartupDone || number <= 0)
            return {};
        auto it = names_.find(number);
        if (it == names_.end()) {
            const std::optional<QString> name = stock::nameOf(db_, number);
            it = names_.emplace(number, name ? *name : QStringLiteral("Not Found")).first;
        }
        return it->second;
    }

private:
    db::Database& db_;
    std::unordered_map<long, QString> names_;
};

// SQLite's progress handler: a statement still working (sorting the rows it
// found) is broken off when the job is asked to stop.
int stopStatement(void* job)
{
    // SQLite calls this every 10000 instructions (set in Birth_Date_Lines); a nonzero return
    // interrupts the running statement, which reaches Birth_Date_Lines as the DbError it catches.
    return static_cast<ui::JobControl*>(job)->stopRequested() ? 1 : 0;
}

}  // namespace

// A continued header first starts a new sheet. Page numbers are in the 200-wide scale, with the
// frame running from 16 down to 279.
void Print_Report_Header(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued)
{
    if (continued)
        p.newPage();
    p.setFontSize(24);
    p.setFontBold(true);
    p.setFontItalic(true);
    p.setFontUnderline(false);
    p.setCurrentX(0);
    p.setCurrentY(2);
    p.printLine(app().StudName);
    p.setDrawWidth(3);
    p.box(0, 16, 199, 279, QColor(Qt::black));
    p.setDrawWidth(2);
    p.setFontSize(16);
    p.setFontItalic(false);
    p.setCurrentX(2);
    p.setCurrentY(18);
    p.print(QStringLiteral("Birth Date Report"));
    p.setFontSize(12);
    p.setFontBold(false);
    p.setFontItalic(true);
    p.setCurrentX(110);
    p.print(QStringLiteral("From "));
    p.setFontBold(true);
    p.setFontItalic(false);
    MStock::Print_Text_To_Width(p, shortDate(from), kHeadingDateWidth);
    p.setFontBold(false);
    p.setFontItalic(true);
    // A date with its four-digit year runs past 140: "To" follows it.
    p.setCurrentX(std::max(140.0, p.currentX() + 2));
    p.print(QStringLiteral("To "));
    p.setFontBold(true);
    p.setFontItalic(false);
    MStock::Print_Text_To_Width(p, shortDate(to), kHeadingDateWidth);
    if (continued) {
        // "(Continued)" goes at 180, or just after the date when that date runs past it.
        p.setCurrentX(std::max(180.0, p.currentX() + 2));
        p.setFontSize(10);
        p.setFontBold(false);
        p.print(QStringLiteral("(Continued)"));
    }
    p.printLine();
    const double y = p.currentY() + 2;
    p.line(0, y, 199, y);
}

void Print_Matings_Heading(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued)
{
    Print_Report_Header(p, from, to, continued);
    p.setCurrentY(p.currentY() + 2);
    p.setFontSize(12);
    p.setFontBold(false);
    p.setFontItalic(true);
    // These x positions match the columns that Draw_Birth_Date_Report cuts each line into.
    const std::pair<double, QString> heads[] = {
        {2, QStringLiteral("Birth Date")}, {25, app().DamTerm}, {102, app().SireTerm}, {176, QStringLiteral("Mated Date")}};
    for (const auto& [x, t] : heads) {
        p.setCurrentX(x);
        p.print(t);
    }
    p.printLine();
    p.setCurrentY(p.currentY() + 2);
}

std::vector<BirthDateLine> Birth_Date_Lines(const QString& path, const QDate& from, const QDate& to,
                                            ui::JobControl& job)
{
    std::vector<BirthDateLine> lines;
    // The job reads on its own connection instead of the application's open database.
    const auto db = db::Database::open(path, /*readOnly=*/true);
    sqlite3_progress_handler(db->handle(), 10000, stopStatement, &job);
    // The count and the row query read in one transaction, so the progress total matches the rows
    // returned.
    db->beginRead();
    const QVariantList range{MStock::Date_To_Iso(from), MStock::Date_To_Iso(to)};
    Names names(*db);
    try {
        const qint64 total =
            db->scalar("SELECT COUNT(*) FROM Matings WHERE Birthdate >= ? AND Birthdate <= ?", range).toLongLong();
        db::RowReader row(*db,
                          "SELECT Sire, Dam, MatingDate, Birthdate FROM Matings WHERE Birthdate >= ? AND "
                          "Birthdate <= ? ORDER BY Birthdate, \"Unique\"",
                          range);
        while (!job.stopRequested() && row.next()) {
            // Column 1 is the dam and column 0 the sire, swapped here to follow the struct's field
            // order.
            lines.push_back({MStock::Iso_To_Date(row.text(3)), MStock::Iso_To_Date(row.text(2)), names.of(row, 1),
                             names.of(row, 0)});
            // The total is kept at least 1, so the progress maximum is never zero.
            job.setProgress(qint64(lines.size()), std::max<qint64>(total, 1));
        }
    } catch (const db::DbError&) {
        // After a stop, the lines read so far are dropped and an empty list is returned; any other
        // database error propagates.
        if (!job.stopRequested())
            throw;  // a statement broken off by the stop is no failure
        lines.clear();
    }
    // The handler is detached before the connection is released, so it can no longer reach the
    // job.
    sqlite3_progress_handler(db->handle(), 0, nullptr, nullptr);
    return lines;
}

void Draw_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to,
                            const std::vector<BirthDateLine>& lines, ui::JobControl& job)
{
    const qint64 total = qint64(lines.size());
    bool headed = false;
    QDate previous;
    for (qint64 i = 0; i < total; ++i) {
        // When the step reports a stop, drawing ends at once, without the final step.
        if (MStock::Printout_Step(job, i, total))
            return;
        const BirthDateLine& m = lines[std::size_t(i)];
        // The first line always gets a heading without a new page; later headings are continued
        // and start a new sheet.
        if (p.currentY() > 272 || !headed) {
            Print_Matings_Heading(p, from, to, headed);
            headed = true;
        }
        p.setFontSize(10);
        p.setFontBold(true);
        p.setFontItalic(false);
        // One extra unit separates groups of birth dates: for dates 1, 1, 2, the gap comes only
        // before the third line.
        if (previous.isValid() && m.birthDate != previous)
            p.setCurrentY(p.currentY() + 1);
        previous = m.birthDate;
        cut(p, 2, shortDate(m.birthDate), 20);
        cut(p, 25, m.dam, 75);
        cut(p, 102, m.sire, 73);
        cut(p, 176, shortDate(m.matingDate), 20);
        p.printLine();
    }
    // The last step reports the whole run as done.
    MStock::Printout_Step(job, total, total);
}

void Print_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to,
                             const MStock::PrintoutJob& where, std::function<void(bool printed)> ended)
{
    // Wraps `ended` so that an empty function can be passed.
    const auto finish = [ended](bool printed) {
        if (ended)
            ended(printed);
    };
    const QString path = data().openDatabase().path();
    auto lines = std::make_shared<std::vector<BirthDateLine>>();
    // A window without a status line shows the job's line in its title.
    auto titled = std::make_shared<std::optional<MStock::TitleLine>>();
    // A title line is made only when no status line is given but a window is, and it is dropped as
    // soon as the read ends.
    if (!where.show && where.window)
        titled->emplace(where.window->window());
    const bool started = ui::StartJob(
        {where.window, QStringLiteral("Reading the matings due"),
         where.show ? where.show : *titled ? (*titled)->show() : nullptr},
        [lines, path, from, to](ui::JobControl& job) { *lines = Birth_Date_Lines(path, from, to, job); },
        [&p, from, to, where, lines, titled, finish](ui::JobOutcome read, const QString& error) {
            titled->reset();
            if (read == ui::JobOutcome::Stopped) {
                finish(false);
                return;
            }
            if (read == ui::JobOutcome::Failed) {
                ui::MsgBox(error, ui::vbCritical);
                finish(false);
                return;
            }
            // An empty result here also covers a stop that cleared the lines during the read.
            if (lines->empty()) {
                ui::MsgBox(QStringLiteral("No Details To Print"), ui::vbExclamation, QStringLiteral("No Records"));
                finish(false);
                return;
            }
            MStock::PrintoutJob job = where;
            job.caption = QStringLiteral("Printing the birth date report");
            MStock::Run_Printout(
                p, job,
                [&p, from, to, lines](ui::JobControl& control) {
                    // The page is measured here, beside the window.
                    p.setOrientation(print::Orientation::Portrait);
                    MStock::Set_Printer_Scale(p);
                    MStock::Reset_Printer_Font(p);
                    // Starting below 272 means the first line would need a heading even without
                    // the headed flag.
                    p.setCurrentY(300);
                    Draw_Birth_Date_Report(p, from, to, *lines, control);
                },
                [finish](MStock::PrintoutEnd end) { finish(end == MStock::PrintoutEnd::Printed); });
        });
    // If the read job could not start, neither callback runs, so `ended` is called here.
    if (!started)
        finish(false);
}

}  // namespace vantor::output
