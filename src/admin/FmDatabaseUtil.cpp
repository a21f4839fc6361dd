/*
 * A tool window that runs repair, compact, restore and remove on a database type chosen from
 * app().DatabaseList. Each action reads the combo through chosenType, which also stores the choice
 * in app().CurrentDatabase, then calls DatabaseUtil with a status callback guarded by QPointer.
 * Restore covers the select frame with FrmRestore, which lists backup copies from Restore_List.
 * While that panel is up, the button strip and File menu are disabled and Escape is swallowed. The
 * strip comes back only after a successful restore or the panel's Cancel.
 */
#include "admin/FmDatabaseUtil.h"

#include "admin/DeviceBackup.h"
#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/WindowLauncher.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace vantor::admin {

namespace {
constexpr int kWidthTwips = 6060;
constexpr int kHeightTwips = 3540;
using form::px;
using form::sansSerif;

// Buttons are never auto-default, so Enter does not press whichever one has focus.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

FmDatabaseUtil::FmDatabaseUtil(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmDatabaseUtil"));
    setWindowTitle(QStringLiteral("Database Utilities"));
    // Fixed tool-window border without minimise and maximise boxes.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(sansSerif(8.25));
    const int width = px(kWidthTwips);
    const int height = px(kHeightTwips);
    resize(width, height);
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setNativeMenuBar(false);
    menuBar->setGeometry(0, 0, width, 21);
    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    Sel_Exit = mnuFile->addAction(QStringLiteral("E&xit"));
    Sel_Exit->setObjectName(QStringLiteral("Sel_Exit"));
    Exitprogram = mnuFile->addAction(QStringLiteral("Exit &Program"));
    Exitprogram->setObjectName(QStringLiteral("Exitprogram"));

    CmdRepair = button(this, "CmdRepair", QStringLiteral("&Repair"), QStringLiteral("Repair damaged database"));
    CmdRestore = button(this, "CmdRestore", QStringLiteral("&Restore"), QStringLiteral("Restore database from backup copy"));
    CmdCompact = button(this, "CmdCompact", QStringLiteral("&Compact"), QStringLiteral("Compact database"));
    CmdRemove = button(this, "CmdRemove", QStringLiteral("&Remove"),
                       QStringLiteral("Remove a database which is no longer required"));
    CmdBrowseCancel = button(this, "CmdBrowseCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel database utilities"));
    const QList<QPushButton*> strip{CmdRepair, CmdRestore, CmdCompact, CmdRemove, CmdBrowseCancel};
    for (int i = 0; i < strip.size(); ++i)
        strip[i]->setGeometry(6 + i * 79, 26, 75, 32);

    FrmSelect = new QGroupBox(QStringLiteral("Select Database"), this);
    FrmSelect->setObjectName(QStringLiteral("FrmSelect"));
    FrmSelect->setGeometry(6, 62, width - 12, 76);
    Cmbdatabases = new QComboBox(FrmSelect);
    Cmbdatabases->setObjectName(QStringLiteral("Cmbdatabases"));
    Cmbdatabases->setEditable(false);
    Cmbdatabases->setGeometry(16, 30, width - 44, 24);

    FrmRestore = new QGroupBox(QStringLiteral("Select Database To Restore"), this);
    FrmRestore->setObjectName(QStringLiteral("FrmRestore"));
    // Shares FrmSelect's top-left corner and is taller, so when shown it hides the combo entirely.
    FrmRestore->setGeometry(6, 62, width - 12, 148);
    FrmRestore->setAutoFillBackground(true);  // covers the frame below it
    LbDatabase = new QListWidget(FrmRestore);
    LbDatabase->setObjectName(QStringLiteral("LbDatabase"));
    LbDatabase->setGeometry(10, 22, width - 32, 82);
    Comrestore = button(FrmRestore, "Comrestore", QStringLiteral("&Restore "), QStringLiteral("Restore the selected backup database"));
    // The two buttons straddle the centre: Restore ends at width/2 - 12, so there is a 12-pixel
    // gap before Cancel.
    Comrestore->setGeometry(width / 2 - 104, 112, 92, 28);
    CmdCancel = button(FrmRestore, "CmdCancel", QStringLiteral("&Cancel"), QStringLiteral("Cancel restore function"));
    CmdCancel->setGeometry(width / 2 + 0, 112, 92, 28);
    FrmRestore->hide();

