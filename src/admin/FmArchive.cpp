/*
 * Lists every status of the stock register as a tickable row and writes the archive flags from
 * those ticks in a background job. The constructor builds the controls and ends with Form_Load,
 * which fills the list from Archiving::Load_Status_List and fixes the window's size. After the
 * first show, a queued Form_Activate closes the window if the list is empty. "&Ok" calls
 * Apply_Archive_Status, which snapshots the ticks, hands them and the database path to
 * ui::StartJob, and reports progress through a shared atomic. The job's end reaches Archive_Ended,
 * which closes the window only when a write returned a count.
 */
#include "admin/FmArchive.h"

#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "platform/db/DataControl.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

#include <atomic>
#include <exception>
#include <memory>

namespace vantor::admin {

namespace {

using form::px;
using form::twips;
using form::sansSerif;

// Builds a word-wrapped label inside `parent` at `geometry`; the object name lets the form resizer
// and lookups find it.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(align);
    l->setGeometry(geometry);
    return l;
}

// One caption serves as the window title, the launcher entry and every message-box title here, so
// renaming it changes all three.
const QString kCaption = QStringLiteral("Automatic Status Archive");

// The rows that other windows hold of table Stock are read again, so that
// none of them writes an old archive flag back.
void rereadCurrentRows()
{
    DataHolding& d = data();
    for (db::DataControl* control : {&d.Stock, &d.StockUtil, &d.Parent}) {
        // A closed control holds no recordset, so it has no row to reread.
        if (!control->isOpen())
            continue;
        try {
            db::Recordset& rs = control->recordset();
            // Only a current row that is not in an edit is reread; a row being edited is left
            // alone.
            if (rs.hasCurrent() && rs.editMode() == db::Recordset::EditMode::None)
                rs.refreshCurrent();
        } catch (const db::DbError&) {
            // The row went away meanwhile; the next move reads afresh.
        }
    }
}

}  // namespace

