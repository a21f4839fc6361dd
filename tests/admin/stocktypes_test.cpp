/*
 * Tests the stock-type catalogue end to end: checking type names, parsing and formatting catalogue
 * lines, reading the file, loading it with an error box and program end on failure, appending new
 * types through the entry boxes, and copying the installed catalogue into a data folder. The
 * helpers build records and entry boxes, and CatalogueDir gives each test its own temporary folder
 * holding the catalogue. Message boxes and the program's end are replaced by scripted doubles, so
 * each test must declare the boxes it expects before calling the code under test.
 */
#include "admin/StockTypes.h"

#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/SpecialFiles.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::admin;
using namespace vantor::admin;
namespace ST = vantor::admin::StockTypes;

namespace {

// Arguments follow the record's field order, with male before female; catalogue lines put female
// before male, so "Rabbits","Doe","Buck" parses to rec("Rabbits","Buck","Doe",...).
StockTypeRec rec(QString name, QString male, QString female, QString mother, QString father,
                 QString id, QString id2 = {}, QString id3 = {})
{
    return {name, male, female, mother, father, id, id2, id3};
}

// Takes father before mother, the reverse of rec, and leaves the id slots it is not given empty.
ST::NewTypeBoxes boxes(QString type, QString male, QString female, QString father, QString mother,
                       QString id1 = {}, QString id2 = {}, QString id3 = {})
{
    ST::NewTypeBoxes b;
    b.stockType = type;
    b.male = male;
    b.female = female;
    b.father = father;
    b.mother = mother;
    b.id[0] = id1;
    b.id[1] = id2;
    b.id[2] = id3;
    return b;
}

// The temporary folder and everything in it are removed when the object goes out of scope, so
// cases never share a catalogue.
struct CatalogueDir {
    QTemporaryDir dir;
    QString path(const QString& name = "StockTypes.Txt") const { return dir.filePath(name); }
    // ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test; the
    // test then goes on with a file that was never written.
    void write(const QByteArray& bytes, const QString& name = "StockTypes.Txt") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Finds the file through ST::filePath, so it also finds a name in another letter case; when
    // the file cannot be opened it returns a marker that no expected byte string matches.
    QByteArray contents() const
    {
        QFile f(ST::filePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // EXPECT_TRUE lets a failed read fail the test and still hand back whatever was collected.
    std::vector<StockTypeRec> read() const
    {
        std::vector<StockTypeRec> out;
        EXPECT_TRUE(ST::read(ST::filePath(dir.path()), out));
        return out;
    }
};

}  // namespace

// Dots are allowed inside a name, but ".." anywhere, a leading dot, path separators, wildcards,
// brackets, control characters and a 201-character name are refused.
TEST(StockTypeName, AcceptsOrdinaryNamesAndRefusesUnsafeOnes)
{
    for (const QString ok : {"Rabbits", "Guinea Pigs", "Cavies (Rex)", "Chèvres", "St. Bernards", "A.B"})
        EXPECT_TRUE(isValidLivestockTypeName(ok)) << ok.toStdString();
    const QString bad[] = {"",        "a/b",  "a\\b",        "..",       "a..b",   ".hidden",
                           "Rab*",    "Rab?", "Rab[1]",      "x]",       "tab\tx", QString("nul") + QChar(0),
                           "line\nx", "del\x7f", QString(201, 'r')};
    for (const QString& name : bad)
        EXPECT_FALSE(isValidLivestockTypeName(name)) << name.toStdString();
}

// Each case pairs a raw line with the record it must parse to.
TEST(StockTypeCatalogue, ParsesLinesByTheLenientRules)
{
    struct Case {
        const char* line;
        StockTypeRec expected;
    } cases[] = {
        {R"("Rabbits","Doe","Buck","Dam","Sire","Ear Tattoo","Ring No","Reg No")",
         rec("Rabbits", "Buck", "Doe", "Dam", "Sire", "Ear Tattoo", "Ring No", "Reg No")},
        // blanks around and inside the quotes are dropped; quotes are optional
        {R"( "Cats" , " Queen ",Tom,"Dam","Sire","Reg")", rec("Cats", "Tom", "Queen", "Dam", "Sire", "Reg")},
        // fewer than eight fields leave the rest empty
        {R"("Dogs","Bitch","Dog")", rec("Dogs", "Dog", "Bitch", "", "", "")},
        // more than eight: the first eight are kept
        {R"("a","b","c","d","e","f","g","h","i","j")", rec("a", "c", "b", "d", "e", "f", "g", "h")},
        // a comma inside a field splits it; a quote inside disappears
        {R"("Goats","Nanny, Doe","Billy","Dam","Sire","Tag")", rec("Goats", "Doe", "Nanny", "Billy", "Dam", "Sire", "Tag")},
        {R"("Pigs","S"o"w","Boar","Dam","Sire","Tag")", rec("Pigs", "Boar", "Sow", "Dam", "Sire", "Tag")},
        {"", rec("", "", "", "", "", "")},
    };
    // The Goats case shows the field shift: "Nanny, Doe" becomes two fields, "Nanny" and "Doe", so
    // Billy lands in mother, Dam in father, Sire in Id and Tag in Id2.
    for (const Case& c : cases)
        EXPECT_EQ(ST::parseLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}

TEST(StockTypeCatalogue, FormatRoundTripsThroughTheReader)
{
    const StockTypeRec r = rec("Horses", "Stallion", "Mare", "Dam", "Sire", "Passport", "", "Chip");
    // Every field is quoted, an empty Id2 included, and female comes before male, so parsing the
    // formatted line gives back the same record.
    EXPECT_EQ(ST::formatLine(r), R"("Horses","Mare","Stallion","Dam","Sire","Passport","","Chip")");
    EXPECT_EQ(ST::parseLine(ST::formatLine(r)), r);
}

// The file has five lines but four entries come back: the byte-order mark is stripped (the first
// name is exactly "Rabbits"), the blank line stays as an entry, "../evil" is dropped, the Latin-1
// line is read as è, and the last line is read without a line break.
TEST(StockTypeCatalogue, ReadsEveryLineInFileOrder)
{
    CatalogueDir cat;
    // CR LF, a lone LF, a BOM, an empty line, a Latin-1 line and an unsafe name
    cat.write("\xEF\xBB\xBF\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"\r\n"
              "\r\n"
              "\"../evil\",\"a\",\"b\",\"c\",\"d\",\"e\"\r\n"
              "\"Ch\xE8vres\",\"Ch\xE8vre\",\"Bouc\",\"M\xE8re\",\"P\xE8re\",\"Boucle\"\n"
              "\"Cavies\",\"Sow\",\"Boar\",\"Dam\",\"Sire\",\"Tag\"");
    const auto recs = cat.read();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0], rec("Rabbits", "Buck", "Doe", "Dam", "Sire", "Tattoo"));
    EXPECT_EQ(recs[1].name, "");  // an empty line is an entry with an empty name
    EXPECT_EQ(recs[2], rec(u"Chèvres"_qs, "Bouc", u"Chèvre"_qs, u"Mère"_qs, u"Père"_qs, "Boucle"));
    EXPECT_EQ(recs[3].name, "Cavies");
    // indexOf matches case-sensitively: "Cavies" is at 3, while "cavies" gives -1.
    EXPECT_EQ(ST::indexOf(recs, "Cavies"), 3);
    EXPECT_EQ(ST::indexOf(recs, "cavies"), -1);
}

// A file with no bytes gives no entries, unlike a blank line within a file, which gives an entry
// with an empty name.
TEST(StockTypeCatalogue, EmptyFileGivesNoEntries)
{
    CatalogueDir cat;
    cat.write("");
    EXPECT_TRUE(cat.read().empty());
}

TEST(StockTypeCatalogue, FileNameMatchesWithoutRegardToCase)
{
    CatalogueDir cat;
    cat.write("\"Mice\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"No\"\r\n", "stocktypes.txt");
    // The lowercase name written to disk is the path filePath returns.
    EXPECT_EQ(ST::filePath(cat.dir.path()), cat.path("stocktypes.txt"));
    ASSERT_EQ(cat.read().size(), 1u);
}

// Checks the catalogue shipped in the resource folder: at least 20 entries, each with a valid
// name, the required words filled in, and lengths within 25, 12, 16 and 20 characters.
TEST(StockTypeCatalogue, InstalledCatalogueIsWellFormed)
{
    std::vector<StockTypeRec> recs;
    ASSERT_TRUE(ST::read(ST::filePath(test::resourceDir()), recs));
    ASSERT_GE(recs.size(), 20u);
    for (const auto& r : recs) {
        EXPECT_TRUE(isValidLivestockTypeName(r.name)) << r.name.toStdString();
        EXPECT_FALSE(r.male.isEmpty() || r.female.isEmpty() || r.mother.isEmpty() || r.father.isEmpty()
                     || r.Id.isEmpty())
            << r.name.toStdString();
        EXPECT_LE(r.name.size(), 25);
        for (const QString& w : {r.male, r.female, r.mother, r.father})
            EXPECT_LE(w.size(), 12);
        EXPECT_LE(r.Id.size(), 16);
        EXPECT_LE(r.Id2.size(), 20);
        EXPECT_LE(r.Id3.size(), 20);
    }
    const int rabbits = ST::indexOf(recs, "Rabbits");
    ASSERT_GE(rabbits, 0);
    EXPECT_EQ(recs[rabbits].female, "Doe");
    EXPECT_EQ(recs[rabbits].male, "Buck");
}

TEST(StockTypeCatalogue, MissingOrUnreadableFileEndsTheProgramAfterItsMessage)
{
    CatalogueDir cat;
    {
        test::ScriptedMessageService msgs;
        test::ScriptedAppExit exitDouble;
        // A missing file gives error 53; a folder in its place, below, gives error 75. Both use
        // the same critical box title.
        msgs.expect("Error : 53 File not found", ui::vbCritical, "Error Reading StockTypes.Txt");
        // The exit double throws AppExitCalled, so the test goes on after load and can count
        // exactly one exit per block.
        EXPECT_THROW(ST::load(cat.dir.path()), test::AppExitCalled);
        EXPECT_EQ(exitDouble.calls(), 1);
    }
    {
        // A folder in the catalogue's place cannot be read as a file.
        ASSERT_TRUE(QDir(cat.dir.path()).mkdir("StockTypes.Txt"));
        test::ScriptedMessageService msgs;
        test::ScriptedAppExit exitDouble;
        msgs.expect("Error : 75 Path/File access error", ui::vbCritical, "Error Reading StockTypes.Txt");
        EXPECT_THROW(ST::load(cat.dir.path()), test::AppExitCalled);
        EXPECT_EQ(exitDouble.calls(), 1);
    }
}

// A pipe, a device, a folder or an oversized file in the catalogue's place
// is never read: its message and the program's end at once, no entry added
// to it, and it is not installed into the data folder.
TEST(StockTypeCatalogue, SpecialFilesAreUnreadableCatalogues)
{
    // The size argument is (16 << 20) + 1 = 16,777,217 bytes, one byte past 16 MiB, for the
    // oversized-file case.
    for (const auto& special : test::specialFiles((16 << 20) + 1)) {
        SCOPED_TRACE(special.what);
        CatalogueDir cat;
        special.make(cat.path());
        test::Watchdog watchdog(special.what);
        {
            test::ScriptedMessageService msgs;
            test::ScriptedAppExit exitDouble;
            msgs.expect("Error : 75 Path/File access error", ui::vbCritical, "Error Reading StockTypes.Txt");
            EXPECT_THROW(ST::load(cat.dir.path()), test::AppExitCalled);
        }
        QString error;
        // append must refuse as well and report a message that starts with the path and the reason
        // the file cannot be read.
        EXPECT_FALSE(ST::append(cat.path(), rec("Goats", "Billy", "Nanny", "Dam", "Sire", "Tag"), &error));
        EXPECT_TRUE(error.startsWith(cat.path() + " cannot be read: it is ")) << error.toStdString();
        // Whatever stood at the path must still be there afterwards: a link, something that is not
        // a plain file, or the oversized file at its full size.
        EXPECT_TRUE(QFileInfo(cat.path()).isSymLink() || !QFileInfo(cat.path()).isFile()
                    || QFileInfo(cat.path()).size() == (16 << 20) + 1)
            << "what stood there stays";
        QTemporaryDir data;
        // Installing from a folder holding such a catalogue must fail and copy nothing into the
        // data folder.
        EXPECT_FALSE(ST::installToDataFolder(cat.dir.path(), data.path()));
        EXPECT_TRUE(QDir(data.path()).isEmpty());
    }
}

TEST(StockTypeCatalogue, LoadReturnsTheEntriesOfTheDataFolder)
{
    CatalogueDir cat;
    cat.write("\"Rats\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"No\"\r\n");
    test::ScriptedMessageService msgs;  // no box expected
    // Entries come back in file order; no box is declared, so none is expected.
    const auto recs = ST::load(cat.dir.path());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].name, "Rats");
}

