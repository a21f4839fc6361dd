/*
 * Tests readDefinition, which reads a gene file and a colour file for a prefix from a folder and
 * returns either a Definition or a LoadFailure. DefinitionFiles writes the files into a folder of
 * their own: set() writes both for a prefix, and write() writes one file by name. The tests cover
 * how gene lines are parsed, and how colour, pattern and coat type sections combine into the
 * colour table, with their name lists and allele pairs. They also cover encodings, line endings,
 * each failure kind with its error number and message frame, special files, runaway name sizes and
 * the shipped sets.
 */
#include "GeneticsFixture.h"

#include "genetics/Definition.h"
#include "support/SpecialFiles.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace vantor::genetics;
using vantor::genetics::test::DefinitionFiles;

namespace {

// The smallest gene file that loads: two genes with IDs 1 and 2 and two alleles each; the line
// starting with an apostrophe is a comment.
const QByteArray TwoGenes =
    "' two genes\n"
    "[Agouti]\n"
    "ID=1\n"
    "GENE1=A,Agouti\n"
    "GENE2=a,a\n"
    "[Brown]\n"
    "ID=2\n"
    "GENE1=B,Black\n"
    "GENE2=b,Brown\n";

LoadResult load(const DefinitionFiles& f, const QString& prefix = "T") { return readDefinition(f.path(), prefix); }

}  // namespace

// Keys are matched without regard to case, and any key starting with GENE fills the next allele
// slot in file order, whatever digit follows. So "Genes" fills slot 2 and "GENE3" fills slot 3.
// Leading blanks and blank lines are skipped, and unknown keys such as Other are ignored.
TEST(Definition, GeneFileLineRules)
{
    DefinitionFiles f;
    f.set("T",
          "   ' comment after blanks\n"
          "\n"
          "[Agouti=Main]   \r\n"
          "gene1=A,Agouti\n"
          "Genes=a,a\n"
          "GENE3= A ,  x  \n"
          "Type=4.6\n"
          "IDX=9\n"
          "Id= 6.6 \n"
          "Other=ignored\n"
          "[second]\n"
          "GENE=S,\n"
          "\tTYPE=1\n",
          "[COLOUR=One]\n[COLOUR=Two]\n");
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok) << r.failure.text().toStdString();
    const Definition& d = r.definition;
    ASSERT_EQ(d.geneCount(), 2);
    const GeneRec& g = d.GeneTable[0];
    // Everything between the brackets is the name, "=" included; blanks after the closing bracket
    // are dropped.
    EXPECT_EQ(g.Name, "Agouti=Main");
    EXPECT_EQ(g.ID, 7);  // 6.6 rounded; IDX is not ID
    // TYPE=4.6 rounds to 5, just as the ID rounds.
    EXPECT_EQ(g.GeneType, 5);
    EXPECT_EQ(g.Allele[1], "A");
    EXPECT_EQ(g.Description[1], "Agouti");
    EXPECT_EQ(g.Allele[2], "a");
    EXPECT_EQ(g.Description[2], "");  // equal to the symbol
    // The allele symbol keeps its blanks, while the description is trimmed.
    EXPECT_EQ(g.Allele[3], " A ");
    EXPECT_EQ(g.Description[3], "x");
    EXPECT_EQ(d.GeneTable[1].Name, "second");
    EXPECT_EQ(d.GeneTable[1].ID, 0);  // no ID line
    EXPECT_EQ(d.GeneTable[1].Allele[1], "S");
    // A tab before TYPE keeps the key from matching: the line is ignored.
    EXPECT_EQ(d.GeneTable[1].GeneType, 0);
}

