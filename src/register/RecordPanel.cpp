/*
 * Builds the record panel's widgets from design geometry in twips: three button bars sharing one
 * place, a tabbed record frame with the details, notes, health and breeding pages, a navigator and
 * a search-results bar. It then hands the controls to a StockRecordDisplay and a RecordEditor,
 * which hold the browse and edit logic. The constructor wires the buttons, the data control's
 * signals, the field focus hooks and the event filters. The filter sends a page change through
 * leaveShownPage so the focused box's rule runs first, turns keys and releases on the parent icons
 * into clicks, and maps Enter to the editor's default button. The per-animal buttons go through
 * runCommand, where an installed command wins over the modal window for the current animal.
 */
#include "register/RecordPanel.h"
#include "register/Validation.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/DataControl.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcutEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace vantor {

namespace {

// Converts at 15 twips per pixel, the 96 dpi ratio. Integer division truncates: 315 twips gives 21
// px, and 1020 gives 68.
constexpr int px(int twips) { return twips / 15; }

// Each of the four values is converted on its own, so a control's right edge is not derived from
// its neighbour's.
void place(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(px(x), px(y), px(width), px(height));
}

// Design geometry, twips.
constexpr int BarTop = 0, BarHeight = 435, FrameLeft = 60, FrameTop = 480, FrameWidth = 9345;
constexpr int TabHeight = 4980, NavTop = 5040, NavHeight = 375, FrameHeight = 5460;
constexpr int RowHeight = 315, RowStep = 405, FieldsTop = 960, Col1Label = 120, Col1Field = 1260,
              Col2Label = 4740, Col2Field = 5760, IdWidth = 2100;

// Splits `width` into `count` equal slots and puts the button in slot `index`, 15 twips short so
// neighbours keep a gap. For example, 9345 / 11 = 849 twips per slot and 834 twips of button. The
// remainder of the division, 6 twips, stays unused at the right.
QPushButton* barButton(QWidget* bar, const char* name, const QString& caption, int index, int count, int width)
{
    auto* b = new QPushButton(caption, bar);
    b->setObjectName(QString::fromLatin1(name));
    const int w = width / count;
    place(b, index * w, 0, w - 15, BarHeight);
    return b;
}

// A parent icon: pressed with the mouse, or reached with Tab and pressed
// with Space or Enter; it shows a focus frame while it has the keyboard.
class ParentIcon : public QLabel {
public:
    // Tab focus only, so a mouse press does not take the keyboard from the box being edited.
    // RecordPanel::eventFilter turns the click and the keys into the parent actions; the label
    // itself reacts to nothing.
    explicit ParentIcon(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    // The label is painted first and the focus frame is drawn over it, only while the icon holds
    // the keyboard.
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
    }
    // Repaints so the focus frame appears as soon as the icon gets the keyboard.
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        update();
    }
    // Repaints so the focus frame disappears when the keyboard leaves.
    void focusOutEvent(QFocusEvent* event) override
    {
        QLabel::focusOutEvent(event);
        update();
    }
};

// An identifier caption: the open type names it, so it may be longer than
// its place before the box. Drawn on one line when it fits, else wrapped
// onto the lines the label holds, at a smaller size as far as needed; its
// text always ends short of the label's right edge, where the box begins.
class IdCaption : public QLabel {
public:
    using QLabel::QLabel;

    static constexpr int Gap = 4;  // pixels kept clear before the box

protected:
    // Tries the font at falling sizes, 0.5 point at a time, until the word-wrapped bounding
    // rectangle fits the area. Example: a 9-point caption that needs two lines but fits at 8
    // points is drawn at 8. The text stays on one line when its full advance fits the width;
    // otherwise it uses the wrap flags.
    void paintEvent(QPaintEvent*) override
    {
        if (text().isEmpty())
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Leaves Gap pixels clear on the right so the text never touches the box that follows.
        const QRect area = rect().adjusted(0, 0, -Gap, 0);
        QFont f = font();
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        for (;;) {
            const QFontMetrics fm(f);
            const QRect need = fm.boundingRect(area, flags, text());
            if (need.width() <= area.width() && need.height() <= area.height()) {
                painter.setFont(f);
                painter.drawText(area, fm.horizontalAdvance(text()) <= area.width() ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                     : flags,
                                 text());
                return;
            }
            // A font sized in pixels reports a point size of -1 in Qt, so it takes this branch at
            // once.
            if (f.pointSizeF() <= 5) {
                // Smaller is not legible: what does not fit is cut with an ellipsis.
                painter.setFont(f);
                painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                                 fm.elidedText(text(), Qt::ElideRight, area.width()));
                return;
            }
            // The max clamps the last try to exactly 5 points. For example, 5.3 becomes 5.0, and
            // if that still does not fit, the next pass elides.
            f.setPointSizeF(std::max(5.0, f.pointSizeF() - 0.5));
        }
    }
};

