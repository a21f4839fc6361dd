#pragma once
// The new-litter panel of the main window (panel 4): the button bar
// PBNewLitter ("&Ok" CmdNLOK at its left, "Cancel" CmdNLCan at its right)
// over the frame FrmNewLit "Create New Offspring", which holds the number of
// young NLNo, the box "Create Automatically" CbNLAuto and the frame Frame1
// "Offspring Details" with what every young of the litter shares: date of
// birth NLDOB, sire NLSire, dam NLDam, breed NlType, colour NlColour,
// breeder NLBreeder, status NlStatus and archive NlArchive. A hidden box
// NlDummyName holds a fixed name that stands in for the name while the
// shared values are checked.
//
// The widget only lays the controls out at their design size and wires them
// to the litter logic (NewLitterEntry, register/NewLitter.h):
//
//   auto* litter = new LitterPanel;
//   NewLitterEntry logic(host, litter->Controls(), recordPanel, newAnimal);
//   litter->Connect(logic);
//   fmStock.Set_Panel_Widget(4, litter);

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vantor::ui {
class DateBox;
}

namespace vantor {

class NewLitterEntry;

// Every control of the litter panel the logic touches.
struct LitterControls {
    QWidget* FrmNewLit = nullptr;     // frame "Create New Offspring"
    QWidget* PBNewLitter = nullptr;   // button bar
    QGroupBox* Frame1 = nullptr;      // "Offspring Details"
    ui::DateBox* NLNo = nullptr;      // two digit places, "__" when empty
    QCheckBox* CbNLAuto = nullptr;
    ui::DateBox* NLDOB = nullptr;
    QComboBox* NLSire = nullptr;      // drop-down lists with item data
    QComboBox* NLDam = nullptr;
    QComboBox* NlType = nullptr;      // combo boxes with free text
    QComboBox* NlColour = nullptr;
    QComboBox* NLBreeder = nullptr;
    QComboBox* NlStatus = nullptr;
    QComboBox* NlArchive = nullptr;   // drop-down list "Yes", "No"
    QLineEdit* NlDummyName = nullptr; // hidden
    QAbstractButton* CmdNLOK = nullptr;
    QAbstractButton* CmdNLCan = nullptr;
    QLabel* LblNLColour = nullptr;    // shows the colour word of the open type
};

class LitterPanel : public QWidget {
    Q_OBJECT
public:
    explicit LitterPanel(QWidget* parent = nullptr);
    ~LitterPanel() override;

    LitterControls& Controls() { return c_; }

    // Buttons to the logic's handlers, each field's focus to its hint, and
    // Enter in a field to "&Ok".
    void Connect(NewLitterEntry& logic);

    // The colour label shows app().ColourTerm.
    void Apply_Terminology();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();

    LitterControls c_;
    NewLitterEntry* logic_ = nullptr;
    QList<QWidget*> fields_;

public:
    // Labels, for the layout.
    QLabel* LblNLNo = nullptr;
    QLabel* LblNLDOB = nullptr;
    QLabel* LblNLSire = nullptr;
    QLabel* LblNLDam = nullptr;
    QLabel* LblNLType = nullptr;
    QLabel* LblNLBreeder = nullptr;
    QLabel* LblNLStatus = nullptr;
    QLabel* LblNLArchive = nullptr;
};

}  // namespace vantor
