/*
 * Reads a genetics definition from two text files in one folder, "<prefix> Colours.Gen" and a gene
 * file "<name> Genetics.Gen", and builds the gene table and the combined colour list from them.
 * readDefinition makes a Reader, which walks the colour file and reads the gene file lazily, at
 * the first entry line or at the end, so that a [GENETICS=...] section before any entry can name
 * it. Errors travel as ReadError exceptions; those from the gene file are rethrown as
 * GeneReadError so readDefinition can tell the two files apart. The combined colours are every
 * pattern × colour × coat type, each gene taken from the first of colour, pattern and coat that
 * knows it. On failure the definition is reset; on success the failure is.
 */
#include "genetics/Definition.h"

#include "platform/os/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <cmath>
#include <optional>

namespace vantor::genetics {

namespace {

// Error numbers and descriptions the messages show.
constexpr int ErrInvalidArgument = 5;
constexpr int ErrOverflow = 6;
constexpr int ErrSubscript = 9;
constexpr int ErrOutOfMemory = 7;
constexpr int ErrTypeMismatch = 13;
constexpr int ErrDuplicateKey = 457;
constexpr int ErrBadFileName = 52;
constexpr int ErrFileNotFound = 53;
constexpr int ErrFileAccess = 75;

// The largest definition file read: far beyond any real definition.
constexpr qint64 MaxDefinitionBytes = 16LL << 20;
// The most characters all combined colour names may take together.
constexpr long long MaxCombinedNameChars = 16LL << 20;

// The error thrown inside Reader and caught in readDefinition, which copies its number and
// description into the LoadFailure.
struct ReadError {
    int number;
    QString description;
};

[[noreturn]] void fail(int number, const QString& what, int line)
{
    throw ReadError{number, QStringLiteral("%1 (line %2)").arg(what).arg(line)};
}

// Only spaces are removed, not tabs, unlike QString::trimmed: "  a b \t" stays "a b \t".
QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b).toString();
}

// The number a text starts with (blanks and tabs before it skipped); 0 when
// it starts with none.
double leadingNumber(const QString& text)
{
    // Traced: " -3.5e2x" starts at '-', takes "3.5" and the exponent "e2", so "-3.5e2" gives -350.
    // In "12e" the exponent has no digits and is left out, giving 12. A text with no digit before
    // or after a point, such as "." or "ID", gives 0. The unicode() < 128 test keeps to ASCII
    // digits.
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    int end = i;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        int expDigits = 0;
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            end = j;
    }
    return text.mid(start, end - start).toDouble();
}

// A number rounded to a whole number 0..255, or an overflow error.
std::uint8_t toByte(double value, int line)
{
    // nearbyint rounds in the current rounding mode; in the default one, 2.5 becomes 2 and 255.4
    // becomes 255, while 255.6 becomes 256 and fails. The negated test also rejects NaN, since
    // every comparison with it is false.
    const double r = std::nearbyint(value);
    if (!(r >= 0 && r <= 255))
        fail(ErrOverflow, QStringLiteral("Overflow: %1 is not 0 to 255").arg(value), line);
    return std::uint8_t(r);
}

// One line of either file after parseLine: a section ("[...]") keeps its inner text; an entry
// keeps its key and value and leaves text empty.
struct Line {
    enum Kind { Section, Entry } kind;
    QString text;  // section text
    QString key;   // upper-cased
    QString value;
    int number;    // line number in the file, from 1
};

// Applies the common line rules; nullopt for a line that is skipped.
std::optional<Line> parseLine(QStringView raw, int number)
{
    // Blank lines and lines whose first non-blank character is an apostrophe are skipped.
    const QString s = trimBlanks(raw);
    if (s.isEmpty() || s.at(0) == QLatin1Char('\''))
        return std::nullopt;
    if (s.at(0) == QLatin1Char('[')) {
        if (s.size() < 2)
            fail(ErrInvalidArgument, QStringLiteral("Invalid section line"), number);
        // The first and last characters are dropped: "[COLOUR=Black]" gives "COLOUR=Black".
        return Line{Line::Section, s.mid(1, s.size() - 2), {}, {}, number};
    }
    const int eq = int(s.indexOf(QLatin1Char('=')));
    if (eq < 0)
        fail(ErrInvalidArgument, QStringLiteral("Invalid argument: no \"=\" in the line"), number);
    // The split is at the first "=": "Gene1=B,Black" gives key "GENE1" and value "B,Black", the
    // value left untrimmed.
    return Line{Line::Entry, {}, s.left(eq).toUpper(), s.mid(eq + 1), number};
}