// The windows of the per-animal buttons.
const QMap<QString, QString>& animalWindows()
{
    // Keyed by the button's object name. runCommand consults it only when no command is installed
    // for that name. Built once, on first use.
    static const QMap<QString, QString> m = {
        {QStringLiteral("CmdDiary"), QStringLiteral("FmBrNote")},
        {QStringLiteral("CmdAward"), QStringLiteral("FmAwards")},
        {QStringLiteral("CmdMatings"), QStringLiteral("FmMatings")},
        {QStringLiteral("CmdLitter"), QStringLiteral("FmStats")},
        {QStringLiteral("CmdImages"), QStringLiteral("FmImages")},
        {QStringLiteral("CmdGenes"), QStringLiteral("FmStockGenetics")},
    };
    return m;
}

}  // namespace

// build() must run first: the display and the editor both keep references to the controls in c_
// that it fills.
RecordPanel::RecordPanel(RecordHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("RecordPanel"));
    build();
    display_ = std::make_unique<StockRecordDisplay>(state_, c_, vantor::data().Stock);
    editor_ = std::make_unique<RecordEditor>(host_, state_, c_, *display_, vantor::data().Stock);
    // New breeds, colours, breeders and statuses confirmed while saving go
    // to this panel's lists.
    Validation::Set_Value_Lists(&editor_->Value_List_Boxes());

    // One connection for the whole run; it goes with the panel.
    db::DataControl& stock = vantor::data().Stock;
    // The context object `this` drops both connections with the panel. The destructor also
    // disconnects them explicitly, before the children go.
    connect(&stock, &db::DataControl::reposition, this, [this] { display_->Stock_Reposition(); });
    connect(&stock, &db::DataControl::validate, this,
            [this](int action, bool& save) { display_->Stock_Validate(action, save); });

    // `this` is the context, so these lambdas stop once the panel is destroyed. editor_ exists by
    // the time any click can arrive.
    connect(c_.CmdBrowseModify, &QAbstractButton::clicked, this, [this] { editor_->CmdBrowseModify_Click(); });
    connect(c_.CmdBrowseCancel, &QAbstractButton::clicked, this, [this] { editor_->CmdBrowseCancel_Click(); });
    connect(c_.CmdModifyOK, &QAbstractButton::clicked, this, [this] { editor_->CmdModifyOK_Click(); });
    connect(c_.cmdModifyCancel, &QAbstractButton::clicked, this, [this] { editor_->cmdModifyCancel_Click(); });
    connect(CmdPedigree, &QAbstractButton::clicked, this, [this] { editor_->CmdPedigree_Click(); });
    connect(CmdPrint, &QAbstractButton::clicked, this, [this] { editor_->CmdPrint_Click(); });
    // These buttons have no editor handler. They are dispatched by object name, so Set_Command can
    // give each one its behaviour.
    for (QPushButton* b : {CmdBrowseRemove, CmdDiary, CmdAward, CmdImages, CmdGenes, CmdPrevResult, CmdNextResult})
        connect(b, &QAbstractButton::clicked, this, [this, b] { runCommand(b->objectName()); });
    for (QAbstractButton* b : {c_.CmdLitter, c_.CmdMatings, c_.CmdNewUpdate, c_.CmdNewCancel})
        connect(b, &QAbstractButton::clicked, this, [this, b] { runCommand(b->objectName()); });
    // Command buttons clear the field hint when they get the focus.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // Every button built so far, the move buttons included, is kept in buttons_ so the
        // destructor can clear the hook again.
        ui::On_Enter(*b, [this] { host_.Clear_Status_Hint(); });
        buttons_ << b;
    }
    // Passes the button's index plus one as the action number that Navigate compares with the
    // db::DataAction constants.
    for (int i = 0; i < 4; ++i)
        connect(NavButton[i], &QAbstractButton::clicked, this, [this, i] { Navigate(i + 1); });
    // The filters on the tab widget and its bar run before the page changes. This lets eventFilter
    // keep the page when the focused box refuses to be left.
    connect(c_.tbsstock, &QTabWidget::currentChanged, this, [this] { editor_->tbsstock_Click(); });
    c_.tbsstock->installEventFilter(this);
    c_.tbsstock->tabBar()->installEventFilter(this);
    // currentIndexChanged also fires when the index is set by code, so these handlers run whenever
    // the boxes are filled or moved, not only when the user chooses.
    connect(c_.RSire, &QComboBox::currentIndexChanged, this, [this] { editor_->RSire_Click(); });
    connect(c_.RDam, &QComboBox::currentIndexChanged, this, [this] { editor_->RDam_Click(); });
    // The icons are plain labels: only the filter gives them their press and key behaviour.
    c_.pbSire->installEventFilter(this);
    c_.pbdam->installEventFilter(this);

    // The panel starts in view mode, with the captions taken from the open type's terms.
    editor_->Lock_Stock_Details(true);
    Apply_Terminology();
}

