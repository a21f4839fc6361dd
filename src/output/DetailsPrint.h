#pragma once
// The animal details printout on the 200 x 280 page: heading, default
// picture, general block, health and notes, and the matings, diary and
// awards sections, each left out when it has nothing to print.

#include "output/OutputData.h"

#include <QString>
#include <QStringList>

#include <array>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::output {

// The eight boxes of the printout window, by their index:
// 0 general, 1 health, 2 notes, 3 awards, 4 diary, 5 award comments,
// 6 matings, 7 image.
using PrintChoice = std::array<bool, 8>;

// The whole job for the animal; false when it could not be printed (said
// once to the user).
bool Print_Stock_Details(print::PrintSurface& p, long number, const PrintChoice& choice);

// The parts, each continuing from the current position.
void Print_Detail_Line(print::PrintSurface& p, const QString& label1, const QString& value1, const QString& label2,
                       const QString& value2);
void Print_General(print::PrintSurface& p, const AnimalRecord& a);
// The breeder row of the general block: "Breeder" and its value, and the
// genotype at the row's 12 points in the right column (from x 145), wrapped
// between genes onto further lines of that column as it needs. No genotype:
// the right column is empty.
void Print_Breeder_Genotype_Line(print::PrintSurface& p, const QString& breeder, const QString& genotype);
// The genotype in lines no wider than `width` in the current font, broken
// only between genes (a gene with an unknown second allele, "A _", stays whole).
QStringList Genotype_Lines(const print::PrintSurface& p, const QString& genotype, double width);
void Print_Matings(print::PrintSurface& p, db::Database& db, const AnimalRecord& a);
void Print_Diary(print::PrintSurface& p, db::Database& db, long number);
void Print_Awards(print::PrintSurface& p, db::Database& db, long number, bool comments);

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