// The text of a definition file, walked one line at a time.
class DefinitionText {
public:
    // A default-constructed text is empty, so next() returns false at once; Opened relies on this
    // when no file was read.
    DefinitionText() = default;
    explicit DefinitionText(QString text) : text_(std::move(text))
    {
        // A leading byte-order mark is skipped, so it never becomes part of the first line.
        if (text_.startsWith(QChar(0xFEFF)))
            pos_ = 1;
    }
    // The next line without its end (CR LF, LF or a lone CR); false after
    // the last one. A line end at the end of the text adds no empty line.
    bool next(QStringView& line)
    {
        const qsizetype n = text_.size();
        if (pos_ >= n)
            return false;
        // Traced on "a\r\nb\rc\n": the lines are "a", "b" and "c", with no empty fourth line.
        // "a\n\n" gives "a" and "", because only the final end adds no line.
        const QChar* data = text_.constData();
        qsizetype end = pos_;
        while (end < n && data[end] != QLatin1Char('\r') && data[end] != QLatin1Char('\n'))
            ++end;
        line = QStringView(data + pos_, end - pos_);
        pos_ = end;
        if (pos_ < n && data[pos_] == QLatin1Char('\r')) {
            ++pos_;
            if (pos_ < n && data[pos_] == QLatin1Char('\n'))
                ++pos_;
        } else if (pos_ < n) {
            ++pos_;  // LF
        }
        ++number_;
        return true;
    }
    // Number of the line last returned, from 1.
    int number() const { return number_; }

private:
    QString text_;
    qsizetype pos_ = 0;
    int number_ = 0;
};

// A single invalid UTF-8 sequence makes the whole file be read again as Latin-1, one character per
// byte, instead of being decoded with replacement characters.
QString decodeDefinitionText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

enum class OpenStatus { Ok, Missing, BadName, NoAccess };

struct Opened {
    // Stays BadName when the prefix is rejected and no file is opened, which setOpenFailure
    // reports as a bad file name.
    OpenStatus status = OpenStatus::BadName;
    QString reason;  // why it could not be read, when NoAccess
    DefinitionText text;
};

// Reads one definition file: only a regular file (a link to one is fine) of
// at most MaxDefinitionBytes, so a pipe or a device named as a definition
// file cannot hang the program or exhaust its memory.
Opened openDefinitionFile(const QString& folder, const QString& fileName)
{
    Opened out;
    os::FileRefusal refusal;
    std::optional<QByteArray> bytes =
        os::readRegularFile(QDir(folder).filePath(fileName), MaxDefinitionBytes, &refusal);
    if (!bytes) {
        // Every refusal other than a missing file, such as a file that is not regular or is too
        // large, counts as an access error and carries its reason.
        out.status = refusal.kind == os::FileRefusal::Missing ? OpenStatus::Missing : OpenStatus::NoAccess;
        out.reason = refusal.reason;
        return out;
    }
    out.status = OpenStatus::Ok;
    out.text = DefinitionText(decodeDefinitionText(*bytes));
    return out;
}

// Maps how the open went onto the failure's number and description; kind says which of the two
// files it was.
void setOpenFailure(LoadFailure& f, LoadFailure::Kind kind, const Opened& opened)
{
    f.kind = kind;
    switch (opened.status) {
    case OpenStatus::Missing:
        f.number = ErrFileNotFound;
        f.description = QStringLiteral("File not found");
        break;
    case OpenStatus::BadName:
        f.number = ErrBadFileName;
        f.description = QStringLiteral("Bad file name");
        break;
    default:
        f.number = ErrFileAccess;
        f.description = QStringLiteral("Path/File access error");
        if (!opened.reason.isEmpty())
            f.description += QStringLiteral(" (%1)").arg(opened.reason);
        break;
    }
}

