/*
 * Builds the Options dialog: a strip of 13 checkable tab buttons above 13 frames placed at the
 * same spot, of which Show_Tab_Frame keeps one visible. The constructor needs a fixed order.
 * build() creates the controls, Load_Options fills values_, and Form_Load copies values_ into the
 * controls while loading_ is set. Only then does wire() connect the change signals, which raise
 * the *Changed flags in values_. Breed specifics are written straight into values_.BreedOptions as
 * they are edited. Values() reads every control back over a copy of values_, and OK checks that
 * copy with Check_Options, saves it and accepts. The backup drive list reuses FmImpExp's
 * drive-list helpers.
 */
#include "admin/FmOptions.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "foundation/FmWordMerge.h"
#include "foundation/cCommonDialog.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/VbError.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/DeviceBackup.h"
#include "admin/FmImpExp.h"
#include "admin/ImportExport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vantor::admin {

using options::OptionsValues;

namespace {

using form::px;
using form::sansSerif;

// Labels taller than 20 px are multi-line notes, so they get word wrap and top-left alignment;
// single-line labels keep the default alignment.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    if (h > 20) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return l;
}

// Every line edit is 20 px high. A maxLength of 0 or less sets no limit; a positive one goes
// through Set_Text_Limit.
QLineEdit* edit(QWidget* parent, const QString& name, int x, int y, int w, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 20);
    if (maxLength > 0)
        MStock::Set_Text_Limit(*e, maxLength);
    return e;
}

// A box of `digits` digit positions, shown as "_" while empty.
QLineEdit* maskedBox(QWidget* parent, const QString& name, int x, int y, int digits)
{
    // Width grows by 8 px per digit. Example: 3 digits gives 12 + 24 = 36 px.
    auto* e = edit(parent, name, x, y, 12 + 8 * digits);
    // The mask has one '9' per position, and '_' is the blank character; for 3 digits the mask is
    // "999;_".
    e->setInputMask(QString(digits, QLatin1Char('9')) + QStringLiteral(";_"));
    return e;
}

QComboBox* combo(QWidget* parent, const QString& name, int x, int y, int w, const QStringList& items = {},
                 bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    // Combo boxes are all 21 px high.
    c->setGeometry(x, y, w, 21);
    return c;
}

QCheckBox* check(QWidget* parent, const QString& text, const QString& name, int x, int y, int w, int h = 18)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}

QRadioButton* radio(QWidget* parent, const QString& text, const QString& name, int x, int y, int w)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    r->setGeometry(x, y, w, 18);
    return r;
}

QGroupBox* group(QWidget* parent, const QString& title, int x, int y, int w, int h, const QString& name = {})
{
    auto* g = new QGroupBox(title, parent);
    if (!name.isEmpty())
        g->setObjectName(name);
    g->setGeometry(x, y, w, h);
    return g;
}

QPushButton* button(QWidget* parent, const QString& text, const QString& name, int x, int y, int w, int h = 23)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    // No button becomes default on focus; CmdOk turns default back on for itself.
    b->setAutoDefault(false);
    return b;
}

// Shows a stored text whole: a text saved longer than the box now takes
// (an identifier label of the stock-type catalogue, for one) widens the
// box's limit rather than being cut, so that OK keeps it as it is in use.
void setWhole(QLineEdit* box, const QString& text)
{
    // Example: a box limited to 15 characters that is given a stored 18-character text has its
    // limit raised to 18.
    if (box->maxLength() < text.size())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

// A masked box's value as the box shows it ("5_").
QString maskedText(const QLineEdit* box) { return box->displayText(); }
// Puts the leading digits of `value` into a masked box.
void setMasked(QLineEdit* box, const QString& value)
{
    // MskMaxPoints is a NumberBox and takes the whole value through setNumber; plain masked boxes
    // get only the leading digits.
    if (auto* number = qobject_cast<ui::NumberBox*>(box)) {
        number->setNumber(value);
        return;
    }
    QString digits;
    // Stops at the first non-digit. Example: "12 days" gives "12", and "x5" gives an empty box.
    for (const QChar c : value) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    box->setText(digits);
}

// Selects the entry equal to `text`, letter case included (none when absent).
void selectByText(QComboBox* box, const QString& text)
{
    // MatchFixedString combined with MatchCaseSensitive means an exact, case-sensitive match.
    // findText gives -1 when there is no match, which clears the selection.
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// Frame sizes are in pixels. kInner leaves 8 px on each side for groups placed inside a frame.
constexpr int kFrameLeft = 10, kFrameWidth = 428, kFrameHeight = 248;
constexpr int kInner = kFrameWidth - 16;

// The text before '|' is the description shown to the user, and the text after it lists the
// patterns cCommonDialog filters on.
const char* const kPictureFilter =
    "Pictures (*.BMP; *.JPG; *.GIF; *.WMF;*.ICO;*.EMF;*.RLE)|*.BMP;*.JPG;*.GIF;*.WMF;*.ICO;*.EMF;*.RLE";

}  // namespace

// ---- the tab strip ----------------------------------------------------------------

OptionsTabStrip::OptionsTabStrip(QWidget* parent) : QWidget(parent) {}

// Tabs are numbered from 1 in the order they are added, and that number appears in the object name
// "Tab1(n)" and in tabClicked. A click first checks this tab and unchecks the others, then emits
// tabClicked.
void OptionsTabStrip::addTab(const QString& caption, const QString& toolTip, const QString& key)
{
    auto* t = new QToolButton(this);
    const int index = int(tabs_.size()) + 1;
    t->setObjectName(QStringLiteral("Tab1(%1)").arg(index));
    t->setText(caption);
    t->setToolTip(toolTip);
    t->setProperty("Key", key);
    t->setCheckable(true);
    t->setAutoRaise(false);
    t->setFocusPolicy(Qt::StrongFocus);
    connect(t, &QToolButton::clicked, this, [this, index] {
        select(index);
        emit tabClicked(index);
    });
    tabs_.push_back(t);
}

void OptionsTabStrip::select(int index)
{
    // An index outside 1..count leaves every tab unchecked.
    selected_ = index;
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setChecked(int(i) + 1 == index);
}

// Lays the tabs out left to right, starting a new 22 px row whenever the next tab would not fit,
// and returns the height the strip needs.
int OptionsTabStrip::layoutTabs(int width)
{
    constexpr int rowHeight = 22;
    int x = 0, y = 0;
    std::vector<std::vector<QToolButton*>> rows(1);
    for (QToolButton* t : tabs_) {
        // The width is the caption's text width without its '&' mnemonic marker, plus 14 px of
        // padding. text() returns a copy, so remove() does not change the caption.
        const int w = t->fontMetrics().horizontalAdvance(t->text().remove(QLatin1Char('&'))) + 14;
        // A tab that starts a row is never moved down, so a tab wider than the strip still gets a
        // row of its own.
        if (x > 0 && x + w > width) {
            rows.emplace_back();
            x = 0;
            y += rowHeight;
        }
        t->setGeometry(x, y, w, rowHeight);
        rows.back().push_back(t);
        x += w;
    }
    // Each row is stretched to the full width, as a multi-row tab strip shows.
    for (auto& row : rows) {
        int used = 0;
        for (QToolButton* t : row)
            used += t->width();
        // Example: width 400 and three tabs using 310 px give extra = 30. The first two tabs grow
        // by 30 each, and the last takes 400 - left, so integer rounding never leaves a gap at the
        // right.
        const int extra = row.empty() ? 0 : (width - used) / int(row.size());
        int left = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            QToolButton* t = row[i];
            const int w = i + 1 == row.size() ? width - left : t->width() + extra;
            t->setGeometry(left, t->y(), w, rowHeight);
            left += w;
        }
    }
    // Example: two rows give 22 + 22 = 44.
    return y + rowHeight;
}

