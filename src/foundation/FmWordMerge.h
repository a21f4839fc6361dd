#pragma once
// The Word command layer and its "Word Merge" window. A merge drives it
// command by command:
//
//   FmWordMerge merge(this);          // loaded, not shown
//   merge.ProcessAction(1);           // template dialog, then "Set" and "Open"
//   if (app().WordTemplate.isEmpty()) return;            // cancelled
//   QString cmd = "Replace", header = "Gen1.Name", value = sireName;
//   bool found = false;
//   FmWordMerge::Word_Function(cmd, header, value, found);  // one occurrence
//   ...
//   merge.ProcessAction(2);           // print, save or view; returns on "E&xit"
//   cmd = "Quit"; if (FmWordMerge::Word_Function(cmd, header, value, found)) { cmd = "Unset"; ... }
//
// The commands work on .docx documents in this process (DocxDocument):
// "Set" starts a session, "Open" reads WordTemplate (a .doc, .odt or .rtf
// template is converted by LibreOffice first, as a job: see TemplateWait),
// "Find", "Replace" and "Image" work on the document in memory (the
// template file is never written),
// "Save" writes the chosen format (.docx itself; .doc, .odt, .rtf and .pdf
// through LibreOffice), "Print" prints through LibreOffice, "Activate" opens
// a copy with the desktop's program for .docx (or asks where to save it),
// each wait on LibreOffice or on the desktop's answer a job of the merge
// window the command came from (its line shows in the window, Esc and its
// close stop it; the command returns once the job has started, and what it
// has to say comes when the job has ended),
// "Quit" drops the document, "Unset" ends the session, "Exists" is true.
// Command names are compared exactly; any other name does nothing and
// returns true. Failures show one message each (title "Word Error" when the
// session has ended, "Word Application Error" otherwise; "Quit" and
// "Exists" fail silently) and return false, leaving Found as it was.
//
// Placeholders match whole tokens, in any letter case; "Replace" with an
// empty value puts a single space (and the caller's value becomes " ").
// "Image" sets Found when a text box starting with the placeholder was
// there: filled with the picture, or emptied when the path is empty, or
// deleted when the picture cannot be read.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPushButton;
class QFrame;
class QLabel;

namespace vantor {

namespace office {
class DocxDocument;
}

class FmWordMerge;

// How the "Open" of a template LibreOffice converts first (.doc, .odt,
// .rtf) waits: as a job of `window` (null: of no window), whose line
// "Converting with LibreOffice... (Esc stops)" goes to `show` ("" once the
// job has ended). The command returns once the job has started; the
// document is read beside the windows' thread too, and `opened` runs on the
// windows' thread when the job has ended: true with the document open,
// false after a failure (its message shown) or a stop (nothing said). It is
// let go unrun when the window has gone by then or the program is ending.
// A .docx template is read at once and none of this is used.
struct TemplateWait {
    QPointer<QWidget> window;
    std::function<void(const QString& line)> show;
    std::function<void(bool opened)> opened;
};

// What the layer holds between commands; it outlives the window.
struct WordLayerState {
    bool WordApp = false;                         // a session is running
    // The opened template. Shared with a job that writes the merged
    // document beside the windows' thread, which keeps it until it ends.
    std::shared_ptr<office::DocxDocument> WordDoc;
    QString SaveFilter;
    QStringList SaveFormats;  // 1-based: entry n belongs to the n-th filter pair
    bool FilterBuilt = false;
    QString SavePath;
    int SaveFilterIndex = 1;
    // The merge window a command came from: its jobs belong to it.
    QPointer<FmWordMerge> Window;
    // Taken (and emptied) by the next "Open".
    TemplateWait OpenWait;
    // An "Open" has returned with its template's conversion under way.
    bool Converting = false;
    // Counts the sessions "Set" started: a conversion's document goes only
    // into the session that asked for it.
    quint64 Session = 0;
    WordLayerState();
    ~WordLayerState();
};
WordLayerState& wordLayer();

class FmWordMerge : public QDialog {
    Q_OBJECT
public:
    explicit FmWordMerge(QWidget* parent = nullptr);
    ~FmWordMerge() override;

    static bool Word_Function(QString& WFunction, QString& WHeader, QString& WData, bool& Found);
    // Convenience for callers with values at hand.
    static bool Word_Function(const QString& WFunction, const QString& WHeader = {}, const QString& WData = {});

    // 1: choose the template; 2: show the window modally; other: nothing.
    void ProcessAction(quint8 PAction);
    // The template the dialog offers when none has been chosen yet.
    QString DefaultTemplate;

    void CmdPrint_Click();
    void CmdSave_Click();
    void CmdWord_Click();
    void CmdCancel_Click();
    static void Build_Save_Filter();

    QPushButton* CmdPrint = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdWord = nullptr;
    QPushButton* CmdCancel = nullptr;
    QFrame* Line1 = nullptr;
    // The line of a job under way (a conversion), below the buttons; the
    // window grows to show it and shrinks back when it ends.
    QLabel* waitingLine = nullptr;
    // Shows `text` as that line; empty hides it.
    void showWaiting(const QString& text);

    // Registers the window with the window launcher under "FmWordMerge".
    static void registerWindow();
};

// Where a save writes and in which type. `formats` holds the offered types'
// extensions, 1-based (entry 0 unused), `filterIndex` the type chosen in the
// dialog. A typed extension that names an offered type (in any letter case)
// chooses that type; any other name gets the chosen type's extension added,
// so the file written is always of the type its extension names.
struct SaveTarget {
    QString path;
    int filterIndex = 1;
};
SaveTarget Save_Target(const QString& typed, int filterIndex, const QStringList& formats);

// True when LibreOffice is there for the other formats and for printing
// (what the options window's Word Merge tab reports).
bool wordConversionAvailable();

}  // namespace vantor
