#include "genetics/MGenes.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/GenePicture.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "stock/Queries.h"

#include <QDialog>

#include <algorithm>
#include <array>
#include <vector>

namespace vantor::genetics {

GeneticsState& geneticsState()
{
    static GeneticsState s;
    return s;
}

namespace MGenes {

namespace {

struct ModuleState {
    Definition definition;
    Genotype work{};
    Genotype cur{};
    // A malformed definition is not read again while this database stays open.
    QString brokenFor;
    // The set (GeneticsFile) the definition was read from; null for a
    // definition given by setDefinition.
    QString loadedSet;
    bool compareReported = false;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

QuestionListener& questionListener()
{
    static QuestionListener listener;
    return listener;
}

// The listener told around a question; `ask` puts the question.
template <typename Ask>
auto askUser(Ask ask)
{
    // A copy: the listener may replace itself meanwhile.
    const QuestionListener listener = questionListener();
    if (listener)
        listener(true);
    const auto answer = ask();
    if (listener)
        listener(false);
    return answer;
}

ui::MsgAnswer askBox(const QString& text, ui::MsgStyle style, const QString& title)
{
    return askUser([&] { return ui::MsgBox(text, style, title); });
}

QString resourceFolder()
{
    const AppState& a = app();
    return a.ResourceFolder.isEmpty() ? os::resourceFolder() : a.ResourceFolder;
}

QString mapSection()
{
    return app().CurrentDatabase + QStringLiteral("\\Genetics Map");
}

QString trimRight(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

db::Database& database() { return data().openDatabase(); }

int lastGene() { return state().definition.LastGene(); }

bool homozygousKnown(const AllelePair& p) { return p.Allele1 != 0 && p.Allele1 == p.Allele2; }

// Places allele `a` in the animal's pair; false on a conflict.
bool requireAllele(AllelePair& pair, std::uint8_t a)
{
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

Parents parentsOf(long number)
{
    Parents p;
    const db::Snapshot s = database().query(QStringLiteral("SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?"), {qlonglong(number)});
    if (s.recordCount() == 0)
        return p;
    const QVariant sire = s.field(0), dam = s.field(1);
    p.sire = sire.isNull() ? 0 : std::max(0L, long(sire.toLongLong()));
    p.dam = dam.isNull() ? 0 : std::max(0L, long(dam.toLongLong()));
    return p;
}

QString conflictNote(const std::array<bool, MaxGenes>& conflicts)
{
    QStringList names;
    for (int g = 0; g <= lastGene(); ++g)
        if (conflicts[std::size_t(g)])
            names << state().definition.GeneTable[std::size_t(g)].Name;
    if (names.isEmpty())
        return {};
    return QStringLiteral("\r\nIgnored Conflicts Found on ") + names.join(QStringLiteral(" and ")) + QStringLiteral("\r\n");
}

// The common ending of both examinations. `newPairs` is what a save writes.
void finishExamination(const QString& oldText, const QString& newText, const QString& note, bool silent,
                       const QString& noChangeTitle, const QString& questionTitle, const Genotype& newPairs)
{
    if (newText == oldText) {
        if (!silent)
            askBox(QStringLiteral("No Changes Detected\r\n") + note, ui::vbInformation | ui::vbOKOnly, noChangeTitle);
        return;
    }
    if (silent && note.isEmpty()) {
        WorkGenotype() = newPairs;
        Save_Stock_Genes();
        return;
    }
    const QString text = QStringLiteral("Old Genotype   : ") + oldText + QStringLiteral("\r\nNew Genotype : ") + newText +
                         QStringLiteral("\r\n") + note + QStringLiteral("\r\nDo you want to update to this Genotype?");
    if (askBox(text, ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton1, questionTitle) == ui::vbYes) {
        WorkGenotype() = newPairs;
        Save_Stock_Genes();
    } else {
        Load_Stock_Genes(app().CurrentStockNo);
    }
}

// Writes the genotype text into the animal's Stock row. Through the main
// window's record control when it is free, leaving it on the animal with
// the record display's skip-once guards taken; otherwise directly.
void writeGenotypeText(long number, const QString& text)
{
    db::DataControl& stock = data().Stock;
    AppState& a = app();
    const bool controlFree = stock.isOpen() && stock.database().get() == data().currentDatabase().get() &&
                             stock.recordset().editMode() == db::Recordset::EditMode::None;
    if (!controlFree) {
        database().exec(QStringLiteral("UPDATE Stock SET GenoType = ? WHERE \"Number\" = ?"), {text, qlonglong(number)});
        return;
    }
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
    if (rs.noMatch())
        return;
    rs.edit();
    rs.setField(QStringLiteral("GenoType"), text);
    rs.update();
}

}  // namespace

void setQuestionListener(QuestionListener listener) { questionListener() = std::move(listener); }

const Definition& def() { return state().definition; }

void setDefinition(Definition d)
{
    state().definition = std::move(d);
    state().loadedSet = QString();
    state().work = Genotype{};
    state().compareReported = false;
}

bool Load_Colours_File()
{
    LoadResult r = readDefinition(resourceFolder(), app().GeneticsFile);
    if (!r.ok) {
        if (r.failure.hasMessage())
            ui::MsgBox(r.failure.text(), r.failure.fatal() ? ui::vbCritical : ui::vbExclamation, r.failure.title());
        if (r.failure.fatal())
            state().brokenFor = app().DatabaseFile + QLatin1Char('\n') + app().GeneticsFile;
        return false;
    }
    setDefinition(std::move(r.definition));
    state().loadedSet = app().GeneticsFile;
    return true;
}

void Ensure_Genetics_Loaded()
{
    AppState& a = app();
    if (!a.GeneticsOn)
        return;
    // Another set chosen since the definition was read (in the options
    // window, while the database stayed open) is read now.
    if (a.GeneticsLoaded && !state().loadedSet.isNull() && state().loadedSet != a.GeneticsFile)
        a.GeneticsLoaded = false;
    if (a.GeneticsLoaded)
        return;
    if (!state().brokenFor.isEmpty() && state().brokenFor == a.DatabaseFile + QLatin1Char('\n') + a.GeneticsFile)
        return;
    state().brokenFor.clear();
    if (Load_Colours_File())
        a.GeneticsLoaded = true;
}

void Report_Compare_Diagnostic(int o1, int o2, int c1, int c2)
{
    if (state().compareReported)
        return;
    state().compareReported = true;
    askBox(QStringLiteral("Unexpected Comparison : %1, %2, %3, %4").arg(o1).arg(o2).arg(c1).arg(c2),
           ui::vbInformation | ui::vbOKOnly, QStringLiteral("Compare"));
}

Genotype& WorkGenotype() { return state().work; }
Genotype& CurGenotype() { return state().cur; }

void Order_Alleles(std::uint8_t& a1, std::uint8_t& a2)
{
    if (a2 != 0 && (a1 == 0 || a2 < a1))
        std::swap(a1, a2);
}

AllelePair ordered(AllelePair p)
{
    Order_Alleles(p.Allele1, p.Allele2);
    return p;
}

QString genotypeText(const Definition& d, const Genotype& g)
{
    QString text;
    for (int i = 0; i < d.geneCount() && i < MaxGenes; ++i) {
        const GeneRec& gene = d.GeneTable[std::size_t(i)];
        const AllelePair p = g[std::size_t(i)];
        text += QLatin1Char(' ');
        text += p.Allele1 == 0 ? QStringLiteral("_") : gene.Allele[std::min<std::size_t>(p.Allele1, 9)];
        text += p.Allele2 == 0 ? QStringLiteral(" _") : gene.Allele[std::min<std::size_t>(p.Allele2, 9)];
    }
    return text.trimmed();
}

QString Genotype_Text(GenePicture* box)
{
    const Definition& d = state().definition;
    const Genotype& g = state().cur;
    if (box) {
        box->clear();
        for (int i = 0; i < d.geneCount() && i < MaxGenes; ++i) {
            const GeneRec& gene = d.GeneTable[std::size_t(i)];
            const AllelePair p = g[std::size_t(i)];
            box->Print_Allele(p.Allele1 == 0 ? QStringLiteral("_") : gene.Allele[std::min<std::size_t>(p.Allele1, 9)]);
            box->Print_Allele(p.Allele2 == 0 ? QStringLiteral("_") : gene.Allele[std::min<std::size_t>(p.Allele2, 9)]);
        }
    }
    return genotypeText(d, g);
}

namespace {

std::vector<UnknownGenesToldOnce*>& toldOnceScopes()
{
    static std::vector<UnknownGenesToldOnce*> scopes;
    return scopes;
}

}  // namespace

UnknownGenesToldOnce::UnknownGenesToldOnce()
{
    toldOnceScopes().push_back(this);
}

UnknownGenesToldOnce::~UnknownGenesToldOnce()
{
    auto& scopes = toldOnceScopes();
    scopes.erase(std::remove(scopes.begin(), scopes.end(), this), scopes.end());
}

bool UnknownGenesToldOnce::firstTime(long stockNo)
{
    if (told_.contains(stockNo))
        return false;
    told_.insert(stockNo);
    return true;
}

bool Load_Stock_Genes(long stockNo)
{
    Genotype& work = state().work;
    work = Genotype{};
    if (stockNo < 1)
        return false;
    const Definition& d = state().definition;
    const db::Snapshot rows = database().query(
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
        state().cur[std::size_t(g)] = p;
        read = true;
    }
    const auto& scopes = toldOnceScopes();
    if (!unknown.isEmpty() && (scopes.empty() || scopes.back()->firstTime(stockNo))) {
        // One message for the whole reading, naming each number and the animal.
        QString animal = stock::nameOf(database(), stockNo).value_or(QString());
        if (animal.isEmpty())
            animal = QStringLiteral("animal number ") + QString::number(stockNo);
        ui::MsgBox(QStringLiteral("Unknown Gene Number ") + unknown.join(QStringLiteral(", ")) +
                       QStringLiteral(" in the genes of ") + animal,
                   ui::vbOKOnly);
    }
    return read;
}

void Save_Stock_Genes()
{
    const long number = app().CurrentStockNo;
    const Definition& d = state().definition;
    db::Database& db = database();
    {
        db::Transaction t(db);
        for (int g = 0; g <= d.LastGene(); ++g) {
            const AllelePair p = ordered(state().work[std::size_t(g)]);
            const int id = d.GeneTable[std::size_t(g)].ID;
            if (p.known())
                db.exec(QStringLiteral("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?) "
                                       "ON CONFLICT (StockNo, Id) DO UPDATE SET allele1 = excluded.allele1, "
                                       "allele2 = excluded.allele2"),
                        {qlonglong(number), id, int(p.Allele1), int(p.Allele2)});
            else
                db.exec(QStringLiteral("DELETE FROM Genes WHERE StockNo = ? AND Id = ?"), {qlonglong(number), id});
            state().cur[std::size_t(g)] = p;
        }
        writeGenotypeText(number, Genotype_Text());
        t.commit();
    }
    Load_Stock_Genes(number);
}

QString colourKey(const QString& colour, const QString& breed)
{
    if (app().MatchColour == 0)
        return colour;
    return trimRight(colour + QLatin1Char(' ') + breed);
}

void Check_Stock_Genetics(const QString& colour, const QString& breed, long number, const QString& sex)
{
    Ensure_Genetics_Loaded();
    AppState& a = app();
    if (!a.GeneticsLoaded)
        return;
    const QString key = colourKey(colour, breed);
    a.CurrentStockNo = number;
    if (!Load_Stock_Genes(number)) {
        ui::DoEvents();
        GeneticsState& gs = geneticsState();
        gs.SaveColourMatch = false;
        if (!colour.isEmpty()) {
            const QString mapped = settings::GetSetting(a.AppRegName, mapSection(), key, key);
            QString name = mapped;
            const Definition& d = state().definition;
            int index = d.colourIndexOf(name);
            while (index < 0) {
                gs.MatchColourText = key;
                // Anything but Ok (also a dialog that could not be shown) is a cancel.
                const bool ok =
                    askUser([] { return ui::ShowModal(QStringLiteral("FmColourMatch")); }) == QDialog::Accepted;
                name = ok ? gs.MatchColourText : QString();
                if (name.isEmpty())
                    return;
                index = d.colourIndexOf(name);
            }
            for (int g = 0; g <= d.LastGene(); ++g)
                state().work[std::size_t(g)] = d.Colours[std::size_t(index)].Genes[std::size_t(g)];
            // The key itself finds a name equal to it, so that needs no entry;
            // but an entry that led elsewhere (a colour no longer defined)
            // is replaced by the answer, or the dialog would come back. It is
            // kept before the genes are written, so that an answer to be
            // remembered stays even when the register cannot take them.
            if (gs.SaveColourMatch &&
                (name.compare(key, Qt::CaseInsensitive) != 0 || mapped.compare(name, Qt::CaseInsensitive) != 0))
                settings::SaveSetting(a.AppRegName, mapSection(), key, name);
            a.CurrentStockNo = number;
            Save_Stock_Genes();
        }
    }
    Examine_Parents(true);
    Examine_Offspring(sex, true);
}

void Examine_Parents(bool silent)
{
    ui::DoEvents();
    const long number = app().CurrentStockNo;
    const Parents parents = parentsOf(number);
    const int last = lastGene();
    Load_Stock_Genes(parents.sire);
    const Genotype sire = state().work;
    Load_Stock_Genes(parents.dam);
    const Genotype dam = state().work;
    Load_Stock_Genes(number);
    Genotype& work = state().work;
    for (int g = 0; g <= last; ++g)
        state().cur[std::size_t(g)] = work[std::size_t(g)];
    const QString oldText = Genotype_Text();

    std::array<bool, MaxGenes> conflicts{};
    for (int g = 0; g <= last; ++g) {
        const std::size_t k = std::size_t(g);
        AllelePair& p = work[k];
        if (homozygousKnown(sire[k])) {
            const std::uint8_t s = sire[k].Allele1;
            if (homozygousKnown(dam[k]) && dam[k].Allele1 == s) {
                if ((p.Allele1 != 0 && p.Allele1 != s) || (p.Allele2 != 0 && p.Allele2 != s))
                    conflicts[k] = true;
                else
                    p = AllelePair{s, s};
            } else if (!requireAllele(p, s)) {
                conflicts[k] = true;
            }
        }
        ui::DoEvents();
        if (homozygousKnown(dam[k]) && !requireAllele(p, dam[k].Allele1))
            conflicts[k] = true;
        p = ordered(p);
        state().cur[k] = p;
    }
    const QString newText = Genotype_Text();
    finishExamination(oldText, newText, conflictNote(conflicts), silent, QStringLiteral("Parents Genetics Examined"),
                      QStringLiteral("Parents Examined"), work);
}

void Examine_Offspring(const QString& sex, bool silent)
{
    const AppState& a = app();
    const long number = a.CurrentStockNo;
    QString column;
    if (sex == a.MaleTerm)
        column = QStringLiteral("Sire");
    else if (sex == a.FemaleTerm)
        column = QStringLiteral("Dam");
    else
        return;
    const bool male = column == QLatin1String("Sire");
    const int last = lastGene();

    Load_Stock_Genes(number);
    Genotype animal = state().work;
    for (int g = 0; g <= last; ++g)
        state().cur[std::size_t(g)] = animal[std::size_t(g)];
    const QString oldText = Genotype_Text();

    const db::Snapshot young = database().query(
        QStringLiteral("SELECT \"Number\", Sire, Dam FROM Stock WHERE %1 = ? ORDER BY \"Number\"").arg(column),
        {qlonglong(number)});
    std::array<bool, MaxGenes> conflicts{};
    for (const QVariantList& row : young.rows()) {
        ui::DoEvents();
        if (!Load_Stock_Genes(long(row.value(0).toLongLong())))
            continue;
        const Genotype child = state().work;
        for (int g = 0; g <= last; ++g) {
            const std::size_t k = std::size_t(g);
            if (homozygousKnown(child[k]) && !requireAllele(animal[k], child[k].Allele1))
                conflicts[k] = true;
            animal[k] = ordered(animal[k]);
        }
        const QVariant other = row.value(male ? 2 : 1);
        const long otherNo = other.isNull() ? 0 : long(other.toLongLong());
        if (Load_Stock_Genes(otherNo)) {
            const Genotype mate = state().work;
            for (int g = 0; g <= last; ++g) {
                const std::size_t k = std::size_t(g);
                if (homozygousKnown(mate[k])) {
                    const std::uint8_t o = mate[k].Allele1;
                    for (std::uint8_t c : {child[k].Allele1, child[k].Allele2})
                        if (c != 0 && c != o && !requireAllele(animal[k], c))
                            conflicts[k] = true;
                }
                animal[k] = ordered(animal[k]);
            }
        }
    }
    for (int g = 0; g <= last; ++g)
        state().cur[std::size_t(g)] = animal[std::size_t(g)];
    const QString newText = Genotype_Text();
    if (newText != oldText)
        state().work = animal;
    finishExamination(oldText, newText, conflictNote(conflicts), silent, QStringLiteral("Offspring Genetics Examined"),
                      QStringLiteral("Offspring Genetics Examined"), animal);
}

}  // namespace MGenes

}  // namespace vantor::genetics
