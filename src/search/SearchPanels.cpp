/*
 * Builds the search criteria panel and the search results panel as child widgets placed at fixed
 * twips positions, and a list model for choosing one animal. SearchResultsPanel makes the
 * ResultListModel, shows it in a ReportTable and hands it to a ResultLoader; that table records
 * the scroll place at each paint so that a press made while the list on screen differs from the
 * rows as they stand is matched to the animal that was drawn there. ChoiceListModel serves either
 * a plain list of entries or two NumberedListModels merged into one order, with an empty row at
 * the top when the first merged row has text.
 */
#include "search/SearchPanels.h"

#include "foundation/FormLayout.h"
#include "foundation/NumberedList.h"
#include "platform/ui/DateBox.h"
#include "search/ResultList.h"
#include "search/ResultLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>

namespace vantor::search {

namespace {

// A table that reads as a report list: rows one line of its font high,
// also after the font is scaled with the window.
//
// A click is taken against the list as drawn: a sort put in place after
// the last paint (a short one runs at once, a long one ends between two
// events) has not reached the screen yet, so the row under the pointer is
// found in the order and at the scroll place the list was drawn with, and
// that animal is selected and, as a click does, opened.
class ReportTable : public QTableView {
public:
    // The row height is set before the first layout, so even the first paint uses rows one font
    // line high.
    explicit ReportTable(QWidget* parent = nullptr) : QTableView(parent) { fitRows(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QTableView::changeEvent(event);
        // The base class first takes in the new font, so fitRows reads the new metrics; fitRows
        // itself returns early when the height has not changed.
        if (event->type() == QEvent::FontChange)
            fitRows();
    }

    bool viewportEvent(QEvent* event) override
    {
        // With any other model the table is a plain QTableView: the drawn-order handling needs
        // ResultListModel's rowsDrawn and rowDrawnAt.
        auto* rows = qobject_cast<ResultListModel*>(model());
        if (!rows)
            return QTableView::viewportEvent(event);
        switch (event->type()) {
        case QEvent::Paint:
            // The scroll place of this paint is kept for drawnRowAt, and the model is told the
            // rows have been drawn; drawnAsTheyStand is checked against this on the next press.
            drawnOffset_ = verticalHeader()->offset();
            rows->rowsDrawn();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only while the rows on screen are not the rows as they stand is the press taken from
            // the base view; both press and double click are eaten, and only the left button
            // records a row, so any other button leaves pressedRow_ at -1 and its release does
            // nothing.
            if (!rows->drawnAsTheyStand()) {
                takenPress_ = true;
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton)
                    pressedRow_ = drawnRowAt(*rows, int(mouse->position().y()));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release is handled here only after a press was taken here, so the base view never
            // gets a release without its press.
            if (takenPress_) {
                takenPress_ = false;
                // The row is checked against the count at release, since the rows can change
                // between press and release.
                if (pressedRow_ >= 0 && pressedRow_ < rows->rowCount()) {
                    const QModelIndex i = rows->index(pressedRow_, 0);
                    // Selecting, scrolling to the row and emitting clicked do what a click on the
                    // base view would do, so whatever listens to clicked opens the animal.
                    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    scrollTo(i);
                    emit clicked(i);
                }
                pressedRow_ = -1;
                return true;
            }
            break;
        default:
            break;
        }
        return QTableView::viewportEvent(event);
    }

private:
    // Every row takes the new height. The header tells the table of each
    // row's change one by one, and the table then looks up each row's
    // place: with a million rows a font scaled with the window would hold
    // it for seconds. The rows all share the one height, so the header is
    // kept quiet and the table is laid out and drawn again once.
    void fitRows()
    {
        QHeaderView* rows = verticalHeader();
        // The two pixels leave room around the text: a font 13 pixels high gives rows 15 high.
        const int height = fontMetrics().height() + 2;
        // Nothing to do when the header already has these sizes, so repeated font changes cost no
        // layout.
        if (rows->minimumSectionSize() == 1 && rows->defaultSectionSize() == height)
            return;
        {
            // The blocker holds back the header's signals only until this block ends, so they are
            // quiet while both sizes change.
            const QSignalBlocker quiet(rows);
            rows->setMinimumSectionSize(1);
            rows->setDefaultSectionSize(height);
        }
        // One layout and one repaint stand in for the per-row updates the blocked signals would
        // have caused.
        updateGeometries();
        viewport()->update();
    }

    // The row, as the rows stand, of the animal drawn at `y` of the viewport.
    int drawnRowAt(const ResultListModel& rows, int y) const
    {
        const QHeaderView* h = verticalHeader();
        // The pointer's place in the rows as drawn, turned into the header's coordinates now:
        // drawn at offset 300, scrolled since to 450, a press at y 20 looks up 20 + 300 - 450 =
        // -130, which is content position 320, the row that was under the pointer.
        const int drawn = h->logicalIndexAt(y + drawnOffset_ - h->offset());
        // A miss (-1) is passed on; otherwise the model turns the drawn row into the row where
        // that animal now stands.
        return drawn < 0 ? -1 : rows.rowDrawnAt(drawn);
    }

    // Offset at the last paint; whether the current press was taken here; the row it hit, or -1.
    int drawnOffset_ = 0;
    bool takenPress_ = false;
    int pressedRow_ = -1;
};

}  // namespace

using form::twips;

namespace {

// The widget is owned by its Qt parent; the name is set so it can be found by object name, and `r`
// is taken as it stands.
template <class W>
W* make(QWidget* parent, const char* name, QRect r)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r);
    return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect r)
{
    auto* l = make<QLabel>(parent, name, r);
    l->setText(text);
    return l;
}

// A maxLength of 0 or less leaves the line edit's own limit in place.
QLineEdit* textBox(QWidget* parent, const char* name, int maxLength, QRect r)
{
    auto* t = make<QLineEdit>(parent, name, r);
    if (maxLength > 0)
        t->setMaxLength(maxLength);
    return t;
}

QComboBox* combo(QWidget* parent, const char* name, bool editable, QRect r)
{
    auto* c = make<QComboBox>(parent, name, r);
    c->setEditable(editable);
    // NoInsert keeps text typed into an editable combo from being added to its list.
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip, int left)
{
    // Every button is 1095 by 375 twips at the top of its bar; only `left` varies.
    auto* b = make<QPushButton>(parent, name, twips(left, 0, 1095, 375));
    b->setText(caption);
    b->setToolTip(tip);
    // Without autoDefault a focused button does not become the default, so Enter reaches
    // SearchPanel::keyPressEvent and its Default_Button.
    b->setAutoDefault(false);
    return b;
}

QRadioButton* option(QWidget* parent, const char* name, const QString& caption, QRect r)
{
    auto* o = make<QRadioButton>(parent, name, r);
    o->setText(caption);
    return o;
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPanel"));

    PbSearch = make<QWidget>(this, "PbSearch", twips(60, 0, 9300, 435));
    CmdSearchOk = button(PbSearch, "CmdSearchOk", QStringLiteral("&Search"),
                         QStringLiteral("Search for stock meeting criteria entered below"), 0);
    CmdSearchClear = button(PbSearch, "CmdSearchClear", QStringLiteral("&Clear"),
                            QStringLiteral("Clear search details entered"), 1200);
    CmdSearchCancel = button(PbSearch, "CmdSearchCancel", QStringLiteral("&Back"), QStringLiteral("Cancel Search"), 8160);

    FrmSearch = make<QGroupBox>(this, "FrmSearch", twips(60, 480, 9300, 5250));
    FrmSearch->setTitle(QStringLiteral("Search Details:"));
    QWidget* f = FrmSearch;

    // The left column.
    label(f, "LblSName", QStringLiteral("Name"), twips(120, 330, 900, 285));
    SName = textBox(f, "SName", 52, twips(1080, 300, 3450, 330));
    label(f, "LblSSex", QStringLiteral("Sex"), twips(120, 750, 900, 285));
    SSex = combo(f, "SSex", true, twips(1080, 720, 1800, 330));
    label(f, "LblSType", QStringLiteral("Breed"), twips(120, 1170, 900, 285));
    Stype = combo(f, "Stype", true, twips(1080, 1140, 3450, 330));
    LblSColour = label(f, "LblSColour", QStringLiteral("Colour"), twips(120, 1590, 900, 285));
    SColour = combo(f, "SColour", true, twips(1080, 1560, 3450, 330));
    label(f, "LblSDOB", QStringLiteral("DOB"), twips(120, 2010, 900, 285));
    SDOB = make<ui::DateBox>(f, "SDOB", twips(1080, 1980, 1300, 330));
    // The four options share the object name "SDOBOpt" and are told apart only by their index in
    // SDOBOpt.
    const char* dobOpts[4] = {"Equal To", "Before", "After", "Range"};
    const int dobX[4] = {2500, 3700, 4650, 5500}, dobW[4] = {1150, 900, 800, 900};
    for (int i = 0; i < 4; ++i)
        SDOBOpt[i] = option(f, "SDOBOpt", QString::fromLatin1(dobOpts[i]), twips(dobX[i], 2010, dobW[i], 285));
    SLToDOB = label(f, "SLToDOB", QStringLiteral("To"), twips(6450, 2010, 350, 285));
    SToDOB = make<ui::DateBox>(f, "SToDOB", twips(6800, 1980, 1300, 330));
    label(f, "LblSBreeder", QStringLiteral("Breeder"), twips(120, 2430, 900, 285));
    SBreeder = combo(f, "SBreeder", true, twips(1080, 2400, 3450, 330));
    label(f, "LblSGenotype", QStringLiteral("Genotype"), twips(120, 2850, 900, 285));
    SGenotype = textBox(f, "SGenotype", 52, twips(1080, 2820, 3450, 330));
    label(f, "LblSStatus", QStringLiteral("Status"), twips(120, 3270, 900, 285));
    SStatus = combo(f, "SStatus", true, twips(1080, 3240, 1800, 330));
    label(f, "LblSArchive", QStringLiteral("Archive"), twips(2950, 3270, 650, 285));
    SArchive = combo(f, "SArchive", false, twips(3600, 3240, 930, 330));

    // The identifier at the top right.
    LabSid = label(f, "LabSid", QString(), twips(4700, 330, 1600, 285));
    LabSid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The combo starts hidden; it takes the same place as LabSid.
    CmbSid = combo(f, "CmbSid", false, twips(4700, 300, 1600, 330));
    CmbSid->hide();
    SRingNo = textBox(f, "SRingNo", 20, twips(6400, 300, 2750, 330));

    // Parents.
    FrmSparent = make<QGroupBox>(f, "FrmSparent", twips(4700, 660, 4500, 1230));
    FrmSparent->setTitle(QStringLiteral("Parents"));
    LabSSire = label(FrmSparent, "LabSSire", QString(), twips(120, 330, 650, 285));
    SSire = combo(FrmSparent, "SSire", false, twips(800, 300, 1900, 330));
    ChkAllSire = make<QCheckBox>(FrmSparent, "ChkAllSire", twips(2780, 300, 1700, 330));
    ChkAllSire->setText(QStringLiteral("Include Archive"));
    LabSDam = label(FrmSparent, "LabSDam", QString(), twips(120, 780, 650, 285));
    SDam = combo(FrmSparent, "SDam", false, twips(800, 750, 1900, 330));
    ChkAllDam = make<QCheckBox>(FrmSparent, "ChkAllDam", twips(2780, 750, 1700, 330));
    ChkAllDam->setText(QStringLiteral("Include Archive"));

    // General.
    FrmSGeneral = make<QGroupBox>(f, "FrmSGeneral", twips(120, 3720, 4450, 1350));
    FrmSGeneral->setTitle(QStringLiteral("General:"));
    label(FrmSGeneral, "LblSHealth", QStringLiteral("Health"), twips(120, 360, 750, 285));
    SHealth = textBox(FrmSGeneral, "SHealth", 0, twips(900, 330, 3400, 330));
    label(FrmSGeneral, "LblSNotes", QStringLiteral("Notes"), twips(120, 810, 750, 285));
    SNotes = textBox(FrmSGeneral, "SNotes", 0, twips(900, 780, 3400, 330));

    // Diary, pedigree and award criteria.
    TbSearch = make<QTabWidget>(f, "TbSearch", twips(4700, 2400, 4500, 2700));
    const char* tabs[3] = {"Diary", "Pedigree", "Awards"};
    for (int i = 0; i < 3; ++i) {
        // The pages are made without a parent; addTab gives them the tab widget as parent.
        frsearchtab[i] = new QWidget;
        frsearchtab[i]->setObjectName(QStringLiteral("frsearchtab_%1").arg(i + 1));
        TbSearch->addTab(frsearchtab[i], QString::fromLatin1(tabs[i]));
    }
    QWidget* diary = frsearchtab[0];
    QLabel* intro = label(diary, "LblDiary",
                          QStringLiteral("Search Diary for entries containing the following text. Enter dates if the "
                                         "text should exist between certain dates"),
                          twips(60, 60, 4300, 700));
    intro->setWordWrap(true);
    label(diary, "LblSDiaryText", QStringLiteral("Text"), twips(60, 870, 600, 285));
    SDiaryText = textBox(diary, "SDiaryText", 0, twips(700, 840, 3600, 330));
    label(diary, "LblSDiaryFrom", QStringLiteral("From "), twips(60, 1320, 600, 285));
    SDiaryFromDate = make<ui::DateBox>(diary, "SDiaryFromDate", twips(700, 1290, 1300, 330));
    label(diary, "LblSDiaryTo", QStringLiteral("To"), twips(2200, 1320, 350, 285));
    SDiaryToDate = make<ui::DateBox>(diary, "SDiaryToDate", twips(2600, 1290, 1300, 330));

    QWidget* ped = frsearchtab[1];
    auto* pedFrame = make<QGroupBox>(ped, "FrPedigree", twips(60, 60, 4300, 2000));
    pedFrame->setTitle(QStringLiteral("Only Animals in the Pedigree of:"));
    SPedigree = combo(pedFrame, "SPedigree", false, twips(120, 300, 4000, 330));
    // The model is a child of the combo and goes with it.
    SPedigreeEntries = new ChoiceListModel(SPedigree);
    SPedigree->setModel(SPedigreeEntries);
    // Its rows, every animal of the sire and dam lists, are one line of text
    // each: the open list sizes one row for all, where it would measure every
    // name again at each change of the font.
    if (auto* view = qobject_cast<QListView*>(SPedigree->view()))
        view->setUniformItemSizes(true);
    const char* dirs[3] = {"Forward (Progeny/Offspring)", "Backward (Ancestors)", "Both"};
    for (int i = 0; i < 3; ++i)
        OptPedDir[i] = option(pedFrame, "OptPedDir", QString::fromLatin1(dirs[i]), twips(120, 750 + i * 380, 3800, 300));

    QWidget* awards = frsearchtab[2];
    auto* dates = make<QGroupBox>(awards, "FrShowDates", twips(60, 60, 4300, 1050));
    dates->setTitle(QStringLiteral("Show Dates"));
    label(dates, "LblShowDate", QStringLiteral("Date"), twips(120, 330, 550, 285));
    MskSShowDate = make<ui::DateBox>(dates, "MskSShowDate", twips(700, 300, 1300, 330));
    LblToShowDate = label(dates, "LblToShowDate", QStringLiteral("To"), twips(2200, 330, 350, 285));
    MskSToShowDate = make<ui::DateBox>(dates, "MskSToShowDate", twips(2600, 300, 1300, 330));
    const int showX[4] = {120, 1300, 2230, 3060};
    for (int i = 0; i < 4; ++i)
        OptSShowDate[i] = option(dates, "OptSShowDate", QString::fromLatin1(dobOpts[i]), twips(showX[i], 690, dobW[i], 285));
    label(awards, "LblJudge", QStringLiteral("Judge"), twips(60, 1260, 700, 285));
    CmbSShowJudge = combo(awards, "CmbSShowJudge", true, twips(800, 1230, 3500, 330));
    label(awards, "LblAward", QStringLiteral("Award"), twips(60, 1680, 700, 285));
    CmbSShowAward = combo(awards, "CmbSShowAward", true, twips(800, 1650, 3500, 330));

    // Enter clicks this button through keyPressEvent.
    Default_Button = CmdSearchOk;
}

QList<QWidget*> SearchPanel::Hint_Fields() const
{
    // The radio buttons are appended after these fields, the DOB options before the show date
    // ones.
    QList<QWidget*> fields{SName,          SRingNo,        SSex,       Stype,          SColour,       SDOB,
                           SToDOB,         SBreeder,       SGenotype,  SStatus,        SArchive,      SSire,
                           SDam,           ChkAllSire,     ChkAllDam,  SHealth,        SNotes,        SDiaryText,
                           SDiaryFromDate, SDiaryToDate,   SPedigree,  MskSShowDate,   MskSToShowDate, CmbSShowJudge,
                           CmbSShowAward};
    for (QRadioButton* o : SDOBOpt)
        fields << o;
    for (QRadioButton* o : OptSShowDate)
        fields << o;
    return fields;
}

std::array<ui::DateBox*, 6> SearchPanel::Date_Boxes() const
{
    return {SDOB, SToDOB, SDiaryFromDate, SDiaryToDate, MskSShowDate, MskSToShowDate};
}

void SearchPanel::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter click the default button only when there is one and it is enabled; any
    // other case goes to QWidget as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Default_Button &&
        Default_Button->isEnabled()) {
        Default_Button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

SearchResultsPanel::SearchResultsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchResultsPanel"));
    PbSearchRes = make<QWidget>(this, "PbSearchRes", twips(60, 0, 9300, 435));
    CmdSearchResPrint = button(PbSearchRes, "CmdSearchResPrint", QStringLiteral("&Print"),
                               QStringLiteral("Print List of Search Results"), 0);
    cmdsearchexcel = button(PbSearchRes, "cmdsearchexcel", QStringLiteral("&Excel"), QString(), 1200);
    CmdSearchResExit = button(PbSearchRes, "CmdSearchResExit", QStringLiteral("&Menu"), QStringLiteral("Exit search"), 2400);
    CmdSchResCancel = button(PbSearchRes, "CmdSchResCancel", QStringLiteral("&Back"),
                             QStringLiteral("Cancel search results"), 8160);

    FrmSearchRes = make<QGroupBox>(this, "FrmSearchRes", twips(60, 480, 9300, 5250));
    FrmSearchRes->setTitle(QStringLiteral("Search Results:"));
    // The ReportTable above, so presses follow the rows as drawn.
    lvSList = make<ReportTable>(FrmSearchRes, "lvSList", twips(105, 300, 9090, 4830));
    lvSList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSList->setShowGrid(false);
    lvSList->setWordWrap(false);
    lvSList->setCornerButtonEnabled(false);
    lvSList->verticalHeader()->hide();
    // Fixed keeps rows from being resized by hand; every row keeps the default height fitRows
    // sets.
    lvSList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = lvSList->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    model_ = new ResultListModel(
        {ResultField::Name, ResultField::RingNo, ResultField::Sex, ResultField::DOB, ResultField::Type, ResultField::Colour},
        {}, this);
    lvSList->setModel(model_);
    // The loader keeps a reference to model_, a child of this panel.
    loader_ = std::make_unique<ResultLoader>(*model_);
}

