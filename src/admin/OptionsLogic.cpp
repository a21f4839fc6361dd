/*
 * Backs the options window: it builds the lists its choosers offer, loads every option into an
 * OptionsValues, checks the edited values and saves them back. Load_Options reads the settings
 * store together with the breeds, statuses and genetics sets that Options_Inputs_From_Database
 * gathers. Check_Options tidies and validates the values in place, and Save_Options writes them.
 * Save_Options stores the identifier labels and image folder as given, so the tidying and trimming
 * done by Check_Options take effect only when it runs first. Installation-wide options go to
 * "Options", those of the open type to OptionsSection, and identifier labels to the section named
 * after the type.
 */
#include "admin/OptionsLogic.h"

#include "admin/OptionSettings.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/DuplicateCheck.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/os/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vantor::admin::options {

using settings::DeleteSetting;
using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;

namespace {

// Section for options of the whole installation, as against app().OptionsSection, which holds
// those of the open type.
const QString kOptions = QStringLiteral("Options");

QString appName() { return app().AppRegName; }

// opt reads from the open type's section and inst from the installation's; saveOpt and saveInst
// below write to the same two places.
QString opt(const QString& key, const QString& def) { return GetSetting(appName(), app().OptionsSection, key, def); }
QString inst(const QString& key, const QString& def) { return GetSetting(appName(), kOptions, key, def); }

long leading(const QString& text) { return MStock::Leading_Number(text); }

// A check box stored as "0"/"1": ticked for 1.
bool flag(const QString& text) { return leading(text) == 1; }
// Writes a check box back as "0" or "1", the form flag() reads; a stored "2" would read as
// unticked.
QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

void saveOpt(const QString& key, const QString& value) { SaveSetting(appName(), app().OptionsSection, key, value); }
void saveInst(const QString& key, const QString& value) { SaveSetting(appName(), kOptions, key, value); }

// A stored Boolean: "True"/"False" in any case, or a number (non-zero is
// true); anything else keeps the default.
bool readBoolean(const QString& text, bool def)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok ? n != 0 : def;
}

// The text of a masked box of `positions` digits: the leading digits of the
// value, padded with "_" to the box's length. A longer number is kept whole
// (the box widens to show it).
QString maskText(const QString& value, int positions)
{
    // Only the leading run of digits counts: with 2 positions "12abc" gives "12", "5" gives "5_",
    // "" gives "__", and "123" stays "123" because leftJustified does not cut.
    QString digits;
    for (const QChar c : value) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    return digits.leftJustified(positions, QLatin1Char('_'));
}

// The digits of a masked box's text, its empty places ("_") left out, so
// that what is stored is the number typed ("5_" -> "5", "__" -> "").
QString typedDigits(const QString& boxText)
{
    QString digits;
    for (const QChar c : boxText)
        if (c.isDigit())
            digits += c;
    return digits;
}

bool isAllowedStockColumn(const QString& column)
{
    // The column name is pasted into the SQL text of Distinct_Stock_Values, so only these four
    // names reach it; any other name gives an empty list.
    static const QStringList allowed{QStringLiteral("Type"), QStringLiteral("Status"), QStringLiteral("Colour"),
                                     QStringLiteral("Breeder")};
    return allowed.contains(column);
}

}  // namespace

QStringList Backup_Every_Items()
{
    // Five entries, where index i means every (i + 1)-th opening, matching BackUpEvery's range of
    // 1 to kMaxBackUpEvery.
    return {QStringLiteral("Time"), QStringLiteral("2nd Time"), QStringLiteral("3rd Time"), QStringLiteral("4th Time"),
            QStringLiteral("5th Time")};
}

QStringList Copies_Items()
{
    QStringList items;
    // Copies 1 to 8, the range KeepBackUps is clamped to, so CopiesIndex i stands for i + 1
    // copies.
    for (int i = 1; i <= 8; ++i)
        items << QString::number(i);
    return items;
}

QStringList Floppy_Items()
{
    return {QStringLiteral("Time"),      QStringLiteral("2nd Time"),  QStringLiteral("3rd Time"),
            QStringLiteral("4th Time"),  QStringLiteral("5th Time"),  QStringLiteral("10th Time"),
            QStringLiteral("15th Time"), QStringLiteral("20th Time"), QStringLiteral("30th Time"),
            QStringLiteral("40th Time"), QStringLiteral("50th Time")};
}