    Sb = new QStatusBar(this);
    Sb->setObjectName(QStringLiteral("Sb"));
    Sb->setSizeGripEnabled(false);
    Sb->setGeometry(0, height - 22, width, 22);

    connect(Sel_Exit, &QAction::triggered, this, &FmDatabaseUtil::Sel_Exit_Click);
    connect(Exitprogram, &QAction::triggered, this, &FmDatabaseUtil::Exitprogram_Click);
    connect(CmdRepair, &QPushButton::clicked, this, &FmDatabaseUtil::CmdRepair_Click);
    connect(CmdRestore, &QPushButton::clicked, this, &FmDatabaseUtil::CmdRestore_Click);
    connect(CmdCompact, &QPushButton::clicked, this, &FmDatabaseUtil::CmdCompact_Click);
    connect(CmdRemove, &QPushButton::clicked, this, &FmDatabaseUtil::CmdRemove_Click);
    connect(CmdBrowseCancel, &QPushButton::clicked, this, &FmDatabaseUtil::CmdBrowseCancel_Click);
    connect(Comrestore, &QPushButton::clicked, this, &FmDatabaseUtil::Comrestore_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmDatabaseUtil::CmdCancel_Click);
    // Any change of selection re-derives which action buttons are enabled.
    connect(Cmbdatabases, &QComboBox::currentIndexChanged, this, &FmDatabaseUtil::Cmbdatabases_Click);

    Form_Load();
}

void FmDatabaseUtil::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmDatabaseUtil"), QStringLiteral("Database Utilities"),
                            [](QWidget* parent) -> QDialog* { return new FmDatabaseUtil(parent); });
}

void FmDatabaseUtil::Form_Load()
{
    Fill_Database_Combo();
    MStock::Init_Form_Resizer(*this, kWidthTwips, kHeightTwips);
    setFixedSize(size());
}

void FmDatabaseUtil::Fill_Database_Combo()
{
    Cmbdatabases->clear();
    Cmbdatabases->addItems(app().DatabaseList);
    Cmbdatabases->setCurrentIndex(-1);
    // Called directly because resetting the index may emit no signal; this makes the four buttons
    // start disabled.
    Cmbdatabases_Click();
}

void FmDatabaseUtil::Cmbdatabases_Click()
{
    // A database counts as chosen only with a real index and non-empty text.
    const bool chosen = Cmbdatabases->currentIndex() >= 0 && !Cmbdatabases->currentText().isEmpty();
    CmdRepair->setEnabled(chosen);
    CmdCompact->setEnabled(chosen);
    CmdRemove->setEnabled(chosen);
    CmdRestore->setEnabled(chosen);
}

QString FmDatabaseUtil::chosenType()
{
    // The text is trimmed, and app().CurrentDatabase is overwritten on every call, even with an
    // empty string.
    const QString type = Cmbdatabases->currentIndex() >= 0 ? Cmbdatabases->currentText().trimmed() : QString();
    app().CurrentDatabase = type;
    return type;
}

void FmDatabaseUtil::status(const QString& text)
{
    // Empty text clears the bar rather than showing a blank message.
    if (text.isEmpty())
        Sb->clearMessage();
    else
        Sb->showMessage(text);
}

DatabaseUtil::StatusFn FmDatabaseUtil::statusLine()
{
    // A job's line may come after the window has gone (its end is handed
    // over from the event loop).
    QPointer<FmDatabaseUtil> self(this);
    return [self](const QString& text) {
        if (self)
            self->status(text);
    };
}

