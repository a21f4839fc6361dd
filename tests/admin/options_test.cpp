// The options window: what it loads, the checks of OK with their messages,
// exactly what OK writes, and the options as the main window then shows them.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/WindowLauncher.h"
#include "platform/office/LibreOffice.h"
#include "admin/FmOptions.h"
#include "admin/OptionsApply.h"
#include "admin/OptionsLogic.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vantor::admin {
namespace {

using namespace options;
using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;
using settings::SettingList;
using test::ScriptedDialogService;
using test::ScriptedMessageService;

// Default handed to GetSetting by the helpers below, so a key that was never written, or was
// deleted, reads differently from one stored as an empty string.
const QString kAbsent = QStringLiteral("<absent>");

// Fixture shared by the logic tests and, through OptionsWindow, by the window tests. Each test
// points the settings store at its own temporary folder and starts from a reset application state
// with no data held, so nothing one test writes is seen by the next.
class Options : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService msgs;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        resetAppState();
        data().releaseAll();
        // Settings are written under this folder for the length of the test; TearDown hands the
        // store back with an empty path.
        settings::setConfigHome(dir.filePath("config"));
        // Every test starts on the "Rabbits" type; the fresh-install defaults of the points system
        // depend on that exact name.
        useType("Rabbits");
        app().DataFolder = dir.filePath("data");
        app().ResourceFolder = dir.filePath("resources");
        // Both folders are made so that the folder checks and the resource scan have somewhere
        // real to look.
        QDir().mkpath(app().DataFolder);
        QDir().mkpath(app().ResourceFolder);
    }
    void TearDown() override
    {
        // Releasing again here drops any database a test put in data(), such as the template
        // copies.
        data().releaseAll();
        settings::setConfigHome(QString());
    }

    static void useType(const QString& type)
    {
        app().CurrentDatabase = type;
        // The per-type options live in a section named "<type>\Options", e.g. "Rabbits\Options";
        // the installation-wide ones are in "Options".
        app().OptionsSection = type + "\\Options";
    }
    // Reads a key of the current type's options; kAbsent comes back when the key is not stored.
    static QString opt(const QString& key) { return GetSetting("Vantor", app().OptionsSection, key, kAbsent); }
    // Reads a key of the installation-wide "Options" section, where the backup and Word detection
    // values are kept.
    static QString inst(const QString& key) { return GetSetting("Vantor", "Options", key, kAbsent); }
    static void putOpt(const QString& key, const QString& value)
    {
        // Writes straight into the current type's options, as an earlier run would have left them.
        ASSERT_TRUE(SaveSetting("Vantor", app().OptionsSection, key, value));
    }
    // The default image folder is "<data folder>/<type> Images", e.g. ".../data/Rabbits Images" in
    // this fixture.
    static QString defaultImageFolder() { return app().DataFolder + "/" + app().CurrentDatabase + " Images"; }

    // OK as the window runs it: checks, then saving.
    static void pressOk(OptionsValues& v)
    {
        // Check_Options may tidy the values in place (labels, image folder), so saving must use
        // the same object the check just changed.
        const auto failure = Check_Options(v);
        // On failure the assertion message carries the text the window would show.
        ASSERT_FALSE(failure.has_value()) << failure->message.toStdString();
        Save_Options(v);
    }
};

// ---- loading ---------------------------------------------------------------------

