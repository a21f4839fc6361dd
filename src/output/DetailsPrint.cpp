/*
 * Prints one animal's details page. Read_Stock_Details gathers the record and the sections the
 * PrintChoice flags ask for, and Draw_Stock_Details lays them out on a PrintSurface in a fixed
 * order: heading, picture, general rows, health, notes, matings, diary, awards.
 * Print_Stock_Details runs the drawing as a printout job. The list sections share one step counter
 * through Printout_Step, and a true result ends the section at once. Each helper sets its own font
 * before printing, since the surface keeps font state between calls.
 */
#include "output/DetailsPrint.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/LongJob.h"

#include <cmath>
#include <memory>

namespace vantor::output {

namespace {

// An absent value prints as an empty string.
QString text(const OptText& t)
{
    return t.value_or(QString());
}

QString shortDate(const QDate& d)
{
    return MStock::Short_Year_Date(MStock::Format_Date(d));
}

// Draws the rule 2 units below the current y, from x 0 to 199, without moving the print position.
void rule(print::PrintSurface& p)
{
    const double y = p.currentY() + 2;
    p.line(0, y, 199, y);
}

// Font for the rows of the list sections: 10 pt, bold, upright.
void rowFont(print::PrintSurface& p)
{
    p.setFontSize(10);
    p.setFontBold(true);
    p.setFontItalic(false);
}

void at(print::PrintSurface& p, double x, const QString& t)
{
    p.setCurrentX(x);
    p.print(t);
}

// Sets x, then leaves fitting the text within `width` to Print_Text_To_Width.
void cut(print::PrintSurface& p, double x, const QString& t, int width)
{
    p.setCurrentX(x);
    MStock::Print_Text_To_Width(p, t, width);
}

// Section title: a new page when low, 1 unit down, the title at 12 pt bold italic.
void sectionTitle(print::PrintSurface& p, const QString& title, bool endLine)
{
    if (p.currentY() > MStock::LowPageThreshold)
        MStock::Print_Page_Heading(p, true);
    p.setCurrentY(p.currentY() + 1);
    p.setFontSize(12);
    p.setFontBold(true);
    p.setFontItalic(true);
    p.setCurrentX(2);
    if (endLine)
        p.printLine(title);
    else
        p.print(title);
}

void headFont(print::PrintSurface& p)
{
    p.setFontSize(10);
    p.setFontBold(false);
    p.setFontItalic(true);
}

// With no parent number there is no lookup and the name is empty.
QString parentName(const std::optional<long>& n)
{
    return n ? MStock::Get_Stock_Name(*n) : QString();
}

// The left half of a detail row: the label in italics, the value in bold
// from x 21, shrunk (down to 8 points) to stay within 99 units; the row's
// 12-point plain font is set again for the right half.
void printDetailLeft(print::PrintSurface& p, const QString& label, const QString& value)
{
    p.setFontItalic(true);
    p.setFontSize(12);
    p.setFontBold(false);
    at(p, 2, label);
    p.setCurrentX(21);
    p.setFontBold(true);
    // The value shrinks one point at a time and stops at 8 pt even if it is still 99 units wide or
    // more. For example, a 12 pt value too wide at 12 and 11 but not at 10 prints at 10.
    while (p.textWidth(value) >= 99 && p.fontSize() != 8)
        p.setFontSize(p.fontSize() - 1);
    p.print(value);
    p.setFontSize(12);
    p.setFontBold(false);
}

}  // namespace

// Prints one two-column detail row: the left half through printDetailLeft, label2 at x 120 and
// value2 in bold from x 145. The row is skipped entirely when both values are empty, so its labels
// never print alone.
void Print_Detail_Line(print::PrintSurface& p, const QString& label1, const QString& value1, const QString& label2,
                       const QString& value2)
{
    if (value1.isEmpty() && value2.isEmpty())
        return;
    printDetailLeft(p, label1, value1);
    at(p, 120, label2);
    p.setCurrentX(145);
    p.setFontBold(true);
    // The right value's limit is what remains of the page width after x 145, so it depends on the
    // surface's scale.
    while (p.textWidth(value2) >= p.scaleWidth() - 145 && p.fontSize() != 8)
        p.setFontSize(p.fontSize() - 1);
    p.printLine(value2);
    p.setFontSize(12);
}

void Print_General(print::PrintSurface& p, const AnimalRecord& a, const QString& sireName, const QString& damName)
{
    const AppState& s = app();
    p.setCurrentY(p.currentY() + 1);
    Print_Detail_Line(p, QStringLiteral("Breed"), text(a.type), s.IdLabel1, text(a.ringNo));
    // With no second identifier label, colour and sex share one row; otherwise sex sits beside id2
    // and colour beside id3.
    if (s.IdLabel2.isEmpty()) {
        Print_Detail_Line(p, s.ColourTerm, text(a.colour), QStringLiteral("Sex"), text(a.sex));
    } else {
        Print_Detail_Line(p, QStringLiteral("Sex"), text(a.sex), s.IdLabel2, text(a.id2));
        // Without a third identifier the colour row has no right-hand column.
        Print_Detail_Line(p, s.ColourTerm, text(a.colour), s.IdLabel3.isEmpty() ? QString() : s.IdLabel3,
                          s.IdLabel3.isEmpty() ? QString() : text(a.id3));
    }
    // Keeps the y of the sire and birth-date row, so a date of death can be printed back onto that
    // same row after the row has moved y on.
    const double noted = p.currentY();
    Print_Detail_Line(p, s.SireTerm.trimmed(), sireName, QStringLiteral("Date of Birth"),
                      MStock::Format_Date(a.dob));
    // "To" and the date of death go at x 168, to the right of the date of birth at 145; their
    // printLine ends that row again.
    if (a.dod.isValid()) {
        p.setCurrentY(noted);
        p.setFontSize(12);
        p.setFontItalic(true);
        p.setFontBold(false);
        at(p, 168, QStringLiteral("To "));
        p.setFontBold(true);
        p.printLine(MStock::Format_Date(a.dod));
    }
    Print_Detail_Line(p, s.DamTerm.trimmed(), damName, QStringLiteral("Status"), text(a.status));
    Print_Breeder_Genotype_Line(p, text(a.breeder), text(a.genoType));
    rule(p);
}

// Packs genes greedily into lines no wider than `width`. Example: "Aa Bb _ Cc" gives the genes
// "Aa", "Bb _" and "Cc", and each joins the current line while the joined text still fits. A gene
// wider than `width` gets a line of its own and is not broken. A leading "_" has no gene before it
// and stays a gene by itself.
QStringList Genotype_Lines(const print::PrintSurface& p, const QString& genotype, double width)
{
    // Genes are separated by one blank; an unknown second allele is written
    // " _", so a lone "_" belongs to the gene before it.
    QStringList genes;
    for (const QString& part : genotype.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("_") && !genes.isEmpty())
            genes.last() += QStringLiteral(" _");
        else
            genes << part;
    }
    QStringList lines;
    for (const QString& gene : genes) {
        const QString joined = lines.isEmpty() ? QString() : lines.last() + QLatin1Char(' ') + gene;
        if (!lines.isEmpty() && p.textWidth(joined) <= width)
            lines.last() = joined;
        else
            lines << gene;
    }
    return lines;
}

