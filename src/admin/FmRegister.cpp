/*
 * Builds and drives the modal registration dialog: a stock-type list with stud name and telephone,
 * and an Add New panel that lies over it and appends a type to the catalogue. The constructor
 * builds every control, then Form_Load loads the catalogue into a sorted list, fills the stud
 * fields from app() and shows the registration panel. Picking a type runs TStockType_Click, which
 * asks Registration::Pick_Type and fills or clears the fields. A pick made by keys in the closed
 * list is only flagged as pending, and is taken when the list loses focus or when Ok or Add New
 * runs. Ok validates, hands a Registration::Request to Register_Type and closes the dialog only
 * when that succeeds.
 */
#include "admin/FmRegister.h"
#include "foundation/MStockText.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/Registration.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace vantor::admin {

namespace {

using form::px;
using form::sansSerif;

}  // namespace

FmRegister::FmRegister(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FmRegister"));
    setWindowTitle(QStringLiteral("Vantor Registration "));
    // Fixed single border; no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(sansSerif(8.25));
    ui::Install_List_Keys();
    // Sizes the window before any control is placed, because SBar and both button strips take
    // their places from DesignWidthTwips and DesignHeightTwips.
    resize(px(DesignWidthTwips), px(DesignHeightTwips));
    buildControls();
    Form_Load();
}

FmRegister::~FmRegister() = default;

void FmRegister::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmRegister"), QStringLiteral("Vantor Registration"),
                            [](QWidget* parent) -> QDialog* { return new FmRegister(parent); });
}

