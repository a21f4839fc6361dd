#pragma once
// The animal details printout on the 200 x 280 page: heading, default
// picture, general block, health and notes, and the matings, diary and
// awards sections, each left out when it has nothing to print.

#include "foundation/MStockPrint.h"
#include "output/OutputData.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::ui {
class JobControl;
}

namespace vantor::output {

// The eight boxes of the printout window, by their index:
// 0 general, 1 health, 2 notes, 3 awards, 4 diary, 5 award comments,
// 6 matings, 7 image.
using PrintChoice = std::array<bool, 8>;

// What the printout of one animal shows, read from the register on the
// windows' thread before it is drawn beside it.
struct StockDetails {
    PrintChoice choice{};
    std::optional<AnimalRecord> animal;
    QString picture;                       // the default picture's file ("" for none or not asked for)
    QString sireName, damName;
    bool male = false;
    std::vector<MatingLine> matings;
    std::vector<QString> partners;         // each mating's other parent, by name
    std::vector<DiaryLine> diary;
    std::vector<AwardLine> awards;
};
StockDetails Read_Stock_Details(db::Database& db, long number, const PrintChoice& choice);

// Draws the printout (a job step for the picture, the blocks and each
// line of a section); returns early when the job is asked to stop. The
// picture is decoded here, at the size it is printed.
void Draw_Stock_Details(print::PrintSurface& p, const StockDetails& d, ui::JobControl& job);

// The whole job for the animal, drawn beside the window of `where` (busy
// meanwhile; Esc, its close and the end stop it, and nothing is printed
// then). Returns at once; `ended` runs on the windows' thread once the job
// has ended: false when it was not printed (a failure is said once to the
// user).
void Print_Stock_Details(print::PrintSurface& p, long number, const PrintChoice& choice,
                         const MStock::PrintoutJob& where = {}, std::function<void(bool printed)> ended = {});

// The parts, each continuing from the current position.
void Print_Detail_Line(print::PrintSurface& p, const QString& label1, const QString& value1, const QString& label2,
                       const QString& value2);
void Print_General(print::PrintSurface& p, const AnimalRecord& a, const QString& sireName, const QString& damName);
// The breeder row of the general block: "Breeder" and its value, and the
// genotype at the row's 12 points in the right column (from x 145), wrapped
// between genes onto further lines of that column as it needs. No genotype:
// the right column is empty.
void Print_Breeder_Genotype_Line(print::PrintSurface& p, const QString& breeder, const QString& genotype);
// The genotype in lines no wider than `width` in the current font, broken
// only between genes (a gene with an unknown second allele, "A _", stays whole).
QStringList Genotype_Lines(const print::PrintSurface& p, const QString& genotype, double width);
// The sections; each line is a step of the job.
void Print_Matings(print::PrintSurface& p, const StockDetails& d, ui::JobControl& job, qint64& step, qint64 steps);
void Print_Diary(print::PrintSurface& p, const StockDetails& d, ui::JobControl& job, qint64& step, qint64 steps);
void Print_Awards(print::PrintSurface& p, const StockDetails& d, bool comments, ui::JobControl& job, qint64& step,
                  qint64 steps);

// The text in a column PSize wide from PosX over one or two lines; true
// when it used the second line (the position is back on the first).
bool Print2LineWrap(print::PrintSurface& p, const QString& text, int posX, int pSize);
// The text ending at x rightPos, on the line.
void PrintRightJustify(print::PrintSurface& p, const QString& text, int rightPos);

// Widths of the columns that are cut to fit: the diary date runs up to
// the notes at x 21 and the mating partner up to the page frame.
inline constexpr int DiaryDateWidth = 19;
inline constexpr int MatingPartnerWidth = 135;

}  // namespace vantor::output