// Runs before the members and the children are destroyed. editor_ and display_ go before QWidget's
// base destructor deletes the controls that call them.
RecordPanel::~RecordPanel()
{
    // The validation's list pointer is cleared only while it still points here, so a pointer that
    // another panel installed since is kept.
    if (Validation::Value_Lists() == &editor_->Value_List_Boxes())
        Validation::Set_Value_Lists(nullptr);
    // The children outlive the logic they call: nothing of theirs may reach
    // it while they are deleted (a focused box gets a last focus-out).
    disconnect(&vantor::data().Stock, nullptr, this, nullptr);
    // Detaching each field's filter and focus callbacks keeps a last focus-out from reaching the
    // editor after it is gone.
    for (QWidget* f : fields_) {
        f->removeEventFilter(this);
        ui::On_Enter(*f, {});
        ui::On_Leave(*f, {});
    }
    for (QWidget* b : buttons_)
        ui::On_Enter(*b, {});
    c_.pbSire->removeEventFilter(this);
    c_.pbdam->removeEventFilter(this);
    c_.tbsstock->removeEventFilter(this);
    c_.tbsstock->tabBar()->removeEventFilter(this);
    // Blocks every child's signals, so signals such as currentChanged emitted while children are
    // deleted reach none of the lambdas that capture `this`.
    for (QObject* o : findChildren<QObject*>())
        o->blockSignals(true);
}

