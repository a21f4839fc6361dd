/*
 * Lays out the breeding tab at fixed twip positions and fills it from RelativesData: six pedigree
 * boxes and three two-column lists. Load_Relatives reads the data, and Show_Loaded resets the
 * filters and stores it in data_. Show_Loaded then fills the widgets at once, or sets showPending_
 * so that showEvent fills them later. Changes to the filters or to the Show choice redraw from
 * data_ without reading the database. shown_, tags_ and widthsPending_ let a fill skip list
 * refills, property writes and text measuring that would change nothing. Clicking a row or a box
 * opens the summary window for that animal's number.
 */
#include "search/RelativesPanel.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace vantor::search {

using form::twips;

namespace {

const QString SummaryTip = QStringLiteral("Click for summary information");

QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    return l;
}

// The number in a relatives key "N<number>X".
long keyNumber(const QString& key) { return MStock::Leading_Number(key.mid(1)); }

}  // namespace

RelativesPanel::RelativesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RelativesTab"));
    resize(form::px(9255), form::px(4300));

    FRPedigree = new QGroupBox(QStringLiteral("Short Pedigree"), this);
    FRPedigree->setObjectName(QStringLiteral("FRPedigree"));
    FRPedigree->setGeometry(twips(0, 0, 9255, 1515));
    labbrsire = label(FRPedigree, QStringLiteral("labbrsire"), QString(), twips(120, 330, 640, 270));
    labbrdam = label(FRPedigree, QStringLiteral("labbrdam"), QString(), twips(120, 990, 640, 270));
    // The box order matches RelativesData::pedigree: 0 sire, 1 dam, 2 and 3 the sire's parents, 4
    // and 5 the dam's parents.
    const QRect boxes[6] = {twips(780, 330, 3705, 270),  twips(780, 990, 3705, 270),  twips(5460, 180, 3705, 270),
                            twips(5460, 480, 3705, 270), twips(5460, 840, 3705, 270), twips(5460, 1140, 3705, 270)};
    for (int i = 0; i < 6; ++i) {
        QLabel* l = label(FRPedigree, QStringLiteral("lblbrrel_%1").arg(i), QStringLiteral(" "), boxes[i]);
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::Base);
        l->setToolTip(SummaryTip);
        l->setCursor(Qt::PointingHandCursor);
        // QLabel has no click signal; eventFilter turns a mouse release on a box into
        // lblbrrel_Click.
        l->installEventFilter(this);
        lblbrrel[i] = l;
    }
    // Each tuple is a parent box followed by the two boxes of its own parents.
    for (const auto& [from, to1, to2] : {std::tuple{0, 2, 3}, std::tuple{1, 4, 5}}) {
        // Lines joining a parent box to its parents' boxes.
        const QRect a = boxes[from], b = boxes[to1], c = boxes[to2];
        auto* line = new QFrame(FRPedigree);
        line->setObjectName(from == 0 ? QStringLiteral("Line2") : QStringLiteral("Line3"));
        line->setFrameStyle(QFrame::VLine | QFrame::Plain);
        // The vertical line sits midway between the parent box's right edge and the grandparent
        // boxes' left edge. It runs from the centre of the upper grandparent box to the centre of
        // the lower one.
        const int x = (a.right() + b.left()) / 2;
        line->setGeometry(x, b.center().y(), 1, c.center().y() - b.center().y());
    }

    FrRels = new QGroupBox(QStringLiteral("Relatives"), this);
    FrRels->setObjectName(QStringLiteral("FrRels"));
    FrRels->setGeometry(twips(0, 1560, 9195, 2700));
    const char* titles[3] = {"Full Siblings", "Half Siblings", "Offspring"};
    const int labelX[3] = {180, 3240, 6300}, listX[3] = {120, 3180, 6240};
    for (int i = 0; i < 3; ++i) {
        lblrel[i] = label(FrRels, QStringLiteral("lblrel_%1").arg(i), QString::fromLatin1(titles[i]),
                          twips(labelX[i], 240, 2500, 210));
        auto* lv = new QTreeWidget(FrRels);
        lv->setObjectName(QStringLiteral("lvrels_%1").arg(i));
        lv->setGeometry(twips(listX[i], 450, 2895, 1750));
        lv->setFont(form::sansSerif(8.25));
        lv->setToolTip(SummaryTip);
        lv->setRootIsDecorated(false);
        lv->setUniformRowHeights(true);
        lv->setSelectionMode(QAbstractItemView::SingleSelection);
        lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lv->setColumnCount(2);
        lv->header()->setSectionsClickable(true);
        lv->header()->setStretchLastSection(false);
        connect(lv, &QTreeWidget::itemClicked, this, [this, i] { lvrels_Click(i); });
        connect(lv->header(), &QHeaderView::sectionClicked, this, [this, i](int c) { lvrels_ColumnClick(i, c); });
        // Any resize of a section marks the stored width as stale, so Setup_Relatives_Columns
        // applies its default shares again on its next call.
        connect(lv->header(), &QHeaderView::sectionResized, this,
                [this, i] { defaultWidthsFor_[std::size_t(i)] = -1; });
        lvrels[i] = lv;
    }
    label(FrRels, QStringLiteral("LblShow"), QStringLiteral("Show"), twips(120, 2340, 600, 240));
    cmbbrshow = new QComboBox(FrRels);
    cmbbrshow->setObjectName(QStringLiteral("cmbbrshow"));
    cmbbrshow->setEditable(false);
    cmbbrshow->setGeometry(twips(780, 2280, 1755, 330));
    label(FrRels, QStringLiteral("LblSexFilter"), QStringLiteral("Sex:"), twips(3360, 2340, 500, 240));
    // The indices match the sex options of Relative_Shown: 0 Both, 1 male, 2 female. Both is
    // placed rightmost.
    const int sexX[3] = {6060, 3900, 4860};
    for (int i = 0; i < 3; ++i) {
        optbrsex[i] = new QRadioButton(FrRels);
        optbrsex[i]->setObjectName(QStringLiteral("optbrsex_%1").arg(i));
        optbrsex[i]->setGeometry(twips(sexX[i], 2310, i == 0 ? 1000 : 940, 300));
        connect(optbrsex[i], &QRadioButton::clicked, this, [this, i] { optbrsex_Click(i); });
    }
    optbrsex[0]->setText(QStringLiteral("Both"));
    optbrsex[0]->setChecked(true);
    chkbrarchive = new QCheckBox(QStringLiteral("Include Archive"), FrRels);
    chkbrarchive->setObjectName(QStringLiteral("chkbrarchive"));
    chkbrarchive->setGeometry(twips(7440, 2310, 1700, 300));
    connect(chkbrarchive, &QCheckBox::clicked, this, &RelativesPanel::chkbrarchive_Click);
    connect(cmbbrshow, &QComboBox::activated, this, &RelativesPanel::cmbbrshow_Click);

    // Apply_Terminology fills the Show list and the sex texts before the columns are set up.
    Apply_Terminology();
    Setup_Relatives_Columns();
}