void Print_Breeder_Genotype_Line(print::PrintSurface& p, const QString& breeder, const QString& genotype)
{
    // With a blank genotype the row holds the breeder alone, and it is skipped when the breeder is
    // empty too.
    if (genotype.trimmed().isEmpty()) {
        Print_Detail_Line(p, QStringLiteral("Breeder"), breeder, QString(), QString());
        return;
    }
    // The genotype is printed whole at the row's size, wrapped between genes
    // within its column, rather than shrunk: it is read symbol by symbol.
    printDetailLeft(p, QStringLiteral("Breeder"), breeder);
    at(p, 120, QStringLiteral("Genotype"));
    p.setFontBold(true);
    // One unit narrower than the column from x 145 to the page edge.
    const double width = p.scaleWidth() - 145 - 1;
    for (const QString& line : Genotype_Lines(p, genotype, width)) {
        p.setCurrentX(145);
        p.printLine(line);
    }
}

// d.partners is filled with one name per mating, in the same order, so index i pairs each mating
// with its partner. The partner column shows dams for a male and sires otherwise.
void Print_Matings(print::PrintSurface& p, const StockDetails& d, ui::JobControl& job, qint64& step, qint64 steps)
{
    const bool male = d.male;
    bool headed = false;
    for (std::size_t i = 0; i < d.matings.size(); ++i) {
        // One step per row, counted before it prints, so a stop ends the section between rows.
        if (MStock::Printout_Step(job, step++, steps))
            return;
        const MatingLine& m = d.matings[i];
        // The heading prints above the first row and again once y passes 274.
        if (!headed || p.currentY() > 274) {
            sectionTitle(p, QStringLiteral("Matings"), true);
            headFont(p);
            at(p, 2, QStringLiteral("Mating Date"));
            at(p, 32, QStringLiteral("Birth Date"));
            at(p, 62, male ? app().DamTerm : app().SireTerm);
            p.printLine();
            p.setCurrentY(p.currentY() + 1);
            headed = true;
        }
        rowFont(p);
        cut(p, 2, shortDate(m.matingDate), 20);
        cut(p, 32, shortDate(m.birthDate), 20);
        cut(p, 62, d.partners[i], MatingPartnerWidth);
        p.printLine();
    }
    if (headed)
        rule(p);
}

