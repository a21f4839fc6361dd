/*
 * Copies the empty template database to the target path and fills it with a generated register,
 * all inside one transaction that commits only at the end. Animals are inserted litter by litter
 * into Stock, and each one's row number, sex and birth day is kept in memory. A second pass over
 * those animals adds diary notes, show awards, matings and images. A single generator seeded from
 * the spec makes every choice, so adding, removing or reordering any draw changes every row after
 * it.
 */
#include "RegisterGenerator.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QFile>
#include <random>
#include <stdexcept>
#include <vector>

namespace vantor::bench {

namespace {

const char* const kBreeds[] = {"Netherland Dwarf", "Rex", "Dutch", "English Lop", "Holland Lop",
    "Lionhead", "Flemish Giant", "Havana", "Satin", "Polish", "Tan", "Himalayan"};
const char* const kColours[] = {"Agouti", "Black", "Blue", "Chocolate", "Lilac", "Castor",
    "Opal", "Chinchilla", "Siamese Sable", "Smoke Pearl", "Orange", "Fawn", "Black Otter",
    "Blue Otter", "Ruby Eyed White", "Broken Black", "Tortoiseshell", "Seal Point"};
const char* const kStatuses[] = {"Breeding", "Show", "Pet", "Sold", "Died", "Retired", "For Sale"};
const char* const kBreeders[] = {"Own Stud", "Greenacre Stud", "Hillside Rabbitry", "M. Carter",
    "J. Evans", "Oakfield", "Riverside", "S. Patel", "Thornbury", "Willowbank", "A. Novak",
    "K. O'Brien"};
const char* const kNameParts[] = {"Bramble", "Clover", "Thistle", "Hazel", "Juniper", "Maple",
    "Nutmeg", "Pepper", "Saffron", "Willow", "Bracken", "Rowan", "Fern", "Sorrel", "Tansy",
    "Yarrow", "Basil", "Cinder", "Dusk", "Ember"};
const char* const kAwards[] = {"1st", "2nd", "3rd", "Best in Show", "Best of Breed",
    "Best Opposite Sex", "Best Adult", "Best Young Stock", "Highly Commended"};

// Draws a uniform index from 0 to N-1, with N taken from the array's own size, so a list can grow
// without a count to keep in step; for the seven statuses the index is 0 to 6.
template <size_t N>
QString pick(std::mt19937& rng, const char* const (&list)[N])
{
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

// What the second pass needs from each inserted animal: its row number for the foreign keys, its
// sex for choosing parents and matings, and its birth day for dating its record-book rows.
struct Animal {
    qint64 number;
    bool male;
    QDate born;
};

}  // namespace

void generateRegister(const QString& templatePath, const QString& targetPath, const RegisterSpec& spec)
{
    // QFile::copy does not overwrite an existing file, so an earlier register at the target is
    // removed first.
    QFile::remove(targetPath);
    if (!QFile::copy(templatePath, targetPath))
        throw std::runtime_error("cannot copy the template database");
    // Owner read and write are set so the copied database can be written, whatever permissions the
    // template carried.
    QFile::setPermissions(targetPath, QFile::ReadOwner | QFile::WriteOwner);

    auto db = db::Database::open(targetPath);
    std::mt19937 rng(spec.seed);
    // chance(p) is true with probability p; between(lo, hi) includes both ends.
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    db::Transaction tx(*db);
    std::vector<Animal> animals;
    animals.reserve(spec.animals);
    // Founders are all born on this first day; each later litter moves it on by 0 to 3 days.
    QDate day(1990, 1, 1);
    const QString insert = QStringLiteral(
        "INSERT INTO Stock (Name, RingNo, Sex, \"Type\", Colour, Breeder, Status, Archive, DOB, DOD, "
        "Sire, Dam, Weight, Notes) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

    // Founders first, then litters from parents of earlier generations.
    const int founders = std::max(20, spec.animals / 50);
    // Founders are litters of one with no parents. With 10000 animals there are max(20, 200) = 200
    // founders, and with 500 there are 20.
    while (int(animals.size()) < spec.animals) {
        const bool founder = int(animals.size()) < founders;
        QVariant sire, dam;
        int litter = 1;
        QDate born = day;
        if (!founder) {
            // Parents from the recent part of the register, so generations stack up.
            const int window = std::min<int>(int(animals.size()), 400);
            const Animal* s = nullptr;
            const Animal* d = nullptr;
            // Past the founders the window holds at least 20 animals, so the index is valid. Up to
            // 20 draws look for a male and a female; a parent not found, or dropped by the 3%
            // chance, stays Null.
            for (int tries = 0; tries < 20 && (!s || !d); ++tries) {
                const Animal& a = animals[animals.size() - 1 - between(0, window - 1)];
                if (a.male && !s) s = &a;
                if (!a.male && !d) d = &a;
            }
            if (s && !chance(0.03)) sire = s->number;
            if (d && !chance(0.03)) dam = d->number;
            litter = between(1, 8);
            day = day.addDays(between(0, 3));
            born = day;
        }
        const QString breed = pick(rng, kBreeds);
        const QString colour = pick(rng, kColours);
        // "Own Stud" is chosen 60% of the time and can also come out of the list.
        const QString breeder = chance(0.6) ? QStringLiteral("Own Stud") : pick(rng, kBreeders);
        // A litter is cut short so the total never goes past spec.animals.
        for (int i = 0; i < litter && int(animals.size()) < spec.animals; ++i) {
            const bool male = chance(0.5);
            const bool archived = founder || chance(0.7);
            // The running count makes every name unique; the third animal ends in " 3".
            const QString name = pick(rng, kNameParts) + ' ' + pick(rng, kNameParts) + ' ' +
                                 QString::number(animals.size() + 1);
            // Only archived animals can get a death date, 40% of them, 200 to 3000 days after
            // birth.
            const QVariant dod = archived && chance(0.4) ? QVariant(born.addDays(between(200, 3000)).toString(Qt::ISODate)) : QVariant();
            // The values follow the 14 placeholders in order. The ring number is padded to at
            // least six digits, so the 42nd animal gets "R000042" and the millionth "R1000000".
            db->exec(insert, {name, QStringLiteral("R%1").arg(animals.size() + 1, 6, 10, QChar('0')),
                                 chance(0.97) ? (male ? spec.maleTerm : spec.femaleTerm) : QVariant(),
                                 breed, colour, breeder, pick(rng, kStatuses),
                                 archived ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 chance(0.95) ? QVariant(born.toString(Qt::ISODate)) : QVariant(), dod,
                                 sire, dam,
                                 chance(0.8) ? QVariant(between(80, 700) / 100.0) : QVariant(),
                                 chance(0.1) ? QVariant(QStringLiteral("Good type; steady temperament.")) : QVariant()});
            // The inserted row's id becomes the number that later litters use as Sire or Dam.
            animals.push_back({db->lastInsertRowId(), male, born});
        }
    }

    // Record books: some diary entries, show awards, matings and images.
    for (const Animal& a : animals) {
        if (chance(0.2))
            for (int i = between(1, 4); i > 0; --i)
                db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?,?,?)",
                         {a.number, a.born.addDays(between(10, 900)).toString(Qt::ISODate),
                          QStringLiteral("Weighed and checked; in good condition.")});
        if (chance(0.1))
            for (int i = between(1, 3); i > 0; --i)
                db->exec("INSERT INTO Awards (\"Number\", \"Date\", Venue, Judge, Award, NoEntered, NoShown, Stars) "
                         "VALUES (?,?,?,?,?,?,?,?)",
                         {a.number, a.born.addDays(between(120, 900)).toString(Qt::ISODate),
                          pick(rng, kBreeders) + " Club", pick(rng, kBreeders), pick(rng, kAwards),
                          QString::number(between(5, 60)), QString::number(between(5, 50)),
                          QString::number(between(0, 5))});
        if (!a.male && chance(0.15)) {
            // The mate is drawn from the whole register, and the birth date is set 31 days after
            // the mating.
            const Animal& mate = animals[between(0, int(animals.size()) - 1)];
            const QDate mated = a.born.addDays(between(150, 700));
            db->exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?,?,?,?)",
                     {mate.number, a.number, mated.toString(Qt::ISODate), mated.addDays(31).toString(Qt::ISODate)});
        }
        if (chance(0.03))
            db->exec("INSERT INTO Images (\"Number\", imageno, Caption, Comments, \"Default\", Path) VALUES (?,?,?,?,?,?)",
                     {a.number, 1, QStringLiteral("Show photo"), QString(), 1,
                      QStringLiteral("/home/breeder/Pictures/%1.jpg").arg(a.number)});
    }
    // The rows written above are committed here, at the end.
    tx.commit();
}

}  // namespace vantor::bench