// ---- the window -------------------------------------------------------------------

FmOptions::FmOptions(QWidget* parent) : FmOptions(options::Options_Inputs_From_Database(), parent) {}

FmOptions::FmOptions(const options::OptionsInputs& inputs, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // Fixed single border, no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(sansSerif(8));
    // The design size is in twips and px converts it; the resizer is told the same design size
    // further down.
    resize(px(DesignWidth), px(DesignHeight));
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());

    build();
    // The change handlers that wire() connects ignore edits while loading_ is set, and Form_Load
    // runs inside this window.
    loading_ = true;
    values_ = options::Load_Options(inputs);
    Form_Load();
    loading_ = false;
    // Wiring after Form_Load means filling the controls raises no *Changed flag.
    wire();
    Show_Tab_Frame(1);
    Tab1->select(1);
    MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
    // The size is locked after the resizer has scaled the window, so the user cannot resize it.
    setFixedSize(size());
}

FmOptions::~FmOptions() = default;

void FmOptions::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmOptions"), QStringLiteral("Options"),
                            [](QWidget* parent) { return new FmOptions(parent); });
}

void FmOptions::build()
{
    Tab1 = new OptionsTabStrip(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    struct TabDef {
        const char* caption;
        const char* tip;
        const char* frame;
    };
    // Each entry holds a tab caption, its tooltip and its frame title; tab 3's frame has no title.
    static const TabDef tabs[13] = {
        {"&Pedigree", "Pedigree Style and Graphics", "Pedigree Sheet"},
        {"&Header/Footer", "Set up Header and Footer information to appear on the Pedigree Sheet",
         "Pedigree Header/Footer"},
        {"&Show Age", "Set which Status are relevant for Age", ""},
        {"&Awards", "Points Method for Awards", "Awards System"},
        {"&Backup", "Automatic Backup Information", "Backup Details"},
        {"&Terms", "General Terminology", "General"},
        {"&Breeds", "Set up Breed Specific Information", "Breed Specifics"},
        {"A&ffix", "Assign Affix/Suffix Hotkeys", "Affix"},
        {"&Word Merge", "Auto Detect Word When Loading", "Word Merge"},
        {"&Genetics", "Genetics Database Information", "Genetics Database"},
        {"&Identification", "Identification Details", "Identification Methods"},
        {"I&mages", "Image Information", "Image Information"},
        {"&Deduping", "Dedupeplifying Entries", "Deduplification Method"},
    };
    // A tab's key is its caption, except the thirteenth, whose key is "&Dedupe".
    for (int i = 0; i < 13; ++i)
        Tab1->addTab(QString::fromLatin1(tabs[i].caption), QString::fromLatin1(tabs[i].tip),
                     i == 12 ? QStringLiteral("&Dedupe") : QString::fromLatin1(tabs[i].caption));
    const int tabHeight = Tab1->layoutTabs(px(DesignWidth) - 8);
    // Frames start 6 px below the strip, whose height depends on how many rows layoutTabs needed.
    const int frameTop = 4 + tabHeight + 6;
    Tab1->setGeometry(4, 4, px(DesignWidth) - 8, tabHeight);
    for (int n = 1; n <= 13; ++n) {
        // FrmTab is filled at 1..13 to match the strip's 1-based tab numbers, which Show_Tab_Frame
        // and Tab1_Click use directly.
        FrmTab[n] = group(this, QString::fromLatin1(tabs[n - 1].frame), kFrameLeft, frameTop, kFrameWidth,
                          kFrameHeight, QStringLiteral("FrmTab(%1)").arg(n));
    }
    const int buttonTop = frameTop + kFrameHeight + 6;
    CmdOk = button(this, QStringLiteral("O&K"), QStringLiteral("CmdOk"), 260, buttonTop, 84, 25);
    CmdOk->setToolTip(QStringLiteral("Update Options"));
    // As the default button, OK is the one Enter presses.
    CmdOk->setDefault(true);
    CmdOk->setAutoDefault(true);
    CmdCancel = button(this, QStringLiteral("&Cancel"), QStringLiteral("CmdCancel"), 354, buttonTop, 84, 25);
    CmdCancel->setToolTip(QStringLiteral("Cancel Options Update"));

    // 1 Pedigree Sheet.
    {
        QWidget* f = FrmTab[1];
        auto* g = group(f, QStringLiteral("Print and Format Information"), 8, 16, kInner, 124);
        label(g, QStringLiteral("Default Pedigree Style"), 8, 22, 128, 16);
        CmbPedStyle = combo(g, QStringLiteral("CmbPedStyle"), 140, 19, 180);
        label(g, QStringLiteral("Default Generations"), 8, 46, 128, 16);
        CmbGens = combo(g, QStringLiteral("CmbGens"), 140, 43, 180, options::Generations_Items());
        label(g, QStringLiteral("Font"), 8, 70, 128, 16);
        CmbPedFont = combo(g, QStringLiteral("CmbPedFont"), 140, 67, 180);
        cmdfont = button(g, QStringLiteral("Change &Font"), QStringLiteral("cmdfont"), 326, 66, 78);
        label(g,
              QStringLiteral("Note: Not all available fonts are guaranteed to print correctly on the pedigree sheet. "
                             "All of the common fonts have been tested and do print successfully."),
              8, 92, kInner - 16, 28);
        auto* gr = group(f, QStringLiteral("Graphics"), 8, 144, kInner, 96);
        label(gr, QStringLiteral("Logo Path "), 8, 22, 86, 16);
        TLogo = edit(gr, QStringLiteral("TLogo"), 96, 20, 232);
        CmdLogo = button(gr, QStringLiteral("&Browse"), QStringLiteral("CmdLogo"), 334, 18, 70);
        label(gr, QStringLiteral("Watermark Path "), 8, 48, 86, 16);
        TWm = edit(gr, QStringLiteral("TWm"), 96, 46, 232);
        // CmdWm[0] edits the general watermark TWm and CmdWm[1] edits the breed watermark TxtBrWM;
        // CmdWm_Click tells them apart by this index.
        CmdWm[0] = button(gr, QStringLiteral("&Browse"), QStringLiteral("CmdWm(0)"), 334, 44, 70);
        CbWm = check(gr, QStringLiteral("Stretch Watermark to fit page"), QStringLiteral("CbWm"), 8, 72, 300);
    }

    // 2 Header/Footer.
    {
        QWidget* f = FrmTab[2];
        auto* g = group(f, QStringLiteral("Header"), 8, 16, kInner, 156);
        label(g,
              QStringLiteral("A maximium of 4 lines of text can be printed below your breeding/stud name on the "
                             "pedigree sheet. These can contain address, telephone number, email, web site, etc. "
                             "Enter your header details below: "),
              8, 18, kInner - 16, 40);
        for (int i = 0; i < 4; ++i)
            TxtHead[i] = edit(g, QStringLiteral("TxtHead(%1)").arg(i), 8, 60 + 23 * i, kInner - 16, 60);
        auto* gf = group(f, QStringLiteral("Footer"), 8, 174, kInner, 70);
        label(gf,
              QStringLiteral("A single line footer can be printed at the footer of the pedigree sheet. Enter your "
                             "footer details below:"),
              8, 18, kInner - 16, 26);
        TxtFoot = edit(gf, QStringLiteral("TxtFoot"), 8, 45, kInner - 16, 60);
    }

    // 3 Show Age.
    {
        QWidget* f = FrmTab[3];
        label(f, QStringLiteral("Do not show Age for the following Status:"), 8, 14, kInner, 16);
        LstAge = new QListWidget(f);
        LstAge->setObjectName(QStringLiteral("LstAge"));
        LstAge->setGeometry(8, 34, kInner, kFrameHeight - 42);
    }

    // 4 Awards System.
    {
        QWidget* f = FrmTab[4];
        CbPoints = check(f, QStringLiteral("Award system includes accumulating points/stars "), QStringLiteral("CbPoints"),
                         8, 22, kInner);
        FrmPoints = group(f, QStringLiteral("Points Method:"), 8, 48, kInner, 80, QStringLiteral("FrmPoints"));
        Label6 = label(FrmPoints, QStringLiteral("Name of Points Awarded (EG Stars)"), 8, 24, 220, 16,
                       QStringLiteral("Label6"));
        // The points name is limited to 10 characters.
        TxtPoints = edit(FrmPoints, QStringLiteral("TxtPoints"), 236, 22, 120, 10);
        Label8 = label(FrmPoints, QStringLiteral("Maximum Number of points in one award"), 8, 50, 220, 16,
                       QStringLiteral("Label8"));
        // A click in the box starts at its first empty place.
        MskMaxPoints = new ui::NumberBox(2, FrmPoints);
        MskMaxPoints->setObjectName(QStringLiteral("MskMaxPoints"));
        // Same width rule as maskedBox for 2 digits: 12 + 8 * 2 = 28 px.
        MskMaxPoints->setGeometry(236, 48, 12 + 8 * 2, 20);
    }

    // 5 Backup Details.
    {
        QWidget* f = FrmTab[5];
        CbAutobackup = check(f, QStringLiteral("Automatic Database Backup"), QStringLiteral("CbAutobackup"), 8, 20, 300);
        FrmAutoBackup = group(f, QString(), 8, 38, kInner, 64, QStringLiteral("FrmAutoBackup"));
        Label2[0] = label(FrmAutoBackup, QStringLiteral("Backup Database Every"), 8, 12, 124, 16,
                          QStringLiteral("Label2(0)"));
        CmbBackupEvery = combo(FrmAutoBackup, QStringLiteral("CmbBackupEvery"), 134, 9, 90,
                               options::Backup_Every_Items());
        Label3[0] = label(FrmAutoBackup, QStringLiteral("it is used"), 230, 12, 70, 16, QStringLiteral("Label3(0)"));
        Label1 = label(FrmAutoBackup, QStringLiteral("Copies of Database to Keep"), 8, 38, 140, 16,
                       QStringLiteral("Label1"));
        CmbCopies = combo(FrmAutoBackup, QStringLiteral("CmbCopies"), 150, 35, 50, options::Copies_Items());
        CbBackupPrompt = check(FrmAutoBackup, QStringLiteral("Prompt before Backup"), QStringLiteral("CbBackupPrompt"),
                               230, 37, 170);
        CbRemind = check(f,
                         QStringLiteral("Remind me to Backup to External Device (USB Memory Stick, CD/RW, etc)"),
                         QStringLiteral("CbRemind"), 8, 105, kInner);
        FrmFloppy = group(f, QString(), 8, 124, kInner, 120, QStringLiteral("FrmFloppy"));
        Label2[1] = label(FrmFloppy, QStringLiteral("Remind me after every"), 8, 12, 124, 16,
                          QStringLiteral("Label2(1)"));
        CmbFloppy = combo(FrmFloppy, QStringLiteral("CmbFloppy"), 134, 9, 90, options::Floppy_Items());
        for (int i = 0; i < CmbFloppy->count(); ++i)
            CmbFloppy->setItemData(i, options::Floppy_Item_Data()[std::size_t(i)]);
        Label3[1] = label(FrmFloppy, QStringLiteral("it is used"), 230, 12, 70, 16, QStringLiteral("Label3(1)"));
        label(FrmFloppy,
              QStringLiteral("Vantor will automatically Backup your database file to Floppy Disk while it is small "
                             "enough to do so. Check the box below if you want Vantor to do this."),
              8, 36, kInner - 16, 28);
        ChkAutoFloppyBackup = check(FrmFloppy, QStringLiteral("Automatically Backup To Device"),
                                    QStringLiteral("ChkAutoFloppyBackup"), 8, 68, 250);
        label(FrmFloppy, QStringLiteral("Drive/Folder"), 8, 94, 70, 16);
        // Editable, so a stored path that is not in the list can still be shown through
        // setCurrentText. NoInsert keeps typed text from becoming a new entry.
        CmbDrive = combo(FrmFloppy, QStringLiteral("CmbDrive"), 80, 91, 240, {}, true);
        CmbDrive->setInsertPolicy(QComboBox::NoInsert);
        // Fills the same list the import/export window shows, "Other Folder..." included; picking
        // that entry is handled by CmbDrive_Activated.
        FmImpExp::Fill_Drives(CmbDrive);
    }

    // 6 General.
    {
        QWidget* f = FrmTab[6];
        auto* t = group(f, QStringLiteral("Terminology"), 8, 16, kInner, 174);
        auto* p = group(t, QStringLiteral("Pedigree/Family Tree"), 8, 18, kInner - 16, 86);
        label(p,
              QStringLiteral("For some types of livestock the term Pedigree is inappropriate because no register "
                             "is kept of the breed. In these cases Vantor will substitute the words \"Family "
                             "Tree\" for \"Pedigree\" throughout the system."),
              8, 20, kInner - 32, 40);
        label(p, QStringLiteral("Use the term"), 8, 63, 76, 16);
        OptPed[0] = radio(p, QStringLiteral("Pedigree"), QStringLiteral("OptPed(0)"), 90, 62, 90);
        OptPed[1] = radio(p, QStringLiteral("Family Tree"), QStringLiteral("OptPed(1)"), 190, 62, 110);
        auto* c = group(t, QStringLiteral("Colour/Color"), 8, 106, kInner - 16, 62);
        label(c, QStringLiteral("English or American Spelling"), 8, 20, 250, 16);
        label(c, QStringLiteral("Use the term"), 8, 40, 76, 16);
        OptColour[0] = radio(c, QStringLiteral("Colour"), QStringLiteral("OptColour(0)"), 90, 39, 90);
        OptColour[1] = radio(c, QStringLiteral("Color"), QStringLiteral("OptColour(1)"), 190, 39, 90);
        // Each pair gets its own exclusive button group with ids 0 and 1.
        auto* pedGroup = new QButtonGroup(p);
        pedGroup->addButton(OptPed[0], 0);
        pedGroup->addButton(OptPed[1], 1);
        auto* colourGroup = new QButtonGroup(c);
        colourGroup->addButton(OptColour[0], 0);
        colourGroup->addButton(OptColour[1], 1);
        label(f, QStringLiteral("What is the Gestation Period (in days) for this type of animal"), 8, 198, 330, 16);
        MskGestation = maskedBox(f, QStringLiteral("MskGestation"), 344, 196, 3);
        label(f, QStringLiteral("Unit of Weight (IE \"lbs\", \"Kilos\", etc)"), 8, 222, 330, 16);
        // The unit of weight is limited to 8 characters.
        TxtWeightUnit = edit(f, QStringLiteral("TxtWeightUnit"), 344, 220, 70, 8);
    }

    // 7 Breed Specifics.
    {
        QWidget* f = FrmTab[7];
        label(f, QStringLiteral("Breed"), 8, 26, 50, 16);
        CmbBreed = combo(f, QStringLiteral("CmbBreed"), 60, 23, 260);
        auto* s = group(f, QStringLiteral("Specifics"), 8, 56, kInner, 108);
        label(s, QStringLiteral("Watermark"), 8, 24, 84, 16);
        TxtBrWM = edit(s, QStringLiteral("TxtBrWM"), 96, 22, 232);
        CmdWm[1] = button(s, QStringLiteral("&Browse"), QStringLiteral("CmdWm(1)"), 334, 20, 70);
        ChkBrStretch = check(s, QStringLiteral("Stretch Watermark to fit page"), QStringLiteral("ChkBrStretch"), 8, 50,
                             300);
        label(s, QStringLiteral("Gestation Period"), 8, 78, 86, 16);
        MskBrGestation = maskedBox(s, QStringLiteral("MskBrGestation"), 96, 76, 3);
        label(s, QStringLiteral("(in days) "), 144, 78, 80, 16);
    }

    // 8 Affix.
    {
        QWidget* f = FrmTab[8];
        label(f, QStringLiteral("Prefix"), 8, 26, 50, 16);
        TxtPrefix = edit(f, QStringLiteral("TxtPrefix"), 60, 24, 220);
        label(f, QStringLiteral("Alt+P"), 290, 26, 60, 16);
        label(f, QStringLiteral("Suffix"), 8, 54, 50, 16);
        TxtAffix = edit(f, QStringLiteral("TxtAffix"), 60, 52, 220);
        label(f, QStringLiteral("Alt+S"), 290, 54, 60, 16);
        label(f,
              QStringLiteral("When entering an animals name you can use \"hotkeys\" to automatically enter a stud "
                             "Affix. The Keys Alt and P will add a prefix at the beginning of the name field and Alt "
                             "and S will add a Suffix. Add any Prefix and Suffix applicable to your stud name above."),
              8, 86, kInner, 56);
    }

    // 9 Word Merge.
    {
        QWidget* f = FrmTab[9];
        // The merge itself is built in; what can be missing is LibreOffice,
        // which the other document formats and printing need.
        label(f, QStringLiteral("LibreOffice "), 8, 26, 96, 16);
        LblWordDetected = label(f, QString(), 106, 26, 160, 16, QStringLiteral("LblWordDetected"));
        LblWordDetected->setFont(sansSerif(8, true));
        LblWordDetected->setStyleSheet(QStringLiteral("color: red;"));
        label(f,
              QStringLiteral("Vantor merges pedigrees into Word documents (.docx) itself. LibreOffice, when "
                             "installed, opens .doc, .odt and .rtf templates, saves the other formats and prints. "
                             "To have Vantor check its Word merge again next time it is started, check this box"),
              8, 54, kInner - 30, 56);
        // A checkbox with no text, placed at the right of the note above it, which serves as its
        // caption.
        ChkWord = check(f, QString(), QStringLiteral("ChkWord"), kInner - 14, 72, 20);
    }

    // 10 Genetics Database.
    {
        QWidget* f = FrmTab[10];
        ChkGen = check(f, QStringLiteral("Enable Genetics"), QStringLiteral("ChkGen"), 8, 21, 124);
        Label25 = label(f, QStringLiteral("Database to Use"), 140, 22, 90, 16, QStringLiteral("Label25"));
        CmbGenDatabase = combo(f, QStringLiteral("CmbGenDatabase"), 234, 19, 186);
        auto* m = group(f, QStringLiteral("Genetic Mode"), 8, 42, kInner, 64);
        label(m,
              QStringLiteral("Genetics will function in 2 modes. In Advanced mode you can set up genotypes manually, "
                             "in Basic mode this option is not available.  "),
              8, 19, kInner - 16, 26);
        OptGeneMode[0] = radio(m, QStringLiteral("Basic"), QStringLiteral("OptGeneMode(0)"), 8, 44, 90);
        OptGeneMode[1] = radio(m, QStringLiteral("Advanced"), QStringLiteral("OptGeneMode(1)"), 110, 44, 100);
        auto* mc = group(f, QStringLiteral("Match Colour to Genetics Database"), 8, 106, kInner, 64);
        label(mc,
              QStringLiteral("Find Genotype either by Colour or by Colour and Breed (when breed is Coat Type)."), 8,
              19, kInner - 16, 26);
        OptMatchColour[0] = radio(mc, QStringLiteral("Colour Only"), QStringLiteral("OptMatchColour(0)"), 8, 44, 100);
        OptMatchColour[1] =
            radio(mc, QStringLiteral("Colour and Breed "), QStringLiteral("OptMatchColour(1)"), 110, 44, 140);
        auto* modeGroup = new QButtonGroup(m);
        modeGroup->addButton(OptGeneMode[0], 0);
        modeGroup->addButton(OptGeneMode[1], 1);
        auto* matchGroup = new QButtonGroup(mc);
        matchGroup->addButton(OptMatchColour[0], 0);
        matchGroup->addButton(OptMatchColour[1], 1);
        auto* cm = group(f, QStringLiteral("Genetic Database Colour Match"), 8, 170, kInner, 74);
        label(cm, QStringLiteral("Untick any matches that are no longer required."), 8, 19, kInner - 16, 16);
        LstColMatch = new QListWidget(cm);
        LstColMatch->setObjectName(QStringLiteral("LstColMatch"));
        LstColMatch->setGeometry(8, 35, kInner - 16, 34);
        // The list is sorted, so Values() finds each row's entry through its stored index rather
        // than by row number.
        LstColMatch->setSortingEnabled(true);
    }

    // 11 Identification Methods.
    {
        QWidget* f = FrmTab[11];
        auto* s = group(f, QStringLiteral("Stock Identification"), 8, 16, kInner, 136);
        label(s,
              QStringLiteral("You can have upto 3 terms for identifying an individual animal (eg Ring No., Tatoo, "
                             "Ch. No.,  ID No., KK No., etc). This can also be used for your own personal "
                             "identification of the animal (eg Cage No., Kennel No., Ear tag, Tatoo, etc).  "),
              8, 18, kInner - 16, 52);
        const char* idCaptions[3] = {"Main Identification", "2nd Identification", "3rd Identification"};
        // Maximum lengths for the three identification boxes, in the same order as the captions.
        const int idLengths[3] = {15, 12, 12};
        for (int i = 0; i < 3; ++i) {
            label(s, QString::fromLatin1(idCaptions[i]), 8, 73 + 21 * i, 120, 16);
            AId[i] = edit(s, QStringLiteral("AId(%1)").arg(i), 130, 71 + 21 * i, 150, idLengths[i]);
        }
        auto* a = group(f, QStringLiteral("Automatic Identification"), 8, 153, kInner, 92);
        label(a,
              QStringLiteral("You may choose not to enter names for all the animals you enter in Vantor. When you "
                             "do not enter a name, an automatic name will be generated from a prefix and a unique "
                             "number (E.G A100, Vantor200, TW102). Enter the prefix you wish to use below:"),
              8, 17, kInner - 16, 52);
        label(a, QStringLiteral("Prefix"), 8, 70, 50, 16);
        txtautoprefix = edit(a, QStringLiteral("txtautoprefix"), 60, 69, 120);
    }

    // 12 Image Information.
    {
        QWidget* f = FrmTab[12];
        label(f,
              QStringLiteral("The name of the default folder where you keep your images. Note: Vantor does not copy "
                             "your images to the database so you should manually back up your images."),
              8, 22, kInner, 40);
        auto* g = group(f, QStringLiteral("Default Image Folder"), 8, 68, kInner, 52);
        TxtDefImgFolder = edit(g, QStringLiteral("TxtDefImgFolder"), 8, 22, kInner - 16, 120);
    }

    // 13 Deduplification Method.
    {
        QWidget* f = FrmTab[13];
        label(f,
              QStringLiteral("When entering new animals Vantor will automatically look to see if it thinks the same "
                             "animal has already been entered (Deduplifying). To do this it will examine the database "
                             "to see if any animals with the same Name and/or Main Id already exist."),
              8, 20, kInner, 54);
        label(f, QStringLiteral("You can select which fields you want Vantor to deduplify on."), 8, 80, kInner, 16);
        const char* captions[3] = {
            "Deduplify Name after entering the Name", "Deduplify the Main Id after entering the Main Id",
            "Deduplify the Name and Main Id (both must match) after entering the Main Id"};
        for (int i = 0; i < 3; ++i)
            ChkDedupe[i] = check(f, QString::fromLatin1(captions[i]), QStringLiteral("ChkDedupe(%1)").arg(i), 8,
                                 106 + 24 * i, kInner);
    }
}

void FmOptions::Form_Load()
{
    // Form_Load is a one-way copy from values_ into the controls, run while loading_ is set.
    const OptionsValues& v = values_;

    // Backup.
    CbAutobackup->setChecked(v.AutoBackup);
    CmbBackupEvery->setCurrentIndex(v.BackupEveryIndex);
    CmbCopies->setCurrentIndex(v.CopiesIndex);
    CbRemind->setChecked(v.Remind);
    ChkAutoFloppyBackup->setChecked(v.AutoFloppyBackup);
    // Selects or types in the stored device and sets driveShown_; CmbDrive is then enabled only
    // when automatic device backup is on.
    Show_Backup_Drive(v.BackupDrive);
    CbBackupPrompt->setChecked(v.BackupPrompt);
    CmbFloppy->setCurrentIndex(v.FloppyIndex);
    CmbDrive->setEnabled(v.AutoFloppyBackup);

    // Awards.
    CbPoints->setChecked(v.Points);
    setWhole(TxtPoints, v.PointsName);
    setMasked(MskMaxPoints, v.MaxPoints);

    // Pedigree sheet.
    CmbPedStyle->clear();
    const QStringList styles = MStock::Pedigree_Style_Names();
    for (int i = 0; i < styles.size(); ++i)
        CmbPedStyle->addItem(styles[i], i + 1);
    CmbPedStyle->model()->sort(0);
    CmbPedStyle->setCurrentIndex(CmbPedStyle->findData(v.PedigreeStyle));
    TLogo->setText(v.Logo);
    TWm->setText(v.Watermark);
    CbWm->setChecked(v.WatermarkStretch);
    CmbGens->setCurrentIndex(v.GenerationsIndex);
    CmbPedFont->clear();
    // The font list holds only the saved font, and stays disabled, until "Change Font" fills it
    // with every family.
    CmbPedFont->addItem(v.SavedFont);
    CmbPedFont->setCurrentIndex(0);
    CmbPedFont->setEnabled(false);

    // Header and footer.
    for (int i = 0; i < 4; ++i)
        setWhole(TxtHead[i], v.Header[i]);
    setWhole(TxtFoot, v.Footer);

    // Terms.
    if (v.PedigreeTerm >= 0)
        OptPed[v.PedigreeTerm]->setChecked(true);
    if (v.ColourSpelling >= 0)
        OptColour[v.ColourSpelling]->setChecked(true);
    setMasked(MskGestation, v.Gestation);
    setWhole(TxtWeightUnit, v.WeightUnit);

    // Breed specifics.
    CmbBreed->clear();
    CmbBreed->addItems(v.Breeds);
    if (!v.Breeds.isEmpty()) {
        CmbBreed->setCurrentIndex(0);
        // CmbBreed's index signal is not connected yet, so the first breed's specifics are shown
        // by a direct call.
        showBreed(0);
    } else {
        // With no breeds the breed controls are disabled, and the combo and watermark box get the
        // button colour as their background.
        for (QWidget* w : {static_cast<QWidget*>(CmbBreed), static_cast<QWidget*>(CmdWm[1]),
                           static_cast<QWidget*>(TxtBrWM), static_cast<QWidget*>(MskBrGestation),
                           static_cast<QWidget*>(ChkBrStretch)})
            w->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(CmbBreed), static_cast<QWidget*>(TxtBrWM)}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            w->setPalette(p);
        }
    }

    // Genetics.
    CmbGenDatabase->clear();
    CmbGenDatabase->addItems(v.GeneticsDatabases);
    selectByText(CmbGenDatabase, v.GeneticsFile);
    ChkGen->setChecked(v.Genetics);
    CmbGenDatabase->setEnabled(v.Genetics);
    Label25->setEnabled(v.Genetics);
    // Basic unless GeneticsAdvanced is set; any MatchColour other than 0 checks "Colour and
    // Breed".
    OptGeneMode[v.GeneticsAdvanced ? 1 : 0]->setChecked(true);
    OptMatchColour[v.MatchColour == 0 ? 0 : 1]->setChecked(true);
    LstColMatch->clear();
    for (const options::ColourMatchEntry& m : v.ColourMatches) {
        auto* item = new QListWidgetItem(m.text());
        // Each list item keeps its entry's index, so Values() can find the entry again after the
        // list has been sorted.
        item->setData(Qt::UserRole, m.index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every match starts ticked, and unticking one marks it no longer required.
        item->setCheckState(Qt::Checked);
        LstColMatch->addItem(item);
    }

    // Affix and Word.
    TxtPrefix->setText(v.Prefix);
    TxtAffix->setText(v.Suffix);
    // Shows whether the Word conversion is found when the window is built; it is not checked again
    // later.
    LblWordDetected->setText(wordConversionAvailable() ? QStringLiteral("Found") : QStringLiteral("Not Found"));
    ChkWord->setChecked(v.WordRedetect);

    // Enables or disables the dependent controls to match the checkboxes just set.
    Enable_Autobackup_Controls(v.AutoBackup);
    Enable_Reminder_Controls(v.Remind);
    Enable_Points_Controls(v.Points);

    // Show age.
    LstAge->clear();
    // Rows follow the order of AgeStatuses, and Values() matches them back by row.
    for (const options::AgeStatusEntry& s : v.AgeStatuses) {
        auto* item = new QListWidgetItem(s.status);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(s.hideAge ? Qt::Checked : Qt::Unchecked);
        LstAge->addItem(item);
    }

    for (int i = 0; i < 3; ++i)
        setWhole(AId[i], v.Ids[std::size_t(i)]);
    setWhole(txtautoprefix, v.AutoPrefix);
    setWhole(TxtDefImgFolder, v.ImageFolder);
    for (int i = 0; i < 3; ++i)
        ChkDedupe[i]->setChecked(v.Dedupe[std::size_t(i)]);
}

