#include "foundation/FmWordMerge.h"

#include "foundation/AppState.h"
#include "foundation/MStockPrint.h"
#include "foundation/cCommonDialog.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/ZipPackage.h"
#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/VbError.h"
#include "platform/ui/WindowLauncher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantor {

namespace {

// Error numbers shown in the layer's messages (the run-time error numbers
// of the same kinds of failure).
constexpr int kNoDocument = 91;
constexpr int kFileNotFound = 53;
constexpr int kFileAccess = 75;
constexpr int kNoConverter = 429;

struct CommandError {
    int number;
    QString description;
};

// The session has ended: what Word reports when its process is gone.
struct SessionClosed {};

QString privateFolder(const QString& purpose)
{
    const QString folder = os::privateTempFolder(purpose);
    if (folder.isEmpty())
        throw CommandError{kFileAccess, QStringLiteral("No private folder for the document could be made.")};
    return folder;
}

office::DocxDocument& documentOf(WordLayerState& s)
{
    if (!s.WordApp)
        throw SessionClosed{};
    if (!s.WordDoc)
        throw CommandError{kNoDocument, QStringLiteral("No document is open.")};
    return *s.WordDoc;
}

// The message a failed command shows.
void showCommandError(const QString& cmd, const CommandError& e)
{
    ui::MsgBox(QStringLiteral("An Error occurred contacting Word during: ") + cmd + QStringLiteral("\r\nError : ") +
                   QString::number(e.number) + QStringLiteral("\r\n") + e.description,
               ui::vbOKOnly | ui::vbCritical, QStringLiteral("Word Application Error"));
}

void showSessionClosed(const QString& cmd)
{
    ui::MsgBox(QStringLiteral("Word has been closed - you cannot ") + cmd, ui::vbOKOnly | ui::vbInformation,
               QStringLiteral("Word Error"));
}

// Runs `step` of the command `cmd`, showing its failure; false when it failed.
bool guarded(const QString& cmd, const std::function<void()>& step)
{
    try {
        step();
    } catch (const SessionClosed&) {
        showSessionClosed(cmd);
        return false;
    } catch (const CommandError& e) {
        showCommandError(cmd, e);
        return false;
    }
    return true;
}

// A wait on another program (LibreOffice, the desktop's question for the
// program of a type) beside the windows' thread: what `work` returns, a
// failure or none, once it is over.
using Waiting = std::function<std::optional<CommandError>(const std::atomic<bool>& stop)>;

// The window a wait is a job of, and where its line goes ("" once it has
// ended).
struct Waiter {
    QPointer<QWidget> window;
    std::function<void(const QString& line)> show;
};

// The merge window the command came from, its line below its buttons.
Waiter mergeWindow()
{
    QPointer<FmWordMerge> window = wordLayer().Window;
    return {window.data(), [window](const QString& line) {
                if (window)
                    window->showWaiting(line);
            }};
}

// Runs `work` as a job of `where`'s window: the window stays painted and
// shows `caption`; Esc, its close and the program's end stop the wait (a
// stop says nothing: what the command would have written stays as it was).
// A failure shows the command's message. `then` goes on on the windows'
// thread, told whether the work was done (false after a failure or a
// stop). `keep` (the merged document's folder) stays until the job has
// ended.
void startWaiting(const Waiter& where, const QString& cmd, const QString& caption, Waiting work,
                  std::function<void(bool done)> then = {}, std::shared_ptr<QTemporaryDir> keep = {})
{
    QPointer<QWidget> window = where.window;
    ui::JobSpec spec;
    spec.window = window;
    spec.caption = caption;
    spec.show = [show = where.show, caption](const QString&) {
        if (show)
            show(caption + QStringLiteral(" (Esc stops)"));
    };
    auto failure = std::make_shared<std::optional<CommandError>>();
    const bool started = ui::StartJob(
        spec, [work = std::move(work), failure](ui::JobControl& job) { *failure = work(job.stopFlag()); },
        [cmd, show = where.show, failure, then = std::move(then), keep](ui::JobOutcome end, const QString& error) {
            if (show)
                show(QString());
            bool done = false;
            switch (end) {
            case ui::JobOutcome::Stopped:
                break;
            case ui::JobOutcome::Failed:
                showCommandError(cmd, CommandError{kFileAccess, error});
                break;
            case ui::JobOutcome::Finished:
                if (*failure)
                    showCommandError(cmd, **failure);
                else
                    done = true;
                break;
            }
            if (then)
                then(done);
        });
    if (!started)
        throw CommandError{kFileAccess, QStringLiteral("The window is still busy with other work.")};
    // The file dialog the command asked through has just closed, and the
    // window manager need not give the keyboard back to a window that is
    // busy by then: the window asks for it, so that Esc reaches the job.
    if (window && window->isVisible())
        window->activateWindow();
}

// The merged document for LibreOffice: its own private folder, made here
// and kept until the job has ended, and the document, held by the job,
// which writes it there beside the windows' thread.
struct MergedCopy {
    std::shared_ptr<QTemporaryDir> folder;
    std::shared_ptr<const office::DocxDocument> document;
    QString path;

