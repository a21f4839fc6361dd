#pragma once
// "Quick Search": picks one animal of the open database for another window.
// The caller sets app().QuickSearchSex (empty: any sex), shows the window
// through the launcher ("FmQuickSrch") and reads app().QuickSearchNo (-1 when
// nothing was picked) and app().QuickSearchName.
//
// The window works on criteria of its own: SearchCriteria and SearchCount
// of the shared state hold its values only while it is open and are given
// back when it goes, so the main window's search stays as it was.

#include "search/Criteria.h"
#include "search/ResultList.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vantor::search {

// The eight criteria of the quick search, in their order.
struct QuickSearchFields {
    QString name, archive, ringNo, sex, type, colour, status, notes;
};
Criteria Quick_Search_Criteria(const QuickSearchFields& f);

class FmQuickSrch : public QDialog {
    Q_OBJECT
public:
    explicit FmQuickSrch(QWidget* parent = nullptr);
    ~FmQuickSrch() override;

    // ---- handlers -----------------------------------------------------------
    void CmdSearch_Click();
    void CmdCancel_Click();
    void CmdSelect_Click();
    void CmdSRCancel_Click();
    void SList_DblClick();

    QuickSearchFields Fields() const;
    ResultListModel& Results() { return *model_; }
    // Selects result row `row` (tests and keyboard).
    void Select_Result(int row);
    int Selected_Result() const;
    bool Results_Shown() const;

    // ---- controls -----------------------------------------------------------
    QLabel* Sbar = nullptr;
    QWidget* PbSearch = nullptr;
    QPushButton* CmdSearch = nullptr;
    QPushButton* CmdCancel = nullptr;
    QGroupBox* FrmSearch = nullptr;
    QLineEdit* TxtFName = nullptr;
    QComboBox* CmbFArchive = nullptr;
    QLabel* LblId = nullptr;
    QLineEdit* TxtFRingNo = nullptr;
    QComboBox* CmbfSex = nullptr;
    QComboBox* CmbFType = nullptr;
    QLabel* LblColour = nullptr;
    QComboBox* cmbFColour = nullptr;
    QComboBox* CmbFStatus = nullptr;
    QLineEdit* TxtfNotes = nullptr;
    QWidget* pbSrchRes = nullptr;
    QPushButton* CmdSelect = nullptr;
    QPushButton* CmdSRCancel = nullptr;
    QGroupBox* FrmSearchRes = nullptr;
    QTreeView* SList = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void reject() override;
    void done(int r) override;

private:
    void Form_Load();
    void Form_Unload();
    void Setup_Result_Columns();
    bool Run_Search();
    void Show_Search_Results();
    void showCriteria();

    ResultListModel* model_ = nullptr;
    QString keptCriteria_;
    long keptCount_ = 0;
    bool firstActivation_ = true;
    bool unloaded_ = false;
};

// Registers "FmQuickSrch" with the window launcher.
void Register_Quick_Search();

}  // namespace vantor::search
