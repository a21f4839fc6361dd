#pragma once
// "Diary Entry": one date and text written into the diary of every ticked
// animal of the current stock, in one transaction.

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vantor::ui {
class DateBox;
}

namespace vantor::records {

class FmBulkDiary : public QDialog {
    Q_OBJECT
public:
    explicit FmBulkDiary(QWidget* parent = nullptr);

    static void registerWindow();  // "FmBulkDiary"

    void Form_Load();
    // The date box takes the focus once the window shows, enabled.
    void Form_Activate();
    void BRNDate_LostFocus();
    void ChkAllStock_Click();
    // True when rows were written (the window then closes).
    bool CmdUpdate_Click();

    QPushButton *CmdUpdate = nullptr, *CmdCancel = nullptr;
    ui::DateBox* BRNDate = nullptr;
    QPlainTextEdit* BrNNotes = nullptr;
    QListWidget* LstStock = nullptr;
    QCheckBox* ChkAllStock = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace vantor::records