// Lets readDefinition tell gene-file errors from colour-file errors; it has to be caught before
// ReadError, which it derives from.
struct GeneReadError : ReadError {};
struct ColourReadError : ReadError {};

// Reads both files into r_.definition and sets r_.failure when a read fails. geneFileRead_ is set
// only after a successful gene read, so later entry lines do not read the gene file again.
class Reader {
public:
    Reader(QString folder, LoadResult& result) : folder_(std::move(folder)), r_(result) {}

    // False with the failure set.
    bool readGeneFile()
    {
        Definition& def = r_.definition;
        // Cleared first so a failed read leaves no genes behind. GeneFileName is the colour-file
        // prefix unless a [GENETICS=...] section came before the first entry line.
        def.GeneTable.clear();
        r_.failure.geneFileName = def.GeneFileName;
        Opened opened;
        if (isValidDefinitionPrefix(def.GeneFileName))
            opened = openDefinitionFile(folder_, def.GeneFileName + QStringLiteral(" Genetics.Gen"));
        if (opened.status != OpenStatus::Ok) {
            setOpenFailure(r_.failure, LoadFailure::OpenGenes, opened);
            return false;
        }
        try {
            parseGenes(opened.text);
        } catch (const ReadError& e) {
            throw GeneReadError{e};
        }
        // A gene file that parses but has fewer than two genes fails as TooFew, with no error
        // number.
        if (def.geneCount() < 2) {
            r_.failure.kind = LoadFailure::TooFew;
            return false;
        }
        geneFileRead_ = true;
        return true;
    }

