#pragma once
// Offspring and litter statistics: an animal's offspring read with one
// bound query, grouped into litters (equal date of birth, sire and dam),
// sorted by date of birth, and laid out as the summary grid or a breakdown
// by sex, breed, colour or status with totals and averages.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vantor::output {

struct OffspringRec {
    QDate DOB;  // null when not recorded
    QString Type, Colour, Status, Sex;  // "Unknown" when empty or Null
    long Dam = -1, Sire = -1;           // -1 when not recorded
};

struct LitterRec {
    QDate DOB;
    long Sire = -1, Dam = -1;
    int Count = 0, Females = 0, Males = 0;
};

// The offspring of the sire (sireNo not -1) or else of the dam.
std::vector<OffspringRec> Load_Offspring(db::Database& db, long sireNo, long damNo);

struct Litters {
    std::vector<LitterRec> litters;  // by date of birth, unknown dates first
    LitterRec total;                 // sums; Sire and Dam 0
};
Litters Load_Litter_Dates(const std::vector<OffspringRec>& offspring, const QString& femaleTerm, const QString& maleTerm);

// A grid as shown: the header row, then the body rows; bold rows marked.
struct StatsGrid {
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<bool> bold;
};

// The date cell of a litter: DOB in DateFormat, "Unknown" when not recorded.
QString litterDateText(const QDate& dob);

// Summary: Date, Number, females, males, the other parent (named through
// `nameOf`, empty when not recorded), and the "Total" row (bold).
StatsGrid Litter_Summary(const Litters& l, bool subjectIsSire, const std::function<QString(long)>& nameOf);

enum class Breakdown { Sex = 0, Breed = 1, Colour = 2, Status = 3 };
// Columns in the order their value is first met; "Average" and "Totals"
// (bold) rows below the litters.
StatsGrid Litter_Breakdown(const Litters& l, const std::vector<OffspringRec>& offspring, Breakdown by);

}  // namespace vantor::output