void FmRegister::buildControls()
{
    // With autoDefault off, a button never becomes default by taking focus, so only
    // setDefaultButton decides what Enter presses. Entering any command button clears the
    // status-bar hint.
    auto button = [this](QWidget* parent, const char* name, const QString& caption, QRect geometry) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setAutoDefault(false);
        ui::On_Enter(*b, [this] { SBar->clearMessage(); });  // a command button clears the field hint
        return b;
    };
    auto label = [](QWidget* parent, const char* name, const QString& caption, QRect geometry) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        return l;
    };
    // An edit box holds at most maxLength characters. A non-empty hint is shown in SBar when the
    // box is entered.
    auto box = [this](QWidget* parent, const QString& name, int maxLength, QRect geometry, const QString& hint = {}) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        MStock::Set_Text_Limit(*e, maxLength);
        e->setGeometry(geometry);
        if (!hint.isEmpty())
            showsHint(*e, hint);
        return e;
    };
    // Both button strips get this same rectangle across the top of the window, so only one may
    // show at a time.
    auto strip = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(QFrame::Raised);
        f->setGeometry(0, 0, px(DesignWidthTwips), px(615));
        return f;
    };

    // ---- registration panel ---------------------------------------------------------
    FrButtons = strip("FrButtons");
    CmdOkay = button(FrButtons, "CmdOkay", QStringLiteral("&Ok"), {px(120), px(90), px(1215), px(435)});
    CmdCancel = button(FrButtons, "CmdCancel", QStringLiteral("&Cancel"), {px(1440), px(90), px(1215), px(435)});
    CmdExit = button(FrButtons, "CmdExit", QStringLiteral("E&xit"), {px(6000), px(90), px(1215), px(435)});
    CmdExit->setToolTip(QStringLiteral("Exit the program"));

    FrRegistration = new QGroupBox(QStringLiteral("Registration Details:"), this);
    FrRegistration->setObjectName(QStringLiteral("FrRegistration"));
    FrRegistration->setGeometry(px(60), px(660), px(7215), px(4905));

    FrStud = new QGroupBox(QStringLiteral("Animal/Stud Information:"), FrRegistration);
    FrStud->setObjectName(QStringLiteral("FrStud"));
    FrStud->setGeometry(px(120), px(300), px(6975), px(4485));

    LblWelcome = label(FrStud, "LblWelcome",
                       QStringLiteral("Welcome to Vantor. Please register the type of animals that you breed. "
                                      "This is done when Vantor is used for the first time, and again for every "
                                      "further database that you create.\n\n"
                                      "If your type of stock is not in the list, select \"Add New\" to create it. "
                                      "Then enter your breeding (stud) name and telephone number and select OK."),
                       {px(180), px(330), px(6615), px(1650)});
    LblWelcome->setWordWrap(true);
    LblWelcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    LblStockType = label(FrStud, "LblStockType", QStringLiteral("Stock Type"), {px(180), px(2190), px(1620), px(300)});
    TStockType = new QComboBox(FrStud);
    TStockType->setObjectName(QStringLiteral("TStockType"));
    TStockType->setEditable(false);
    TStockType->setGeometry(px(1860), px(2145), px(3000), px(345));
    showsHint(*TStockType, QStringLiteral("Select the type of Stock you breed"));
    // The filter sees the list's key and mouse presses before the list does. This lets a keyboard
    // pick in the closed list be told apart from one made in the open list or by mouse.
    TStockType->installEventFilter(this);
    // A type reached in the closed list is taken when the user leaves the
    // list for another box, once the focus has settled there; not when its
    // own list opens, nor for a message box or another window. A button
    // pressed meanwhile leaves no box: the buttons that use the type (Ok,
    // Add New) take it first thing, before their own work.
    ui::On_Leave(*TStockType, [this](const ui::FocusMove&) {
        // Leaving the list ends the mark of any key press, so a later activation is taken at once.
        keyInClosedList = false;
        if (pickPending)
            QMetaObject::invokeMethod(this, &FmRegister::takePendingPick, Qt::QueuedConnection);
    });
    CmdAdd = button(FrStud, "CmdAdd", QStringLiteral("Add New"), {px(5040), px(2130), px(1380), px(375)});
    CmdAdd->setToolTip(QStringLiteral("Add a new stock Type (if not listed)"));

    LblStudName =
        label(FrStud, "LblStudName", QStringLiteral("Breeding Name"), {px(180), px(2790), px(1620), px(300)});
    TStudName = box(FrStud, QStringLiteral("TStudName"), 35, {px(1860), px(2745), px(4560), px(345)},
                    QStringLiteral("Enter your Stud Name or the Name under which you breed"));
    LblTelNo =
        label(FrStud, "LblTelNo", QStringLiteral("Telephone Number"), {px(180), px(3390), px(1620), px(300)});
    TTelNo = box(FrStud, QStringLiteral("TTelNo"), 18, {px(1860), px(3345), px(2520), px(345)},
                 QStringLiteral("Enter your Telephone Number"));

    // ---- Add New panel ---------------------------------------------------------------
    FrAddButtons = strip("FrAddButtons");
    CmdAddOk = button(FrAddButtons, "CmdAddOk", QStringLiteral("&Ok"), {px(120), px(90), px(1215), px(435)});
    CmdAddOk->setToolTip(QStringLiteral("Create New Stock Type"));
    CmdAddCancel =
        button(FrAddButtons, "CmdAddCancel", QStringLiteral("&Cancel"), {px(6000), px(90), px(1215), px(435)});
    CmdAddCancel->setToolTip(QStringLiteral("Cancel New Stock Type"));

    // Placed exactly over FrRegistration: the two panels overlap, and the shown one is chosen by
    // hiding the other.
    FrAddNew = new QGroupBox(QStringLiteral("Add New Stock Type"), this);
    FrAddNew->setObjectName(QStringLiteral("FrAddNew"));
    FrAddNew->setGeometry(px(60), px(660), px(7215), px(4905));

    struct Row {
        const char* caption;
        const char* hint;
        QString name;
        int maxLength;
    };
    const Row rows[] = {
        {"Stock Type", "(I.E. Rabbit, Cat, Dog, Horse, Guinea Pig, etc). ", QStringLiteral("AStockType"), 25},
        {"Male Name", "(I.E. Buck, Tom, Dog, Stallion, Boar, etc). ", QStringLiteral("AMale"), 12},
        {"Female Name", "(I.E. Doe, Queen, Bitch, Mare, Sow, etc). ", QStringLiteral("AFemale"), 12},
        {"Father", "(I.E. Sire).", QStringLiteral("AFather"), 12},
        {"Mother", "(I.E. Dam).", QStringLiteral("AMother"), 12},
        {"Main ID", "(I.E. Ring No., KK No., Tatoo, etc).", QStringLiteral("AId(0)"), 16},
        {"2nd ID", "(I.E. Tatto, Ear Tag, etc).", QStringLiteral("AId(1)"), 20},
        {"3rd ID", "(I.E. GR Ch. No. etc).", QStringLiteral("AId(2)"), 20},
    };
    // Parallel to rows: targets[i] receives the box built from rows[i], and the loop bound of 8
    // matches both arrays.
    QLineEdit** targets[] = {&AStockType, &AMale, &AFemale, &AFather, &AMother, &AId[0], &AId[1], &AId[2]};
    for (int i = 0; i < 8; ++i) {
        // Rows step down 540 twips from 330. Row 2 has its box at 1410 and its caption and hint
        // labels 45 lower, at 1455.
        const int top = 330 + i * 540;
        const QByteArray captionName = "LblAdd" + QByteArray::number(i);
        const QByteArray hintName = "LblAddHint" + QByteArray::number(i);
        label(FrAddNew, captionName.constData(), QString::fromLatin1(rows[i].caption),
              {px(180), px(top + 45), px(1200), px(300)});
        *targets[i] = box(FrAddNew, rows[i].name, rows[i].maxLength, {px(1410), px(top), px(2160), px(345)});
        label(FrAddNew, hintName.constData(), QString::fromLatin1(rows[i].hint),
              {px(3660), px(top + 45), px(3480), px(300)});
    }

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(false);
    // Pinned to the bottom edge: 345 twips high, with its top at the design height less 345,
    // across the full width.
    SBar->setGeometry(0, px(DesignHeightTwips) - px(345), px(DesignWidthTwips), px(345));

    connect(CmdOkay, &QPushButton::clicked, this, &FmRegister::CmdOkay_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FmRegister::CmdCancel_Click);
    connect(CmdExit, &QPushButton::clicked, this, &FmRegister::CmdExit_Click);
    connect(CmdAdd, &QPushButton::clicked, this, &FmRegister::CmdAdd_Click);
    connect(CmdAddOk, &QPushButton::clicked, this, &FmRegister::CmdAddOk_Click);
    connect(CmdAddCancel, &QPushButton::clicked, this, &FmRegister::CmdAddCancel_Click);
    // QComboBox::activated is emitted only for user choices, not for setCurrentIndex. So neither
    // Select_Type nor Load_Stock_Types ever reaches typeChosen.
    connect(TStockType, &QComboBox::activated, this, &FmRegister::typeChosen);
}

