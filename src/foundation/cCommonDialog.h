#pragma once
// The common dialog component: the caller makes one instance, sets the
// properties the dialog needs, calls one Show operation, reads the result
// properties and drops the instance.
//
//   cCommonDialog dlg;
//   dlg.DialogTitle = "Open Word Template";
//   dlg.CancelError = true;
//   dlg.hwnd = this;
//   dlg.flags = 6156;
//   dlg.Filter = "Word Documents (*.doc)|*.doc|All Files (*.*)|*.*|";
//   try { dlg.ShowOpen(); use(dlg.Filename); } catch (const VbError&) { /* not chosen */ }
//
// The dialogs themselves come from ui::DialogService, the help pages from
// ui::HelpService. A dialog that ends without OK raises VbError 20001
// "User selected cancel." when CancelError is set, and returns quietly
// otherwise.

#include "platform/ui/DialogService.h"
#include "platform/ui/VbError.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace vantor {

class cCommonDialog {
public:
    // Option bits of `flags`.
    enum : std::int32_t {
        cdlOFNReadOnly = 0x1,
        cdlOFNOverwritePrompt = 0x2,
        cdlOFNHideReadOnly = 0x4,
        cdlOFNEnableTemplate = 0x40,
        cdlOFNAllowMultiselect = 0x200,
        cdlOFNFileMustExist = 0x1000,
        cdlCCFullOpen = 0x2,
        cdlCCPreventFullOpen = 0x4,
        cdlCCAnyColor = 0x100,
        cdlPDPageNums = 0x2,
        cdlPDNoSelection = 0x4,
        cdlPDCollate = 0x10,
        cdlPDPrintToFile = 0x20,
        cdlPDNoWarning = 0x80,
        cdlPDDisablePrintToFile = 0x80000,
        cdlPDHidePrintToFile = 0x100000,
        cdlCFEffects = 0x100,
        cdlCFLimitSize = 0x2000,
    };
    // Help commands of ShowHelp.
    enum : std::int32_t {
        cdlHelpContext = 1,
        cdlHelpIndex = 3,
        cdlHelpSetContents = 5,
        cdlHelpContextPopup = 8,
        cdlHelpFinder = 11,  // contents and index
        cdlHelpPartialKey = 0x105,
        cdlHelpMultiKey = 0x201,
        cdlHelpSetWinPos = 0x203,
    };
    static constexpr int cdlCancel = 20001;
    static constexpr int cdlInvalidHelpCommand = 13705;
    static constexpr int cdlDialogFailure = 13450;

    cCommonDialog();

    // Properties (read and written directly).
    bool CancelError = false;
    QString Filter;            // "desc|pattern|desc|pattern|"; after OK the chosen "desc\0pattern"
    std::int32_t FilterIndex = 1;  // 1-based; after OK the entry chosen
    QString Filename;          // after OK the chosen path (multiple selection: see ParseMultiFileName)
    std::int32_t Color = 0;    // colour as the program stores it (0x00BBGGRR, or a system colour 0x800000nn)
    std::int32_t Copies = 0;
    std::int32_t flags = 0;
    QString DialogTitle;
    QString DefaultExt;        // ".Doc" or "Doc"
    QFont Font;
    std::int32_t FontColor = 0;
    std::int32_t FromPage = 0;
    std::int32_t ToPage = 0;
    QWidget* hwnd = nullptr;   // owner of the dialogs
    std::int32_t HelpCommand = 0;
    QString HelpContext;       // a help context number written as text
    QString HelpFile;
    QString HelpKey;           // stored only
    QString InitDir;
    std::int32_t Max = 0;      // font sizes offered, 0 = no limit
    std::int32_t Min = 0;
    std::int32_t MaxFileSize = 0;  // stored only
    ui::PrinterChoice* Object = nullptr;  // printer settings the print dialog's choices go to
    bool PrinterDefault = false;          // stored only
    QString FileTitle;         // after OK: the chosen file name without its folder
    bool HookDialog = false;   // stored only: the dialogs raise no notifications here

    // Font attributes (Font itself holds them).
    bool FontBold() const { return Font.bold(); }
    void setFontBold(bool v) { Font.setBold(v); }
    bool FontItalic() const { return Font.italic(); }
    void setFontItalic(bool v) { Font.setItalic(v); }
    bool FontUnderline() const { return Font.underline(); }
    void setFontUnderline(bool v) { Font.setUnderline(v); }
    bool FontStrikethru() const { return Font.strikeOut(); }
    void setFontStrikethru(bool v) { Font.setStrikeOut(v); }
    QString FontName() const { return Font.family(); }
    void setFontName(const QString& v) { Font.setFamily(v); }
    std::int32_t FontSize() const;
    void setFontSize(std::int32_t points);

    // The printer chosen in the last print dialog of this instance.
    QString PrinterName() const { return printerName_; }
    QString PrinterDriver() const { return printerDriver_; }
    QString PrinterOutputPort() const { return printerPort_; }

    // The colour dialog's sixteen custom colours (0..15); -1 outside them.
    std::int32_t CustomColor(int index);
    void setCustomColor(int index, std::int32_t colour);

    // The dialogs. Each raises VbError when not ended with OK (see above).
    void ShowOpen();
    void ShowSave();
    void ShowColor();
    void ShowFont();
    void ShowPrinter();
    void ShowHelp();

    // Split Filename after a multiple-selection open into the folder and the
    // file names; count is raised by the number of files found.
    void ParseMultiFileName(QString& dir, QStringList& files, int& count) const;

    // Centre `dialog` on `centreOn` (or the screen's work area when null).
    static void CentreDialog(QWidget* dialog, QWidget* centreOn = nullptr);

    // Conversions used by the component (public for callers that store colours).
    // The filter entries as Qt name filters; one per description|pattern pair.
    static QStringList toQtFilters(const QString& filter);
    // Entry `index` (1-based) as "description\0pattern"; empty when there is none.
    static QString filterItem(const QString& filter, int index);
    static QColor toQColor(std::int32_t colour);  // invalid for -1
    static std::int32_t fromQColor(const QColor& colour);

private:
    [[noreturn]] void raiseCancel() const;
    void dialogEnded() const;  // what a dialog without OK does
    // The request both file dialogs start from: title, folder, name, filters,
    // the chosen filter and the default extension of the properties.
    ui::FileDialogRequest fileRequest() const;
    // A file dialog closed without a file: the name, title, filter, flags
    // and filter index cleared, then dialogEnded().
    void fileDialogCancelled();
    static QString errorSource();
    static QStringList filterParts(const QString& filter);

    bool fileDialog_ = false;
    QString printerName_, printerDriver_, printerPort_;
    std::optional<std::array<std::int32_t, 16>> customColours_;
};

// The folder the program's save dialogs start in: the user's documents
// folder (the home folder when there is none), never the program's own.
QString Documents_Folder();

}  // namespace vantor
