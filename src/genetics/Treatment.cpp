/*
 * Fills in an animal's genotype from its stored genes, its colour, its parents and its offspring,
 * saving to the Genes and Stock tables. The helpers share two genotype buffers in the context:
 * loadGenes refills work from the Genes table and copies each gene it reads into cur, and curText
 * renders cur, so each examination sets cur before taking its old and new texts. Treatment::run
 * steps through resumable phases and returns false whenever it needs an answer or must show a
 * message; the caller answers through answerColour or answerUpdate and calls run again until it
 * returns true.
 */
#include "genetics/Treatment.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/MGenes.h"
#include "platform/db/Database.h"
#include "stock/Queries.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace vantor::genetics {

// matchColour 0 keys on the colour alone; otherwise on colour and breed with trailing spaces
// trimmed, so Black with an empty breed stays Black.
QString colourKeyOf(const QString& colour, const QString& breed, int matchColour)
{
    if (matchColour == 0)
        return colour;
    QString key = colour + QLatin1Char(' ') + breed;
    while (!key.isEmpty() && key.back() == QLatin1Char(' '))
        key.chop(1);
    return key;
}

namespace treatment {

namespace {

bool homozygousKnown(const AllelePair& p) { return p.Allele1 != 0 && p.Allele1 == p.Allele2; }

// Places allele `a` in the animal's pair; false on a conflict.
bool requireAllele(AllelePair& pair, std::uint8_t a)
{
    // A pair that already holds the allele is left as it is; otherwise the first unknown slot
    // takes it. (1,0) needing 2 becomes (1,2); (1,2) needing 3 is a conflict.
    if (pair.Allele1 == a || pair.Allele2 == a)
        return true;
    if (pair.Allele1 == 0) {
        pair.Allele1 = a;
        return true;
    }
    if (pair.Allele2 == 0) {
        pair.Allele2 = a;
        return true;
    }
    return false;
}

struct Parents {
    long sire = 0, dam = 0;
};

Parents parentsOf(db::Database& db, long number)
{
    Parents p;
    const db::Snapshot s =
        db.query(QStringLiteral("SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?"), {qlonglong(number)});
    // An animal not in Stock has no parents, and a null or negative parent number becomes 0, which
    // loadGenes reads as no animal.
    if (s.recordCount() == 0)
        return p;
    const QVariant sire = s.field(0), dam = s.field(1);
    p.sire = sire.isNull() ? 0 : std::max(0L, long(sire.toLongLong()));
    p.dam = dam.isNull() ? 0 : std::max(0L, long(dam.toLongLong()));
    return p;
}

QString conflictNote(const Definition& d, const std::array<bool, MaxGenes>& conflicts)
{
    QStringList names;
    for (int g = 0; g <= d.LastGene(); ++g)
        if (conflicts[std::size_t(g)])
            names << d.GeneTable[std::size_t(g)].Name;
    if (names.isEmpty())
        return {};
    // Empty when no gene conflicted; otherwise the gene names are joined with "and".
    return QStringLiteral("\r\nIgnored Conflicts Found on ") + names.join(QStringLiteral(" and ")) +
           QStringLiteral("\r\n");
}

// Renders cur, not work.
QString curText(const TreatmentContext& c) { return MGenes::genotypeText(*c.def, *c.cur); }

// Writes the genotype text into the animal's Stock row. Through the main
// window's record control when asked and the control is free, leaving it
// on the animal with the record display's skip-once guards taken;
// otherwise directly.
void writeGenotypeText(TreatmentContext& c, long number, const QString& text)
{
    if (c.throughRecordControl) {
        db::DataControl& stock = data().Stock;
        // The control is used only when it is open on this same database and has no edit in
        // progress.
        const bool controlFree = stock.isOpen() && stock.database().get() == c.db &&
                                 stock.recordset().editMode() == db::Recordset::EditMode::None;
        if (controlFree) {
            AppState& a = app();
            // Restores both flags on every way out of this block, the no-match return included.
            struct GuardReset {
                ~GuardReset()
                {
                    app().RepositionEnabled = true;
                    app().ValidateEnabled = true;
                }
            } reset;
            db::Recordset& rs = stock.recordset();
            a.RepositionEnabled = false;
            a.ValidateEnabled = false;
            if (rs.index().compare(QLatin1String("NumberKey"), Qt::CaseInsensitive) != 0)
                rs.setIndex(QStringLiteral("NumberKey"));
            a.RepositionEnabled = false;
            a.ValidateEnabled = false;
            rs.seek(QStringLiteral("="), qlonglong(number));
            // With no Stock row of that number nothing is written, and the direct update below is
            // not tried.
            if (rs.noMatch())
                return;
            rs.edit();
            rs.setField(QStringLiteral("GenoType"), text);
            rs.update();
            return;
        }
    }
    // Used when the record control is not asked for or is busy.
    c.db->exec(QStringLiteral("UPDATE Stock SET GenoType = ? WHERE \"Number\" = ?"), {text, qlonglong(number)});
}

}  // namespace

bool loadGenes(TreatmentContext& c, long stockNo)
{
    Genotype& work = *c.work;
    // work starts all unknown, so a gene without a row stays unknown; cur keeps its old value for
    // such a gene.
    work = Genotype{};
    // Numbers below 1 stand for no animal, and nothing is read.
    if (stockNo < 1)
        return false;
    const Definition& d = *c.def;
    const db::Snapshot rows = c.db->query(
        QStringLiteral("SELECT Id, allele1, allele2 FROM Genes WHERE StockNo = ? ORDER BY Id"), {qlonglong(stockNo)});
    bool read = false;
    QStringList unknown;
    for (const QVariantList& row : rows.rows()) {
        const int id = row.value(0).toInt();
        const int g = d.geneIndexOfId(id);
        if (g < 0) {
            // Kept in the table (another definition may know it) and named below.
            unknown << QString::number(id);
            continue;
        }
        const AllelePair p{std::uint8_t(row.value(1).toInt()), std::uint8_t(row.value(2).toInt())};
        work[std::size_t(g)] = p;
        (*c.cur)[std::size_t(g)] = p;
        // Set by any row of a gene the definition knows; the result tells whether the animal has
        // any such stored gene.
        read = true;
    }
    if (!unknown.isEmpty()) {
        // One message for the whole reading, naming each number and the animal.
        QString animal = stock::nameOf(*c.db, stockNo).value_or(QString());
        if (animal.isEmpty())
            animal = QStringLiteral("animal number ") + QString::number(stockNo);
        const QString text = QStringLiteral("Unknown Gene Number ") + unknown.join(QStringLiteral(", ")) +
                             QStringLiteral(" in the genes of ") + animal;
        // Told at once through the callback, or queued so that run stops on it.
        if (c.tellUnknownGenes)
            c.tellUnknownGenes(stockNo, text);
        else
            c.unknownGenes.emplace_back(stockNo, text);
    }
    return read;
}

void saveGenes(TreatmentContext& c, long stockNo)
{
    const Definition& d = *c.def;
    db::Database& db = *c.db;
    {
        db::Transaction t(db);
        for (int g = 0; g <= d.LastGene(); ++g) {
            // Pairs are stored ordered; a pair that is not known removes the gene's row instead of
            // storing zeros.
            const AllelePair p = MGenes::ordered((*c.work)[std::size_t(g)]);
            const int id = d.GeneTable[std::size_t(g)].ID;
            if (p.known())
                db.exec(QStringLiteral("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?) "
                                       "ON CONFLICT (StockNo, Id) DO UPDATE SET allele1 = excluded.allele1, "
                                       "allele2 = excluded.allele2"),
                        {qlonglong(stockNo), id, int(p.Allele1), int(p.Allele2)});
            else
                db.exec(QStringLiteral("DELETE FROM Genes WHERE StockNo = ? AND Id = ?"), {qlonglong(stockNo), id});
            (*c.cur)[std::size_t(g)] = p;
        }
        // The genotype text is written in the same transaction as the gene rows.
        writeGenotypeText(c, stockNo, curText(c));
        t.commit();
    }
    // Reloaded so work and cur hold what the table now has.
    loadGenes(c, stockNo);
}

Examination examineParents(TreatmentContext& c, long number)
{
    const Parents parents = parentsOf(*c.db, number);
    const int last = c.def->LastGene();
    // Order matters: each loadGenes overwrites work, so each parent is copied out before the next
    // reading, and the animal is read last. A parent number of 0 gives an all-unknown genotype.
    loadGenes(c, parents.sire);
    const Genotype sire = *c.work;
    loadGenes(c, parents.dam);
    const Genotype dam = *c.work;
    loadGenes(c, number);
    Genotype& work = *c.work;
    Genotype& cur = *c.cur;
    // Reading the parents also wrote cur; copying work back makes the old text the animal's own.
    for (int g = 0; g <= last; ++g)
        cur[std::size_t(g)] = work[std::size_t(g)];
    Examination e;
    e.oldText = curText(c);

    std::array<bool, MaxGenes> conflicts{};
    for (int g = 0; g <= last; ++g) {
        const std::size_t k = std::size_t(g);
        AllelePair& p = work[k];
        if (homozygousKnown(sire[k])) {
            const std::uint8_t s = sire[k].Allele1;
            // Both parents homozygous for the same allele: the offspring must be that pair, and
            // any known allele that differs is a conflict.
            if (homozygousKnown(dam[k]) && dam[k].Allele1 == s) {
                if ((p.Allele1 != 0 && p.Allele1 != s) || (p.Allele2 != 0 && p.Allele2 != s))
                    conflicts[k] = true;
                else
                    p = AllelePair{s, s};
            } else if (!requireAllele(p, s)) {
                conflicts[k] = true;
            }
        }
        // A homozygous dam passes on her allele too; sire (2,2) and dam (3,3) turn an unknown pair
        // into (2,3).
        if (homozygousKnown(dam[k]) && !requireAllele(p, dam[k].Allele1))
            conflicts[k] = true;
        // Ordered after each gene and written to cur, so the new text shows it.
        p = MGenes::ordered(p);
        cur[k] = p;
    }
    e.newText = curText(c);
    e.note = conflictNote(*c.def, conflicts);
    e.pairs = work;
    return e;
}

std::optional<Examination> examineOffspring(TreatmentContext& c, long number, const QString& sex)
{
    QString column;
    // A sex matching neither term gives no examination, and run skips the offspring step.
    if (sex == c.maleTerm)
        column = QStringLiteral("Sire");
    else if (sex == c.femaleTerm)
        column = QStringLiteral("Dam");
    else
        return std::nullopt;
    const bool male = column == QLatin1String("Sire");
    const int last = c.def->LastGene();

    loadGenes(c, number);
    Genotype animal = *c.work;
    for (int g = 0; g <= last; ++g)
        (*c.cur)[std::size_t(g)] = animal[std::size_t(g)];
    Examination e;
    e.oldText = curText(c);

    // column is only ever Sire or Dam, so the name put into the query is one of those two.
    const db::Snapshot young = c.db->query(
        QStringLiteral("SELECT \"Number\", Sire, Dam FROM Stock WHERE %1 = ? ORDER BY \"Number\"").arg(column),
        {qlonglong(number)});
    std::array<bool, MaxGenes> conflicts{};
    for (const QVariantList& row : young.rows()) {
        // Offspring with no stored genes add nothing; neither they nor their other parent are read
        // further.
        if (!loadGenes(c, long(row.value(0).toLongLong())))
            continue;
        const Genotype child = *c.work;
        for (int g = 0; g <= last; ++g) {
            const std::size_t k = std::size_t(g);
            // A homozygous child got one copy from this animal.
            if (homozygousKnown(child[k]) && !requireAllele(animal[k], child[k].Allele1))
                conflicts[k] = true;
            animal[k] = MGenes::ordered(animal[k]);
        }
        // The child's other parent: the Dam field when this animal is the sire.
        const QVariant other = row.value(male ? 2 : 1);
        const long otherNo = other.isNull() ? 0 : long(other.toLongLong());
        if (loadGenes(c, otherNo)) {
            const Genotype mate = *c.work;
            for (int g = 0; g <= last; ++g) {
                const std::size_t k = std::size_t(g);
                // A mate homozygous for o can pass on only o, so any other allele in the child
                // came from this animal: mate (1,1) and child (1,3) require 3.
                if (homozygousKnown(mate[k])) {
                    const std::uint8_t o = mate[k].Allele1;
                    for (std::uint8_t a : {child[k].Allele1, child[k].Allele2})
                        if (a != 0 && a != o && !requireAllele(animal[k], a))
                            conflicts[k] = true;
                }
                animal[k] = MGenes::ordered(animal[k]);
            }
        }
    }
    for (int g = 0; g <= last; ++g)
        (*c.cur)[std::size_t(g)] = animal[std::size_t(g)];
    e.newText = curText(c);
    // work takes the inferred pairs only when the text changes; settle ignores an unchanged
    // examination.
    if (e.newText != e.oldText)
        *c.work = animal;
    e.note = conflictNote(*c.def, conflicts);
    e.pairs = animal;
    return e;
}

QString updateQuestion(const Examination& e)
{
    return QStringLiteral("Old Genotype   : ") + e.oldText + QStringLiteral("\r\nNew Genotype : ") + e.newText +
           QStringLiteral("\r\n") + e.note + QStringLiteral("\r\nDo you want to update to this Genotype?");
}

}  // namespace treatment

