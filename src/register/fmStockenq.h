#pragma once
// "Stock Enquiry": a read-only summary of one animal that any window opens
// over itself. The caller sets app().CurrentStockNo and shows the window
// through the window launcher (name "fmStockenq"); it returns nothing and
// writes nothing.
//
// The window reads the animal with one look-up of its own (stock), so the
// main window's displayed record is left where it was. An animal number
// that no row has closes the window before it shows.

#include "platform/db/Database.h"
#include "stock/Rows.h"

#include <memory>
#include <optional>

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantor {

class ClsResizer;

namespace ui {
class DateBox;
}

class fmStockenq : public QDialog {
    Q_OBJECT
public:
    explicit fmStockenq(QWidget* parent = nullptr);
    ~fmStockenq() override;

    // Finds app().CurrentStockNo and fills the boxes. False, and the window
    // done (Rejected), when no animal has the number.
    bool Form_Activate();

    // Runs Form_Activate, then the window modally; an animal that is not
    // found gives Rejected at once without showing anything.
    int exec() override;

    // Registers the window with the window launcher under "fmStockenq".
    static void registerWindow();


    // ---- controls -----------------------------------------------------------
    QLabel* LblName = nullptr;
    QLineEdit* RName = nullptr;
    QLabel* LblSex = nullptr;
    QLineEdit* RSex = nullptr;
    QComboBox* CmbSid = nullptr;
    QLabel* LabsId = nullptr;
    QLineEdit* Rid = nullptr;
    QLabel* LblBreed = nullptr;
    QLineEdit* RBreed = nullptr;
    QLabel* LblCol = nullptr;
    QLineEdit* RColour = nullptr;
    QLabel* LblDOB = nullptr;
    ui::DateBox* RDOB = nullptr;
    QLabel* LblDOD = nullptr;
    ui::DateBox* RDOD = nullptr;
    QLabel* LblBreeder = nullptr;
    QLineEdit* RBREEDER = nullptr;
    QLabel* LblStatus = nullptr;
    QLineEdit* TxtStatus = nullptr;
    QLabel* LblGenotype = nullptr;
    QLineEdit* RGenotype = nullptr;
    QLabel* LblArchive = nullptr;
    QLineEdit* Rarchive = nullptr;
    QGroupBox* FrmParents = nullptr;
    QLabel* LblFather = nullptr;
    QLineEdit* RSire = nullptr;
    QLabel* LblMother = nullptr;
    QLineEdit* RDam = nullptr;
    QLabel* LblHealth = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QLabel* LblNotes = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QPushButton* CmdExit = nullptr;
    ClsResizer* fResize = nullptr;

public slots:
    void CmbSid_Click();
    void CmdExit_Click();

private:
    // The database the window reads (the open one when it was loaded) and
    // the animal it shows.
    std::shared_ptr<db::Database> database_;
    std::optional<stock::Animal> animal_;
    void Form_Load();
    void buildControls();
};

}  // namespace vantor