    // Written on the job's worker: the failure, or none.
    std::optional<CommandError> write() const
    {
        QString error;
        if (!document->save(path, &error))
            return CommandError{kFileAccess, error};
        return std::nullopt;
    }
};

MergedCopy mergedCopy(WordLayerState& s, const QString& name)
{
    documentOf(s);
    MergedCopy copy;
    copy.folder = std::make_shared<QTemporaryDir>(privateFolder(QStringLiteral("Merge")) + QStringLiteral("/XXXXXX"));
    if (!copy.folder->isValid())
        throw CommandError{kFileAccess, QStringLiteral("No private folder for the document could be made.")};
    copy.document = s.WordDoc;
    copy.path = QDir(copy.folder->path()).filePath(name);
    return copy;
}

const QString& convertingCaption()
{
    static const QString caption = QStringLiteral("Converting with LibreOffice...");
    return caption;
}

// The template chosen: a .docx one is read at once; a .doc, .odt or .rtf
// one is converted by LibreOffice into a folder of its own and read there,
// both beside the windows' thread as a job (s.OpenWait), and the folder
// removed as soon as the document is read, or the job stopped or failed.
void openTemplate(WordLayerState& s)
{
    const TemplateWait wait = std::exchange(s.OpenWait, {});
    if (!s.WordApp)
        throw SessionClosed{};
    const QString path = app().WordTemplate;
    // Only a regular file is taken as a template (before any conversion
    // copies it): a pipe or a device would hang the program or never end.
    os::FileRefusal refusal;
    if (!os::isReadableRegularFile(path, office::ZipLimits{}.maxFile, &refusal)) {
        if (refusal.kind == os::FileRefusal::Missing)
            throw CommandError{kFileNotFound, QStringLiteral("The document \"%1\" cannot be found.").arg(path)};
        throw CommandError{kFileAccess, QStringLiteral("The document \"%1\" cannot be read: %2").arg(path, refusal.reason)};
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("doc") && suffix != QLatin1String("odt") && suffix != QLatin1String("rtf")) {
        auto doc = std::make_unique<office::DocxDocument>();
        QString error;
        if (!doc->open(path, &error))
            throw CommandError{kFileAccess, error};
        s.WordDoc = std::move(doc);
        return;
    }
    if (!office::LibreOffice::available())
        throw CommandError{kNoConverter,
                           QStringLiteral("LibreOffice is needed to read a .%1 template and was not found.").arg(suffix)};
    auto folder = std::make_shared<QTemporaryDir>(privateFolder(QStringLiteral("Merge")) + QStringLiteral("/XXXXXX"));
    if (!folder->isValid())
        throw CommandError{kFileAccess, QStringLiteral("No private folder for the document could be made.")};
    auto read = std::make_shared<std::shared_ptr<office::DocxDocument>>();
    const quint64 session = s.Session;
    s.Converting = true;
    try {
        startWaiting(
            {wait.window, wait.show}, QStringLiteral("Open"), convertingCaption(),
            [path, folder, read](const std::atomic<bool>& stop) -> std::optional<CommandError> {
                const QString docx = QDir(folder->path()).filePath(QStringLiteral("template.docx"));
                QString error;
                std::optional<CommandError> failed;
                if (!office::LibreOffice::convert(path, QStringLiteral("docx"), docx, &error, 120000, &stop)) {
                    failed = CommandError{kFileAccess, error};
                } else {
                    auto doc = std::make_shared<office::DocxDocument>();
                    if (doc->open(docx, &error))
                        *read = std::move(doc);
                    else
                        failed = CommandError{kFileAccess, error};
                }
                // The document is read whole: its converted copy goes now.
                folder->remove();
                return failed;
            },
            [read, session, opened = wait.opened](bool done) {
                WordLayerState& layer = wordLayer();
                layer.Converting = false;
                // A session ended or started again meanwhile takes nothing.
                done = done && layer.WordApp && layer.Session == session && *read;
                if (done)
                    layer.WordDoc = *read;
                if (opened)
                    opened(done);
            });
    } catch (...) {
        s.Converting = false;
        throw;
    }
}

void saveDocument(WordLayerState& s)
{
    office::DocxDocument& doc = documentOf(s);
    const QString format = s.SaveFormats.value(s.SaveFilterIndex);
    if (format.isEmpty())
        throw CommandError{kFileAccess, QStringLiteral("The file type chosen cannot be saved.")};
    QString error;
    if (format == QLatin1String("docx")) {
        if (!doc.save(s.SavePath, &error))
            throw CommandError{kFileAccess, error};
        return;
    }
    const MergedCopy merged = mergedCopy(s, QStringLiteral("merged.docx"));
    startWaiting(
        mergeWindow(), QStringLiteral("Save"), convertingCaption(),
        [merged, format, target = s.SavePath](const std::atomic<bool>& stop) -> std::optional<CommandError> {
            if (std::optional<CommandError> failed = merged.write())
                return failed;
            QString why;
            if (!office::LibreOffice::convert(merged.path, format, target, &why, 120000, &stop))
                return CommandError{kNoConverter, why};
            return std::nullopt;
        },
        {}, merged.folder);
}

void printDocument(WordLayerState& s)
{
    documentOf(s);
    if (!office::LibreOffice::available())
        throw CommandError{kNoConverter, QStringLiteral("LibreOffice is needed to print and was not found.")};
    // Printed where every printout goes: into a PDF file when the printer
    // set-up chose one (asked for each printout, the last one proposed), or,
    // with no printer installed, into a PDF file the user is asked for
    // (declined: nothing printed, nothing to say).
    print::PrintSurface& printer = print::printer();
    QString pdf = printer.outputFile();
    if (!pdf.isEmpty()) {
        const std::optional<QString> chosen = print::choosePrintFile(pdf);
        if (!chosen)
            return;
        pdf = *chosen;
        // Proposed for the next printout (the set-up's file only changes
        // name: it cannot be refused).
        if (pdf != printer.outputFile())
            printer.selectDevice(QString(), pdf);
    } else if (!printer.hasDevice()) {
        const std::optional<QString> chosen = MStock::Choose_Printout_Pdf();
        if (!chosen)
            return;
        pdf = *chosen;
    }
    const MergedCopy merged = mergedCopy(s, QStringLiteral("Merged Document.docx"));
    startWaiting(
        mergeWindow(), QStringLiteral("Print"), convertingCaption(),
        [merged, pdf](const std::atomic<bool>& stop) -> std::optional<CommandError> {
            if (std::optional<CommandError> failed = merged.write())
                return failed;
            const QString docx = merged.path;
            QString why;
            const bool done = pdf.isEmpty()
                                  ? office::LibreOffice::print(docx, &why, 120000, &stop)
                                  : office::LibreOffice::convert(docx, QStringLiteral("pdf"), pdf, &why, 120000, &stop);
            if (!done)
                return CommandError{kNoConverter, why};
            return std::nullopt;
        },
        {}, merged.folder);
}

// No program for .docx here: the merged document is kept where the user
// says.
void saveActivated(const QString& path)
{
    office::DocxDocument& doc = documentOf(wordLayer());
    ui::FileDialogRequest ask;
    ask.title = QStringLiteral("Save Merged Document");
    ask.fileName = QStringLiteral("Merged Document.docx");
    ask.filters = {QStringLiteral("Word Document (*.docx)")};
    ask.defaultSuffix = QStringLiteral("docx");
    ask.overwritePrompt = true;
    const auto chosen = ui::DialogService::instance().saveFile(ask);
    QFile::remove(path);
    if (!chosen || chosen->files.isEmpty())
        return;
    QString error;
    if (!doc.save(chosen->files.first(), &error))
        throw CommandError{kFileAccess, error};
}

void activateDocument(WordLayerState& s)
{
    documentOf(s);
    const QString name =
        QStringLiteral("Merged %1.docx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz")));
    const QString path = QDir(privateFolder(QStringLiteral("Merged"))).filePath(name);
    std::shared_ptr<const office::DocxDocument> document = s.WordDoc;
    // The merged copy is written, and the desktop asked whether it has a
    // program for .docx (another program answers), beside the windows'
    // thread.
    auto canOpen = std::make_shared<bool>(false);
    const QString mime = QString::fromLatin1(ui::docxMimeType);
    const QString cmd = QStringLiteral("Activate");
    startWaiting(
        mergeWindow(), cmd, QStringLiteral("Looking for the program for Word documents..."),
        [document, path, canOpen, mime](const std::atomic<bool>& stop) -> std::optional<CommandError> {
            QString error;
            if (!document->save(path, &error))
                return CommandError{kFileAccess, error};
            *canOpen = ui::DocumentOpener::instance().canOpen(mime, &stop);
            if (stop)
                QFile::remove(path);
            return std::nullopt;
        },
        [canOpen, mime, path, cmd](bool done) {
            if (!done)
                return;
            if (*canOpen && ui::DocumentOpener::instance().open(path, mime))
                return;
            guarded(cmd, [path] { saveActivated(path); });
        });
}