void FmOptions::wire()
{
    // set() makes a handler that raises one flag of values_, chosen by a pointer to member, and
    // does nothing while loading_ is set.
    auto set = [this](bool OptionsValues::*flagMember) {
        return [this, flagMember] {
            if (!loading_)
                values_.*flagMember = true;
        };
    };
    const auto backup = set(&OptionsValues::BackupChanged);
    connect(CbAutobackup, &QCheckBox::clicked, this, [this, backup] {
        backup();
        Enable_Autobackup_Controls(CbAutobackup->isChecked());
    });
    connect(CbRemind, &QCheckBox::clicked, this, [this, backup] {
        backup();
        Enable_Reminder_Controls(CbRemind->isChecked());
    });
    connect(ChkAutoFloppyBackup, &QCheckBox::clicked, this, [this, backup] {
        backup();
        CmbDrive->setEnabled(ChkAutoFloppyBackup->isChecked());
    });
    connect(CbBackupPrompt, &QCheckBox::clicked, this, backup);
    for (QComboBox* c : {CmbBackupEvery, CmbCopies, CmbFloppy})
        connect(c, &QComboBox::currentIndexChanged, this, backup);
    // Two handlers run on each text change: one marks the backup options changed, the other
    // remembers the shown device for CmbDrive_Activated.
    connect(CmbDrive, &QComboBox::currentTextChanged, this, backup);
    connect(CmbDrive, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // A typed path that is not listed gives -1, which is never the "Other Folder..." entry, so
        // typed paths are remembered too; only the "Other Folder..." text itself is skipped.
        if (!FmImpExp::Is_Other_Folder(CmbDrive, CmbDrive->findText(text, Qt::MatchExactly)))
            driveShown_ = text;
    });
    connect(CmbDrive, &QComboBox::activated, this, &FmOptions::CmbDrive_Activated);

    const auto points = set(&OptionsValues::PointsChanged);
    connect(CbPoints, &QCheckBox::clicked, this, [this, points] {
        points();
        Enable_Points_Controls(CbPoints->isChecked());
    });
    connect(TxtPoints, &QLineEdit::textChanged, this, points);
    connect(MskMaxPoints, &QLineEdit::textChanged, this, points);

    const auto pedigree = set(&OptionsValues::PedigreeChanged);
    for (QComboBox* c : {CmbPedStyle, CmbGens, CmbPedFont})
        connect(c, &QComboBox::currentIndexChanged, this, pedigree);
    connect(TLogo, &QLineEdit::textChanged, this, pedigree);
    connect(TWm, &QLineEdit::textChanged, this, pedigree);

    const auto header = set(&OptionsValues::HeaderChanged);
    for (QLineEdit* e : TxtHead)
        connect(e, &QLineEdit::textChanged, this, header);
    connect(TxtFoot, &QLineEdit::textChanged, this, header);

    const auto terms = set(&OptionsValues::TermsChanged);
    for (QRadioButton* r : {OptPed[0], OptPed[1], OptColour[0], OptColour[1]})
        connect(r, &QRadioButton::clicked, this, terms);
    connect(MskGestation, &QLineEdit::textChanged, this, terms);
    connect(TxtWeightUnit, &QLineEdit::textChanged, this, terms);

    // Any check change in the Show Age list marks the age options changed.
    connect(LstAge, &QListWidget::itemChanged, this, set(&OptionsValues::AgeChanged));

    // Breed values go into the selected breed's element as they are edited,
    // so OK pressed straight from a box keeps them.
    connect(CmbBreed, &QComboBox::currentIndexChanged, this, &FmOptions::CmbBreed_Click);
    connect(TxtBrWM, &QLineEdit::textChanged, this, [this](const QString& text) {
        // shownBreed_ is -1 when no breed is shown; the edit then has no element to go into.
        if (loading_ || shownBreed_ < 0)
            return;
        values_.BreedOptions[std::size_t(shownBreed_)].Watermark = text;
        values_.BreedChanged = true;
    });
    connect(MskBrGestation, &QLineEdit::textChanged, this, [this] {
        if (loading_ || shownBreed_ < 0)
            return;
        values_.BreedOptions[std::size_t(shownBreed_)].Gestation =
            int(std::min<long>(MStock::Leading_Number(MskBrGestation->displayText()), 32767));
        values_.BreedChanged = true;
    });
    connect(ChkBrStretch, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || shownBreed_ < 0)
            return;
        values_.BreedOptions[std::size_t(shownBreed_)].Stretch = on ? 1 : 0;
        values_.BreedChanged = true;
    });

    // Toggling genetics only enables or disables the database choice; it raises no *Changed flag.
    connect(ChkGen, &QCheckBox::toggled, this, [this](bool on) {
        CmbGenDatabase->setEnabled(on);
        Label25->setEnabled(on);
    });

    connect(cmdfont, &QPushButton::clicked, this, &FmOptions::cmdfont_Click);
    connect(CmdLogo, &QPushButton::clicked, this, &FmOptions::CmdLogo_Click);
    connect(CmdWm[0], &QPushButton::clicked, this, [this] { CmdWm_Click(0); });
    connect(CmdWm[1], &QPushButton::clicked, this, [this] { CmdWm_Click(1); });
    connect(Tab1, &OptionsTabStrip::tabClicked, this, &FmOptions::Tab1_Click);
    connect(CmdOk, &QPushButton::clicked, this, &FmOptions::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmOptions::CmdCancel_Click);
}

