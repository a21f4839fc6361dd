#pragma once
// The birth date report: the matings whose expected birth date lies in a
// range, one line each, on pages of the 200 x 280 scale with their own
// heading and column heads.

#include <QDate>
#include <QString>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::output {

void Print_Report_Header(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued);
void Print_Matings_Heading(print::PrintSurface& p, const QDate& from, const QDate& to, bool continued);

// Prints the report; with no mating in the range says "No Details To
// Print" and prints nothing. False when nothing was printed.
bool Print_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to);

}  // namespace vantor::output