void Print_Diary(print::PrintSurface& p, const StockDetails& details, ui::JobControl& job, qint64& step, qint64 steps)
{
    bool headed = false;
    for (const DiaryLine& d : details.diary) {
        if (MStock::Printout_Step(job, step++, steps))
            return;
        if (!headed || p.currentY() > 274) {
            sectionTitle(p, QStringLiteral("Diary"), true);
            p.setCurrentY(p.currentY() + 1);
            headed = true;
        }
        rowFont(p);
        cut(p, 2, MStock::Format_Date(d.date), DiaryDateWidth);
        // Notes print only under a valid date and only when they are not blank.
        if (d.date.isValid() && d.notes && !d.notes->trimmed().isEmpty())
            MStock::Print_Wrapped_Field(p, QString(), *d.notes);
        else
            p.printLine();  // an entry without notes still ends its line
        p.setCurrentY(p.currentY() + 1);
    }
    if (headed)
        rule(p);
}

void Print_Awards(print::PrintSurface& p, const StockDetails& d, bool comments, ui::JobControl& job, qint64& step,
                  qint64 steps)
{
    // With points on, the venue column narrows from 68 to 63 units to leave room for the points
    // figure right-justified at 87.
    const bool points = app().PointsOn;
    const int venueWidth = points ? 63 : 68;
    bool headed = false;
    for (const AwardLine& a : d.awards) {
        if (MStock::Printout_Step(job, step++, steps))
            return;
        if (!headed || p.currentY() > 273) {
            sectionTitle(p, QStringLiteral("Awards"), false);
            headFont(p);
            // The points name also goes above the column heads, right-justified at 197 on the
            // title's line.
            if (points)
                PrintRightJustify(p, app().PointsName, 197);
            p.setFontSize(12);
            p.printLine();
            headFont(p);
            at(p, 2, QStringLiteral("Date"));
            at(p, 18, QStringLiteral("Club"));
            if (points)
                PrintRightJustify(p, app().PointsName, 87);
            at(p, 90, QStringLiteral("Judge/Secretary"));
            PrintRightJustify(p, QStringLiteral("Entered"), 136);
            PrintRightJustify(p, QStringLiteral("Shown"), 148);
            at(p, 150, QStringLiteral("Award"));
            if (points)
                PrintRightJustify(p, QStringLiteral("Awarded"), 197);
            p.printLine();
            p.setCurrentY(p.currentY() + 1);
            headed = true;
        }
        rowFont(p);
        // Set when the venue or award wraps or a secretary prints under the judge, so that one
        // extra printLine makes room for the second line.
        bool second = false;
        cut(p, 2, shortDate(a.date), 17);
        second |= Print2LineWrap(p, text(a.venue), 18, venueWidth);
        if (points && a.stars)
            PrintRightJustify(p, *a.stars, 87);
        if (a.judge)
            cut(p, 90, *a.judge, 44);
        // The secretary prints on the next line at x 90, and y is restored so the remaining
        // columns stay on the first line.
        if (a.secretary && !a.secretary->isEmpty()) {
            const double y = p.currentY();
            p.printLine();
            cut(p, 90, *a.secretary, 44);
            p.setCurrentY(y);
            second = true;
        }
        // Counts print only when Leading_Number gives a non-zero value.
        if (a.noEntered && MStock::Leading_Number(*a.noEntered) != 0)
            PrintRightJustify(p, *a.noEntered, 136);
        if (a.noShown && MStock::Leading_Number(*a.noShown) != 0)
            PrintRightJustify(p, *a.noShown, 148);
        second |= Print2LineWrap(p, text(a.award), 150, 48);
        if (points && a.ccStars)
            PrintRightJustify(p, *a.ccStars, 197);
        p.printLine();
        if (second)
            p.printLine();
        if (comments && a.comments && !a.comments->trimmed().isEmpty())
            MStock::Print_Wrapped_Field(p, QString(), *a.comments);
        p.setCurrentY(p.currentY() + 1);
    }
    if (headed)
        rule(p);
}