    bool readColourFile(const QString& prefix)
    {
        Definition& def = r_.definition;
        // The prefix is the default gene-file name until a GENETICS section replaces it.
        def.GeneFileName = prefix;
        Opened opened;
        if (isValidDefinitionPrefix(prefix))
            opened = openDefinitionFile(folder_, prefix + QStringLiteral(" Colours.Gen"));
        if (opened.status != OpenStatus::Ok) {
            setOpenFailure(r_.failure, LoadFailure::OpenColours, opened);
            return false;
        }
        DefinitionText& lines = opened.text;

        enum Kind { NoDef, Colour, Pattern, CoatType };
        std::vector<ColourRec> colours, patterns, coats;
        // Always points at the record just added for the latest COLOUR, PATTERN or COATTYPE
        // section and is reset at every section line. A later push_back cannot leave it dangling,
        // because it is reassigned right after each one. Entries under any other section are
        // checked but stored nowhere.
        ColourRec* current = nullptr;
        QStringView raw;
        while (lines.next(raw)) {
            const auto line = parseLine(raw, lines.number());
            if (!line)
                continue;
            if (line->kind == Line::Section) {
                current = nullptr;
                const int eq = int(line->text.indexOf(QLatin1Char('=')));
                if (eq < 0)
                    fail(ErrInvalidArgument, QStringLiteral("Invalid argument: no \"=\" in the section"), line->number);
                const QString key = line->text.left(eq).toUpper();
                const QString value = line->text.mid(eq + 1);
                if (key == QLatin1String("GENETICS")) {
                    if (!geneFileRead_)
                        def.GeneFileName = value;
                } else if (key == QLatin1String("COLOUR")) {
                    colours.push_back(ColourRec{value, {}});
                    current = &colours.back();
                } else if (key == QLatin1String("PATTERN")) {
                    patterns.push_back(ColourRec{value, {}});
                    current = &patterns.back();
                } else if (key == QLatin1String("COATTYPE")) {
                    coats.push_back(ColourRec{value, {}});
                    current = &coats.back();
                }
                continue;
            }
            // The gene table has to be there before the first entry, whose allele numbers are
            // checked against it. A GENETICS section after this point has no effect.
            if (!geneFileRead_ && !readGeneFile())
                return false;
            // The key's leading number is the gene ID: "12=1/2" names gene 12, and a key with no
            // number names ID 0.
            const std::uint8_t id = toByte(leadingNumber(line->key), line->number);
            const QString& v = line->value;
            // Only the characters at positions 0 and 2 of the value are read, each a digit or else
            // 0: "1/2" gives (1, 2), "3" gives (3, 0) and "a,b" gives (0, 0).
            auto digit = [&](int at) -> std::uint8_t {
                if (at >= v.size())
                    return 0;
                const QChar c = v.at(at);
                return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? std::uint8_t(c.unicode() - '0') : 0;
            };
            const AllelePair pair{digit(0), digit(2)};
            // An entry whose ID matches no gene is skipped without an error. Alleles from 0 up to
            // the gene's alleleCount pass, and any higher one fails.
            const int g = def.geneIndexOfId(id);
            if (g >= 0) {
                const GeneRec& gene = def.GeneTable[std::size_t(g)];
                for (const int allele : {int(pair.Allele1), int(pair.Allele2)})
                    if (allele > gene.alleleCount)
                        fail(ErrSubscript,
                             QStringLiteral("Subscript out of range: gene %1 (%2) has no allele %3")
                                 .arg(int(id))
                                 .arg(gene.Name)
                                 .arg(allele),
                             line->number);
            }
            if (current && g >= 0)
                current->Genes[std::size_t(g)] = pair;
        }
        // Thrown without a line number, since it concerns the file as a whole.
        if (colours.empty())
            throw ReadError{ErrSubscript, QStringLiteral("Subscript out of range: no [COLOUR=...] section")};
        // A file without entry lines still needs its gene table.
        if (!geneFileRead_ && !readGeneFile())
            return false;

        auto names = [](const std::vector<ColourRec>& recs) {
            // Each names list begins with an empty entry, so record k sits at index k + 1 and the
            // list has one more entry than there are sections.
            QStringList l{QString()};
            for (const ColourRec& r : recs)
                l << r.Name;
            return l;
        };
        def.ColourNames = names(colours);
        def.PatternNames = names(patterns);
        def.CoatTypeNames = names(coats);
        // An empty pattern or coat list gets one blank record so the product below is not zero;
        // its names list still holds only the empty entry.
        if (patterns.empty())
            patterns.push_back(ColourRec{});
        if (coats.empty())
            coats.push_back(ColourRec{});

        // E.g. 3 patterns, 10 colours and no coat type give 3 × 10 × 1 = 30 combined colours.
        const long long n = (long long)patterns.size() * (long long)colours.size() * (long long)coats.size();
        if (n > MaxCombinedColours)
            throw ReadError{ErrOverflow, QStringLiteral("Overflow: %1 combined colours (at most %2)").arg(n).arg(MaxCombinedColours)};
        // Every combined name repeats a colour, a pattern and a coat-type
        // name: long names times many combinations would take memory and time
        // out of all proportion to the file.
        auto nameChars = [](const std::vector<ColourRec>& recs) {
            long long sum = 0;
            for (const ColourRec& r : recs)
                sum += r.Name.size();
            return sum;
        };
        const long long P = (long long)patterns.size(), C = (long long)colours.size(), T = (long long)coats.size();
        // Each colour name appears P × T times, and so on, plus two joining spaces per
        // combination. E.g. colours "Black" and "Blue" (9 characters), one pattern "Self" and no
        // coat type give 9 + 4 × 2 + 0 + 2 × 2 = 21, an upper bound, since trimming can only
        // shorten a name.
        const long long combinedChars =
            nameChars(colours) * P * T + nameChars(patterns) * C * T + nameChars(coats) * C * P + 2 * n;
        if (combinedChars > MaxCombinedNameChars)
            throw ReadError{ErrOutOfMemory,
                            QStringLiteral("Out of memory: the combined colour names would take %1 characters (at most %2)")
                                .arg(combinedChars)
                                .arg(MaxCombinedNameChars)};
        def.Colours.clear();
        def.Colours.reserve(std::size_t(n));
        const int genes = def.geneCount();
        // Patterns are the outer loop and coat types the inner one, so the combination (p, c, t)
        // lands at index (p × C + c) × T + t. Trimming removes the spaces a blank pattern or coat
        // name leaves at either end, as in "Black Self ".
        for (const ColourRec& p : patterns)
            for (const ColourRec& c : colours)
                for (const ColourRec& t : coats) {
                    ColourRec e;
                    e.Name = trimBlanks(c.Name + QLatin1Char(' ') + p.Name + QLatin1Char(' ') + t.Name);
                    for (int g = 0; g < genes; ++g) {
                        const std::size_t k = std::size_t(g);
                        // Per gene the colour's pair wins if known, then the pattern's, and the
                        // coat type's pair is taken otherwise, known or not.
                        e.Genes[k] = c.Genes[k].known() ? c.Genes[k] : p.Genes[k].known() ? p.Genes[k] : t.Genes[k];
                    }
                    def.Colours.push_back(std::move(e));
                }
        // Fewer than two combined colours fails as TooFew rather than as a read error.
        if (def.Colours.size() < 2) {
            r_.failure.kind = LoadFailure::TooFew;
            return false;
        }
        return true;
    }

private:
    // A section line starts a new gene named by its text. Keys beginning "GENE" add an allele,
    // keys beginning "TYPE" set the gene type, and the key "ID" sets the identifier. Any other key
    // is ignored. Alleles are numbered from 1 in the order they appear, so index 0 of Allele and
    // Description is never filled here.
    void parseGenes(DefinitionText& lines)
    {
        auto& genes = r_.definition.GeneTable;
        // When a gene has no ID line, a duplicate ID is reported at its section line.
        std::vector<int> idLine;  // per gene: the line that gave its ID (its section line when none did)
        QStringView raw;
        while (lines.next(raw)) {
            const auto line = parseLine(raw, lines.number());
            if (!line)
                continue;
            if (line->kind == Line::Section) {
                if (genes.size() >= std::size_t(MaxGenes))
                    fail(ErrSubscript, QStringLiteral("Subscript out of range: more than %1 genes").arg(MaxGenes), line->number);
                GeneRec g;
                g.Name = line->text;
                genes.push_back(std::move(g));
                idLine.push_back(line->number);
                continue;
            }
            // Keys are already upper-cased, so "Gene1", "gene 2" and "GENEX" are all allele lines.
            const QString head = line->key.left(4);
            const bool allele = head == QLatin1String("GENE");
            const bool type = !allele && head == QLatin1String("TYPE");
            const bool id = !allele && !type && line->key == QLatin1String("ID");
            if (!allele && !type && !id)
                continue;
            if (genes.empty())
                fail(ErrSubscript, QStringLiteral("Subscript out of range: a gene line before the first gene section"), line->number);
            GeneRec& g = genes.back();
            if (allele) {
                const int comma = int(line->value.indexOf(QLatin1Char(',')));
                if (comma < 0)
                    fail(ErrInvalidArgument, QStringLiteral("Invalid argument: no \",\" in the allele line"), line->number);
                if (g.alleleCount >= MaxAlleles)
                    fail(ErrSubscript, QStringLiteral("Subscript out of range: more than %1 alleles").arg(MaxAlleles), line->number);
                const int n = ++g.alleleCount;
                // "B,Black" gives allele "B" with description "Black". A description equal to the
                // allele name is stored empty, while the allele name keeps any blanks.
                g.Allele[std::size_t(n)] = line->value.left(comma);
                const QString d = trimBlanks(line->value.mid(comma + 1));
                g.Description[std::size_t(n)] = d == g.Allele[std::size_t(n)] ? QString() : d;
            } else if (type) {
                bool ok = false;
                // The type's text is trimmed before conversion, and an unconvertible text fails
                // with a type mismatch; the ID's text is converted as it stands.
                const double v = line->value.trimmed().toDouble(&ok);
                if (!ok)
                    fail(ErrTypeMismatch, QStringLiteral("Type mismatch: the type is not a number"), line->number);
                g.GeneType = toByte(v, line->number);
            } else {
                bool ok = false;
                const double v = line->value.toDouble(&ok);
                if (!ok)
                    fail(ErrTypeMismatch, QStringLiteral("Type mismatch: the ID \"%1\" is not a number").arg(line->value.left(40)),
                         line->number);
                g.ID = toByte(v, line->number);
                // A later ID line for the same gene replaces the earlier ID and its line.
                idLine.back() = line->number;
            }
        }
        if (genes.empty())
            throw ReadError{ErrSubscript, QStringLiteral("Subscript out of range: no gene section")};
        // One identifier names one gene: colour entries and the Genes table
        // find a gene by it.
        std::array<int, 256> owner;
        owner.fill(-1);
        for (std::size_t g = 0; g < genes.size(); ++g) {
            int& first = owner[genes[g].ID];
            if (first >= 0)
                fail(ErrDuplicateKey,
                     QStringLiteral("Duplicate key: genes %1 and %2 have the same ID %3")
                         .arg(genes[std::size_t(first)].Name, genes[g].Name)
                         .arg(int(genes[g].ID)),
                     idLine[g]);
            first = int(g);
        }
    }

