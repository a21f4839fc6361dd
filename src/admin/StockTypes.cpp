/*
 * Reads, writes and checks the stock-type catalogue. read() walks the file's bytes line by line,
 * decodes each line with decodeLine() and splits it with parseLine(), keeping only entries whose
 * name is empty or passes isValidLivestockTypeName(); load() wraps read() with the error message
 * and program exit. addNew() trims and checks the panel's boxes against the name rules and the
 * file format, then hands the entry to append(), which rewrites the whole catalogue through
 * os::writeFileAtomically. formatLine() writes only fields that addNew() has already cleared of
 * commas and quotes, so parseLine() reads them back unchanged.
 */
#include "admin/StockTypes.h"

#include "platform/os/FileCopy.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace vantor::admin {

namespace {

// Longest name in UTF-8 bytes: leaves room for the longest file name made
// from it ("<name>_Compact.Mdb") within the usual 255-byte limit.
constexpr qsizetype MaxNameBytes = 200;

// The largest catalogue read: far beyond any list of livestock types.
constexpr qint64 MaxCatalogueBytes = 16LL << 20;

// Each line is decoded on its own with a stateless decoder, so a file that mixes UTF-8 lines and
// Latin-1 lines still reads. Latin-1 maps every byte to a character, so the fallback cannot fail:
// a lone byte 0xE9 is not valid UTF-8 and comes back as "é".
QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

}  // namespace

