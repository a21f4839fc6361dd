#pragma once
// File, folder, colour, font and printer dialogs. Every such dialog of the program
// goes through the installed DialogService (cCommonDialog is built on it) so
// that tests can script the answers. Each call returns nullopt when the user
// cancels.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vantor::ui {

struct FileDialogRequest {
    QString title;
    QString initialDir;
    QString fileName;          // initial name, may be a full path
    QStringList filters;       // Qt name filters, e.g. "Word Documents (*.doc)"
    int filterIndex = 0;       // 0-based entry of `filters` shown first
    QString defaultSuffix;     // added to a typed name without one (no dot)
    bool fileMustExist = false;    // open
    bool multiSelect = false;      // open
    bool readOnlyChecked = false;  // open (kept for callers; Qt shows no read-only box)
    bool hideReadOnly = false;     // open
    bool overwritePrompt = false;  // save
    QWidget* parent = nullptr;
};

struct FileDialogResult {
    QStringList files;   // full paths; one unless multiSelect
    int filterIndex = 0; // 0-based entry chosen
};

// A folder dialog: existing folders only, no files shown.
struct FolderDialogRequest {
    QString title;
    QString initialDir;        // empty: the current folder
    QWidget* parent = nullptr;
};

struct ColorDialogRequest {
    QString title;
    QColor initial;
    bool anyColor = false;       // otherwise solid colours only (no effect in Qt)
    bool customOpen = false;     // custom-colour part starts open
    bool preventCustom = false;  // custom-colour part cannot be opened
    QList<QColor>* customColors = nullptr;  // the 16 custom colours, in and out
    QWidget* parent = nullptr;
};

struct FontDialogRequest {
    QString title;
    QFont initial;
    QColor color;       // invalid: no colour choice
    int minSize = 0;    // points, 0 = no limit
    int maxSize = 0;
    QWidget* parent = nullptr;
};

struct FontDialogResult {
    QFont font;
    QColor color;
};

// What the print dialog chose, and what the caller starts it from.
struct PrinterChoice {
    QString printerName;       // empty: the default printer
    QString driverName;
    QString outputPort;        // output file when printing to a file
    int copies = 1;
    bool collate = false;
    bool printToFile = false;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId paperSize = QPageSize::A4;
    int printQuality = 0;      // dpi, 0 = the printer's own
    enum class Range { All, Pages, Selection } range = Range::All;
    int fromPage = 0;
    int toPage = 0;
};

struct PrinterDialogRequest {
    QString title;              // the print dialog shows no title; kept for callers
    PrinterChoice initial;
    bool pageNumbersEnabled = false;
    bool selectionEnabled = false;
    bool printToFileShown = true;
    bool printToFileEnabled = true;
    int minPage = 1;
    int maxPage = 0xFFFF;
    QWidget* parent = nullptr;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    virtual std::optional<FileDialogResult> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<FileDialogResult> saveFile(const FileDialogRequest& request) = 0;
    // The absolute path of the chosen folder.
    virtual std::optional<QString> chooseFolder(const FolderDialogRequest& request) = 0;
    virtual std::optional<QColor> chooseColor(const ColorDialogRequest& request) = 0;
    virtual std::optional<FontDialogResult> chooseFont(const FontDialogRequest& request) = 0;
    virtual std::optional<PrinterChoice> choosePrinter(const PrinterDialogRequest& request) = 0;

    // The installed service (the Qt one when none was installed).
    static DialogService& instance();
    // Install `service` (nullptr: the Qt one); returns what was installed before.
    static DialogService* install(DialogService* service);
};

// QFileDialog (files and folders), QColorDialog, QFontDialog and QPrintDialog,
// each opened over the request's parent; a request without one gets the
// modal or active window in use (when enabled) as its owner.
class QtDialogService : public DialogService {
public:
    std::optional<FileDialogResult> openFile(const FileDialogRequest& request) override;
    std::optional<FileDialogResult> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const FolderDialogRequest& request) override;
    std::optional<QColor> chooseColor(const ColorDialogRequest& request) override;
    std::optional<FontDialogResult> chooseFont(const FontDialogRequest& request) override;
    std::optional<PrinterChoice> choosePrinter(const PrinterDialogRequest& request) override;
};

}  // namespace vantor::ui
