#pragma once
// The record display of the main window: what is shown each time the data
// control vantor::data().Stock arrives at an animal, the browse filter walk,
// the answer to the control's validate event and the age text.
//
// The pure helpers (age, weight, filter test) take plain values. The class
// StockRecordDisplay works on the record panel's controls, handed over in a
// RecordControls; it owns no widget and shows nothing by itself, so tests
// drive it with bare controls.
//
// Skip-once guards (app().RepositionEnabled, app().ValidateEnabled): a
// caller that moves Stock without wanting the move shown clears the guard
// just before the move; the next event of that kind only sets it again.
// Guarded_Move wraps such a move so that no guard stays cleared when the
// move raised no event (or failed).

#include "platform/db/Recordset.h"
#include "register/ValueLists.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace vantor::db {
class DataControl;
}
namespace vantor::ui {
class DateBox;
}

namespace vantor {

namespace RecordDisplay {

// Whole days since 30 December 1899 (the date serial number); 0 for a null date.
long Day_Number(const QDate& date);

// The age text of an animal (day numbers as Day_Number gives them; a date
// of death of 0 means none). Empty when the animal has no date of death and
// its status is one of `ageHiddenList` (without regard to letter case, as
// the status list and the options window hold each status once), when the span is
// below one day; "5 Wks" / "5.3 Wks" (weeks and odd days) up to 365 days;
// "1 Yr 12 Wks" / "3 Yrs 0 Wks" from 366 days (years of 365 days). The day
// count is kept in 64 bits, so a mistyped year gives a long age, not a wrong one.
QString Calc_Age(long dobDay, const QString& status, long dodDay, const QStringList& ageHiddenList,
                 long todayDay);
// The same counted to ui::Today().
QString Calc_Age(long dobDay, const QString& status, long dodDay, const QStringList& ageHiddenList);

// The weight box's text: "####0.00" (two decimals, at least one integer
// digit); empty for Null or a value that is not a number.
QString Weight_Text(const QVariant& weight);

// The Browse Filter entries: 0 "&Archived Only", 1 "&Unarchived Only",
// 2 "&Male Only", 3 "&Female Only".
using BrowseFilterTicks = std::array<bool, 4>;
inline const std::array<const char*, 4> BrowseFilterCaptions = {"&Archived Only", "&Unarchived Only", "&Male Only",
                                                                "&Female Only"};

// True when a record with these Archive and Sex values passes every ticked
// entry (exact, case-sensitive; a Null value fails the entries of its pair).
bool Passes_Browse_Filter(const QVariant& archive, const QVariant& sex, const BrowseFilterTicks& ticks,
                          const QString& maleTerm, const QString& femaleTerm);

// The ticks after a click on entry `index`: it is reversed, and when it is
// now ticked its partner (0 with 1, 2 with 3) is unticked.
BrowseFilterTicks Toggle_Browse_Filter(BrowseFilterTicks ticks, int index);
inline bool Any_Ticked(const BrowseFilterTicks& t) { return t[0] || t[1] || t[2] || t[3]; }

// The filter walk goes backwards after "move previous" (2) or "move last" (4).
bool Walks_Backwards(int lastMoveAction);

// The names of the settings of the open type's options section
// (app().OptionsSection): the statuses whose age is not shown.
QStringList Load_Hide_Age_Statuses();

// A record control's locked state (view mode): the property "locked" that
// RecordEdit::Lock_Control sets.
bool Is_Locked(const QWidget* control);

// Clears app().RepositionEnabled (and app().ValidateEnabled when
// `silentValidate`), runs `move`, and sets both guards again when no event
// took them (also when `move` throws; the exception passes on).
void Guarded_Move(const std::function<void()>& move, bool silentValidate = false);

}  // namespace RecordDisplay

// The main window's state around the record panel. One instance, owned by
// the record panel; the sire and dam list fillers reset the temporary parent
// indexes through the ParentListState base.
struct RecordState : ValueLists::ParentListState {
    bool DisplayEnabled = false;  // the record display may run (also known as DisplayReady)
    bool BrowseActive = false;    // the user is browsing the register (also known as Browsing)
    bool FilterOn = false;        // some Browse Filter entry is ticked
    RecordDisplay::BrowseFilterTicks BrowseFilter{};
    bool FilterMatch = true;      // the last filter walk found a record (also known as RecordAccepted)
    int LastMoveAction = 0;       // action code of the last validate event while browsing
    std::optional<db::Bookmark> LastBookmark;  // the record last shown
    QStringList AgeHiddenList;    // statuses that show no age (also known as HiddenAgeStatuses)
    bool SearchMode = false;      // the shown record was opened from the search results (the search panel's InSearch)
    bool ResultsChanged = false;  // a result was saved: search again on going back
    bool ReturnToResults = false; // the results list is being shown again
    int LitterCount = 0;          // young still to be entered in a litter (also known as LitterRemaining)
    bool NewRecordMode = false;   // a new-animal entry is open
    bool EditOpen = false;        // an update is open
};

// The controls the display fills. Null ones are passed over.
struct RecordControls {
    QLineEdit* TxtName = nullptr;
    QLineEdit* TxtId1 = nullptr;
    QLineEdit* TxtId2 = nullptr;
    QLineEdit* TxtId3 = nullptr;
    QComboBox* RSex = nullptr;
    QComboBox* Rtype = nullptr;
    QComboBox* RColour = nullptr;
    QComboBox* RBreeder = nullptr;
    QComboBox* RStatus = nullptr;
    QComboBox* RArchive = nullptr;
    QLineEdit* RGenotype = nullptr;
    ui::DateBox* RDOB = nullptr;
    ui::DateBox* RDOD = nullptr;
    QLineEdit* TxtAge = nullptr;
    QLineEdit* RWeight = nullptr;
    QComboBox* RSire = nullptr;
    QComboBox* RDam = nullptr;
    QLabel* pbSire = nullptr;
    QLabel* pbdam = nullptr;
    QGroupBox* FrmParents = nullptr;
    QPlainTextEdit* RHealth = nullptr;
    QPlainTextEdit* RNotes = nullptr;
    QAbstractButton* CmdLitter = nullptr;
    QAbstractButton* CmdMatings = nullptr;
    QTabWidget* tbsstock = nullptr;
};

// The "&Breeding" tab's relatives and short pedigree, filled by the search
// subsystem for each animal shown.
class RelativesTab {
public:
    virtual ~RelativesTab() = default;
    virtual void Setup_Relatives_Columns() = 0;
    virtual void Load_Relatives(long number) = 0;
    // The name of animal `number` when the last load read its row as the
    // sire or dam of the animal loaded (a Null name is a null text);
    // nothing otherwise.
    virtual std::optional<QString> Loaded_Parent_Name(long number) const
    {
        Q_UNUSED(number);
        return std::nullopt;
    }
};

class StockRecordDisplay {
public:
    StockRecordDisplay(RecordState& state, RecordControls& controls, db::DataControl& stock);

