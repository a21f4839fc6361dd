#pragma once
// One row of each table of a livestock register, as the rest of the program
// sees it. A Null date is a null QDate; a Null number or weight is an empty
// optional; a Null text is a null QString.

#include <QDate>
#include <QString>

#include <optional>

namespace vantor::stock {

struct Animal {
    long Number = 0;
    QString Name, RingNo, Id2, Id3, Sex, Type, Colour, Breeder, Status, Archive;
    QDate DOB, DOD;
    std::optional<long> Sire, Dam;   // Null, or the parent's Number (below 1: no parent)
    QString GenoType;
    std::optional<double> Weight;
    QString Health, Notes, BestAward;

    long sireNo() const { return Sire && *Sire >= 1 ? *Sire : 0; }  // 0: no sire
    long damNo() const { return Dam && *Dam >= 1 ? *Dam : 0; }      // 0: no dam
};

struct DiaryEntry {      // table BreedNote
    long Number = 0;     // the animal
    QDate Date;
    long Unique = 0;
    QString Notes;
};

struct Mating {
    long Unique = 0;
    std::optional<long> Sire, Dam;
    QDate MatingDate, Birthdate;
};

struct Award {
    long Number = 0;     // the animal
    QDate Date;
    long Unique = 0;
    QString Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, Stars, CCStars;
};

struct ImageRow {        // table Images
    long Number = 0;     // the animal
    int imageno = 0;
    QString Caption, Comments;
    bool Default = false;
    QString Path;
};

struct GeneRow {         // table Genes
    long StockNo = 0;
    int Id = 0;
    int allele1 = 0, allele2 = 0;
};

}  // namespace vantor::stock
