#pragma once
// "Vantor Registration": registers a type of livestock with the breeder's
// stud name and telephone, creates its database from the empty template and
// offers the options window. Shown modally by name ("FmRegister") while no
// livestock database is open: at the first start (RegistrationRequired) and
// from File > Register Database. The logic lives in shell/Registration.h and
// shell/StockTypes.h; the window wires its controls to it.
//
// Two panels share the window: the registration panel with the top button
// strip ("&Ok", "&Cancel", "E&xit"), and the "Add New Stock Type" panel with
// its own strip, which appends an entry to the stock-type catalogue.

#include "admin/Registration.h"
#include "admin/StockTypes.h"

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace vantor::admin {

class FmRegister : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidthTwips = 7335;
    static constexpr int DesignHeightTwips = 5970;

    // Builds the window and runs Form_Load (reads the catalogue of the data
    // folder: a missing catalogue ends the program after its message).
    explicit FmRegister(QWidget* parent = nullptr);
    ~FmRegister() override;

    // Registers the window with the window launcher as "FmRegister".
    static void registerWindow();

    // ---- controls --------------------------------------------------------------
    QFrame* FrButtons = nullptr;  // top button strip of the registration panel
    QPushButton* CmdOkay = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdExit = nullptr;
    QGroupBox* FrRegistration = nullptr;  // "Registration Details:"
    QGroupBox* FrStud = nullptr;          // "Animal/Stud Information:"
    QLabel* LblWelcome = nullptr;
    QLabel* LblStockType = nullptr;
    QComboBox* TStockType = nullptr;  // sorted; item data = index in StockTypes
    QPushButton* CmdAdd = nullptr;
    QLabel* LblStudName = nullptr;
    QLineEdit* TStudName = nullptr;
    QLabel* LblTelNo = nullptr;
    QLineEdit* TTelNo = nullptr;

    QFrame* FrAddButtons = nullptr;  // button strip of the Add New panel
    QPushButton* CmdAddOk = nullptr;
    QPushButton* CmdAddCancel = nullptr;
    QGroupBox* FrAddNew = nullptr;  // "Add New Stock Type"
    QLineEdit* AStockType = nullptr;
    QLineEdit* AMale = nullptr;
    QLineEdit* AFemale = nullptr;
    QLineEdit* AFather = nullptr;
    QLineEdit* AMother = nullptr;
    std::array<QLineEdit*, 3> AId{};

    QStatusBar* SBar = nullptr;

    // ---- form-level state ------------------------------------------------------
    std::vector<StockTypeRec> StockTypes;  // the catalogue, in file order
    QString OpenType;                      // the open type, when a registered one was picked

    // ---- the window's procedures ----------------------------------------------
    void Form_Load();
    void Load_Stock_Types();
    // What the pick came to (Declined: the window was set up again).
    Registration::Picked::Kind TStockType_Click();
    void CmdOkay_Click();
    bool Validate_Registration();
    void CmdCancel_Click();
    void CmdExit_Click();
    void CmdAdd_Click();
    void CmdAddOk_Click();
    void CmdAddCancel_Click();
    void Hide_All_Panels();

    // Selects the first list entry whose text equals `name` exactly (letter
    // case included) and runs TStockType_Click; false when there is none.
    bool Select_Type(const QString& name);
    // The registration panel and its strip, with "&Ok" and "&Cancel" as the
    // default and cancel buttons.
    void Show_Registration_Panel();
    bool Add_Panel_Shown() const;

public slots:
    // Escape: "&Cancel" of the panel that shows.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setUp();  // loading steps 2 to 5
    void setDefaultButton(QPushButton* button);
    void showsHint(QWidget& field, const QString& hint);
    void typeChosen();
    // Takes a type left pending in the list; false when its question was
    // answered No.
    bool takePendingPick();

    // A type reached by typing or arrow keys in the closed list is taken
    // when the list is left (Tab, Enter or a click elsewhere), so the rest of
    // a typed word stays in the list instead of landing in the stud name.
    // Opening the list, a message box or another window leaves it pending.
    bool keyInClosedList = false;
    bool pickPending = false;
};

}  // namespace vantor::admin
