#pragma once
// "Import/Export Database(s)": copies the registered types' database files
// to the root of a chosen drive (export) or back from one (import). The
// caller closes the open database before and opens it again after.
//
// Each drive list offers the drives of ImportExport::Available_Drives and a
// last entry "Other Folder..." that asks for a folder through the dialog
// service. Nothing is selected at first.
//
// Shown through the window launcher under "FmImpExp" (see registerWindow).
// The logic is in shell/ImportExport.h.

#include "admin/ImportExport.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vantor::admin {

class FmImpExp : public QDialog {
    Q_OBJECT
public:
    explicit FmImpExp(QWidget* parent = nullptr);

    static constexpr int DesignWidth = 6030;   // twips
    static constexpr int DesignHeight = 4335;  // twips

    // Registers the window with the window launcher under "FmImpExp".
    static void registerWindow();

    // Fills a drive list: the drives of ImportExport::Available_Drives, each
    // standing for its root folder, then "Other Folder..."; nothing selected.
    static void Fill_Drives(QComboBox* drives);
    // The folder entry `index` stands for; empty for "Other Folder..." or no entry.
    static QString Entry_Root(const QComboBox* drives, int index);
    static bool Is_Other_Folder(const QComboBox* drives, int index);
    // The folder the drive list's selection stands for; empty when nothing
    // (or "Other Folder...") is selected.
    static QString Selected_Root(const QComboBox* drives);
    // Adds a drive entry (before "Other Folder...") and selects it; an entry
    // for the same folder is selected instead of added twice.
    static void Add_Drive(QComboBox* drives, const QString& text, const QString& root);

    void cmdexport_Click();
    void cmdimport_Click();

    // ---- controls -----------------------------------------------------------
    QLabel* lblInfo = nullptr;
    QGroupBox* FraExport = nullptr;
    QLabel* lblExport = nullptr;
    QComboBox* drvexp = nullptr;
    QPushButton* cmdexport = nullptr;
    QGroupBox* FraImport = nullptr;
    QLabel* lblImport = nullptr;
    QComboBox* drvimp = nullptr;
    QPushButton* cmdimport = nullptr;

private:
    void driveChosen(QComboBox* drives, bool forExport);
    // A job's line ("Exporting Databases: 40% (Esc stops)") in the title;
    // empty gives the title back.
    void showJobLine(const QString& line);
    using Transfer = void (*)(const QString&, const QStringList&, const QString&, QWidget*,
                              const ImportExport::StatusFn&, const ImportExport::Ended&);
    void runTransfer(Transfer transfer, const QString& root);
};

}  // namespace vantor::admin