void FmRegister::showsHint(QWidget& field, const QString& hint)
{
    // The hint is captured by value, so each field keeps its own text.
    ui::On_Enter(field, [this, hint] { SBar->showMessage(hint); });
}

void FmRegister::typeChosen()
{
    // A key press in the closed list caused this activation, so the pick waits until the list is
    // left or a button takes it.
    if (keyInClosedList) {
        keyInClosedList = false;
        pickPending = true;
        return;
    }
    // A direct pick replaces any pick still pending.
    pickPending = false;
    TStockType_Click();
}

bool FmRegister::takePendingPick()
{
    // With nothing pending there is nothing to refuse, so the caller carries on.
    if (!pickPending)
        return true;
    pickPending = false;
    // Only a No to the question about a new type stops the caller. A Registered, Accepted or None
    // result lets it go on.
    return TStockType_Click() != Registration::Picked::Declined;
}

void FmRegister::Form_Load()
{
    // The icon follows the main window's icon when there is a main window; otherwise the default
    // icon stays.
    if (QWidget* main = MStock::Main_Window())
        setWindowIcon(main->windowIcon());
    setUp();
    // The window opens in the list of stock types.
    TStockType->setFocus();
    MStock::Init_Form_Resizer(*this, DesignWidthTwips, DesignHeightTwips);
    setFixedSize(size());  // fixed single border: sized once, never by the user
}

void FmRegister::setUp()
{
    Load_Stock_Types();
    // Stud name and telephone start from the application state. A registered pick below may
    // overwrite them.
    TStudName->setText(app().StudName);
    TTelNo->setText(app().StudTelephone);
    // When a database is open, its type is preselected and handled as a pick. With none open, the
    // list stays unselected.
    if (!app().CurrentDatabase.isEmpty())
        Select_Type(app().CurrentDatabase);
    // The window opens on its registration panel (RegisterMode 1 is the only
    // mode its callers use).
    Show_Registration_Panel();
}

