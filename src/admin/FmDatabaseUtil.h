#pragma once
// "Database Utilities": repair, compact, restore and remove the database of
// a registered livestock type. Shown while no database is open; the caller
// closes the databases before (Close_Databases) and opens one again after
// (Open_Livestock_Database). The work itself is in DatabaseUtil.h.

#include "admin/DatabaseUtil.h"

#include <QDialog>
#include <QString>

class QAction;
class QComboBox;
class QGroupBox;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace vantor::admin {

class FmDatabaseUtil : public QDialog {
    Q_OBJECT
public:
    explicit FmDatabaseUtil(QWidget* parent = nullptr);

    // Registers the window with the window launcher under "FmDatabaseUtil".
    static void registerWindow();

    // The backup device read when the restore list was built.
    QString BackupDevice;

    // ---- controls -----------------------------------------------------------
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* Sel_Exit = nullptr;
    QAction* Exitprogram = nullptr;
    QPushButton* CmdRepair = nullptr;
    QPushButton* CmdRestore = nullptr;
    QPushButton* CmdCompact = nullptr;
    QPushButton* CmdRemove = nullptr;
    QPushButton* CmdBrowseCancel = nullptr;
    QGroupBox* FrmSelect = nullptr;
    QComboBox* Cmbdatabases = nullptr;
    QGroupBox* FrmRestore = nullptr;
    QListWidget* LbDatabase = nullptr;
    QPushButton* Comrestore = nullptr;
    QPushButton* CmdCancel = nullptr;
    QStatusBar* Sb = nullptr;

    // ---- handlers -----------------------------------------------------------
    void Form_Load();
    void Fill_Database_Combo();
    void Cmbdatabases_Click();
    void CmdRepair_Click();
    void CmdCompact_Click();
    void CmdRestore_Click();
    void Comrestore_Click();
    void CmdCancel_Click();
    void CmdRemove_Click();
    void CmdBrowseCancel_Click();
    void Sel_Exit_Click();
    void Exitprogram_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // CurrentDatabase := the chosen type trimmed of blanks; returns it.
    QString chosenType();
    void setStripEnabled(bool enabled);
    void status(const QString& text);
    // status(), for as long as the window is there.
    DatabaseUtil::StatusFn statusLine();
    QList<DatabaseUtil::RestoreEntry> restoreEntries_;
};

}  // namespace vantor::admin
