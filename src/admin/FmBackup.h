#pragma once
// "Backup to External Device": shown by the backup reminder, centred on the
// screen; when it first shows it makes the device backup (DeviceBackup.h),
// the user answering only its prompts, and then closes itself whatever the
// outcome. The work runs off the window's thread: the window stays painted
// and shows the step and its progress.

#include "admin/DeviceBackup.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace vantor::admin {

class FmBackup : public QDialog {
    Q_OBJECT
public:
    explicit FmBackup(QWidget* parent = nullptr);

    // Registers the window with the window launcher under "FmBackup".
    static void registerWindow();

    // The device as read when the window was loaded.
    QString BackupDevice;

    QLabel* Picture = nullptr;
    QLabel* LblBuDevice = nullptr;
    QLabel* LblFile = nullptr;
    // How far the step shown in LblFile has come; hidden while no work runs.
    QProgressBar* Progress = nullptr;

    void Form_Load();
    // Shows the progress of the current step (DeviceBackup::ProgressFn).
    void Show_Progress(int percent);
    // Starts the backup, which closes the window once it has ended; only the
    // first call works.
    void Form_Activate();
    // No device chosen yet: asks for the folder to back up to and keeps it
    // as the backup device. False when none was chosen.
    bool Choose_Device();
    // The outcome of the backup once it has ended.
    DeviceBackup::Outcome outcome() const { return outcome_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool activated_ = false;
    bool done_ = false;
    DeviceBackup::Outcome outcome_ = DeviceBackup::Outcome::GivenUp;
};

}  // namespace vantor::admin
