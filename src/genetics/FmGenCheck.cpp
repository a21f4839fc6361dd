/*
 * Runs the automatic genetics check as a series of background steps and shows its progress.
 * Run_Genetic_Check creates a GeneticCheck walk and a shared stop flag, and startStep hands one
 * step to ui::StartJob. When that job ends, stepEnded runs on the windows' thread: it reports
 * unknown genes, records a failure or stop, and asks the question the step left. It then starts
 * the next step or calls finish. While walk_ is set, walking() is true, and Cancel, Esc and close
 * only ask for a stop.
 */
#include "genetics/FmGenCheck.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "genetics/GeneticCheck.h"
#include "genetics/MGenes.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>


namespace vantor::genetics {

namespace {

constexpr int DesignWidth = 7560;
constexpr int DesignHeight = 3555;

using form::px;
using form::twips;

QLabel* valueBox(QWidget* parent, const QString& name, const QRect& g)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(g);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

FmGenCheck::FmGenCheck(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmGenCheck"));
    setWindowTitle(QStringLiteral("Automatic Genetic Check"));
    setFont(form::sansSerif(9.75));
    setFixedSize(px(DesignWidth), px(DesignHeight));

    CmdCheck = new QPushButton(QStringLiteral("&Run"), this);
    CmdCheck->setObjectName(QStringLiteral("CmdCheck"));
    CmdCheck->setGeometry(twips(60, 60, 1095, 375));
    CmdCheck->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setGeometry(twips(6405, 60, 1095, 375));
    CmdCancel->setAutoDefault(false);

    auto* frame = new QGroupBox(QStringLiteral("Checking Genotype"), this);
    frame->setGeometry(twips(60, 480, 7440, 2535));
    frame->setFont(form::sansSerif(9.75, true));
    auto* checking = new QLabel(QStringLiteral("Checking :"), frame);
    checking->setGeometry(twips(120, 360, 1095, 255));
    LblStockName = valueBox(frame, QStringLiteral("LblStockName"), twips(1260, 300, 6000, 345));
    auto* parents = new QGroupBox(QStringLiteral("Parents"), frame);
    parents->setGeometry(twips(120, 780, 7200, 1215));
    auto* sire = new QLabel(QStringLiteral("Sire"), parents);
    sire->setGeometry(twips(120, 360, 915, 255));
    lblSireName = valueBox(parents, QStringLiteral("lblSireName"), twips(1140, 300, 5940, 345));
    auto* dam = new QLabel(QStringLiteral("Dam"), parents);
    dam->setGeometry(twips(120, 780, 915, 255));
    lblDamName = valueBox(parents, QStringLiteral("lblDamName"), twips(1140, 720, 5940, 345));
    for (QWidget* w : {static_cast<QWidget*>(checking), static_cast<QWidget*>(LblStockName), static_cast<QWidget*>(parents)})
        w->setFont(form::sansSerif(9.75));
    Prb = new QProgressBar(this);
    Prb->setObjectName(QStringLiteral("Prb"));
    Prb->setGeometry(twips(60, 3090, 7440, 345));
    // A 0..1 range keeps the bar empty until showAnimal learns the walk's total.
    Prb->setRange(0, 1);
    Prb->setValue(0);

    connect(CmdCheck, &QPushButton::clicked, this, &FmGenCheck::CmdCheck_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmGenCheck::CmdCancel_Click);
}

void FmGenCheck::CmdCheck_Click() { Run_Genetic_Check(); }

// During a walk, Cancel (which then reads "&Stop") only asks for a stop, and the window stays
// open. Outside a walk it closes the window as accepted.
void FmGenCheck::CmdCancel_Click()
{
    if (walking())
        requestStop();
    else
        accept();
}

void FmGenCheck::reject()
{
    if (walking())
        requestStop();
    else
        QDialog::reject();
}

// While walking, the close is refused and a stop is requested instead; a later close after the
// walk has ended goes through.
void FmGenCheck::closeEvent(QCloseEvent* event)
{
    if (walking()) {
        requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// stop_ exists only during a walk, so a stop asked for outside one does nothing. The step's stop
// test reads this flag.
void FmGenCheck::requestStop()
{
    if (stop_)
        *stop_ = true;
}

// When the total is zero, nothing is shown and the labels and bar stay as they are. The range is
// reset only when the total changes: with total 120 and index 5 the bar reads 5 of 120.
void FmGenCheck::showAnimal(const GeneticCheckAnimal& a)
{
    if (a.total == 0)
        return;
    LblStockName->setText(a.name);
    lblSireName->setText(a.sireName);
    lblDamName->setText(a.damName);
    if (Prb->maximum() != a.total)
        Prb->setRange(0, a.total);
    Prb->setValue(a.index);
}

// A walk that fails to begin leaves walk_ unset, so the window stays idle. walk_, a fresh flag and
// a cleared result must be in place before startStep, which copies them.
bool FmGenCheck::Run_Genetic_Check()
{
    if (walking())
        return false;
    auto walk = std::make_shared<GeneticCheck>();
    if (!walk->begin())
        return false;
    walk_ = std::move(walk);
    stop_ = std::make_shared<std::atomic<bool>>(false);
    result_ = GeneticCheckResult{};
    CmdCheck->setEnabled(false);
    CmdCancel->setText(QStringLiteral("&Stop"));
    startStep();
    return true;
}

void FmGenCheck::startStep()
{
    // The job's callbacks hold their own copies of the walk and flag, so these stay valid after
    // finish resets the members. self turns null if the window is destroyed, and the callbacks
    // then skip it.
    const std::shared_ptr<GeneticCheck> walk = walk_;
    const std::shared_ptr<std::atomic<bool>> stop = stop_;
    QPointer<FmGenCheck> self(this);
    // The busy part is "&Run" alone: the labels stay as they are drawn and
    // "&Stop" takes clicks; Esc aimed at the window stops the step.
    const bool started = ui::StartJob(
        {CmdCheck, windowTitle(),
         [self, walk](const QString&) {
             if (self)
                 self->showAnimal(walk->progress());
         },
         true, UpdateInterval},
        [walk, stop](ui::JobControl& job) {
            // A step ends early when the job reports a stop request or the shared flag is set.
            walk->step([&job, stop] { return job.stopRequested() || stop->load(); });
        },
        [self](ui::JobOutcome outcome, const QString& error) {
            // Only a Failed outcome passes its error on; a Stopped outcome is passed as a stop,
            // and any other as a plain end.
            if (self)
                self->stepEnded(outcome == ui::JobOutcome::Stopped,
                                outcome == ui::JobOutcome::Failed ? error : QString());
        });
    // When no job starts, the walk is marked failed with this text and finish reports it, so
    // "&Run" is enabled again.
    if (!started) {
        walk_->fail(QStringLiteral("The check could not be started while another job of this window runs."));
        finish();
    }
}

void FmGenCheck::stepEnded(bool stopped, const QString& error)
{
    // Ignores a job end that arrives after finish has dropped the walk.
    if (!walk_)
        return;
    // The job gave "&Run" back; it stays off until the walk ends.
    CmdCheck->setEnabled(false);
    showAnimal(walk_->progress());
    for (const auto& [stockNo, text] : walk_->takeUnknownGenes())
        MGenes::Tell_Unknown_Genes(stockNo, text);
    // An error takes precedence over a stop. The stop counts whether the job or the shared flag
    // asked for it.
    if (!error.isEmpty())
        walk_->fail(error);
    else if (stopped || *stop_)
        walk_->stop();
    // A question is put only when the walk goes on and the step left a treatment waiting for an
    // answer.
    if (Treatment* t = walk_->ended() ? nullptr : walk_->treatment()) {
        if (t->question() == Treatment::Question::ColourMatch) {
            GeneticsState& gs = geneticsState();
            // The save choice starts false, so a cancelled or unshown dialog saves nothing. The
            // colour key is passed in for the dialog's label.
            gs.SaveColourMatch = false;
            gs.MatchColourText = t->colourKey();
            // Anything but Ok (also a dialog that could not be shown) is a cancel.
            const bool ok = ui::ShowModal(QStringLiteral("FmColourMatch"), this) == QDialog::Accepted;
            // Once the program's end has begun nobody answered: the walk
            // ends here, remembering nothing and writing nothing more.
            if (ui::programEnding())
                walk_->stop();
            else
                walk_->answerColour(ok ? gs.MatchColourText : QString(), gs.SaveColourMatch);
        } else {
            const bool yes = ui::MsgBox(t->questionText(), ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton1,
                                        t->questionTitle()) == ui::vbYes;
            if (ui::programEnding())
                walk_->stop();
            else
                t->answerUpdate(yes);
        }
    }
    if (walk_->ended())
        finish();
    else
        startStep();
}

void FmGenCheck::finish()
{
    // The result and the last progress are read before the walk is released, since nothing of it
    // is kept afterwards.
    result_ = walk_->result();
    const GeneticCheckAnimal last = walk_->progress();
    walk_.reset();
    stop_.reset();
    const GeneticCheckResult& r = result_;
    if (r.total > 0) {
        // The labels end on the last animal treated (or the one the walk
        // stopped before).
        showAnimal(last);
        Prb->setValue(r.done);
    }
    CmdCheck->setEnabled(true);
    CmdCancel->setText(QStringLiteral("&Cancel"));
    // With 3 of 10 done and stoppedAt "X", the text reads: The check stopped after 3 of 10
    // animals. "X" and the animals after it were not completed; the animals before it are saved.
    // The busy note follows when set, then the failure text. With none done, the sentence ends at
    // "completed.".
    if (!r.failure.isEmpty()) {
        QString text = QStringLiteral("The check stopped after %1 of %2 animals.").arg(r.done).arg(r.total);
        if (!r.stoppedAt.isEmpty())
            text += QStringLiteral(" \"%1\" and the animals after it were not completed").arg(r.stoppedAt) +
                    (r.done > 0 ? QStringLiteral("; the animals before it are saved.") : QStringLiteral("."));
        if (r.busy)
            text += QStringLiteral("\r\n\r\nThe register is in use by another program and stayed in use beyond the "
                                   "wait. Run the check again when the other program has finished with it.");
        ui::MsgBox(text + QStringLiteral("\r\n\r\n") + r.failure, ui::vbCritical, windowTitle());
    } else if (r.stopped) {
        ui::MsgBox(QStringLiteral("The check was stopped after %1 of %2 animals.").arg(r.done).arg(r.total),
                   ui::vbInformation, windowTitle());
    }
}

void FmGenCheck::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmGenCheck"), QStringLiteral("Automatic Genetics Check"),
                            [](QWidget* parent) { return new FmGenCheck(parent); });
}

}  // namespace vantor::genetics