void RecordPanel::build()
{
    // 9480 x 6000 twips, that is 632 x 400 px. The height is the frame's top, plus its height,
    // plus a 60-twip margin.
    resize(px(9480), px(FrameTop + FrameHeight + 60));

    // Button bars, one visible at a time.
    auto* browse = new QWidget(this);
    browse->setObjectName(QStringLiteral("PbBrowse"));
    // All three bars take the same rectangle; the browse bar starts visible and the other two
    // start hidden.
    place(browse, FrameLeft, BarTop, FrameWidth, BarHeight);
    {
        // Eleven buttons share the bar: a size smaller than the record's.
        QFont f = browse->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        browse->setFont(f);
    }
    // One slot per button on the browse bar.
    const int n = 11;
    c_.CmdBrowseModify = barButton(browse, "CmdBrowseModify", QStringLiteral("&Update"), 0, n, FrameWidth);
    c_.CmdBrowseModify->setToolTip(QStringLiteral("Update Livestock details"));
    CmdBrowseRemove = barButton(browse, "CmdBrowseRemove", QStringLiteral("D&elete"), 1, n, FrameWidth);
    CmdPedigree = barButton(browse, "CmdPedigree", QStringLiteral("P&edigree"), 2, n, FrameWidth);
    CmdDiary = barButton(browse, "CmdDiary", QStringLiteral("&Diary"), 3, n, FrameWidth);
    CmdAward = barButton(browse, "CmdAward", QStringLiteral("&Award"), 4, n, FrameWidth);
    c_.CmdMatings = barButton(browse, "CmdMatings", QStringLiteral("&Matings"), 5, n, FrameWidth);
    c_.CmdLitter = barButton(browse, "CmdLitter", QStringLiteral("&Litter"), 6, n, FrameWidth);
    CmdImages = barButton(browse, "CmdImages", QStringLiteral("&Images"), 7, n, FrameWidth);
    CmdGenes = barButton(browse, "CmdGenes", QStringLiteral("&Genetics"), 8, n, FrameWidth);
    CmdPrint = barButton(browse, "CmdPrint", QStringLiteral("&Print"), 9, n, FrameWidth);
    c_.CmdBrowseCancel = barButton(browse, "CmdBrowseCancel", QStringLiteral("&Back"), 10, n, FrameWidth);
    c_.CmdBrowseCancel->setToolTip(QStringLiteral("Cancel browse function"));
    c_.PbBrowse = browse;

    auto* modify = new QWidget(this);
    modify->setObjectName(QStringLiteral("PbModify"));
    place(modify, FrameLeft, BarTop, FrameWidth, BarHeight);
    // Eight slots hold two buttons, so each is 1168 - 15 = 1153 twips (76 px) wide, and both sit
    // at the bar's left.
    c_.CmdModifyOK = barButton(modify, "CmdModifyOK", QStringLiteral("&Ok"), 0, 8, FrameWidth);
    c_.CmdModifyOK->setToolTip(QStringLiteral("Accept changes "));
    c_.cmdModifyCancel = barButton(modify, "cmdModifyCancel", QStringLiteral("&Cancel"), 1, 8, FrameWidth);
    c_.cmdModifyCancel->setToolTip(QStringLiteral("Cancel changes"));
    modify->hide();
    c_.PbModify = modify;

    auto* fresh = new QWidget(this);
    fresh->setObjectName(QStringLiteral("pbNew"));
    place(fresh, FrameLeft, BarTop, FrameWidth, BarHeight);
    c_.CmdNewUpdate = barButton(fresh, "CmdNewUpdate", QStringLiteral("&Ok"), 0, 8, FrameWidth);
    c_.CmdNewCancel = barButton(fresh, "CmdNewCancel", QStringLiteral("Cancel"), 1, 8, FrameWidth);
    fresh->hide();
    c_.pbNew = fresh;

    // The record frame.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frmStock"));
    place(frame, FrameLeft, FrameTop, FrameWidth, FrameHeight);
    c_.frmStock = frame;

    auto* tabs = new QTabWidget(frame);
    tabs->setObjectName(QStringLiteral("tbsstock"));
    place(tabs, 0, 0, FrameWidth, TabHeight);
    // The & access keys are what asksForAnotherPage matches against a Shortcut event.
    const char* captions[4] = {"&Details", "&Notes", "&Health", "&Breeding"};
    for (int i = 0; i < 4; ++i) {
        // Created without a parent; addTab reparents each page into the tab widget.
        frmtbsstock[i] = new QWidget;
        frmtbsstock[i]->setObjectName(QStringLiteral("frmtbsstock_%1").arg(i));
        tabs->addTab(frmtbsstock[i], QString::fromLatin1(captions[i]));
    }
    c_.tbsstock = tabs;
    // Page 3, Breeding, is left empty here; Set_Relatives_Tab fills it.
    buildDetails(frmtbsstock[0]);

    c_.RNotes = new QPlainTextEdit(frmtbsstock[1]);
    c_.RNotes->setObjectName(QStringLiteral("RNotes"));
    // 120 twips in from the page's corner and 9015 x 4320 twips in size, which is 601 x 288 px.
    place(c_.RNotes, 120, 120, FrameWidth - 330, TabHeight - 660);
    c_.RHealth = new QPlainTextEdit(frmtbsstock[2]);
    c_.RHealth->setObjectName(QStringLiteral("RHealth"));
    place(c_.RHealth, 120, 120, FrameWidth - 330, TabHeight - 660);
    for (QPlainTextEdit* t : {c_.RNotes, c_.RHealth}) {
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves to the next control instead of typing a tab character, so the boxes can be
        // left by keyboard like the others.
        t->setTabChangesFocus(true);
        fields_ << t;
    }

    // The data control's move buttons.
    auto* nav = new QFrame(frame);
    // The frame is named "Stock"; RecordPanelControls reaches it as Navigator.
    nav->setObjectName(QStringLiteral("Stock"));
    nav->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(nav, 0, NavTop, 4200, NavHeight);
    const char* arrows[4] = {"|<", "<", ">", ">|"};
    const char* names[4] = {"NavFirst", "NavPrevious", "NavNext", "NavLast"};
    for (int i = 0; i < 4; ++i) {
        NavButton[i] = new QPushButton(QString::fromLatin1(arrows[i]), nav);
        NavButton[i]->setObjectName(QString::fromLatin1(names[i]));
        // No focus, so clicking a move button does not take the keyboard from a field or trigger
        // its leave rule.
        NavButton[i]->setFocusPolicy(Qt::NoFocus);
        // Two buttons hug each end of the 4200-twip bar: x = 0, 420, 3360 and 3780. The "Browse"
        // caption fills the 2520 twips between, from 840 to 3360.
        const int x = i < 2 ? i * 420 : 4200 - (4 - i) * 420;
        place(NavButton[i], x, 0, 420, NavHeight);
    }
    auto* caption = new QLabel(QStringLiteral("Browse"), nav);
    caption->setAlignment(Qt::AlignCenter);
    place(caption, 840, 0, 4200 - 1680, NavHeight);
    // The navigator and the results bar share the same place, and both start hidden.
    nav->hide();
    c_.Navigator = nav;

    // The two result buttons split the 4200 twips into halves of 2085 twips each, with a 30-twip
    // gap between them.
    auto* results = new QWidget(frame);
    results->setObjectName(QStringLiteral("pbDataSearch"));
    place(results, 0, NavTop, 4200, NavHeight);
    CmdPrevResult = new QPushButton(QStringLiteral("< P&revious"), results);
    CmdPrevResult->setObjectName(QStringLiteral("CmdPrevResult"));
    place(CmdPrevResult, 0, 0, 2085, NavHeight);
    CmdNextResult = new QPushButton(QStringLiteral("Ne&xt >"), results);
    CmdNextResult->setObjectName(QStringLiteral("CmdNextResult"));
    place(CmdNextResult, 2115, 0, 2085, NavHeight);
    results->hide();
    c_.pbDataSearch = results;

    // Runs after buildDetails and the two multi-line boxes have added their fields, so every one
    // of them is wired.
    for (QWidget* f : fields_)
        wireField(f);
}