// Members go before the QWidget base deletes its children, so loader_, whose destructor ends its
// work, goes while model_ still exists.
SearchResultsPanel::~SearchResultsPanel() = default;

ChoiceListModel::ChoiceListModel(QObject* parent) : QAbstractListModel(parent)
{
    // Both source lists are children of this model and stay empty until setMerged fills them.
    sources_[0] = new NumberedListModel(this);
    sources_[1] = new NumberedListModel(this);
}

void ChoiceListModel::setEntries(std::vector<Entry> entries)
{
    // While entries_ is not empty, text, number and rowCount serve it and ignore the merged lists.
    beginResetModel();
    entries_ = std::move(entries);
    merged_ = {};
    blank_ = false;
    sources_[0]->setList(nullptr);
    sources_[1]->setList(nullptr);
    endResetModel();
}

void ChoiceListModel::setMerged(const NumberedListModel& first, int firstFrom, const NumberedListModel& second,
                                int secondFrom)
{
    // The high bit marks a row of the second list: row 5 of the second is 0x80000005, and ref >>
    // 31 picks sources_[1].
    constexpr quint32 Second = 0x80000000u;
    beginResetModel();
    entries_ = {};
    merged_ = {};
    NumberedListModel& a = *sources_[0];
    NumberedListModel& b = *sources_[1];
    a.copyFrom(first);
    b.copyFrom(second);
    // Out-of-range starts are pulled into range: -3 becomes 0, and a start past the end takes no
    // rows from that list.
    int i = std::clamp(firstFrom, 0, a.rowCount());
    int j = std::clamp(secondFrom, 0, b.rowCount());
    merged_.reserve(std::size_t(a.rowCount() - i + b.rowCount() - j));
    // A row of the second list goes first only when Row_Before says so; otherwise, ties included,
    // the first list's row goes first.
    while (i < a.rowCount() && j < b.rowCount()) {
        if (NumberedListModel::Row_Before(b, j, a, i))
            merged_.push_back(quint32(j++) | Second);
        else
            merged_.push_back(quint32(i++));
    }
    for (; i < a.rowCount(); ++i)
        merged_.push_back(quint32(i));
    for (; j < b.rowCount(); ++j)
        merged_.push_back(quint32(j) | Second);
    // blank_ is cleared first because text() reads through it: with it false, text(0) is the first
    // merged row.
    blank_ = false;
    // An empty row is added unless the first merged row is already blank: merged rows "" and "Ann"
    // give no extra row, "Ann" alone gives "" then "Ann".
    blank_ = merged_.empty() || !text(0).trimmed().isEmpty();
    endResetModel();
}

QString ChoiceListModel::text(int row) const
{
    if (!entries_.empty())
        return entries_[std::size_t(row)].text;
    // With the empty row on top, row 0 is that row and row n is merged_[n - 1].
    if (blank_ && row-- == 0)
        return QString();
    const quint32 ref = merged_[std::size_t(row)];
    return sources_[ref >> 31]->text(int(ref & 0x7fffffffu));
}

qint64 ChoiceListModel::number(int row) const
{
    if (!entries_.empty())
        return entries_[std::size_t(row)].number;
    // The empty row's number is -1.
    if (blank_ && row-- == 0)
        return -1;
    const quint32 ref = merged_[std::size_t(row)];
    return sources_[ref >> 31]->itemData(int(ref & 0x7fffffffu)).toLongLong();
}

int ChoiceListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The empty row counts as one more row only for the merged list.
    return entries_.empty() ? int(merged_.size()) + (blank_ ? 1 : 0) : int(entries_.size());
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const
{
    // Rows out of range and any other role give an empty QVariant; Qt::UserRole gives the row's
    // number.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row());
    if (role == Qt::UserRole)
        return number(index.row());
    return {};
}

}  // namespace vantor::search