Treatment::Treatment(QString colour, QString breed, long number, QString sex)
    : colour_(std::move(colour)), breed_(std::move(breed)), sex_(std::move(sex)), number_(number)
{
}

bool Treatment::settle(TreatmentContext& c, const Examination& e, const QString& title)
{
    // Unchanged: nothing to save and nothing to ask.
    if (e.newText == e.oldText)
        return true;
    // No conflicts: saved without a question.
    if (e.note.isEmpty()) {
        *c.work = e.pairs;
        treatment::saveGenes(c, number_);
        return true;
    }
    // With conflicts, the pairs wait in pending_ until answerUpdate and the next run decide.
    pending_ = e.pairs;
    text_ = treatment::updateQuestion(e);
    title_ = title;
    question_ = Question::UpdateGenotype;
    return false;
}

void Treatment::takeAnswer(TreatmentContext& c)
{
    // Yes saves the pending pairs; no reloads the stored genes, so work and cur match the table
    // again.
    if (yes_) {
        *c.work = pending_;
        treatment::saveGenes(c, number_);
    } else {
        treatment::loadGenes(c, number_);
    }
}

bool Treatment::run(TreatmentContext& c)
{
    // Cleared on each call and set again only by a step that stops for an answer.
    question_ = Question::None;
    const Definition& d = *c.def;
    // Each pass does one phase step. After a step that leaves unknown-gene messages queued (when
    // no callback is given), run returns false with no question set so the caller can show them,
    // and it keeps stopping while that queue is not empty.
    for (;;) {
        switch (phase_) {
        case Phase::Start:
            // Colour coding applies only to an animal with no stored gene and a given colour;
            // otherwise run goes straight to the parents.
            if (treatment::loadGenes(c, number_) || colour_.isEmpty()) {
                phase_ = Phase::Parents;
                break;
            }
            key_ = colourKeyOf(colour_, breed_, c.matchColour);
            // Without a mapping function, the key is its own colour name.
            mapped_ = c.mappedColour ? c.mappedColour(key_) : key_;
            name_ = mapped_;
            phase_ = Phase::Matching;
            break;
        case Phase::Matching:
            // Asked again, with the same key, until the answer is a
            // combined colour or the dialog is cancelled.
            index_ = d.colourIndexOf(name_);
            // Not a combined colour: stop and ask. answerColour sets name_, or ends the run,
            // before run is called again.
            if (index_ < 0) {
                question_ = Question::ColourMatch;
                return false;
            }
            phase_ = Phase::Coding;
            break;
        case Phase::Coding:
            // The colour's defined pairs become the animal's genes and are then saved.
            for (int g = 0; g <= d.LastGene(); ++g)
                (*c.work)[std::size_t(g)] = d.Colours[std::size_t(index_)].Genes[std::size_t(g)];
            treatment::saveGenes(c, number_);
            phase_ = Phase::Parents;
            break;
        case Phase::Parents:
            // Set before settle, so a run that stops for the question resumes at takeAnswer.
            phase_ = Phase::ParentsAnswered;
            if (!settle(c, treatment::examineParents(c, number_), QStringLiteral("Parents Examined")))
                return false;
            phase_ = Phase::Offspring;
            break;
        case Phase::ParentsAnswered:
            takeAnswer(c);
            phase_ = Phase::Offspring;
            break;
        case Phase::Offspring: {
            const std::optional<Examination> e = treatment::examineOffspring(c, number_, sex_);
            phase_ = Phase::OffspringAnswered;
            // No examination (sex not matched) goes straight to Done.
            if (e && !settle(c, *e, QStringLiteral("Offspring Genetics Examined")))
                return false;
            phase_ = Phase::Done;
            break;
        }
        case Phase::OffspringAnswered:
            takeAnswer(c);
            phase_ = Phase::Done;
            break;
        case Phase::Done:
            return true;
        }
        // Unknown genes met in that reading are told before the work goes on.
        if (!c.tellUnknownGenes && !c.unknownGenes.empty() && phase_ != Phase::Done)
            return false;
    }
}

QString Treatment::answerColour(const Definition& d, const QString& name, bool keep)
{
    // An empty answer cancels, and the next run returns true.
    if (name.isEmpty()) {
        phase_ = Phase::Done;
        return {};
    }
    name_ = name;
    // The key itself finds a name equal to it, so that needs no entry; but
    // an entry that led elsewhere (a colour no longer defined) is replaced
    // by the answer, or the dialog would come back.
    if (keep && d.colourIndexOf(name) >= 0 &&
        (name.compare(key_, Qt::CaseInsensitive) != 0 || mapped_.compare(name, Qt::CaseInsensitive) != 0))
        return name;
    // Empty when not kept, when the answer is no defined colour, or when it equals both the key
    // and the current mapping; key Black Rex, mapped to itself and answered Black, returns Black.
    return {};
}

// Only stored here; the answer takes effect in takeAnswer on the next run.
void Treatment::answerUpdate(bool yes) { yes_ = yes; }

}  // namespace vantor::genetics