const std::array<int, 11>& Floppy_Item_Data()
{
    // The reminder period of each Floppy_Items entry, in the same order: index 5 is every 10th
    // opening. A stored period not listed here, such as 7, has no entry.
    static const std::array<int, 11> data{1, 2, 3, 4, 5, 10, 15, 20, 30, 40, 50};
    return data;
}

QStringList Generations_Items()
{
    return {QStringLiteral("3 Generations"), QStringLiteral("4 Generations"), QStringLiteral("5 Generations")};
}

QStringList Distinct_Stock_Values(db::Database& database, const QString& column)
{
    if (!isAllowedStockColumn(column))
        return {};
    // One row per value without regard to letter case, spelt as the first
    // row of that value in index order (the lowest Number).
    const QString c = QLatin1Char('"') + column + QLatin1Char('"');
    // The subquery keeps, for each group of equal non-empty values, the row with the lowest
    // Number. Rows whose value is NULL drop out as well, since NULL <> '' is not true. The outer
    // query returns the values of the kept rows in sorted order.
    const db::Snapshot rows = database.query(QStringLiteral("SELECT %1 FROM Stock WHERE \"Number\" IN "
                                                            "(SELECT MIN(\"Number\") FROM Stock WHERE %1 <> '' "
                                                            "GROUP BY %1) ORDER BY %1, \"Number\"")
                                                 .arg(c));
    QStringList values;
    for (const QVariantList& row : rows.rows())
        values << row.value(0).toString();
    return values;
}

