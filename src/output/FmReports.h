#pragma once
// "Reports Menu": the blank pedigree form (printed by the pedigree sheet)
// and the birth date report. The window stays open after a report and
// returns to the choice of report.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace vantor::ui {
class DateBox;
}

namespace vantor::output {

class FmReports : public QDialog {
    Q_OBJECT
public:
    explicit FmReports(QWidget* parent = nullptr);

    static void registerWindow();  // "FmReports"

    // The empty pedigree form of CmbGen's generations, printed by the
    // pedigree sheet; false when the job failed.
    bool Print_Blank_Pedigree();

    void CmbRepType_Click();
    void CmdCancel_Click();
    bool Validate_Report_Dates();
    void CmdRepPrint_Click();

    int reportIndex() const { return reportIndex_; }
    bool choosing() const;

    QWidget *PbControl = nullptr, *PbReports = nullptr;
    QPushButton *CmdRepCancel = nullptr, *CmdRepPrint = nullptr, *cmdCancel = nullptr;
    QGroupBox* FrSelRep = nullptr;
    QComboBox* CmbRepType = nullptr;
    QGroupBox* FrmRepOptions[3] = {nullptr, nullptr, nullptr};
    QComboBox* CmbGen = nullptr;
    ui::DateBox *SDOB = nullptr, *SToDOB = nullptr;

private:
    int reportIndex_ = 0;
};

}  // namespace vantor::output
