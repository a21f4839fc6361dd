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

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

void addValues(QComboBox& box, const QStringList& values)
{
    for (const QString& v : values)
        box.addItem(v);
    box.setCurrentIndex(-1);
}

QString optionsSetting(const QString& key, const QString& defaultValue)
{
    const AppState& a = app();
    return settings::GetSetting(a.AppRegName, a.OptionsSection, key, defaultValue);
}

}  // namespace

QString Get_Stock_Name(long number)
{
    if (!app().StartupDone || number <= 0 || !data().currentDatabase())
        return {};
    const db::Snapshot s =
        data().openDatabase().query(QStringLiteral("SELECT Name FROM Stock WHERE \"Number\" = ?1"), {qint64(number)});
    if (s.recordCount() == 0)
        return QStringLiteral("Not Found");
    return text(s.field(0));
}

bool Find_Offspring(long number)
{
    std::vector<long>& nos = app().OffspringNos;
    nos.clear();
    nos = stock::offspringOf(data().openDatabase(), number);
    return !nos.empty();
}

bool Read_Stock_Record(long number, StockRecordText& rec)
{
    rec = StockRecordText{};
    const db::Snapshot s = data().openDatabase().query(
        QStringLiteral("SELECT Name, RingNo, Sex, DOB, DOD, \"Type\", Colour, Breeder, GenoType, Weight, Id2, Id3, "
                       "Sire, Dam, BestAward FROM Stock WHERE \"Number\" = ?1"),
        {qint64(number)});
    if (s.recordCount() == 0)
        return false;
    const AppState& a = app();
    rec.name = text(s.field(0));
    rec.ringNo = text(s.field(1));
    rec.sex = text(s.field(2));
    rec.dob = Iso_To_Display(text(s.field(3)));
    rec.dod = Iso_To_Display(text(s.field(4)));
    rec.breed = text(s.field(5));
    rec.colour = text(s.field(6));
    rec.breeder = text(s.field(7));
    rec.genotype = text(s.field(8));
    bool isNumber = false;
    const double weight = s.field(9).isNull() ? 0.0 : s.field(9).toDouble(&isNumber);
    if (isNumber && weight > 0) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        rec.weightText = locale.toString(weight, 'f', 2) + QLatin1Char(' ') + a.WeightUnit;
    }
    rec.id2 = text(s.field(10));
    rec.id3 = text(s.field(11));
    if (!s.field(12).isNull())
        rec.sire = long(s.field(12).toLongLong());
    if (!s.field(13).isNull())
        rec.dam = long(s.field(13).toLongLong());
    rec.bestAward = text(s.field(14));
    if (a.PointsOn) {
        const int points = Total_Award_Points(number);
        if (points != 0)
            rec.pointsText = QString::number(points) + QLatin1Char(' ') + a.PointsName;
    }
    return true;
}

int Total_Award_Points(long number)
{
    const db::Snapshot s = data().openDatabase().query(
        QStringLiteral("SELECT CCStars FROM Awards WHERE \"Number\" = ?1 AND CCStars IS NOT NULL"), {qint64(number)});
    long total = 0;
    for (const QVariantList& row : s.rows())
        total += Leading_Number(row.value(0).toString());
    return int(total);
}

QStringList Distinct_Values(const QString& table, const QString& column, const QString& tieBreak)
{
    db::Database& database = data().openDatabase();
    const QString sql = QStringLiteral("SELECT %2 FROM %1 WHERE %2 > ?1 ORDER BY %2, %3 LIMIT 1")
                            .arg(table, column, tieBreak);
    QStringList values;
    QString last;
    for (;;) {
        const QVariant v = database.scalar(sql, {last});
        if (v.isNull())
            break;
        last = v.toString();
        values << last;
    }
    return values;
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
    const QVariant path = data().openDatabase().scalar(
        QStringLiteral("SELECT Path FROM Images WHERE \"Number\" = ?1 AND \"Default\" = 1 ORDER BY imageno LIMIT 1"),
        {qint64(number)});
    return text(path);
}

std::vector<StockItem> Current_Stock_Items()
{
    // The first condition keeps the walk on the index run of "No"; the
    // second takes exactly "No" from it.
    const db::Snapshot s = data().openDatabase().query(
        QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Archive = 'No' COLLATE BINARY "
                       "AND Name IS NOT NULL ORDER BY Archive, Sex, Name, \"Number\""));
    std::vector<StockItem> items;
    items.reserve(std::size_t(s.recordCount()));
    for (const QVariantList& row : s.rows())
        items.push_back(StockItem{row.value(0).toString(), long(row.value(1).toLongLong())});
    return items;
}

void Fill_Stock_ListBox(QListWidget& list)
{
    list.clear();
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
