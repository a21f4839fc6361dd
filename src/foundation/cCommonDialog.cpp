/*
 * Carries a common-dialog object's settings (title, file name, filter, flags, colour, font, page
 * range, help file) into requests for the dialog service, then writes the user's answers back into
 * the same fields. Each Show method reads its flag bits into a request and calls the service. On
 * an answer it replaces flags with the bits it reports; on a cancel it calls dialogEnded, which
 * throws a cancel VbError when CancelError is set. Filters are description/pattern pairs separated
 * by "|" or ":" and are turned into Qt filter strings. Colours are stored with red in the low
 * byte, and a high byte of 0x80 marks a desktop colour number that is resolved through the
 * palette. The custom colour table is filled on first use and kept across calls.
 */
#include "foundation/cCommonDialog.h"

#include "platform/ui/HelpService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <limits>

namespace vantor {

namespace {
// Separates the parts of returned strings: filterItem's description from its pattern, and the
// folder and names of a multi-file answer.
constexpr QChar Nul = QChar(0);

// True only when every bit of `bit` is set in `value`, so a mask of several bits needs all of
// them.
bool isSet(std::int32_t value, std::int32_t bit)
{
    return (value & bit) == bit;
}

// Current value of one of the desktop's numbered colours (the numbering
// stored colours use for "button face" and the like), from the palette.
std::optional<QColor> systemColour(int index)
{
    // Read on each call, so a desktop colour reference follows the palette as it is now.
    const QPalette pal = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    const auto active = [&](R role) { return pal.color(QPalette::Active, role); };
    switch (index) {
    case 0: return active(R::Mid);              // scroll bar
    case 1: return active(R::Dark);             // desktop
    case 2: return active(R::Highlight);        // active caption
    case 3: return active(R::Mid);              // inactive caption
    case 4: return active(R::Window);           // menu
    case 5: return active(R::Base);             // window
    case 6: return active(R::Shadow);           // window frame
    case 7: return active(R::WindowText);       // menu text
    case 8: return active(R::Text);             // window text
    case 9: return active(R::HighlightedText);  // caption text
    case 10: return active(R::Window);          // active border
    case 11: return active(R::Window);          // inactive border
    case 12: return active(R::Dark);            // application workspace
    case 13: return active(R::Highlight);
    case 14: return active(R::HighlightedText);
    case 15: return active(R::Button);          // button face
    case 16: return active(R::Dark);            // button shadow
    case 17: return pal.color(QPalette::Disabled, R::Text);  // grey text
    case 18: return active(R::ButtonText);
    case 19: return pal.color(QPalette::Inactive, R::HighlightedText);
    case 20: return active(R::Light);           // button highlight
    case 21: return active(R::Shadow);          // 3D dark shadow
    case 22: return active(R::Midlight);        // 3D light
    case 23: return active(R::ToolTipText);
    case 24: return active(R::ToolTipBase);
    default: return std::nullopt;
    }
}

// A stored colour as red-green-blue: a reference to a desktop colour becomes
// that colour's current value; -1 when it names no colour.
std::int32_t translateColour(std::int32_t colour)
{
    // Read unsigned so the high-byte tests don't depend on sign; a high byte of 0 is already
    // red-green-blue and is returned as is, e.g. 0x0000FF is pure red.
    const std::uint32_t c = std::uint32_t(colour);
    if ((c & 0xFF000000u) == 0)
        return colour;
    // A high byte of 0x80 makes the low 24 bits a desktop colour number, e.g. 0x8000000F is 15,
    // button face; an unknown number or any other high byte gives -1.
    if ((c & 0xFF000000u) == 0x80000000u) {
        if (auto q = systemColour(int(c & 0x00FFFFFFu)))
            return cCommonDialog::fromQColor(*q);
    }
    return -1;
}

// The patterns of one entry as Qt reads them ("*.doc" -> "*.doc *.DOC";
// "*.*" also matches names without an extension).
QString qtPatterns(const QString& patterns)
{
    QStringList out;
    // Each pattern is added as written, lowercased and uppercased, skipping duplicates, so "*.Doc"
    // gives "*.Doc *.doc *.DOC" while "*" is added once.
    for (QString p : patterns.split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts)) {
        if (p == "*.*")
            p = "*";
        for (const QString& v : {p, p.toLower(), p.toUpper()})
            if (!out.contains(v))
                out << v;
    }
    // An empty pattern part still gives "*", so every description gets at least one pattern.
    return out.isEmpty() ? QStringLiteral("*") : out.join(' ');
}
}  // namespace

