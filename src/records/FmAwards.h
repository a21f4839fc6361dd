#pragma once
// "Awards For <name>": the show awards of the animal in CurrentStockNo,
// with the points system's show points and CC stars, the CC-stars total in
// the caption, and the best award that pedigrees show. Three panels in one
// place: the list (New, Amend, Delete, Best, Back), the edit panel and the
// best-award panel.

#include "platform/ui/CheckedText.h"
#include "records/ListSort.h"
#include "records/RecordBooks.h"

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace vantor::ui {
class DateBox;
class NumberBox;
}

namespace vantor::records {

class FmAwards : public QDialog {
    Q_OBJECT
public:
    explicit FmAwards(QWidget* parent = nullptr);
    ~FmAwards() override;

    static void registerWindow();  // "FmAwards"

    void Form_Activate();
    void Fill_Award_List();
    void Lv_ColumnClick(int column);
    void CmdNew_Click();
    void CmdAmend_Click();
    void CmdUpdate_Click();
    void CmdNACancel_Click();
    void CmdDelete_Click();
    void AVenue_LostFocus();
    void AAward_GotFocus();
    void AAward_LostFocus();
    void CmdBest_Click();
    void CCmdBestUpdate_Click();
    void CmdBestCancel_Click();
    void reject() override;

    enum class Panel { List, Edit, Best };
    Panel panel() const { return panel_; }
    QString hint() const;
    QStringList headings() const;
    QStringList rowTexts(int column) const;
    // Selects the list row at `row` (as a click does).
    void selectRow(int row);

    // ---- controls ------------------------------------------------------
    QWidget *PbControl = nullptr, *PbNewAmend = nullptr, *PbBestAward = nullptr;
    QPushButton *CmdNew = nullptr, *CmdAmend = nullptr, *CmdDelete = nullptr, *CmdBest = nullptr,
                *CmdCancel = nullptr, *CmdUpdate = nullptr, *CmdNACancel = nullptr, *CCmdBestUpdate = nullptr,
                *CmdBestCancel = nullptr;
    QGroupBox *FrAwardList = nullptr, *FrNewAmend = nullptr, *FrmBestAward = nullptr;
    QTreeWidget* Lv = nullptr;
    ui::DateBox* ADate = nullptr;
    QComboBox *AVenue = nullptr, *ASecretary = nullptr, *AJudge = nullptr, *AAward = nullptr;
    QComboBox *AStars = nullptr, *ACCStars = nullptr;
    QLabel *Label2 = nullptr, *Label3_1 = nullptr;
    ui::NumberBox *AEntered = nullptr, *AShown = nullptr;
    QPlainTextEdit* AComments = nullptr;
    QComboBox* CmbBestAward = nullptr;
    QStatusBar* SBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Set_Award_Columns();
    void Show_Award_List();
    void Show_Award_Edit();
    void Fill_Stars_Combos();
    void drawRows(bool fullDates);
    void fitColumns();
    int clubColumn() const;
    std::optional<AwardKey> selectedKey() const;
    static void addToList(QComboBox* box, const QString& text);
    void setPoints(QComboBox* box, const std::optional<QString>& stored);
    // A box whose leave rule mends what Ok saves, the text it last ran
    // for, and the rule.
    struct TextRule {
        QComboBox* box;
        ui::CheckedText FmAwards::*checked;
        void (FmAwards::*rule)();
    };
    std::array<TextRule, 2> textRules() const;
    void runUnseenRules();
    void markRulesSeen();

    bool newAward_ = true;
    bool listsFilled_ = false;
    std::optional<AwardKey> amending_;
    QDate originalDate_;
    QString awardOnEntry_;
    // The club and award texts their leave rules last ran for.
    ui::CheckedText venueChecked_, awardChecked_;
    std::vector<AwardRow> rows_;
    ListSort sort_;
    Panel panel_ = Panel::List;
    QLabel* hint_ = nullptr;
    bool activated_ = false;
};

}  // namespace vantor::records