QStringList Genetics_Database_Names(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QStringList names;
    // Lists only readable plain files whose names end in "Colours.Gen"; the names are sorted again
    // below without regard to case.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*Colours.Gen")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        // "<name> Colours.Gen": the name is the text before the blank that
        // precedes "Colours"; files without such a name are not a set.
        const qsizetype at = file.indexOf(QStringLiteral("Colours"));
        // Trace: in "Rabbits Colours.Gen", "Colours" starts at 8 with a blank at 7, giving
        // "Rabbits". "Colours.Gen" (at 0) and "XColours.Gen" (no blank) are skipped. at < 2
        // demands at least one character before the blank, and the first "Colours" in the name is
        // the one used.
        if (at < 2 || file.at(at - 1) != QLatin1Char(' '))
            continue;
        const QString name = file.left(at - 1);
        // Names made only of blanks are dropped. Files that yield the same name, compared with
        // case, give one entry.
        if (!name.trimmed().isEmpty() && !names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

OptionsInputs Options_Inputs_From_Database()
{
    OptionsInputs in;
    // With no register open, the breed and status lists stay empty, so Load_Options has no breed
    // or age rows to offer.
    if (const auto& database = data().StockDatabase) {
        in.breeds = Distinct_Stock_Values(*database, QStringLiteral("Type"));
        in.statuses = Distinct_Stock_Values(*database, QStringLiteral("Status"));
    }
    const QString folder = app().ResourceFolder.isEmpty() ? os::resourceFolder() : app().ResourceFolder;
    in.geneticsDatabases = Genetics_Database_Names(folder);
    return in;
}

OptionsValues Load_Options(const OptionsInputs& inputs)
{
    AppState& a = app();
    OptionsValues v;

    // Backup: read as the openings read them (admin/Backups).
    const BackupOptions backup = Read_Backup_Options();
    v.AutoBackup = backup.AutoBackup;
    // Read_Backup_Options has clamped BackUpEvery to 1..5 and KeepBackUps to 1..8, so these
    // indexes fall within Backup_Every_Items and Copies_Items.
    v.BackupEveryIndex = backup.BackUpEvery - 1;
    v.CopiesIndex = backup.KeepBackUps - 1;
    v.Remind = backup.RemindBackup;
    v.AutoFloppyBackup = backup.AutoFloppyBackup;
    v.BackupDrive = backup.BackupDrive;
    v.BackupPrompt = backup.PromptBackup;
    const auto& data = Floppy_Item_Data();
    const auto found = std::find(data.begin(), data.end(), backup.RemindEvery);
    // A period that is not in Floppy_Item_Data, such as 7, gives -1, meaning nothing is chosen;
    // Save_Options then leaves the stored RemindEvery as it is.
    v.FloppyIndex = found == data.end() ? -1 : int(found - data.begin());
    // Set so that Save_Options writes the backup options back even when the window leaves them
    // untouched; the points, pedigree and terms groups below are marked the same way.
    v.BackupChanged = true;

    // Awards.
    const long points = leading(opt(QStringLiteral("PointsSystem"), QStringLiteral("99")));
    // 99 is the default for a type that never saved this option. A type named "Rabbits" then
    // starts with a points system called "Stars" with at most 5 points, shown as "5_", and any
    // other type starts with none. Once Save_Options has stored "0" or "1", the stored value
    // rules.
    if (points == 99) {
        const bool rabbits = a.CurrentDatabase == QStringLiteral("Rabbits");
        v.Points = rabbits;
        v.PointsName = rabbits ? QStringLiteral("Stars") : QString();
        v.MaxPoints = maskText(rabbits ? QStringLiteral("5") : QString(), 2);
    } else {
        v.Points = points == 1;
        v.PointsName = opt(QStringLiteral("PointsName"), QString());
        v.MaxPoints = maskText(opt(QStringLiteral("MaxPoints"), QString()), 2);
    }
    v.PointsChanged = true;

    // Pedigree sheet.
    v.PedigreeStyle = MStock::Get_Default_Pedigree_Style();
    v.Logo = opt(QStringLiteral("Logo"), QString());
    v.Watermark = opt(QStringLiteral("Watermark"), QString());
    v.WatermarkStretch = flag(opt(QStringLiteral("Watermark Stretch"), QStringLiteral("1")));
    // Maps the default generations onto Generations_Items: 3 gives 0 and 5 gives 2, and a value
    // outside that range, such as 6, goes to the nearest end.
    v.GenerationsIndex = std::clamp(MStock::Get_Default_Generations() - 3, 0, 2);
    v.SavedFont = opt(QStringLiteral("Pedigree Font"), QStringLiteral("Arial"));
    // A font name that was saved but is empty also falls back to Arial.
    if (v.SavedFont.isEmpty())
        v.SavedFont = QStringLiteral("Arial");
    v.PedigreeFont = v.SavedFont;
    v.PedigreeChanged = true;

    // Header and footer.
    for (int i = 0; i < 4; ++i)
        v.Header[i] = opt(QStringLiteral("Header_") + QString::number(i), QString());
    v.Footer = opt(QStringLiteral("Footer"), QString());

    // Terms.
    const long pedTerm = leading(opt(QStringLiteral("Pedigree Terminology"), QStringLiteral("0")));
    v.PedigreeTerm = pedTerm == 1 ? 1 : 0;
    const long colourSpelling = leading(opt(QStringLiteral("Colour Spelling"), QStringLiteral("0")));
    v.ColourSpelling = colourSpelling == 1 ? 1 : 0;
    v.Gestation = QString::number(leading(opt(QStringLiteral("Gestation In Days"), QStringLiteral("___"))));
    v.WeightUnit = opt(QStringLiteral("Weight Unit"), QStringLiteral("lbs"));
    v.TermsChanged = true;

    // Breed specifics.
    v.Breeds = inputs.breeds;
    for (const QString& breed : inputs.breeds) {
        BreedOptionsRec e;
        // The gestation is capped at 32767. Entry i belongs to inputs.breeds[i], the pairing by
        // position that Save_Options writes back by.
        e.Gestation = int(std::min<long>(leading(opt(breed + QStringLiteral(" Gestation"), QStringLiteral("0"))), 32767));
        e.Watermark = opt(breed + QStringLiteral(" Watermark"), QString());
        e.Stretch = leading(opt(breed + QStringLiteral(" Stretch"), QStringLiteral("0"))) == 1 ? 1 : 0;
        v.BreedOptions.push_back(e);
    }

    // Genetics.
    v.GeneticsDatabases = inputs.geneticsDatabases;
    // The file defaults to the set named like the open type; a stored set replaces it only while
    // genetics is on and that set still exists. For example, with type "Rabbits", sets {"Cavies",
    // "Rabbits"} and a stored "Cavies" with Genetics "0", the file stays "Rabbits".
    v.GeneticsFile = v.GeneticsDatabases.contains(a.CurrentDatabase) ? a.CurrentDatabase : QString();
    v.Genetics = flag(opt(QStringLiteral("Genetics"), QStringLiteral("0")));
    const QString stored = opt(QStringLiteral("GeneticsFile"), QString());
    if (!stored.isEmpty() && v.Genetics && v.GeneticsDatabases.contains(stored))
        v.GeneticsFile = stored;
    v.GeneticsAdvanced = readBoolean(opt(QStringLiteral("GeneticsAdv"), QStringLiteral("True")), true);
    // Loading also puts this flag into the shared state at once, before any save.
    a.GeneticsAdvanced = v.GeneticsAdvanced;
    // Any non-zero leading number counts as 1.
    v.MatchColour = leading(opt(QStringLiteral("MatchColour"), QStringLiteral("0"))) == 0 ? 0 : 1;
    const settings::SettingList matches =
        GetAllSettings(appName(), a.CurrentDatabase + QStringLiteral("\\Genetics Map"));
    // Each map entry starts ticked, with its position as its index; Save_Options deletes the keys
    // of the entries left unticked.
    for (std::size_t i = 0; i < matches.size(); ++i)
        v.ColourMatches.push_back({matches[i].first, matches[i].second, int(i), true});

    // Affix.
    v.Prefix = opt(QStringLiteral("Prefix"), QString());
    v.Suffix = opt(QStringLiteral("Suffix"), QString());

    // Word.
    v.WordDetected = inst(QStringLiteral("WordDetected"), QString());
    // With nothing recorded, the window asks for a new detection, and Save_Options then clears the
    // stored value again.
    v.WordRedetect = v.WordDetected.isEmpty();

    // Show age.
    for (const QString& status : inputs.statuses)
        v.AgeStatuses.push_back({status, !opt(status, QString()).isEmpty()});

    // Identification: the labels in use, not the stored ones (a type just
    // registered has its labels in use before it is opened). The automatic
    // name prefix is the type's own: the one in use may still be that of the
    // type open before.
    v.Ids = {a.IdLabel1, a.IdLabel2, a.IdLabel3};
    v.AutoPrefix = Read_Auto_Prefix();

    // Images and deduping.
    v.ImageFolder = MStock::Get_Image_Folder();
    // The duplicate checks as the record panel runs them.
    const MStock::DedupeChoices dedupe = MStock::Dedupe_Choices();
    v.Dedupe = {dedupe.byName, dedupe.byRingNo, dedupe.byBoth};
    return v;
}

QString Word_Detected_Text(const QString& wordDetected)
{
    // Only the exact text "1" counts as detected; empty or any other text reads as not detected.
    return wordDetected == QStringLiteral("1") ? QStringLiteral("Detected") : QStringLiteral("Not Detected");
}

void Tidy_Id_Labels(std::array<QString, 3>& ids)
{
    for (QString& id : ids)
        id = id.trimmed();
    // Empty places are closed up from the right: {"", "Ring", "Tag"} becomes {"Ring", "Tag", ""},
    // and {"Ear", "", "Tag"} becomes {"Ear", "Tag", ""}. Each step shifts only once, so {"", "",
    // "Tag"} ends as {"Identification", "Tag", ""}.
    if (ids[0].isEmpty()) {
        ids[0] = ids[1];
        ids[1] = ids[2];
        ids[2].clear();
    }
    if (ids[1].isEmpty()) {
        ids[1] = ids[2];
        ids[2].clear();
    }
    if (ids[0].isEmpty())
        ids[0] = QStringLiteral("Identification");
}

// Returns the first failure found, with its number, its message and the name of the control to
// show. Once the points checks pass, it also changes v by tidying the identifier labels and
// trimming the image folder, even if the folder check then fails.
std::optional<CheckFailure> Check_Options(OptionsValues& v)
{
    if (v.PointsChanged && v.Points) {
        if (v.PointsName.trimmed().isEmpty())
            return CheckFailure{4, QStringLiteral("Points System Name must be Entered"), QStringLiteral("TxtPoints")};
        // The padding is dropped from the box text first: "5_" gives 5 and passes, while "0_"
        // gives 0 and fails.
        if (leading(typedDigits(v.MaxPoints)) < 1)
            return CheckFailure{4, QStringLiteral("A maximum number of Points must be Entered"),
                                QStringLiteral("MskMaxPoints")};
    }

    Tidy_Id_Labels(v.Ids);

    // Only a folder that differs from the current one is checked; an emptied box passes and is
    // saved empty.
    if (v.ImageFolder != MStock::Get_Image_Folder()) {
        v.ImageFolder = v.ImageFolder.trimmed();
        // An emptied box goes back to the type's default image folder.
        if (!v.ImageFolder.isEmpty()) {
            const QFileInfo info(v.ImageFolder);
            if (!info.exists())
                return CheckFailure{12, QStringLiteral("The Image Folder entered does not exist"),
                                    QStringLiteral("TxtDefImgFolder")};
            if (!info.isDir())
                return CheckFailure{12, QStringLiteral("The Image Folder entered is not a folder"),
                                    QStringLiteral("TxtDefImgFolder")};
        }
    }
    return std::nullopt;
}

void Save_Age_Statuses(const std::vector<AgeStatusEntry>& statuses)
{
    for (const AgeStatusEntry& e : statuses) {
        if (e.status.isEmpty())
            continue;  // an empty key would name the section's own value
        // Unticking deletes the key instead of storing an empty value, so Load_Options then reads
        // that status as showing its age.
        if (e.hideAge)
            saveOpt(e.status, QStringLiteral("Don't Show Age"));
        else
            DeleteSetting(appName(), app().OptionsSection, e.status);
    }
}

void Save_Options(OptionsValues& v)
{
    AppState& a = app();

    // Each group here is written only when its changed flag is set. The genetics options, affixes,
    // identifier labels, automatic prefix, duplicate checks and image folder below are written on
    // every save.
    if (v.BackupChanged) {
        saveInst(QStringLiteral("AutoBackup"), flagText(v.AutoBackup));
        // Indexes go back to counts: BackupEveryIndex 0 stores "1", and CopiesIndex 7 stores "8".
        saveInst(QStringLiteral("BackUpEvery"), QString::number(v.BackupEveryIndex + 1));
        saveInst(QStringLiteral("KeepBackUps"), QString::number(v.CopiesIndex + 1));
        saveInst(QStringLiteral("PromptBackup"), flagText(v.BackupPrompt));
        saveInst(QStringLiteral("RemindBackup"), flagText(v.Remind));
        // With no reminder interval chosen the stored one stays.
        if (v.FloppyIndex >= 0 && v.FloppyIndex < int(Floppy_Item_Data().size()))
            saveInst(QStringLiteral("RemindEvery"), QString::number(Floppy_Item_Data()[v.FloppyIndex]));
        saveInst(QStringLiteral("AutoFloppyBackup"), flagText(v.AutoFloppyBackup));
        saveInst(QStringLiteral("BackupDrive"), v.BackupDrive);
    }

    if (v.AgeChanged)
        Save_Age_Statuses(v.AgeStatuses);

    if (v.PointsChanged) {
        // Writing "0" or "1" replaces the never-saved default "99", which Load_Options treats
        // specially.
        saveOpt(QStringLiteral("PointsSystem"), flagText(v.Points));
        saveOpt(QStringLiteral("PointsName"), v.PointsName);
        saveOpt(QStringLiteral("MaxPoints"), typedDigits(v.MaxPoints));
    }

    if (v.PedigreeChanged) {
        saveOpt(QStringLiteral("Logo"), v.Logo.trimmed());
        saveOpt(QStringLiteral("Watermark"), v.Watermark.trimmed());
        saveOpt(QStringLiteral("Watermark Stretch"), flagText(v.WatermarkStretch));
        saveOpt(QStringLiteral("Default Pedigree Type"), QString::number(v.PedigreeStyle));
        // GenerationsIndex 0..2 goes back to 3..5 generations.
        saveOpt(QStringLiteral("Default Generations"), QString::number(v.GenerationsIndex + 3));
        saveOpt(QStringLiteral("Pedigree Font"), v.PedigreeFont);
    }

    if (v.HeaderChanged) {
        for (int i = 0; i < 4; ++i)
            saveOpt(QStringLiteral("Header_") + QString::number(i), v.Header[i]);
        saveOpt(QStringLiteral("Footer"), v.Footer);
    }

    if (v.TermsChanged) {
        // A value other than 0 or 1 leaves the stored setting as it was.
        if (v.PedigreeTerm == 0 || v.PedigreeTerm == 1)
            saveOpt(QStringLiteral("Pedigree Terminology"), QString::number(v.PedigreeTerm));
        if (v.ColourSpelling == 0 || v.ColourSpelling == 1)
            saveOpt(QStringLiteral("Colour Spelling"), QString::number(v.ColourSpelling));
        // Only the leading number of the box is kept, so "150 days" stores "150".
        saveOpt(QStringLiteral("Gestation In Days"), QString::number(leading(v.Gestation)));
        saveOpt(QStringLiteral("Weight Unit"), v.WeightUnit);
    }

    if (v.BreedChanged) {
        // Breeds and their options pair by position; when the two lists differ in length, the
        // extra entries of the longer one are not saved.
        const std::size_t n = std::min<std::size_t>(std::size_t(v.Breeds.size()), v.BreedOptions.size());
        for (std::size_t i = 0; i < n; ++i) {
            const QString& breed = v.Breeds[qsizetype(i)];
            const BreedOptionsRec& e = v.BreedOptions[i];
            saveOpt(breed + QStringLiteral(" Gestation"), QString::number(e.Gestation));
            saveOpt(breed + QStringLiteral(" Watermark"), e.Watermark.trimmed());
            saveOpt(breed + QStringLiteral(" Stretch"), QString::number(e.Stretch));
        }
    }

    // Genetics: without a definition set genetics cannot be on.
    if (v.GeneticsFile.isEmpty())
        v.Genetics = false;
    // Genetics has just been forced off when no set is chosen, and the set is stored only while
    // genetics is on, so a later load falls back to the set named like the type.
    saveOpt(QStringLiteral("Genetics"), flagText(v.Genetics));
    saveOpt(QStringLiteral("GeneticsFile"), v.Genetics ? v.GeneticsFile : QString());
    // Stored as "True" or "False", which readBoolean reads back.
    saveOpt(QStringLiteral("GeneticsAdv"), v.GeneticsAdvanced ? QStringLiteral("True") : QStringLiteral("False"));
    saveOpt(QStringLiteral("MatchColour"), v.MatchColour == 0 ? QStringLiteral("0") : QStringLiteral("1"));

    const QString mapSection = a.CurrentDatabase + QStringLiteral("\\Genetics Map");
    // Only unticking has an effect here: ticked entries keep their stored values, and no entry is
    // added.
    for (const ColourMatchEntry& m : v.ColourMatches)
        if (!m.ticked)
            DeleteSetting(appName(), mapSection, m.key);

    // The affixes go into the shared state first, so the program uses them without reloading, and
    // are then stored for the type.
    a.StudSuffix = v.Suffix;
    a.StudPrefix = v.Prefix;
    saveOpt(QStringLiteral("Prefix"), a.StudPrefix);
    saveOpt(QStringLiteral("Suffix"), a.StudSuffix);

    if (v.WordRedetect)
        saveInst(QStringLiteral("WordDetected"), QString());

    // The labels as given become the ones in use, which Apply_Terminology reads. They are stored
    // under keys Id, Id2 and Id3 in the section named after the type, not in OptionsSection.
    a.IdLabel1 = v.Ids[0];
    a.IdLabel2 = v.Ids[1];
    a.IdLabel3 = v.Ids[2];
    SaveSetting(appName(), a.CurrentDatabase, QStringLiteral("Id"), a.IdLabel1);
    SaveSetting(appName(), a.CurrentDatabase, QStringLiteral("Id2"), a.IdLabel2);
    SaveSetting(appName(), a.CurrentDatabase, QStringLiteral("Id3"), a.IdLabel3);

    a.AutoPrefix = v.AutoPrefix;
    saveOpt(QStringLiteral("AutoPrefix"), a.AutoPrefix);

    // Dedupe[i] is stored as DedupeOption0 to DedupeOption2, in the order byName, byRingNo, byBoth
    // in which Load_Options filled it.
    for (int i = 0; i < 3; ++i)
        saveOpt(QStringLiteral("DedupeOption") + QString::number(i), flagText(v.Dedupe[i]));

    saveOpt(QStringLiteral("Default Image Folder"), v.ImageFolder);
}

}  // namespace vantor::admin::options