cCommonDialog::cCommonDialog() = default;

std::int32_t cCommonDialog::FontSize() const
{
    const double pt = Font.pointSizeF();
    // pointSizeF is -1 for a font sized in pixels; that case and zero both report 0.
    return pt > 0 ? std::int32_t(std::lround(pt)) : 0;
}

void cCommonDialog::setFontSize(std::int32_t points)
{
    // Zero or negative sizes are ignored, leaving the font as it was.
    if (points > 0)
        Font.setPointSize(points);
}

QString cCommonDialog::errorSource()
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Names the running program, e.g. "stock.cCommonDialog"; the fallback covers an empty
    // executable name.
    return (exe.isEmpty() ? QStringLiteral("vantor") : exe) + QStringLiteral(".cCommonDialog");
}

void cCommonDialog::raiseCancel() const
{
    throw VbError(cdlCancel, QStringLiteral("User selected cancel."), errorSource());
}

void cCommonDialog::dialogEnded() const
{
    // A cancelled dialog becomes an exception only when CancelError is set; otherwise callers see
    // the fields as the cancel left them.
    if (CancelError)
        raiseCancel();
}

// ---- filters ---------------------------------------------------------------

QStringList cCommonDialog::filterParts(const QString& filter)
{
    // Every "|" and every ":" ends a part; a last part without an end counts.
    QStringList parts = filter.split(QRegularExpression("[|:]"));
    // A filter that ends with a separator would leave an empty last part; dropping it keeps
    // "Text|*.txt|" at two parts, while empty parts elsewhere stay so the pairs keep their
    // alignment.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

QStringList cCommonDialog::toQtFilters(const QString& filter)
{
    const QStringList parts = filterParts(filter);
    QStringList out;
    // Strips a trailing parenthesised group holding * or ? from the description, because the
    // patterns are appended again in Qt's form: "Documents (*.doc)" with "*.doc" becomes
    // "Documents (*.doc *.DOC)".
    static const QRegularExpression trailingPatterns("\\s*\\([^()]*[*?][^()]*\\)\\s*$");
    // Parts pair up as description, then patterns; an odd last description reads an empty pattern
    // part and so gets "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString desc = parts[i];
        desc.remove(trailingPatterns);
        desc = desc.trimmed();
        const QString pats = qtPatterns(parts.value(i + 1));
        out << (desc.isEmpty() ? QStringLiteral("(%1)").arg(pats) : QStringLiteral("%1 (%2)").arg(desc, pats));
    }
    return out;
}

QString cCommonDialog::filterItem(const QString& filter, int index)
{
    const QStringList parts = filterParts(filter);
    // The index is 1-based: index 2 picks parts 2 and 3; an index out of range gives an empty
    // string.
    const qsizetype at = qsizetype(index - 1) * 2;
    if (index < 1 || at >= parts.size())
        return {};
    return parts[at] + Nul + parts.value(at + 1);
}

// ---- colours ---------------------------------------------------------------