void FmOptions::showBreed(int index)
{
    // loading_ is saved and restored, so a call made during Form_Load leaves it set for the rest
    // of the load.
    const bool wasLoading = loading_;
    loading_ = true;  // showing a breed's values is no edit
    shownBreed_ = index;
    // An index outside BreedOptions sets shownBreed_ but leaves the boxes as they were.
    if (index >= 0 && std::size_t(index) < values_.BreedOptions.size()) {
        const options::BreedOptionsRec& e = values_.BreedOptions[std::size_t(index)];
        TxtBrWM->setText(e.Watermark);
        // A gestation of 0 shows as an empty box.
        MskBrGestation->setText(e.Gestation == 0 ? QString() : QString::number(e.Gestation));
        ChkBrStretch->setChecked(e.Stretch == 1);
    }
    loading_ = wasLoading;
}

void FmOptions::CmbBreed_Click() { showBreed(CmbBreed->currentIndex()); }

void FmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void FmOptions::Form_Activate()
{
    // Only the first show resets the window to tab 1; showing it again keeps the tab the user was
    // on.
    if (activated_)
        return;
    activated_ = true;
    Show_Tab_Frame(1);
    Tab1->select(1);
}

void FmOptions::Show_Tab_Frame(int n)
{
    for (int i = 1; i <= 13; ++i)
        FrmTab[i]->setVisible(i == n);
}

