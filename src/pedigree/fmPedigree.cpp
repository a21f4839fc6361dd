/*
 * Shows one animal's pedigree as a grid of labelled boxes, one column per generation, and runs the
 * window's tool strip: print, merge into a Word document, print options, fast-track creation of
 * missing ancestors, style and generation choice. The constructor builds the controls and resets
 * the per-showing state; exec runs Form_Activate, which reads the tree into Ped through the loader
 * while a progress frame counts steps, then Display_Pedigree fills the boxes. Ped, PedigreeStyle
 * and app().PedigreeGenerations are shared by drawing, printing and creation. Box positions and
 * fonts are recomputed from the box area's size on each redraw and resize. A merge is driven by
 * WindowMerge, which can outlive a click while a template is converted.
 */
#include "pedigree/fmPedigree.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "pedigree/AncestorCreation.h"
#include "foundation/FmWordMerge.h"
#include "pedigree/PedigreeBoxes.h"
#include "pedigree/PedigreeMerge.h"
#include "pedigree/PedigreeSheet.h"
#include "platform/print/PrintSurface.h"
#include "platform/settings/Settings.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "register/NewAnimal.h"
#include "register/RecordEdit.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <optional>

namespace vantor::pedigree {

namespace {

// Design size of the whole window and the height of the tool strip at its top, in the units taken
// by px and twips; the box area is the rest (7200 - 540 = 6660).
constexpr int DesignWidth = 9600;
constexpr int DesignHeight = 7200;
constexpr int StripHeight = 540;
constexpr double BaseFontSize = 8.25;

using form::px;
using form::twips;

// Yellow marks boxes open for creation in create mode; red marks the box whose creation window is
// running.
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

// Runs one handler's work; an error reaches the user as a message and the
// window stays usable.
template <typename F>
void guarded(F&& work)
{
    // Only std::exception is caught; any other throw leaves the handler unchanged.
    try {
        work();
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    }
}

// Falls back to Liberation Sans, then Arial, when the family is missing; sizes under 1 point are
// raised to 1, since a zero or negative point size would be rejected by QFont.
QFont boxFont(const QString& family, double size)
{
    QFont f;
    f.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(std::max(size, 1.0));
    return f;
}

// The colour is also kept as a dynamic property because a style sheet cannot be read back;
// Box_Colour returns this property.
void setBoxColour(QLabel* box, const QColor& colour)
{
    box->setProperty("boxColour", colour);
    box->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; color: black; }")
                           .arg(colour.name()));
}

// An absent key yields an empty string, so unset header or footer lines print as blank.
QString optionSetting(const QString& key)
{
    const AppState& a = app();
    return settings::GetSetting(a.AppRegName, a.OptionsSection, key, QString());
}

}  // namespace

// ---- PedigreeBox ----------------------------------------------------------

PedigreeBox::PedigreeBox(int index, QWidget* parent) : QLabel(parent), index_(index)
{
    setObjectName(QStringLiteral("RPed%1").arg(index));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setFont(boxFont(QString::fromLatin1(SansSerifFont), BaseFontSize));
}

// Emits for every button; the window acts only on the right button.
void PedigreeBox::mousePressEvent(QMouseEvent* e)
{
    emit pressed(index_, e->button());
    e->accept();
}

// Released is sent for any button so the summary popup always hides; clicked needs a left release
// inside the box, so dragging off a box cancels the click.
void PedigreeBox::mouseReleaseEvent(QMouseEvent* e)
{
    emit released(index_);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked(index_);
    e->accept();
}

// ---- fmPedigree -------------------------------------------------------------

fmPedigree::fmPedigree(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Controls must exist before Form_Load, which fills the style combo and enables or disables
    // buttons.
    setObjectName(QStringLiteral("fmPedigree"));
    setFont(form::sansSerif(8.25));
    buildControls();
    Form_Load();
}

fmPedigree::~fmPedigree()
{
    // Unload: the tree is erased with the window.
    PedigreeShown = false;
}

