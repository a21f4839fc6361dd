/*
 * Builds the hutch label dialog: a checklist of label fields, a size list, two colour swatches
 * (index 0 for the male term, 1 for the female term) and a checklist of the current stock, each
 * item carrying its animal number. Form_Load fills both lists, then restores the size and colours
 * from the settings under Section(), then sets up the resizer. Print saves the options first,
 * gathers the ticked animal numbers and passes them with run() to Print_Selected_Labels. colours_
 * is the state shared by setSwatch, run and Save_Label_Options; the dialog is accepted after Print
 * whether or not printing threw.
 */
#include "output/FmLabels.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "platform/print/PrintSurface.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include <exception>

namespace vantor::output {

namespace {

using form::px;
using form::twips;

// The design size, used both for the first size and for the resizer, so both scale from the same
// base; the status bar is placed 330 up from this height.
constexpr int kDesignWidth = 8640;
constexpr int kDesignHeight = 6600;

// The item is created with the list as parent, so the list owns it; it always starts unchecked,
// and callers tick it afterwards where a saved setting says so.
QListWidgetItem* checkItem(QListWidget* list, const QString& text)
{
    auto* it = new QListWidgetItem(text, list);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    return it;
}

}  // namespace

FmLabels::FmLabels(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmLabels"));
    setWindowTitle(QStringLiteral("Print Labels"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));

    CmdPrint = form::barButton(this, "CmdPrint", "&Print", "Print the Selected Details", 60);
    CmdPrint->setDefault(true);
    CmdCancel = form::barButton(this, "CmdCancel", "&Cancel", "Cancel Print", 1335);

    auto* info = new QGroupBox(QStringLiteral("Label Information"), this);
    info->setGeometry(twips(60, 660, 4200, 5520));
    auto* sizeFrame = new QGroupBox(QStringLiteral("Size (Width X Height):"), info);
    sizeFrame->setGeometry(twips(120, 300, 3960, 720));
    CmbLabSize = new QComboBox(sizeFrame);
    CmbLabSize->setObjectName(QStringLiteral("CmbLabSize"));
    CmbLabSize->setGeometry(twips(120, 300, 3720, 345));
    auto* includeFrame = new QGroupBox(QStringLiteral("Include On Label"), info);
    includeFrame->setGeometry(twips(120, 1080, 3960, 3000));
    LstInclude = new QListWidget(includeFrame);
    LstInclude->setObjectName(QStringLiteral("LstInclude"));
    LstInclude->setGeometry(twips(120, 300, 3720, 2220));
    ChkIncludeAll = new QCheckBox(QStringLiteral("Include All"), includeFrame);
    ChkIncludeAll->setObjectName(QStringLiteral("ChkIncludeAll"));
    ChkIncludeAll->setGeometry(twips(120, 2580, 2000, 300));
    auto* colourFrame = new QGroupBox(QStringLiteral("Colours"), info);
    colourFrame->setGeometry(twips(120, 4140, 3960, 1260));
    // Row i is swatch i: 0 uses MaleTerm and 1 uses FemaleTerm, the same order run() reads
    // colours_ in for maleColour and femaleColour.
    for (int i = 0; i < 2; ++i) {
        LblPrtCol[i] = new QLabel(i == 0 ? app().MaleTerm : app().FemaleTerm, colourFrame);
        LblPrtCol[i]->setGeometry(twips(120, 330 + i * 420, 1300, 300));
        PbPrtCol[i] = new QLabel(colourFrame);
        PbPrtCol[i]->setObjectName(QStringLiteral("PbPrtCol(%1)").arg(i));
        PbPrtCol[i]->setAutoFillBackground(true);
        PbPrtCol[i]->setGeometry(twips(1500, 330 + i * 420, 900, 300));
        CmdPrtCol[i] = new QPushButton(QStringLiteral("Select"), colourFrame);
        CmdPrtCol[i]->setObjectName(QStringLiteral("CmdPrtCol(%1)").arg(i));
        CmdPrtCol[i]->setAutoDefault(false);
        CmdPrtCol[i]->setGeometry(twips(2520, 300 + i * 420, 1200, 360));
        // i is captured by value so each Select button opens the colour dialog for its own swatch.
        connect(CmdPrtCol[i], &QPushButton::clicked, this, [this, i] { CmdPrtCol_Click(i); });
    }

    auto* stockFrame = new QGroupBox(QStringLiteral("Print Labels for:"), this);
    stockFrame->setGeometry(twips(4320, 660, 4260, 5520));
    LstStock = new QListWidget(stockFrame);
    LstStock->setObjectName(QStringLiteral("LstStock"));
    LstStock->setSortingEnabled(true);
    LstStock->setGeometry(twips(120, 300, 4020, 4680));
    ChkAllStock = new QCheckBox(QStringLiteral("Include All"), stockFrame);
    ChkAllStock->setObjectName(QStringLiteral("ChkAllStock"));
    ChkAllStock->setGeometry(twips(120, 5100, 2000, 300));

    SBar = new QStatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setSizeGripEnabled(false);
    SBar->setGeometry(twips(0, kDesignHeight - 330, kDesignWidth, 330));

    // The filter is installed on these five only, so they are the widgets that show a status bar
    // hint when they take focus.
    for (QWidget* w : std::initializer_list<QWidget*>{ChkAllStock, ChkIncludeAll, CmbLabSize, LstInclude, LstStock})
        w->installEventFilter(this);
    connect(ChkAllStock, &QCheckBox::clicked, this, [this] { ChkAllStock_Click(); });
    connect(ChkIncludeAll, &QCheckBox::clicked, this, [this] { ChkIncludeAll_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() follows the try block, so the window closes after a failed print too, once the
    // error has been shown.
    connect(CmdPrint, &QPushButton::clicked, this, [this] {
        try {
            CmdPrint_Click();
        } catch (const std::exception& e) {
            ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
        }
        accept();
    });
    // Runs last in the constructor because it fills and checks widgets that must already exist.
    Form_Load();
}

void FmLabels::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmLabels"), QStringLiteral("Print Labels"),
                            [](QWidget* p) { return new FmLabels(p); });
}

// Keyed by app().CurrentDatabase, so each value of it keeps its own label options.
QString FmLabels::Section()
{
    return app().CurrentDatabase + QStringLiteral("\\Label Options");
}

bool FmLabels::eventFilter(QObject* watched, QEvent* event)
{
    // Only FocusIn is acted on, and every event is still passed to the base filter, so nothing is
    // consumed here.
    if (event->type() == QEvent::FocusIn) {
        const QList<QPair<QObject*, const char*>> hints{
            {ChkAllStock, "Include all non-archived livestock"},
            {ChkIncludeAll, "Include all details on label"},
            {CmbLabSize, "Select the hutch label size required"},
            {LstInclude, "Select the details to print on the hutch label"},
            {LstStock, "Select the Livestock to print labels for"}};
        // showMessage is given no timeout, so the hint stays until another widget's focus replaces
        // it.
        for (const auto& [w, text] : hints)
            if (watched == w)
                SBar->showMessage(QString::fromUtf8(text));
    }
    return QDialog::eventFilter(watched, event);
}

void FmLabels::Form_Load()
{
    Load_Include_List();
    LstStock->clear();
    // A failure while reading the stock is reported, but loading goes on, so the options are still
    // restored with an empty or partial stock list.
    try {
        for (const MStock::StockItem& item : MStock::Current_Stock_Items()) {
            QListWidgetItem* it = checkItem(LstStock, item.name);
            // The list sorts by name, so row order is not stock order; CmdPrint_Click reads the
            // number back from UserRole.
            it->setData(Qt::UserRole, qlonglong(item.number));
        }
    } catch (const std::exception& e) {
        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
    }
    Load_Label_Options();
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

void FmLabels::Load_Include_List()
{
    LstInclude->clear();
    for (const QString& name : Label_Field_Names()) {
        QListWidgetItem* it = checkItem(LstInclude, name);
        // A field is ticked only when its stored value is exactly "Include"; Save_Label_Options
        // writes only ticked fields, so a missing key means unticked.
        if (settings::GetSetting(app().AppRegName, Section(), name) == QStringLiteral("Include"))
            it->setCheckState(Qt::Checked);
    }
    LstInclude->setCurrentRow(0);
}

// Keeps colours_ and the swatch label's background in step; the label fills its background (set in
// the constructor), so the Window colour is what shows. index is not range-checked and must be 0
// or 1.
void FmLabels::setSwatch(int index, const QColor& c)
{
    colours_[std::size_t(index)] = c;
    QPalette pal = PbPrtCol[index]->palette();
    pal.setColor(QPalette::Window, c);
    PbPrtCol[index]->setPalette(pal);
}

void FmLabels::Load_Label_Options()
{
    CmbLabSize->clear();
    CmbLabSize->addItems(Label_Size_Texts());
    CmbLabSize->setCurrentIndex(0);
    // An exact, case-sensitive match against the size texts; a missing or unknown saved size
    // leaves the first entry chosen.
    const int at = CmbLabSize->findText(settings::GetSetting(app().AppRegName, Section(), QStringLiteral("Label Size")),
                                        Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        CmbLabSize->setCurrentIndex(at);
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        // A stored value that is not a number leaves ok false, and the swatch falls back to black.
        const long rgb =
            settings::GetSetting(app().AppRegName, Section(), QStringLiteral("LabelColour_%1").arg(i), "0").toLong(&ok);
        setSwatch(i, ok ? print::colorFromRgbNumber(rgb) : QColor(Qt::black));
    }
}

void FmLabels::Save_Label_Options()
{
    const QString& appName = app().AppRegName;
    // The whole section is deleted first so that fields unticked since the last save lose their
    // old "Include" entry.
    settings::DeleteSetting(appName, Section());
    for (int i = 0; i < LstInclude->count(); ++i)
        if (LstInclude->item(i)->checkState() == Qt::Checked)
            settings::SaveSetting(appName, Section(), LstInclude->item(i)->text(), QStringLiteral("Include"));
    settings::SaveSetting(appName, Section(), QStringLiteral("Label Size"), CmbLabSize->currentText());
    for (int i = 0; i < 2; ++i)
        settings::SaveSetting(appName, Section(), QStringLiteral("LabelColour_%1").arg(i),
                              QString::number(print::rgbNumberOf(colours_[std::size_t(i)])));
}

void FmLabels::ChkAllStock_Click()
{
    LstStock->hide();
    const Qt::CheckState state = ChkAllStock->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < LstStock->count(); ++i)
        LstStock->item(i)->setCheckState(state);
    LstStock->show();
    LstStock->setCurrentRow(-1);
}

void FmLabels::ChkIncludeAll_Click()
{
    ChkIncludeAll->hide();
    const Qt::CheckState state = ChkIncludeAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < LstInclude->count(); ++i)
        LstInclude->item(i)->setCheckState(state);
    ChkIncludeAll->show();
    LstInclude->setCurrentRow(-1);
}

