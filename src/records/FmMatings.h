#pragma once
// "Matings For <name>": the matings of the animal in CurrentStockNo, as
// sire for a male (Sex exactly MaleTerm) or as dam for any other sex; a
// Null sex cannot record matings. A list panel (New, Amend, Delete, Back)
// and an edit panel (partner, mating and birth dates, "Update Diary").

#include "records/ListSort.h"
#include "records/RecordBooks.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace vantor::ui {
class DateBox;
}

namespace vantor::records {

class FmMatings : public QDialog {
    Q_OBJECT
public:
    explicit FmMatings(QWidget* parent = nullptr);
    ~FmMatings() override;

    static void registerWindow();  // "FmMatings"

    // False when the window closed itself (the animal's sex is Null).
    bool Form_Activate();
    bool Fill_Partner_Combo();
    void Fill_Mating_List();
    void Lv_ColumnClick(int column);
    void CmdNew_Click();
    void CmdAmend_Click();
    void CmdUpdate_Click();
    void CmdNACancel_Click();
    void CmdDelete_Click();
    void MMatingDate_LostFocus();
    void reject() override;

    // The gestation period stored for the type, asked for while none above 0
    // is stored; nullopt when the question is cancelled (nothing is stored).
    static std::optional<int> Read_Gestation_Days();

    bool male() const { return male_; }
    bool editing() const;
    int gestationDays() const { return gestation_; }
    QString hint() const;
    // The list rows' texts, as shown.
    QStringList rowTexts(int column) const;
    QStringList headings() const;

    // ---- controls ------------------------------------------------------
    QWidget* PbControl = nullptr;
    QPushButton *CmdNew = nullptr, *CmdAmend = nullptr, *CmdDelete = nullptr, *CmdCancel = nullptr;
    QGroupBox* FrMatingList = nullptr;
    QTreeWidget* lv = nullptr;
    QWidget* PbNewAmend = nullptr;
    QPushButton *CmdUpdate = nullptr, *CmdNACancel = nullptr;
    QGroupBox* FrNewAmend = nullptr;
    QLabel* LblSireDam = nullptr;
    QComboBox* MSireDam = nullptr;
    ui::DateBox* MMatingDate = nullptr;
    ui::DateBox* MBirthDate = nullptr;
    QCheckBox* ChkUpdateDiary = nullptr;
    QStatusBar* SBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the edit panel; false, back on the list, when the gestation
    // question is cancelled.
    bool showEdit(bool isNew);
    void showList();
    void drawRows(bool fullDates);
    std::optional<long> selectedUnique() const;
    QString partnerName(const MatingRow& m) const;

    bool male_ = false;
    bool newMating_ = true;
    std::optional<long> amending_;
    int gestation_ = 0;
    std::vector<MatingRow> rows_;
    ListSort sort_;
    bool keepSorted_ = false;
    QLabel* hint_ = nullptr;
    bool activated_ = false;
};

}  // namespace vantor::records
