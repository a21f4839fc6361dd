#include "genetics/FmGenCheck.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "genetics/GeneticCheck.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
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
    Prb->setRange(0, 1);
    Prb->setValue(0);

    connect(CmdCheck, &QPushButton::clicked, this, &FmGenCheck::CmdCheck_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmGenCheck::CmdCancel_Click);
}

void FmGenCheck::CmdCheck_Click() { Run_Genetic_Check(); }

void FmGenCheck::CmdCancel_Click()
{
    if (walking_)
        requestStop();
    else
        accept();
}

void FmGenCheck::reject()
{
    if (walking_)
        requestStop();
    else
        QDialog::reject();
}

void FmGenCheck::closeEvent(QCloseEvent* event)
{
    if (walking_) {
        requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

int FmGenCheck::Run_Genetic_Check()
{
    if (walking_)
        return 0;
    stopRequested_ = false;
    // The names and the bar follow the walk at most every UpdateInterval:
    // drawing them for every animal would cost more than the work.
    QElapsedTimer shown;
    bool started = false;
    GeneticCheckAnimal last;
    auto show = [this](const GeneticCheckAnimal& a) {
        LblStockName->setText(a.name);
        lblSireName->setText(a.sireName);
        lblDamName->setText(a.damName);
        Prb->setValue(a.index);
    };
    const GeneticCheckResult r = runGeneticCheck([&](const GeneticCheckAnimal& a) {
        if (!started) {
            started = true;
            walking_ = true;
            CmdCheck->setEnabled(false);
            CmdCancel->setEnabled(false);
            Prb->setRange(0, a.total);
            show(a);
            shown.start();
        } else if (shown.elapsed() >= UpdateInterval) {
            show(a);
            shown.restart();
        }
        last = a;
        return !stopRequested_;
    });
    if (started) {
        // The labels end on the last animal treated (or the one the walk
        // stopped before).
        show(last);
        Prb->setValue(r.done);
    }
    walking_ = false;
    CmdCheck->setEnabled(true);
    CmdCancel->setEnabled(true);
    if (!r.failure.isEmpty()) {
        QString text = QStringLiteral("The check stopped after %1 of %2 animals.").arg(r.done).arg(r.total);
        if (!r.stoppedAt.isEmpty())
            text += QStringLiteral(" \"%1\" and the animals after it were not completed").arg(r.stoppedAt) +
                    (r.done > 0 ? QStringLiteral("; the animals before it are saved.") : QStringLiteral("."));
        if (r.busy)
            text += QStringLiteral("\r\n\r\nThe register is in use by another program and stayed in use beyond the "
                                   "wait. Run the check again when the other program has finished with it.");
        ui::MsgBox(text + QStringLiteral("\r\n\r\n") + r.failure, ui::vbCritical, windowTitle());
    }
    else if (r.stopped)
        ui::MsgBox(QStringLiteral("The check was stopped after %1 of %2 animals.").arg(r.done).arg(r.total),
                   ui::vbInformation, windowTitle());
    return r.done;
}

void FmGenCheck::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmGenCheck"), QStringLiteral("Automatic Genetics Check"),
                            [](QWidget* parent) { return new FmGenCheck(parent); });
}

}  // namespace vantor::genetics
