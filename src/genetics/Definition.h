#pragma once
// A livestock type's colour genetics as read from its two definition files:
// "<prefix> Genetics.Gen" names the genes and their alleles, "<prefix>
// Colours.Gen" the colours, patterns and coat types with the allele pairs
// each requires. Reading them builds the gene table and the combined colour
// table (every pattern x colour x coat type) that the rest of the genetics
// works on.
//
// Both files are lines of text (UTF-8, or Latin-1 when not valid UTF-8;
// lines end with CR LF, LF or a lone CR): blanks around a line are dropped,
// empty lines and lines starting with ' are skipped, "[text]" starts a
// section, anything else is "KEY=value". Only a regular file (or a link to
// one) of at most 16 MiB is read; anything else cannot be opened. A gene's
// ID must be a number, no two genes share one, and a colour entry may name
// only alleles its gene has: each is a read error of its file.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace vantor::genetics {

constexpr int MaxGenes = 10;    // genes 0 to 9
constexpr int MaxAlleles = 9;   // alleles 1 to 9 per gene
constexpr int MaxCombinedColours = 32767;

// Two allele numbers of one gene. In a definition 0 means any allele; in a
// genotype 0 means unknown.
struct AllelePair {
    std::uint8_t Allele1 = 0;
    std::uint8_t Allele2 = 0;
    bool known() const { return Allele1 != 0 || Allele2 != 0; }
    friend bool operator==(const AllelePair&, const AllelePair&) = default;
};

// One pair per gene index (not gene identifier).
using Genotype = std::array<AllelePair, MaxGenes>;

struct GeneRec {
    std::uint8_t ID = 0;                       // the gene's identifier (Genes.Id)
    QString Name;                              // the section text
    std::array<QString, MaxGenes> Allele;      // symbol of allele n at n; [0] unused
    std::array<QString, MaxGenes> Description; // empty when equal to the symbol
    std::uint8_t GeneType = 0;                 // read, used by nothing
    int alleleCount = 0;                       // allele lines read
};

struct ColourRec {
    QString Name;
    Genotype Genes{};
};

struct Definition {
    std::vector<GeneRec> GeneTable;       // gene index 0 .. LastGene
    QStringList ColourNames;              // names at 1..n, [0] empty
    QStringList PatternNames;
    QStringList CoatTypeNames;
    std::vector<ColourRec> Colours;       // the combined colour table
    QString GeneFileName;                 // prefix of the gene file read

    int geneCount() const { return int(GeneTable.size()); }
    int LastGene() const { return geneCount() - 1; }
    // Gene index of an identifier (the first gene that has it), or -1.
    int geneIndexOfId(int id) const;
    // Index in Colours of the first entry named `name`, letter case
    // ignored; -1 when none.
    int colourIndexOf(const QString& name) const;
};

// Why a load did not succeed, with the message the user is shown.
struct LoadFailure {
    enum Kind {
        None,
        OpenColours,   // the colour file could not be opened
        OpenGenes,     // the gene file could not be opened
        ReadGenes,     // the gene file is malformed or unreadable
        ReadColours,   // the colour file is malformed or unreadable
        TooFew,        // fewer than two genes or two combined colours: no message
    };
    Kind kind = None;
    int number = 0;           // error number shown in the message
    QString description;      // error description shown in the message
    QString geneFileName;     // prefix of the gene file involved

    // The message box this failure shows: nothing for TooFew and None.
    bool hasMessage() const { return kind != None && kind != TooFew; }
    bool fatal() const { return kind == ReadGenes || kind == ReadColours; }
    QString title() const;
    QString text() const;
};

struct LoadResult {
    bool ok = false;
    Definition definition;
    LoadFailure failure;
};

// Reads "<prefix> Colours.Gen" from `folder` and, through it, the gene file
// ("<prefix> Genetics.Gen", or the prefix of a [GENETICS=...] header that
// stands before the colour file's first entry line). A prefix must be a
// bare file name (no separator, no ".."). ok only with at least two genes
// and two combined colours.
LoadResult readDefinition(const QString& folder, const QString& prefix);

// True when `prefix` can name a definition file in the resource folder.
bool isValidDefinitionPrefix(const QString& prefix);

}  // namespace vantor::genetics