void RelativesPanel::Apply_Terminology()
{
    const AppState& a = app();
    optbrsex[1]->setText(a.MaleTerm);
    optbrsex[2]->setText(a.FemaleTerm);
    labbrsire->setText(a.SireTerm);
    labbrdam->setText(a.DamTerm);
    const QString current = cmbbrshow->currentText();
    // The combo's signals are held while it is cleared and refilled, so the rebuild sends no
    // change notices.
    QSignalBlocker block(cmbbrshow);
    cmbbrshow->clear();
    cmbbrshow->addItems(Show_Choices());
    // The choice shown before is kept if it is still listed. On the first call, or if the choice
    // is gone, "Sex" is chosen.
    const int keep = cmbbrshow->findText(current.isEmpty() ? QStringLiteral("Sex") : current);
    cmbbrshow->setCurrentIndex(keep >= 0 ? keep : cmbbrshow->findText(QStringLiteral("Sex")));
}

void RelativesPanel::Setup_Relatives_Columns()
{
    for (std::size_t k = 0; k < 3; ++k) {
        QTreeWidget* lv = lvrels[k];
        QTreeWidgetItem* heading = lv->headerItem();
        // Headings that differ are reset, and the stored width is made stale so that the shares
        // below are applied again.
        if (heading->text(0) != QLatin1String("Name") || heading->text(1) != QLatin1String("Sex")) {
            lv->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Sex")});
            defaultWidthsFor_[k] = -1;
        }
        const int w = lv->width();
        if (defaultWidthsFor_[k] == w)
            continue;  // nothing has moved them since they were set
        QHeaderView* header = lv->header();
        // The name column takes 55% of the list width and the detail column 14%. For a width of
        // 200 px that gives 110 and 28. A section is resized only when its size differs.
        for (const auto& [section, share] : {std::pair{0, 0.55}, std::pair{1, 0.14}})
            if (header->sectionSize(section) != int(w * share))
                header->resizeSection(section, int(w * share));
        defaultWidthsFor_[k] = w;
    }
}

