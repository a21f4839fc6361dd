#pragma once
// The record books of one animal on the open livestock database: diary
// entries (BreedNote), matings, show awards and pictures, and the writes
// the record-book windows make. Every write is one transaction; a row to
// amend or delete is found by its exact key, and a row that has gone away
// is reported as such with nothing changed.
//
// Dates are stored as ISO text; a null QDate is Null.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantor::records {

// What a write did.
enum class WriteStatus { Done, NotFound };

// ---- Diary (BreedNote) --------------------------------------------------------

struct DiaryRow {
    long number = 0;
    QDate date;
    long unique = 0;
    QString notes;
};

// The animal's entries by Date, then Unique (Null dates first).
std::vector<DiaryRow> diaryRows(db::Database& db, long number);

// The key an entry is known by on screen.
struct DiaryKey {
    QDate date;
    long unique = 0;
};

// The entry of this animal with exactly this key.
std::optional<DiaryRow> findDiaryEntry(db::Database& db, long number, const DiaryKey& key);

// New entry (no key) or amendment of `key`. An amendment whose date changed
// replaces the row (it gets a new Unique) in one transaction; with the same
// date the row is edited in place. NotFound when the amended row is gone.
WriteStatus saveDiaryEntry(db::Database& db, long number, const std::optional<DiaryKey>& key,
                           const QDate& date, const QString& notes);

// Deletes the entry with exactly this key; NotFound when it is gone.
WriteStatus deleteDiaryEntry(db::Database& db, long number, const DiaryKey& key);

// One entry for many animals, in one transaction; the number of rows written.
int addDiaryEntries(db::Database& db, const std::vector<long>& numbers, const QDate& date, const QString& notes);

// ---- Matings --------------------------------------------------------------

struct MatingRow {
    long unique = 0;
    std::optional<long> sire, dam;
    QDate matingDate, birthDate;
};

// The matings of a male (as Sire) or of a female (as Dam), by mating date,
// then Unique.
std::vector<MatingRow> matingRows(db::Database& db, long number, bool male);
std::optional<MatingRow> findMating(db::Database& db, long unique);

// The two diary entries that a new mating may write, one for each partner.
struct MatingDiary {
    long animal = 0;
    QString animalNotes;   // for the animal itself
    long partner = 0;
    QString partnerNotes;  // for the partner
};

// New mating (no unique) or amendment of `unique`, with the diary entries
// when given, all in one transaction. NotFound when the amended row is gone.
WriteStatus saveMating(db::Database& db, std::optional<long> unique, long sire, long dam,
                       const QDate& matingDate, const QDate& birthDate,
                       const std::optional<MatingDiary>& diary = std::nullopt);
WriteStatus deleteMating(db::Database& db, long unique);

// "Mated to <name>  - Due <date text>".
QString matingDiaryText(const QString& partnerName, const QString& birthDateText);

// ---- Awards -----------------------------------------------------------------

struct AwardRow {
    long number = 0;
    QDate date;
    long unique = 0;
    QString venue, secretary, judge, award, noEntered, noShown, comments;
    std::optional<QString> stars, ccStars;  // nullopt: Null
};

// The animal's awards by Date, then Unique.
std::vector<AwardRow> awardRows(db::Database& db, long number);

struct AwardKey {
    QDate date;
    long unique = 0;
};
std::optional<AwardRow> findAward(db::Database& db, long number, const AwardKey& key);

// New award (no key) or amendment of `key` (Number and Unique of `row` are
// not read). An amendment whose date changed replaces the row (new Unique)
// in one transaction; NotFound when the amended row is gone.
WriteStatus saveAward(db::Database& db, long number, const std::optional<AwardKey>& key, const AwardRow& row);
WriteStatus deleteAward(db::Database& db, long number, const AwardKey& key);

// A typed text longer than `length`: its first `length` characters, trimmed;
// a text within the limit stays as typed.
QString cutToLimit(const QString& text, int length);

// The secretaries of a club's earlier shows, latest entered first, each once
// (exact spelling); empty secretaries are passed over.
QStringList clubSecretaries(db::Database& db, const QString& club);

// True when leaving the award box copies the show points into the CC stars:
// points on, show points chosen, the award changed since the box got the
// focus, not empty, and (upper-cased) exactly one of the challenge words.
bool challengeRuleApplies(bool pointsOn, const QString& showPoints, const QString& award,
                          const QString& awardOnEntry);

// Sum of the leading numbers of the CC stars that are not Null.
int totalCcStars(const std::vector<AwardRow>& rows);

// The best-award list: the stored best award first (when not Null), then
// each distinct award text of the animal (exact comparison) in date order.
QStringList bestAwardChoices(const std::optional<QString>& current, const std::vector<AwardRow>& rows);

// Writes Stock.BestAward (its first 25 characters) of the animal.
void saveBestAward(db::Database& db, long number, const QString& text);
// The stored best award; nullopt for Null (or no such animal).
std::optional<QString> bestAwardOf(db::Database& db, long number);

// ---- Images ------------------------------------------------------------------

struct ImageRow {
    long number = 0;
    long imageno = 0;
    QString caption, comments, path;
    bool isDefault = false;
};

// The animal's pictures by imageno.
std::vector<ImageRow> imageRows(db::Database& db, long number);

// Saves a picture: a new one (imageno 0: it gets one more than the
// animal's highest number) or an amendment of row.imageno. The pictures
// listed in `undefault` lose their default mark in the same transaction.
// NotFound when the amended row is gone (nothing changes then). The
// imageno used is written back into `row`.
WriteStatus saveImage(db::Database& db, ImageRow& row, const std::vector<long>& undefault);
WriteStatus deleteImage(db::Database& db, long number, long imageno);

// ---- Animals ----------------------------------------------------------------

struct AnimalBrief {
    long number = 0;
    QString name;
    std::optional<QString> sex;  // nullopt: Null
};
std::optional<AnimalBrief> animalBrief(db::Database& db, long number);
// The current stock (Archive "No") of one sex that has a name, by name.
std::vector<AnimalBrief> currentStockOfSex(db::Database& db, const QString& sex);

// The leading number of a typed text as a number with its fraction
// ("12.6abc" gives 12.6; no digits give 0).
double leadingValue(const QString& text);
// Rounded to the nearest whole number, halves to the even one.
long roundHalfEven(double value);

}  // namespace vantor::records
