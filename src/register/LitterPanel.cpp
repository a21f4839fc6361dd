/*
 * Builds the new-litter panel at fixed design positions and wires it to a NewLitterEntry. build()
 * creates every control, stores each in c_ and puts each input box in fields_. Connect() then
 * links the buttons to the logic, attaches the event filter and focus hint to each field, and adds
 * the hint to both buttons. Until Connect has run, logic_ is null: eventFilter lets every key
 * through and the hint callbacks do nothing. The destructor removes the focus callbacks from every
 * control that Connect reached.
 */
#include "register/LitterPanel.h"
#include "foundation/FormLayout.h"

#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "register/NewLitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantor {

namespace {

using form::px;

void place(QWidget* w, int x, int y, int width, int height)
{
    // Every value passed in is in design units and is scaled through form::px. This way one set of
    // twip constants lays out the panel at any scale.
    w->setGeometry(px(x), px(y), px(width), px(height));
}

// Design geometry, twips.
constexpr int PanelWidth = 9480, FrameLeft = 60, FrameWidth = 9345;
// Worked example: the Ok button sits at x 0 in the bar and Cancel at FrameWidth - ButtonWidth =
// 9345 - 1155 = 8190, so Cancel ends flush with the bar's right edge.
constexpr int BarTop = 0, BarHeight = 435, ButtonWidth = 1155;
constexpr int FrameTop = 480, FrameHeight = 3180;
constexpr int RowHeight = 315, RowStep = 435;
// The inner frame is 9345 - 240 = 9105 wide, which leaves a 120-twip margin on each side inside
// FrmNewLit.
constexpr int DetailsLeft = 120, DetailsTop = 900, DetailsWidth = FrameWidth - 240, DetailsHeight = 2100;
constexpr int Col1Label = 240, Col1Field = 1560, Col2Label = 4920, Col2Field = 6120;
constexpr int FirstRow = 390;

}  // namespace

LitterPanel::LitterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LitterPanel"));
    build();
    Apply_Terminology();
}

LitterPanel::~LitterPanel()
{
    // The boxes outlive the panel's own part: their entry rules go first.
    for (QWidget* w : fields_)
        ui::On_Enter(*w, {});
    // Connect also hooked both buttons, which are not in fields_, so they are cleared here
    // separately.
    ui::On_Enter(*c_.CmdNLOK, {});
    ui::On_Enter(*c_.CmdNLCan, {});
}

