#include "genetics/MGenes.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/GenePicture.h"
#include "genetics/Treatment.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QDialog>

#include <algorithm>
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

QString resourceFolder()
{
    const AppState& a = app();
    return a.ResourceFolder.isEmpty() ? os::resourceFolder() : a.ResourceFolder;
}

std::vector<UnknownGenesToldOnce*>& toldOnceScopes()
{
    static std::vector<UnknownGenesToldOnce*> scopes;
    return scopes;
}

// The treatment's context on the windows' thread: the open database, the
// loaded definition, WorkGenotype and CurGenotype, the colour map read as
// asked, unknown genes told at once.
TreatmentContext windowsContext()
{
    const AppState& a = app();
    TreatmentContext c;
    c.db = &data().openDatabase();
    c.def = &state().definition;
    c.work = &state().work;
    c.cur = &state().cur;
    c.maleTerm = a.MaleTerm;
    c.femaleTerm = a.FemaleTerm;
    c.matchColour = a.MatchColour;
    c.mappedColour = [](const QString& key) { return settings::GetSetting(app().AppRegName, mapSection(), key, key); };
    c.tellUnknownGenes = [](long stockNo, const QString& text) { Tell_Unknown_Genes(stockNo, text); };
    c.throughRecordControl = true;
    return c;
}

// The common ending of both examinations.
void finishExamination(TreatmentContext& c, const Examination& e, bool silent, const QString& noChangeTitle,
                       const QString& questionTitle)
{
    if (e.newText == e.oldText) {
        if (!silent)
            ui::MsgBox(QStringLiteral("No Changes Detected\r\n") + e.note, ui::vbInformation | ui::vbOKOnly,
                       noChangeTitle);
        return;
    }
    if (silent && e.note.isEmpty()) {
        *c.work = e.pairs;
        treatment::saveGenes(c, app().CurrentStockNo);
        return;
    }
    const bool yes = ui::MsgBox(treatment::updateQuestion(e), ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton1,
                                questionTitle) == ui::vbYes;
    // Once the program's end has begun nobody confirmed the change.
    if (yes && !ui::programEnding()) {
        *c.work = e.pairs;
        treatment::saveGenes(c, app().CurrentStockNo);
    } else {
        treatment::loadGenes(c, app().CurrentStockNo);
    }
}

}  // namespace

QString mapSection()
{
    return app().CurrentDatabase + QStringLiteral("\\Genetics Map");
}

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
    ui::MsgBox(QStringLiteral("Unexpected Comparison : %1, %2, %3, %4").arg(o1).arg(o2).arg(c1).arg(c2),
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


void Tell_Unknown_Genes(long stockNo, const QString& text)
{
    const auto& scopes = toldOnceScopes();
    if (scopes.empty() || scopes.back()->firstTime(stockNo))
        ui::MsgBox(text, ui::vbOKOnly);
}

bool Load_Stock_Genes(long stockNo)
{
    TreatmentContext c = windowsContext();
    return treatment::loadGenes(c, stockNo);
}

void Save_Stock_Genes()
{
    TreatmentContext c = windowsContext();
    treatment::saveGenes(c, app().CurrentStockNo);
}

QString colourKey(const QString& colour, const QString& breed)
{
    return colourKeyOf(colour, breed, app().MatchColour);
}

void Check_Stock_Genetics(const QString& colour, const QString& breed, long number, const QString& sex)
{
    Ensure_Genetics_Loaded();
    AppState& a = app();
    if (!a.GeneticsLoaded)
        return;
    // Once the program's end has begun nobody is there to answer the
    // treatment's questions: it is not begun, and one under way goes no
    // further than the answer it waits for (which then writes nothing).
    if (ui::programEnding())
        return;
    a.CurrentStockNo = number;
    TreatmentContext c = windowsContext();
    Treatment t(colour, breed, number, sex);
    GeneticsState& gs = geneticsState();
    bool matching = false;
    // Each question is put as the treatment comes to it; the work runs on
    // between them, on this thread, without letting other events in.
    while (!t.run(c)) {
        if (ui::programEnding())
            return;
        if (t.question() == Treatment::Question::ColourMatch) {
            if (!matching)
                gs.SaveColourMatch = false;
            matching = true;
            gs.MatchColourText = t.colourKey();
            // Anything but Ok (also a dialog that could not be shown) is a cancel.
            const bool ok = ui::ShowModal(QStringLiteral("FmColourMatch")) == QDialog::Accepted;
            if (ui::programEnding())
                return;
            // An answer to be remembered is kept before the genes are
            // written, so that it stays even when the register cannot take them.
            const QString keep = t.answerColour(*c.def, ok ? gs.MatchColourText : QString(), gs.SaveColourMatch);
            if (!keep.isEmpty())
                settings::SaveSetting(a.AppRegName, mapSection(), t.colourKey(), keep);
        } else if (t.question() == Treatment::Question::UpdateGenotype) {
            const bool yes = ui::MsgBox(t.questionText(), ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton1,
                                        t.questionTitle()) == ui::vbYes;
            if (ui::programEnding())
                return;
            t.answerUpdate(yes);
        }
    }
}

void Examine_Parents(bool silent)
{
    TreatmentContext c = windowsContext();
    const Examination e = treatment::examineParents(c, app().CurrentStockNo);
    finishExamination(c, e, silent, QStringLiteral("Parents Genetics Examined"), QStringLiteral("Parents Examined"));
}

void Examine_Offspring(const QString& sex, bool silent)
{
    TreatmentContext c = windowsContext();
    const std::optional<Examination> e = treatment::examineOffspring(c, app().CurrentStockNo, sex);
    if (!e)
        return;
    const QString title = QStringLiteral("Offspring Genetics Examined");
    finishExamination(c, *e, silent, title, title);
}

}  // namespace MGenes

}  // namespace vantor::genetics
