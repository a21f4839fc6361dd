#pragma once
// "<PedigreeTerm> Print Options": whether the sheet is printed as a
// pedigree or as a stud certificate, and whether the subject's name is
// printed. The choices live in app().PrintCertificate and
// app().PrintSubjectName for one showing of the pedigree window (its load
// resets them); they are not stored in the settings.
//
// Shown by the pedigree window's "&Options" through the window launcher
// under the name "fmPedOptions".

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vantor {

class ClsResizer;

namespace pedigree {

class fmPedOptions : public QDialog {
    Q_OBJECT
public:
    explicit fmPedOptions(QWidget* parent = nullptr);

    static void registerWindow();

    QPushButton* Cmdok = nullptr;
    QPushButton* CmdCancel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* OptPrintType[2] = {nullptr, nullptr};
    QGroupBox* Frame2 = nullptr;
    QCheckBox* ChkPrintName = nullptr;
    ClsResizer* fResize = nullptr;

public slots:
    void CmdOk_Click();
    void CmdCancel_Click();

private:
    void Form_Load();
};

}  // namespace pedigree
}  // namespace vantor