    QString folder_;
    LoadResult& r_;
    bool geneFileRead_ = false;
};

}  // namespace

// A linear scan that returns the first match; parseGenes has already refused duplicate IDs, so at
// most one gene matches.
int Definition::geneIndexOfId(int id) const
{
    for (int g = 0; g < geneCount(); ++g)
        if (GeneTable[std::size_t(g)].ID == id)
            return g;
    return -1;
}

// Compares names without regard to case and returns the first match, so where two combined names
// differ only in case the earlier index is returned.
int Definition::colourIndexOf(const QString& name) const
{
    for (std::size_t i = 0; i < Colours.size(); ++i)
        if (Colours[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ReadGenes names the gene file recorded by readGeneFile; kinds with no title here, such as
// TooFew, give an empty title.
QString LoadFailure::title() const
{
    switch (kind) {
    case OpenColours:
    case OpenGenes:
        return QStringLiteral("Genetics Database Error");
    case ReadGenes:
        return QStringLiteral("Error Reading ") + geneFileName + QStringLiteral(" Genetics.Gen");
    case ReadColours:
        return QStringLiteral("Error Reading Colours.Txt");
    default:
        return {};
    }
}

QString LoadFailure::text() const
{
    // The error number comes before its description, e.g. "53 File not found".
    const QString err = QString::number(number) + QLatin1Char(' ') + description;
    switch (kind) {
    case OpenColours:
        return QStringLiteral("Colours.Gen\r\nError: ") + err;
    case OpenGenes:
        return QStringLiteral("Genetics.Gen\r\nError: ") + err;
    case ReadGenes:
        return QStringLiteral("Genetics Database Error : ") + err;
    case ReadColours:
        return QStringLiteral("Genetics Colour Error : ") + err;
    default:
        return {};
    }
}

// Keeps the prefix a plain file name inside the folder: "Rex" passes, while "../Rex", "a/b",
// "a\b", "C:x" or any control character fail.
bool isValidDefinitionPrefix(const QString& prefix)
{
    if (prefix.isEmpty() || prefix.contains(QLatin1String("..")))
        return false;
    for (QChar c : prefix)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

// Which exception type arrives decides the failure kind: GeneReadError for the gene file, and any
// other ReadError for the colour file. Open failures and TooFew have already set it and return
// false.
LoadResult readDefinition(const QString& folder, const QString& prefix)
{
    LoadResult result;
    Reader reader(folder, result);
    try {
        result.ok = reader.readColourFile(prefix);
    } catch (const GeneReadError& e) {
        result.failure.kind = LoadFailure::ReadGenes;
        result.failure.number = e.number;
        result.failure.description = e.description;
        result.ok = false;
    } catch (const ReadError& e) {
        result.failure.kind = LoadFailure::ReadColours;
        result.failure.number = e.number;
        result.failure.description = e.description;
        result.ok = false;
    }
    // A failed load never hands back a half-filled definition; a successful one carries a cleared
    // failure.
    if (!result.ok)
        result.definition = Definition{};
    else
        result.failure = LoadFailure{};
    return result;
}

}  // namespace vantor::genetics