namespace {

// The record shown by the main window's data control, when it is animal
// `number` of `database` and holds no pending edit: the relatives are read
// for it without reading its row again.
std::optional<RelativesSubject> shownAnimal(const db::Database& database, long number)
{
    // The shown record is used only when the data control is open, uses this same database object,
    // has a current row with no edit pending, and holds this number. In every other case nullopt
    // makes the caller read the row by number.
    db::DataControl& stock = vantor::data().Stock;
    if (!stock.isOpen())
        return std::nullopt;
    const db::Recordset& rs = stock.recordset();
    if (&rs.database() != &database || !rs.hasCurrent() || rs.editMode() != db::Recordset::EditMode::None)
        return std::nullopt;
    if (rs.field(QStringLiteral("Number")).toLongLong() != number)
        return std::nullopt;
    const auto parent = [&rs](const QString& field) -> std::optional<long> {
        const QVariant v = rs.field(field);
        // A Null parent stays nullopt, which Read_Relatives treats as no parent.
        return v.isNull() ? std::nullopt : std::optional<long>(long(v.toLongLong()));
    };
    const QVariant sex = rs.field(QStringLiteral("Sex"));
    return RelativesSubject{number, parent(QStringLiteral("Sire")), parent(QStringLiteral("Dam")),
                            sex.isNull() ? QString() : sex.toString()};
}

}  // namespace

void RelativesPanel::Load_Relatives(long number)
{
    RelativesData d;
    // With no database open, or after a read error, the empty data is still shown, which clears
    // the boxes and lists of the previous animal.
    if (auto db = vantor::data().currentDatabase()) {
        try {
            const std::optional<RelativesSubject> shown = shownAnimal(*db, number);
            d = shown ? Read_Relatives(*db, *shown) : Read_Relatives(*db, number);
        } catch (const db::DbError& e) {
            // The tab stays empty for this animal; the record itself is shown.
            qWarning("relatives of %ld not read: %s", number, qPrintable(e.message()));
        }
    }
    Show_Loaded(std::move(d));
}

std::optional<QString> RelativesPanel::Parent_Name(long number) const
{
    if (!loaded_ || number < 1)
        return std::nullopt;
    // Only the sire and dam boxes are searched. A box with an empty Number holds no animal and is
    // passed over.
    for (std::size_t i : {0u, 1u}) {
        const RelativeRec& box = data_.pedigree[i];
        if (!box.Number.isEmpty() && box.Number.toLong() == number)
            return box.Name;
    }
    return std::nullopt;
}

