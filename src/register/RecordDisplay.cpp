#include "register/RecordDisplay.h"

#include "foundation/AppState.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/db/DataControl.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DateBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>

namespace vantor {

namespace RecordDisplay {

long Day_Number(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return long(QDate(1899, 12, 30).daysTo(date));
}

QString Calc_Age(long dobDay, const QString& status, long dodDay, const QStringList& ageHiddenList, long todayDay)
{
    if (dodDay == 0 && ageHiddenList.contains(status, Qt::CaseInsensitive))
        return QString();
    const qint64 days = qint64(dodDay != 0 ? dodDay : todayDay) - qint64(dobDay);
    if (days < 1)
        return QString();
    if (days <= 365) {
        const qint64 weeks = days / 7;
        const qint64 rest = days - 7 * weeks;
        if (rest == 0)
            return QString::number(weeks) + QStringLiteral(" Wks");
        QString text = QString::number(weeks) + QLatin1Char('.') + QString::number(rest);
        text.replace(QLatin1Char('.'), QLocale().decimalPoint());
        return text + QStringLiteral(" Wks");
    }
    const qint64 years = days / 365;
    const qint64 weeks = (days - 365 * years) / 7;
    return QString::number(years) + (years == 1 ? QStringLiteral(" Yr ") : QStringLiteral(" Yrs ")) +
           QString::number(weeks) + QStringLiteral(" Wks");
}

QString Calc_Age(long dobDay, const QString& status, long dodDay, const QStringList& ageHiddenList)
{
    return Calc_Age(dobDay, status, dodDay, ageHiddenList, Day_Number(ui::Today()));
}

QString Weight_Text(const QVariant& weight)
{
    if (weight.isNull() || !weight.isValid())
        return QString();
    bool ok = false;
    const double value = weight.toDouble(&ok);
    if (!ok)
        return QString();
    QString text = QString::number(value, 'f', 2);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

bool Passes_Browse_Filter(const QVariant& archive, const QVariant& sex, const BrowseFilterTicks& ticks,
                          const QString& maleTerm, const QString& femaleTerm)
{
    if (ticks[0] || ticks[1]) {
        if (archive.isNull())
            return false;
        const QString a = archive.toString();
        if (ticks[0] && a != QLatin1String("Yes"))
            return false;
        if (ticks[1] && a != QLatin1String("No"))
            return false;
    }
    if (ticks[2] || ticks[3]) {
        if (sex.isNull())
            return false;
        const QString s = sex.toString();
        if (ticks[2] && s != maleTerm)
            return false;
        if (ticks[3] && s != femaleTerm)
            return false;
    }
    return true;
}

BrowseFilterTicks Toggle_Browse_Filter(BrowseFilterTicks ticks, int index)
{
    if (index < 0 || index > 3)
        return ticks;
    ticks[index] = !ticks[index];
    if (ticks[index])
        ticks[index ^ 1] = false;
    return ticks;
}

bool Walks_Backwards(int lastMoveAction)
{
    return lastMoveAction == db::DataActionMovePrevious || lastMoveAction == db::DataActionMoveLast;
}

QStringList Load_Hide_Age_Statuses()
{
    QStringList names;
    if (app().OptionsSection.isEmpty())
        return names;
    for (const auto& [key, value] : settings::GetAllSettings(app().AppRegName, app().OptionsSection))
        names << key;
    return names;
}

bool Is_Locked(const QWidget* control)
{
    return control && control->property("locked").toBool();
}

void Guarded_Move(const std::function<void()>& move, bool silentValidate)
{
    AppState& a = app();
    a.RepositionEnabled = false;
    if (silentValidate)
        a.ValidateEnabled = false;
    try {
        move();
    } catch (...) {
        a.RepositionEnabled = true;
        a.ValidateEnabled = true;
        throw;
    }
    a.RepositionEnabled = true;
    if (silentValidate)
        a.ValidateEnabled = true;
}

}  // namespace RecordDisplay

using namespace RecordDisplay;

namespace {

QString fieldText(db::Recordset& rs, const QString& name)
{
    const QVariant v = rs.field(name);
    return v.isNull() ? QString() : v.toString();
}

// The bound boxes are set only where the text changes: from one animal to
// the next most of them stay as they were, and setting a box lays out its
// text again.
void setComboText(QComboBox* box, const QString& text)
{
    if (!box)
        return;
    const int current = box->currentIndex();
    // The entries are distinct, so an entry showing the text is the one,
    // found by the box's kept look-up rather than a walk over its list.
    if (current < 0 || box->itemText(current) != text) {
        const int i = ValueLists::Find_Text_Index(*box, text);
        if (current != i)
            box->setCurrentIndex(i);
    }
    if (box->isEditable() && box->currentText() != text)
        box->setEditText(text);
}

void setLineText(QLineEdit* box, const QString& text)
{
    if (box && box->text() != text)
        box->setText(text);
}

// Most animals have no health or notes text: an empty box is told apart
// from its document without writing its text out.
bool isBlank(const QPlainTextEdit* box) { return box->document()->isEmpty(); }

void setPlainText(QPlainTextEdit* box, const QString& text)
{
    if (!box)
        return;
    if (text.isEmpty() ? !isBlank(box) : box->toPlainText() != text)
        box->setPlainText(text);
}

// A date box's text (MStock::Date_Box_Text), kept by date for the form the
// boxes write: animals shown in turn share many dates. At most a few
// thousand are kept.
QString dateBoxText(const QDate& date)
{
    if (!date.isValid())
        return MStock::Date_Box_Text(date);
    static QString form;
    static QHash<QDate, QString> written;
    const QString boxForm = MStock::Box_Date_Format();
    if (boxForm != form || written.size() >= 4096) {
        written.clear();
        form = boxForm;
    }
    auto it = written.constFind(date);
    if (it == written.constEnd())
        it = written.insert(date, MStock::Date_Box_Text(date));
    return *it;
}

QString withoutLeadingBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

}  // namespace

StockRecordDisplay::StockRecordDisplay(RecordState& state, RecordControls& controls, db::DataControl& stock)
    : state_(state), c_(controls), stock_(stock)
{
}

void StockRecordDisplay::Stock_Reposition()
{
    AppState& a = app();
    // The bound boxes follow every arrival (a new row shows its defaults),
    // whether or not the display runs.
    if (stock_.isOpen() && stock_.recordset().hasCurrent())
        Load_Bound_Fields();
    if (!a.RepositionEnabled) {
        a.RepositionEnabled = true;
        // Nothing is shown: the entries the move left go now.
        if (parentsLeft_)
            Remove_Temporary_Parents();
        return;
    }
    if (!state_.DisplayEnabled || !displayRecord())
        Remove_Temporary_Parents();
}

void StockRecordDisplay::Stock_Validate(int action, bool& save)
{
    save = false;
    AppState& a = app();
    if (!a.ValidateEnabled) {
        a.ValidateEnabled = true;
        return;
    }
    if (state_.BrowseActive)
        state_.LastMoveAction = action;
    // A move is followed by the arrival, whose display keeps an entry the
    // record it shows names as well (litter-mates shown in turn share their
    // parents); anything else leaves the record as it is.
    switch (action) {
    case db::DataActionMoveFirst:
    case db::DataActionMovePrevious:
    case db::DataActionMoveNext:
    case db::DataActionMoveLast:
    case db::DataActionFind:
    case db::DataActionBookmark:
        parentsLeft_ = true;
        break;
    default:
        Remove_Temporary_Parents();
    }
}

bool StockRecordDisplay::displayRecord()
{
    if (!stock_.isOpen())
        return false;
    db::Recordset& rs = stock_.recordset();
    if (!rs.hasCurrent() || rs.editMode() == db::Recordset::EditMode::AddNew)
        return false;
    if (state_.BrowseActive && state_.FilterOn) {
        if (!Apply_Browse_Filter())
            return false;
        if (!rs.hasCurrent())
            return false;
        Load_Bound_Fields();
    }
    state_.LastBookmark = rs.bookmark();
    // Stock_Reposition (or the filter walk above) has just filled the bound
    // boxes from this very row.
    showCurrentRecord(false);
    return true;
}

bool StockRecordDisplay::Apply_Browse_Filter()
{
    db::Recordset& rs = stock_.recordset();
    for (;;) {
        state_.FilterMatch = true;
        if (!rs.hasCurrent()) {
            if (!state_.LastBookmark) {
                state_.FilterMatch = false;
                return false;
            }
            try {
                Guarded_Move([&] { rs.setBookmark(*state_.LastBookmark); });
            } catch (const db::DbError&) {
                // The record shown before is gone: nothing left to show.
                state_.FilterMatch = false;
                return false;
            }
            return true;
        }
        const AppState& a = app();
        if (Passes_Browse_Filter(rs.field(QStringLiteral("Archive")), rs.field(QStringLiteral("Sex")),
                                 state_.BrowseFilter, a.MaleTerm, a.FemaleTerm))
            return true;
        const bool back = Walks_Backwards(state_.LastMoveAction);
        Guarded_Move([&] {
            if (back)
                rs.movePrevious();
            else
                rs.moveNext();
        });
    }
}

void StockRecordDisplay::Load_Bound_Fields()
{
    db::Recordset& rs = stock_.recordset();
    setLineText(c_.TxtName, fieldText(rs, QStringLiteral("Name")));
    setLineText(c_.TxtId1, fieldText(rs, QStringLiteral("RingNo")));
    setLineText(c_.TxtId2, fieldText(rs, QStringLiteral("Id2")));
    setLineText(c_.TxtId3, fieldText(rs, QStringLiteral("Id3")));
    setComboText(c_.RSex, fieldText(rs, QStringLiteral("Sex")));
    setComboText(c_.Rtype, fieldText(rs, QStringLiteral("Type")));
    setComboText(c_.RColour, fieldText(rs, QStringLiteral("Colour")));
    setComboText(c_.RBreeder, fieldText(rs, QStringLiteral("Breeder")));
    setComboText(c_.RStatus, fieldText(rs, QStringLiteral("Status")));
    setComboText(c_.RArchive, fieldText(rs, QStringLiteral("Archive")));
    setLineText(c_.RGenotype, fieldText(rs, QStringLiteral("GenoType")));
    // A text longer than its box shows its beginning, as the genotype's
    // first genes.
    for (QLineEdit* box : {c_.TxtName, c_.TxtId1, c_.TxtId2, c_.TxtId3, c_.RGenotype})
        if (box && box->cursorPosition() != 0)
            box->setCursorPosition(0);
    // So do the text parts of the lists (a long breeder's name), which a set
    // text leaves at its end.
    for (QComboBox* list : {c_.RSex, c_.Rtype, c_.RColour, c_.RBreeder, c_.RStatus, c_.RArchive})
        if (QLineEdit* box = list ? list->lineEdit() : nullptr; box && box->cursorPosition() != 0)
            box->setCursorPosition(0);
    setPlainText(c_.RHealth, fieldText(rs, QStringLiteral("Health")));
    setPlainText(c_.RNotes, fieldText(rs, QStringLiteral("Notes")));
}

void StockRecordDisplay::Show_Current_Record()
{
    showCurrentRecord(true);
}

void StockRecordDisplay::showCurrentRecord(bool loadBound)
{
    if (!stock_.isOpen())
        return;
    db::Recordset& rs = stock_.recordset();
    if (!rs.hasCurrent())
        return;
    const QVariant sire = rs.field(QStringLiteral("Sire"));
    const QVariant dam = rs.field(QStringLiteral("Dam"));
    // An entry for the parent this record names too stays for Show_Parent.
    removeTemporaryParent(c_.RSire, state_.TempSireIndex, sire);
    removeTemporaryParent(c_.RDam, state_.TempDamIndex, dam);
    parentsLeft_ = false;
    if (loadBound)
        Load_Bound_Fields();
    if (c_.tbsstock)
        c_.tbsstock->setCurrentIndex(0);

    const QDate dob = MStock::Iso_To_Date(fieldText(rs, QStringLiteral("DOB")));
    const QDate dod = MStock::Iso_To_Date(fieldText(rs, QStringLiteral("DOD")));
    // A date box shows what it was given, or its empty mask for no date:
    // one that shows the text already is left alone.
    for (const auto& [box, date] : {std::pair{c_.RDOB, dob}, std::pair{c_.RDOD, dod}}) {
        if (!box)
            continue;
        const QString text = dateBoxText(date);
        if (box->text() != text)
            box->setText(text);
    }
    if (c_.TxtAge)
        setLineText(c_.TxtAge, dob.isValid() ? Calc_Age(Day_Number(dob), fieldText(rs, QStringLiteral("Status")), Day_Number(dod),
                                                         state_.AgeHiddenList)
                                              : QString());
    if (c_.RWeight)
        setLineText(c_.RWeight, Weight_Text(rs.field(QStringLiteral("Weight"))));

    // The relatives are read first: their short pedigree reads the sire's
    // and dam's rows, which give the names of parents not in the lists.
    const long number = long(rs.field(QStringLiteral("Number")).toLongLong());
    if (relatives_) {
        relatives_->Setup_Relatives_Columns();
        relatives_->Load_Relatives(number);
    }
    const auto knownName = [this](const QVariant& parent) -> std::optional<QString> {
        if (!relatives_ || !app().StartupDone || parent.isNull())
            return std::nullopt;
        return relatives_->Loaded_Parent_Name(long(parent.toLongLong()));
    };
    // An open box's icon is shown for any parent; a locked box's follows its
    // entry (refreshParentBox), so it is not hidden and shown again meanwhile.
    const auto showParent = [&](QComboBox* box, QLabel* icon, const QVariant& parent, int& tempIndex) {
        if (!box)
            return;
        const bool locked = Is_Locked(box);
        if (icon && !locked)
            icon->hide();
        if (Show_Parent(*box, parent, tempIndex, knownName(parent)) >= 0 && icon && !locked)
            icon->show();
        refreshParentBox(box, icon, locked);
    };
    showParent(c_.RSire, c_.pbSire, sire, state_.TempSireIndex);
    showParent(c_.RDam, c_.pbdam, dam, state_.TempDamIndex);
    if (c_.FrmParents)
        c_.FrmParents->update();

    for (QPlainTextEdit* box : {c_.RHealth, c_.RNotes}) {
        if (!box || isBlank(box))
            continue;
        const QString text = box->toPlainText();
        const QString trimmed = withoutLeadingBlanks(text);
        if (trimmed.size() != text.size())
            box->setPlainText(trimmed);
    }

    if (c_.CmdLitter) {
        bool any = false;
        try {
            any = MStock::Find_Offspring(number);
        } catch (const db::DbError&) {
            any = false;
        }
        c_.CmdLitter->setEnabled(any);
    }
    if (c_.CmdMatings) {
        const QVariant sex = rs.field(QStringLiteral("Sex"));
        const AppState& a = app();
        c_.CmdMatings->setEnabled(!sex.isNull() && (sex.toString() == a.FemaleTerm || sex.toString() == a.MaleTerm));
    }
}

int StockRecordDisplay::Show_Parent(QComboBox& box, const QVariant& parent, int& tempIndex,
                                    const std::optional<QString>& knownName)
{
    // The box goes straight to the parent's entry (or to none): one change
    // of selection, none when the animal before had the same parent.
    const auto select = [&box](int index) {
        if (box.currentIndex() != index)
            box.setCurrentIndex(index);
        return index;
    };
    const qlonglong number = parent.isNull() ? 0 : parent.toLongLong();
    const auto nameOf = [&knownName, number] {
        return knownName ? *knownName : MStock::Get_Stock_Name(long(number));
    };
    std::optional<QString> name;
    // One temporary entry per list: the tracked one stays only when it is
    // this parent's, under the name it has now, and the only entry for it;
    // otherwise it goes before another is added, so no stale entry stays
    // behind to be chosen for another animal.
    if (tempIndex != -1) {
        if (number > 0 && tempIndex >= 0 && tempIndex < box.count() &&
            box.itemData(tempIndex).toLongLong() == number &&
            ValueLists::Find_Parent_Index(box, number, 1) == tempIndex &&
            ValueLists::Find_Parent_Index(box, number, tempIndex + 1) < 0) {
            name = nameOf();
            if (box.itemText(tempIndex) == *name)
                return select(tempIndex);
        }
        if (tempIndex >= 0 && tempIndex < box.count())
            box.removeItem(tempIndex);
        tempIndex = -1;
    }
    if (number <= 0)
        return select(-1);
    // Past the blank entry, by the box's kept look-up: no walk over the list.
    if (const int i = ValueLists::Find_Parent_Index(box, number, 1); i >= 0)
        return select(i);
    if (!name)
        name = nameOf();
    const int index = ValueLists::Add_Sorted_Item(box, *name, QVariant::fromValue<qlonglong>(number));
    tempIndex = index;
    return select(index);
}

void StockRecordDisplay::removeTemporaryParent(QComboBox* box, int& index, const QVariant& keepFor)
{
    if (index == -1)
        return;
    if (box && index >= 0 && index < box->count()) {
        if (!keepFor.isNull() && keepFor.toLongLong() > 0 && box->itemData(index).toLongLong() == keepFor.toLongLong())
            return;
        box->removeItem(index);
    }
    index = -1;
    if (c_.FrmParents)
        c_.FrmParents->update();
}

void StockRecordDisplay::Remove_Temporary_Parents()
{
    removeTemporaryParent(c_.RSire, state_.TempSireIndex);
    removeTemporaryParent(c_.RDam, state_.TempDamIndex);
    parentsLeft_ = false;
}

void StockRecordDisplay::refreshParentBox(QComboBox* box, QLabel* icon, bool locked)
{
    if (!box)
        return;
    if (locked) {
        box->setEnabled(true);  // a box left disabled by an edit shows its text again
        if (icon)
            icon->setVisible(box->currentIndex() > 0 && box->currentText() != QLatin1String("Not Found"));
        return;
    }
    if (box->count() <= 1) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, box->palette().color(QPalette::Button));
        box->setPalette(p);
        box->setEnabled(false);
    } else {
        box->setEnabled(true);
    }
}

void StockRecordDisplay::Refresh_Parent_Controls()
{
    if (c_.RSire)
        refreshParentBox(c_.RSire, c_.pbSire, Is_Locked(c_.RSire));
    if (c_.RDam)
        refreshParentBox(c_.RDam, c_.pbdam, Is_Locked(c_.RDam));
    if (c_.FrmParents)
        c_.FrmParents->update();
}

}  // namespace vantor