bool samePath(const QString& a, const QString& b)
{
    auto canonical = [](const QString& p) {
        const QFileInfo f(p);
        const QString dir = QFileInfo(f.absolutePath()).canonicalFilePath();
        return (dir.isEmpty() ? f.absolutePath() : dir) + QLatin1Char('/') + f.fileName();
    };
    return canonical(a) == canonical(b);
}

}  // namespace

WordLayerState::WordLayerState() = default;
WordLayerState::~WordLayerState() = default;

WordLayerState& wordLayer()
{
    static WordLayerState state;
    return state;
}

bool wordConversionAvailable() { return office::LibreOffice::available(); }

SaveTarget Save_Target(const QString& typed, int filterIndex, const QStringList& formats)
{
    SaveTarget t{typed, filterIndex};
    const QString suffix = QFileInfo(typed).suffix();
    for (int i = 1; i < formats.size(); ++i)
        if (!suffix.isEmpty() && !formats[i].isEmpty() && suffix.compare(formats[i], Qt::CaseInsensitive) == 0) {
            t.filterIndex = i;
            return t;
        }
    const QString chosen = formats.value(filterIndex);
    if (!chosen.isEmpty()) {
        while (t.path.endsWith(QLatin1Char('.')))
            t.path.chop(1);
        t.path += QLatin1Char('.') + chosen;
    }
    return t;
}