// The flags give a title bar with a close box but no minimise or maximise box. Every geometry is
// given in twips against the DesignWidth by DesignHeight design and converted by twips().
FmArchive::FmArchive(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmArchive"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(false);
    setFont(sansSerif(8.25));
    resize(px(DesignWidth), px(DesignHeight));

    PicButtons = new QWidget(this);
    PicButtons->setObjectName(QStringLiteral("PicButtons"));
    PicButtons->setGeometry(twips(0, 0, DesignWidth, 615));

    CmdUpdate = new QPushButton(QStringLiteral("&Ok"), PicButtons);
    CmdUpdate->setObjectName(QStringLiteral("CmdUpdate"));
    CmdUpdate->setToolTip(QStringLiteral("Update archive status"));
    // As the default button, Enter anywhere in the window starts the update.
    CmdUpdate->setDefault(true);
    CmdUpdate->setAutoDefault(true);
    CmdUpdate->setGeometry(twips(120, 60, 1215, 480));
    connect(CmdUpdate, &QPushButton::clicked, this, &FmArchive::CmdUpdate_Click);

    CmdNACancel = new QPushButton(QStringLiteral("&Cancel"), PicButtons);
    CmdNACancel->setObjectName(QStringLiteral("CmdNACancel"));
    CmdNACancel->setToolTip(QStringLiteral("Cancel archive "));
    CmdNACancel->setAutoDefault(false);
    // Mirrors Ok's 120-twip margin from the right edge: 9480 - 120 - 1215 puts the left edge at
    // 8145.
    CmdNACancel->setGeometry(twips(DesignWidth - 120 - 1215, 60, 1215, 480));
    connect(CmdNACancel, &QPushButton::clicked, this, &FmArchive::CmdNACancel_Click);

    LstStatus = new QListWidget(this);
    LstStatus->setObjectName(QStringLiteral("LstStatus"));
    // Only one row can be current; the tick boxes carry the actual choice.
    LstStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    LstStatus->setGeometry(twips(120, 720, 4335, 5580));

    FraInstructions = new QGroupBox(QStringLiteral("Instructions"), this);
    FraInstructions->setObjectName(QStringLiteral("FraInstructions"));
    FraInstructions->setGeometry(twips(4575, 720, 4785, 3015));
    const QString texts[3] = {
        QStringLiteral("All Status Codes used in your stock records have been listed.  By examining your records, "
                       "the system has ticked the Status Codes that it believes should be archived. "),
        QStringLiteral("Tick all boxes of the stock you wish to archive and stock which is current in your stud "
                       "leave blank. "),
        QStringLiteral("When you select OK all stock with the ticked status will all be automatically archived, "
                       "all stock with non-ticked status will not be archived."),
    };
    // The three paragraphs stack down the frame at y 330, 1290 and 1950, and each box is high
    // enough for its text.
    const QRect places[3] = {twips(150, 330, 4485, 900), twips(150, 1290, 4485, 600),
                             twips(150, 1950, 4485, 900)};
    for (int i = 0; i < 3; ++i)
        LblInstructions[i] =
            label(FraInstructions, QStringLiteral("LblInstructions_%1").arg(i), texts[i], places[i]);

    FraUpdating = new QGroupBox(QStringLiteral("Updating"), this);
    FraUpdating->setObjectName(QStringLiteral("FraUpdating"));
    FraUpdating->setGeometry(twips(4575, 3960, 4785, 1455));
    PbUpdate = new QProgressBar(FraUpdating);
    PbUpdate->setObjectName(QStringLiteral("PbUpdate"));
    // A 0..100 range matches the percent that the job reports, so values go straight into the bar.
    PbUpdate->setRange(0, 100);
    PbUpdate->setValue(0);
    PbUpdate->setTextVisible(false);
    PbUpdate->setGeometry(twips(240, 390, 4305, 375));
    LblScale[0] = label(FraUpdating, QStringLiteral("LblScale_0"), QStringLiteral("0%"), twips(240, 870, 900, 255));
    // Centres the 900-wide label under the bar's middle: 240 + 4305/2 - 450 = 240 + 2152 - 450 =
    // 1942.
    LblScale[1] = label(FraUpdating, QStringLiteral("LblScale_1"), QStringLiteral("50%"),
                        twips(240 + 4305 / 2 - 450, 870, 900, 255), Qt::AlignHCenter | Qt::AlignTop);
    // Right-aligns the label to the bar's right edge: 240 + 4305 - 900 = 3645, ending at 4545.
    LblScale[2] = label(FraUpdating, QStringLiteral("LblScale_2"), QStringLiteral("100%"),
                        twips(240 + 4305 - 900, 870, 900, 255), Qt::AlignRight | Qt::AlignTop);
    // Stays hidden until Apply_Archive_Status starts a job.
    FraUpdating->hide();

    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    sbStatus->setGeometry(twips(0, DesignHeight - 375, DesignWidth, 375));

    // Runs last because it needs LstStatus and the final size already in place.
    Form_Load();
}

void FmArchive::registerWindow()
{
    // Each launch builds a fresh dialog with the caller's parent.
    ui::WindowRegistry::add(QStringLiteral("FmArchive"), kCaption,
                            [](QWidget* parent) -> QDialog* { return new FmArchive(parent); });
}

void FmArchive::Form_Load()
{
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());
    // Stored as a dynamic property so that generic help code can read the context from the widget.
    setProperty("HelpContextID", HelpContextID);
    Load_Status_List();
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
    // Freezes the size the resizer has just set, so the user cannot drag the border.
    setFixedSize(size());  // fixed single border
}

void FmArchive::Load_Status_List()
{
    // Cleared first so that a second load does not duplicate rows.
    LstStatus->clear();
    QList<Archiving::StatusEntry> entries;
    // With no open database the list stays empty, and Form_Activate then shows the empty-list
    // message and closes.
    if (const auto database = vantor::data().StockDatabase) {
        try {
            entries = Archiving::Load_Status_List(*database);
        } catch (const db::DbError& e) {
            ui::MsgBox(QStringLiteral("The statuses could not be read: ") + e.message(), ui::vbCritical, kCaption);
        }
    }
    for (const Archiving::StatusEntry& entry : entries) {
        auto* item = new QListWidgetItem(entry.status, LstStatus);
        // Rows can be ticked and selected, but their text cannot be edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.ticked ? Qt::Checked : Qt::Unchecked);
    }
    if (LstStatus->count() > 0)
        LstStatus->setCurrentRow(0);
}

// Returns the rows in list order. Only Qt::Checked counts as ticked, so a partially checked row
// would count as not ticked.
QList<Archiving::StatusEntry> FmArchive::Status_Entries() const
{
    QList<Archiving::StatusEntry> entries;
    for (int i = 0; i < LstStatus->count(); ++i) {
        const QListWidgetItem* item = LstStatus->item(i);
        entries.append({item->text(), item->checkState() == Qt::Checked});
    }
    return entries;
}