TEST_F(Options, FreshInstallationShowsDefaultsAndOkStoresExactlyThem)
{
    // An empty OptionsInputs offers no breeds, statuses or genetics sets, so the lists tied to
    // them come out empty.
    OptionsValues v = Load_Options({});
    EXPECT_TRUE(v.AutoBackup);
    EXPECT_EQ(v.BackupEveryIndex, 0);
    // Copies are held by position: index 4 is stored as "5" below, one more than the index.
    EXPECT_EQ(v.CopiesIndex, 4);
    EXPECT_FALSE(v.BackupPrompt);
    EXPECT_TRUE(v.Remind);
    // The reminder interval is checked through its list text; it is stored as "10" below.
    EXPECT_EQ(Floppy_Items().at(v.FloppyIndex), "10th Time");
    EXPECT_TRUE(v.AutoFloppyBackup);
    EXPECT_EQ(v.BackupDrive, "");  // no device until one is chosen
    // "Rabbits" never set its points system: on, with stars and 5.
    EXPECT_TRUE(v.Points);
    EXPECT_EQ(v.PointsName, "Stars");
    // MaxPoints carries the mask's placeholder: "5_" is the two-place box holding 5, and the saved
    // value below is "5" without it.
    EXPECT_EQ(v.MaxPoints, "5_");
    EXPECT_EQ(v.PedigreeStyle, 1);
    EXPECT_EQ(Generations_Items().at(v.GenerationsIndex), "5 Generations");
    EXPECT_EQ(v.SavedFont, "Arial");
    EXPECT_TRUE(v.WatermarkStretch);
    EXPECT_EQ(v.PedigreeTerm, 0);
    EXPECT_EQ(v.ColourSpelling, 0);
    EXPECT_EQ(v.Gestation, "0");
    EXPECT_EQ(v.WeightUnit, "lbs");
    EXPECT_FALSE(v.Genetics);
    EXPECT_TRUE(v.GeneticsAdvanced);
    EXPECT_EQ(v.MatchColour, 0);
    EXPECT_TRUE(v.WordRedetect);
    EXPECT_EQ(Word_Detected_Text(v.WordDetected), "Not Detected");
    EXPECT_EQ(v.ImageFolder, defaultImageFolder());
    EXPECT_EQ(v.Dedupe, (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(v.AutoPrefix, "A");
    // Loading marks these four groups, so every OK writes them.
    EXPECT_TRUE(v.BackupChanged && v.PointsChanged && v.PedigreeChanged && v.TermsChanged);
    // The other three groups stay unflagged, so a plain OK leaves the header, age and breed keys
    // unwritten, as the lists below show.
    EXPECT_FALSE(v.AgeChanged || v.HeaderChanged || v.BreedChanged);

    pressOk(v);

    // Exactly what OK writes: BackUpEvery index 0 becomes "1", CopiesIndex 4 becomes "5", and
    // WordDetected is written empty while a new detection is asked for.
    const SettingList installation{{"AutoBackup", "1"},   {"BackUpEvery", "1"},  {"KeepBackUps", "5"},
                                   {"PromptBackup", "0"}, {"RemindBackup", "1"}, {"RemindEvery", "10"},
                                   {"AutoFloppyBackup", "1"}, {"BackupDrive", ""}, {"WordDetected", ""}};
    EXPECT_EQ(GetAllSettings("Vantor", "Options"), installation);
    // No Header_n or Footer keys appear because HeaderChanged was false. GeneticsAdv is written as
    // the word True or False, unlike the 1 and 0 of the other ticks.
    const SettingList typeOptions{{"PointsSystem", "1"},
                                  {"PointsName", "Stars"},
                                  {"MaxPoints", "5"},
                                  {"Logo", ""},
                                  {"Watermark", ""},
                                  {"Watermark Stretch", "1"},
                                  {"Default Pedigree Type", "1"},
                                  {"Default Generations", "5"},
                                  {"Pedigree Font", "Arial"},
                                  {"Pedigree Terminology", "0"},
                                  {"Colour Spelling", "0"},
                                  {"Gestation In Days", "0"},
                                  {"Weight Unit", "lbs"},
                                  {"Genetics", "0"},
                                  {"GeneticsFile", ""},
                                  {"GeneticsAdv", "True"},
                                  {"MatchColour", "0"},
                                  {"Prefix", ""},
                                  {"Suffix", ""},
                                  {"AutoPrefix", "A"},
                                  {"DedupeOption0", "1"},
                                  {"DedupeOption1", "1"},
                                  {"DedupeOption2", "0"},
                                  {"Default Image Folder", defaultImageFolder()}};
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits\\Options"), typeOptions);
    // With no labels in use, the first label is tidied to "Identification" and written in the
    // type's own section, not in its options section.
    const SettingList ids{{"Id", "Identification"}, {"Id2", ""}, {"Id3", ""}};
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits"), ids);
    // Saving also updates the label in use, not only the stored one.
    EXPECT_EQ(app().IdLabel1, "Identification");
}

TEST_F(Options, PointsNeverSetAreOnOnlyForTheTypeNamedExactlyRabbits)
{
    // "rabbits" differs from "Rabbits" only in case, so this case shows the match on the type name
    // is case-sensitive.
    for (const QString type : {"rabbits", "Cavies"}) {
        useType(type);
        OptionsValues v = Load_Options({});
        EXPECT_FALSE(v.Points) << type.toStdString();
        EXPECT_EQ(v.PointsName, "");
        // A cleared two-place mask shows as "__".
        EXPECT_EQ(v.MaxPoints, "__");
        EXPECT_TRUE(v.PointsChanged);
        pressOk(v);
        // Even switched off, the points group is saved because loading flagged it.
        EXPECT_EQ(opt("PointsSystem"), "0");
    }
}

TEST_F(Options, LoadingShowsStoredValues)
{
    // Installation-wide values: BackUpEvery "3" and KeepBackUps "8" come back as positions 2 and
    // 7, one less than stored.
    const QList<std::pair<QString, QString>> installation{
        {"AutoBackup", "0"},   {"BackUpEvery", "3"},  {"KeepBackUps", "8"},      {"PromptBackup", "1"},
        {"RemindBackup", "0"}, {"RemindEvery", "30"}, {"AutoFloppyBackup", "0"}, {"BackupDrive", "/media/usb"},
        {"WordDetected", "1"}};
    for (const auto& [k, val] : installation)
        SaveSetting("Vantor", "Options", k, val);
    // The type's values include odd inputs: header lines with gaps, an empty font name, a colour
    // spelling outside 0 and 1, a gestation with trailing text, and statuses stored with different
    // non-empty values.
    const QList<std::pair<QString, QString>> typeOptions{
        {"PointsSystem", "1"},        {"PointsName", "Points"},      {"MaxPoints", "12"},
        {"Default Pedigree Type", "3"}, {"Default Generations", "1"}, {"Pedigree Font", ""},
        {"Logo", "/pics/logo.png"},   {"Watermark", "/pics/wm.png"}, {"Watermark Stretch", "0"},
        {"Header_0", "Tel: 123"},     {"Header_3", "Line 4"},        {"Footer", "Foot"},
        {"Pedigree Terminology", "1"}, {"Colour Spelling", "7"},     {"Gestation In Days", "31 days"},
        {"Weight Unit", "kg"},        {"Prefix", "Hill"},            {"Suffix", "Stud"},
        {"GeneticsAdv", "False"},     {"MatchColour", "1"},          {"DedupeOption0", "0"},
        {"DedupeOption2", "1"},       {"Default Image Folder", "/home/pics"},
        {"Sold", "Don't Show Age"},   {"Dead", "x"},                 {"AutoPrefix", "HS"}};
    for (const auto& [k, val] : typeOptions)
        putOpt(k, val);
    // The identifier labels are taken from the labels in use, not from the settings.
    app().IdLabel1 = "Ring";
    app().IdLabel2 = "Tattoo";
    app().AutoPrefix = "XX";  // the stored prefix is shown, not the one in use

    // The three lists are breeds, statuses and genetics sets; only statuses are given here, so the
    // age list has three rows.
    OptionsValues v = Load_Options({{}, {"Breeding", "Dead", "Sold"}, {}});
    EXPECT_FALSE(v.AutoBackup);
    EXPECT_EQ(v.BackupEveryIndex, 2);
    EXPECT_EQ(v.CopiesIndex, 7);
    EXPECT_TRUE(v.BackupPrompt);
    EXPECT_FALSE(v.Remind);
    EXPECT_EQ(Floppy_Items().at(v.FloppyIndex), "30th Time");
    EXPECT_FALSE(v.AutoFloppyBackup);
    EXPECT_EQ(v.BackupDrive, "/media/usb");
    EXPECT_EQ(Word_Detected_Text(v.WordDetected), "Detected");
    EXPECT_FALSE(v.WordRedetect);
    EXPECT_TRUE(v.Points);
    EXPECT_EQ(v.PointsName, "Points");
    EXPECT_EQ(v.MaxPoints, "12");
    EXPECT_EQ(v.PedigreeStyle, 3);
    EXPECT_EQ(Generations_Items().at(v.GenerationsIndex), "4 Generations");  // an earlier layout's position
    EXPECT_EQ(v.SavedFont, "Arial");  // empty font name
    EXPECT_EQ(v.Logo, "/pics/logo.png");
    EXPECT_FALSE(v.WatermarkStretch);
    // Missing header lines load as empty strings in their own places, so Header_3 stays fourth.
    EXPECT_EQ(v.Header, (std::array<QString, 4>{"Tel: 123", "", "", "Line 4"}));
    EXPECT_EQ(v.Footer, "Foot");
    EXPECT_EQ(v.PedigreeTerm, 1);
    EXPECT_EQ(v.ColourSpelling, 0);  // not 0 or 1
    // "31 days" loads as "31": only the number is kept.
    EXPECT_EQ(v.Gestation, "31");
    EXPECT_EQ(v.WeightUnit, "kg");
    EXPECT_EQ(v.Prefix, "Hill");
    EXPECT_EQ(v.Suffix, "Stud");
    EXPECT_FALSE(v.GeneticsAdvanced);
    // Loading also sets the shared GeneticsAdvanced flag from the stored word "False".
    EXPECT_FALSE(app().GeneticsAdvanced);
    EXPECT_EQ(v.MatchColour, 1);
    // DedupeOption1 was not stored, so it takes its default of true while the two stored ones
    // follow the settings.
    EXPECT_EQ(v.Dedupe, (std::array<bool, 3>{false, true, true}));
    EXPECT_EQ(v.ImageFolder, "/home/pics");
    EXPECT_EQ(v.Ids, (std::array<QString, 3>{"Ring", "Tattoo", ""}));
    EXPECT_EQ(v.AutoPrefix, "HS");
    // Any non-empty value ticks a status.
    ASSERT_EQ(v.AgeStatuses.size(), 3u);
    // Breeding has no key, so it stays unticked; Dead ("x") and Sold both have values.
    EXPECT_FALSE(v.AgeStatuses[0].hideAge);
    EXPECT_TRUE(v.AgeStatuses[1].hideAge);
    EXPECT_TRUE(v.AgeStatuses[2].hideAge);
}

TEST_F(Options, BreedSpecificsGeneticsSetsAndColourMatchesLoad)
{
    // Breed options are stored per breed as "<breed> Gestation", "<breed> Watermark" and "<breed>
    // Stretch" in the type's options.
    putOpt("Rex Gestation", "30");
    putOpt("Rex Watermark", "/wm/rex.png");
    putOpt("Rex Stretch", "1");
    putOpt("Genetics", "1");
    putOpt("GeneticsFile", "Mice");
    SaveSetting("Vantor", "Rabbits\\Genetics Map", "Black", "Black Self");
    SaveSetting("Vantor", "Rabbits\\Genetics Map", "Blue Rex", "Blue");

    // One record per breed, in the order given; Angora has no keys and gets a default record.
    OptionsValues v = Load_Options({{"Angora", "Rex"}, {}, {"Mice", "Rabbits"}});
    ASSERT_EQ(v.BreedOptions.size(), 2u);
    EXPECT_EQ(v.BreedOptions[0], BreedOptionsRec{});
    // Gestation "30" loads as the number 30 and Stretch "1" as 1.
    EXPECT_EQ(v.BreedOptions[1], (BreedOptionsRec{"/wm/rex.png", 30, 1}));
    EXPECT_TRUE(v.Genetics);
    EXPECT_EQ(v.GeneticsFile, "Mice");
    ASSERT_EQ(v.ColourMatches.size(), 2u);
    // Each colour match reads as "<key> (<value>)" from the "<type>\Genetics Map" section, and its
    // index is its place in the list.
    EXPECT_EQ(v.ColourMatches[1].text(), "Blue Rex (Blue)");
    EXPECT_EQ(v.ColourMatches[1].index, 1);

    // Genetics off: the set named after the type is offered.
    putOpt("Genetics", "0");
    // The stored "Mice" is passed over while genetics is off.
    EXPECT_EQ(Load_Options({{}, {}, {"Mice", "Rabbits"}}).GeneticsFile, "Rabbits");
}

TEST_F(Options, OutOfRangeBackupValuesStayWithinTheLists)
{
    // Values outside the lists: 9 is past the last backup interval, 0 is below the first copies
    // count, and 7 is not a reminder interval at all.
    SaveSetting("Vantor", "Options", "BackUpEvery", "9");
    SaveSetting("Vantor", "Options", "KeepBackUps", "0");
    SaveSetting("Vantor", "Options", "RemindEvery", "7");
    OptionsValues v = Load_Options({});
    // Clamped into the list: BackUpEvery 9 shows the last position, 4, and KeepBackUps 0 the
    // first, 0.
    EXPECT_EQ(v.BackupEveryIndex, 4);
    EXPECT_EQ(v.CopiesIndex, 0);
    // A value with no matching entry gives -1, not a clamped position.
    EXPECT_EQ(v.FloppyIndex, -1);
    pressOk(v);
    // Saved as position plus one: 4 gives "5" and 0 gives "1".
    EXPECT_EQ(inst("BackUpEvery"), "5");
    EXPECT_EQ(inst("KeepBackUps"), "1");
    EXPECT_EQ(inst("RemindEvery"), "7");  // no interval chosen: the stored one stays
}

// ---- checks --------------------------------------------------------------------------

TEST_F(Options, PointsChecksStopOkWithTheirMessage)
{
    // One case per failing input, with the message expected and the name of the control the
    // failure points at.
    struct Case {
        QString name, max, message, control;
    };
    // Blank-only names fail like empty ones, and a maximum of 0 fails like an empty box.
    const Case cases[] = {
        {"", "5_", "Points System Name must be Entered", "TxtPoints"},
        {"  ", "5_", "Points System Name must be Entered", "TxtPoints"},
        {"Stars", "__", "A maximum number of Points must be Entered", "MskMaxPoints"},
        {"Stars", "0_", "A maximum number of Points must be Entered", "MskMaxPoints"},
    };
    for (const Case& c : cases) {
        OptionsValues v = Load_Options({});
        // Points are switched on because these checks apply only then.
        v.Points = true;
        v.PointsName = c.name;
        v.MaxPoints = c.max;
        const auto failure = Check_Options(v);
        ASSERT_TRUE(failure.has_value());
        // The failure names the frame the window is to show.
        EXPECT_EQ(failure->frame, 4);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->control, c.control);
    }
}

TEST_F(Options, PointsOffAreNotCheckedAndWrittenAsTheyStand)
{
    OptionsValues v = Load_Options({});
    v.Points = false;
    v.PointsName = "";
    v.MaxPoints = "__";
    pressOk(v);
    // None of the points checks run with points off, so the empty name and maximum pass and are
    // saved.
    EXPECT_EQ(opt("PointsSystem"), "0");
    EXPECT_EQ(opt("PointsName"), "");
    EXPECT_EQ(opt("MaxPoints"), "") << "the box's empty places are not stored";
}

TEST_F(Options, IdentifierLabelsAreTidied)
{
    using Ids = std::array<QString, 3>;
    // Tidy_Id_Labels trims each label and closes gaps left by empty ones; when nothing is left the
    // first becomes "Identification". With only the third set, "C" moves up one place and the
    // first takes the default, as the second case pins.
    const std::pair<Ids, Ids> cases[] = {
        {{"", "B", "C"}, {"B", "C", ""}},
        {{"", "", "C"}, {"Identification", "C", ""}},
        {{"A", "", "C"}, {"A", "C", ""}},
        {{" A ", " B", "C  "}, {"A", "B", "C"}},
        {{"", "", ""}, {"Identification", "", ""}},
        {{"  ", " ", ""}, {"Identification", "", ""}},
    };
    for (const auto& [in, out] : cases) {
        Ids ids = in;
        Tidy_Id_Labels(ids);
        // The message joins the inputs with "|" so a failing case can be told apart.
        EXPECT_EQ(ids, out) << in[0].toStdString() << "|" << in[1].toStdString() << "|" << in[2].toStdString();
    }
}

TEST_F(Options, ImageFolderChecks)
{
    // A real folder holding one file gives both a path that is missing and a path that is a file.
    QTemporaryDir images;
    QFile file(images.filePath("picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const std::pair<QString, QString> failing[] = {
        {images.filePath("missing"), "The Image Folder entered does not exist"},
        {images.filePath("picture.jpg"), "The Image Folder entered is not a folder"},
    };
    for (const auto& [folder, message] : failing) {
        OptionsValues v = Load_Options({});
        // Labels with a gap show whether the tidying ran before the folder check stopped OK.
        v.Ids = {"", "B", ""};
        // Spaces around the path are trimmed before the folder is tested.
        v.ImageFolder = " " + folder + " ";
        const auto failure = Check_Options(v);
        ASSERT_TRUE(failure.has_value());
        // The failure points at the frame holding the image folder box, the same frame the window
        // shows in the window test below.
        EXPECT_EQ(failure->frame, 12);
        EXPECT_EQ(failure->message, message);
        EXPECT_EQ(failure->control, "TxtDefImgFolder");
        EXPECT_EQ(v.ImageFolder, folder);  // trimmed
        EXPECT_EQ(v.Ids[0], "B");          // labels tidied before the folder check
    }

    // An existing folder (trimmed) is stored; the default folder is not tested.
    OptionsValues v = Load_Options({});
    // The trailing spaces are trimmed before the folder is stored.
    v.ImageFolder = images.path() + "  ";
    pressOk(v);
    EXPECT_EQ(opt("Default Image Folder"), images.path());
    // Deleting the key makes the next load fall back to the default folder, which does not exist
    // on disk.
    ASSERT_TRUE(settings::DeleteSetting("Vantor", app().OptionsSection, "Default Image Folder"));
    v = Load_Options({});
    ASSERT_FALSE(QFileInfo::exists(v.ImageFolder));
    // OK passes even though this default folder is missing.
    pressOk(v);
    EXPECT_EQ(opt("Default Image Folder"), defaultImageFolder());
    // An emptied box goes back to the default folder.
    v = Load_Options({});
    // Blank-only text trims to empty and is stored as "".
    v.ImageFolder = "   ";
    pressOk(v);
    EXPECT_EQ(opt("Default Image Folder"), "");
}

// ---- saving ----------------------------------------------------------------------------

TEST_F(Options, GroupsWithoutChangeAreNotWritten)
{
    // Stored values that a plain OK would overwrite if their groups were written.
    putOpt("Header_0", "old header");
    putOpt("Rex Gestation", "28");
    putOpt("Sold", "Don't Show Age");
    OptionsValues v = Load_Options({{"Rex"}, {"Sold"}, {}});
    // Edited directly, so the Changed flags of these three groups stay false.
    v.Header[0] = "new header";
    v.BreedOptions[0].Gestation = 40;
    v.AgeStatuses[0].hideAge = false;
    pressOk(v);
    EXPECT_EQ(opt("Header_0"), "old header");
    EXPECT_EQ(opt("Rex Gestation"), "28");
    EXPECT_EQ(opt("Sold"), "Don't Show Age");

    // With the flags set, each group is written whole: the other header lines and Footer as empty,
    // and Rex's watermark and stretch as well as its gestation.
    v.HeaderChanged = v.BreedChanged = v.AgeChanged = true;
    pressOk(v);
    EXPECT_EQ(opt("Header_0"), "new header");
    EXPECT_EQ(opt("Header_1"), "");
    EXPECT_EQ(opt("Footer"), "");
    EXPECT_EQ(opt("Rex Gestation"), "40");
    EXPECT_EQ(opt("Rex Watermark"), "");
    EXPECT_EQ(opt("Rex Stretch"), "0");
    EXPECT_EQ(opt("Sold"), kAbsent);  // unticked: deleted
}

TEST_F(Options, StatusTickedIsStoredAndAStatusNamedLikeAnOptionLosesIt)
{
    // A status named "Footer" shares its key with the footer option in the type's section.
    putOpt("Footer", "my footer");
    OptionsValues v = Load_Options({{}, {"Footer", "Sold"}, {}});
    // The stored footer text is non-empty, so the Footer status loads ticked.
    EXPECT_TRUE(v.AgeStatuses[0].hideAge);
    v.AgeStatuses[0].hideAge = false;
    v.AgeStatuses[1].hideAge = true;
    v.AgeChanged = true;
    pressOk(v);
    // Unticking that status deletes the key, and the footer text goes with it.
    EXPECT_EQ(opt("Footer"), kAbsent);
    EXPECT_EQ(opt("Sold"), "Don't Show Age");
}

TEST_F(Options, GeneticsValuesAndColourMatches)
{
    // Two colour matches, both ticked on load.
    SaveSetting("Vantor", "Rabbits\\Genetics Map", "Black", "Black Self");
    SaveSetting("Vantor", "Rabbits\\Genetics Map", "Blue", "Blue Self");
    OptionsValues v = Load_Options({{}, {}, {"Rabbits"}});
    v.Genetics = true;
    v.GeneticsAdvanced = false;
    v.MatchColour = 1;
    // An unticked match is removed from the map when saved.
    v.ColourMatches[0].ticked = false;
    pressOk(v);
    EXPECT_EQ(opt("Genetics"), "1");
    EXPECT_EQ(opt("GeneticsFile"), "Rabbits");
    EXPECT_EQ(opt("GeneticsAdv"), "False");
    EXPECT_EQ(opt("MatchColour"), "1");
    EXPECT_EQ(GetAllSettings("Vantor", "Rabbits\\Genetics Map"), (SettingList{{"Blue", "Blue Self"}}));

    // Clearing the set switches genetics off.
    v = Load_Options({{}, {}, {"Rabbits"}});
    // Reloaded from the values just saved, so genetics starts on.
    EXPECT_TRUE(v.Genetics);
    // An empty set name turns genetics off on save, whatever the Genetics tick says.
    v.GeneticsFile.clear();
    pressOk(v);
    EXPECT_EQ(opt("Genetics"), "0");
    EXPECT_EQ(opt("GeneticsFile"), "");
}

TEST_F(Options, SharedVariablesTakeTheNewValues)
{
    OptionsValues v = Load_Options({});
    // The prefix's trailing space is kept both in the shared value and in the setting.
    v.Prefix = "Hill ";
    v.Suffix = "Stud";
    // The gap in the labels is closed on save: "Tattoo" moves to the second place.
    v.Ids = {"Ring", "", "Tattoo"};
    v.AutoPrefix = "HS";
    // With redetection off, the stored WordDetected value stays as it stands; it is written just
    // before OK to show that OK leaves it.
    v.WordRedetect = false;
    SaveSetting("Vantor", "Options", "WordDetected", "1");
    pressOk(v);
    EXPECT_EQ(app().StudPrefix, "Hill ");
    EXPECT_EQ(app().StudSuffix, "Stud");
    EXPECT_EQ(app().IdLabel1, "Ring");
    EXPECT_EQ(app().IdLabel2, "Tattoo");
    EXPECT_EQ(app().IdLabel3, "");
    EXPECT_EQ(app().AutoPrefix, "HS");
    EXPECT_EQ(GetSetting("Vantor", "Rabbits", "Id2", kAbsent), "Tattoo");
    EXPECT_EQ(opt("Prefix"), "Hill ");
    EXPECT_EQ(inst("WordDetected"), "1");  // not asked to look again
}

// The automatic-name prefix shown is the type's own, whatever prefix the
// type open before left in use: "A" while it was never saved.
TEST_F(Options, AutomaticNamePrefixIsTheTypesOwn)
{
    // Rabbits' own prefix is both stored and in use before the switch of type.
    putOpt("AutoPrefix", "RB");
    app().AutoPrefix = "RB";  // Rabbits in use
    useType("Cavies");
    // Cavies has no stored prefix: the default "A" shows, not the "RB" still in use.
    EXPECT_EQ(Load_Options({}).AutoPrefix, "A");
    putOpt("AutoPrefix", "CV");
    EXPECT_EQ(Load_Options({}).AutoPrefix, "CV");
    putOpt("AutoPrefix", "");
    EXPECT_EQ(Load_Options({}).AutoPrefix, "") << "a prefix saved empty stays empty";
    // The display options read the same stored empty prefix.
    EXPECT_EQ(Load_Display_Options().AutoPrefix, "");
}

// ---- what the window reads -----------------------------------------------------------

TEST_F(Options, BreedsAndStatusesComeFromTheOpenDatabase)
{
    // A copy of the template database, so rows can be added freely.
    test::TemplateCopy copy;
    auto database = db::Database::open(copy.path);
    // Pairs of Type and Status: case variants of one value and empty strings, with NULLs in the
    // row below.
    const char* rows[][2] = {{"Rex", "Sold"}, {"rex", "sold"}, {"", "Breeding"}, {"Angora", ""}, {"angora", "Dead"}};
    for (const auto& r : rows)
        database->exec("INSERT INTO Stock (Name, \"Type\", Status) VALUES ('x', ?, ?)", {r[0], r[1]});
    database->exec("INSERT INTO Stock (Name, \"Type\", Status) VALUES ('y', NULL, NULL)");
    // Each value is listed once however its case varies, without empties or NULLs, and sorted.
    EXPECT_EQ(Distinct_Stock_Values(*database, "Type"), (QStringList{"Angora", "Rex"}));
    EXPECT_EQ(Distinct_Stock_Values(*database, "Status"), (QStringList{"Breeding", "Dead", "Sold"}));
    // A column name that is not a plain column yields an empty list, and the table is still there
    // for the reads below.
    EXPECT_EQ(Distinct_Stock_Values(*database, "Name; DROP TABLE Stock"), QStringList{});

    data().StockDatabase = database;
    // Reads breeds and statuses from the database held in data().
    const OptionsInputs in = Options_Inputs_From_Database();
    EXPECT_EQ(in.breeds, (QStringList{"Angora", "Rex"}));
    EXPECT_EQ(in.statuses, (QStringList{"Breeding", "Dead", "Sold"}));
}

TEST_F(Options, GeneticsSetsAreNamedFromTheirColourFiles)
{
    // Only names ending in " Colours.Gen" with text before the space count; "Colours.Gen",
    // "XColours.Gen", "Genetics" and lower-case "colours" do not. The set is named by the text
    // before " Colours.Gen".
    for (const char* name : {"Rabbits Colours.Gen", "Mice Colours.Gen", "Colours.Gen", "XColours.Gen",
                             "Cavy Genetics.Gen", "Rats colours.Gen"}) {
        QFile f(QDir(app().ResourceFolder).filePath(name));
        // Empty files are enough; only the names are read.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The names come back sorted.
    EXPECT_EQ(Genetics_Database_Names(app().ResourceFolder), (QStringList{"Mice", "Rabbits"}));
}

// ---- the window ------------------------------------------------------------------------

class OptionsWindow : public Options {
protected:
    // Two breeds, two statuses and one genetics set, shared by the window tests.
    static OptionsInputs inputs() { return {{"Angora", "Rex"}, {"Breeding", "Sold"}, {"Rabbits"}}; }
};

TEST_F(OptionsWindow, ShowsTheLoadedValuesOnItsTabs)
{
    putOpt("Rex Watermark", "/wm/rex.png");
    SaveSetting("Vantor", "Rabbits\\Genetics Map", "Black", "Black Self");
    app().IdLabel1 = "Ring";
    // The Word Merge tab reports LibreOffice as it is found, here missing.
    office::LibreOffice::setProgram(dir.filePath("no-soffice"));
    FmOptions w(inputs());
    EXPECT_EQ(w.windowTitle(), "Options");
    EXPECT_EQ(w.size(), QSize(448, 345));
    // Tabs are counted from 1, so tab 13 is the last.
    ASSERT_EQ(w.Tab1->count(), 13);
    EXPECT_EQ(w.Tab1->tab(1)->text(), "&Pedigree");
    EXPECT_EQ(w.Tab1->tab(13)->property("Key").toString(), "&Dedupe");
    EXPECT_EQ(w.Tab1->tab(13)->toolTip(), "Dedupeplifying Entries");
    EXPECT_EQ(w.FrmTab[5]->title(), "Backup Details");
    // The window opens on frame 1 with the first tab selected.
    EXPECT_EQ(w.Visible_Frame(), 1);
    EXPECT_EQ(w.Tab1->selectedIndex(), 1);
    EXPECT_EQ(w.CmdOk->toolTip(), "Update Options");
    EXPECT_TRUE(w.CmdOk->isDefault());

    EXPECT_EQ(w.CmbPedStyle->currentText(), "Colour Based");
    // The pedigree style is held in the item data, 1 for "Colour Based"; the reminder item data
    // holds the interval, 10.
    EXPECT_EQ(w.CmbPedStyle->currentData().toInt(), 1);
    EXPECT_EQ(w.CmbGens->currentText(), "5 Generations");
    // Until the font button is pressed, the font box holds only the saved font and is disabled.
    EXPECT_EQ(w.CmbPedFont->count(), 1);
    EXPECT_FALSE(w.CmbPedFont->isEnabled());
    EXPECT_EQ(w.CmbFloppy->currentText(), "10th Time");
    EXPECT_EQ(w.CmbFloppy->currentData().toInt(), 10);
    EXPECT_TRUE(w.CbPoints->isChecked());
    EXPECT_EQ(w.MskMaxPoints->displayText(), "5_");
    // Gestation is a three-place mask, so 0 shows as "0__".
    EXPECT_EQ(w.MskGestation->displayText(), "0__");
    EXPECT_TRUE(w.OptPed[0]->isChecked());
    EXPECT_EQ(w.CmbBreed->currentText(), "Angora");
    // Angora has no stored gestation, so its box is empty.
    EXPECT_EQ(w.MskBrGestation->displayText(), "___");
    // Choosing Rex shows its stored watermark.
    w.CmbBreed->setCurrentIndex(1);
    EXPECT_EQ(w.TxtBrWM->text(), "/wm/rex.png");
    EXPECT_EQ(w.LstAge->count(), 2);
    EXPECT_EQ(w.LstColMatch->item(0)->text(), "Black (Black Self)");
    EXPECT_EQ(w.LstColMatch->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.LblWordDetected->text(), "Not Found");
    office::LibreOffice::setProgram(QString());
    EXPECT_TRUE(w.ChkWord->isChecked());
    EXPECT_EQ(w.CmbGenDatabase->currentText(), "Rabbits");
    // Disabled because genetics is off on a fresh install.
    EXPECT_FALSE(w.CmbGenDatabase->isEnabled());
    EXPECT_EQ(w.AId[0]->text(), "Ring");
    EXPECT_EQ(w.AId[0]->maxLength(), 15);
    EXPECT_EQ(w.TxtDefImgFolder->text(), defaultImageFolder());
    // Arrays of controls carry object names with their index in brackets, so findChild reaches the
    // same widgets.
    EXPECT_EQ(w.findChild<QLineEdit*>("TxtHead(3)"), w.TxtHead[3]);
    EXPECT_EQ(w.findChild<QCheckBox*>("ChkDedupe(2)"), w.ChkDedupe[2]);

    // Showing a breed is not an edit; loading flags only its four groups.
    const OptionsValues v = w.Values();
    EXPECT_FALSE(v.BreedChanged || v.HeaderChanged || v.AgeChanged);
}

TEST_F(OptionsWindow, TickBoxesEnableTheirControls)
{
    FmOptions w(inputs());
    // Points, backup, reminder and floppy backup all load ticked, so one click turns each off and
    // disables what depends on it; genetics loads off, so its click enables the set box and its
    // label.
    w.CbPoints->click();
    EXPECT_FALSE(w.CbPoints->isChecked());
    EXPECT_FALSE(w.TxtPoints->isEnabled());
    EXPECT_FALSE(w.FrmPoints->isEnabled());
    w.CbAutobackup->click();
    EXPECT_FALSE(w.CmbCopies->isEnabled());
    w.CbRemind->click();
    EXPECT_FALSE(w.CmbFloppy->isEnabled());
    w.ChkAutoFloppyBackup->click();
    EXPECT_FALSE(w.CmbDrive->isEnabled());
    w.ChkGen->click();
    EXPECT_TRUE(w.CmbGenDatabase->isEnabled());
    EXPECT_TRUE(w.Label25->isEnabled());
}

TEST_F(OptionsWindow, FailedCheckShowsItsFrameAndWritesNothing)
{
    FmOptions w(inputs());
    // An empty points name is the first check to fail.
    w.TxtPoints->clear();
    w.Tab1_Click(2);
    // Announces the message box OK must raise, with its buttons and title.
    msgs.expect("Points System Name must be Entered", ui::vbOKOnly | ui::vbExclamation, "Error");
    w.CmdOk_Click();
    // OK shows the frame named by the failure.
    EXPECT_EQ(w.Visible_Frame(), 4);
    EXPECT_EQ(w.Tab1->selectedIndex(), 1);  // the tab strip keeps its tab
    EXPECT_NE(w.result(), QDialog::Accepted);
    // A failed check writes neither the type's options nor the installation ones.
    EXPECT_EQ(opt("PointsSystem"), kAbsent);
    EXPECT_TRUE(GetAllSettings("Vantor", "Options").empty());

    w.TxtPoints->setText("Stars");
    // With a name given and the maximum emptied, the next check fails.
    w.MskMaxPoints->clear();
    msgs.expect("A maximum number of Points must be Entered", ui::vbOKOnly | ui::vbExclamation, "Error");
    w.CmdOk_Click();
    EXPECT_EQ(w.Visible_Frame(), 4);

    // A click anywhere in the emptied box types from its first place.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The click lands near the right edge of the box, past both places.
    QTest::mouseClick(w.MskMaxPoints, Qt::LeftButton, {},
                      QPoint(w.MskMaxPoints->width() - 3, w.MskMaxPoints->height() / 2));
    QTest::keyClicks(w.MskMaxPoints, "3");
    EXPECT_EQ(w.MskMaxPoints->displayText(), "3_");
    // One blank label and one padded label; OK tidies them into "Tattoo" first.
    w.AId[0]->setText("  ");
    w.AId[1]->setText(" Tattoo ");
    // A folder under the temporary directory that was never made.
    w.TxtDefImgFolder->setText(dir.filePath("nowhere"));
    msgs.expect("The Image Folder entered does not exist", ui::vbOKOnly | ui::vbExclamation, "Error");
    w.CmdOk_Click();
    EXPECT_EQ(w.Visible_Frame(), 12);
    EXPECT_EQ(w.AId[0]->text(), "Tattoo");  // the tidied labels stay in the boxes
    // Failing on the folder still leaves MaxPoints unwritten.
    EXPECT_EQ(opt("MaxPoints"), kAbsent);

    // An existing folder lets every check pass.
    w.TxtDefImgFolder->setText(dir.path());
    w.CmdOk_Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(opt("MaxPoints"), "3");
    // The tidied label is stored as the first identifier.
    EXPECT_EQ(GetSetting("Vantor", "Rabbits", "Id", kAbsent), "Tattoo");
}

TEST_F(OptionsWindow, StoredMaximumLongerThanItsBoxIsKeptWhole)
{
    // A three-digit maximum, longer than the two-place box.
    putOpt("PointsSystem", "1");
    putOpt("PointsName", "Points");
    putOpt("MaxPoints", "120");
    FmOptions w(inputs());
    EXPECT_EQ(w.MskMaxPoints->displayText(), "120");
    w.TxtPoints->setText("Stars");  // the awards options are saved again
    w.CmdOk_Click();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(opt("PointsName"), "Stars");
    // Saved whole, not cut to the box's two places.
    EXPECT_EQ(opt("MaxPoints"), "120");
}

// Identifier labels of the stock-type catalogue may be longer than the
// window's boxes take when typed: the window shows them whole and OK keeps
// them as they are in use.
TEST_F(OptionsWindow, StoredLabelsLongerThanTheirBoxesAreShownAndKeptWhole)
{
    // The third label has 16 characters, one more than the 15 a box takes when typed.
    app().IdLabel1 = "Ear Tattoo";
    app().IdLabel2 = "Registration No";
    app().IdLabel3 = "Herd Book Number";
    FmOptions w(inputs());
    w.show();
    // The window is made active so real mouse clicks reach its tab and OK button.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Real clicks on a tab and then on OK, so the window's own handling runs rather than direct
    // calls.
    QTest::mouseClick(w.Tab1->tab(11), Qt::LeftButton);
    EXPECT_EQ(w.AId[1]->text(), "Registration No");
    EXPECT_EQ(w.AId[2]->text(), "Herd Book Number");
    QTest::mouseClick(w.CmdOk, Qt::LeftButton);
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(GetSetting("Vantor", "Rabbits", "Id2", kAbsent), "Registration No");
    EXPECT_EQ(GetSetting("Vantor", "Rabbits", "Id3", kAbsent), "Herd Book Number");
    EXPECT_EQ(app().IdLabel2, "Registration No");
}

TEST_F(OptionsWindow, CancelWritesNothing)
{
    FmOptions w(inputs());
    // An edit made before Cancel must reach neither the settings nor the shared prefix.
    w.TxtPrefix->setText("Hill");
    w.CmdCancel_Click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(GetAllSettings("Vantor", "Options").empty());
    EXPECT_TRUE(GetAllSettings("Vantor", "Rabbits\\Options").empty());
    EXPECT_EQ(app().StudPrefix, "");
}

TEST_F(OptionsWindow, BreedValuesTypedAreKeptWhenOkIsPressedStraightFromTheBox)
{
    FmOptions w(inputs());
    // Angora: typed and OK pressed without leaving the boxes.
    w.TxtBrWM->setText("/wm/angora.png");
    w.MskBrGestation->setText("31");
    // Rex: edited, then back to Angora and on to Rex again.
    w.CmbBreed->setCurrentIndex(1);
    w.ChkBrStretch->setChecked(true);
    w.TxtBrWM->setText("/wm/rex.png");
    w.CmbBreed->setCurrentIndex(0);
    EXPECT_EQ(w.TxtBrWM->text(), "/wm/angora.png");
    // The gestation typed as "31" shows in the three-place box as "31_".
    EXPECT_EQ(w.MskBrGestation->displayText(), "31_");
    w.CmbBreed->setCurrentIndex(1);
    EXPECT_EQ(w.TxtBrWM->text(), "/wm/rex.png");
    EXPECT_TRUE(w.ChkBrStretch->isChecked());
    // Rex's gestation is typed last and OK pressed from the box, so OK must take the shown breed's
    // values too.
    w.MskBrGestation->setText("28");
    w.CmdOk_Click();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(opt("Angora Watermark"), "/wm/angora.png");
    EXPECT_EQ(opt("Angora Gestation"), "31");
    // Angora's stretch was never ticked, so "0" is written.
    EXPECT_EQ(opt("Angora Stretch"), "0");
    EXPECT_EQ(opt("Rex Watermark"), "/wm/rex.png");
    EXPECT_EQ(opt("Rex Gestation"), "28");
    EXPECT_EQ(opt("Rex Stretch"), "1");
}

TEST_F(OptionsWindow, WithoutBreedsTheBreedControlsAreDisabled)
{
    FmOptions w(OptionsInputs{});
    for (QWidget* c : {static_cast<QWidget*>(w.CmbBreed), static_cast<QWidget*>(w.TxtBrWM),
                       static_cast<QWidget*>(w.MskBrGestation), static_cast<QWidget*>(w.ChkBrStretch),
                       static_cast<QWidget*>(w.CmdWm[1])})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // Showing the breed frame with no breeds is allowed.
    w.Tab1_Click(7);
    EXPECT_EQ(w.Visible_Frame(), 7);
    // OK passes and saves with no breed records.
    w.CmdOk_Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(OptionsWindow, PictureDialogsFillTheirBoxes)
{
    // Dialog answers are queued before each click, and requests() records what each dialog was
    // asked.
    ScriptedDialogService dialogs;
    FmOptions w(inputs());
    w.TLogo->setText("/old/logo.bmp");
    dialogs.chooseFile("/pics/logo.jpg");
    w.CmdLogo_Click();
    EXPECT_EQ(w.TLogo->text(), "/pics/logo.jpg");
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto& r = dialogs.requests()[0].file;
    EXPECT_EQ(r.title, "Select Logo");
    // The dialog opens on the path already in the box.
    EXPECT_EQ(r.fileName, "/old/logo.bmp");
    EXPECT_TRUE(r.fileMustExist);

    // A cancelled dialog leaves the box as it was, here empty.
    dialogs.cancel();
    w.CmdWm_Click(0);
    EXPECT_EQ(w.TWm->text(), "");
    EXPECT_EQ(dialogs.requests()[1].file.title, "Select Watermark");

    // The breed's watermark goes into its element at once.
    dialogs.chooseFile("/pics/angora.gif");
    // CmdWm index 1 is the breed's watermark button; index 0 is the type's.
    w.CmdWm_Click(1);
    // Moving away and back shows what the breed's element holds, not just the box text.
    w.CmbBreed->setCurrentIndex(1);
    w.CmbBreed->setCurrentIndex(0);
    EXPECT_EQ(w.TxtBrWM->text(), "/pics/angora.gif");
    // The button alone flags the breed group.
    EXPECT_TRUE(w.Values().BreedChanged);
}

// The backup device box: the drives of this computer, "Other Folder..." with
// the folder dialog, or a typed device; "BackupDrive" always gets a folder
// path (or the typed text), never the text of a drive entry.
TEST_F(OptionsWindow, BackupDeviceIsADriveAFolderChosenOrTyped)
{
    // Two real folders: one stored as the device, one to be chosen in the dialog.
    const QString stick = dir.filePath("stick");
    const QString chosen = dir.filePath("backups");
    ASSERT_TRUE(QDir().mkpath(stick) && QDir().mkpath(chosen));
    ASSERT_TRUE(SaveSetting("Vantor", "Options", "BackupDrive", stick));
    ScriptedDialogService dialogs;
    {
        FmOptions w(inputs());
        QComboBox* box = w.CmbDrive;
        EXPECT_EQ(box->currentText(), stick);
        // The last entry opens the folder dialog; at least one drive entry comes before it.
        const int other = box->count() - 1;
        ASSERT_GE(other, 1);
        // Drive entries show the path and a bracketed volume name; the home folder comes first,
        // shown as "[Home]".
        EXPECT_EQ(box->itemText(0), QDir::homePath() + "  [Home]");
        EXPECT_EQ(box->itemText(other), "Other Folder...");

        // Cancelled, or a folder that is gone: the box keeps its device.
        dialogs.cancel().chooseFolder(dir.filePath("gone"));
        for (int i = 0; i < 2; ++i) {
            box->setCurrentIndex(other);
            // Setting the index does not emit activated, so the signal is sent as a user's pick
            // would send it.
            emit box->activated(other);
            EXPECT_EQ(box->currentText(), stick);
        }
        ASSERT_EQ(dialogs.requests().size(), 2u);
        const auto& r = dialogs.requests()[0];
        EXPECT_EQ(r.kind, ScriptedDialogService::Kind::Folder);
        EXPECT_EQ(r.folder.title, "Choose the Backup Folder");
        EXPECT_EQ(r.folder.initialDir, stick);  // starts at the device shown
        EXPECT_EQ(r.folder.parent, &w);

        dialogs.chooseFolder(chosen);
        box->setCurrentIndex(other);
        emit box->activated(other);
        // The chosen folder becomes the box's text, while "Other Folder..." stays the last entry
        // for another pick.
        EXPECT_EQ(box->currentText(), chosen);
        EXPECT_EQ(box->itemText(box->count() - 1), "Other Folder...");
        EXPECT_TRUE(w.Values().BackupChanged);
        w.CmdOk_Click();
        ASSERT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(inst("BackupDrive"), chosen);
    }
    {
        // A drive entry (shown with its volume name) is stored as its folder;
        // the stored folder comes back as that entry.
        FmOptions w(inputs());
        // The stored chosen folder comes back as the box text.
        EXPECT_EQ(w.CmbDrive->currentText(), chosen);
        w.CmbDrive->setCurrentIndex(0);
        w.CmdOk_Click();
        EXPECT_EQ(inst("BackupDrive"), QDir::homePath());
        // A second window reads what the first one stored.
        FmOptions again(inputs());
        // The stored home path selects its drive entry rather than showing as typed text.
        EXPECT_EQ(again.CmbDrive->currentIndex(), 0);
        EXPECT_EQ(again.CmbDrive->currentText(), QDir::homePath() + "  [Home]");
        EXPECT_EQ(again.Values().BackupDrive, QDir::homePath());

        // With a folder missing when the window opens, the dialog starts at home.
        again.CmbDrive->setCurrentText(dir.filePath("unplugged"));
        dialogs.cancel();
        again.CmbDrive->setCurrentIndex(again.CmbDrive->count() - 1);
        emit again.CmbDrive->activated(again.CmbDrive->count() - 1);
        EXPECT_EQ(dialogs.requests().back().folder.initialDir, QDir::homePath());
        // Cancel keeps the typed folder even though it is missing.
        EXPECT_EQ(again.CmbDrive->currentText(), dir.filePath("unplugged"));

        // A typed device is stored as typed.
        again.CmbDrive->setCurrentText("/media/ann/STICK/");
        again.CmdOk_Click();
        EXPECT_EQ(inst("BackupDrive"), "/media/ann/STICK/");
    }
}

TEST_F(OptionsWindow, ChangeFontFillsThePrinterFontsOnce)
{
    // A family not installed, so the font list cannot offer it.
    putOpt("Pedigree Font", "No Such Font Family");
    FmOptions w(inputs());
    ASSERT_EQ(w.CmbPedFont->count(), 1);
    // The first press fills the box with printer fonts and enables it.
    w.cmdfont_Click();
    EXPECT_TRUE(w.CmbPedFont->isEnabled());
    const int filled = w.CmbPedFont->count();
    if (filled == 0)
        GTEST_SKIP() << "no fonts on this system";
    EXPECT_EQ(w.CmbPedFont->currentIndex(), 0);  // saved font not offered: the first
    w.CmbPedFont->setCurrentIndex(filled - 1);
    // A second press keeps the list and the choice already made.
    w.cmdfont_Click();
    EXPECT_EQ(w.CmbPedFont->count(), filled);
    EXPECT_EQ(w.CmbPedFont->currentIndex(), filled - 1);
}

TEST_F(OptionsWindow, IsRegisteredWithTheLauncher)
{
    // Registering by name lets the launcher open the window as "FmOptions".
    FmOptions::registerWindow();
    EXPECT_TRUE(ui::WindowRegistry::has("FmOptions"));
    EXPECT_EQ(ui::WindowRegistry::caption("FmOptions"), "Options");
}

TEST_F(OptionsWindow, LauncherOpensItOnTheOpenDatabase)
{
    test::TemplateCopy copy;
    auto database = db::Database::open(copy.path);
    database->exec("INSERT INTO Stock (Name, \"Type\", Status) VALUES ('Bob', 'Rex', 'Sold')");
    data().StockDatabase = database;
    FmOptions::registerWindow();
    test::ScriptedWindowLauncher windows;
    // The launcher's show is scripted: the callback gets the built window, edits it and presses OK
    // as a user would.
    windows.onShow("FmOptions", [](QDialog* window) {
        auto* w = dynamic_cast<FmOptions*>(window);
        EXPECT_NE(w, nullptr);
        // A failed cast returns Rejected so the launch check below fails too.
        if (!w)
            return int(QDialog::Rejected);
        // The single stock row gives one breed and one status.
        EXPECT_EQ(w->CmbBreed->count(), 1);
        EXPECT_EQ(w->CmbBreed->itemText(0), "Rex");
        EXPECT_EQ(w->LstAge->item(0)->text(), "Sold");
        w->TxtWeightUnit->setText("kg");
        w->CmdOk_Click();
        return w->result();
    });
    // ShowModal returns what the callback returned.
    EXPECT_EQ(ui::ShowModal("FmOptions"), int(QDialog::Accepted));
    // The weight unit typed reaches the stored options that the main window reads.
    EXPECT_EQ(Load_Display_Options().WeightUnit, "kg");
}

// ---- applied to the main window ------------------------------------------------------------

TEST_F(Options, IdentifierRowFollowsTheLabels)
{
    app().IdLabel1 = "Ring";
    app().IdLabel2 = "Tattoo";
    app().IdLabel3 = "Ear";
    TerminologyView v = Terminology_View(900);
    // The layout values are compared whole for three labels, then for two; with one label only
    // visibility and entries are checked.
    EXPECT_EQ(v.layout, (IdRowLayout{4500, 5910, 120, 6810, 60, 60, 600, 1260, 540}));
    EXPECT_TRUE(v.id2Visible && v.id3Visible);
    // The search box has an identifier chooser while more than one label is in use; with only the
    // first label there is none.
    EXPECT_TRUE(v.searchIdChooser);
    EXPECT_EQ(v.searchIdEntries, (QStringList{"Ring", "Tattoo", "Ear"}));
    // The entries are eight standing fields plus the labels, sorted by name: 8 and 3 make 11.
    EXPECT_EQ(v.showEntries, (QStringList{"Best Award", "Breed", "Breeder", "Colour", "Date of Birth", "Ear",
                                          "Genotype", "Ring", "Sex", "Tattoo", "Weight"}));

    app().IdLabel3.clear();
    v = Terminology_View(900);
    EXPECT_EQ(v.layout, (IdRowLayout{7875, 60, 600, 1260, 540, 4740, 600, 5760, 540}));
    EXPECT_FALSE(v.id3Visible);
    EXPECT_EQ(v.searchIdEntries, (QStringList{"Ring", "Tattoo"}));

    app().IdLabel2.clear();
    v = Terminology_View(900);
    EXPECT_FALSE(v.id2Visible);
    EXPECT_FALSE(v.searchIdChooser);
    // Eight standing entries plus "Ring" make 9.
    EXPECT_EQ(v.showEntries.size(), 9);
}

TEST_F(Options, TerminologyGoesOnTheControls)
{
    app().SireTerm = "Buck";
    app().DamTerm = "Doe";
    app().MaleTerm = "Male";
    app().FemaleTerm = "Female";
    app().IdLabel1 = "Ring";
    app().IdLabel2 = "Tattoo";
    app().IdLabel3 = "Ear";
    // The controls are children of the panel, so they are deleted with it.
    QWidget panel;
    TerminologyControls c;
    c.LabRSire = new QLabel(&panel);
    c.LabSDam = new QLabel(&panel);
    c.optbrsex2 = new QRadioButton(&panel);
    c.LabId = new QLabel(&panel);
    // The caption starts at 60 pixels wide; Apply_Terminology sets its own width.
    c.LabId->resize(60, 16);
    c.LabId2 = new QLabel(&panel);
    c.labid3 = new QLabel(&panel);
    c.LabSid = new QLabel(&panel);
    c.TxtName = new QLineEdit(&panel);
    c.TxtId1 = new QLineEdit(&panel);
    c.TxtId3 = new QLineEdit(&panel);
    c.CmbSid = new QComboBox(&panel);
    c.cmbbrshow = new QComboBox(&panel);
    // Only the controls set in c are changed.
    Apply_Terminology(c);
    EXPECT_EQ(c.LabRSire->text(), "Buck");
    EXPECT_EQ(c.LabSDam->text(), "Doe");
    // The second sex button takes the female term.
    EXPECT_EQ(c.optbrsex2->text(), "Female");
    EXPECT_EQ(c.LabId->text(), "Ring");
    EXPECT_EQ(c.labid3->text(), "Ear");
    EXPECT_FALSE(c.labid3->isHidden());
    EXPECT_EQ(c.TxtName->width(), 300);
    // With three labels the name box narrows to 300 pixels and the first caption sits beside it at
    // (394, 8).
    EXPECT_EQ(c.LabId->pos(), QPoint(394, 8));
    // The caption at its designed width (1080 twips), its box after it.
    EXPECT_EQ(c.LabId->width(), 72);
    // The box follows the caption: 394 + 72 = 466 across.
    EXPECT_EQ(c.TxtId1->pos(), QPoint(466, 4));
    EXPECT_FALSE(c.CmbSid->isHidden());
    // With more than one label the search chooser shows and the plain caption is hidden.
    EXPECT_TRUE(c.LabSid->isHidden());
    // CmbSid lists the three labels; cmbbrshow holds the eight standing entries plus the three
    // labels.
    EXPECT_EQ(c.CmbSid->count(), 3);
    EXPECT_EQ(c.cmbbrshow->count(), 11);

    // The third label removed: the name box widens again, one fewer entry.
    app().IdLabel3.clear();
    Apply_Terminology(c);
    EXPECT_TRUE(c.labid3->isHidden());
    EXPECT_TRUE(c.TxtId3->isHidden());
    EXPECT_EQ(c.TxtName->width(), 525);
    // Without a third label the first caption moves to (4, 40) and the name box widens to 525.
    EXPECT_EQ(c.LabId->pos(), QPoint(4, 40));
    EXPECT_EQ(c.CmbSid->count(), 2);
    EXPECT_EQ(c.cmbbrshow->count(), 10);
}

TEST_F(Options, LongLabelsAreShownTwoPointsSmaller)
{
    // Sizes are in points; 10 is the standard size passed to each call.
    QFont f;
    f.setPointSize(10);
    EXPECT_EQ(Fit_Label_Font_Size("Id", f, 10, 80), 10);
    // A text too wide for 80 pixels at 10 points gets 8.
    EXPECT_EQ(Fit_Label_Font_Size("A very long identifier label", f, 10, 80), 8);
    QLabel label("A very long identifier label");
    label.resize(80, 16);
    // Fit_Label_Font measures the label's own text at the label's own width.
    Fit_Label_Font(label, 10);
    EXPECT_EQ(label.font().pointSize(), 8);
    label.setText("Id");
    Fit_Label_Font(label, 10);  // measured again from the standard size
    EXPECT_EQ(label.font().pointSize(), 10);
}

TEST_F(Options, DisplayOptionsFollowTheSettings)
{
    // The defaults with nothing stored.
    DisplayOptions d = Load_Display_Options();
    EXPECT_EQ(d.PedigreeTerm, "Pedigree");
    EXPECT_EQ(d.PedigreeButtonCaption, "Pedigree");
    EXPECT_EQ(d.ColourTerm, "Colour");
    EXPECT_EQ(d.WeightUnit, "lbs");
    EXPECT_EQ(d.AutoPrefix, "A");
    EXPECT_EQ(d.ImageFolder, defaultImageFolder());

    putOpt("Pedigree Terminology", "1");
    putOpt("Colour Spelling", "1");
    putOpt("Weight Unit", "kg");
    putOpt("Prefix", "Hill");
    putOpt("AutoPrefix", "HS");
    QPushButton pedigree;
    QLabel colour, weight;
    // Only the controls set in c are touched.
    DisplayControls c;
    c.CmdPedigree = &pedigree;
    c.Label1_13 = &colour;
    c.LblWeightUnits = &weight;
    d = Load_Display_Options(c);
    // Terminology 1 gives "Family Tree", with the button caption shortened to "Family Tr'".
    EXPECT_EQ(pedigree.text(), "Family Tr'");
    EXPECT_EQ(pedigree.toolTip(), "Display Family Tree for livestock");
    // Colour Spelling 1 gives "Color", both on the label and in the shared term.
    EXPECT_EQ(colour.text(), "Color");
    EXPECT_EQ(weight.text(), "kg");
    EXPECT_EQ(app().PedigreeTerm, "Family Tree");
    EXPECT_EQ(app().ColourTerm, "Color");
    // The stored prefix loads into the shared stud prefix.
    EXPECT_EQ(app().StudPrefix, "Hill");
    EXPECT_EQ(app().AutoPrefix, "HS");
}

TEST_F(Options, StatusesWithoutAgeAreTheKeysOfTheOptions)
{
    putOpt("Sold", "Don't Show Age");
    // An empty value still counts: each key of the type's options is listed.
    putOpt("Footer", "");
    const SettingList list = Load_Hide_Age_Statuses();
    EXPECT_TRUE(Is_Age_Hidden(list, "Sold"));
    EXPECT_TRUE(Is_Age_Hidden(list, "SOLD"));  // the status list holds each status once, in any case
    EXPECT_TRUE(Is_Age_Hidden(list, "Footer"));
    EXPECT_FALSE(Is_Age_Hidden(list, "Breeding"));
    useType("Goats");
    // Goats has nothing stored, so no status hides its age.
    EXPECT_TRUE(Load_Hide_Age_Statuses().empty());
}

TEST_F(OptionsWindow, ChangesMadeInTheWindowAreAppliedAfterARestart)
{
    {
        FmOptions w(inputs());
        // The second choice of each group: Family Tree terminology and Color spelling, as the
        // display options read below.
        w.OptPed[1]->click();
        w.OptColour[1]->click();
        w.TxtWeightUnit->setText("kg");
        w.TxtPrefix->setText("Hill");
        w.txtautoprefix->setText("HS");
        w.AId[0]->setText("Ring");
        w.AId[1]->setText("Tattoo");
        // Ticks "Sold", the second status.
        w.LstAge->item(1)->setCheckState(Qt::Checked);
        w.CmdOk_Click();
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }
    // A new run: nothing kept but the settings.
    resetAppState();
    // The settings cache is cleared too, so values come from the store and not from memory.
    settings::resetCache();
    useType("Rabbits");
    // The data folder is set again, as SetUp does after its reset.
    app().DataFolder = dir.filePath("data");
    const DisplayOptions d = Load_Display_Options();
    EXPECT_EQ(d.PedigreeTerm, "Family Tree");
    EXPECT_EQ(d.ColourTerm, "Color");
    EXPECT_EQ(d.WeightUnit, "kg");
    EXPECT_EQ(app().StudPrefix, "Hill");
    EXPECT_EQ(app().AutoPrefix, "HS");
    // Ticked in the window, so stored and read back as hiding age.
    EXPECT_TRUE(Is_Age_Hidden(Load_Hide_Age_Statuses(), "Sold"));
    EXPECT_EQ(GetSetting("Vantor", "Rabbits", "Id2", kAbsent), "Tattoo");
}

}  // namespace
}  // namespace vantor::admin