void RecordPanel::buildDetails(QWidget* page)
{
    // Labels default to 1080 twips wide and the row height of 315 twips.
    auto label = [page](const char* name, const QString& text, int x, int y, int w = 1080) {
        auto* l = new QLabel(text, page);
        l->setObjectName(QString::fromLatin1(name));
        place(l, x, y, w, RowHeight);
        return l;
    };
    // A maxLength of 0 or less sets no limit. Every line box is added to fields_ so that wireField
    // reaches it.
    auto line = [this, page](const char* name, int x, int y, int w, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        place(e, x, y, w, RowHeight);
        if (maxLength > 0)
            MStock::Set_Text_Limit(*e, maxLength);
        fields_ << e;
        return e;
    };
    // NoInsert keeps Enter from adding the typed text to the list. New values reach the lists only
    // through the save.
    auto combo = [this, page](const char* name, int x, int y, int w, bool editable) {
        auto* b = new QComboBox(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setEditable(editable);
        b->setInsertPolicy(QComboBox::NoInsert);
        place(b, x, y, w, RowHeight);
        fields_ << b;
        return b;
    };

    // The name spans the first row; the identifiers share the second (the
    // main window moves them for the open type's labels); then two columns
    // of fields, the left from x 1260, the right (genotype column) from 5760.
    LblName = label("LblName", QStringLiteral("Name"), 60, 120, 1140);
    c_.TxtName = line("TxtName", 1260, 60, 7875, 52);
    auto idCaption = [page](const char* name, int x, int y, int w) {
        auto* l = new IdCaption(page);
        l->setObjectName(QString::fromLatin1(name));
        place(l, x, y, w, RowHeight);
        return l;
    };
    // TxtId1 and TxtId2 start at the same place; the main window moves them for the open type's
    // labels.
    LblId[0] = idCaption("LabId", 120, 600, 1080);
    c_.TxtId1 = line("TxtId1", 1260, 540, IdWidth, 20);
    LblId[1] = idCaption("LabId2", 60, 600, 1020);
    c_.TxtId2 = line("TxtId2", 1260, 540, IdWidth, 20);
    LblId[2] = idCaption("labid3", 4740, 600, 1020);
    c_.TxtId3 = line("TxtId3", 5760, 540, IdWidth, 20);

    // The date mask is installed only when the application has one. Both dates sit in the left
    // column, 1500 twips wide.
    auto dateBox = [this, page](const char* name, int y0) {
        auto* d = new ui::DateBox(page);
        d->setObjectName(QString::fromLatin1(name));
        if (!app().DateMask.isEmpty())
            MStock::Set_Date_Mask(*d);
        place(d, Col1Field, y0, 1500, RowHeight);
        fields_ << d;
        return d;
    };
    // Rows step by 405 twips from 960: sex 960, breed 1365, colour 1770, DOB 2175, DOD 2580, age
    // 2985.
    int y = FieldsTop;
    LblSex = label("LblSex", QStringLiteral("Sex"), Col1Label, y);
    c_.RSex = combo("RSex", Col1Field, y, 1800, true);
    y += RowStep;
    LblBreed = label("LblBreed", QStringLiteral("Breed"), Col1Label, y);
    c_.Rtype = combo("Rtype", Col1Field, y, 3240, true);
    y += RowStep;
    LblColour = label("LblColour", QStringLiteral("Colour"), Col1Label, y);
    c_.RColour = combo("RColour", Col1Field, y, 3240, true);
    y += RowStep;
    LblDOB = label("LblDOB", QStringLiteral("DOB"), Col1Label, y);
    c_.RDOB = dateBox("RDOB", y);
    y += RowStep;
    LblDOD = label("LblDOD", QStringLiteral("DOD"), Col1Label, y);
    c_.RDOD = dateBox("RDOD", y);
    y += RowStep;
    LblAge = label("LblAge", QStringLiteral("Age"), Col1Label, y);
    // The age is shown, not typed. It takes no focus and stays out of fields_, so it gets no hint,
    // no leave rule and no Enter handling.
    c_.TxtAge = new QLineEdit(page);
    c_.TxtAge->setObjectName(QStringLiteral("TxtAge"));
    c_.TxtAge->setReadOnly(true);
    c_.TxtAge->setFocusPolicy(Qt::NoFocus);
    place(c_.TxtAge, Col1Field, y, 2040, RowHeight);

    // The right column restarts at the first row's top, so genotype lines up with sex.
    y = FieldsTop;
    LblGenotype = label("LblGenotype", QStringLiteral("Genotype"), Col2Label, y, 1020);
    c_.RGenotype = line("RGenotype", Col2Field, y, 3375, 52);
    y += RowStep;
    LblWeight = label("LblWeight", QStringLiteral("Weight"), Col2Label, y, 1020);
    c_.RWeight = line("RWeight", Col2Field, y, 1000, 7);
    // The unit label sits 1080 twips past the weight box's start, 80 twips after its right edge.
    // Apply_Terminology sets its text.
    LblWeightUnit = label("LblWeightUnit", QString(), Col2Field + 1080, y, 1200);
    y += RowStep;
    LblBreeder = label("LblBreeder", QStringLiteral("Breeder"), Col2Label, y, 1020);
    c_.RBreeder = combo("RBreeder", Col2Field, y, 3375, true);
    y += RowStep;
    LblStatus = label("LblStatus", QStringLiteral("Status"), Col2Label, y, 1020);
    c_.RStatus = combo("RStatus", Col2Field, y, 3375, true);
    y += RowStep;
    LblArchiveCaption = label("LblArchiveCaption", QStringLiteral("Archive"), Col2Label, y, 1020);
    c_.RArchive = combo("RArchive", Col2Field, y, 1000, true);
    y += RowStep;
    c_.LblArchive = new QLabel(QStringLiteral("(If part of your current stock select NO, otherwise select YES)"), page);
    c_.LblArchive->setObjectName(QStringLiteral("LblArchive"));
    c_.LblArchive->setWordWrap(true);
    // Starts 30 twips above its row and is 480 twips high, so the wrapped hint fits two lines; its
    // width is 9135 - 4740 = 4395 twips.
    place(c_.LblArchive, Col2Label, y - 30, 9135 - Col2Label, 480);

    // The typed text of these editable combos is capped: 30 characters, or 35 for the breeder.
    MStock::Install_Combo_Limit(*c_.Rtype, 30);
    MStock::Install_Combo_Limit(*c_.RColour, 30);
    MStock::Install_Combo_Limit(*c_.RBreeder, 35);
    MStock::Install_Combo_Limit(*c_.RStatus, 30);

    auto* parents = new QGroupBox(QStringLiteral("Parents"), page);
    parents->setObjectName(QStringLiteral("FrmParents"));
    place(parents, 60, 3480, 9075, 1020);
    c_.FrmParents = parents;
    // Each row is a caption, a non-editable box at x + 1080 and an icon at x + 4050. Parents are
    // chosen only from the list, and the icon starts hidden.
    auto parentRow = [this, parents](const char* labelName, const char* boxName, const char* iconName, int x,
                                     QLabel*& lbl, QComboBox*& box, QLabel*& icon) {
        lbl = new QLabel(parents);
        lbl->setObjectName(QString::fromLatin1(labelName));
        place(lbl, x, 435, 1020, RowHeight);
        box = new QComboBox(parents);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setEditable(false);
        place(box, x + 1080, 420, 2910, RowHeight);
        fields_ << box;
        icon = new ParentIcon(parents);
        icon->setObjectName(QString::fromLatin1(iconName));
        icon->setCursor(Qt::PointingHandCursor);
        place(icon, x + 4050, 420, 330, RowHeight);
        icon->hide();
    };
    // Sire in the left half of the group, dam 4500 twips further right.
    parentRow("LblSire", "RSire", "pbSire", 120, LblSire, c_.RSire, c_.pbSire);
    parentRow("LblDam", "RDam", "pbdam", 4620, LblDam, c_.RDam, c_.pbdam);

}

void RecordPanel::wireField(QWidget* field)
{
    // Guards against a field pointer that was never created.
    if (!field)
        return;
    // The filter is what gives a field Enter-to-default-button and, for the name box, the affix
    // keys.
    field->installEventFilter(this);
    if (field == c_.TxtName)
        ui::Let_Alt_Keys(*field, {Qt::Key_P, Qt::Key_S});  // the stud affixes
    // Entering and leaving as the user does it: the box's own list, a
    // message box or another window neither enter nor leave it.
    ui::On_Enter(*field, [this, field] {
        // wireField runs inside build(), before editor_ exists, so a focus change during
        // construction finds no editor and is ignored.
        if (editor_)
            editor_->Field_GotFocus(field);
    });
    ui::On_Leave(*field, [this, field](const ui::FocusMove& move) {
        if (editor_)
            editor_->Field_LostFocus(field, move.next);
    });
}

namespace {

// Whether `event` asks the record tabs for another page, the way the user
// does it: a click on another tab, its access key, Ctrl+Tab or Ctrl+Shift+Tab
// from inside a page, or the wheel over the tabs. The reason the focus would
// move with comes back in `reason`.
bool asksForAnotherPage(QTabWidget& tabs, const QObject* watched, QEvent* event, Qt::FocusReason& reason)
{
    // `other` accepts only a valid index that differs from the current page and whose tab is
    // enabled and visible.
    QTabBar* bar = tabs.tabBar();
    const int current = tabs.currentIndex();
    const auto other = [&](int i) { return i >= 0 && i != current && bar->isTabEnabled(i) && bar->isTabVisible(i); };
    if (watched == bar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* me = static_cast<QMouseEvent*>(event);
            reason = Qt::MouseFocusReason;
            // Only a left press on another usable tab counts; a press on the current tab or on
            // empty bar space does not.
            return me->button() == Qt::LeftButton && other(bar->tabAt(me->position().toPoint()));
        }
        case QEvent::Shortcut: {
            const auto* se = static_cast<QShortcutEvent*>(event);
            reason = Qt::ShortcutFocusReason;
            // The first tab whose access key matches decides; if that tab is the current or a
            // disabled one, the answer is false.
            for (int i = 0; i < bar->count(); ++i)
                if (QKeySequence::mnemonic(bar->tabText(i)) == se->key())
                    return other(i);
            return false;
        }
        case QEvent::Wheel:
            reason = Qt::MouseFocusReason;
            // Any wheel turn over a bar with two or more tabs counts, even at the last page where
            // the page would not change.
            return bar->count() > 1;
        default:
            return false;
        }
    }
    // For the tab widget itself, only Ctrl+Tab and Ctrl+Shift+Tab key presses that reach it from
    // inside a page ask for a page.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* ke = static_cast<QKeyEvent*>(event);
    reason = Qt::TabFocusReason;
    return (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (ke->modifiers() & Qt::ControlModifier) &&
           bar->count() > 1;
}

}  // namespace

