/*
 * Turns rows of the open livestock database into display texts and fills combo boxes and lists
 * from them, each look-up passing data().openDatabase() to one stock:: query. The per-type options
 * come from the settings' options section through optionsSetting and are clamped or completed
 * here. Get_Stock_Name and Get_Default_Image_Path check that a database is there before querying;
 * the other look-ups query data().openDatabase() directly. Find_Offspring leaves its result in
 * app().OffspringNos for the caller to read.
 */
#include "foundation/MStockLookup.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "stock/Queries.h"

#include <QComboBox>
#include <QListWidget>
#include <QLocale>

#include <exception>

namespace vantor::MStock {

namespace {

void addValues(QComboBox& box, const QStringList& values)
{
    for (const QString& v : values)
        box.addItem(v);
    // An index of -1 leaves the box with no item chosen after filling.
    box.setCurrentIndex(-1);
}

QString optionsSetting(const QString& key, const QString& defaultValue)
{
    const AppState& a = app();
    // Options are stored under the program's registry name and its options section, with the
    // caller's default when unset.
    return settings::GetSetting(a.AppRegName, a.OptionsSection, key, defaultValue);
}

}  // namespace

QString Get_Stock_Name(long number)
{
    // Before start-up has finished the database is not touched at all, so callers get an empty
    // name rather than an error.
    if (!app().StartupDone || number <= 0 || !data().currentDatabase())
        return {};
    const std::optional<QString> name = stock::nameOf(data().openDatabase(), number);
    return name ? *name : QStringLiteral("Not Found");
}

bool Find_Offspring(long number)
{
    // The list lives in the shared app state and is replaced, not appended to, on each call.
    std::vector<long>& nos = app().OffspringNos;
    nos.clear();
    nos = stock::offspringOf(data().openDatabase(), number);
    return !nos.empty();
}

QString weightText(const std::optional<double>& weight, const QString& unit)
{
    if (!weight || *weight <= 0)
        return {};
    // The default locale's digits and decimal point, without group
    // separators; worked out again only when the default locale changes.
    static QLocale base;
    static QString point = base.decimalPoint();
    static bool westernDigits = base.zeroDigit() == QLatin1String("0");
    if (QLocale() != base) {
        base = QLocale();
        point = base.decimalPoint();
        westernDigits = base.zeroDigit() == QLatin1String("0");
    }
    QString text;
    // QString::number never adds group separators, so with Western digits only the point needs
    // swapping: 12.5 gives "12.50", then "12,50 lbs" under a comma locale.
    if (westernDigits) {
        text = QString::number(*weight, 'f', 2);
        text.replace(QLatin1Char('.'), point);
    } else {
        // For locales with other digits the locale formats the number itself, with grouping
        // switched off to match the Western branch.
        QLocale locale = base;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        text = locale.toString(*weight, 'f', 2);
    }
    return text + QLatin1Char(' ') + unit;
}

bool Read_Stock_Record(long number, StockRecordText& rec)
{
    // Resetting first means a missing animal leaves every text empty and sire and dam at -1.
    rec = StockRecordText{};
    const std::optional<stock::Animal> animal = stock::animalByNumber(data().openDatabase(), number);
    if (!animal)
        return false;
    const AppState& a = app();
    rec.name = animal->Name;
    rec.ringNo = animal->RingNo;
    rec.sex = animal->Sex;
    rec.dob = Format_Date(animal->DOB);
    rec.dod = Format_Date(animal->DOD);
    rec.breed = animal->Type;
    rec.colour = animal->Colour;
    rec.breeder = animal->Breeder;
    rec.genotype = animal->GenoType;
    rec.weightText = weightText(animal->Weight, a.WeightUnit);
    rec.id2 = animal->Id2;
    rec.id3 = animal->Id3;
    rec.sire = animal->Sire.value_or(-1);
    rec.dam = animal->Dam.value_or(-1);
    rec.bestAward = animal->BestAward;
    if (a.PointsOn) {
        // The points text is only filled when the system is on and the total is non-zero, so a
        // zero total shows nothing.
        const int points = Total_Award_Points(number);
        if (points != 0)
            rec.pointsText = QString::number(points) + QLatin1Char(' ') + a.PointsName;
    }
    return true;
}

int Total_Award_Points(long number)
{
    // Summed as long and narrowed to int on return.
    long total = 0;
    for (const stock::Award& award : stock::awardsOf(data().openDatabase(), number))
        total += Leading_Number(award.CCStars);  // a Null reads as no digits
    return int(total);
}

QStringList Distinct_Values(const QString& table, const QString& column, const QString& /*tieBreak*/)
{
    // The tie-break argument is ignored; ordering comes from stock::distinctValues.
    return stock::distinctValues(data().openDatabase(), table, column);
}

QStringList Distinct_Awards()
{
    return Distinct_Values(QStringLiteral("Awards"), QStringLiteral("Award"), QStringLiteral("\"Unique\""));
}

QStringList Distinct_Judges()
{
    return Distinct_Values(QStringLiteral("Awards"), QStringLiteral("Judge"), QStringLiteral("\"Unique\""));
}

void Fill_Award_Combo(QComboBox& box)
{
    box.clear();
    addValues(box, Distinct_Awards());
}

void Fill_Judge_Combo(QComboBox& box)
{
    box.clear();
    addValues(box, Distinct_Judges());
}

QString Get_Default_Image_Path(long number)
{
    // Databases from before the image records have no table to look in.
    if (!data().dbImages.isOpen())
        return {};
    return stock::defaultImagePath(data().openDatabase(), number).value_or(QString());
}

std::vector<StockItem> Current_Stock_Items()
{
    std::vector<StockItem> items;
    for (const stock::NamedNumber& n : stock::currentStock(data().openDatabase()))
        items.push_back(StockItem{n.name, n.number});
    return items;
}

void Fill_Stock_ListBox(QListWidget& list)
{
    list.clear();
    // An exception part-way through keeps the entries already added and shows a single message.
    try {
        for (const StockItem& item : Current_Stock_Items()) {
            auto* entry = new QListWidgetItem(item.name);
            entry->setData(Qt::UserRole, qint64(item.number));
            list.addItem(entry);
        }
    } catch (const std::exception&) {
        ui::MsgBox(QStringLiteral("Too Many Livestock Items") + QChar(13) + QStringLiteral("Archive Some Stock!"),
                   ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Error"));
    }
    if (list.count() > 0)
        list.setCurrentRow(0);
}

QString Get_Image_Folder(bool& usedDefault)
{
    const QString folder = optionsSetting(QStringLiteral("Default Image Folder"), QString());
    if (!folder.isEmpty()) {
        usedDefault = false;
        return folder;
    }
    usedDefault = true;
    const AppState& a = app();
    // Without a stored data folder the system data folder is used as the base.
    const QString base = a.DataFolder.isEmpty() ? os::dataFolder() : a.DataFolder;
    return base + QLatin1Char('/') + a.CurrentDatabase + QStringLiteral(" Images");
}

QString Get_Image_Folder()
{
    bool usedDefault = false;
    return Get_Image_Folder(usedDefault);
}

int Get_Default_Generations()
{
    const long stored = Leading_Number(optionsSetting(QStringLiteral("Default Generations"), QStringLiteral("5")));
    // Small stored values are shifted up: a stored 1 gives 1 + 3 = 4 generations, and 300 falls
    // back to 5.
    if (stored <= 2)
        return int(stored) + 3;
    if (stored > 255)
        return 5;
    return int(stored);
}

QStringList Pedigree_Style_Names()
{
    const QString colour = app().ColourTerm;
    return {colour + QStringLiteral(" Based"), QStringLiteral("Name Based"), QStringLiteral("Name Based Without ID"),
            colour + QStringLiteral(" Based Without ID"), QStringLiteral("Genotype and Name")};
}

int Get_Default_Pedigree_Style()
{
    const long style = Leading_Number(optionsSetting(QStringLiteral("Default Pedigree Type"), QStringLiteral("1")));
    // A style outside 1 to 5, or unreadable text, falls back to style 1.
    return style >= 1 && style <= 5 ? int(style) : 1;
}

int Fill_Pedigree_Style_Combo(QComboBox& box)
{
    box.clear();
    const QStringList names = Pedigree_Style_Names();
    for (int i = 0; i < names.size(); ++i)
        box.addItem(names[i], i + 1);
    const int style = Get_Default_Pedigree_Style();
    box.setCurrentIndex(box.findData(style));
    return style;
}

}  // namespace vantor::MStock
