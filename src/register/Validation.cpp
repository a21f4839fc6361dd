/*
 * Checks the entry controls of one stock record in a fixed order and stops at the first refusal,
 * with a message where one is given and focus moved to the control at fault. Dates, parents and
 * weight that pass are written to the Stock recordset, but only while it is in an edit mode. A
 * breed, colour, breeder or status seen for the first time is confirmed and added to both the
 * record list and the search list. Install keeps a pointer to the caller's list boxes in a static
 * slot and registers Validate_Entry with RecordEdit. Validate_Entry builds the targets from that
 * slot and data().Stock, so the boxes must stay alive while the slot points at them.
 */
#include "register/Validation.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlFunctions.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <QRegularExpression>

namespace vantor::Validation {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Sets what a combo box shows without touching its list.
void setComboText(QComboBox* box, const QString& text)
{
    // On a fixed list, a text that is not found gives index -1, which clears the selection.
    if (!box || box->currentText() == text)
        return;
    if (box->isEditable()) {
        box->setEditText(text);
    } else {
        box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

// One refusal: the message, the focus, the outcome.
Outcome refuse(QWidget* control, const QString& text, const QString& title)
{
    ui::MsgBox(text, ui::vbExclamation, title);
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    return Outcome{false, control, QString()};
}

// Adds a confirmed value to one list of the main window; what the box shows
// stays what it was.
void addToList(QComboBox* box, const QString& value)
{
    if (!box)
        return;
    const QString shown = box->currentText();
    const int index = box->currentIndex();
    // Blocking signals keeps the insertion from reaching the box's listeners. The shown entry is
    // then found again by its text, not kept by its old index, in case the insertion lands ahead
    // of it.
    const QSignalBlocker quiet(box);
    ValueLists::Add_Sorted_Item(*box, value);
    if (box->isEditable()) {
        box->setEditText(shown);
    } else if (index < 0) {
        box->setCurrentIndex(-1);
    } else {
        box->setCurrentIndex(box->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

// Whether the list holds the value. The lists hold the values found in the
// register once without regard to letter case in any alphabet (ucase), so a
// value typed in another case than its entry ("black" for "Black",
// "élevage" for "Élevage") is that entry, not a new one: the same rule
// reads the lists and runs the searches.
bool isListed(const QComboBox& box, const QString& value)
{
    // An empty value counts as listed, so nothing is asked and nothing is added.
    if (value.isEmpty())
        return true;
    const QString key = db::upperCaseFolded(value);
    for (int i = 0; i < box.count(); ++i) {
        if (db::upperCaseFolded(box.itemText(i)) == key)
            return true;
    }
    return false;
}

bool canWrite(const db::Recordset* record)
{
    // With no recordset, or one not in an edit mode, the checks still run but nothing is stored.
    return record && record->editMode() != db::Recordset::EditMode::None;
}

void write(db::Recordset* record, const char* field, const QVariant& value)
{
    if (canWrite(record))
        record->setField(QString::fromLatin1(field), value);
}

// The date a checked box text stands for (Null for the empty date).
QVariant dateValue(const QString& text)
{
    // A text that fails conversion is stored as Null, the same as the empty date.
    if (MStock::Is_Empty_Date(text))
        return QVariant();
    const QString iso = MStock::Display_To_Iso(text);
    return iso.isNull() ? QVariant() : QVariant(iso);
}

}  // namespace

std::optional<double> Read_Weight(const QString& text)
{
    // The fraction follows the point or the regional decimal separator (the
    // display writes that one); anything else, a thousands separator
    // included, is refused.
    QString t = text;
    // With a regional comma, "2,5" becomes "2.5" and reads as 2.5. "1.234,5" becomes "1.234.5" and
    // is refused. ".5" and "5." pass; "-1" and "" fail.
    const QString regional = QLocale().decimalPoint();
    if (regional.size() == 1 && regional != QLatin1String("."))
        t.replace(regional, QStringLiteral("."));
    static const QRegularExpression strict(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!strict.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString Weight_Text(double weight)
{
    // Up to 15 significant digits are kept and trailing zeros are dropped, so an entry of "02.50"
    // is shown again as "2.5", or "2,5" with a regional comma.
    QString text = QString::number(weight, 'g', 15);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

Outcome Check_Stock(const StockEntry& entry, const Targets& targets)
{
    const RecordControls& c = entry.controls;
    const AppState& a = app();

    // 1-2. Name; an empty one may get the automatic name.
    QString autoName;
    // The trimmed name is written back. An empty one becomes AutoPrefix followed by EditStockNo,
    // for example "A" and 42 give "A42"; that name is reported only when the whole check succeeds.
    if (c.TxtName) {
        const QString name = c.TxtName->text().trimmed();
        c.TxtName->setText(name);
        if (name.isEmpty()) {
            if (!entry.AutoNameAllowed)
                return refuse(c.TxtName, QStringLiteral("A Name must be entered"), QStringLiteral("Invalid Name"));
            autoName = a.AutoPrefix + QString::number(entry.EditStockNo);
            c.TxtName->setText(autoName);
        }
    }

    // 3. Lengths: breed, colour, status, breeder.
    auto cut = [](QComboBox* box, int length) {
        if (box)
            setComboText(box, MStock::Trim_To_Length(box->currentText(), length));
    };
    cut(c.Rtype, 30);
    cut(c.RColour, 30);
    cut(c.RStatus, 30);
    cut(c.RBreeder, 35);

    // 4. Values typed for the first time.
    const ValueLists::ValueListBoxes* lists = targets.lists;
    struct NewValue {
        QComboBox* box;
        const char* word;
        QComboBox* recordList;
        QComboBox* searchList;
    };
    // With no lists installed, a new value is still confirmed but is added nowhere.
    const NewValue checks[] = {
        {c.Rtype, "Breed", lists ? lists->Rtype : nullptr, lists ? lists->Stype : nullptr},
        {c.RColour, "Colour", lists ? lists->RColour : nullptr, lists ? lists->SColour : nullptr},
        {c.RBreeder, "Breeder", lists ? lists->RBreeder : nullptr, lists ? lists->SBreeder : nullptr},
        {c.RStatus, "Status", lists ? lists->RStatus : nullptr, lists ? lists->SStatus : nullptr},
    };
    for (const NewValue& v : checks) {
        if (!v.box)
            continue;
        const QString value = v.box->currentText();
        if (isListed(*v.box, value))
            continue;
        // An empty list box takes the first value without a question. Declining the question
        // refuses the entry with no further message.
        if (v.box->count() > 0) {
            const QString question = QStringLiteral("This is the first time this ") + QLatin1String(v.word) +
                                     QStringLiteral(" has been entered") + CrLf + CrLf + QStringLiteral("Create it?");
            if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion, value) != ui::vbYes) {
                v.box->setFocus(Qt::OtherFocusReason);
                return Outcome{false, v.box, QString()};
            }
        }
        addToList(v.recordList, value);
        addToList(v.searchList, value);
    }

    // 5. Archive.
    if (c.RArchive) {
        const QString archive = c.RArchive->currentText().trimmed();
        setComboText(c.RArchive, archive);
        // Exactly "Yes" or "No", letter case included, after trimming; an empty archive is
        // refused.
        if (archive != QLatin1String("Yes") && archive != QLatin1String("No"))
            return refuse(c.RArchive, QStringLiteral("Must be Yes or No"), QStringLiteral("Invalid Archive"));
    }

    // Every successful exit goes through here, so the automatic name message appears only after
    // all present controls have passed.
    auto success = [&] {
        if (!autoName.isEmpty())
            ui::MsgBox(QStringLiteral("Automatic Name Assigned : ") + autoName, ui::vbOKOnly);
        return Outcome{true, nullptr, autoName};
    };

    // 6. Sex.
    if (!c.RSex)
        return success();
    const QString sex = c.RSex->currentText().trimmed();
    setComboText(c.RSex, sex);
    // An empty sex is allowed; any other text must match one of the app's two terms exactly.
    if (!sex.isEmpty() && sex != a.FemaleTerm && sex != a.MaleTerm)
        return refuse(c.RSex, QStringLiteral("Must be ") + a.MaleTerm + QStringLiteral(", ") + a.FemaleTerm +
                                  QStringLiteral(" or Nothing"),
                      QStringLiteral("Invalid Sex"));

    db::Recordset* record = targets.record;

    // 7-8. Dates.
    auto checkDate = [&](ui::DateBox* box, const char* field) {
        const QString text = box->text().trimmed();
        // A bad date moves focus without a message, and nothing is written for it.
        if (!MStock::Is_Empty_Date(text) && !MStock::Valid_Date(text)) {
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        write(record, field, dateValue(text));
        return true;
    };
    if (!c.RDOB)
        return success();
    if (!checkDate(c.RDOB, "DOB"))
        return Outcome{false, c.RDOB, QString()};
    if (!c.RDOD)
        return success();
    if (!checkDate(c.RDOD, "DOD"))
        return Outcome{false, c.RDOD, QString()};

    // 9-10. Parents: never the animal itself.
    long self = entry.EditStockNo;
    // The animal's own number comes from the current record when it has one, otherwise from
    // EditStockNo.
    if (record && record->hasCurrent()) {
        const QVariant n = record->field(QStringLiteral("Number"));
        if (!n.isNull())
            self = long(n.toLongLong());
    }
    auto checkParent = [&](QComboBox* box, const char* field, const QString& word) -> std::optional<Outcome> {
        const int i = box->currentIndex();
        // Index 0, the first entry, and no selection both mean no parent and store Null.
        if (i < 1) {
            write(record, field, QVariant());
            return std::nullopt;
        }
        const qlonglong parent = box->itemData(i).toLongLong();
        if (parent == self)
            return refuse(box, QStringLiteral("Animal cannot be its own ") + word, QStringLiteral("Invalid ") + word);
        // A listed parent whose number is below 1 is stored as Null.
        write(record, field, parent >= 1 ? QVariant(parent) : QVariant());
        return std::nullopt;
    };
    if (!c.RSire)
        return success();
    if (auto r = checkParent(c.RSire, "Sire", QStringLiteral("Sire")))
        return *r;
    if (!c.RDam)
        return success();
    if (auto r = checkParent(c.RDam, "Dam", QStringLiteral("Dam")))
        return *r;

    // 12-13. Health and notes are not examined, but end the check when absent.
    if (!c.RHealth || !c.RNotes)
        return success();

    // 14. Weight.
    if (!c.RWeight)
        return success();
    const QString weightText = c.RWeight->text().trimmed();
    // An empty weight clears the box and stores Null.
    if (weightText.isEmpty()) {
        c.RWeight->setText(QString());
        write(record, "Weight", QVariant());
        return success();
    }
    const std::optional<double> weight = Read_Weight(weightText);
    if (!weight)
        return refuse(c.RWeight, QStringLiteral("Must be a valid weight"), QStringLiteral("Invalid Weight"));
    // The box is rewritten in the normalised form of the number that is stored.
    c.RWeight->setText(Weight_Text(*weight));
    write(record, "Weight", *weight);
    return success();
}

// Drops the focus control and the automatic name, keeping only whether the entry passed.
bool Validate_Stock(const StockEntry& entry, const Targets& targets) { return Check_Stock(entry, targets).ok; }

namespace {
const ValueLists::ValueListBoxes*& currentLists()
{
    // One slot for the whole program; it holds a pointer, not a copy, and each Set_Value_Lists
    // replaces it.
    static const ValueLists::ValueListBoxes* lists = nullptr;
    return lists;
}
}  // namespace

void Set_Value_Lists(const ValueLists::ValueListBoxes* lists) { currentLists() = lists; }

const ValueLists::ValueListBoxes* Value_Lists() { return currentLists(); }

bool Validate_Entry(const StockEntry& entry)
{
    Targets targets;
    targets.lists = currentLists();
    db::DataControl& stock = data().Stock;
    // With Stock closed, the record target stays null, so the checks and list additions run but no
    // field is written.
    if (stock.isOpen())
        targets.record = &stock.recordset();
    return Validate_Stock(entry, targets);
}

void Install(const ValueLists::ValueListBoxes& lists)
{
    Set_Value_Lists(&lists);
    RecordEdit::Set_Validate_Stock(&Validate_Entry);
}

}  // namespace vantor::Validation