// Returns the number of the first frame that is not hidden, or 0 if every frame is hidden.
int FmOptions::Visible_Frame() const
{
    for (int i = 1; i <= 13; ++i)
        if (!FrmTab[i]->isHidden())
            return i;
    return 0;
}

QWidget* FmOptions::focusControlOf(int tab) const
{
    // Tabs 6 and 13 have no focus control, and tab 7 has one only when there are breeds.
    switch (tab) {
    case 1: return CmbPedStyle;
    case 2: return TxtHead[0];
    case 3: return LstAge;
    case 4: return CbPoints;
    case 5: return CbAutobackup;
    case 7: return CmbBreed->count() > 0 ? CmbBreed : nullptr;
    case 8: return TxtPrefix;
    case 9: return ChkWord;
    case 10: return ChkGen;
    case 11: return AId[0];
    case 12: return TxtDefImgFolder;
    default: return nullptr;
    }
}

void FmOptions::Tab1_Click(int index)
{
    Show_Tab_Frame(index);
    // A disabled control is not given focus.
    if (QWidget* w = focusControlOf(index); w && w->isEnabled())
        w->setFocus();
}

QWidget* FmOptions::controlNamed(const QString& name) const
{
    // Maps the control name reported by a Check_Options failure to its widget; any other name
    // gives null, and focus stays where it is.
    if (name == QStringLiteral("TxtPoints"))
        return TxtPoints;
    if (name == QStringLiteral("MskMaxPoints"))
        return MskMaxPoints;
    if (name == QStringLiteral("TxtDefImgFolder"))
        return TxtDefImgFolder;
    return nullptr;
}