bool isValidLivestockTypeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(QLatin1String("..")))
        return false;
    // The limit counts UTF-8 bytes, not characters: 100 copies of "é" take 200 bytes and pass,
    // while 101 take 202 and are refused.
    if (name.toUtf8().size() > MaxNameBytes)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Refuses the C0 control characters, DEL and the C1 control range 0x80 to 0x9F.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
        // Invisible format characters and the Unicode line and paragraph separators are refused as
        // well, so two names that look alike on screen cannot become two different files.
        if (c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return false;
        switch (u) {
        case u'/': case u'\\': case u'*': case u'?': case u'[': case u']':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString invalidLivestockTypeNameMessage()
{
    return QStringLiteral(
        "The Stock Type name becomes the name of its database file, so it cannot "
        "start with a dot, contain \"..\", contain any of the characters / \\ * ? [ ] "
        "or contain control characters.");
}

bool livestockTypeNameClashes(const QString& name)
{
    // The pattern is compiled once and matched against the trimmed name. "Goats_2" clashes through
    // "_[0-9]+$" and "options" through the exact-name alternative, while "Options2" does not
    // clash.
    static const QRegularExpression clash(QStringLiteral("^c_|_[0-9]+$|_compact$|^(databases|general|options)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return clash.match(name.trimmed()).hasMatch();
}

QString livestockTypeNameClashMessage()
{
    return QStringLiteral(
        "The Stock Type name cannot start with \"C_\", end with \"_\" followed by a number or with "
        "\"_Compact\", or be \"Databases\", \"General\" or \"Options\": the program names its own "
        "backup copies and settings that way.");
}

namespace StockTypes {

QString fileName() { return QStringLiteral("StockTypes.Txt"); }

QString filePath(const QString& folder)
{
    QDir dir(folder);
    // Hidden and system files are listed too, so the search also finds a catalogue carrying those
    // attributes. The case-insensitive compare finds "stocktypes.txt" on a case-sensitive file
    // system; only when nothing matches is the program's own spelling used.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : names) {
        if (n.compare(fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    }
    return dir.filePath(fileName());
}

StockTypeRec parseLine(const QString& line)
{
    StockTypeRec r;
    // The pointers follow the file's field order (female before male), which differs from the
    // member order of StockTypeRec.
    QString* fields[] = {&r.name, &r.female, &r.male, &r.mother, &r.father, &r.Id, &r.Id2, &r.Id3};
    // Every comma ends a field, quoted or not; a field may lack its quotes.
    const QStringList pieces = (line + u',').split(u',');
    // split() gives one more (empty) piece after the final comma.
    const qsizetype n = std::min<qsizetype>(pieces.size() - 1, std::size(fields));
    for (qsizetype k = 0; k < n; ++k) {
        QString piece = pieces[k];
        // Quotes are removed wherever they stand, not only at the ends of the field.
        piece.remove(u'"');
        *fields[k] = piece.trimmed();
    }
    return r;
}

QString formatLine(const StockTypeRec& r)
{
    const QString fields[] = {r.name, r.female, r.male, r.mother, r.father, r.Id, r.Id2, r.Id3};
    QStringList quoted;
    for (const QString& f : fields)
        quoted << u'"' + f + u'"';
    return quoted.join(u',');
}

bool read(const QString& path, std::vector<StockTypeRec>& out, ReadError* err)
{
    out.clear();
    // Clears out before returning, so a failure never leaves a partial list for the caller.
    auto fail = [&](int number, const char* description) {
        if (err)
            *err = {number, QString::fromLatin1(description)};
        out.clear();
        return false;
    };
    // Only a regular file of a catalogue's size is read: a pipe or a device
    // in its place would hang the program or never end.
    os::FileRefusal refusal;
    const std::optional<QByteArray> bytes = os::readRegularFile(path, MaxCatalogueBytes, &refusal);
    if (!bytes)
        return refusal.kind == os::FileRefusal::Missing ? fail(53, "File not found")
                                                        : fail(75, "Path/File access error");
    const QByteArray& all = *bytes;

    qsizetype start = 0;
    // Skips the three-byte UTF-8 byte order mark that some editors put at the start of a text
    // file.
    if (all.startsWith("\xEF\xBB\xBF"))
        start = 3;
    // Lines end with CR LF, a lone LF or a lone CR; a final line end adds no line.
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != '\r' && all[end] != '\n')
            ++end;
        StockTypeRec rec = parseLine(decodeLine(all.mid(start, end - start)));
        // Empty-name entries are kept so that blank lines still show in the list. For the lines A,
        // an empty line, and ../x the result holds A and the empty entry; ../x is dropped.
        if (rec.name.isEmpty() || isValidLivestockTypeName(rec.name))
            out.push_back(std::move(rec));
        start = end;
        // CR LF counts as one line end, so "A\r\n\r\nB" gives the entries A, an empty entry and B.
        if (start < all.size() && all[start] == '\r')
            ++start;
        if (start < all.size() && all[start] == '\n')
            ++start;
    }
    return true;
}

std::vector<StockTypeRec> load(const QString& dataFolder)
{
    std::vector<StockTypeRec> recs;
    ReadError err;
    if (!read(filePath(dataFolder), recs, &err)) {
        ui::MsgBox(QStringLiteral("Error : ") + QString::number(err.number) + u' ' + err.description,
                   ui::vbCritical, QStringLiteral("Error Reading StockTypes.Txt"));
        // Only reached when read() failed, and err has been filled by then.
        ui::EndProgram(1);
    }
    return recs;
}

bool append(const QString& path, const StockTypeRec& rec, QString* error)
{
    QByteArray content;
    // A missing catalogue leaves content empty, so the rewritten file holds just the new line.
    if (QFileInfo::exists(path)) {
        os::FileRefusal refusal;
        std::optional<QByteArray> old = os::readRegularFile(path, MaxCatalogueBytes, &refusal);
        if (!old) {
            if (error)
                *error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), refusal.reason);
            return false;
        }
        content = std::move(*old);
    }
    // A last line without its line end would otherwise swallow the new entry.
    if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r'))
        content += "\r\n";
    content += formatLine(rec).toUtf8() + "\r\n";

    // Written whole under a hidden temporary name beside the catalogue, and
    // renamed over it once complete.
    return os::writeFileAtomically(content, path, error);
}

NewTypeBoxes newTypeDefaults()
{
    NewTypeBoxes b;
    b.father = QStringLiteral("Sire");
    b.mother = QStringLiteral("Dam");
    return b;
}

AddOutcome addNew(const QString& dataFolder, NewTypeBoxes& b)
{
    // Each box is paired with its focus value, so the comma and quote check can tell the window
    // which box to focus.
    struct Box {
        QString* text;
        AddField field;
    };
    const Box boxes[] = {
        {&b.stockType, AddField::StockType}, {&b.male, AddField::Male},
        {&b.female, AddField::Female},       {&b.father, AddField::Father},
        {&b.mother, AddField::Mother},       {&b.id[0], AddField::Id1},
        {&b.id[1], AddField::Id2},           {&b.id[2], AddField::Id3},
    };
    // The boxes are trimmed in the caller's struct, so the window shows the same text that was
    // checked and saved.
    for (const Box& box : boxes)
        *box.text = box.text->trimmed();

    const QString validation = QStringLiteral("Validation Error");
    // The three identifier boxes are optional; an empty main identifier is filled in further down.
    if (b.stockType.isEmpty() || b.male.isEmpty() || b.female.isEmpty() || b.father.isEmpty()
        || b.mother.isEmpty()) {
        ui::MsgBox(QStringLiteral("All Details Must Be Entered"), ui::vbExclamation, validation);
        return {false, AddField::StockType};
    }
    if (!isValidLivestockTypeName(b.stockType)) {
        ui::MsgBox(invalidLivestockTypeNameMessage(), ui::vbExclamation, validation);
        return {false, AddField::StockType};
    }
    if (livestockTypeNameClashes(b.stockType)) {
        ui::MsgBox(livestockTypeNameClashMessage(), ui::vbExclamation, validation);
        return {false, AddField::StockType};
    }
    // This runs after the name checks: a comma in the name passes isValidLivestockTypeName and is
    // caught here, with focus on StockType.
    for (const Box& box : boxes) {
        if (box.text->contains(u',') || box.text->contains(u'"')) {
            ui::MsgBox(QStringLiteral("Commas and double quotes cannot be used in Stock Type details."),
                       ui::vbExclamation, validation);
            return {false, box.field};
        }
    }
    if (b.id[0].isEmpty())
        b.id[0] = QStringLiteral("Identification");

    StockTypeRec rec;
    rec.name = b.stockType;
    rec.male = b.male;
    rec.female = b.female;
    rec.mother = b.mother;
    rec.father = b.father;
    rec.Id = b.id[0];
    rec.Id2 = b.id[1];
    rec.Id3 = b.id[2];

    QString error;
    // A failed write reports append's reason and returns focus to the type box; added stays false,
    // so the window does not reload the list.
    if (!append(filePath(dataFolder), rec, &error)) {
        ui::MsgBox(QStringLiteral("The new Stock Type could not be saved in StockTypes.Txt:\r\n") + error,
                   ui::vbExclamation, QStringLiteral("Error Writing StockTypes.Txt"));
        return {false, AddField::StockType};
    }
    return {true, AddField::None};
}

int indexOf(const std::vector<StockTypeRec>& recs, const QString& name)
{
    for (size_t i = 0; i < recs.size(); ++i) {
        // The compare is exact: "rabbits" does not find "Rabbits".
        if (recs[i].name == name)
            return int(i);
    }
    return -1;
}

bool installToDataFolder(const QString& resourceFolder, const QString& dataFolder)
{
    const QString target = filePath(dataFolder);
    // An existing catalogue is never replaced, so entries added through Add New survive later
    // start-ups.
    if (QFileInfo(target).isFile())
        return true;
    const QString source = filePath(resourceFolder);
    // The source must be a regular readable file within the catalogue size limit before anything
    // is copied.
    if (!os::isReadableRegularFile(source, MaxCatalogueBytes))
        return false;
    return os::copyFileAtomically(source, target);
}

}  // namespace StockTypes
}  // namespace vantor::admin