void FmRegister::Load_Stock_Types()
{
    TStockType->clear();
    StockTypes = admin::StockTypes::load(Registration::Data_Folder());
    // A sorted list: names in alphabetical order, letter case ignored; each
    // entry carries the index of its catalogue record.
    std::vector<int> order(StockTypes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // stable_sort keeps names that differ only in letter case in file order. For a catalogue of
    // Dog, cat, Cat, the list reads cat, Cat, Dog, with item data 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [this](int x, int y) {
        return StockTypes[size_t(x)].name.compare(StockTypes[size_t(y)].name, Qt::CaseInsensitive) < 0;
    });
    for (int index : order)
        TStockType->addItem(StockTypes[size_t(index)].name, index);
    // No entry is selected after a reload, so an earlier choice does not survive it.
    TStockType->setCurrentIndex(-1);
}

bool FmRegister::Select_Type(const QString& name)
{
    // The match is exact and case-sensitive, so "rabbit" does not select "Rabbit". findText
    // returns the first match, or -1 when there is none.
    const int at = TStockType->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0)
        return false;
    TStockType->setCurrentIndex(at);
    TStockType_Click();
    return true;
}

Registration::Picked::Kind FmRegister::TStockType_Click()
{
    // With no selection, Pick_Type is given an empty type.
    const QString type = TStockType->currentIndex() >= 0 ? TStockType->currentText() : QString();
    const Registration::Picked picked = Registration::Pick_Type(type, app().RegistrationRequired);
    switch (picked.kind) {
    case Registration::Picked::None:
        break;
    case Registration::Picked::Registered:
        TStudName->setText(picked.studName);
        // OpenType is set only for a type already registered. It travels in the request that Ok
        // sends.
        OpenType = app().CurrentDatabase;
        TTelNo->setText(picked.telephone);
        break;
    case Registration::Picked::Accepted:
        OpenType.clear();
        TStudName->clear();
        TTelNo->clear();
        TStudName->setFocus();
        break;
    case Registration::Picked::Declined:
        // setUp reloads the list, refills the stud fields from app() and shows the registration
        // panel again.
        setUp();
        break;
    }
    return picked.kind;
}

bool FmRegister::Validate_Registration()
{
    QString stud = TStudName->text();
    const QString type = TStockType->currentIndex() >= 0 ? TStockType->currentText() : QString();
    Registration::Focus focus = Registration::Focus::None;
    // Validate_Registration may change stud. Whatever it leaves is written back into the box, and
    // the control it names takes focus.
    const bool ok = Registration::Validate_Registration(stud, type, &focus);
    TStudName->setText(stud);
    if (focus == Registration::Focus::StudName)
        TStudName->setFocus();
    else if (focus == Registration::Focus::StockType)
        TStockType->setFocus();
    return ok;
}

void FmRegister::CmdOkay_Click()
{
    SBar->clearMessage();
    // A type typed into the list and not taken yet comes first: its stud
    // details, or the question about a new type, whose "No" sets the window
    // up again and registers nothing.
    if (!takePendingPick())
        return;
    if (!Validate_Registration())
        return;
    // The item data is the catalogue index stored by Load_Stock_Types. An index outside StockTypes
    // ends the click with nothing registered.
    const int index = TStockType->currentData().toInt();
    if (index < 0 || size_t(index) >= StockTypes.size())
        return;
    Registration::Request request;
    request.type = TStockType->currentText();
    request.rec = StockTypes[size_t(index)];
    request.studName = TStudName->text();
    request.telephone = TTelNo->text();
    request.openType = OpenType;
    request.parent = this;
    // The dialog is accepted only when the registration went through; otherwise it stays open as
    // it is.
    if (!Registration::Register_Type(request).registered)
        return;
    accept();
}

void FmRegister::CmdCancel_Click() { QDialog::reject(); }

void FmRegister::CmdExit_Click() { ui::EndProgram(0); }

void FmRegister::Hide_All_Panels()
{
    // Both panels and both strips are hidden; each caller then shows one matching pair.
    FrButtons->hide();
    FrRegistration->hide();
    FrAddButtons->hide();
    FrAddNew->hide();
}

void FmRegister::Show_Registration_Panel()
{
    Hide_All_Panels();
    FrButtons->show();
    FrRegistration->show();
    setDefaultButton(CmdOkay);
    // Back from Add New: the control the breeder left the panel from.
    ui::panelTakesKeyboard(FrRegistration);
}

// isHidden reflects an explicit hide, so the answer holds even before the dialog is shown.
bool FmRegister::Add_Panel_Shown() const { return !FrAddNew->isHidden(); }