OptionsValues FmOptions::Values()
{
    // Starting from values_ carries over what has no control, such as the *Changed flags,
    // BreedOptions and SavedFont.
    OptionsValues v = values_;
    v.AutoBackup = CbAutobackup->isChecked();
    v.BackupEveryIndex = CmbBackupEvery->currentIndex();
    v.CopiesIndex = CmbCopies->currentIndex();
    v.BackupPrompt = CbBackupPrompt->isChecked();
    v.Remind = CbRemind->isChecked();
    v.FloppyIndex = CmbFloppy->currentIndex();
    v.AutoFloppyBackup = ChkAutoFloppyBackup->isChecked();
    v.BackupDrive = Backup_Drive_Of(CmbDrive);

    v.Points = CbPoints->isChecked();
    v.PointsName = TxtPoints->text();
    v.MaxPoints = maskedText(MskMaxPoints);

    // With no style selected, the value falls back to style 1.
    v.PedigreeStyle = CmbPedStyle->currentIndex() >= 0 ? CmbPedStyle->currentData().toInt() : 1;
    // -1 (no selection) is stored as 0.
    v.GenerationsIndex = std::max(0, CmbGens->currentIndex());
    v.PedigreeFont = CmbPedFont->currentText();
    v.Logo = TLogo->text();
    v.Watermark = TWm->text();
    v.WatermarkStretch = CbWm->isChecked();

    for (int i = 0; i < 4; ++i)
        v.Header[std::size_t(i)] = TxtHead[i]->text();
    v.Footer = TxtFoot->text();

    v.PedigreeTerm = OptPed[1]->isChecked() ? 1 : (OptPed[0]->isChecked() ? 0 : -1);
    v.ColourSpelling = OptColour[1]->isChecked() ? 1 : (OptColour[0]->isChecked() ? 0 : -1);
    v.Gestation = maskedText(MskGestation);
    v.WeightUnit = TxtWeightUnit->text();

    v.Genetics = ChkGen->isChecked();
    v.GeneticsFile = CmbGenDatabase->currentIndex() >= 0 ? CmbGenDatabase->currentText() : QString();
    // Advanced unless Basic is checked, so a pair with neither button checked reads as Advanced.
    v.GeneticsAdvanced = !OptGeneMode[0]->isChecked();
    v.MatchColour = OptMatchColour[0]->isChecked() ? 0 : 1;
    for (int i = 0; i < LstColMatch->count(); ++i) {
        const QListWidgetItem* item = LstColMatch->item(i);
        const int index = item->data(Qt::UserRole).toInt();
        // Matched by stored index, because the sorted list no longer follows the order of
        // ColourMatches.
        for (options::ColourMatchEntry& m : v.ColourMatches)
            if (m.index == index)
                m.ticked = item->checkState() == Qt::Checked;
    }

    v.Prefix = TxtPrefix->text();
    v.Suffix = TxtAffix->text();
    v.WordRedetect = ChkWord->isChecked();

    // Bounded by both counts, so a list with more rows than statuses cannot write past the end.
    for (int i = 0; i < LstAge->count() && std::size_t(i) < v.AgeStatuses.size(); ++i)
        v.AgeStatuses[std::size_t(i)].hideAge = LstAge->item(i)->checkState() == Qt::Checked;

    for (int i = 0; i < 3; ++i)
        v.Ids[std::size_t(i)] = AId[i]->text();
    v.AutoPrefix = txtautoprefix->text();
    v.ImageFolder = TxtDefImgFolder->text();
    for (int i = 0; i < 3; ++i)
        v.Dedupe[std::size_t(i)] = ChkDedupe[i]->isChecked();
    return v;
}

