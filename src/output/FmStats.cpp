/*
 * Shows litter statistics for the parent in StatsSireNo or StatsDamNo: at construction it loads
 * the offspring and their litters once into offspring_ and litters_, then a radio group switches
 * the one grid between the litter summary and a breakdown by sex, breed, colour term or status. In
 * the summary, clicking the other-parent column opens that animal's stock enquiry over this
 * dialog. When loading finds nothing or fails, loaded_ stays false and the dialog rejects itself
 * as soon as it is shown.
 */
#include "output/FmStats.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockText.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <exception>

namespace vantor::output {

namespace {

using form::px;
using form::twips;

constexpr int kDesignWidth = 9000;
constexpr int kDesignHeight = 5400;

}  // namespace

FmStats::FmStats(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmStats"));
    setWindowTitle(QStringLiteral("Litter Statistics for : ") + app().CurrentStockName);
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    auto* group = new QButtonGroup(this);
    const QString captions[5] = {QStringLiteral("&Sex"), QStringLiteral("&Breed"), QStringLiteral("&") + app().ColourTerm,
                                 QStringLiteral("S&tatus"), QStringLiteral("S&ummary")};
    const char* tips[5] = {"Show Statistics by Sex", "Show Statistics by Breed", "Show Statistics by Colour",
                           "Show Statistics by Status", "Show Statistics Summary"};
    for (int i = 0; i < 5; ++i) {
        OStatType[i] = new QRadioButton(captions[i], this);
        OStatType[i]->setObjectName(QStringLiteral("OStatType(%1)").arg(i));
        OStatType[i]->setToolTip(QString::fromLatin1(tips[i]));
        OStatType[i]->setGeometry(twips(60 + i * 1275, 120, 1215, 375));
        // Button ids 0 to 3 are passed on as breakdown options and id 4 is the summary.
        group->addButton(OStatType[i], i);
    }
    OStatType[4]->setChecked(true);
    CmdCancel = new QPushButton(QStringLiteral("&Back"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setToolTip(QStringLiteral("Leave Statistics"));
    CmdCancel->setGeometry(twips(kDesignWidth - 1335, 60, 1215, 495));

    FrmSum = new QGroupBox(this);
    FrmSum->setObjectName(QStringLiteral("FrmSum"));
    FrmSum->setGeometry(twips(60, 660, kDesignWidth - 120, kDesignHeight - 720));
    GrSum = new QTableWidget(FrmSum);
    GrSum->setObjectName(QStringLiteral("GrSum"));
    GrSum->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrSum->verticalHeader()->hide();
    GrSum->setGeometry(twips(105, 300, kDesignWidth - 330, kDesignHeight - 1140));

    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == 4)
            Show_Litter_Summary();
        else
            Show_Litter_Breakdown(id);
    });
    // cellClicked rows count from 0 for data; adding 1 makes row 0 mean the header in GrSum_Click
    // and cell().
    connect(GrSum, &QTableWidget::cellClicked, this, [this](int r, int c) {
        try {
            GrSum_Click(r + 1, c);
        } catch (const std::exception& e) {
            ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
        }
    });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // An error is reported and loaded_ stays false, so showEvent then closes the dialog.
    try {
        Form_Load();
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    }
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

void FmStats::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmStats"), QStringLiteral("Litter Statistics"),
                            [](QWidget* p) { return new FmStats(p); });
}

bool FmStats::Form_Load()
{
    // Which parent is the known one is judged later by StatsSireNo != -1.
    offspring_ = Load_Offspring(vantor::data().openDatabase(), app().StatsSireNo, app().StatsDamNo);
    // No offspring: the message is shown, loaded_ stays false and no litters are built.
    if (offspring_.empty()) {
        ui::MsgBox(QStringLiteral("No stock Found"));
        return false;
    }
    litters_ = Load_Litter_Dates(offspring_, app().FemaleTerm, app().MaleTerm);
    loaded_ = true;
    return true;
}

void FmStats::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!loaded_) {
        // The reject is queued for the event loop, so the dialog is not closed from inside its own
        // show handling.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // Every showing starts again on the summary.
    OStatType[4]->setChecked(true);
    Show_Litter_Summary();
}