void FmRegister::setDefaultButton(QPushButton* button)
{
    // Only the given button becomes default among the six, and none does when it is not one of
    // them.
    for (QPushButton* b : {CmdOkay, CmdCancel, CmdExit, CmdAdd, CmdAddOk, CmdAddCancel})
        b->setDefault(b == button);
}

void FmRegister::CmdAdd_Click()
{
    SBar->clearMessage();
    // The type typed into the list is taken before the panel opens, so its
    // question cannot put the panel away again.
    takePendingPick();
    Hide_All_Panels();
    FrAddButtons->show();
    FrAddNew->show();
    setDefaultButton(CmdAddOk);
    // Each box starts from the catalogue's defaults for a new type.
    const admin::StockTypes::NewTypeBoxes presets = admin::StockTypes::newTypeDefaults();
    AStockType->setText(presets.stockType);
    AMale->setText(presets.male);
    AFemale->setText(presets.female);
    AFather->setText(presets.father);
    AMother->setText(presets.mother);
    for (int i = 0; i < 3; ++i)
        AId[size_t(i)]->setText(presets.id[i]);
    AStockType->setFocus();
}

void FmRegister::CmdAddOk_Click()
{
    using admin::StockTypes::AddField;
    admin::StockTypes::NewTypeBoxes boxes;
    boxes.stockType = AStockType->text();
    boxes.male = AMale->text();
    boxes.female = AFemale->text();
    boxes.father = AFather->text();
    boxes.mother = AMother->text();
    for (int i = 0; i < 3; ++i)
        boxes.id[i] = AId[size_t(i)]->text();

    // addNew may rewrite the boxes, so they are written back into the edit boxes whether or not
    // the type was added.
    const admin::StockTypes::AddOutcome outcome = admin::StockTypes::addNew(Registration::Data_Folder(), boxes);

    AStockType->setText(boxes.stockType);
    AMale->setText(boxes.male);
    AFemale->setText(boxes.female);
    AFather->setText(boxes.father);
    AMother->setText(boxes.mother);
    for (int i = 0; i < 3; ++i)
        AId[size_t(i)]->setText(boxes.id[i]);

    if (!outcome.added) {
        // A refusal puts focus on the field that outcome.focus names. Any other value falls back
        // to the stock-type box.
        QLineEdit* focus = AStockType;
        switch (outcome.focus) {
        case AddField::Male: focus = AMale; break;
        case AddField::Female: focus = AFemale; break;
        case AddField::Father: focus = AFather; break;
        case AddField::Mother: focus = AMother; break;
        case AddField::Id1: focus = AId[0]; break;
        case AddField::Id2: focus = AId[1]; break;
        case AddField::Id3: focus = AId[2]; break;
        default: break;
        }
        focus->setFocus();
        return;
    }
    // The reload takes in the new type. The registration panel is then shown and the type is
    // selected by its name as written back. When no entry matches that name exactly, the list is
    // left with no selection.
    Load_Stock_Types();
    Hide_All_Panels();
    FrButtons->show();
    FrRegistration->show();
    Select_Type(boxes.stockType);
    setDefaultButton(CmdOkay);
    ui::panelTakesKeyboard(FrRegistration);
}

void FmRegister::CmdAddCancel_Click()
{
    SBar->clearMessage();
    Show_Registration_Panel();
}

void FmRegister::reject()
{
    // Escape on the Add New panel returns to registration. On the registration panel it closes the
    // dialog as rejected.
    if (Add_Panel_Shown())
        CmdAddCancel_Click();
    else
        CmdCancel_Click();
}

bool FmRegister::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TStockType) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter goes on to "&Ok", which takes a pending type first.
            // Marks only the activation this key causes, if any.
            keyInClosedList = !TStockType->view()->isVisible();
            // The queued reset runs after this key press has been handled. So the mark covers only
            // an activation the key causes while it is processed.
            QMetaObject::invokeMethod(this, [this] { keyInClosedList = false; }, Qt::QueuedConnection);
            break;
        }
        case QEvent::MouseButtonPress:
            // A mouse press clears the mark, so a pick made by mouse is taken at once.
            keyInClosedList = false;
            break;
        default:
            break;
        }
    }
    // The event is passed on and never consumed here.
    return QDialog::eventFilter(watched, event);
}

void FmRegister::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is centred after the base class has shown it, each time it is shown.
    form::centreOnScreen(*this);
}

}  // namespace vantor::admin
