#pragma once
// What the printouts and the statistics read of the register: one animal's
// record, its diary, matings and awards in their index order, the matings
// due in a range of birth dates, and the offspring of a sire or a dam. Each
// is one bound query on the open database.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace vantor::output {

// A text field: nullopt for Null.
using OptText = std::optional<QString>;

struct AnimalRecord {
    long number = 0;
    QString name;
    OptText ringNo, id2, id3, sex, type, colour, breeder, status, genoType, health, notes;
    QDate dob, dod;                 // null for Null
    std::optional<long> sire, dam;  // Null: nullopt
};
std::optional<AnimalRecord> animalRecord(db::Database& db, long number);

struct DiaryLine {
    QDate date;
    OptText notes;
};
std::vector<DiaryLine> diaryLines(db::Database& db, long number);

struct MatingLine {
    std::optional<long> sire, dam;
    QDate matingDate, birthDate;
};
// A male's matings (as sire) or a female's (as dam), by mating date.
std::vector<MatingLine> matingLines(db::Database& db, long number, bool male);
// Matings whose birth date lies from `from` to `to`, by birth date.
std::vector<MatingLine> matingsDue(db::Database& db, const QDate& from, const QDate& to);

struct AwardLine {
    QDate date;
    OptText venue, secretary, judge, award, noEntered, noShown, comments, stars, ccStars;
};
std::vector<AwardLine> awardLines(db::Database& db, long number);

}  // namespace vantor::output
