#include "output/Reports.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "output/OutputData.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageService.h"

namespace vantor::output {

namespace {

QString shortDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

void cut(print::PrintSurface& p, double x, const QString& t, int width)
{
    p.setCurrentX(x);
    MStock::Print_Text_To_Width(p, t, width);
}

QString name(const std::optional<long>& n)
{
    return n ? MStock::Get_Stock_Name(*n) : QString();
}

}  // namespace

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
    MStock::Print_Text_To_Width(p, shortDate(from), 20);
    p.setFontBold(false);
    p.setFontItalic(true);
    p.setCurrentX(140);
    p.print(QStringLiteral("To "));
    p.setFontBold(true);
    p.setFontItalic(false);
    MStock::Print_Text_To_Width(p, shortDate(to), 20);
    if (continued) {
        p.setCurrentX(180);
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
    const std::pair<double, QString> heads[] = {
        {2, QStringLiteral("Birth Date")}, {25, app().DamTerm}, {102, app().SireTerm}, {176, QStringLiteral("Mated Date")}};
    for (const auto& [x, t] : heads) {
        p.setCurrentX(x);
        p.print(t);
    }
    p.printLine();
    p.setCurrentY(p.currentY() + 2);
}

bool Print_Birth_Date_Report(print::PrintSurface& p, const QDate& from, const QDate& to)
{
    p.setOrientation(print::Orientation::Portrait);
    MStock::Set_Printer_Scale(p);
    MStock::Reset_Printer_Font(p);
    p.setCurrentY(300);
    bool headed = false;
    QDate previous;
    for (const MatingLine& m : matingsDue(data().openDatabase(), from, to)) {
        if (p.currentY() > 272 || !headed) {
            Print_Matings_Heading(p, from, to, headed);
            headed = true;
        }
        p.setFontSize(10);
        p.setFontBold(true);
        p.setFontItalic(false);
        if (previous.isValid() && m.birthDate != previous)
            p.setCurrentY(p.currentY() + 1);
        previous = m.birthDate;
        cut(p, 2, shortDate(m.birthDate), 20);
        cut(p, 25, name(m.dam), 75);
        cut(p, 102, name(m.sire), 73);
        cut(p, 176, shortDate(m.matingDate), 20);
        p.printLine();
        ui::DoEvents();
    }
    if (!headed) {
        ui::MsgBox(QStringLiteral("No Details To Print"), ui::vbExclamation, QStringLiteral("No Records"));
        p.killDoc();
        return false;
    }
    return MStock::End_Print_Job(p);
}

}  // namespace vantor::output
