#include "register/ValueLists.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockLookup.h"
#include "platform/db/Database.h"
#include "platform/ui/BusyState.h"

#include <QComboBox>

#include <algorithm>

namespace vantor::ValueLists {

namespace {

// Field and index-ordering of each list (fixed texts, never user input).
QString fieldOf(ValueList list)
{
    switch (list) {
    case ValueList::Breeder:
        return QStringLiteral("Breeder");
    case ValueList::Colour:
        return QStringLiteral("Colour");
    case ValueList::Status:
        return QStringLiteral("Status");
    case ValueList::Breed:
        return QStringLiteral("\"Type\"");
    }
    return QStringLiteral("Breeder");
}

std::vector<ParentEntry> parentsFrom(const db::Snapshot& s)
{
    std::vector<ParentEntry> entries;
    entries.reserve(std::size_t(s.recordCount()));
    for (const QVariantList& row : s.rows())
        entries.push_back(ParentEntry{row.value(0).toString(), long(row.value(1).toLongLong())});
    return entries;
}

void fillSorted(QComboBox* box, QStringList values)
{
    if (!box)
        return;
    std::stable_sort(values.begin(), values.end(), Sorted_Before);
    box->clear();
    box->addItems(values);
    box->setCurrentIndex(-1);
}

void fillValues(QComboBox* record, QComboBox* search, ValueList list)
{
    // Both boxes are emptied before the table is read.
    if (record)
        record->clear();
    if (search)
        search->clear();
    const QStringList values = Distinct_Values(list);
    fillSorted(record, values);
    fillSorted(search, values);
}

// The blank entry (no parent, -1), then the animals by name.
void fillParents(QComboBox* box, std::vector<ParentEntry> entries)
{
    if (!box)
        return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ParentEntry& a, const ParentEntry& b) { return Sorted_Before(a.name, b.name); });
    box->clear();
    box->addItem(QString(), qlonglong(-1));
    for (const ParentEntry& e : entries)
        box->addItem(e.name, qlonglong(e.number));
    box->setCurrentIndex(-1);
}

void fillFixed(QComboBox* box, const QStringList& entries)
{
    if (!box)
        return;
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(-1);
}

void fillParentLists(QComboBox* record, QComboBox* search, const QString& term, int& tempIndex)
{
    tempIndex = -1;
    if (record)
        record->clear();
    if (!record && !search)
        return;
    const std::vector<ParentEntry> entries = Unarchived_Parents(term);
    fillParents(record, entries);
    fillParents(search, entries);
}

void fillAllParents(QComboBox* search, QWidget* form, const QString& term)
{
    if (!search)
        return;
    ui::BusyGuard busy(form);
    search->clear();
    fillParents(search, All_Parents(term));
}

}  // namespace

QStringList Distinct_Values(ValueList list)
{
    return MStock::Distinct_Values(QStringLiteral("Stock"), fieldOf(list), QStringLiteral("\"Number\""));
}

std::vector<ParentEntry> Unarchived_Parents(const QString& sexTerm)
{
    // An empty sex word would take the animals whose sex is not recorded.
    if (sexTerm.isEmpty())
        return {};
    // The plain comparisons keep the read on the ParentKey run of
    // ("No", sex); the binary ones take exactly "No" and the sex word from
    // it, passing over rows that differ only in letter case.
    return parentsFrom(data().openDatabase().query(
        QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = ?1 "
                       "AND Archive = 'No' COLLATE BINARY AND Sex = ?1 COLLATE BINARY AND Name IS NOT NULL "
                       "ORDER BY Archive, Sex, Name, \"Number\""),
        {sexTerm}));
}

std::vector<ParentEntry> All_Parents(const QString& sexTerm)
{
    if (sexTerm.isEmpty())
        return {};
    return parentsFrom(data().openDatabase().query(
        QStringLiteral("SELECT Name, \"Number\" FROM Stock WHERE Sex = ?1 COLLATE BINARY AND Name IS NOT NULL "
                       "ORDER BY Name, \"Number\""),
        {sexTerm}));
}

bool Sorted_Before(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

int Add_Sorted_Item(QComboBox& box, const QString& text, const QVariant& data)
{
    int at = box.count();
    for (int i = 0; i < box.count(); ++i) {
        if (Sorted_Before(text, box.itemText(i))) {
            at = i;
            break;
        }
    }
    box.insertItem(at, text, data);
    return at;
}

void Fill_Breeder_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RBreeder, boxes.SBreeder, ValueList::Breeder);
}

void Fill_Colour_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RColour, boxes.SColour, ValueList::Colour);
}

void Fill_Status_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.RStatus, boxes.SStatus, ValueList::Status);
}

void Fill_Breed_Lists(const ValueListBoxes& boxes)
{
    fillValues(boxes.Rtype, boxes.Stype, ValueList::Breed);
}

void Fill_Sire_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    fillParentLists(boxes.RSire, boxes.SSire, app().MaleTerm, state.TempSireIndex);
}

void Fill_Dam_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    fillParentLists(boxes.RDam, boxes.SDam, app().FemaleTerm, state.TempDamIndex);
}

void Fill_Search_Sires_All(const ValueListBoxes& boxes)
{
    fillAllParents(boxes.SSire, boxes.Form, app().MaleTerm);
}

void Fill_Search_Dams_All(const ValueListBoxes& boxes)
{
    fillAllParents(boxes.SDam, boxes.Form, app().FemaleTerm);
}

void Fill_Sex_Lists(const ValueListBoxes& boxes)
{
    const AppState& a = app();
    const QStringList entries{QString(), a.MaleTerm, a.FemaleTerm};
    fillFixed(boxes.RSex, entries);
    fillFixed(boxes.SSex, entries);
}

void Fill_Archive_Lists(const ValueListBoxes& boxes)
{
    fillFixed(boxes.RArchive, {QStringLiteral("Yes"), QStringLiteral("No")});
    fillFixed(boxes.SArchive, {QStringLiteral(" "), QStringLiteral("Yes"), QStringLiteral("No")});
}

void Refresh_Lookup_Lists(const ValueListBoxes& boxes, ParentListState& state)
{
    if (data().StockUtil.database())
        data().StockUtil.refresh();
    Fill_Colour_Lists(boxes);
    Fill_Breeder_Lists(boxes);
    Fill_Status_Lists(boxes);
    Fill_Breed_Lists(boxes);
    Fill_Sex_Lists(boxes);
    Fill_Sire_Lists(boxes, state);
    Fill_Dam_Lists(boxes, state);
    Fill_Archive_Lists(boxes);
}

}  // namespace vantor::ValueLists
