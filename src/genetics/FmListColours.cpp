#include "genetics/FmListColours.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "genetics/MGenes.h"
#include "platform/ui/WindowLauncher.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace vantor::genetics {

namespace {

constexpr int DesignWidth = 4545;
constexpr int DesignHeight = 3585;

using form::px;
using form::twips;

}  // namespace

FmListColours::FmListColours(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FmListColours"));
    setFont(form::sansSerif(9.75));
    setWindowTitle(QStringLiteral("Possible ") + app().ColourTerm + QStringLiteral("s in Database"));

    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setGeometry(twips(60, 60, 4395, 3135));
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->header()->setSectionsClickable(true);
    lv->header()->setStretchLastSection(false);
    connect(lv->header(), &QHeaderView::sectionClicked, this, &FmListColours::Lv_ColumnClick);

    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setGeometry(twips(3540, 3240, 915, 315));
    CmdCancel->setDefault(true);
    connect(CmdCancel, &QPushButton::clicked, this, &FmListColours::CmdCancel_Click);

    resize(px(DesignWidth), px(DesignHeight));
    // The list decides the window's width; the resizer takes that as designed.
    Fill_Colour_List();
    MStock::Init_Form_Resizer(*this, width() * ClsResizer::TwipsPerPixel, DesignHeight);
    QTimer::singleShot(0, CmdCancel, [this] { CmdCancel->setFocus(); });
}

void FmListColours::Fill_Colour_List()
{
    const Definition& d = MGenes::def();
    lv->clear();
    lv->setHeaderLabels({QStringLiteral("Colour"), QStringLiteral("Genetic Code")});
    const QFontMetrics fm(font());
    int w1 = px(500), w2 = px(500);
    const int pad = 1;  // 5 twips
    QList<QTreeWidgetItem*> items;
    for (const ColourRec& c : d.Colours) {
        w1 = std::max(w1, fm.horizontalAdvance(c.Name) + pad);
        Genotype& cur = MGenes::CurGenotype();
        for (int g = 0; g <= d.LastGene(); ++g)
            cur[std::size_t(g)] = c.Genes[std::size_t(g)];
        const QString code = MGenes::Genotype_Text();
        w2 = std::max(w2, fm.horizontalAdvance(code) + pad);
        items << new QTreeWidgetItem(QStringList{c.Name, code});
    }
    lv->addTopLevelItems(items);
    lv->setColumnWidth(0, w1);
    lv->setColumnWidth(1, w2);

    // The list as wide as its columns (and a margin), the window around it,
    // and the button's right edge on the list's.
    const int listWidth = w1 + w2 + px(900);
    lv->resize(listWidth, lv->height());
    resize(listWidth + px(210), height());
    CmdCancel->move(lv->x() + lv->width() - CmdCancel->width(), CmdCancel->y());

    setWindowTitle(windowTitle() + QStringLiteral(" (Total %1)").arg(items.size()));
    // The window sorts on a heading's click itself (always ascending, so a
    // second click on the same heading changes nothing): the view's own
    // sorting stays off, which would also make the headings deaf to clicks.
    lv->sortItems(0, Qt::AscendingOrder);
    lv->header()->setSortIndicatorShown(false);
    lv->header()->setSectionsClickable(true);
    if (lv->topLevelItemCount() > 0)
        lv->setCurrentItem(lv->topLevelItem(0));
}

void FmListColours::Lv_ColumnClick(int column)
{
    lv->sortItems(column, Qt::AscendingOrder);
    lv->header()->setSortIndicatorShown(false);
}

void FmListColours::CmdCancel_Click() { accept(); }

void FmListColours::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmListColours"), QStringLiteral("Possible Colours in Database"),
                            [](QWidget* parent) { return new FmListColours(parent); });
}

}  // namespace vantor::genetics