void fmPedigree::buildControls()
{
    resize(px(DesignWidth), px(DesignHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    PbSearchRes = new QWidget(this);
    PbSearchRes->setObjectName(QStringLiteral("PbSearchRes"));
    PbSearchRes->setGeometry(twips(0, 0, DesignWidth, StripHeight));

    // Auto-default is off so Enter does not press a strip button.
    auto button = [this](const char* name, const QString& text, const QString& tip, int left, int width) {
        auto* b = new QPushButton(text, PbSearchRes);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setGeometry(twips(left, 60, width, 420));
        b->setAutoDefault(false);
        return b;
    };
    CmdPrint = button("CmdPrint", QStringLiteral("&Print"), QStringLiteral("Print Pedigree Sheet"), 60, 1000);
    CmdMerge = new QToolButton(PbSearchRes);
    CmdMerge->setObjectName(QStringLiteral("CmdMerge"));
    CmdMerge->setToolTip(QStringLiteral("Merge Pedigree with Word Document"));
    CmdMerge->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    CmdMerge->setGeometry(twips(1100, 60, 480, 420));
    CmdOptions = button("CmdOptions", QStringLiteral("&Options"), QStringLiteral("Print Options"), 1620, 1000);
    CmdCreate = button("CmdCreate", QStringLiteral("&Create"), QStringLiteral("Fasttrack Creation of livestock pedigree"),
                       2660, 1000);
    CmbPedStyle = new QComboBox(PbSearchRes);
    CmbPedStyle->setObjectName(QStringLiteral("CmbPedStyle"));
    CmbPedStyle->setToolTip(
        QStringLiteral("Pedigree Style to display/print - Set the default from the options screen"));
    CmbPedStyle->setGeometry(twips(3760, 90, 2520, 360));
    CmbGen = new QComboBox(PbSearchRes);
    CmbGen->setObjectName(QStringLiteral("CmbGen"));
    CmbGen->setToolTip(QStringLiteral("Generations to Display/Print - Set  the default on the options screen"));
    CmbGen->setGeometry(twips(6360, 90, 1680, 360));
    // Item index is generations minus 3, an invariant used by Form_Activate and CMbGen_Click.
    CmbGen->addItems({QStringLiteral("3 Generations"), QStringLiteral("4 Generations"), QStringLiteral("5 Generations")});
    CmdSchResCancel = button("CmdSchResCancel", QStringLiteral("&Back"), QStringLiteral("Cancel Pedigree Screen"),
                             8460, 1080);

    pb = new QWidget(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setGeometry(twips(0, StripHeight, DesignWidth, DesignHeight - StripHeight));

    // Box 0 is never shown; only its font is read as the base size for every other box.
    RPed[0] = new PedigreeBox(0, pb);
    RPed[0]->setGeometry(0, 0, 10, 10);
    RPed[0]->hide();

    // Popup for the right-button summary, in tooltip colours; placed by RPed_MouseDown.
    lbrfull = new QLabel(pb);
    lbrfull->setObjectName(QStringLiteral("lbrfull"));
    lbrfull->setWordWrap(true);
    lbrfull->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbrfull->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border: 1px solid black; }")
                               .arg(QToolTip::palette().color(QPalette::ToolTipBase).name(),
                                    QToolTip::palette().color(QPalette::ToolTipText).name()));
    lbrfull->hide();

    // The frame is re-centred in the box area by showProgress each time it is shown.
    FrmProgress = new QWidget(pb);
    FrmProgress->setObjectName(QStringLiteral("FrmProgress"));
    FrmProgress->setGeometry(twips(2400, 2400, 4800, 1260));
    FrmProgress->setAutoFillBackground(true);
    Lblprogress = new QLabel(FrmProgress);
    Lblprogress->setObjectName(QStringLiteral("Lblprogress"));
    Lblprogress->setGeometry(twips(0, 0, 4800, 330));
    Lblprogress->setStyleSheet(QStringLiteral("QLabel { background-color: palette(highlight);"
                                              " color: palette(highlighted-text); padding-left: 4px; }"));
    Prb = new QProgressBar(FrmProgress);
    Prb->setObjectName(QStringLiteral("Prb"));
    Prb->setGeometry(twips(120, 480, 4560, 330));
    Prb->setTextVisible(false);
    auto* scale = new QLabel(QStringLiteral("0%") + QString(30, QLatin1Char(' ')) + QStringLiteral("50%") +
                                 QString(30, QLatin1Char(' ')) + QStringLiteral("100%"),
                             FrmProgress);
    scale->setObjectName(QStringLiteral("LblScale"));
    scale->setGeometry(twips(120, 870, 4560, 300));
    FrmProgress->hide();

    // Every handler but Back goes through guarded, so a thrown error becomes a message instead of
    // closing the window.
    connect(CmbGen, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { CMbGen_Click(); }); });
    connect(CmbPedStyle, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { CmbPedStyle_Click(); }); });
    connect(CmdOptions, &QPushButton::clicked, this, [this] { guarded([this] { CmdOptions_Click(); }); });
    connect(CmdSchResCancel, &QPushButton::clicked, this, &fmPedigree::CmdSchResCancel_Click);
    connect(CmdPrint, &QPushButton::clicked, this, [this] { guarded([this] { CmdPrint_Click(); }); });
    connect(CmdMerge, &QToolButton::clicked, this, [this] { guarded([this] { CmdMerge_Click(); }); });
    connect(CmdCreate, &QPushButton::clicked, this, [this] { guarded([this] { CmdCreate_Click(); }); });
}