void RelativesPanel::Show_Loaded(RelativesData data)
{
    {
        // Signals are held while the filters go back to their defaults, so the resets start no
        // redraw of the old data.
        QSignalBlocker b1(chkbrarchive), b2(cmbbrshow);
        chkbrarchive->setChecked(false);
        optbrsex[0]->setChecked(true);
        if (cmbbrshow->currentText() != QLatin1String("Sex"))
            cmbbrshow->setCurrentIndex(cmbbrshow->findText(QStringLiteral("Sex")));
    }
    data_ = std::move(data);
    loaded_ = true;
    // On a page of its window that is not in front (the record display
    // brings the Details tab forward for every animal) the boxes and lists
    // are filled when the page comes into view, from what was loaded.
    if (!isWindow() && !isVisibleTo(window())) {
        showPending_ = true;
        return;
    }
    // A panel that is its own window is filled at once.
    showLoadedNow();
}

void RelativesPanel::showLoadedNow()
{
    showPending_ = false;
    // Out of sight nothing is painted meanwhile: no need to hold the
    // painting of every child back.
    const bool shown = isVisible();
    if (shown)
        setUpdatesEnabled(false);
    Show_Short_Pedigree();
    Show_Relatives();
    if (shown)
        setUpdatesEnabled(true);
}

void RelativesPanel::Show_Short_Pedigree()
{
    const QString show = cmbbrshow->currentText();
    for (int i = 0; i < 6; ++i) {
        const RelativeRec& r = data_.pedigree[std::size_t(i)];
        const QString detail = Show_Field(r, show);
        // A caption is a blank, the name, and the detail in parentheses when there is one: " Bella
        // (Doe)". An empty box shows just the blank.
        QString caption = QLatin1Char(' ') + r.Name;
        if (!detail.isEmpty())
            caption += QStringLiteral(" (") + detail + QLatin1Char(')');
        if (lblbrrel[i]->text() != caption)  // brothers and sisters shown in turn share their boxes
            lblbrrel[i]->setText(caption);
        if (tags_[std::size_t(i)] != r.Number) {
            // A property is looked up by name among the label's own: set
            // only when it changes.
            tags_[std::size_t(i)] = r.Number;
            lblbrrel[i]->setProperty("tag", r.Number);
        }
    }
}

int RelativesPanel::sexOption() const
{
    // Returns 1 or 2 for a checked male or female button, and 0 when Both is checked.
    for (int i = 1; i < 3; ++i)
        if (optbrsex[i]->isChecked())
            return i;
    return 0;
}

void RelativesPanel::Show_Relatives()
{
    const QString show = cmbbrshow->currentText();
    const bool archive = chkbrarchive->isChecked();
    const int sex = sexOption();
    for (int k = 0; k < 3; ++k) {
        QTreeWidget* lv = lvrels[k];
        std::vector<ShownRow> rows;
        rows.reserve(data_.lists[std::size_t(k)].size());
        for (const RelativeRec& r : data_.lists[std::size_t(k)])
            if (Relative_Shown(r, archive, sex))
                rows.push_back({QStringLiteral("N") + r.Number + QStringLiteral("X"), r.Name, Show_Field(r, show)});
        // The heading is compared as well, because a change of Show choice must rename the detail
        // column even when the rows match.
        if (rows == shown_[std::size_t(k)] && lv->headerItem()->text(1) == show) {
            // Litter-mates shown in turn share most lists: a list that would
            // be filled with what it shows is left as it is, as a new fill
            // would leave it (in its order, nothing chosen, at its top).
            if (lv->currentItem())
                lv->setCurrentItem(nullptr);
            if (!lv->selectedItems().isEmpty())
                lv->clearSelection();
            lv->scrollToTop();
            continue;
        }
        // Sorting is turned off before the fill so that items keep the name order of the data. A
        // sort chosen by the user is applied again below.
        if (lv->isSortingEnabled())
            lv->setSortingEnabled(false);
        lv->clear();
        lv->headerItem()->setText(1, show);
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(rows.size()));
        for (const ShownRow& row : rows) {
            auto* item = new QTreeWidgetItem({row.name, row.detail});
            item->setData(0, Qt::UserRole, row.key);
            items << item;
        }
        lv->addTopLevelItems(items);
        shown_[std::size_t(k)] = std::move(rows);
        // Measuring the texts is most of the cost of a redraw; a list out of
        // sight (the record display always brings the Details tab to the
        // front) is measured when it comes into view.
        widthsPending_[std::size_t(k)] = !data_.lists[std::size_t(k)].empty();
        if (lv->isVisible())
            fitColumns(k);
        // The last column sort chosen for this list is applied again to the new rows, with the
        // indicator kept hidden.
        const SortState& s = sort_[std::size_t(k)];
        if (s.on) {
            lv->sortItems(s.key, s.order);
            lv->header()->setSortIndicatorShown(false);
        }
    }
}