void LitterPanel::build()
{
    // The height adds 60 below the frame: 480 + 3180 + 60 = 3720 twips.
    resize(px(PanelWidth), px(FrameTop + FrameHeight + 60));

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PBNewLitter"));
    place(bar, FrameLeft, BarTop, FrameWidth, BarHeight);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), bar);
    ok->setObjectName(QStringLiteral("CmdNLOK"));
    ok->setToolTip(QStringLiteral("Accept litter details"));
    place(ok, 0, 0, ButtonWidth, BarHeight);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel->setObjectName(QStringLiteral("CmdNLCan"));
    cancel->setToolTip(QStringLiteral("Cancel litter details"));
    place(cancel, FrameWidth - ButtonWidth, 0, ButtonWidth, BarHeight);
    c_.PBNewLitter = bar;
    c_.CmdNLOK = ok;
    c_.CmdNLCan = cancel;

    auto* frame = new QGroupBox(QStringLiteral("Create New Offspring"), this);
    frame->setObjectName(QStringLiteral("FrmNewLit"));
    place(frame, FrameLeft, FrameTop, FrameWidth, FrameHeight);
    c_.FrmNewLit = frame;

    auto label = [](QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        place(l, x, y, w, RowHeight);
        return l;
    };
    // Each combo is added to fields_, so Connect later gives it the Enter handling and the focus
    // hint. NoInsert keeps typed text out of the list items.
    auto combo = [this](QWidget* parent, const char* name, int x, int y, int w, bool editable) {
        auto* b = new QComboBox(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setEditable(editable);
        b->setInsertPolicy(QComboBox::NoInsert);
        place(b, x, y, w, RowHeight);
        fields_ << b;
        return b;
    };

    LblNLNo = label(frame, "LblNLNo", QStringLiteral("No. of Young"), Col1Label, FirstRow, 1260);
    // The "##" mask gives NLNo two digit places.
    c_.NLNo = new ui::DateBox(QStringLiteral("##"), frame);
    c_.NLNo->setObjectName(QStringLiteral("NLNo"));
    place(c_.NLNo, Col1Field, FirstRow, 450, RowHeight);
    fields_ << c_.NLNo;
    c_.CbNLAuto = new QCheckBox(QStringLiteral("Create Automatically"), frame);
    c_.CbNLAuto->setObjectName(QStringLiteral("CbNLAuto"));
    place(c_.CbNLAuto, Col2Label, FirstRow, 2640, RowHeight);
    fields_ << c_.CbNLAuto;

    auto* details = new QGroupBox(QStringLiteral("Offspring Details"), frame);
    details->setObjectName(QStringLiteral("Frame1"));
    place(details, DetailsLeft, DetailsTop, DetailsWidth, DetailsHeight);
    c_.Frame1 = details;

    // Left column: what fixes the young's descent; right: the lists.
    int y = FirstRow;
    // Children of the details frame are placed 120 further left because that frame itself starts
    // at DetailsLeft = 120. The date box at 1560 - 120 therefore lines up with NLNo at 1560 in the
    // outer frame.
    LblNLDOB = label(details, "LblNLDOB", QStringLiteral("Date of Birth"), Col1Label - 120, y, 1260);
    c_.NLDOB = new ui::DateBox(details);
    c_.NLDOB->setObjectName(QStringLiteral("NLDOB"));
    // A mask is set only when a date mask is configured; otherwise the box keeps its plain
    // construction.
    if (!app().DateMask.isEmpty())
        MStock::Set_Date_Mask(*c_.NLDOB);
    place(c_.NLDOB, Col1Field - 120, y, 1500, RowHeight);
    fields_ << c_.NLDOB;
    LblNLType = label(details, "LblNLType", QStringLiteral("Breed"), Col2Label - 120, y, 1140);
    c_.NlType = combo(details, "NlType", Col2Field - 120, y, 2880, true);
    y += RowStep;
    LblNLSire = label(details, "LblNLSire", QStringLiteral("Sire"), Col1Label - 120, y, 1260);
    c_.NLSire = combo(details, "NLSire", Col1Field - 120, y, 3000, false);
    c_.LblNLColour = label(details, "LblNLColour", QStringLiteral("Colour"), Col2Label - 120, y, 1140);
    c_.NlColour = combo(details, "NlColour", Col2Field - 120, y, 2880, true);
    y += RowStep;
    LblNLDam = label(details, "LblNLDam", QStringLiteral("Dam"), Col1Label - 120, y, 1260);
    c_.NLDam = combo(details, "NLDam", Col1Field - 120, y, 3000, false);
    LblNLBreeder = label(details, "LblNLBreeder", QStringLiteral("Breeder"), Col2Label - 120, y, 1140);
    c_.NLBreeder = combo(details, "NLBreeder", Col2Field - 120, y, 2880, true);
    y += RowStep;
    LblNLArchive = label(details, "LblNLArchive", QStringLiteral("Archive"), Col1Label - 120, y, 1260);
    c_.NlArchive = combo(details, "NlArchive", Col1Field - 120, y, 1000, false);
    // Archive is a fixed, non-editable list of exactly "Yes" and "No".
    c_.NlArchive->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    LblNLStatus = label(details, "LblNLStatus", QStringLiteral("Status"), Col2Label - 120, y, 1140);
    c_.NlStatus = combo(details, "NlStatus", Col2Field - 120, y, 2880, true);

    // Length limits apply only to the free-text boxes: 30 for breed, colour and status, 35 for
    // breeder.
    MStock::Install_Combo_Limit(*c_.NlType, 30);
    MStock::Install_Combo_Limit(*c_.NlColour, 30);
    MStock::Install_Combo_Limit(*c_.NLBreeder, 35);
    MStock::Install_Combo_Limit(*c_.NlStatus, 30);

    // Stands in for the name while the shared values are checked.
    c_.NlDummyName = new QLineEdit(QStringLiteral("Dummy"), frame);
    c_.NlDummyName->setObjectName(QStringLiteral("NlDummyName"));
    c_.NlDummyName->hide();

    // Tab order: top to bottom, left column before the right one.
    QWidget* order[] = {c_.NLNo, c_.CbNLAuto, c_.NLDOB, c_.NLSire, c_.NLDam, c_.NlArchive, c_.NlType,
                        c_.NlColour, c_.NLBreeder, c_.NlStatus, ok, cancel};
    // Each control is chained to the one after it, starting from the second entry, so the sequence
    // runs from NLNo to Cancel.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void LitterPanel::Apply_Terminology()
{
    const QString colour = app().ColourTerm;
    // An empty ColourTerm falls back to the word "Colour".
    c_.LblNLColour->setText(colour.isEmpty() ? QStringLiteral("Colour") : colour);
}

void LitterPanel::Connect(NewLitterEntry& logic)
{
    // The lambdas below call through logic_ without a null check, so the NewLitterEntry must
    // outlive the panel's connections.
    logic_ = &logic;
    connect(c_.CmdNLOK, &QAbstractButton::clicked, this, [this] { logic_->CmdNLOK_Click(); });
    connect(c_.CmdNLCan, &QAbstractButton::clicked, this, [this] { logic_->CmdNLCan_Click(); });
    for (QWidget* w : fields_)
        w->installEventFilter(this);
    // A field's hint shows when the user enters it, a button clears it.
    for (QWidget* w : fields_ + QList<QWidget*>{c_.CmdNLOK, c_.CmdNLCan})
        ui::On_Enter(*w, [this, w] {
            // This guards the hint callback in case it fires while logic_ is null.
            if (logic_)
                logic_->Field_GotFocus(w);
        });
}

bool LitterPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Events on anything that is not a widget, or arriving before Connect, pass through untouched.
    if (!w || !logic_)
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Enter presses "&Ok", the panel's default button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && MStock::Enter_Chooses_From_List(w))
            return true;  // the list takes the key: an entry is chosen, nothing saved
        // Ok is clicked only while it is visible and enabled. Otherwise the Enter key goes on to
        // the field as normal.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && c_.CmdNLOK->isVisible() && c_.CmdNLOK->isEnabled()) {
            c_.CmdNLOK->click();
            return true;
        }
    }
    // Every other event, and Enter when neither branch above applies, is left to the watched
    // widget.
    return false;
}

}  // namespace vantor