void FmDatabaseUtil::setStripEnabled(bool enabled)
{
    mnuFile->setEnabled(enabled);
    // Disables both the menu and its entry in the menu bar, so the menu can neither drop down nor
    // be reached from the keyboard.
    mnuFile->menuAction()->setEnabled(enabled);
    for (QPushButton* b : {CmdRepair, CmdRestore, CmdCompact, CmdRemove, CmdBrowseCancel})
        b->setEnabled(enabled);
    // The loop turns all five buttons on; Cmbdatabases_Click then turns the four action buttons
    // off again if no database is chosen.
    if (enabled)
        Cmbdatabases_Click();
}

void FmDatabaseUtil::CmdRepair_Click()
{
    const QString type = chosenType();
    if (type.isEmpty())
        return;
    // The window is passed as the parent for DatabaseUtil's prompts.
    DatabaseUtil::Repair(type, statusLine(), this);
}

void FmDatabaseUtil::CmdCompact_Click()
{
    const QString type = chosenType();
    if (type.isEmpty())
        return;
    DatabaseUtil::Compact(type, statusLine(), this);
}

void FmDatabaseUtil::CmdRestore_Click()
{
    const QString type = chosenType();
    if (type.isEmpty())
        return;
    // The device is read again on each restore, so a folder chosen meanwhile elsewhere is picked
    // up.
    BackupDevice = DeviceBackup::Read_Backup_Device();
    // Disabling CmdBrowseCancel also makes keyPressEvent swallow Escape while a copy is being
    // chosen.
    setStripEnabled(false);
    LbDatabase->clear();
    // Rows of LbDatabase follow restoreEntries_ index for index, which Comrestore_Click relies on.
    restoreEntries_ = DatabaseUtil::Restore_List(type, BackupDevice);
    for (const auto& entry : restoreEntries_)
        LbDatabase->addItem(entry.text);
    FrmRestore->show();
    // Raised so that it paints above FrmSelect.
    FrmRestore->raise();
}

void FmDatabaseUtil::Comrestore_Click()
{
    const int row = LbDatabase->currentRow();
    // Needs a row inside restoreEntries_ that is actually selected, not merely current.
    if (row < 0 || row >= restoreEntries_.size() || !LbDatabase->currentItem()->isSelected())
        return;
    const QString type = chosenType();
    if (type.isEmpty())
        return;
    QPointer<FmDatabaseUtil> self(this);
    DatabaseUtil::Restore(type, restoreEntries_[row], statusLine(), this,
                          [self](DatabaseUtil::RestoreOutcome outcome) {
                              // Only a completed restore closes the panel; any other outcome
                              // leaves it up for another choice.
                              if (!self || outcome != DatabaseUtil::RestoreOutcome::Restored)
                                  return;
                              self->FrmRestore->hide();
                              self->setStripEnabled(true);
                          });
}

void FmDatabaseUtil::CmdCancel_Click()
{
    FrmRestore->hide();
    setStripEnabled(true);
}

void FmDatabaseUtil::CmdRemove_Click()
{
    const QString type = chosenType();
    if (type.isEmpty())
        return;
    QPointer<FmDatabaseUtil> self(this);
    DatabaseUtil::Remove(type, statusLine(), this, [self](bool removed) {
        if (!self || !removed)
            return;
        // After a removal, the item goes from the combo and the selection resets, which disables
        // the action buttons.
        self->Cmbdatabases->removeItem(self->Cmbdatabases->currentIndex());
        self->Cmbdatabases->setCurrentIndex(-1);
        self->Cmbdatabases_Click();
    });
}

void FmDatabaseUtil::CmdBrowseCancel_Click() { reject(); }

// Escape works as "Cancel", which is disabled while a copy is being chosen
// for a restore; the restore's own "&Cancel" leaves that first.
void FmDatabaseUtil::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed without closing while the strip is disabled.
    if (event->key() == Qt::Key_Escape && !CmdBrowseCancel->isEnabled()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FmDatabaseUtil::Sel_Exit_Click() { reject(); }

// Ends the whole program, not just this window.
void FmDatabaseUtil::Exitprogram_Click() { ui::EndProgram(0); }

}  // namespace vantor::admin
