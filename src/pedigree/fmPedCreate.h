#pragma once
// "Fasttrack Pedigree Creation": fills a missing sire or dam straight from
// the pedigree window. The user either enters a new animal with a few
// fields ("&New", then "&Add") or picks an existing one with the quick
// search ("&Search"); either way it becomes the parent of the child in
// fastTrack() and fastTrack().FastTrackParentNo tells the pedigree window
// which animal it was (-1: nothing done).
//
// Shown by the pedigree window under the name "fmPedCreate".

#include "platform/ui/CheckedText.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace vantor {

class ClsResizer;

namespace pedigree {

class fmPedCreate : public QDialog {
    Q_OBJECT
public:
    explicit fmPedCreate(QWidget* parent = nullptr);

    static void registerWindow();

    QLabel* LblPosition = nullptr;  // "Creating: Dam of Merlin (Sire of Bess)"
    QWidget* PbSelect = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* CmdSearch = nullptr;
    QPushButton* CmdGetOut = nullptr;
    QWidget* pbNew = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdCancel = nullptr;
    QGroupBox* FrmNew = nullptr;
    QLineEdit* TxtFName = nullptr;
    QLabel* LblId = nullptr;
    QLineEdit* TxtFRingNo = nullptr;
    QComboBox* CmbFType = nullptr;
    QLabel* LblCOlour = nullptr;
    QComboBox* cmbFColour = nullptr;
    QComboBox* CmbfBreeder = nullptr;
    QComboBox* CmbFStatus = nullptr;
    QComboBox* CmbFArchive = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    ClsResizer* fResize = nullptr;

public slots:
    void CmdNew_Click();
    void CmdCancel_Click();
    void CmdGetOut_Click();
    // True when an animal was linked.
    bool CmdSearch_Click();
    // True when the new animal was saved and linked.
    bool CmdAdd_Click();
    // Leaving the name or identifier box: true when a possible duplicate was
    // shown and the user carries on with the new animal.
    bool TxtFName_LostFocus();
    bool TxtFRingNo_LostFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void buildControls();
    bool duplicateCheck(QLineEdit* box);
    bool passesDuplicateCheck(QLineEdit* box, bool atSave, bool* warned = nullptr);
    ui::CheckedText& duplicateChecked(const QLineEdit* box);

    // The texts of the name and identifier boxes whose duplicate check
    // passed for the animal being entered.
    ui::CheckedText nameChecked_, ringNoChecked_;
    void setDefaultButton(QPushButton* button);
};

}  // namespace pedigree
}  // namespace vantor
