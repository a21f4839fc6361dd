#pragma once
// The genetics treatment of one animal, MGenes::Check_Stock_Genetics, as
// work that stops wherever the user must be asked: the colour match dialog
// when the animal's colour key names no combined colour, and whether to
// take a changed genotype that conflicts with the relatives. The caller
// asks, on the windows' thread, and hands the answer back before running
// the treatment on. Everything else (reading, coding, writing) runs on
// whatever thread the caller runs it on, on the connection, definition and
// genotypes the context names: the windows' own (MGenes, at once) or a
// job's (the whole-register check, GeneticCheck.h).
//
//   Treatment t(colour, breed, number, sex);
//   while (!t.run(context)) {
//       ... show context.unknownGenes, then ask t.question() ...
//       t.answerUpdate(yes);
//   }

#include "genetics/Definition.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::genetics {

struct TreatmentContext {
    db::Database* db = nullptr;
    const Definition* def = nullptr;
    Genotype* work = nullptr;  // the genotype worked on and saved (WorkGenotype)
    Genotype* cur = nullptr;   // the genotype the text is made of (CurGenotype)
    QString maleTerm, femaleTerm;
    int matchColour = 0;
    // The colour map's entry for a colour key (the key itself when none).
    std::function<QString(const QString& key)> mappedColour;
    // An animal's Genes rows that name no gene of the definition: told at
    // once through this function when it is set; otherwise kept in
    // `unknownGenes` (animal, message) and the treatment stops after the
    // reading until the caller has told them.
    std::function<void(long stockNo, const QString& text)> tellUnknownGenes;
    std::vector<std::pair<long, QString>> unknownGenes;
    // Writes the genotype text through the main window's record control
    // when that control is free (windows' thread and the windows'
    // connection only); otherwise with an UPDATE.
    bool throughRecordControl = false;
};

// An examination's findings: the genotype text before and after, the
// conflict note and the pairs a save writes.
struct Examination {
    QString oldText, newText, note;
    Genotype pairs{};
};

namespace treatment {

// Fills *work (and *cur for the genes read) from the animal's Genes rows;
// true when at least one row was read.
bool loadGenes(TreatmentContext& c, long stockNo);
// Saves *work for the animal, its Stock.GenoType with it, in one
// transaction, and reads the genes back.
void saveGenes(TreatmentContext& c, long stockNo);
// The alleles the animal must have from its parents.
Examination examineParents(TreatmentContext& c, long number);
// The alleles the animal must have from its offspring; nothing for a sex
// that is neither sex word.
std::optional<Examination> examineOffspring(TreatmentContext& c, long number, const QString& sex);
// The question of an examination that found a change with conflicts.
QString updateQuestion(const Examination& e);

}  // namespace treatment

class Treatment {
public:
    enum class Question {
        None,            // nothing to answer (unknown genes to tell, or the end)
        ColourMatch,     // which combined colour colourKey() stands for
        UpdateGenotype,  // questionText() under questionTitle(): Yes or No
    };

    Treatment(QString colour, QString breed, long number, QString sex);

    // Runs on until the treatment has ended (true) or waits (false): for the
    // answer to question(), or, with unknown genes kept in the context, for
    // the caller to tell them (question() None).
    bool run(TreatmentContext& c);

    Question question() const { return question_; }
    long number() const { return number_; }
    QString colourKey() const { return key_; }
    QString questionText() const { return text_; }
    QString questionTitle() const { return title_; }

    // The colour match dialog's answer: the combined colour chosen (empty:
    // cancelled, which ends the treatment) and whether its save box was
    // ticked. Returns the name to remember under colourKey() in the colour
    // map, empty when nothing is to be remembered.
    QString answerColour(const Definition& d, const QString& name, bool keep);
    // Yes takes the examination's genotype; No keeps the stored one.
    void answerUpdate(bool yes);

private:
    enum class Phase { Start, Matching, Coding, Parents, ParentsAnswered, Offspring, OffspringAnswered, Done };
    // The ending of an examination without questions: false when it asks.
    bool settle(TreatmentContext& c, const Examination& e, const QString& title);
    void takeAnswer(TreatmentContext& c);

    QString colour_, breed_, sex_;
    long number_ = 0;
    Phase phase_ = Phase::Start;
    Question question_ = Question::None;
    QString key_, mapped_, name_;
    int index_ = -1;
    QString text_, title_;
    Genotype pending_{};
    bool yes_ = false;
};

// The colour key of an animal: the colour, or with MatchColour on, the
// colour, a blank and the breed with trailing blanks removed.
QString colourKeyOf(const QString& colour, const QString& breed, int matchColour);

}  // namespace vantor::genetics
