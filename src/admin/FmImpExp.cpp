/*
 * Builds the import/export window from two matching frames, one for export and one for import,
 * each holding a drive list and a button. The drive lists are filled through Fill_Drives, with
 * item data under two roles: the root folder, and a flag marking the "Other Folder..." entry.
 * Picking that entry asks for a folder and inserts it just before itself. A button passes the
 * list's selected root to runTransfer, which calls the matching ImportExport function with the
 * registered database list and the data folder. Progress lines go into the title, and a finished
 * transfer closes the window through accept().
 */
#include "admin/FmImpExp.h"

#include "foundation/AppState.h"
#include "foundation/FormLayout.h"
#include "platform/os/Folders.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/ImportExport.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace vantor::admin {

namespace {

using form::px;
using form::twips;
using form::sansSerif;

// One caption serves as the window title, as the launcher's caption in registerWindow, and as the
// base that showJobLine adds a job line to.
const QString kCaption = QStringLiteral("Import/Export Database(s)");
// QComboBox::addItem(text, data) stores its data under Qt::UserRole, so each drive entry's root
// folder lands in this role; the "Other Folder..." entry is added without data.
constexpr int kRootRole = Qt::UserRole;
// Only the "Other Folder..." entry gets true under this role; every other entry reads as false.
constexpr int kOtherRole = Qt::UserRole + 1;

// An empty DataFolder in the app state falls back to the operating system's data folder.
QString dataFolder()
{
    const QString folder = app().DataFolder;
    return folder.isEmpty() ? os::dataFolder() : folder;
}

}  // namespace

FmImpExp::FmImpExp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmImpExp"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(false);
    setFont(sansSerif(8.25));
    setFixedSize(px(DesignWidth), px(DesignHeight));

    lblInfo = new QLabel(
        QStringLiteral("Use this facility when transferring Vantor to a new computer. You will need a device to "
                       "transfer the database(s) to that can be allocated a drive letter (for example a USB data "
                       "stick, a CD/RW, an SD card, a common network drive, etc). This device must be compatible "
                       "with both the old and new computer."),
        this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(sansSerif(8.25, true));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setGeometry(twips(120, 120, 5790, 1335));

    // Everything that differs between the export and import frames: where to store each new
    // control, its object name and caption, the frame's top in twips, and whether the frame
    // exports.
    struct Part {
        QGroupBox** frame;
        QLabel** text;
        QComboBox** drives;
        QPushButton** button;
        const char* frameName;
        QString frameCaption;
        const char* textName;
        QString textCaption;
        const char* drivesName;
        const char* buttonName;
        QString buttonCaption;
        int top;
        bool forExport;
    };
    const Part parts[2] = {
        {&FraExport, &lblExport, &drvexp, &cmdexport, "FraExport", QStringLiteral("Export Data From This Computer"),
         "lblExport", QStringLiteral("Select the device you want to copy the database(s) to:"), "drvexp",
         "cmdexport", QStringLiteral("&Export"), 1500, true},
        {&FraImport, &lblImport, &drvimp, &cmdimport, "FraImport", QStringLiteral("Import Data To This Computer"),
         "lblImport", QStringLiteral("Select the device the database(s) are to be imported from: "), "drvimp",
         "cmdimport", QStringLiteral("&Import"), 2940, false},
    };
    // Both frames are built by the same steps, so their inner controls sit at the same offsets
    // inside each frame.
    for (const Part& p : parts) {
        auto* frame = new QGroupBox(p.frameCaption, this);
        frame->setObjectName(QString::fromLatin1(p.frameName));
        frame->setGeometry(twips(120, p.top, 5790, 1335));
        *p.frame = frame;

        auto* text = new QLabel(p.textCaption, frame);
        text->setObjectName(QString::fromLatin1(p.textName));
        text->setGeometry(twips(150, 300, 5490, 255));
        *p.text = text;

        auto* drives = new QComboBox(frame);
        drives->setObjectName(QString::fromLatin1(p.drivesName));
        drives->setGeometry(twips(150, 660, 3975, 330));
        drives->setPlaceholderText(QStringLiteral("(no device selected)"));
        *p.drives = drives;
        // Filled at construction and left with nothing selected, so Selected_Root returns empty
        // until the user picks an entry.
        Fill_Drives(drives);
        const bool forExport = p.forExport;
        // activated fires only on a user's choice, not on setCurrentIndex, so the selection
        // Add_Drive makes does not re-enter driveChosen.
        connect(drives, &QComboBox::activated, this, [this, drives, forExport](int) { driveChosen(drives, forExport); });

        auto* button = new QPushButton(p.buttonCaption, frame);
        button->setObjectName(QString::fromLatin1(p.buttonName));
        // Keeps either button from turning into the dialog's default button when it gets focus.
        button->setAutoDefault(false);
        button->setGeometry(twips(4365, 570, 1275, 495));
        *p.button = button;
    }
    // Connected after the loop, by which time the Part table has filled cmdexport and cmdimport.
    connect(cmdexport, &QPushButton::clicked, this, &FmImpExp::cmdexport_Click);
    connect(cmdimport, &QPushButton::clicked, this, &FmImpExp::cmdimport_Click);
}

