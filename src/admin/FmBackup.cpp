/*
 * Runs a device backup as soon as the window first appears, then closes itself. Form_Load reads
 * the stored device. On the first show, a zero-delay timer calls Form_Activate, which asks for a
 * folder if the device is empty and then starts DeviceBackup::Backup_To_Device. Callbacks feed the
 * step text to LblFile and percents to Show_Progress. The finish callback records the outcome,
 * sets done_ and accepts. Until done_ is set, closeEvent refuses to close the window and Escape is
 * ignored.
 */
#include "admin/FmBackup.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/WindowLauncher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace vantor::admin {

namespace {
// The design size in twips; px() converts it, and the controls are laid out in pixels from the
// converted size.
constexpr int kWidthTwips = 6960;
constexpr int kHeightTwips = 1260;
using form::px;
using form::sansSerif;

}  // namespace

FmBackup::FmBackup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmBackup"));
    setWindowTitle(QStringLiteral("Backup to External Device"));
    // Fixed dialog border, no control box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(sansSerif(8.25));
    const int width = px(kWidthTwips);
    const int height = px(kHeightTwips);
    resize(width, height);
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());

    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    Picture->setAlignment(Qt::AlignCenter);
    // A 40-pixel box at the left edge, vertically centred: (height - 40) / 2.
    Picture->setGeometry(12, (height - 40) / 2, 40, 40);

    LblBuDevice = new QLabel(this);
    LblBuDevice->setObjectName(QStringLiteral("LblBuDevice"));
    LblBuDevice->setFont(sansSerif(9.75, true));
    // The text column starts at x 66, right of the icon; width - 78 leaves a 12-pixel right
    // margin.
    LblBuDevice->setGeometry(66, 8, width - 78, 24);

    LblFile = new QLabel(this);
    LblFile->setObjectName(QStringLiteral("LblFile"));
    LblFile->setGeometry(66, 34, width - 78, 20);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setGeometry(66, 58, width - 78, 16);
    Progress->setRange(0, 100);
    Progress->setTextVisible(true);
    // Hidden until the first progress value arrives.
    Progress->hide();

    Form_Load();
}

void FmBackup::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmBackup"), QStringLiteral("Backup to External Device"),
                            [](QWidget* parent) -> QDialog* { return new FmBackup(parent); });
}

void FmBackup::Form_Load()
{
    // May come back empty; Form_Activate then asks for a folder.
    BackupDevice = DeviceBackup::Read_Backup_Device();
    LblBuDevice->setText(QStringLiteral("Backing up to ") + BackupDevice);
    MStock::Init_Form_Resizer(*this, kWidthTwips, kHeightTwips);
    setFixedSize(size());
}

void FmBackup::Form_Activate()
{
    if (activated_)
        return;
    activated_ = true;
    // If no folder is chosen, the window closes with outcome_ still at its default, GivenUp.
    if (BackupDevice.isEmpty() && !Choose_Device()) {
        done_ = true;
        accept();
        return;
    }
    // Run from the event loop: nothing may leave it, and the window closes
    // however the backup ends, once it has ended.
    auto finish = [this](DeviceBackup::Outcome outcome) {
        outcome_ = outcome;
        done_ = true;
        accept();
    };
    try {
        DeviceBackup::Backup_To_Device(
            BackupDevice, finish,
            [this](const QString& text) {
                LblFile->setText(text);
                // Repainted at once so the step text shows without waiting for the next pass of
                // the event loop.
                LblFile->repaint();
            },
            [this](int percent) { Show_Progress(percent); }, this);
    } catch (const std::exception& e) {
        qWarning("The backup to the device could not begin: %s", e.what());
        // A backup that cannot start still goes through finish, so the window closes with
        // NotCompleted.
        finish(DeviceBackup::Outcome::NotCompleted);
    }
}

void FmBackup::Show_Progress(int percent)
{
    // kIdle means no step is running, so the bar is hidden.
    if (percent == DeviceBackup::kIdle) {
        Progress->hide();
        return;
    }
    // Out-of-range values are clamped: 120 shows as 100, and -5 shows as 0.
    Progress->setValue(std::clamp(percent, 0, 100));
    Progress->show();
}

bool FmBackup::Choose_Device()
{
    ui::FolderDialogRequest request;
    request.title = QStringLiteral("Choose the Backup Folder");
    request.initialDir = QDir::homePath();
    request.parent = this;
    const std::optional<QString> folder = ui::DialogService::instance().chooseFolder(request);
    // A dialog the program's end closed chose nothing.
    if (!folder || ui::programEnding() || !QDir::isAbsolutePath(*folder) || !QFileInfo(*folder).isDir())
        return false;
    // Kept as the options window keeps a chosen folder: the next backup and
    // the restore list use it.
    settings::SaveSetting(app().AppRegName, QStringLiteral("Options"), QStringLiteral("BackupDrive"), *folder);
    BackupDevice = *folder;
    LblBuDevice->setText(QStringLiteral("Backing up to ") + BackupDevice);
    return true;
}

void FmBackup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring and activation happen only before the first activation, so a later re-show keeps
    // the window where it is.
    if (!activated_)
        form::centreOnScreen(*this);
    if (!activated_)
        QTimer::singleShot(0, this, &FmBackup::Form_Activate);
}

// The window is left only by finishing its work.
void FmBackup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is ignored so that it cannot dismiss the window mid-backup.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FmBackup::closeEvent(QCloseEvent* event)
{
    // Close requests are refused until the backup's finish has run.
    if (done_)
        event->accept();
    else
        event->ignore();
}

}  // namespace vantor::admin