// Print choices are reset on every load, so they last for one showing only.
void fmPedigree::Form_Load()
{
    AppState& a = app();
    a.PrintCertificate = 0;
    ImagesLoaded = false;
    Ped.clear();
    // Clamped to 3..5 so that DefaultGenerations - 3 is a valid CmbGen index.
    DefaultGenerations = std::clamp(MStock::Get_Default_Generations(), 3, 5);
    a.PrintSubjectName = true;
    {
        // Blocked so filling and sorting do not run CmbPedStyle_Click before the style is chosen.
        const QSignalBlocker block(CmbPedStyle);
        DefaultStyle = MStock::Fill_Pedigree_Style_Combo(*CmbPedStyle);
        // The list shows the styles alphabetically.
        CmbPedStyle->model()->sort(0);
        CmbPedStyle->setCurrentIndex(CmbPedStyle->findData(DefaultStyle));
    }
    PedigreeStyle = DefaultStyle;
    Set_Pedigree_Title();
    // Reads Header_0 to Header_3 into HeaderLines in order.
    for (int i = 0; i < 4; ++i)
        HeaderLines[size_t(i)] = optionSetting(QStringLiteral("Header_%1").arg(i));
    FooterLine = optionSetting(QStringLiteral("Footer"));
    CmdMerge->setEnabled(a.WordAvailable);
    // Stock number 0 means no single registered subject, so fast-track creation is disabled; for a
    // genetics request the style switch below is not blocked, so CmbPedStyle_Click sets
    // PedigreeStyle (no redraw yet, since PedigreeShown is false).
    if (a.CurrentStockNo == 0) {
        CmdCreate->setEnabled(false);
        if (a.PedigreeFromGenetics)
            CmbPedStyle->setCurrentIndex(CmbPedStyle->findData(int(GenotypeAndName)));
    }
    // Assigned last: resizeEvent does nothing until fResize is set.
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

bool fmPedigree::Form_Activate()
{
    // Later activations return at once, so the tree is read only on the first.
    if (PedigreeShown)
        return true;
    CreateMode = false;
    ui::Set_Help_Context(*this, 50);
    ui::BusyGuard busy(this);
    AppState& a = app();
    SirePrefix = Sire_Prefix();
    DamPrefix = Dam_Prefix();
    // Changing the index runs CMbGen_Click; the next line still sets the count because no signal
    // fires when the index was already 2 (5 generations).
    CmbGen->setCurrentIndex(DefaultGenerations - 3);
    a.PedigreeGenerations = DefaultGenerations;

    showProgress(QStringLiteral("Accessing ") + a.PedigreeTerm, BoxCount);
    bool found = false;
    // Errors are caught here rather than by guarded because a failed first read must also close
    // the window.
    try {
        found = Load_Pedigree_Tree();
    } catch (const std::exception& e) {
        hideProgress();
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
        done(QDialog::Rejected);
        return false;
    }
    if (!found) {
        hideProgress();
        ui::MsgBox(QStringLiteral("Requested Stock Not Found"), ui::vbCritical);
        done(QDialog::Rejected);
        return false;
    }
    Display_Pedigree();
    PedigreeShown = true;
    // Opens straight in create mode when NewAnimal asks for it and a real subject exists.
    if (NewAnimal::PedigreeCreateMode() && a.CurrentStockNo != 0)
        CmdCreate_Click();
    // Centres the window over the main window, e.g. main at x 100 width 1000 and this 800 wide
    // gives x = 100 + 100 = 200.
    if (QWidget* main = MStock::Main_Window()) {
        move((main->width() - width()) / 2 + main->x(), (main->height() - height()) / 2 + main->y());
    }
    return true;
}

int fmPedigree::exec()
{
    // A failed activation returns Rejected without ever showing the dialog.
    if (!Form_Activate())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool fmPedigree::Load_Pedigree_Tree()
{
    const AppState& a = app();
    // Cleared so a later merge fetches picture paths for the tree just read.
    ImagesLoaded = false;
    return pedigree::Load_Pedigree_Tree(vantor::data().openDatabase(), a.CurrentStockNo, a.TestMateSireNo, a.TestMateDamNo,
                                        Ped, [this] { stepProgress(); });
}

void fmPedigree::showProgress(const QString& caption, int maximum)
{
    Lblprogress->setText(caption);
    Prb->setMaximum(maximum);
    Prb->setValue(0);
    // Centred in the box area, e.g. area 640 wide and frame 320 gives x = 160.
    FrmProgress->move((pb->width() - FrmProgress->width()) / 2, (pb->height() - FrmProgress->height()) / 2);
    FrmProgress->raise();
    FrmProgress->show();
    // Painted now, without taking input in the middle of the work: what is
    // typed or clicked meanwhile reaches the tree once it is read again.
    FrmProgress->repaint();
}

void fmPedigree::hideProgress() { FrmProgress->hide(); }

// Clamped so extra steps keep the bar full rather than being dropped by QProgressBar.
void fmPedigree::stepProgress() { Prb->setValue(std::min(Prb->value() + 1, Prb->maximum())); }

// One column per shown generation, e.g. 640 px over 5 generations gives 128 px; unitHeight splits
// the height into 32 rows, one per box of the last column.
double fmPedigree::unitWidth() const { return pb->width() / double(app().PedigreeGenerations); }
double fmPedigree::unitHeight() const { return pb->height() / 32.0; }

void fmPedigree::Display_Pedigree()
{
    hideProgress();
    // Clears every existing box first so no stale tooltip survives a style or generation change.
    for (int i = 1; i <= BoxCount; ++i) {
        if (RPed[size_t(i)]) {
            RPed[size_t(i)]->hide();
            RPed[size_t(i)]->setToolTip(QString());
        }
    }
    for (int i = 1; i <= BoxCount; ++i) {
        const BoxPlace place = Get_Box_Generation(i);
        PedigreeBox*& box = RPed[size_t(i)];
        // Boxes are created lazily and connected once, on their first drawing.
        if (!box) {
            box = new PedigreeBox(i, pb);
            connect(box, &PedigreeBox::clicked, this, [this](int b) { guarded([this, b] { RPed_Click(b); }); });
            connect(box, &PedigreeBox::pressed, this, &fmPedigree::RPed_MouseDown);
            connect(box, &PedigreeBox::released, this, &fmPedigree::RPed_MouseUp);
        }
        // Resetting to the button colour also clears yellow and red marks from create mode.
        setBoxColour(box, palette().color(QPalette::Button));
        box->show();
        Fill_Pedigree_Box(i, place.generation, place.position);
        // The box's tag holds the animal number of its tree entry.
        box->setProperty("tag", qlonglong(Ped.at(place.generation, place.position).Number));
    }
    layOutBoxes();
    applyBoxFonts();
    // Redrawing wiped the create-mode marks, so they are applied again.
    if (CreateMode)
        CmdCreate_Click();
    // Boxes created after the popup would otherwise cover it.
    lbrfull->raise();
}

void fmPedigree::layOutBoxes()
{
    const double w = unitWidth();
    const double h = unitHeight();
    for (int i = 1; i <= BoxCount; ++i) {
        PedigreeBox* box = RPed[size_t(i)];
        if (!box)
            continue;
        const BoxPlace place = Get_Box_Generation(i);
        // Each box spans 32 / 2^generation rows: generation 2 position 3 spans 8 rows, from 16h to
        // 24h. With fewer generations shown, columns past the count start at or beyond the area's
        // right edge and fall outside it.
        const double span = 32.0 / (1 << place.generation);
        const int left = int((place.generation - 1) * w);
        const int top = int((place.position - 1) * span * h);
        const int right = int(place.generation * w);
        const int bottom = int(place.position * span * h);
        // One pixel wider and taller so neighbouring borders overlap instead of leaving a gap.
        box->setGeometry(left, top, right - left + 1, bottom - top + 1);
    }
}

void fmPedigree::Fill_Pedigree_Box(int box, int generation, int position)
{
    PedigreeBox* label = RPed[size_t(box)];
    const PedigreeEntry& e = Ped.at(generation, position);
    const BoxFont f = Pedigree_Box_Font(generation, RPed[0]->font().pointSizeF());
    label->setFont(boxFont(f.family, f.size));
    label->setVisible(true);
    label->setText(Pedigree_Box_Lines(e, PedigreeStyle, generation, position).join(QLatin1Char('\n')));
    // Only boxes holding an animal get the tooltip; empty positions stay without one.
    if (!e.empty())
        label->setToolTip(QString::fromLatin1(AnimalBoxTip));
}

// Empty text or an invalid colour for a box not yet created.
QString fmPedigree::Box_Text(int box) const { return RPed[size_t(box)] ? RPed[size_t(box)]->text() : QString(); }

QColor fmPedigree::Box_Colour(int box) const
{
    return RPed[size_t(box)] ? RPed[size_t(box)]->property("boxColour").value<QColor>() : QColor();
}

void fmPedigree::Set_Pedigree_Title()
{
    const AppState& a = app();
    // Depends on PrintCertificate, so it is called again after the options dialog.
    const PedigreeTitles t = Pedigree_Titles(a.PrintCertificate != 0, a.CurrentStockNo, a.CurrentStockName);
    PedigreeTitle = t.PedigreeTitle;
    CertifyText = t.CertifyText;
    setWindowTitle(t.Caption);
}

void fmPedigree::CMbGen_Click()
{
    AppState& a = app();
    const int generations = CmbGen->currentIndex() + 3;
    // Ignores a cleared combo (-1 gives 2) and a repeat of the current count.
    if (CmbGen->currentIndex() < 0 || generations == a.PedigreeGenerations)
        return;
    a.PedigreeGenerations = generations;
    // Before the first display only the count is stored; later it redraws from the tree in memory.
    if (PedigreeShown)
        Display_Pedigree();
}

void fmPedigree::CmbPedStyle_Click()
{
    if (CmbPedStyle->currentIndex() < 0)
        return;
    // The style number comes from the item's data, not its position, since the list is sorted.
    PedigreeStyle = CmbPedStyle->currentData().toInt();
    if (PedigreeShown)
        Display_Pedigree();
}

void fmPedigree::CmdOptions_Click()
{
    ui::ShowModal(QStringLiteral("fmPedOptions"), this);
    // The dialog may switch between pedigree and certificate, which changes title and certify
    // text.
    Set_Pedigree_Title();
}

void fmPedigree::CmdSchResCancel_Click() { reject(); }

void fmPedigree::CmdPrint_Click()
{
    AppState& a = app();
    // The bar's maximum is fixed; stepProgress's clamp covers a sheet that steps more.
    showProgress(QStringLiteral("Printing ") + a.PedigreeTerm, 68);
    a.BlankPedigree = false;
    ui::BusyGuard busy(this);

    SheetSetup s = Sheet_Setup_From_Settings(Ped.SubjectBreed);
    s.generations = a.PedigreeGenerations;
    s.style = PedigreeStyle;
    s.subjectNo = a.CurrentStockNo;
    s.printSubjectName = a.PrintSubjectName;
    s.certifyText = CertifyText;
    s.headerLines = HeaderLines;
    s.footerLine = FooterLine;
    s.sirePrefix = SirePrefix;
    s.damPrefix = DamPrefix;

    print::PrintSurface& printer = print::printer();
    PedigreeSheet sheet(printer, s, Ped);
    sheet.Set_Progress([this] { stepProgress(); });
    sheet.Print_Pedigree_Outline();
    // When the animal details cannot be printed the window is closed as rejected; the busy state
    // is released first so the cursor is restored.
    if (!sheet.Print_Animal_Details()) {
        hideProgress();
        busy.release();
        done(QDialog::Rejected);
        return;
    }
    sheet.Print_Boxes();
    // Boxes are printed last, after the outline and details, then the job is ended.
    MStock::End_Print_Job(printer);
    hideProgress();
}

void fmPedigree::CmdCreate_Click()
{
    // Stays true so every later Display_Pedigree marks the empty positions again.
    CreateMode = true;
    for (int i = 1; i <= BoxCount; ++i) {
        PedigreeBox* box = RPed[size_t(i)];
        if (!box)
            continue;
        box->setToolTip(QString());
        const BoxPlace place = Get_Box_Generation(i);
        if (Create_Box_Marked(Ped, place.generation, place.position)) {
            setBoxColour(box, Yellow);
            box->setText(QString::fromLatin1(CreateBoxText));
            box->setToolTip(QString::fromLatin1(CreateBoxTip));
        }
    }
    // Disabled because marking again would change nothing while create mode lasts.
    CmdCreate->setEnabled(false);
}

void fmPedigree::RPed_Click(int box)
{
    const BoxPlace place = Get_Box_Generation(box);
    const PedigreeEntry& e = Ped.at(place.generation, place.position);
    AppState& a = app();
    // A filled box opens that animal's summary window, with the current stock number switched to
    // it only for the call.
    if (!e.empty()) {
        const long previous = a.CurrentStockNo;
        a.CurrentStockNo = e.Number;
        ui::ShowModal(QStringLiteral("fmStockenq"), this);
        a.CurrentStockNo = previous;
        return;
    }
    if (!CreateMode)
        return;

    FastTrackState& ft = fastTrack();
    // A parent of the subject gets the subject as its child; deeper positions need a child entry
    // that exists and has a name, else the click does nothing.
    if (place.generation == 1) {
        ft.FastTrackChildNo = a.CurrentStockNo;
        ft.FastTrackBreed = Ped.SubjectBreed;
    } else {
        const BoxPlace child = Child_Of(place.generation, place.position);
        const PedigreeEntry& c = Ped.at(child.generation, child.position);
        if (c.empty() || c.Name.isEmpty())
            return;
        ft.FastTrackChildNo = c.Number;
        ft.FastTrackBreed = c.Breed;
    }
    // Odd positions are sires, e.g. generation 2 position 3 is the sire of the dam at generation 1
    // position 2.
    const bool sire = place.position % 2 == 1;
    app().QuickSearchSex = sire ? a.MaleTerm : a.FemaleTerm;
    ft.FastTrackSire = sire;
    // -1 means nothing was created or linked; the creation window writes the new parent's number
    // here.
    ft.FastTrackParentNo = -1;
    ft.FastTrackPosition = Ancestor_Position_Text(Ped, place.generation, place.position, a.SireTerm, a.DamTerm);
    setBoxColour(RPed[size_t(box)], Red);

    const long previous = a.CurrentStockNo;
    // After a creation or a link the whole tree is read again, so every
    // position of the same child shows its new parent and what lies behind.
    // The creation window has it done before it goes: input that follows
    // its closing key (a click on the next empty position) reaches the tree
    // with the new ancestor in it.
    bool shown = false;
    const auto reload = [this, &a, previous] {
        // The rollback sets the subject back to the window's animal for the read, whatever the
        // creation window left in it, and puts that value back afterwards.
        const QScopedValueRollback<long> subject(a.CurrentStockNo, previous);
        showProgress(QStringLiteral("Accessing ") + a.PedigreeTerm, BoxCount);
        Load_Pedigree_Tree();
        Display_Pedigree();
    };
    // Called by the creation window; errors are swallowed so the fallback reload below raises them
    // again through guarded.
    ft.Linked = [&] {
        try {
            reload();
            shown = true;
        } catch (const std::exception&) {
            // Read again below, where the error is shown.
        }
    };
    ui::ShowModal(QStringLiteral("fmPedCreate"), this);
    ft.Linked = nullptr;
    a.CurrentStockNo = previous;
    if (shown)
        return;
    // No link callback ran: reload if a parent was set, otherwise just redraw to turn the red box
    // back and re-mark the empty ones.
    if (ft.FastTrackParentNo != -1)
        reload();
    else
        Display_Pedigree();
}

void fmPedigree::RPed_MouseDown(int box, Qt::MouseButton button)
{
    // Only the right button shows the summary.
    if (button != Qt::RightButton)
        return;
    PedigreeBox* label = RPed[size_t(box)];
    const BoxPlace place = Get_Box_Generation(box);
    lbrfull->setText(Box_Summary_Lines(Ped.at(place.generation, place.position), box).join(QLatin1Char('\n')));
    lbrfull->setFixedWidth(int(unitWidth()));
    lbrfull->adjustSize();
    const double topUnits = label->y() / unitHeight();
    int top = label->y();
    // A box starting below row 25 of 32 gets the popup bottom-aligned to it, so the popup stays
    // inside the area, e.g. generation 5 position 30 starts at row 29.
    if (topUnits > 25)
        top = label->y() + label->height() - lbrfull->height();
    lbrfull->move(label->x(), top);
    lbrfull->raise();
    lbrfull->show();
}

void fmPedigree::RPed_MouseUp(int) { lbrfull->hide(); }

void fmPedigree::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Layout waits until Form_Load has set up the resizer.
    if (!fResize)
        return;
    layOutBoxes();
    applyBoxFonts();
}

void fmPedigree::applyBoxFonts()
{
    const double h = unitHeight();
    // The template box's font follows the window's size: the boxes take
    // their sizes from it again.
    const double base = RPed[0]->font().pointSizeF();
    lbrfull->setFont(boxFont(QString::fromLatin1(SansSerifFont), base));
    for (int i = 1; i <= BoxCount; ++i) {
        PedigreeBox* box = RPed[size_t(i)];
        if (!box)
            continue;
        const BoxFont sized = Pedigree_Box_Font(Get_Box_Generation(i).generation, base);
        QFont f = boxFont(sized.family, sized.size);
        // Sizes of 7 points or less go straight to the small font, not below MinBoxFontSize.
        if (f.pointSizeF() <= 7) {
            // Scalable fonts draw any size, so a box never goes below the
            // smallest size the rules themselves use, or its text could not
            // be read at the window's designed size.
            box->setFont(boxFont(QString::fromLatin1(SmallFonts), std::max(f.pointSizeF(), MinBoxFontSize)));
            continue;
        }
        f = boxFont(QString::fromLatin1(SansSerifFont), f.pointSizeF());
        const QFontMetricsF m(f);
        const double textHeight =
            m.boundingRect(QRectF(0, 0, box->width(), 1e6), Qt::TextWordWrap, box->text()).height();
        // Text measured wrapped at the box width; if it needs more than the box height less a
        // fifth of a row (4 px at a 20 px row) the small font at 7 points is used.
        if (textHeight > box->height() - 0.2 * h)
            f = boxFont(QString::fromLatin1(SmallFonts), 7);
        box->setFont(f);
    }
}

namespace {

// The merge's commands go to the Word command layer; the window shows the
// progress and is busy from the template's opening until the merged
// document is offered. A template converted first is opened as a job of
// the window (its line in the progress frame): the merge goes on once the
// job has ended, and the merge lasts as long as that needs (it is shared
// with the job's continuation).
class WindowMerge : public MergeCommands, public MergeProgress, public std::enable_shared_from_this<WindowMerge> {
public:
    // The merge dialog is parented to the window; merge_ turns null if the window deletes it
    // first.
    explicit WindowMerge(fmPedigree& window) : w_(&window), merge_(new FmWordMerge(&window))
    {
        merge_->DefaultTemplate = defaultPedigreeTemplate();
    }
    ~WindowMerge() override
    {
        // Hides the progress frame and ends any busy state this merge started.
        restore();
        // Let go before the template was opened (the window went, or the
        // program ends): the session ends all the same.
        if (opening_)
            FmWordMerge::Word_Function(QStringLiteral("Unset"));
        // Deleting through the QPointer is a no-op when the window already took the dialog with
        // it.
        delete merge_.data();
    }
    WindowMerge(const WindowMerge&) = delete;
    WindowMerge& operator=(const WindowMerge&) = delete;

    // Requires ownership by a shared_ptr, since shared_from_this and weak_from_this are used.
    Template chooseTemplate(const OpenedLater& openedLater) override
    {
        WordLayerState& layer = wordLayer();
        layer.OpenWait.window = w_.data();
        // The show callback holds only a weak pointer, so it never keeps the merge alive.
        layer.OpenWait.show = [weak = weak_from_this()](const QString& line) {
            if (const auto self = weak.lock())
                self->showWaiting(line);
        };
        // The opened callback holds a strong pointer: the merge lasts until the conversion reports
        // back, then marks the window busy if the template opened.
        layer.OpenWait.opened = [self = shared_from_this(), openedLater](bool opened) {
            self->opening_ = false;
            if (opened)
                self->prepare();
            openedLater(opened);
        };
        // Action 1 lets the user choose and open a template; the wait callbacks are cleared once
        // it returns.
        merge_->ProcessAction(1);
        layer.OpenWait = {};
        // An empty template name means the user cancelled the choice.
        if (app().WordTemplate.isEmpty())
            return Template::Cancelled;
        if (layer.Converting) {
            opening_ = true;
            return Template::Later;
        }
        prepare();
        // Opened or not is read from whether the layer now holds a document.
        return layer.WordDoc ? Template::Opened : Template::NotOpened;
    }
    // Passes each merge command straight to the Word layer.
    bool run(QString& command, QString& header, QString& value, bool& found) override
    {
        return FmWordMerge::Word_Function(command, header, value, found);
    }
    void offer() override
    {
        // The frame and busy state go before the merged document is offered (action 2).
        restore();
        if (merge_)
            merge_->ProcessAction(2);
    }
    void start(const QString& label, int maximum) override
    {
        if (!w_)
            return;
        w_->Lblprogress->setText(label);
        // At least 1 so a zero maximum does not turn the bar into a busy indicator.
        w_->Prb->setRange(0, std::max(maximum, 1));
        w_->Prb->setValue(0);
        w_->FrmProgress->setVisible(true);
        w_->FrmProgress->repaint();
    }
    void step() override
    {
        // Clamped so extra steps keep the bar full.
        if (w_)
            w_->Prb->setValue(std::min(w_->Prb->value() + 1, w_->Prb->maximum()));
    }

private:
    // The template is open: the window is busy while the merge fills it.
    void prepare()
    {
        // Does nothing once the window is gone.
        if (!w_)
            return;
        busy_.emplace(w_.data());
        // Picture paths are fetched once per tree read.
        if (!w_->ImagesLoaded)
            w_->LoadImages();
    }
    // The conversion's line in the progress frame, its bar running to and
    // fro; "" hides the frame.
    void showWaiting(const QString& line)
    {
        if (!w_)
            return;
        if (line.isEmpty()) {
            restore();
            return;
        }
        // A repeat of the shown line changes nothing, so the bar is not reset.
        if (w_->FrmProgress->isVisible() && w_->Lblprogress->text() == line)
            return;
        w_->Lblprogress->setText(line);
        w_->Prb->setRange(0, 0);
        w_->FrmProgress->move((w_->pb->width() - w_->FrmProgress->width()) / 2,
                              (w_->pb->height() - w_->FrmProgress->height()) / 2);
        w_->FrmProgress->raise();
        w_->FrmProgress->setVisible(true);
    }
    void restore()
    {
        if (w_ && w_->FrmProgress->isVisible()) {
            w_->FrmProgress->setVisible(false);
            // Repaints the area under the frame at once, so the boxes reappear without waiting for
            // the event loop.
            if (QWidget* under = w_->FrmProgress->parentWidget())
                under->repaint(w_->FrmProgress->geometry());
        }
        busy_.reset();
    }
    // Guarded pointer, since the window can close while a conversion is pending.
    QPointer<fmPedigree> w_;
    QPointer<FmWordMerge> merge_;
    std::optional<ui::BusyGuard> busy_;
    bool opening_ = false;  // the template's conversion under way
};

}  // namespace

void fmPedigree::CmdMerge_Click()
{
    // One merge at a time: while a template is converted for this window
    // (the window is busy meanwhile) a press goes no further.
    if (ui::jobRunningFor(this))
        return;
    // The shared_ptr dies at return unless a pending conversion's callback holds another
    // reference.
    MergeInput input{app().StudName, HeaderLines, FooterLine};
    const auto merge = std::make_shared<WindowMerge>(*this);
    // The same object serves as both the command layer and the progress display.
    mergePedigree(*merge, Ped, input, merge.get());
}

void fmPedigree::LoadImages()
{
    // Generation 0 holds only the subject; each generation g has 2^g positions, capped at 64 for
    // generation 6.
    for (int g = 0; g <= 6; ++g)
        for (int k = 1; k <= (1 << g) && k <= 64; ++k) {
            PedigreeEntry& e = Ped.at(g, k);
            // Entries without a positive animal number get no picture path.
            if (e.Number > 0)
                e.ImagePath = MStock::Get_Default_Image_Path(e.Number);
        }
    ImagesLoaded = true;
}

void fmPedigree::registerWindow()
{
    // The launcher builds a new window for each showing under this name.
    ui::WindowRegistry::add(QStringLiteral("fmPedigree"), QStringLiteral("Pedigree"),
                            [](QWidget* parent) { return new fmPedigree(parent); });
}

}  // namespace vantor::pedigree