void FmStats::fill(const StatsGrid& g, const QList<int>& widths)
{
    // clear() removes the header items too, so the header labels are set again after the counts.
    GrSum->hide();
    GrSum->clear();
    GrSum->setRowCount(int(g.rows.size()));
    GrSum->setColumnCount(int(g.header.size()));
    GrSum->setHorizontalHeaderLabels(g.header);
    for (int r = 0; r < int(g.rows.size()); ++r) {
        for (int c = 0; c < int(g.rows[std::size_t(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(g.rows[std::size_t(r)][c]);
            // Columns 1 to 3 are right-aligned; column 0 and any after 3 keep the default
            // alignment.
            if (c > 0 && c < 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = item->font();
            // Bold is set per row from g.bold, so a bold row is bold in every cell.
            f.setBold(g.bold[std::size_t(r)]);
            item->setFont(f);
            GrSum->setItem(r, c, item);
        }
    }
    // Widths beyond the column count are ignored, and columns without a width keep the grid's
    // default.
    for (int c = 0; c < widths.size() && c < GrSum->columnCount(); ++c)
        GrSum->setColumnWidth(c, widths[c]);
    GrSum->show();
}

void FmStats::Show_Litter_Summary()
{
    FrmSum->setTitle(QStringLiteral("Litter Summary"));
    const QFontMetrics fm(GrSum->font());
    // The grid's cells have padding of their own beside the 100 twips.
    const int dateWidth = std::max(fm.horizontalAdvance(QStringLiteral("Unknown")),
                                   fm.horizontalAdvance(MStock::Format_Date(QDate(1998, 12, 25)))) + px(100) + 12;
    // The flag is true when the sire is the known parent; names of other parents come from
    // Get_Stock_Name.
    fill(Litter_Summary(litters_, app().StatsSireNo != -1, [](long n) { return MStock::Get_Stock_Name(n); }),
         {dateWidth, px(1200), px(1800), px(1800), px(3300)});
    // Column 4 holds the other parent in the summary; 0 means no column opens an enquiry, as in
    // the breakdowns.
    otherParentCol_ = 4;
}

void FmStats::Show_Litter_Breakdown(int option)
{
    const QString captions[4] = {QStringLiteral("Sex"), QStringLiteral("Breed"), app().ColourTerm, QStringLiteral("Status")};
    // Options outside 0 to 3 are clamped, so any id above 3 shows the status breakdown.
    FrmSum->setTitle(captions[std::clamp(option, 0, 3)]);
    otherParentCol_ = 0;
    const StatsGrid g = Litter_Breakdown(litters_, offspring_, Breakdown(std::clamp(option, 0, 3)));
    const QFontMetrics fm(GrSum->font());
    QList<int> widths{std::max(fm.horizontalAdvance(QStringLiteral("Unknown")),
                               fm.horizontalAdvance(MStock::Format_Date(QDate(1998, 12, 25)))) + px(100) + 12};
    // Each column after the date is sized to its header text plus px(100) and 16 pixels.
    for (int c = 1; c < g.header.size(); ++c)
        widths << fm.horizontalAdvance(g.header[c]) + px(100) + 16;
    fill(g, widths);
}

QString FmStats::cell(int row, int column) const
{
    if (row == 0)
        return GrSum->horizontalHeaderItem(column) ? GrSum->horizontalHeaderItem(column)->text() : QString();
    QTableWidgetItem* item = GrSum->item(row - 1, column);
    return item ? item->text() : QString();
}

void FmStats::GrSum_Click(int row, int column)
{
    // CurrentStockNo is cleared on every click, including clicks that open nothing.
    app().CurrentStockNo = 0;
    // The header row, any other column, and every click in a breakdown view are ignored.
    if (row == 0 || column != otherParentCol_ || otherParentCol_ == 0)
        return;
    const std::size_t i = std::size_t(row - 1);
    // Grid row r stands for litter r - 1; rows past the litter list do nothing.
    if (i >= litters_.litters.size())
        return;
    const LitterRec& l = litters_.litters[i];
    // With the sire known the other parent is the dam, otherwise the sire; a number of 0 or less
    // opens nothing.
    const long other = app().StatsSireNo != -1 ? l.Dam : l.Sire;
    if (other > 0) {
        app().CurrentStockNo = other;
        // CurrentStockNo is set before fmStockenq is opened modally over this dialog.
        ui::ShowModal(QStringLiteral("fmStockenq"), this);
    }
}

}  // namespace vantor::output