void FmOptions::CmdOk_Click()
{
    OptionsValues v = Values();
    // A failure carries the frame to show, a message, and the name of the control to focus.
    const auto failure = options::Check_Options(v);
    // The tidied labels and folder show in their boxes, even after a failure.
    if (!failure || failure->frame == 12) {
        for (int i = 0; i < 3; ++i)
            setWhole(AId[i], v.Ids[std::size_t(i)]);
        setWhole(TxtDefImgFolder, v.ImageFolder);
    }
    if (failure) {
        // Shows the frame that holds the failing value before the message appears.
        Show_Tab_Frame(failure->frame);
        ui::MsgBox(failure->message, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Error"));
        if (QWidget* w = controlNamed(failure->control))
            w->setFocus();
        return;
    }
    {
        // The busy state lasts only for the save.
        ui::BusyGuard busy(this);
        options::Save_Options(v);
    }
    // values_ takes the saved copy before accept(), so reading back after OK gives what was saved.
    values_ = v;
    accept();
}

void FmOptions::CmdCancel_Click() { reject(); }

void FmOptions::Show_Backup_Drive(const QString& device)
{
    int listed = -1;
    // An empty device is never matched; the box is then left showing empty text.
    for (int i = 0; i < CmbDrive->count() && listed < 0 && !device.isEmpty(); ++i)
        if (FmImpExp::Entry_Root(CmbDrive, i) == device)
            listed = i;
    if (listed >= 0)
        CmbDrive->setCurrentIndex(listed);
    else
        CmbDrive->setCurrentText(device);
    // Seeds the value CmbDrive_Activated restores after "Other Folder..." is picked.
    driveShown_ = CmbDrive->currentText();
}

void FmOptions::CmbDrive_Activated(int index)
{
    if (!FmImpExp::Is_Other_Folder(CmbDrive, index))
        return;
    // The box shows its device again; the dialog starts in that folder.
    CmbDrive->setCurrentText(driveShown_);
    const QString shown = DeviceBackup::Device_Folder(Backup_Drive_Of(CmbDrive));
    ui::FolderDialogRequest request;
    request.title = QStringLiteral("Choose the Backup Folder");
    // The dialog opens in the device's folder when that is an absolute path to an existing folder,
    // and otherwise in the home folder.
    request.initialDir = QDir::isAbsolutePath(shown) && QFileInfo(shown).isDir() ? shown : QDir::homePath();
    request.parent = this;
    const std::optional<QString> folder = ui::DialogService::instance().chooseFolder(request);
    if (!folder || !QDir::isAbsolutePath(*folder) || !QFileInfo(*folder).isDir())
        return;  // the box keeps its device
    // A folder that is already listed is selected rather than added a second time.
    FmImpExp::Add_Drive(CmbDrive, ImportExport::Drive_Text(*folder, QString()), *folder);
    // Writes the chosen item's text into the edit field as well, so that it matches the new
    // selection.
    CmbDrive->setCurrentText(CmbDrive->itemText(CmbDrive->currentIndex()));
}

QString FmOptions::Backup_Drive_Of(const QComboBox* drives)
{
    const QString text = drives->currentText();
    // Text equal to a listed entry's text gives that entry's root folder; typed text, or text
    // matching no entry, is returned as it is.
    const QString root = FmImpExp::Entry_Root(drives, drives->findText(text, Qt::MatchExactly));
    return root.isEmpty() ? text : root;
}

void FmOptions::Enable_Autobackup_Controls(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(FrmAutoBackup), static_cast<QWidget*>(CmbBackupEvery),
                       static_cast<QWidget*>(CmbCopies), static_cast<QWidget*>(CbBackupPrompt),
                       static_cast<QWidget*>(Label2[0]), static_cast<QWidget*>(Label3[0]),
                       static_cast<QWidget*>(Label1)})
        w->setEnabled(enabled);
}

