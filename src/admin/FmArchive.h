#pragma once
// "Automatic Status Archive": lists every status of the register with a tick
// box (pre-ticked where the status's first animal is archived); "&Ok" sets
// every animal's archive flag from the ticks in one transaction, "&Cancel"
// writes nothing. Works on the open database (vantor::data()); the caller
// refills the main window's lists after it closes.
//
// Shown through the window launcher under "FmArchive" (see registerWindow).
// The logic is in admin/Archiving.h.

#include "admin/Archiving.h"
#include "platform/ui/LongJob.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWidget;

namespace vantor {
class ClsResizer;
}

namespace vantor::admin {

class FmArchive : public QDialog {
    Q_OBJECT
public:
    explicit FmArchive(QWidget* parent = nullptr);

    static constexpr int HelpContextID = 140;
    static constexpr int DesignWidth = 9480;   // twips
    static constexpr int DesignHeight = 6795;  // twips

    // Registers the window with the window launcher under "FmArchive".
    static void registerWindow();

    // The statuses as listed and ticked now.
    QList<Archiving::StatusEntry> Status_Entries() const;

    void Form_Load();
    // Closes the window after its message when the list is empty; true when
    // it did. Runs once, when the window is first shown.
    bool Form_Activate();
    void CmdUpdate_Click();
    void CmdNACancel_Click();
    void Load_Status_List();
    // Starts writing the flags beside the window and returns at once; false
    // when it could not start. Archive_Ended follows once the work has
    // returned.
    bool Apply_Archive_Status();
    // How the writing ended: `written` animals changed (-1 when nothing was
    // written). Written, the window closes; stopped, it says so and stays;
    // failed, the reason is shown and it stays.
    void Archive_Ended(int written, ui::JobOutcome outcome, const QString& error);

    // ---- controls -----------------------------------------------------------
    QWidget* PicButtons = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* CmdNACancel = nullptr;
    QListWidget* LstStatus = nullptr;
    QGroupBox* FraInstructions = nullptr;
    QLabel* LblInstructions[3] = {nullptr, nullptr, nullptr};
    QGroupBox* FraUpdating = nullptr;
    QProgressBar* PbUpdate = nullptr;
    QLabel* LblScale[3] = {nullptr, nullptr, nullptr};
    QStatusBar* sbStatus = nullptr;
    ClsResizer* fResize = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool activated_ = false;
};

}  // namespace vantor::admin
