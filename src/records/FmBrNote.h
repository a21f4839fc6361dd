#pragma once
// "Diary For <name>": the paged diary of the animal in CurrentStockNo.
// A page panel of 15 slots (Forward, Backward, New, Amend, Delete, Toggle,
// Back) and an edit panel (date box and notes, Ok and Cancel) in its place.
// The pages come from DiaryPager; the writes from RecordBooks.

#include "platform/ui/HelpService.h"
#include "records/DiaryPager.h"
#include "records/RecordBooks.h"

#include <QDialog>

#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace vantor::ui {
class DateBox;
}

namespace vantor::records {

class FmBrNote : public QDialog {
    Q_OBJECT
public:
    explicit FmBrNote(QWidget* parent = nullptr);
    ~FmBrNote() override;

    static void registerWindow();  // "FmBrNote"

    void Form_Activate();
    void Show_Diary();
    void CmdFwd_Click();
    void CmdBwd_Click();
    void CmdToggle_Click();
    void CmdNew_Click();
    void CmdAmend_Click();
    void CmdUpdate_Click();
    void CmdNACancel_Click();
    void CmdDelete_Click();
    void BRNDate_LostFocus();
    // Selects the slot (as a click in its date or notes does).
    void Select_Slot(int slot);

    std::optional<int> selectedSlot() const { return selected_; }
    const DiaryPager& pager() const { return pager_; }
    bool editing() const;
    QString hint() const;
    int helpContext() const { return ui::Help_Context(*this); }

    // ---- controls ------------------------------------------------------
    QWidget* PbControl = nullptr;
    QPushButton *CmdFwd = nullptr, *CmdBwd = nullptr, *CmdNew = nullptr, *CmdAmend = nullptr,
                *CmdDelete = nullptr, *CmdToggle = nullptr, *CmdSchResCancel = nullptr;
    QGroupBox* FrmBrNote = nullptr;
    std::array<QWidget*, DiaryPager::Slots> BrPic{};
    std::array<QLineEdit*, DiaryPager::Slots> BrDate{};
    std::array<QPlainTextEdit*, DiaryPager::Slots> BrNotes{};
    QWidget* PbNewAmend = nullptr;
    QPushButton *CmdUpdate = nullptr, *CmdNACancel = nullptr;
    QGroupBox* FrmNewAmend = nullptr;
    ui::DateBox* BRNDate = nullptr;
    QPlainTextEdit* BrNNotes = nullptr;
    QStatusBar* SBar = nullptr;

public:
    // Esc: Cancel on the edit panel, Back on the page panel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int measureNotes(const QString& text) const;
    void drawPage();
    void showEdit(const QString& caption);
    void showPage();
    std::optional<DiaryKey> selectedKey() const;
    void setSlotColours(int slot, bool selected);

    DiaryPager pager_;
    std::optional<int> selected_;
    std::optional<DiaryKey> amending_;
    QLabel* hint_ = nullptr;
    bool activated_ = false;
};

}  // namespace vantor::records