    void Set_Relatives_Tab(RelativesTab* tab) { relatives_ = tab; }

    // Handler of Stock's reposition event.
    void Stock_Reposition();
    // Handler of Stock's validate event: always refuses the control's own save.
    void Stock_Validate(int action, bool& save);

    // Walks on from a record that fails the browse filter (see the class
    // comment); leaves the result in FilterMatch and returns it.
    bool Apply_Browse_Filter();
    void Remove_Temporary_Parents();
    void Refresh_Parent_Controls();

    // Shows the current record now (bound and unbound fields), as a
    // reposition would, without moving: used after an edit is cancelled.
    void Show_Current_Record();

    // Fills the bound boxes from the current row (name, identifiers, sex,
    // breed, colour, breeder, status, archive, genotype, health, notes).
    void Load_Bound_Fields();

    // Selects the parent `number` in `box` by item data; adds a temporary
    // entry (the name from MStock::Get_Stock_Name, "Not Found" for a
    // missing number) when it is not listed, replacing the one tracked in
    // `tempIndex` unless that one is this parent's under the same name;
    // `knownName`, when given, is the parent's name already read. Returns
    // the selected index (-1 for none).
    static int Show_Parent(QComboBox& box, const QVariant& parent, int& tempIndex,
                           const std::optional<QString>& knownName = std::nullopt);

private:
    // Shows the current row after a move; false when it showed nothing.
    bool displayRecord();
    // Show_Current_Record; `loadBound` false when the bound boxes already
    // hold the current row.
    void showCurrentRecord(bool loadBound);
    // The box's look and its icon's for its entry; `locked` as Is_Locked(box).
    void refreshParentBox(QComboBox* box, QLabel* icon, bool locked);
    // Removes the temporary entry tracked in `index` unless it holds the
    // parent `keepFor`.
    void removeTemporaryParent(QComboBox* box, int& index, const QVariant& keepFor = QVariant());

    RecordState& state_;
    RecordControls& c_;
    db::DataControl& stock_;
    RelativesTab* relatives_ = nullptr;
    // A move's validate left the temporary parent entries for the display
    // of the record it arrives at: they go unless that record names them.
    bool parentsLeft_ = false;
};

}  // namespace vantor
