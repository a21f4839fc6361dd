#pragma once
// "Automatic Genetic Check": the genetics treatment of every animal of the
// open register, in name order, so that animals entered before genetics was
// switched on are coded from their colours and every animal is completed
// from its parents and offspring.
//
// The window drives the walk of GeneticCheck.h, its steps run as jobs
// beside the windows' thread (ui::StartJob) and its questions put on the
// windows' thread between them. While it runs "&Run" is disabled,
// "&Cancel" reads "&Stop", and the animal's and its parents' names and a
// progress bar follow the walk (redrawn every UpdateInterval ms). Esc,
// "&Stop" and the window's close ask the walk to stop before the next
// animal; a close closes the window once the walk has returned. A stop or a
// database failure keeps what was committed and says how far the walk got;
// a failure also names the first animal not completed and, when the
// register stayed in use by another program beyond the wait of every
// write, says so.

#include "genetics/GeneticCheck.h"
#include "genetics/MGenes.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantor::genetics {

class FmGenCheck : public QDialog {
    Q_OBJECT
public:
    static constexpr int UpdateInterval = 50;

    explicit FmGenCheck(QWidget* parent = nullptr);

    // Starts the walk and returns at once; false when none starts (genetics
    // unavailable, or a walk runs).
    bool Run_Genetic_Check();
    // A walk runs: a step, or a question between two.
    bool walking() const { return bool(walk_); }
    // Asks a running walk to stop before the next animal.
    void requestStop();
    // How the last walk ended.
    const GeneticCheckResult& lastResult() const { return result_; }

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
    void startStep();
    void stepEnded(bool stopped, const QString& error);
    // Tells and asks what the step left on the windows' thread; false when
    // the walk is to end.
    bool putQuestions();
    void finish();
    void showAnimal(const GeneticCheckAnimal& a);

    // The walk names an animal's unknown genes once.
    MGenes::UnknownGenesToldOnce unknownGenesTold_;
    std::shared_ptr<GeneticCheck> walk_;
    std::shared_ptr<std::atomic<bool>> stop_;
    GeneticCheckResult result_;
};

}  // namespace vantor::genetics