void FmOptions::Enable_Reminder_Controls(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(FrmFloppy), static_cast<QWidget*>(CmbFloppy),
                       static_cast<QWidget*>(Label2[1]), static_cast<QWidget*>(Label3[1])})
        w->setEnabled(enabled);
}

void FmOptions::Enable_Points_Controls(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(FrmPoints), static_cast<QWidget*>(TxtPoints),
                       static_cast<QWidget*>(MskMaxPoints), static_cast<QWidget*>(Label6),
                       static_cast<QWidget*>(Label8)})
        w->setEnabled(enabled);
}

void FmOptions::Fill_Printer_Fonts()
{
    // Runs only while the box holds nothing but the single saved font from Form_Load; any other
    // count returns straight away.
    if (CmbPedFont->count() != 1)
        return;  // filled already
    ui::BusyGuard busy(this);
    const QString saved = values_.SavedFont;
    CmbPedFont->clear();
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    // Duplicates are removed and the names sorted without regard to letter case.
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    CmbPedFont->addItems(families);
    // MatchFixedString ignores case; when the saved font is absent, the first family is selected,
    // or nothing if the list is empty.
    const int at = CmbPedFont->findText(saved, Qt::MatchFixedString);
    CmbPedFont->setCurrentIndex(at >= 0 ? at : (CmbPedFont->count() > 0 ? 0 : -1));
}

void FmOptions::cmdfont_Click()
{
    Fill_Printer_Fonts();
    CmbPedFont->setEnabled(true);
    CmbPedFont->setFocus();
}

void FmOptions::pictureDialog(const QString& title, QLineEdit* box)
{
    cCommonDialog dlg;
    dlg.DialogTitle = title;
    // With CancelError set, a cancel reaches the catch below as a VbError, and the box keeps its
    // text.
    dlg.CancelError = true;
    dlg.hwnd = this;
    dlg.flags = 6152;
    dlg.Filter = QString::fromLatin1(kPictureFilter);
    dlg.FilterIndex = 1;
    // The dialog starts from the name already in the box.
    dlg.Filename = box->text();
    try {
        dlg.ShowOpen();
        box->setText(dlg.Filename);
    } catch (const VbError&) {
        // cancelled or failed: the box keeps its name
    }
}

void FmOptions::CmdLogo_Click() { pictureDialog(QStringLiteral("Select Logo"), TLogo); }

void FmOptions::CmdWm_Click(int index)
{
    // Index 0 edits the pedigree watermark and any other index edits the breed watermark, whose
    // textChanged handler stores it into the shown breed.
    pictureDialog(QStringLiteral("Select Watermark"), index == 0 ? TWm : TxtBrWM);
}

}  // namespace vantor::admin