// Combined colours come out with coat type varying fastest, then colour, then pattern. So with 2
// of each, index 7 is Blue Tan Rex. Section keywords ignore case, and the number before "=" is a
// gene ID; ID 7 names no gene and is ignored.
TEST(Definition, CombinedTableOrderNamesAndPairs)
{
    DefinitionFiles f;
    f.set("T", TwoGenes,
          "[colour=Black]\n"
          "1=0,2\n"
          "2=1,0\n"
          "[COLOUR=Blue]\n"
          "2=0,0\n"
          "7=1,1\n"
          "[PATTERN=Self]\n"
          "1=1,1\n"
          "2=2,2\n"
          "[PATTERN=Tan]\n"
          "[COATTYPE=Normal]\n"
          "[CoatType=Rex]\n"
          "2=12\n");
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok);
    const Definition& d = r.definition;
    QStringList names;
    for (const ColourRec& c : d.Colours)
        names << c.Name;
    EXPECT_EQ(names, QStringList({"Black Self Normal", "Black Self Rex", "Blue Self Normal", "Blue Self Rex",
                                  "Black Tan Normal", "Black Tan Rex", "Blue Tan Normal", "Blue Tan Rex"}));
    EXPECT_EQ(d.ColourNames, QStringList({"", "Black", "Blue"}));
    EXPECT_EQ(d.PatternNames, QStringList({"", "Self", "Tan"}));
    EXPECT_EQ(d.CoatTypeNames, QStringList({"", "Normal", "Rex"}));
    // Black Self Normal: the colour's (0,2) wins over the pattern's (1,1).
    EXPECT_EQ(d.Colours[0].Genes[0], (AllelePair{0, 2}));
    EXPECT_EQ(d.Colours[0].Genes[1], (AllelePair{1, 0}));
    // Blue Self Normal: Blue's (0,0) falls through to the pattern.
    EXPECT_EQ(d.Colours[2].Genes[1], (AllelePair{2, 2}));
    // Blue Tan Rex: falls through the empty pattern to the coat type's "12" = (1,0).
    EXPECT_EQ(d.Colours[7].Genes[1], (AllelePair{1, 0}));
    EXPECT_EQ(d.Colours[7].Genes[0], (AllelePair{0, 0}));
}

// With no pattern section the pattern part of each name is blank, which leaves two blanks between
// colour and coat type.
TEST(Definition, NamesWithoutPatternsKeepInnerBlanksAndPairDigits)
{
    DefinitionFiles f;
    f.set("T", TwoGenes,
          "[COLOUR=Black]\n1=1, 2\n2=x,2\n[COLOUR=Blue]\n[COATTYPE=Rex]\n");
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.definition.Colours.size(), 2u);
    EXPECT_EQ(r.definition.Colours[0].Name, "Black  Rex");
    // In "1, 2" the third character is a blank and reads as 0; in "x,2" the letter reads as 0.
    EXPECT_EQ(r.definition.Colours[0].Genes[0], (AllelePair{1, 0}));  // third character is a blank
    EXPECT_EQ(r.definition.Colours[0].Genes[1], (AllelePair{0, 2}));
    // The name lookup ignores case and needs the double blank.
    EXPECT_EQ(r.definition.colourIndexOf("blue  REX"), 1);
}

// A GENETICS section ahead of the first definition names the prefix of the gene file to read, here
// "Other Genetics.Gen". Only the first one counts.
TEST(Definition, GeneticsHeaderAndUnknownIds)
{
    DefinitionFiles f;
    f.write("Other Genetics.Gen", TwoGenes);
    f.write("T Colours.Gen",
            "[GENETICS=Other]\n"
            "9=1,1\n"         // before any definition: parsed, ignored, reads the gene file
            "[GENETICS=Later]\n"  // after the first entry: no effect
            "[COLOUR=A]\n7=1,1\n1=2,2\n[COLOUR=B]\n");
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok) << r.failure.text().toStdString();
    EXPECT_EQ(r.definition.GeneFileName, "Other");
    // Colour A's unknown ID 7 is ignored, and its "1=2,2" sets gene 1.
    EXPECT_EQ(r.definition.Colours[0].Genes[0], (AllelePair{2, 2}));
}

// Each file is decoded on its own: the gene file here is valid UTF-8 and the colour file is
// Latin-1, and both names come out right in one load.
TEST(Definition, EncodingUtf8OrLatin1)
{
    DefinitionFiles f;
    QByteArray genes = TwoGenes;
    genes.replace("Agouti]", "Agouti \xc3\xa9]");  // UTF-8 é
    QByteArray colours = "[COLOUR=Cr\xe8me]\n[COLOUR=B]\n";  // Latin-1 è
    f.set("T", genes, colours);
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.definition.GeneTable[0].Name, QString::fromUtf8("Agouti \xc3\xa9"));
    EXPECT_EQ(r.definition.Colours[0].Name, QString::fromUtf8("Cr\xc3\xa8me"));
}