QColor cCommonDialog::toQColor(std::int32_t colour)
{
    const std::int32_t c = translateColour(colour);
    if (c < 0)
        return {};
    // Red is in the low byte, green in the next and blue in the third, e.g. 0x00FF8000 gives red
    // 0, green 128, blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::int32_t cCommonDialog::fromQColor(const QColor& colour)
{
    // An invalid colour maps to -1, the value translateColour uses for no colour.
    if (!colour.isValid())
        return -1;
    return std::int32_t(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

std::int32_t cCommonDialog::CustomColor(int index)
{
    // There are only 16 slots; indexes outside 0..15 read -1.
    if (index < 0 || index > 15)
        return -1;
    if (!customColours_) {
        // On first use, slot i is seeded with desktop colour number i, so the table starts from
        // the current palette; later palette changes do not alter the stored values.
        customColours_.emplace();
        for (int i = 0; i < 16; ++i)
            (*customColours_)[i] = translateColour(std::int32_t(0x80000000u | unsigned(i)));
    }
    return (*customColours_)[index];
}

void cCommonDialog::setCustomColor(int index, std::int32_t colour)
{
    if (index < 0 || index > 15)
        return;
    // Reading first makes sure the table exists before the write.
    CustomColor(index);  // fill the table first
    (*customColours_)[index] = colour;
}

// ---- file dialogs ------------------------------------------------------------

ui::FileDialogRequest cCommonDialog::fileRequest() const
{
    ui::FileDialogRequest r;
    r.title = DialogTitle;
    r.initialDir = InitDir;
    r.fileName = Filename;
    r.filters = toQtFilters(Filter);
    // FilterIndex is 1-based and clamped into the converted list, so 0 or a value that is too
    // large picks the first or the last filter; with no filters it is 0.
    r.filterIndex = std::clamp<int>(FilterIndex - 1, 0, std::max<int>(0, int(r.filters.size()) - 1));
    // Qt takes the suffix without its dot, so ".txt" becomes "txt".
    r.defaultSuffix = DefaultExt.startsWith('.') ? DefaultExt.mid(1) : DefaultExt;
    r.parent = hwnd;
    return r;
}

void cCommonDialog::fileDialogCancelled()
{
    // These fields are cleared before dialogEnded may throw, so a caller that catches the cancel
    // sees them empty.
    Filename.clear();
    FileTitle.clear();
    Filter.clear();
    flags = 0;
    FilterIndex = 0;
    dialogEnded();
}

void cCommonDialog::ShowOpen()
{
    fileDialog_ = true;
    // The bits are read before flags is overwritten with the reported bits below.
    const bool mustExist = isSet(flags, cdlOFNFileMustExist);
    const bool multi = isSet(flags, cdlOFNAllowMultiselect);
    const bool readOnly = isSet(flags, cdlOFNReadOnly);
    const bool hideReadOnly = isSet(flags, cdlOFNHideReadOnly);
    flags &= ~cdlOFNEnableTemplate;  // no dialog templates here

    ui::FileDialogRequest r = fileRequest();
    r.fileMustExist = mustExist;
    r.multiSelect = multi;
    r.readOnlyChecked = readOnly;
    r.hideReadOnly = hideReadOnly;

    const std::optional<ui::FileDialogResult> res = ui::DialogService::instance().openFile(r);
    // No result, or a result with no file, counts as a cancel.
    if (!res || res->files.isEmpty()) {
        fileDialogCancelled();
        return;
    }

    // flags is rebuilt from only the applicable request bits plus the extension bit; the caller's
    // other bits are dropped.
    std::int32_t returned = 0;
    if (mustExist) returned |= cdlOFNFileMustExist;
    if (multi) returned |= cdlOFNAllowMultiselect | 0x80000;
    if (readOnly) returned |= cdlOFNReadOnly;
    if (hideReadOnly) returned |= cdlOFNHideReadOnly;

    if (multi) {
        // The folder, then each name, each ended by NUL, and a closing NUL;
        // one file comes back as its full path.
        if (res->files.size() == 1) {
            Filename = res->files.first() + Nul + Nul;
        } else {
            Filename = QFileInfo(res->files.first()).absolutePath() + Nul;
            for (const QString& f : res->files)
                Filename += QFileInfo(f).fileName() + Nul;
            Filename += Nul;
        }
    } else {
        Filename = res->files.first();
        FileTitle = QFileInfo(Filename).fileName();
    }
    // Only single-file answers get the extension check, which compares without regard to case.
    if (!r.defaultSuffix.isEmpty() && !multi &&
        QFileInfo(Filename).suffix().compare(r.defaultSuffix, Qt::CaseInsensitive) != 0)
        returned |= 0x400;  // extension differs from the default one
    flags = returned;
    // The service's 0-based index is made 1-based again; Filter then keeps only the chosen
    // description and pattern, so a later call that does not reset Filter offers just that one
    // filter.
    FilterIndex = res->filterIndex + 1;
    Filter = filterItem(Filter, FilterIndex);
}

void cCommonDialog::ShowSave()
{
    fileDialog_ = true;
    const bool overwrite = isSet(flags, cdlOFNOverwritePrompt);
    flags &= ~cdlOFNEnableTemplate;

    ui::FileDialogRequest r = fileRequest();
    r.overwritePrompt = overwrite;
    // Save dialogs always hide the read-only box, matching the reported bits below.
    r.hideReadOnly = true;

    const std::optional<ui::FileDialogResult> res = ui::DialogService::instance().saveFile(r);
    if (!res || res->files.isEmpty()) {
        fileDialogCancelled();
        return;
    }
    std::int32_t returned = cdlOFNHideReadOnly | (overwrite ? cdlOFNOverwritePrompt : 0);
    Filename = res->files.first();
    FileTitle = QFileInfo(Filename).fileName();
    if (!r.defaultSuffix.isEmpty() &&
        QFileInfo(Filename).suffix().compare(r.defaultSuffix, Qt::CaseInsensitive) != 0)
        returned |= 0x400;
    flags = returned;
    FilterIndex = res->filterIndex + 1;
    Filter = filterItem(Filter, FilterIndex);
}

void cCommonDialog::ParseMultiFileName(QString& dir, QStringList& files, int& count) const
{
    const QString pair = QString(Nul) + Nul;
    // A double NUL marks the multi-file form ShowOpen writes; without it, Filename is a plain path
    // that is split at its last '/'.
    const qsizetype end = Filename.indexOf(pair);
    if (end < 0) {
        // A plain path.
        count = 1;
        files = QStringList{QString()};
        const qsizetype slash = Filename.lastIndexOf('/');
        // Requiring slash >= 1 means "/x.txt" (slash at 0) gives no folder and the whole string as
        // the name.
        if (slash >= 1) {
            dir = Filename.left(slash);
            files[0] = Filename.mid(slash + 1);
        } else {
            dir.clear();
            files[0] = Filename;
        }
        return;
    }
    // "/a", NUL, "x", NUL, "y", NUL, NUL gives parts "/a", "x", "y": dir "/a" and two files; a
    // lone part, as in the one-file form, is a file with no folder.
    const QStringList parts = Filename.left(end).split(Nul);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i == 0 && parts.size() > 1) {
            // dir keeps a value the caller already set, and count and files are added to rather
            // than reset in this form, so callers pass them empty and zero.
            if (dir.isEmpty())
                dir = parts[0];
            continue;
        }
        ++count;
        files << parts[i];
    }
}

// ---- colour, font, printer ---------------------------------------------------

void cCommonDialog::ShowColor()
{
    fileDialog_ = false;
    // Resolved first, so a desktop colour reference opens on its current value and a colour that
    // names nothing opens with an invalid QColor.
    const std::int32_t working = translateColour(Color);
    ui::ColorDialogRequest r;
    r.initial = working < 0 ? QColor() : toQColor(working);
    r.anyColor = isSet(flags, cdlCCAnyColor);
    r.customOpen = isSet(flags, cdlCCFullOpen);
    r.preventCustom = isSet(flags, cdlCCPreventFullOpen);
    r.parent = hwnd;
    CustomColor(0);  // fill the custom colours on first use
    QList<QColor> custom;
    for (std::int32_t c : *customColours_)
        custom << (c < 0 ? QColor(Qt::white) : toQColor(c));
    r.customColors = &custom;

    const std::optional<QColor> chosen = ui::DialogService::instance().chooseColor(r);
    // The list is copied back before the cancel check, so edits the service made through the
    // pointer are kept even when no colour is chosen.
    for (int i = 0; i < 16 && i < custom.size(); ++i)
        (*customColours_)[i] = fromQColor(custom[i]);
    // A cancel leaves Color unchanged.
    if (!chosen || !chosen->isValid()) {
        dialogEnded();
        return;
    }
    Color = fromQColor(*chosen);
}

void cCommonDialog::ShowFont()
{
    fileDialog_ = false;
    std::int32_t f = flags;
    if (!isSet(f, 0x2))
        f |= 0x1;  // screen fonts
    // A FontColor of 0 counts as no colour and does not turn on effects.
    if (FontColor != 0)
        f |= cdlCFEffects;
    // Size limits are requested when either bound is nonzero.
    if (Min != 0 || Max != 0)
        f |= cdlCFLimitSize;
    f &= ~(0x8 | 0x10 | 0x200);
    f |= 0x40;
    // flags keeps these adjusted bits even when the dialog is cancelled.
    flags = f;

    ui::FontDialogRequest r;
    r.initial = Font;
    r.color = FontColor != 0 ? toQColor(FontColor) : QColor();
    r.minSize = Min;
    r.maxSize = Max;
    r.parent = hwnd;
    const std::optional<ui::FontDialogResult> res = ui::DialogService::instance().chooseFont(r);
    if (!res) {
        dialogEnded();
        return;
    }
    Font = res->font;
    // FontColor is replaced only when the service returns a valid colour.
    if (res->color.isValid())
        FontColor = fromQColor(res->color);
}

void cCommonDialog::ShowPrinter()
{
    fileDialog_ = false;
    constexpr std::int32_t lo = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int16_t>::max();
    // Any page number or copy count outside -32768..32767 throws the Overflow error before the
    // dialog opens.
    if (FromPage < lo || FromPage > hi || ToPage < lo || ToPage > hi || Copies < lo || Copies > hi)
        throw VbError(6, QStringLiteral("Overflow"), errorSource());

    ui::PrinterDialogRequest r;
    r.title = DialogTitle;
    // Starts from the attached printer object's settings, if any, then takes the range, pages,
    // print-to-file and collate settings from this object.
    r.initial = Object ? *Object : ui::PrinterChoice{};
    r.initial.range = ui::PrinterChoice::Range::All;
    r.initial.fromPage = FromPage;
    r.initial.toPage = ToPage;
    r.initial.printToFile = isSet(flags, cdlPDPrintToFile);
    r.initial.collate = isSet(flags, cdlPDCollate);
    r.pageNumbersEnabled = isSet(flags, cdlPDPageNums);
    r.selectionEnabled = !isSet(flags, cdlPDNoSelection);
    r.printToFileShown = !isSet(flags, cdlPDHidePrintToFile);
    r.printToFileEnabled = !isSet(flags, cdlPDDisablePrintToFile);
    r.parent = hwnd;

    const std::optional<ui::PrinterChoice> res = ui::DialogService::instance().choosePrinter(r);
    if (!res) {
        dialogEnded();
        return;
    }
    Copies = res->copies;
    FromPage = res->fromPage;
    ToPage = res->toPage;
    // The chosen printer's name, driver and port are kept only on this object.
    printerName_ = res->printerName;
    printerDriver_ = res->driverName;
    printerPort_ = res->outputPort;
    if (Object) {
        // Only these settings go to the printer object; which printer it
        // uses stays as it was.
        Object->copies = res->copies;
        Object->orientation = res->orientation;
        Object->paperSize = res->paperSize;
        Object->printQuality = res->printQuality;
    }
}

// ---- help ----------------------------------------------------------------------

void cCommonDialog::ShowHelp()
{
    fileDialog_ = false;
    int data = 0;
    switch (HelpCommand) {
    case cdlHelpContext:
    case cdlHelpSetContents:
    case cdlHelpContextPopup: {
        bool ok = false;
        // Surrounding spaces are allowed, so " 42 " gives 42; text such as "12a", or a value
        // outside the int32 range, throws Type mismatch.
        const qlonglong n = HelpContext.trimmed().toLongLong(&ok);
        if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            throw VbError(13, QStringLiteral("Type mismatch"), errorSource());
        data = int(n);
        break;
    }
    case cdlHelpMultiKey:
    case cdlHelpSetWinPos:
        // These two commands are always rejected; every other command passes 0 as its data.
        throw VbError(cdlInvalidHelpCommand, QStringLiteral("Invalid WinHelp Command Passed to ShowHelp function."),
                      errorSource());
    default:
        data = 0;
        break;
    }
    // A false return from the help service becomes the File not found error.
    if (!ui::HelpService::instance().showHelp(HelpFile, data))
        throw VbError(53, QStringLiteral("File not found"), errorSource());
}

// ---- placement ------------------------------------------------------------------

void cCommonDialog::CentreDialog(QWidget* dialog, QWidget* centreOn)
{
    if (!dialog)
        return;
    // The top-level window holding the dialog is moved, not the widget itself.
    QWidget* window = dialog->window();
    QRect target;
    // Centres over the given widget's window; otherwise over the available area of the dialog's
    // screen, or of the primary screen.
    if (centreOn)
        target = centreOn->window()->frameGeometry();
    else if (QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        target = s->availableGeometry();
    // A target whose right or bottom edge is at or before 0, such as the empty rect left when no
    // screen is found, leaves the window where it is.
    if (target.right() <= 0 || target.bottom() <= 0)
        return;
    const QRect own = window->frameGeometry();
    // E.g. a 1920x1040 target at 0,0 and a 400x300 window put the window at (760, 370).
    window->move(target.left() + (target.width() - own.width()) / 2, target.top() + (target.height() - own.height()) / 2);
}

QString Documents_Folder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location is unknown or is not an existing
    // folder.
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

}  // namespace vantor