// Prints text in at most two lines of `pSize` width at x `posX`, and returns whether it used two.
// Returns false when the trimmed text fits. Otherwise a blank is appended so the last word can
// also end at a blank, and the longest blank-ended prefix that fits becomes line one. When not
// even the first word fits, line one is cut character by character. The rest goes on the next line
// through Print_Text_To_Width, and y returns to the first line so the caller can print further
// columns there.
bool Print2LineWrap(print::PrintSurface& p, const QString& textIn, int posX, int pSize)
{
    QString t = textIn.trimmed();
    p.setCurrentX(posX);
    if (p.textWidth(t) <= pSize) {
        p.print(t);
        return false;
    }
    t += ' ';
    int accepted = -1;
    for (int from = 0;;) {
        const int blank = t.indexOf(' ', from);
        if (blank < 0 || p.textWidth(t.left(blank)) > pSize)
            break;
        accepted = blank;
        from = blank + 1;
    }
    // Rounded, so the y restored at the end is the first line's y to the nearest unit.
    const double noted = std::nearbyint(p.currentY());
    QString rest;
    if (accepted < 0) {
        int n = 0;
        while (n < t.size() && p.textWidth(t.left(n + 1)) <= pSize)
            ++n;
        p.printLine(t.left(n));
        rest = t.mid(n);
    } else {
        p.printLine(t.left(accepted));
        rest = t.mid(accepted + 1);
    }
    p.setCurrentX(posX);
    MStock::Print_Text_To_Width(p, rest, pSize);
    p.setCurrentY(noted);
    return true;
}

// Right-justifies text by starting it at rightPos minus its rounded width, so it ends at rightPos.
// A negative width counts as 0.
void PrintRightJustify(print::PrintSurface& p, const QString& t, int rightPos)
{
    double w = std::nearbyint(p.textWidth(t));
    if (w < 0)
        w = 0;
    p.setCurrentX(rightPos - w);
    p.print(t);
}