void FmLabels::CmdPrtCol_Click(int index)
{
    ui::ColorDialogRequest req;
    req.title = QStringLiteral("Select Color");
    req.initial = colours_[std::size_t(index)];
    req.parent = this;
    // An empty result (the dialog was cancelled) leaves both the swatch and colours_ unchanged.
    if (const std::optional<QColor> c = ui::DialogService::instance().chooseColor(req))
        setSwatch(index, *c);
}

LabelRun FmLabels::run() const
{
    LabelRun r;
    // currentIndex() is -1 when nothing is chosen; that maps to size index 0.
    r.sizeIndex = std::max(0, CmbLabSize->currentIndex());
    // Only the first nine rows are read, in list order, so include[i] stands for the i-th name of
    // Label_Field_Names().
    for (int i = 0; i < 9 && i < LstInclude->count(); ++i)
        r.include[std::size_t(i)] = LstInclude->item(i)->checkState() == Qt::Checked;
    r.maleColour = colours_[0];
    r.femaleColour = colours_[1];
    return r;
}

bool FmLabels::CmdPrint_Click()
{
    // The busy state lasts for the saving and the printing, ending when the function returns or
    // throws.
    ui::BusyGuard busy(this);
    // Saved before printing, so the choices are kept even when printing throws.
    Save_Label_Options();
    std::vector<long> numbers;
    for (int i = 0; i < LstStock->count(); ++i)
        if (LstStock->item(i)->checkState() == Qt::Checked)
            numbers.push_back(long(LstStock->item(i)->data(Qt::UserRole).toLongLong()));
    // The numbers are in the list's sorted row order; the handler in the constructor ignores the
    // returned result.
    return Print_Selected_Labels(print::printer(), numbers, run());
}

}  // namespace vantor::output