TEST(StockTypeAddNew, AppendsOneLineFemaleBeforeMaleAndReadsBack)
{
    CatalogueDir cat;
    cat.write("\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"\r\n");
    test::ScriptedMessageService msgs;
    // The defaults fill father with "Sire" and mother with "Dam", so only the type, sex words and
    // ids are typed here.
    ST::NewTypeBoxes typed = ST::newTypeDefaults();
    EXPECT_EQ(typed.father, "Sire");
    EXPECT_EQ(typed.mother, "Dam");
    typed.stockType = "  Alpacas ";
    typed.male = "Macho";
    typed.female = " Hembra";
    typed.id[2] = "Fleece No ";
    // addNew trims each text back into the boxes, fills an empty first id with "Identification",
    // and appends one CR LF line with all eight fields quoted.
    const ST::AddOutcome out = ST::addNew(cat.dir.path(), typed);
    EXPECT_TRUE(out.added);
    EXPECT_EQ(typed.stockType, "Alpacas");  // trimmed texts go back into the typed
    EXPECT_EQ(typed.id[0], "Identification");
    EXPECT_EQ(cat.contents(),
              "\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"\r\n"
              "\"Alpacas\",\"Hembra\",\"Macho\",\"Dam\",\"Sire\",\"Identification\",\"\",\"Fleece No\"\r\n");
    const auto recs = cat.read();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1], rec("Alpacas", "Macho", "Hembra", "Dam", "Sire", "Identification", "", "Fleece No"));

    // The same name again is appended again: the list then shows it twice.
    EXPECT_TRUE(ST::addNew(cat.dir.path(), typed).added);
    EXPECT_EQ(cat.read().size(), 3u);
}

