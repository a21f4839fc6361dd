#pragma once
// The genetics module: the loaded definition of the open livestock type, the
// genotype store (table Genes and the genotype text in Stock.GenoType), and
// the coding of an animal from its colour, its parents and its offspring.
//
// Everything here works on the open database (vantor::data()) and the
// shared state (vantor::app()); the definition is loaded at the first use
// of a genetics feature after a database was opened.

#include "genetics/Definition.h"

#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace vantor::genetics {

class GenePicture;

// Shared variables of the genetics windows.
struct GeneticsState {
    QString MatchColourText;        // colour key in, chosen colour name out (colour match dialog)
    bool SaveColourMatch = false;   // the dialog's save box was ticked at Ok
    bool TestMateFromStock = false; // the Genetics window works for one animal...
    long TestMateAnimal = 0;        // ...this one (set with TestMateFromStock)
};
GeneticsState& geneticsState();

namespace MGenes {

// ---- the definition ------------------------------------------------------
// The tables of the last successful load (empty before one).
const Definition& def();
// Replaces the loaded definition (tests, and the loader itself).
void setDefinition(Definition d);
// Loads the definition files when genetics is on and they are not loaded
// yet, or were loaded for another set than app().GeneticsFile names now;
// sets app().GeneticsLoaded on success. A file that cannot be opened shows
// its message each time; a malformed file shows its message once and leaves
// genetics unavailable until another database or set is opened.
void Ensure_Genetics_Loaded();
// Reads both files from the resource folder (app().GeneticsFile); shows the
// failure's message when it has one. True when loaded.
bool Load_Colours_File();
// The diagnostic of a colour definition that puts "any" before a given
// allele: shown once per load, when a test mating first meets it.
void Report_Compare_Diagnostic(int o1, int o2, int c1, int c2);

// ---- genotypes -------------------------------------------------------------
Genotype& WorkGenotype();
Genotype& CurGenotype();

// Known allele before unknown, lower number first.
void Order_Alleles(std::uint8_t& a1, std::uint8_t& a2);
AllelePair ordered(AllelePair p);

// The genotype text of `g` under `d`: per gene a blank, the first symbol
// (or "_"), the second symbol (or " _"); trimmed.
QString genotypeText(const Definition& d, const Genotype& g);
// The text of CurGenotype; drawn on `box` as well when one is given.
QString Genotype_Text(GenePicture* box = nullptr);

// ---- the store ---------------------------------------------------------------
// Fills WorkGenotype (and CurGenotype for the genes read) from the animal's
// Genes rows; true when at least one row was read. Rows whose Id no gene of
// the definition has are left in the table; the others are still read, and
// one message ("Unknown Gene Number ...") names those numbers and the animal.
bool Load_Stock_Genes(long stockNo);
// While one lives, Load_Stock_Genes names an animal's unknown gene numbers
// once, however often the animal's genes are read: a window holds one for
// its life, so that its own readings (the opening, the coding from the
// colour, the examinations) say it once per animal. The one made last is
// the one that counts.
class UnknownGenesToldOnce {
public:
    UnknownGenesToldOnce();
    ~UnknownGenesToldOnce();
    UnknownGenesToldOnce(const UnknownGenesToldOnce&) = delete;
    UnknownGenesToldOnce& operator=(const UnknownGenesToldOnce&) = delete;
    // False when the animal was named before; marks it named.
    bool firstTime(long stockNo);

private:
    QSet<long> told_;
};
// Shows what a reading found of unknown gene numbers (Load_Stock_Genes'
// message), unless the UnknownGenesToldOnce in force has named the animal.
void Tell_Unknown_Genes(long stockNo, const QString& text);
// Saves WorkGenotype for app().CurrentStockNo (ordered pairs; a pair that
// is unknown on both sides has no row), rewrites its Stock.GenoType, all in
// one transaction, and reloads WorkGenotype.
void Save_Stock_Genes();

// ---- inference -------------------------------------------------------------------
// The colour key of an animal: the colour, or with MatchColour on the
// colour, a blank and the breed with trailing blanks removed.
QString colourKey(const QString& colour, const QString& breed);
// The settings section of the open type's colour map ("<type>\\Genetics Map").
QString mapSection();
// The whole treatment of one animal (see the colour match dialog and
// Treatment.h), on the windows' thread: each question is put as the
// treatment comes to it, and no other event is let in meanwhile.
void Check_Stock_Genetics(const QString& colour, const QString& breed, long number, const QString& sex);
void Examine_Parents(bool silent);
void Examine_Offspring(const QString& sex, bool silent);

}  // namespace MGenes

}  // namespace vantor::genetics