// The page shown is left as any control is: before the page changes, the
// keyboard goes from the box it is in to the tabs, so that the box's rule
// runs once while its page is still shown. True when the keyboard is on the
// tabs (or was not on the page); false when the rule refused and sent the
// user back, or ended the entry.
bool RecordPanel::leaveShownPage(Qt::FocusReason reason)
{
    QWidget* page = c_.tbsstock->currentWidget();
    QWidget* focus = QApplication::focusWidget();
    // When the keyboard is not inside the shown page, no box rule has to run and the page may
    // change.
    if (!page || !focus || !page->isAncestorOf(focus))
        return true;
    QTabBar* bar = c_.tbsstock->tabBar();
    // Moving the keyboard to the bar makes the focused box's leave callback run, which may send
    // the focus back or end the entry. The result is read afterwards from where the focus is and
    // whether the bar is still shown.
    bar->setFocus(reason);
    return QApplication::focusWidget() == bar && bar->isVisible();
}

bool RecordPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    // Events the tabs get pass on unchanged unless they ask for another page and the leave was
    // refused. Then the event is eaten and the page stays.
    if (c_.tbsstock && (w == c_.tbsstock || w == c_.tbsstock->tabBar())) {
        // A refused leave keeps the page, with the keyboard in the box.
        Qt::FocusReason reason = Qt::OtherFocusReason;
        if (asksForAnotherPage(*c_.tbsstock, watched, event, reason) && !leaveShownPage(reason)) {
            event->accept();
            return true;
        }
        return false;
    }
    // A release counts, not a press. Space, Return and Enter count too. The handled event is
    // eaten; everything else reaches the label.
    if (w == c_.pbSire || w == c_.pbdam) {
        const bool keyPress = event->type() == QEvent::KeyPress && [event] {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }();
        if (event->type() == QEvent::MouseButtonRelease || keyPress) {
            if (w == c_.pbSire)
                editor_->pbSire_Click();
            else
                editor_->pbdam_Click();
            return true;
        }
        return false;
    }
    // Field events that arrive before the editor is built pass through untouched.
    if (!editor_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Alt+P and Alt+S put the stud affixes on; the key types nothing.
        if (w == c_.TxtName && editor_->TxtName_KeyDown(ke->key(), ke->modifiers()))
            return true;
        // Multi-line boxes keep Enter for new lines. In other fields, when
        // MStock::Enter_Chooses_From_List takes the key it is consumed there, and only otherwise
        // does the default button get it.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !qobject_cast<QPlainTextEdit*>(w)) {
            if (MStock::Enter_Chooses_From_List(w))
                return true;
            QAbstractButton* b = editor_->Default_Button();
            // A hidden or disabled default button, or none, leaves the key to the field.
            if (b && b->isVisible() && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void RecordPanel::keyPressEvent(QKeyEvent* event)
{
    // Enter that reaches the panel itself, not through a watched field, is handled by the same
    // rule.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !MStock::Enter_Chooses_From_List(QApplication::focusWidget())) {
        QAbstractButton* b = editor_->Default_Button();
        if (b && b->isVisible() && b->isEnabled()) {
            b->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- forwarded by the main window --------------------------------------------

void RecordPanel::Main_Menu_Shown()
{
    // Only the flag is cleared; the bars and the record frame are left as they are.
    state_.BrowseActive = false;
}

// Reloads into the shared state the list of statuses whose age is not shown.
void RecordPanel::Load_Hide_Age_Statuses() { state_.AgeHiddenList = RecordDisplay::Load_Hide_Age_Statuses(); }

// An identifier with an empty label hides both its caption and its box. Sire and dam fall back to
// fixed words when their term is empty. The colour caption and the weight unit are set as given,
// even when empty.
void RecordPanel::Apply_Terminology()
{
    const AppState& a = app();
    const QString labels[3] = {a.IdLabel1, a.IdLabel2, a.IdLabel3};
    QLineEdit* boxes[3] = {c_.TxtId1, c_.TxtId2, c_.TxtId3};
    for (int i = 0; i < 3; ++i) {
        LblId[i]->setText(labels[i]);
        LblId[i]->setVisible(!labels[i].isEmpty());
        boxes[i]->setVisible(!labels[i].isEmpty());
    }
    LblSire->setText(a.SireTerm.isEmpty() ? QStringLiteral("Sire") : a.SireTerm);
    LblDam->setText(a.DamTerm.isEmpty() ? QStringLiteral("Dam") : a.DamTerm);
    LblColour->setText(a.ColourTerm);
    LblWeightUnit->setText(a.WeightUnit);
    c_.RSex->setToolTip(QString());
}

// Each list operation works on the editor's box set, so it reaches the search boxes too once
// Set_Search_Boxes has handed them in.
void RecordPanel::Refresh_Lookup_Lists() { ValueLists::Refresh_Lookup_Lists(editor_->Value_List_Boxes(), state_); }
void RecordPanel::Fill_Sire_Lists() { ValueLists::Fill_Sire_Lists(editor_->Value_List_Boxes(), state_); }
void RecordPanel::Fill_Dam_Lists() { ValueLists::Fill_Dam_Lists(editor_->Value_List_Boxes(), state_); }

// Only the search-side pointers are copied; the record boxes in the editor's set stay as they are.
void RecordPanel::Set_Search_Boxes(const ValueLists::ValueListBoxes& search)
{
    ValueLists::ValueListBoxes& b = editor_->Value_List_Boxes();
    b.SBreeder = search.SBreeder;
    b.SColour = search.SColour;
    b.SStatus = search.SStatus;
    b.Stype = search.Stype;
    b.SSire = search.SSire;
    b.SDam = search.SDam;
    b.SSex = search.SSex;
    b.SArchive = search.SArchive;
}

void RecordPanel::Attach_Menus(const std::array<QAction*, 4>& browseFilter, QAction* importExport)
{
    editor_->Attach_Menus(browseFilter, importExport);
}

void RecordPanel::Enable_Genetics_Button(bool enabled) { CmdGenes->setEnabled(enabled); }

// The display gets the tab even when no page is given. A page is moved into the Breeding tab at
// its top-left and shown.
void RecordPanel::Set_Relatives_Tab(RelativesTab* tab, QWidget* page)
{
    display_->Set_Relatives_Tab(tab);
    if (page) {
        page->setParent(frmtbsstock[3]);
        page->move(0, 0);
        page->show();
    }
}

// Inserting under an existing name replaces the earlier command. An empty function makes
// runCommand fall back to the window table.
void RecordPanel::Set_Command(const QString& button, std::function<void()> command)
{
    commands_.insert(button, std::move(command));
}

void RecordPanel::runCommand(const QString& button)
{
    const auto it = commands_.constFind(button);
    // An installed, non-empty command wins over the window table.
    if (it != commands_.constEnd() && *it) {
        (*it)();
        return;
    }
    const auto w = animalWindows().constFind(button);
    // A name with neither a command nor a window, such as "CmdNewUpdate", does nothing.
    if (w == animalWindows().constEnd())
        return;
    db::DataControl& stock = vantor::data().Stock;
    // Without an open recordset and a current row there is no animal to show, so no window opens.
    if (!stock.isOpen() || !stock.recordset().hasCurrent())
        return;
    AppState& a = app();
    // The shared current number and name are set before the modal window opens; a null name
    // becomes an empty string.
    a.CurrentStockNo = long(stock.recordset().field(QStringLiteral("Number")).toLongLong());
    const QVariant name = stock.recordset().field(QStringLiteral("Name"));
    a.CurrentStockName = name.isNull() ? QString() : name.toString();
    ui::ShowModal(*w, host_.Form());
}

void RecordPanel::Navigate(int action)
{
    db::DataControl& stock = vantor::data().Stock;
    // Moving is refused while an update or a new entry is open, so the edit buffer is never left
    // by navigation.
    if (!stock.isOpen() || state_.EditOpen || state_.NewRecordMode)
        return;
    try {
        db::Recordset& rs = stock.recordset();
        switch (action) {
        case db::DataActionMoveFirst:
            rs.moveFirst();
            break;
        case db::DataActionMovePrevious:
            rs.movePrevious();
            // Moving back from the first row leaves no current row; this puts it on the first
            // again. The next case does the same at the end with the last row.
            if (!rs.hasCurrent())
                rs.moveFirst();
            break;
        case db::DataActionMoveNext:
            rs.moveNext();
            if (!rs.hasCurrent())
                rs.moveLast();
            break;
        case db::DataActionMoveLast:
            rs.moveLast();
            break;
        default:
            break;
        }
    } catch (const db::DbError& e) {
        // A database error is shown as a warning; the row is left wherever the recordset stopped.
        ui::MsgBox(e.message(), ui::vbExclamation);
    }
}

}  // namespace vantor
