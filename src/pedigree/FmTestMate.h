#pragma once
// "Test Mating": the user picks a sire and a dam of the current stock and
// sees the pedigree their offspring would have. "&Pedigree" sets
// app().TestMateSireNo / TestMateDamNo, CurrentStockNo 0 (no subject) and
// PedigreeFromGenetics false, and shows "fmPedigree"; the window then stays
// open for another pair.
//
// Shown by the main menu's "&Test Mate" under the name "FmTestMate".

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantor {

class ClsResizer;

namespace pedigree {

class FmTestMate : public QDialog {
    Q_OBJECT
public:
    explicit FmTestMate(QWidget* parent = nullptr);

    static void registerWindow();

    QPushButton* CmdCalculate = nullptr;
    QPushButton* CmdNACancel = nullptr;
    QGroupBox* FrmMate = nullptr;
    QLabel* LblSire = nullptr;
    QComboBox* CmbSire = nullptr;
    QLabel* LblDam = nullptr;
    QComboBox* CmbDam = nullptr;
    ClsResizer* fResize = nullptr;

public slots:
    // True when the pedigree window was shown.
    bool CmdCalculate_Click();
    void CmdNACancel_Click();

private:
    void Form_Load();
};

}  // namespace pedigree
}  // namespace vantor
