#include "genetics/FmGenCheck.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "genetics/MGenes.h"
#include "platform/db/Database.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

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

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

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
    MGenes::Ensure_Genetics_Loaded();
    if (!app().GeneticsLoaded)
        return 0;

    int done = 0, total = 0;
    QString failure;
    try {
        db::Database& db = vantor::data().openDatabase();
        // Every animal first, in name order; the walk then writes.
        const db::Snapshot animals = db.query(QStringLiteral(
            "SELECT \"Number\", Name, Sire, Dam, Colour, \"Type\", Sex FROM Stock ORDER BY Name, \"Number\""));
        total = animals.recordCount();
        if (total == 0)
            return 0;
        QHash<long, QString> names;
        for (const QVariantList& r : animals.rows())
            names.insert(long(r[0].toLongLong()), text(r[1]));
        auto parentName = [&](const QVariant& v) {
            const long n = v.isNull() ? 0 : long(v.toLongLong());
            if (n < 1)
                return QString();
            return names.contains(n) ? names.value(n) : QStringLiteral("Not Found");
        };

        walking_ = true;
        stopRequested_ = false;
        CmdCheck->setEnabled(false);
        CmdCancel->setEnabled(false);
        Prb->setRange(0, total);
        Prb->setValue(0);
        ui::DoEvents();

        QElapsedTimer paint;
        paint.start();
        std::unique_ptr<db::Transaction> batch;
        for (const QVariantList& r : animals.rows()) {
            if (stopRequested_)
                break;
            if (!batch)
                batch = std::make_unique<db::Transaction>(db);
            LblStockName->setText(text(r[1]));
            lblSireName->setText(parentName(r[2]));
            lblDamName->setText(parentName(r[3]));
            if (paint.elapsed() > 40) {
                Prb->setValue(done);
                repaint();
                paint.restart();
            }
            MGenes::Check_Stock_Genetics(text(r[4]), text(r[5]), long(r[0].toLongLong()), text(r[6]));
            ++done;
            if (done % BatchSize == 0) {
                batch->commit();
                batch.reset();
            }
        }
        if (batch)
            batch->commit();
    } catch (const db::DbError& e) {
        // The batch in hand was rolled back when its guard went.
        failure = e.message();
        done -= done % BatchSize;
    }
    walking_ = false;
    CmdCheck->setEnabled(true);
    CmdCancel->setEnabled(true);
    Prb->setValue(done);
    if (!failure.isEmpty())
        ui::MsgBox(QStringLiteral("The check stopped after %1 of %2 animals.\r\n\r\n").arg(done).arg(total) + failure,
                   ui::vbCritical, windowTitle());
    else if (stopRequested_ && done < total)
        ui::MsgBox(QStringLiteral("The check was stopped after %1 of %2 animals.").arg(done).arg(total),
                   ui::vbInformation, windowTitle());
    return done;
}

void FmGenCheck::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmGenCheck"), QStringLiteral("Automatic Genetics Check"),
                            [](QWidget* parent) { return new FmGenCheck(parent); });
}

}  // namespace vantor::genetics