// Files written on any system: CR LF, LF or a lone CR end a line, mixed
// within one file too; a last line needs no line end.
TEST(Definition, LinesEndWithCrLfLfOrALoneCr)
{
    // The colour text has no line end after its last line.
    const QByteArray colours = "[COLOUR=Black]\n1=1,2\n[COLOUR=Blue]\n2=2,2\n[PATTERN=Tan]";
    for (const char* end : {"\r\n", "\n", "\r", "mixed"}) {
        SCOPED_TRACE(end);
        // Rejoins the lines with the chosen ending and puts none after the last line. "mixed"
        // cycles CR, CR LF and LF from line to line, so all three appear in each file.
        auto withEnds = [&](const QByteArray& text) {
            QByteArray out;
            int n = 0;
            for (const QByteArray& line : text.split('\n')) {
                const char* e = end;
                if (QByteArray(end) == "mixed")
                    e = (n % 3 == 0) ? "\r" : (n % 3 == 1) ? "\r\n" : "\n";
                out += line + (++n < text.count('\n') + 1 ? QByteArray(e) : QByteArray());
            }
            return out;
        };
        DefinitionFiles f;
        f.set("T", withEnds(TwoGenes), withEnds(colours));
        const LoadResult r = load(f);
        ASSERT_TRUE(r.ok) << r.failure.text().toStdString();
        const Definition& d = r.definition;
        ASSERT_EQ(d.geneCount(), 2);
        EXPECT_EQ(d.GeneTable[1].ID, 2);
        EXPECT_EQ(d.GeneTable[1].Description[2], "Brown");
        ASSERT_EQ(d.Colours.size(), 2u);
        EXPECT_EQ(d.Colours[0].Name, "Black Tan");
        EXPECT_EQ(d.Colours[0].Genes[0], (AllelePair{1, 2}));
        EXPECT_EQ(d.Colours[1].Genes[1], (AllelePair{2, 2}));
    }
    // Line numbers in a read error count lone CRs too.
    DefinitionFiles f;
    f.set("T", "[A]\rID=1\r[B]\rID=1\r", "[COLOUR=A]\r[COLOUR=B]\r");
    const LoadResult r = load(f);
    EXPECT_EQ(r.failure.kind, LoadFailure::ReadGenes);
    EXPECT_EQ(r.failure.title(), "Error Reading T Genetics.Gen");
    EXPECT_TRUE(r.failure.text().startsWith("Genetics Database Error : 457 ")) << r.failure.text().toStdString();
    EXPECT_TRUE(r.failure.text().endsWith("(line 4)")) << r.failure.text().toStdString();
}