bool FmWordMerge::Word_Function(QString& WFunction, QString& WHeader, QString& WData, bool& Found)
{
    WordLayerState& s = wordLayer();
    const QString cmd = WFunction;
    bool gone = false;  // "Quit" of a session already ended
    const bool ran = guarded(cmd, [&] {
        if (cmd == QLatin1String("Set")) {
            s.WordApp = true;
            s.WordDoc.reset();
            ++s.Session;
        } else if (cmd == QLatin1String("Open")) {
            openTemplate(s);
        } else if (cmd == QLatin1String("Find")) {
            Found = documentOf(s).find(WHeader);
        } else if (cmd == QLatin1String("Replace")) {
            office::DocxDocument& doc = documentOf(s);
            if (WData.isEmpty())
                WData = QStringLiteral(" ");
            Found = doc.replace(WHeader, WData);
        } else if (cmd == QLatin1String("Image")) {
            office::DocxDocument& doc = documentOf(s);
            Found = doc.image(WHeader, WData) != office::DocxDocument::ImageResult::NoBox;
        } else if (cmd == QLatin1String("Save")) {
            saveDocument(s);
        } else if (cmd == QLatin1String("Print")) {
            printDocument(s);
        } else if (cmd == QLatin1String("Activate")) {
            activateDocument(s);
        } else if (cmd == QLatin1String("Quit")) {
            if (!s.WordApp) {
                gone = true;  // already gone: nothing to say
                return;
            }
            s.WordApp = false;
            s.WordDoc.reset();
        } else if (cmd == QLatin1String("Unset")) {
            s.WordApp = false;
            s.WordDoc.reset();
            s.Converting = false;  // a conversion's document has no session to go to
        } else if (cmd == QLatin1String("Exists")) {
            // Built in: nothing to look for.
        }
    });
    return ran && !gone;
}

