#pragma once
// The birth date report: the matings whose expected birth date lies in a
// range, one line each, on pages of the 200 x 280 scale with their own
// heading and column heads.

#include "foundation/MStockPrint.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::ui {
class JobControl;
}

namespace vantor::output {

void Print_Report_Header(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued);
void Print_Matings_Heading(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued);

// One line of the report, its parents' names looked up.
struct BirthDateLine {
    QDate birthDate, matingDate;
    QString dam, sire;
};

// The report's lines, read from the register file `path` on a connection
// of the job's own, in one read (a snapshot): the matings due from `from`
// to `to` by birth date, each parent by its name ("Not Found" for a number
// no animal has, nothing for none). Stops early, with what was read so
// far, when the job is asked to stop.
std::vector<BirthDateLine> Birth_Date_Lines(const QString& path, const QDate& from, const QDate& to,
                                            ui::JobControl& job);

// Draws the lines on the surface, a step each; returns early when the job
// is asked to stop.
void Draw_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to,
                            const std::vector<BirthDateLine>& lines, ui::JobControl& job);

// Prints the report as a job of `where` (the window busy, its line shown,
// Esc, its close and the end stopping it): the lines are read, then drawn,
// beside the windows' thread. Returns at once; `ended` runs on the windows'
// thread once the report has ended: false when nothing was printed (none
// due, stopped, failed). With no mating in the range says "No Details To
// Print" and prints nothing.
void Print_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to,
                             const MStock::PrintoutJob& where = {}, std::function<void(bool printed)> ended = {});

}  // namespace vantor::output