bool FmArchive::Form_Activate()
{
    // The flag is set before any work, so later shows or a second queued call do nothing.
    if (activated_)
        return false;
    activated_ = true;
    if (LstStatus->count() > 0)
        return false;
    ui::MsgBox(Archiving::Empty_List_Text(), ui::vbInformation, Archiving::Empty_List_Title());
    // Closes with the Rejected result; returning true tells the caller the window has gone.
    reject();
    return true;
}

void FmArchive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Queued so the message box comes after the show has finished and the window has been painted.
    if (!activated_)
        QMetaObject::invokeMethod(this, [this] { Form_Activate(); }, Qt::QueuedConnection);
}

void FmArchive::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 is consumed here and never reaches QDialog.
        ui::Show_Help(QStringLiteral("Helpfile.hlp"), HelpContextID);
        return;
    }
    QDialog::keyPressEvent(event);  // Escape cancels
}

void FmArchive::CmdUpdate_Click() { Apply_Archive_Status(); }

void FmArchive::CmdNACancel_Click() { reject(); }

bool FmArchive::Apply_Archive_Status()
{
    const auto database = vantor::data().StockDatabase;
    // Without a database there is nothing to write, so the window just closes as cancelled.
    if (!database) {
        reject();
        return false;
    }
    // The flags are written beside the window on a connection of the job's
    // own, in one transaction; the window stays painted, its bar moves, and
    // Esc, its close and the program's end stop the work, which then changes
    // nothing. The program's connection lets go of its read first, so the
    // job's commit has the file to itself.
    const QString path = database->path();
    // The ticks are read here, on the window's thread, because the job lambda must not touch
    // widgets.
    const QList<Archiving::StatusEntry> entries = Status_Entries();
    database->endRead();
    // Resets the bar in case an earlier stopped run left it partway.
    PbUpdate->setValue(0);
    FraUpdating->show();
    // The job thread writes `percent` and the window's status callback reads it, hence the shared
    // atomic. `written` stays -1 unless Apply_Archive_Status_To returns; if that call throws, the
    // assignment never happens.
    auto percent = std::make_shared<std::atomic<int>>(0);
    auto written = std::make_shared<int>(-1);
    // Guards the status callback, which may run after the dialog has been destroyed.
    const QPointer<FmArchive> self(this);
    const bool started = ui::StartJob(
        {this, QStringLiteral("Updating the archive status"),
         [self, percent](const QString& line) {
             if (!self)
                 return;
             self->sbStatus->showMessage(line);
             // The bar takes the latest percent each time a status line arrives, not on every
             // progress step.
             self->PbUpdate->setValue(percent->load());
         }},
        [path, entries, percent, written](ui::JobControl& job) {
            *written = Archiving::Apply_Archive_Status_To(
                path, entries,
                [&](int p) {
                    *percent = p;
                    // Also passes the percent to the job framework, which has its own progress
                    // display.
                    job.setProgress(p);
                },
                &job.stopFlag());
        },
        [this, written](ui::JobOutcome outcome, const QString& error) { Archive_Ended(*written, outcome, error); });
    // If the job never started, the Updating frame is hidden again, as nothing will report to it.
    if (!started)
        FraUpdating->hide();
    return started;
}

void FmArchive::Archive_Ended(int written, ui::JobOutcome outcome, const QString& error)
{
    // Clears the job's last status line whatever the outcome.
    sbStatus->clearMessage();
    // A commit that came just before a stop stands: the register has the
    // new flags, so the window ends as after a finished job.
    if (written >= 0) {
        // A count of 0 still counts as written: the job returned, so the window closes as
        // accepted.
        PbUpdate->setValue(100);
        // Other windows' rows of the changed table are refreshed before the caller takes over.
        rereadCurrentRows();
        accept();
        return;
    }
    // From here on nothing was written, so the progress frame goes away.
    FraUpdating->hide();
    if (outcome == ui::JobOutcome::Failed) {
        ui::MsgBox(QStringLiteral("The archive status could not be updated: ") + error +
                       QStringLiteral("\r\n\r\nNo animal has been changed."),
                   ui::vbCritical, kCaption);
        return;
    }
    // Any other outcome without a count is reported as a stop, and the window stays open.
    sbStatus->showMessage(QStringLiteral("Stopped: no animal has been changed"));
}

}  // namespace vantor::admin