// Each case has one fault, with the error number it must report. A missing file gives 53, and a
// prefix that is no plain file name gives 52. Fewer than two genes or two combined colours gives
// TooFew with no number. The table also sets the limits: nine alleles per gene, ten genes, and IDs
// up to 255. Two genes without an ID share ID 0, and 3.2 rounds to 3; both count as duplicates.
TEST(Definition, FailuresAndTheirMessages)
{
    struct Case {
        const char* what;
        QByteArray genes;    // empty: no gene file
        QByteArray colours;  // empty: no colour file
        QString prefix;
        LoadFailure::Kind kind;
        int number;
    };
    const QByteArray okColours = "[COLOUR=A]\n1=1,1\n[COLOUR=B]\n";
    // An allele number beyond its gene's alleles is an error even on a line outside any colour
    // definition.
    const Case cases[] = {
        {"no colour file", TwoGenes, "", "T", LoadFailure::OpenColours, 53},
        {"no gene file", "", okColours, "T", LoadFailure::OpenGenes, 53},
        {"prefix with a separator", TwoGenes, okColours, "../T", LoadFailure::OpenColours, 52},
        {"one gene", "[A]\nGENE1=A,a\n", okColours, "T", LoadFailure::TooFew, 0},
        {"one combined colour", TwoGenes, "[COLOUR=A]\n1=1,1\n", "T", LoadFailure::TooFew, 0},
        {"gene entry without =", TwoGenes + "junk\n", okColours, "T", LoadFailure::ReadGenes, 5},
        {"section of a lone [", "[\n", okColours, "T", LoadFailure::ReadGenes, 5},
        {"allele without comma", "[A]\nGENE1=A\n[B]\n", okColours, "T", LoadFailure::ReadGenes, 5},
        {"ID over 255", "[A]\nID=300\n[B]\n", okColours, "T", LoadFailure::ReadGenes, 6},
        {"type not a number", "[A]\nTYPE=x\n[B]\n", okColours, "T", LoadFailure::ReadGenes, 13},
        {"allele before a gene", "GENE1=A,a\n[A]\n[B]\n", okColours, "T", LoadFailure::ReadGenes, 9},
        {"tenth allele", "[A]\n" + QByteArray("GENE=a,a\n").repeated(10) + "[B]\n", okColours, "T", LoadFailure::ReadGenes, 9},
        {"eleven genes", QByteArray("[G]\n").repeated(11), okColours, "T", LoadFailure::ReadGenes, 9},
        {"no gene section", "' nothing\n", okColours, "T", LoadFailure::ReadGenes, 9},
        {"colour entry without =", TwoGenes, "[COLOUR=A]\nbad\n", "T", LoadFailure::ReadColours, 5},
        {"colour section without =", TwoGenes, "[COLOUR]\n", "T", LoadFailure::ReadColours, 5},
        {"colour id over 255", TwoGenes, "[COLOUR=A]\n256=1,1\n[COLOUR=B]\n", "T", LoadFailure::ReadColours, 6},
        {"no colour section", TwoGenes, "[PATTERN=P]\n1=1,1\n", "T", LoadFailure::ReadColours, 9},
        {"ID not a number", "[A]\nID=Q\n[B]\nID=2\n", okColours, "T", LoadFailure::ReadGenes, 13},
        {"ID with text after its number", "[A]\nID=7th\n[B]\nID=2\n", okColours, "T", LoadFailure::ReadGenes, 13},
        {"empty ID", "[A]\nID=\n[B]\nID=2\n", okColours, "T", LoadFailure::ReadGenes, 13},
        {"two genes with one ID", "[A]\nID=3\n[B]\nID=4\n[C]\nID=3.2\n", okColours, "T", LoadFailure::ReadGenes, 457},
        {"two genes without an ID", "[A]\n[B]\n", okColours, "T", LoadFailure::ReadGenes, 457},
        {"allele beyond its gene", TwoGenes, "[COLOUR=A]\n1=1,3\n[COLOUR=B]\n", "T", LoadFailure::ReadColours, 9},
        {"allele beyond its gene outside a definition", TwoGenes, "2=9,1\n[COLOUR=A]\n[COLOUR=B]\n", "T",
         LoadFailure::ReadColours, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefinitionFiles f;
        if (!c.genes.isEmpty())
            f.write("T Genetics.Gen", c.genes);
        if (!c.colours.isEmpty())
            f.write("T Colours.Gen", c.colours);
        const LoadResult r = load(f, c.prefix);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure.kind, c.kind);
        // A number of 0 in the table means the number is not checked.
        if (c.number) {
            EXPECT_EQ(r.failure.number, c.number);
        }
        // On any failure the returned definition is empty, with no half-read tables.
        EXPECT_TRUE(r.definition.Colours.empty());
        EXPECT_TRUE(r.definition.GeneTable.empty());
    }
}

// A pipe, a device, a folder or an oversized file named as either
// definition file cannot be opened: the open-failure message with the
// reason, at once, and nothing loaded. A link to a sound file is read.
TEST(Definition, SpecialFilesCannotBeOpened)
{
    const QByteArray colours = "[COLOUR=A]\n1=1,1\n[COLOUR=B]\n";
    for (const bool geneFile : {false, true}) {
        const QString name = geneFile ? "T Genetics.Gen" : "T Colours.Gen";
        // The size given is one byte over 16 MiB, so the oversized file is just over the limit.
        for (const auto& special : vantor::test::specialFiles((16 << 20) + 1)) {
            SCOPED_TRACE(name.toStdString() + " is " + special.what);
            DefinitionFiles f;
            f.set("T", TwoGenes, colours);
            const QString path = QDir(f.path()).filePath(name);
            // The regular file written by set() is removed, so the special file can take its name.
            QFile::remove(path);
            special.make(path);
            vantor::test::Watchdog watchdog(special.what);
            const LoadResult r = load(f);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.failure.kind, geneFile ? LoadFailure::OpenGenes : LoadFailure::OpenColours);
            // Open failures are not fatal, while read failures are, as MessageFrames shows.
            EXPECT_FALSE(r.failure.fatal());
            EXPECT_EQ(r.failure.title(), "Genetics Database Error");
            const QString reason = QString(special.what).contains("over the limit") ? "it is larger than 16 MiB"
                                   : QString(special.what).contains("folder")       ? "it is a folder, not a file"
                                                                                     : "it is not a regular file";
            // The open-failure text names the file without its prefix and gives the reason after
            // error 75.
            EXPECT_EQ(r.failure.text(), (geneFile ? "Genetics.Gen" : "Colours.Gen") +
                                            QString("\r\nError: 75 Path/File access error (%1)").arg(reason));
            EXPECT_TRUE(r.definition.GeneTable.empty());
            EXPECT_TRUE(r.definition.Colours.empty());
        }
    }
    DefinitionFiles f;
    f.write("real genes", TwoGenes);
    f.write("real colours", colours);
    // Symbolic links to regular files are followed and read.
    ASSERT_TRUE(QFile::link(QDir(f.path()).filePath("real genes"), QDir(f.path()).filePath("T Genetics.Gen")));
    ASSERT_TRUE(QFile::link(QDir(f.path()).filePath("real colours"), QDir(f.path()).filePath("T Colours.Gen")));
    const LoadResult r = load(f);
    ASSERT_TRUE(r.ok) << r.failure.text().toStdString();
    EXPECT_EQ(r.definition.Colours.size(), 2u);
}