void RelativesPanel::fitColumns(int k)
{
    if (!widthsPending_[std::size_t(k)])
        return;
    widthsPending_[std::size_t(k)] = false;
    QTreeWidget* lv = lvrels[k];
    const QFontMetrics fm(lv->font());
    int nameWidth = fm.horizontalAdvance(lv->headerItem()->text(0));
    int detailWidth = fm.horizontalAdvance(lv->headerItem()->text(1));
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv->topLevelItem(i);
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(item->text(0)));
        detailWidth = std::max(detailWidth, fm.horizontalAdvance(item->text(1)));
    }
    // Each column gets its widest text, heading included, plus the width of "MM". A longest name
    // of 90 px with "MM" at 20 px gives 110.
    const int pad = fm.horizontalAdvance(QStringLiteral("MM"));
    lv->header()->resizeSection(0, nameWidth + pad);
    lv->header()->resizeSection(1, detailWidth + pad);
}

void RelativesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A fill deferred by Show_Loaded happens here first, so the columns measured below hold the
    // new rows.
    if (showPending_)
        showLoadedNow();
    for (int k = 0; k < 3; ++k)
        fitColumns(k);
}

void RelativesPanel::redraw(bool pedigree)
{
    // The window shows the busy state for the length of the redraw, and painting is held until
    // both parts are done.
    ui::BusyGuard busy(window());
    setUpdatesEnabled(false);
    if (loaded_) {
        // The boxes depend only on the Show choice, so the filters redraw the lists alone unless a
        // deferred fill is still due.
        if (pedigree || showPending_)
            Show_Short_Pedigree();
        Show_Relatives();
        showPending_ = false;
    }
    setUpdatesEnabled(true);
}

void RelativesPanel::chkbrarchive_Click() { redraw(false); }
void RelativesPanel::optbrsex_Click(int) { redraw(false); }
void RelativesPanel::cmbbrshow_Click() { redraw(true); }

void RelativesPanel::showSummary(long number)
{
    // The summary window takes its animal from app().CurrentStockNo, so the number is set before
    // the window opens.
    app().CurrentStockNo = number;
    ui::ShowModal(QStringLiteral("fmStockenq"), window());
}

void RelativesPanel::lvrels_Click(int list)
{
    const QTreeWidgetItem* item = lvrels[list]->currentItem();
    // A click that leaves no selected current item opens nothing.
    if (!item || !item->isSelected())
        return;
    showSummary(keyNumber(item->data(0, Qt::UserRole).toString()));
}

void RelativesPanel::lvrels_ColumnClick(int list, int column)
{
    SortState& s = sort_[std::size_t(list)];
    // A second click on the sorted column reverses the order. A click on another column sorts by
    // that column ascending.
    if (s.on && column == s.key)
        s.order = s.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        s.key = column;
        s.order = Qt::AscendingOrder;
    }
    s.on = true;
    lvrels[list]->sortItems(s.key, s.order);
    lvrels[list]->header()->setSortIndicatorShown(false);
}

void RelativesPanel::lblbrrel_Click(int box)
{
    const QString tag = lblbrrel[box]->property("tag").toString();
    // A box with no animal has an empty tag and opens nothing.
    if (tag.isEmpty())
        return;
    showSummary(tag.toLong());
}

bool RelativesPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on any of the six boxes is consumed as a click. Every other event goes on to
    // the default handling.
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 6; ++i)
            if (watched == lblbrrel[i]) {
                lblbrrel_Click(i);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantor::search
