#pragma once
// "Automatic Genetic Check": the genetics treatment of every animal of the
// open register, in name order, so that animals entered before genetics was
// switched on are coded from their colours and every animal is completed
// from its parents and offspring.
//
// The window drives the walk of GeneticCheck.h. While it runs "&Run" and
// "&Cancel" are disabled, and the animal's and its parents' names and a
// progress bar follow the walk (redrawn at most every UpdateInterval ms);
// closing the window (Esc or the close box) asks the walk to stop after the
// animal in hand. A stop or a database failure keeps what was committed and
// says how far the walk got; a failure also names the first animal not
// completed and, when the register stayed in use by another program beyond
// the wait of every write, says so.

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vantor::genetics {

class FmGenCheck : public QDialog {
    Q_OBJECT
public:
    static constexpr int UpdateInterval = 50;

    explicit FmGenCheck(QWidget* parent = nullptr);

    // The walk; returns the number of animals treated.
    int Run_Genetic_Check();
    bool walking() const { return walking_; }
    // Asks a running walk to stop after the animal in hand.
    void requestStop() { stopRequested_ = true; }

    static void registerWindow();

    QPushButton* CmdCheck = nullptr;
    QPushButton* CmdCancel = nullptr;
    QLabel* LblStockName = nullptr;
    QLabel* lblSireName = nullptr;
    QLabel* lblDamName = nullptr;
    QProgressBar* Prb = nullptr;

public slots:
    void CmdCheck_Click();
    void CmdCancel_Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool walking_ = false;
    bool stopRequested_ = false;
};

}  // namespace vantor::genetics