bool FmWordMerge::Word_Function(const QString& WFunction, const QString& WHeader, const QString& WData)
{
    QString f = WFunction, h = WHeader, d = WData;
    bool found = false;
    return Word_Function(f, h, d, found);
}

FmWordMerge::FmWordMerge(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmWordMerge"));
    setWindowTitle(QStringLiteral("Word Merge"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    setFont(font);
    // Wide enough for the title to show whole; the buttons stay centred.
    setFixedSize(std::max(2325 / 15, ui::titleBarWidth(windowTitle(), font)), 2085 / 15);
    const int left = (width() - 2175 / 15) / 2;
    auto button = [this, left](const QString& name, const QString& caption, int top) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(left, top / 15, 2175 / 15, 375 / 15);
        b->setAutoDefault(false);
        return b;
    };
    CmdPrint = button(QStringLiteral("CmdPrint"), QStringLiteral("&Print Merged File"), 120);
    CmdSave = button(QStringLiteral("CmdSave"), QStringLiteral("&Save Merged File"), 570);
    CmdWord = button(QStringLiteral("CmdWord"), QStringLiteral("View/Edit &Document"), 1020);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setGeometry(left, 1485 / 15, 2175 / 15, 2);
    CmdCancel = button(QStringLiteral("CmdCancel"), QStringLiteral("E&xit"), 1590);
    waitingLine = new QLabel(this);
    waitingLine->setObjectName(QStringLiteral("waitingLine"));
    waitingLine->setWordWrap(true);
    waitingLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    waitingLine->setVisible(false);
    connect(CmdPrint, &QPushButton::clicked, this, &FmWordMerge::CmdPrint_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FmWordMerge::CmdSave_Click);
    connect(CmdWord, &QPushButton::clicked, this, &FmWordMerge::CmdWord_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmWordMerge::CmdCancel_Click);
    wordLayer().FilterBuilt = false;  // each load builds the save types again
}

FmWordMerge::~FmWordMerge() { wordLayer().SaveFormats.clear(); }

void FmWordMerge::showWaiting(const QString& text)
{
    const int designed = 2085 / 15;
    if (text.isEmpty()) {
        waitingLine->setVisible(false);
        setFixedSize(width(), designed);
        return;
    }
    if (waitingLine->isVisible() && waitingLine->text() == text)
        return;
    const int left = CmdCancel->x();
    const int lineWidth = CmdCancel->width();
    waitingLine->setText(text);
    const int lineHeight = waitingLine->heightForWidth(lineWidth);
    waitingLine->setGeometry(left, designed - 4, lineWidth, lineHeight);
    setFixedSize(width(), designed + lineHeight + 2);
    waitingLine->setVisible(true);
}

void FmWordMerge::ProcessAction(quint8 PAction)
{
    if (PAction == 1) {
        cCommonDialog dlg;
        dlg.DialogTitle = QStringLiteral("Open Word Template");
        dlg.CancelError = true;
        dlg.hwnd = this;
        dlg.flags = 6156;
        dlg.Filter = QStringLiteral(
            "Word Documents (*.docx;*.doc)|*.docx;*.doc|OpenDocument Text (*.odt)|*.odt|"
            "Rich Text Format (*.rtf)|*.rtf|All Files (*.*)|*.*|");
        dlg.FilterIndex = 1;
        dlg.Filename = app().WordTemplate.isEmpty() ? DefaultTemplate : app().WordTemplate;
        try {
            dlg.ShowOpen();
        } catch (const VbError&) {
            app().WordTemplate.clear();  // cancelled
            return;
        }
        app().WordTemplate = dlg.Filename;
        if (!app().WordTemplate.isEmpty() && Word_Function(QStringLiteral("Set")))
            Word_Function(QStringLiteral("Open"));
    } else if (PAction == 2) {
        ui::ShowModal(QStringLiteral("FmWordMerge"), *this);
    }
}

void FmWordMerge::Build_Save_Filter()
{
    WordLayerState& s = wordLayer();
    s.SaveFormats = {QString(), QStringLiteral("docx")};
    s.SaveFilter = QStringLiteral("Word Document (*.docx)|*.docx");
    if (office::LibreOffice::available()) {
        const struct {
            const char* name;
            const char* ext;
        } converters[] = {{"Word 97-2003 Document", "doc"},
                          {"OpenDocument Text", "odt"},
                          {"Rich Text Format", "rtf"},
                          {"PDF Document", "pdf"}};
        for (const auto& c : converters) {
            s.SaveFormats << QString::fromLatin1(c.ext);
            s.SaveFilter += QStringLiteral("|%1 (*.%2)|*.%2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.ext));
        }
    }
    s.FilterBuilt = true;
}

void FmWordMerge::CmdPrint_Click()
{
    wordLayer().Window = this;
    Word_Function(QStringLiteral("Print"));
}

void FmWordMerge::CmdSave_Click()
{
    WordLayerState& s = wordLayer();
    if (!s.FilterBuilt)
        Build_Save_Filter();
    cCommonDialog dlg;
    dlg.DialogTitle = QStringLiteral("Save Merged Template");
    dlg.hwnd = this;
    dlg.Filter = s.SaveFilter;
    // No default extension here: the dialog would add .docx whatever type
    // was chosen. Save_Target gives a bare name its chosen type's extension.
    dlg.FilterIndex = 1;
    dlg.InitDir = Documents_Folder();
    dlg.CancelError = true;
    dlg.flags = 0x800E;
    try {
        dlg.ShowSave();
    } catch (const VbError&) {
        return;  // cancelled: the window stays
    }
    const SaveTarget target = Save_Target(dlg.Filename, dlg.FilterIndex, s.SaveFormats);
    // The dialog asked about the name as typed; a name that gained its
    // type's extension is asked about here.
    if (target.path != dlg.Filename && QFileInfo::exists(target.path) &&
        ui::MsgBox(QStringLiteral("%1 already exists.\r\nDo you want to replace it?")
                       .arg(QDir::toNativeSeparators(target.path)),
                   ui::vbYesNo | ui::vbExclamation, QStringLiteral("Save Merged Template")) != ui::vbYes)
        return;
    s.SavePath = target.path;
    s.SaveFilterIndex = target.filterIndex;
    if (samePath(s.SavePath, app().WordTemplate)) {
        ui::MsgBox(QStringLiteral("You cannot overwrite the template file"), ui::vbOKOnly | ui::vbCritical,
                   QStringLiteral("File not saved"));
        return;
    }
    s.Window = this;
    Word_Function(QStringLiteral("Save"));
}

void FmWordMerge::CmdWord_Click()
{
    wordLayer().Window = this;
    Word_Function(QStringLiteral("Activate"));
}

void FmWordMerge::CmdCancel_Click() { accept(); }

void FmWordMerge::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmWordMerge"), QStringLiteral("Word Merge"),
                            [](QWidget* parent) { return new FmWordMerge(parent); });
}

}  // namespace vantor
