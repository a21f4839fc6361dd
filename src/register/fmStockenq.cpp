/*
 * Builds and fills the read-only Stock Enquiry dialog. The constructor lays out every control at
 * fixed design positions in twips (buildControls). Form_Load then takes the parent terms,
 * identifier labels and colour term from app state, sets the date masks, attaches the resizer and
 * copies the main window's date box width. Each exec first runs Form_Activate, which looks up
 * app().CurrentStockNo in the database captured at load, fills the boxes from
 * StockEnquiry::Read_Summary, and rejects the window before it shows when no animal is found. When
 * the identifier list is shown, the entry picked in it decides which identifier CmbSid_Click
 * writes into Rid.
 */
#include "register/fmStockenq.h"
#include "stock/Queries.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/WindowLauncher.h"
#include "register/StockEnquiry.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vantor {

namespace {

// The design size in twips: px turns it into the first window size, and the same numbers go to the
// resizer, so later scaling is measured from this size.
constexpr int DesignWidth = 8400;
constexpr int DesignHeight = 6900;

using form::px;
using form::twips;

// The window's font: 8.25 pt sans serif.
QFont windowFont() { return form::sansSerif(8.25); }

// A label owned by its Qt parent, aligned left and centred vertically so it lines up with the box
// on the same row.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// Every single-line box is read-only, because the window only shows the animal.
QLineEdit* box(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setReadOnly(true);
    return b;
}

// The notes boxes wrap at the box width and keep the vertical scroll bar always visible, so long
// health or notes text scrolls down and never sideways.
QPlainTextEdit* notesBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* b = new QPlainTextEdit(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setReadOnly(true);
    b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    b->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return b;
}

ui::DateBox* dateBox(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* b = new ui::DateBox(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setReadOnly(true);
    return b;
}

// Rows of the two columns: a caption, then its box.
constexpr int Row = 420;
// Top is where row 0 starts and Row is the pitch between rows. Column A has its caption at 120 and
// its box at 1200, and column B has its caption at 4320 and its box at 5640.
constexpr int Top = 120;
constexpr int BoxHeight = 315;
constexpr int LabelA = 120, BoxA = 1200, WidthA = 2880;
constexpr int LabelB = 4320, BoxB = 5640, WidthB = 2640;
constexpr int LabelWidthA = 1020, LabelWidthB = 1260;

// For example, rowTop(3) = 120 + 3 × 420 = 1380 twips.
int rowTop(int row) { return Top + row * Row; }

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the default buttons, so
// the Back button is the visible way out.
fmStockenq::fmStockenq(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmStockenq"));
    setWindowTitle(QStringLiteral("Stock Enquiry"));
    setFont(windowFont());
    resize(px(DesignWidth), px(DesignHeight));
    // The background in the system's window colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);

    // The controls must exist before Form_Load, which sets texts on the labels and fills the
    // combo.
    buildControls();
    Form_Load();
}

fmStockenq::~fmStockenq() = default;

void fmStockenq::buildControls()
{
    LblName = caption(this, QStringLiteral("LblName"), QStringLiteral("Name"), twips(LabelA, rowTop(0), LabelWidthA, BoxHeight));
    // The name box spans both columns, from column A's box to the right edge of column B: 5640 +
    // 2640 − 1200 = 7080 twips.
    RName = box(this, QStringLiteral("RName"), twips(BoxA, rowTop(0), BoxB + WidthB - BoxA, BoxHeight));

    LblSex = caption(this, QStringLiteral("LblSex"), QStringLiteral("Sex"), twips(LabelA, rowTop(1), LabelWidthA, BoxHeight));
    RSex = box(this, QStringLiteral("RSex"), twips(BoxA, rowTop(1), WidthA, BoxHeight));
    // CmbSid and LabsId share one geometry. Form_Load shows exactly one of them, so the identifier
    // row has either a list or a fixed caption.
    CmbSid = new QComboBox(this);
    CmbSid->setObjectName(QStringLiteral("CmbSid"));
    CmbSid->setGeometry(twips(LabelB, rowTop(1), LabelWidthB, BoxHeight));
    CmbSid->setEditable(false);
    LabsId = caption(this, QStringLiteral("LabsId"), QString(), twips(LabelB, rowTop(1), LabelWidthB, BoxHeight));
    Rid = box(this, QStringLiteral("Rid"), twips(BoxB, rowTop(1), WidthB, BoxHeight));

    LblBreed = caption(this, QStringLiteral("LblBreed"), QStringLiteral("Breed"), twips(LabelA, rowTop(2), LabelWidthA, BoxHeight));
    RBreed = box(this, QStringLiteral("RBreed"), twips(BoxA, rowTop(2), WidthA, BoxHeight));
    // Left without text here; Form_Load writes the colour term into it.
    LblCol = caption(this, QStringLiteral("LblCol"), QString(), twips(LabelB, rowTop(2), LabelWidthB, BoxHeight));
    RColour = box(this, QStringLiteral("RColour"), twips(BoxB, rowTop(2), WidthB, BoxHeight));

    LblDOB = caption(this, QStringLiteral("LblDOB"), QStringLiteral("DOB"), twips(LabelA, rowTop(3), LabelWidthA, BoxHeight));
    // The date boxes start 1350 twips wide. Form_Load may widen them to match the main window's
    // date-of-birth box.
    RDOB = dateBox(this, QStringLiteral("RDOB"), twips(BoxA, rowTop(3), 1350, BoxHeight));
    LblDOD = caption(this, QStringLiteral("LblDOD"), QStringLiteral("DOD"), twips(LabelB, rowTop(3), LabelWidthB, BoxHeight));
    RDOD = dateBox(this, QStringLiteral("RDOD"), twips(BoxB, rowTop(3), 1350, BoxHeight));

    LblBreeder = caption(this, QStringLiteral("LblBreeder"), QStringLiteral("Breeder"), twips(LabelA, rowTop(4), LabelWidthA, BoxHeight));
    RBREEDER = box(this, QStringLiteral("RBREEDER"), twips(BoxA, rowTop(4), WidthA, BoxHeight));
    LblStatus = caption(this, QStringLiteral("LblStatus"), QStringLiteral("Status"), twips(LabelB, rowTop(4), LabelWidthB, BoxHeight));
    TxtStatus = box(this, QStringLiteral("TxtStatus"), twips(BoxB, rowTop(4), WidthB, BoxHeight));

    LblGenotype = caption(this, QStringLiteral("LblGenotype"), QStringLiteral("Genotype"), twips(LabelA, rowTop(5), LabelWidthA, BoxHeight));
    RGenotype = box(this, QStringLiteral("RGenotype"), twips(BoxA, rowTop(5), WidthA, BoxHeight));
    LblArchive = caption(this, QStringLiteral("LblArchive"), QStringLiteral("Archive"), twips(LabelB, rowTop(5), LabelWidthB, BoxHeight));
    Rarchive = box(this, QStringLiteral("Rarchive"), twips(BoxB, rowTop(5), 900, BoxHeight));

    // Parents, in a frame of their own.
    const int frameTop = rowTop(6) + 60;
    // The frame starts at rowTop(6) + 60 = 2700 twips. Its children are placed relative to the
    // frame, and the 330 top offset leaves room for the frame title.
    FrmParents = new QGroupBox(QStringLiteral("Parents"), this);
    FrmParents->setObjectName(QStringLiteral("FrmParents"));
    // One row each, as wide as the name, so long names show whole.
    constexpr int FrameHeight = 1200;
    // 7080 twips, the same width as the name box.
    const int parentBoxWidth = BoxB + WidthB - BoxA;
    // The frame starts at x = 60 and is 5640 + 2640 − 120 + 120 = 8280 wide. A box at 1200 − 120 +
    // 60 = 1140 inside it therefore sits at 1200 on the window, in line with column A's boxes.
    FrmParents->setGeometry(twips(LabelA - 60, frameTop, BoxB + WidthB - LabelA + 120, FrameHeight));
    LblFather = caption(FrmParents, QStringLiteral("LblFather"), QString(), twips(60, 330, LabelWidthA, BoxHeight));
    RSire = box(FrmParents, QStringLiteral("RSire"), twips(BoxA - LabelA + 60, 330, parentBoxWidth, BoxHeight));
    LblMother = caption(FrmParents, QStringLiteral("LblMother"), QString(), twips(60, 330 + Row, LabelWidthA, BoxHeight));
    RDam = box(FrmParents, QStringLiteral("RDam"), twips(BoxA - LabelA + 60, 330 + Row, parentBoxWidth, BoxHeight));

    // 2700 + 1200 + 120 = 4020 twips. Each notes box starts 255 below its caption and is 1860
    // high.
    const int notesTop = frameTop + FrameHeight + 120;
    LblHealth = caption(this, QStringLiteral("LblHealth"), QStringLiteral("Health"), twips(LabelA, notesTop, LabelWidthA, 255));
    // Both notes boxes come out 3960 twips wide: 1200 + 2880 − 120 for Health and 5640 + 2640 −
    // 4320 for Notes.
    Text1 = notesBox(this, QStringLiteral("Text1"), twips(LabelA, notesTop + 255, BoxA + WidthA - LabelA, 1860));
    LblNotes = caption(this, QStringLiteral("LblNotes"), QStringLiteral("Notes"), twips(LabelB, notesTop, LabelWidthB, 255));
    Text2 = notesBox(this, QStringLiteral("Text2"), twips(LabelB, notesTop + 255, BoxB + WidthB - LabelB, 1860));

    CmdExit = new QPushButton(QStringLiteral("&Back"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    // The button's right edge meets column B's right edge at 8280. Its top is at 4020 + 255 + 1860
    // + 120 = 6255 and its bottom at 6630, inside the design height of 6900.
    CmdExit->setGeometry(twips(BoxB + WidthB - 1200, notesTop + 255 + 1860 + 120, 1200, 375));
    // Without auto-default, the button does not become the dialog's default button, so Enter does
    // not trigger Back.
    CmdExit->setAutoDefault(false);

    connect(CmdExit, &QPushButton::clicked, this, &fmStockenq::CmdExit_Click);
    // Any change of the selected entry rewrites Rid through CmbSid_Click.
    connect(CmbSid, &QComboBox::currentIndexChanged, this, &fmStockenq::CmbSid_Click);
}

// Runs once, from the constructor. The database taken here is the one every later activation
// reads.
void fmStockenq::Form_Load()
{
    const AppState& s = app();
    // May be null. Form_Activate then finds no animal and rejects.
    database_ = vantor::data().StockDatabase;

    LblFather->setText(s.SireTerm);
    LblMother->setText(s.DamTerm);

    const StockEnquiry::IdentifierChoice choice =
        StockEnquiry::Identifier_Choice(s.IdLabel1, s.IdLabel2, s.IdLabel3);
    {
        // Signals are blocked so that refilling the list does not run CmbSid_Click. Index −1
        // leaves nothing selected, so the first activation's setCurrentIndex(0) is a real change
        // and emits the signal.
        const QSignalBlocker block(CmbSid);
        CmbSid->clear();
        CmbSid->addItems(choice.entries);
        CmbSid->setCurrentIndex(-1);
    }
    CmbSid->setVisible(choice.listShown);
    LabsId->setVisible(!choice.listShown);
    LabsId->setText(choice.label);

    LblCol->setText(s.ColourTerm);

    // The date boxes take the regional mask.
    MStock::Set_Date_Mask(*RDOB);
    MStock::Set_Date_Mask(*RDOD);

    // Set up after every control exists, so the resizer sees the full layout at the design size.
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);

    // Then the width of the main window's date-of-birth box, as it is now.
    if (QWidget* main = MStock::Main_Window(); main && main != this) {
        // findChildren searches all descendants, which includes windows parented to the main
        // window, such as this dialog. The window() check keeps only the main window's own box,
        // and the first match alone sets the widths.
        for (auto* box : main->findChildren<ui::DateBox*>(QStringLiteral("RDOB"))) {
            if (box->window() != main)
                continue;  // a date box of a window over the main window
            // Only the width is copied; each date box keeps its own height.
            RDOB->resize(box->width(), RDOB->height());
            RDOD->resize(box->width(), RDOD->height());
            break;
        }
    }
}

bool fmStockenq::Form_Activate()
{
    // Cleared first so that a failed look-up leaves no animal from an earlier activation, and
    // CmbSid_Click then does nothing.
    animal_.reset();
    if (database_)
        animal_ = stock::animalByNumber(*database_, app().CurrentStockNo);
    if (!animal_) {
        // Called before exec shows anything, so a missing animal never appears on screen.
        done(QDialog::Rejected);
        return false;
    }
    const StockEnquiry::Summary r = StockEnquiry::Read_Summary(*animal_);
    RName->setText(r.name);
    RSex->setText(r.sex);
    RBreed->setText(r.breed);
    RColour->setText(r.colour);
    RDOB->setText(r.dob);
    RDOD->setText(r.dod);
    RBREEDER->setText(r.breeder);
    TxtStatus->setText(r.status);
    RGenotype->setText(r.genotype);
    Rarchive->setText(r.archive);
    Text1->setPlainText(r.health);
    Text2->setPlainText(r.notes);
    RSire->setText(r.sire);
    RDam->setText(r.dam);
    // setText leaves the cursor at the end of the text. Moving it to 0 makes long values show from
    // their start.
    for (QLineEdit* b : {RName, RSex, RBreed, RColour, RBREEDER, TxtStatus, RGenotype, Rarchive, RSire, RDam})
        b->setCursorPosition(0);

    // isVisibleTo rather than isVisible, because the window is not shown yet during activation.
    if (CmbSid->isVisibleTo(this)) {
        // If entry 0 is already selected, setCurrentIndex(0) emits no change, so the slot is
        // called directly. This happens on a second activation.
        if (CmbSid->currentIndex() == 0)
            CmbSid_Click();
        else
            CmbSid->setCurrentIndex(0);  // shows RingNo through CmbSid_Click
    } else {
        Rid->setText(r.ringNo);
        Rid->setCursorPosition(0);
    }

    MStock::Set_Form_Enabled(this, true);
    return true;
}

// Each exec activates again, so a reused window shows the current CurrentStockNo.
int fmStockenq::exec()
{
    if (!Form_Activate())
        return QDialog::Rejected;
    return QDialog::exec();
}

void fmStockenq::CmbSid_Click()
{
    // Nothing is written when no animal is loaded or when the selected index maps to no field, for
    // example index −1.
    if (!animal_ || StockEnquiry::Identifier_Field(CmbSid->currentIndex()).isEmpty())
        return;
    Rid->setText(StockEnquiry::Identifier_Text(*animal_, CmbSid->currentIndex()));
    Rid->setCursorPosition(0);
}

void fmStockenq::CmdExit_Click()
{
    done(QDialog::Rejected);
}

void fmStockenq::registerWindow()
{
    // The factory makes a new window with the caller's parent each time the launcher opens it.
    ui::WindowRegistry::add(QStringLiteral("fmStockenq"), QStringLiteral("Stock Enquiry"),
                            [](QWidget* parent) { return new fmStockenq(parent); });
}

}  // namespace vantor