// Long names times many combinations would take memory out of all
// proportion to the file: a read error, not a program that stalls.
TEST(Definition, CombinedNamesBeyondAllReasonAreAReadError)
{
    // One colour name over 4 MiB combined with four patterns makes 8 names each over 4 MiB. That
    // is refused as error 7 rather than built.
    QByteArray colours = "[COLOUR=" + QByteArray(4 << 20, 'x') + "]\n[COLOUR=B]\n";
    for (int i = 0; i < 4; ++i)
        colours += "[PATTERN=P" + QByteArray::number(i) + "]\n";
    DefinitionFiles f;
    f.set("T", TwoGenes, colours);
    const LoadResult r = load(f);
    EXPECT_EQ(r.failure.kind, LoadFailure::ReadColours);
    EXPECT_EQ(r.failure.number, 7);
    EXPECT_TRUE(r.definition.Colours.empty());
}

// Open failures have a general title and name the file in the text. ReadGenes puts the gene file
// name in its title, and ReadColours uses "Colours.Txt". TooFew has no message at all.
TEST(Definition, MessageFrames)
{
    LoadFailure f;
    f.kind = LoadFailure::OpenColours;
    f.number = 53;
    f.description = "File not found";
    EXPECT_EQ(f.title(), "Genetics Database Error");
    EXPECT_EQ(f.text(), "Colours.Gen\r\nError: 53 File not found");
    f.kind = LoadFailure::OpenGenes;
    EXPECT_EQ(f.text(), "Genetics.Gen\r\nError: 53 File not found");
    f.kind = LoadFailure::ReadGenes;
    f.geneFileName = "Rabbits";
    f.number = 6;
    f.description = "Overflow";
    EXPECT_EQ(f.title(), "Error Reading Rabbits Genetics.Gen");
    EXPECT_EQ(f.text(), "Genetics Database Error : 6 Overflow");
    EXPECT_TRUE(f.fatal());
    f.kind = LoadFailure::ReadColours;
    EXPECT_EQ(f.title(), "Error Reading Colours.Txt");
    EXPECT_EQ(f.text(), "Genetics Colour Error : 6 Overflow");
    f.kind = LoadFailure::TooFew;
    EXPECT_FALSE(f.hasMessage());
}

TEST(Definition, ShippedSetsLoad)
{
    // The sets shipped in the resource folder must load and keep the invariants the loader checks.
    for (const char* set : {"Rabbits", "Cavies"}) {
        SCOPED_TRACE(set);
        const LoadResult r = readDefinition(vantor::test::resourceDir(), set);
        ASSERT_TRUE(r.ok) << r.failure.text().toStdString();
        const Definition& d = r.definition;
        EXPECT_GE(d.geneCount(), 9);
        EXPECT_GT(d.Colours.size(), 20u);
        // Every required allele exists in its gene, and identifiers are unique.
        QSet<int> ids;
        for (const GeneRec& g : d.GeneTable)
            ids.insert(g.ID);
        // Equal counts mean no two genes share an ID.
        EXPECT_EQ(ids.size(), d.geneCount());
        for (const ColourRec& c : d.Colours)
            for (int g = 0; g < d.geneCount(); ++g) {
                const AllelePair p = c.Genes[std::size_t(g)];
                EXPECT_LE(p.Allele1, d.GeneTable[std::size_t(g)].alleleCount) << c.Name.toStdString();
                EXPECT_LE(p.Allele2, d.GeneTable[std::size_t(g)].alleleCount) << c.Name.toStdString();
                // A pair never has a blank first allele with a set second one: an unset pair is
                // (0,0), and a half-set one is (n,0).
                EXPECT_FALSE(p.Allele1 == 0 && p.Allele2 != 0) << c.Name.toStdString();
            }
    }
}