TEST(StockTypeAddNew, CreatesAMissingCatalogueAndEndsAnUnterminatedLastLine)
{
    test::ScriptedMessageService msgs;
    {
        CatalogueDir cat;
        ST::NewTypeBoxes b = boxes("Quail", "Cock", "Hen", "Sire", "Dam", "Ring");
        // With no catalogue present the file is created holding just the new line.
        ASSERT_TRUE(ST::addNew(cat.dir.path(), b).added);
        EXPECT_EQ(cat.contents(), "\"Quail\",\"Hen\",\"Cock\",\"Dam\",\"Sire\",\"Ring\",\"\",\"\"\r\n");
    }
    {
        CatalogueDir cat;
        cat.write("\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"");
        ST::NewTypeBoxes b = boxes("Quail", "Cock", "Hen", "Sire", "Dam", "Ring");
        ASSERT_TRUE(ST::addNew(cat.dir.path(), b).added);
        const auto recs = cat.read();
        ASSERT_EQ(recs.size(), 2u);
        // The old last line had no line break; "Tattoo" staying as its own Id shows the new entry
        // was written on a separate line and not joined onto it.
        EXPECT_EQ(recs[0].Id, "Tattoo");
        EXPECT_EQ(recs[1].name, "Quail");
    }
}

// Each refusal must show its box, name the field to focus and leave the catalogue bytes unchanged.
TEST(StockTypeAddNew, RefusalsShowTheirMessageAndWriteNothing)
{
    const QByteArray before = "\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"\r\n";
    struct Case {
        ST::NewTypeBoxes typed;
        QString message;
        ST::AddField focus;
    } cases[] = {
        {boxes("Goats", "Buck", "Doe", "Sire", "  "), "All Details Must Be Entered", ST::AddField::StockType},
        {boxes("", "Buck", "Doe", "Sire", "Dam"), "All Details Must Be Entered", ST::AddField::StockType},
        {boxes("Goats", " ", "Doe", "Sire", "Dam", "Tag", "x", "y"), "All Details Must Be Entered", ST::AddField::StockType},
        {boxes("../Goats", "Buck", "Doe", "Sire", "Dam"), invalidLivestockTypeNameMessage(), ST::AddField::StockType},
        {boxes("Go*ts", "Buck", "Doe", "Sire", "Dam"), invalidLivestockTypeNameMessage(), ST::AddField::StockType},
        {boxes("Goats", "Buck", "Doe, Nanny", "Sire", "Dam"),
         "Commas and double quotes cannot be used in Stock Type details.", ST::AddField::Female},
        {boxes("Goats", "Buck", "Doe", "Sire", "Dam", "Tag", "", "\"Herd\""),
         "Commas and double quotes cannot be used in Stock Type details.", ST::AddField::Id3},
    };
    for (Case& c : cases) {
        CatalogueDir cat;
        cat.write(before);
        test::ScriptedMessageService msgs;
        msgs.expect(c.message, ui::vbExclamation, "Validation Error");
        const ST::AddOutcome out = ST::addNew(cat.dir.path(), c.typed);
        EXPECT_FALSE(out.added) << c.typed.stockType.toStdString();
        EXPECT_EQ(out.focus, c.focus) << c.typed.stockType.toStdString();
        EXPECT_EQ(cat.contents(), before);
    }
}

TEST(StockTypeAddNew, FailedWriteIsReported)
{
    QTemporaryDir dir;
    test::ScriptedMessageService msgs;
    test::ScriptedMessageService::Box box;
    box.textContains = "could not be saved in StockTypes.Txt";
    box.title = "Error Writing StockTypes.Txt";
    box.icon = ui::vbExclamation;
    msgs.expectBox(box);
    ST::NewTypeBoxes b = boxes("Quail", "Cock", "Hen", "Sire", "Dam", "Ring");
    // The catalogue's folder does not exist, so the write fails; the outcome puts focus back on
    // the stock type box.
    const ST::AddOutcome out = ST::addNew(dir.filePath("no such folder"), b);
    EXPECT_FALSE(out.added);
    EXPECT_EQ(out.focus, ST::AddField::StockType);
}

TEST(StockTypeAddNew, UnwritableFolderIsReportedAndLeavesTheCatalogueWhole)
{
    CatalogueDir cat;
    const QByteArray before = "\"Rabbits\",\"Doe\",\"Buck\",\"Dam\",\"Sire\",\"Tattoo\"\r\n";
    cat.write(before);
    // Removes write permission from the folder so the catalogue cannot be replaced or added to.
    QFile::setPermissions(cat.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(cat.path("probe"));
    // If the probe can still be created, the process can write to any folder, so permissions are
    // restored first and the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(cat.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that write any folder";
    }
    test::ScriptedMessageService msgs;
    test::ScriptedMessageService::Box box;
    box.textContains = "could not be saved in StockTypes.Txt";
    box.title = "Error Writing StockTypes.Txt";
    box.icon = ui::vbExclamation;
    msgs.expectBox(box);
    ST::NewTypeBoxes b = boxes("Quail", "Cock", "Hen", "Sire", "Dam", "Ring");
    EXPECT_FALSE(ST::addNew(cat.dir.path(), b).added);
    // Permissions must be restored before reading back, and before the temporary folder is
    // removed.
    QFile::setPermissions(cat.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(cat.contents(), before);
    // Exactly one file may remain, so a failed save must leave no extra file behind in the folder.
    EXPECT_EQ(QDir(cat.dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(StockTypeCatalogue, InstallCopiesIntoADataFolderThatHasNone)
{
    QTemporaryDir data;
    // Into an empty data folder the installed catalogue is copied entry for entry.
    ASSERT_TRUE(ST::installToDataFolder(test::resourceDir(), data.path()));
    std::vector<StockTypeRec> installed, copied;
    ASSERT_TRUE(ST::read(ST::filePath(test::resourceDir()), installed));
    ASSERT_TRUE(ST::read(ST::filePath(data.path()), copied));
    EXPECT_EQ(installed, copied);

    // A catalogue the breeder extended is kept.
    CatalogueDir own;
    own.write("\"Yaks\",\"Dri\",\"Yak\",\"Dam\",\"Sire\",\"Tag\"\r\n", "stocktypes.txt");
    // A data folder that already has a catalogue, even one named in lowercase, keeps it: it still
    // reads as its single Yaks entry.
    ASSERT_TRUE(ST::installToDataFolder(test::resourceDir(), own.dir.path()));
    ASSERT_EQ(own.read().size(), 1u);
}