// Which sections are read follows the choice flags: 0 is the general rows with parent names, 3
// awards, 4 diary, 6 matings, 7 picture. With no animal, only the choice is set, and drawing
// prints just the page heading.
StockDetails Read_Stock_Details(db::Database& db, long number, const PrintChoice& c)
{
    StockDetails d;
    d.choice = c;
    d.animal = animalRecord(db, number);
    if (!d.animal)
        return d;
    const AnimalRecord& a = *d.animal;
    if (c[7])
        d.picture = MStock::Get_Default_Image_Path(a.number);
    if (c[0]) {
        d.sireName = parentName(a.sire);
        d.damName = parentName(a.dam);
    }
    // Matings are read only when the sex is known. The animal counts as male only when its sex
    // equals MaleTerm exactly.
    if (c[6] && a.sex) {
        d.male = *a.sex == app().MaleTerm;
        d.matings = matingLines(db, a.number, d.male);
        for (const MatingLine& m : d.matings)
            d.partners.push_back(parentName(d.male ? m.dam : m.sire));
    }
    if (c[4])
        d.diary = diaryLines(db, a.number);
    if (c[3])
        d.awards = awardLines(db, a.number);
    return d;
}

void Draw_Stock_Details(print::PrintSurface& p, const StockDetails& d, ui::JobControl& job)
{
    const PrintChoice& c = d.choice;
    // Example: 3 matings, 2 diary lines and 5 awards give 10 lines. With a picture that makes 12
    // picture steps and 24 steps in all: step 0 for the heading, 1 to 12 for the picture, 13
    // before the general rows, then one step per list row.
    const qint64 lines = qint64(d.matings.size() + d.diary.size() + d.awards.size());
    // The picture's decode takes the time (a scan, seconds): it counts for as
    // much as the rest, its steps passed as it is read.
    const qint64 pictureSteps = d.animal && !d.picture.isEmpty() ? lines + 2 : 0;
    const qint64 steps = 2 + lines + pictureSteps;
    qint64 step = 0;
    if (MStock::Printout_Step(job, step++, steps))
        return;
    MStock::Print_Page_Heading(p, false);
    if (d.animal) {
        const AnimalRecord& a = *d.animal;
        if (!d.picture.isEmpty())
            MStock::Print_Picture(p, d.picture, 60, -1, -1, &job.stopFlag(),
                                  MStock::Printout_Part(job, step, pictureSteps, steps));
        step += pictureSteps;
        if (MStock::Printout_Step(job, step++, steps))
            return;
        if (c[0])
            Print_General(p, a, d.sireName, d.damName);
        if (c[1] && a.health) {
            p.setCurrentY(p.currentY() + 1);
            MStock::Print_Wrapped_Field(p, QStringLiteral("Health"), *a.health);
            rule(p);
        }
        if (c[2] && a.notes) {
            p.setCurrentY(p.currentY() + 1);
            MStock::Print_Wrapped_Field(p, QStringLiteral("Notes"), *a.notes);
            rule(p);
        }
        if (c[6])
            Print_Matings(p, d, job, step, steps);
        if (c[4])
            Print_Diary(p, d, job, step, steps);
        if (c[3])
            Print_Awards(p, d, c[5], job, step, steps);
    }
    // Reports the job as complete with step equal to steps. Its result is not needed here.
    MStock::Printout_Step(job, steps, steps);
}

void Print_Stock_Details(print::PrintSurface& p, long number, const PrintChoice& c, const MStock::PrintoutJob& where,
                         std::function<void(bool printed)> ended)
{
    // The details are read before the job runs. The shared pointer keeps them alive for as long as
    // the drawing lambda holds it.
    auto d = std::make_shared<const StockDetails>(Read_Stock_Details(data().openDatabase(), number, c));
    MStock::PrintoutJob job = where;
    // A caller's caption is kept, and only an empty one gets the default.
    if (job.caption.isEmpty())
        job.caption = QStringLiteral("Printing the details");
    MStock::Run_Printout(
        p, job,
        [&p, d](ui::JobControl& control) {
            // The page is measured here, beside the window.
            p.setOrientation(print::Orientation::Portrait);
            // Font and scale are reset before drawing, so the layout's units and sizes start the
            // same on every run.
            MStock::Reset_Printer_Font(p);
            MStock::Set_Printer_Scale(p);
            Draw_Stock_Details(p, *d, control);
        },
        [ended = std::move(ended)](MStock::PrintoutEnd end) {
            // The callback may be empty, and it is told true only when the job ended as Printed.
            if (ended)
                ended(end == MStock::PrintoutEnd::Printed);
        });
}

}  // namespace vantor::output