void FmImpExp::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmImpExp"), kCaption,
                            [](QWidget* parent) -> QDialog* { return new FmImpExp(parent); });
}

void FmImpExp::Fill_Drives(QComboBox* drives)
{
    // Clearing first lets the function refill a list; FmOptions also uses it for its backup drive
    // list.
    drives->clear();
    for (const ImportExport::Drive& d : ImportExport::Available_Drives())
        drives->addItem(d.text, d.root);
    drives->addItem(QStringLiteral("Other Folder..."));
    drives->setItemData(drives->count() - 1, true, kOtherRole);
    // Index -1 leaves the placeholder "(no device selected)" showing.
    drives->setCurrentIndex(-1);
}

QString FmImpExp::Entry_Root(const QComboBox* drives, int index)
{
    // An out-of-range index, including -1, and the "Other Folder..." entry all give an empty root.
    if (index < 0 || index >= drives->count() || Is_Other_Folder(drives, index))
        return {};
    return drives->itemData(index, kRootRole).toString();
}

bool FmImpExp::Is_Other_Folder(const QComboBox* drives, int index)
{
    // -1 (nothing selected) is never taken for the "Other Folder..." entry.
    return index >= 0 && drives->itemData(index, kOtherRole).toBool();
}

QString FmImpExp::Selected_Root(const QComboBox* drives) { return Entry_Root(drives, drives->currentIndex()); }

void FmImpExp::Add_Drive(QComboBox* drives, const QString& text, const QString& root)
{
    // Roots are compared by exact value, so choosing the same folder twice selects the first entry
    // again instead of adding a second one.
    const int existing = drives->findData(root, kRootRole);
    if (existing >= 0) {
        drives->setCurrentIndex(existing);
        return;
    }
    // The new entry goes in at the position of the flagged entry. Example: with drives at 0 and 1
    // and "Other Folder..." at 2, a new folder is inserted at 2 and "Other Folder..." moves to 3.
    // With no flagged entry it is added at the end.
    int at = drives->count();
    for (int i = 0; i < drives->count(); ++i)
        if (drives->itemData(i, kOtherRole).toBool())
            at = i;
    drives->insertItem(at, text, root);
    drives->setCurrentIndex(at);
}

void FmImpExp::driveChosen(QComboBox* drives, bool forExport)
{
    // An ordinary drive entry needs nothing more; its selection is already what Selected_Root
    // reads.
    if (!Is_Other_Folder(drives, drives->currentIndex()))
        return;
    const auto folder = ImportExport::Choose_Folder(forExport, this);
    if (!folder) {
        // A cancelled choice clears the selection, so "Other Folder..." is not left showing as if
        // it were a device.
        drives->setCurrentIndex(-1);
        return;
    }
    Add_Drive(drives, ImportExport::Drive_Text(*folder, QString()), *folder);
}

void FmImpExp::showJobLine(const QString& line)
{
    // Example: the line "Exporting Databases: 40% (Esc stops)" gives the title "Import/Export
    // Database(s) - Exporting Databases: 40% (Esc stops)".
    setWindowTitle(line.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + line);
}

// With nothing chosen, Selected_Root passes an empty root to the transfer.
void FmImpExp::cmdexport_Click() { runTransfer(&ImportExport::Export_Databases, Selected_Root(drvexp)); }

void FmImpExp::cmdimport_Click() { runTransfer(&ImportExport::Import_Databases, Selected_Root(drvimp)); }

// Starts the export or import; the window shows its line meanwhile and
// closes once the databases have gone across.
void FmImpExp::runTransfer(Transfer transfer, const QString& root)
{
    // The callbacks hold a QPointer that becomes null if the window is deleted, so calls arriving
    // after that touch nothing.
    QPointer<FmImpExp> self(this);
    transfer(
        root, app().DatabaseList, dataFolder(), this,
        [self](const QString& line) {
            if (self)
                self->showJobLine(line);
        },
        [self](bool done) {
            // Only a transfer that reports done closes the window; false leaves it open so the
            // user can try again.
            if (self && done)
                self->accept();
        });
}

}  // namespace vantor::admin
