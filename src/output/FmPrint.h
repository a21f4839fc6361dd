#pragma once
// "Print Details": eight boxes choose what the animal details printout of
// CurrentStockNo holds; the choice is kept per livestock type under
// "<type>\Report Options" and saved by Print (never by Cancel).

#include "output/DetailsPrint.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

namespace vantor::output {

class FmPrint : public QDialog {
    Q_OBJECT
public:
    explicit FmPrint(QWidget* parent = nullptr);

    static void registerWindow();  // "FmPrint"

    // The setting key of box i - 1, for i = 1 to 8.
    static QString Print_Option_Key(int i);
    static QString Section();  // "<type>\Report Options"

    void Form_Load();
    void Enable_Comments_Option();
    void Save_Print_Options();
    // Saves the choice and starts the printout beside the window; once it
    // has ended the window closes (accepted), printed() saying whether it
    // was printed.
    void Print_Stock_Details();
    bool printed() const { return printed_; }
    PrintChoice choice() const;

    QPushButton *CmdPrint = nullptr, *CmdCancel = nullptr;
    std::array<QCheckBox*, 8> ChkToPrint{};

private:
    bool printed_ = false;
};

}  // namespace vantor::output
