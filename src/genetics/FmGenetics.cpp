/*
 * Runs two genetics tasks in one dialog. Test Mate lists the colours and genetic codes that a
 * chosen sire and dam can give, each with its share. Find Colour searches the current animals for
 * pairs that can give a chosen colour. The constructor builds every panel at design positions in
 * twips, wires the buttons and ranks the colour names, and Form_Load then fills the texts and
 * combos. The first show runs Form_Activate once. Calculate works on whichever panel is visible:
 * the test mate runs on the window's thread behind a progress panel, while the colour search runs
 * as a background job whose shared state carries input, progress counters and results back. Both
 * lists are ResultListModel views that read the last results kept in members, sort through an
 * order vector, refit their columns after each fill or resize, and can be copied to a workbook.
 */
#include "genetics/FmGenetics.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "foundation/clslvtoExcel.h"
#include "genetics/GenePicture.h"
#include "genetics/MGenes.h"
#include "genetics/ResultListModel.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "stock/Queries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QTableView>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>

namespace vantor::genetics {

namespace {

// The window's design size in twips, used for the first resize and handed to the form resizer as
// the base for proportional layout.
constexpr int DesignWidth = 9435;
constexpr int DesignHeight = 6795;
// Designed widths of the result lists' text columns, twips.
const std::array<std::vector<int>, 2> DesignTextColumns{std::vector<int>{3650, 3500}, std::vector<int>{2100, 2100, 2600}};

using form::px;
using form::twips;

// Makes a push button placed in twips-derived pixels; auto-default is turned off so that QDialog
// does not make a focused button the default and press it on Enter.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tip, const QRect& g)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setGeometry(g);
    b->setAutoDefault(false);
    return b;
}

// Every button strip sits at the same spot at the top of the dialog, so the click and reset
// handlers keep only one of them visible at a time.
QWidget* bar(QWidget* parent, const QString& name, int width)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(twips(60, 0, width, 435));
    return w;
}

// Result lists are read-only, select a whole row at a time, and start hidden until a calculation
// fills them; their header sections are clickable so sorting can be wired to them.
QTableView* resultView(QWidget* parent, const QString& name, const QRect& g)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setGeometry(g);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(18);
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->horizontalHeader()->setSectionsClickable(true);
    v->horizontalHeader()->setHighlightSections(false);
    v->hide();
    return v;
}

QString pct(double percent) { return MStock::percentText(percent); }

// Case-insensitive text order, as a list view sorts.
int textCompare(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

}  // namespace

// The order here matters: widgets and models are created before the signal connections,
// colourRank_ is built before Form_Load fills the colour combo with it, and Form_Load runs last.
FmGenetics::FmGenetics(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FmGenetics"));
    setWindowTitle(QStringLiteral("Genetics"));
    setFont(form::sansSerif(9.75));
    resize(px(DesignWidth), px(DesignHeight));

    // PbMenu, PbProcess, pbTestMate and pbcolres overlap, and each holds the buttons for one
    // stage: choosing a task, calculating, and viewing the test mate or colour results.
    PbMenu = bar(this, QStringLiteral("PbMenu"), 9345);
    CmdTestMate = button(PbMenu, QStringLiteral("CmdTestMate"), QStringLiteral("&Test Mate"),
                         QStringLiteral("Test Mate Two Animals"), twips(0, 0, 1290, 370));
    CmdColour = button(PbMenu, QStringLiteral("CmdColour"), QString(), QStringLiteral("Find Mating to Produce Required Colour"),
                       twips(1300, 0, 1290, 370));
    Command2 = button(PbMenu, QStringLiteral("Command2"), QStringLiteral("Ca&ncel"), QString(), twips(8205, 0, 1065, 370));
    PbProcess = bar(this, QStringLiteral("PbProcess"), 9405);
    CmdCalculate = button(PbProcess, QStringLiteral("CmdCalculate"), QStringLiteral("&Calculate"),
                          QStringLiteral("Calculate Results"), twips(0, 0, 1170, 370));
    CmdNACancel = button(PbProcess, QStringLiteral("CmdNACancel"), QStringLiteral("Ca&ncel"), QString(), twips(8220, 0, 1065, 370));
    pbTestMate = bar(this, QStringLiteral("pbTestMate"), 9405);
    CmdPedigree = button(pbTestMate, QStringLiteral("CmdPedigree"), QStringLiteral("&Pedigree"),
                         QStringLiteral("Pedigree for Test Mating"), twips(30, 0, 1170, 370));
    CmdTMCancel[0] = button(pbTestMate, QStringLiteral("CmdTMCancel_0"), QStringLiteral("Ca&ncel"), QString(), twips(8250, 0, 1065, 370));
    pbcolres = bar(this, QStringLiteral("pbcolres"), 9405);
    CmdTMCancel[1] = button(pbcolres, QStringLiteral("CmdTMCancel_1"), QStringLiteral("Ca&ncel"), QString(), twips(8250, 0, 1065, 370));
    // Each of these three strips carries its own List Colours button, each at its own left offset;
    // all three open the same window, because the index passed to the handler is ignored.
    const std::array<QWidget*, 3> listBars{PbMenu, pbTestMate, pbcolres};
    const std::array<int, 3> listLeft{2600, 1200, 0};
    for (int i = 0; i < 3; ++i) {
        CmdListColours[std::size_t(i)] =
            button(listBars[std::size_t(i)], QStringLiteral("CmdListColours_%1").arg(i), QString(),
                   QStringLiteral("List All Colours in Database"), twips(listLeft[std::size_t(i)], 0, 1455, 375));
        // The loop index is captured by value, so each button reports its own index.
        connect(CmdListColours[std::size_t(i)], &QPushButton::clicked, this, [this, i] { CmdListColours_Click(i); });
    }

    // Test Mate panel.
    FrmMate = new QGroupBox(QStringLiteral("Test Mate"), this);
    FrmMate->setObjectName(QStringLiteral("FrmMate"));
    FrmMate->setGeometry(twips(60, 480, 9315, 6255));
    // A mouse release on the panel's own surface reaches eventFilter, which offers the workbook
    // copy through FrmMate_Click.
    FrmMate->installEventFilter(this);
    LblSire = new QLabel(FrmMate);
    LblSire->setGeometry(twips(120, 300, 855, 255));
    CmbSire = new QComboBox(FrmMate);
    CmbSire->setObjectName(QStringLiteral("CmbSire"));
    CmbSire->setGeometry(twips(1020, 240, 3480, 360));
    LblDam = new QLabel(FrmMate);
    LblDam->setGeometry(twips(4740, 300, 915, 255));
    CmbDam = new QComboBox(FrmMate);
    CmbDam->setObjectName(QStringLiteral("CmbDam"));
    CmbDam->setGeometry(twips(5700, 240, 3480, 360));
    // Slots 0 and 1 draw the sire's and the dam's genetic codes; slot 2, on the colour panel,
    // draws the code of the chosen colour.
    PbGeneCode[0] = new GenePicture(FrmMate);
    PbGeneCode[0]->setGeometry(twips(1020, 600, 3435, 375));
    PbGeneCode[1] = new GenePicture(FrmMate);
    PbGeneCode[1]->setGeometry(twips(5700, 600, 3435, 375));
    Lv[0] = resultView(FrmMate, QStringLiteral("Lv_0"), twips(120, 960, 9075, 4875));
    LblTotal[0] = new QLabel(FrmMate);
    LblTotal[0]->setObjectName(QStringLiteral("LblTotal_0"));
    LblTotal[0]->setGeometry(twips(180, 5940, 5355, 255));
    cmdexcel[0] = button(FrmMate, QStringLiteral("cmdexcel_0"), QStringLiteral("Copy to Excel"), QString(), twips(6000, 5880, 1335, 300));
    ChkColOnly = new QCheckBox(QStringLiteral("Colours Only"), FrmMate);
    ChkColOnly->setObjectName(QStringLiteral("ChkColOnly"));
    ChkColOnly->setGeometry(twips(7620, 5865, 1575, 315));

    // Breed Colour panel.
    FrmColour = new QGroupBox(QStringLiteral("Breed Colour"), this);
    FrmColour->setObjectName(QStringLiteral("FrmColour"));
    FrmColour->setGeometry(twips(60, 480, 9315, 6255));
    LblColour = new QLabel(FrmColour);
    LblColour->setGeometry(twips(120, 360, 735, 255));
    CmbColour = new QComboBox(FrmColour);
    CmbColour->setObjectName(QStringLiteral("CmbColour"));
    CmbColour->setGeometry(twips(900, 300, 3720, 360));
    auto* breed = new QLabel(QStringLiteral("Breed"), FrmColour);
    breed->setGeometry(twips(5160, 360, 735, 255));
    CmbBreed = new QComboBox(FrmColour);
    CmbBreed->setObjectName(QStringLiteral("CmbBreed"));
    CmbBreed->setGeometry(twips(5940, 300, 3255, 360));
    PbGeneCode[2] = new GenePicture(FrmColour);
    PbGeneCode[2]->setGeometry(twips(1140, 660, 3375, 375));
    Lv[1] = resultView(FrmColour, QStringLiteral("Lv_1"), twips(120, 1080, 9075, 4755));
    cmdexcel[1] = button(FrmColour, QStringLiteral("cmdexcel_1"), QStringLiteral("Copy to Excel"), QString(), twips(6000, 5880, 1335, 300));
    ChkColColOnly = new QCheckBox(QStringLiteral("Colours Only"), FrmColour);
    ChkColColOnly->setObjectName(QStringLiteral("ChkColColOnly"));
    ChkColColOnly->setGeometry(twips(7620, 5865, 1575, 315));
    for (QPushButton* b : cmdexcel)
        b->setFont(form::sansSerif(8.25));

    // Hints where the lists are not yet shown.
    auto hint = [](QWidget* parent, const QString& name, const QRect& g) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setGeometry(g);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setTextFormat(Qt::PlainText);
        l->setMargin(px(120));
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        l->setForegroundRole(QPalette::PlaceholderText);
        return l;
    };
    LblHint = hint(this, QStringLiteral("LblHint"), twips(60, 480, 9315, 6255));
    LblListHint[0] = hint(FrmMate, QStringLiteral("LblListHint_0"), twips(120, 960, 9075, 4875));
    LblListHint[1] = hint(FrmColour, QStringLiteral("LblListHint_1"), twips(120, 1080, 9075, 4755));

    // Progress panel.
    FrmProgress = new QGroupBox(this);
    FrmProgress->setObjectName(QStringLiteral("FrmProgress"));
    FrmProgress->setGeometry(twips(2220, 2460, 5295, 2055));
    FrmProgress->setAutoFillBackground(true);
    auto* heading = new QLabel(QStringLiteral("Calculating - Please wait . . . . . ."), FrmProgress);
    heading->setGeometry(twips(0, 0, 5295, 285));
    heading->setFont(form::sansSerif(8.25, true));
    heading->setAutoFillBackground(true);
    QPalette hp = heading->palette();
    // The heading takes the active highlight colours from the palette, so it looks like a selected
    // title bar.
    hp.setColor(QPalette::Window, hp.color(QPalette::Active, QPalette::Highlight));
    hp.setColor(QPalette::WindowText, hp.color(QPalette::Active, QPalette::HighlightedText));
    heading->setPalette(hp);
    auto* s1 = new QLabel(FrmProgress);
    // These two labels have no member pointers; their object names let Form_Load find them with
    // findChild to set the sire and dam terms.
    s1->setObjectName(QStringLiteral("lblsire1"));
    s1->setGeometry(twips(120, 360, 735, 255));
    LblPrSire = new QLabel(FrmProgress);
    LblPrSire->setGeometry(twips(900, 360, 4215, 255));
    auto* d1 = new QLabel(FrmProgress);
    d1->setObjectName(QStringLiteral("lbldam1"));
    d1->setGeometry(twips(120, 660, 735, 255));
    LblPrDam = new QLabel(FrmProgress);
    LblPrDam->setGeometry(twips(900, 660, 4215, 255));
    auto* scale = new QLabel(QStringLiteral("0%                                50%                              100%"), FrmProgress);
    scale->setGeometry(twips(180, 1020, 4845, 255));
    Prb = new QProgressBar(FrmProgress);
    Prb->setGeometry(twips(180, 1395, 4845, 390));
    Prb->setTextVisible(false);

    // The percent column is last in both models; fitColumns and the workbook column kinds rely on
    // that position.
    const QStringList h0{app().ColourTerm, QStringLiteral("Genetic Code"), QStringLiteral("Percent")};
    models_[0] = new ResultListModel(h0, {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight}, this);
    models_[1] = new ResultListModel({QStringLiteral("Sire"), QStringLiteral("Dam"), QStringLiteral("Genetic Code"),
                                      QStringLiteral("Percent")},
                                     {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight}, this);
    // In a workbook the shares are percentages; colours, names and codes stay texts.
    using Kind = office::XlsxColumnKind;
    models_[0]->setColumnKinds({Kind::Text, Kind::Text, Kind::Percent});
    models_[1]->setColumnKinds({Kind::Text, Kind::Text, Kind::Text, Kind::Percent});
    // These design widths include the percent column (750 twips) and are converted to pixels with
    // px; fitColumns later replaces them once the lists have rows.
    const std::array<std::vector<int>, 2> widths{std::vector<int>{3650, 3500, 750}, std::vector<int>{2100, 2100, 2600, 750}};
    for (int i = 0; i < 2; ++i) {
        Lv[std::size_t(i)]->setModel(models_[std::size_t(i)]);
        for (std::size_t c = 0; c < widths[std::size_t(i)].size(); ++c)
            Lv[std::size_t(i)]->setColumnWidth(int(c), px(widths[std::size_t(i)][c]));
        // Header clicks carry the list index, so one handler sorts either list.
        connect(Lv[std::size_t(i)]->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, i](int column) { Lv_ColumnClick(i, column); });
        connect(cmdexcel[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdexcel_Click(i); });
        connect(CmdTMCancel[std::size_t(i)], &QPushButton::clicked, this, [this, i] { CmdTMCancel_Click(i); });
    }
    connect(CmdTestMate, &QPushButton::clicked, this, &FmGenetics::CmdTestMate_Click);
    connect(CmdColour, &QPushButton::clicked, this, &FmGenetics::CmdColour_Click);
    connect(Command2, &QPushButton::clicked, this, &FmGenetics::Command2_Click);
    connect(CmdCalculate, &QPushButton::clicked, this, &FmGenetics::CmdCalculate_Click);
    connect(CmdNACancel, &QPushButton::clicked, this, &FmGenetics::CmdNACancel_Click);
    connect(CmdPedigree, &QPushButton::clicked, this, &FmGenetics::CmdPedigree_Click);
    connect(ChkColOnly, &QCheckBox::clicked, this, &FmGenetics::ChkColOnly_Click);
    connect(ChkColColOnly, &QCheckBox::clicked, this, &FmGenetics::ChkColColOnly_Click);

    // The lines list colours by the order of their names.
    const Definition& d = MGenes::def();
    std::vector<int> byName(d.Colours.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) {
        return textCompare(d.Colours[std::size_t(a)].Name, d.Colours[std::size_t(b)].Name) < 0;
    });
    colourRank_.assign(d.Colours.size(), 0);
    for (std::size_t r = 0, rank = 0; r < byName.size(); ++r) {
        // The rank only moves on when the name differs from the previous name in sorted order,
        // which gives equal names a shared rank.
        if (r > 0 && textCompare(d.Colours[std::size_t(byName[r - 1])].Name, d.Colours[std::size_t(byName[r])].Name) != 0)
            rank = r;
        colourRank_[std::size_t(byName[r])] = int(rank);
    }

    Form_Load();
}

FmGenetics::~FmGenetics() = default;

// Puts the user's own sire, dam, male, female and colour terms into every caption and hint, then
// fills the combos and sets up the form resizer.
void FmGenetics::Form_Load()
{
    const AppState& a = app();
    const QString colour = a.ColourTerm.toLower();
    // The hints are built from templates: %1 is the sire term, %2 the dam term, %3 the colour term
    // in lower case, and %4 the colour term as entered.
    LblHint->setText(
        QStringLiteral("Test Mate: choose a %1 and a %2 and Calculate, to see the %3s and genetic codes of the "
                       "offspring they can have, each with its share.\n\n"
                       "Find %4: choose a %3 and Calculate, to find which of your current animals, mated "
                       "together, can give offspring of that %3.\n\n"
                       "Only animals with a genetic code take part: an animal gets one from its %3 when it is "
                       "saved, in its Genetics window, or for every animal with Auto Check on the main menu.")
            .arg(a.SireTerm, a.DamTerm, colour, a.ColourTerm));
    LblListHint[0]->setText(
        QStringLiteral("Choose a %1 and a %2, then press Calculate.").arg(a.SireTerm, a.DamTerm));
    LblListHint[1]->setText(
        QStringLiteral("Choose a %1, and a Breed to search one breed only, then press Calculate.").arg(colour));

    CmdColour->setText(QStringLiteral("&Find ") + a.ColourTerm);
    LblSire->setText(a.SireTerm);
    LblDam->setText(a.DamTerm);
    findChild<QLabel*>(QStringLiteral("lblsire1"))->setText(a.SireTerm);
    findChild<QLabel*>(QStringLiteral("lbldam1"))->setText(a.DamTerm);
    LblColour->setText(a.ColourTerm);
    for (QPushButton* b : CmdListColours)
        b->setText(QStringLiteral("List all &") + a.ColourTerm + QStringLiteral("s"));
    Fill_Parent_Lists();
    Fill_Colour_Combo();
    MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

// Fills the sire and dam combos from the open database. Item 0 is a blank entry whose data is -1,
// and the items that follow carry stock numbers. sireNumbers_ and damNumbers_ hold the same
// numbers in the same order as items 1 and up, and the colour search takes its candidates from
// them. It also refills the breed combo with a blank entry followed by the distinct Type values.
void FmGenetics::Fill_Parent_Lists()
{
    const AppState& a = app();
    db::Database& db = vantor::data().openDatabase();
    // The main window's sire and dam lists: the unarchived males and named
    // females, in name order, after a blank entry.
    for (QComboBox* box : {CmbSire, CmbDam}) {
        const bool sires = box == CmbSire;
        box->clear();
        box->addItem(QString(), -1);
        // %1 is empty for sires; for dams it adds a filter that leaves out females without a name.
        // The sex is bound as a parameter using the user's male or female term.
        const db::Snapshot rows = db.query(
            QStringLiteral("SELECT \"Number\", Name FROM Stock WHERE Archive = 'No' AND Sex = ?%1 ORDER BY Name, \"Number\"")
                .arg(sires ? QString() : QStringLiteral(" AND Name <> ''")),
            {sires ? a.MaleTerm : a.FemaleTerm});
        std::vector<long>& numbers = sires ? sireNumbers_ : damNumbers_;
        numbers.clear();
        numbers.reserve(std::size_t(rows.rows().size()));
        for (const QVariantList& r : rows.rows()) {
            box->addItem(r[1].toString(), r[0].toLongLong());
            numbers.push_back(long(r[0].toLongLong()));
        }
        box->setCurrentIndex(0);
    }
    CmbBreed->clear();
    CmbBreed->addItem(QString());
    CmbBreed->addItems(stock::distinctStockValues(db, QStringLiteral("Type")));
}

// Lists colours in rank order, and equal names keep their definition order because the sort is
// stable. Each item's data is the colour's index into the definition. The refill is skipped while
// an item past the first is selected, and after a refill no item is current, so the user must
// choose one.
void FmGenetics::Fill_Colour_Combo()
{
    if (CmbColour->currentIndex() > 0)
        return;
    const Definition& d = MGenes::def();
    std::vector<int> byName(d.Colours.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(), [&](int x, int y) { return colourRank_[std::size_t(x)] < colourRank_[std::size_t(y)]; });
    CmbColour->clear();
    for (int i : byName)
        CmbColour->addItem(d.Colours[std::size_t(i)].Name, i);
    CmbColour->setCurrentIndex(-1);
}

// Calls the base class first so the window is shown, then activates only on the first show.
void FmGenetics::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!Activated)
        Form_Activate();
}

// Runs once per dialog. It resets to the menu, and if the window was opened for a single stock
// animal it goes straight to Test Mate. The hints are updated before the animal is looked up, so
// they are right even when no animal is found. The animal is then selected as the sire or dam by
// its sex and the combo is disabled, so only the other parent can be chosen.
void FmGenetics::Form_Activate()
{
    if (Activated)
        return;
    Activated = true;
    Reset_Genetics_Form();
    GeneticsState& s = geneticsState();
    singleAnimal_ = s.TestMateFromStock;
    if (!singleAnimal_)
        return;
    FrmMate->show();
    PbProcess->show();
    FrmColour->hide();
    PbMenu->hide();
    ChkColOnly->setChecked(true);
    updateHints();

    const auto animal = stock::animalByNumber(vantor::data().openDatabase(), s.TestMateAnimal);
    if (!animal)
        return;
    const bool male = animal->Sex == app().MaleTerm;
    QComboBox* box = male ? CmbSire : CmbDam;
    int i = box->findData(qlonglong(animal->Number));
    // An animal that is not in the list is appended to both the combo and the matching numbers
    // vector, so the two stay index-aligned for the colour search.
    if (i < 0) {
        // Archived (or otherwise not in the list): added for this mating.
        box->addItem(animal->Name, qlonglong(animal->Number));
        (male ? sireNumbers_ : damNumbers_).push_back(animal->Number);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
    box->setEnabled(false);
    (male ? CmbDam : CmbSire)->setFocus();
    updateHints();
}

// Locks a combo without disabling it, so its text keeps its normal colours: mouse events pass
// through it and it cannot take focus. Reset_Genetics_Form unlocks all four combos.
void FmGenetics::setLocked(QComboBox* box, bool locked)
{
    box->setProperty("locked", locked);
    box->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    box->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
}

// Uses isVisibleTo rather than isVisible, so the hints are right even before the dialog itself is
// on screen. The menu hint follows the menu strip, and each list hint shows while its list is
// hidden.
void FmGenetics::updateHints()
{
    LblHint->setVisible(PbMenu->isVisibleTo(this));
    LblListHint[0]->setVisible(!Lv[0]->isVisibleTo(FrmMate));
    LblListHint[1]->setVisible(!Lv[1]->isVisibleTo(FrmColour));
}

// Only lists that have rows are refitted, because fitColumns measures from the current results.
void FmGenetics::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The resizer has laid the lists out in proportion; fit their columns again.
    for (int i = 0; i < 2; ++i)
        if (models_[std::size_t(i)]->rowCount() > 0)
            fitColumns(i);
}

// Sets pixel column widths for one list. Each column first gets what it needs, from the header
// text with room for a sort mark, the widest content, and a pad for the focus-frame margins and
// one character. If the total is too wide, the code column shrinks first. Leftover room goes to
// the text columns in the design proportions, and if the list is still too wide, the text columns
// scale down while the percent column keeps its full width.
void FmGenetics::fitColumns(int list)
{
    QTableView* v = Lv[std::size_t(list)];
    const ResultListModel* m = models_[std::size_t(list)];
    const QFontMetrics fm(v->font());
    const int pad = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + fm.averageCharWidth();
    const int columns = m->columnCount();
    const int percentColumn = columns - 1;
    const Definition& d = MGenes::def();

    // The widest genetic code any line can show: per gene the two widest
    // symbols (or "_").
    int codeWidth = 0;
    // For each gene, this takes the widest allele symbol or "_", whichever is wider, twice, plus
    // two spaces. For example, alleles 7 and 6 pixels wide with a 3-pixel space add 2*7 + 2*3 =
    // 20.
    for (int g = 0; g <= d.LastGene(); ++g) {
        int widest = fm.horizontalAdvance(QStringLiteral("_"));
        for (const QString& sym : d.GeneTable[std::size_t(g)].Allele)
            widest = std::max(widest, fm.horizontalAdvance(sym));
        codeWidth += 2 * widest + 2 * fm.horizontalAdvance(QLatin1Char(' '));
    }
    std::vector<int> need(std::size_t(columns), 0);
    const QFontMetrics hfm(v->horizontalHeader()->font());
    for (int c = 0; c < columns; ++c) {
        QString h = m->headers()[c];
        // The header may already end in a sort mark; it is stripped and " ^" is always measured
        // instead, so the width does not change when the sort direction flips.
        if (h.endsWith(QLatin1String(" v")) || h.endsWith(QLatin1String(" ^")))
            h.chop(2);
        // Room for the sort mark and the header's own margins.
        need[std::size_t(c)] = hfm.horizontalAdvance(h + QStringLiteral(" ^")) + 2 * pad;
    }
    auto atLeast = [&](int c, int w) { need[std::size_t(c)] = std::max(need[std::size_t(c)], w + pad); };
    atLeast(percentColumn, fm.horizontalAdvance(QStringLiteral("100.00%")));
    if (list == 0) {
        // The colours named on the lines (a handful of names, millions of lines).
        std::vector<bool> seen(d.Colours.size() + 1, false);
        auto colour = [&](std::int32_t c) {
            const std::size_t k = c < 0 ? d.Colours.size() : std::size_t(c);
            if (!seen[k]) {
                seen[k] = true;
                atLeast(0, fm.horizontalAdvance(rowColourName(d, c)));
            }
        };
        // Every colour of the lines has its sum, so the sums name them all
        // whichever view is shown.
        for (const ColourSum& s : mate_.sums)
            colour(s.colourIndex);
        atLeast(1, codeWidth);
    } else {
        // The names on the lines: those of the animals they name.
        for (int k : listedSires_)
            atLeast(0, fm.horizontalAdvance(sires_[std::size_t(k)].name));
        for (int k : listedDams_)
            atLeast(1, fm.horizontalAdvance(dams_[std::size_t(k)].name));
        atLeast(2, codeWidth);
    }

    // The list's inside, less a vertical scroll bar (long lists have one).
    const int room = v->width() - 2 * v->frameWidth() - v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v) - 1;
    int wanted = std::accumulate(need.begin(), need.end(), 0);
    if (wanted > room) {
        // The code column asks for the widest code any line could show, which
        // the lines seldom come near: it gives way first, down to the widest
        // code of the first lines, so the names beside it stay whole.
        const int codeColumn = list == 0 ? 1 : 2;
        const int sampleRows = std::min(m->rowCount(), 2000);
        // Codes repeat from line to line (with Colours Only every line shows
        // the colour's one code): each distinct code is measured once.
        int shownCode = 0;
        QSet<QString> measured;
        for (int r = 0; r < sampleRows; ++r) {
            const QString code = m->text(r, codeColumn);
            if (!measured.contains(code)) {
                measured.insert(code);
                shownCode = std::max(shownCode, fm.horizontalAdvance(code));
            }
        }
        // The code column gives up at most the overflow, and never drops below the widest sampled
        // code plus the pad. For example, need 300, sampled 180, pad 10 and overflow 50 give
        // min(50, 110) = 50.
        const int give = std::min(wanted - room, std::max(0, need[std::size_t(codeColumn)] - (shownCode + pad)));
        need[std::size_t(codeColumn)] -= give;
        wanted -= give;
    }
    std::vector<int> width = need;
    if (wanted <= room) {
        // Room to spare goes to the text columns as they share the list at design.
        const std::vector<int>& design = DesignTextColumns[std::size_t(list)];
        const int shares = std::accumulate(design.begin(), design.end(), 0);
        int spare = room - wanted;
        for (int c = 0; c < percentColumn; ++c) {
            // Each share is taken from the full spare room, and the running spare caps it, so
            // rounding can only leave pixels unused and never overrun. For example, 143 spare
            // pixels with design widths 3650 and 3500 give 73 and 70.
            const int extra = std::min(spare, int(double(room - wanted) * design[std::size_t(c)] / shares));
            width[std::size_t(c)] += extra;
            spare -= extra;
        }
    } else {
        // Too narrow: the percentages stay whole, the text columns give way
        // in proportion to what they need.
        const int textRoom = std::max(0, room - need[std::size_t(percentColumn)]);
        const int textNeed = wanted - need[std::size_t(percentColumn)];
        for (int c = 0; c < percentColumn; ++c)
            width[std::size_t(c)] = int(double(need[std::size_t(c)]) * textRoom / std::max(1, textNeed));
    }
    for (int c = 0; c < columns; ++c)
        v->setColumnWidth(c, width[std::size_t(c)]);
}

// Returns the dialog to its starting state: all four combos unlocked with nothing selected, both
// models emptied, the lists, workbook buttons, task panels, action strips and progress panel
// hidden, and the menu strip shown. The colour-search results held in members are kept until the
// next search clears them.
void FmGenetics::Reset_Genetics_Form()
{
    for (QComboBox* c : {CmbSire, CmbDam, CmbColour, CmbBreed}) {
        setLocked(c, false);
        c->setCurrentIndex(-1);
    }
    for (int i = 0; i < 2; ++i) {
        models_[std::size_t(i)]->clear();
        Lv[std::size_t(i)]->hide();
        cmdexcel[std::size_t(i)]->hide();
    }
    PbGeneCode[0]->clear();
    PbGeneCode[1]->clear();
    for (QWidget* w : {static_cast<QWidget*>(FrmMate), static_cast<QWidget*>(FrmColour), PbProcess, pbTestMate, pbcolres,
                       FrmProgress})
        w->hide();
    PbMenu->show();
    updateHints();
}

// setChecked does not emit clicked, so checking Colours Only here does not run ChkColOnly_Click;
// the list stays hidden until Calculate.
void FmGenetics::CmdTestMate_Click()
{
    Lv[0]->hide();
    FrmMate->show();
    PbProcess->show();
    PbMenu->hide();
    ChkColOnly->setChecked(true);
    CmbSire->setFocus();
    updateHints();
}

void FmGenetics::CmdColour_Click()
{
    Lv[1]->hide();
    FrmColour->show();
    PbProcess->show();
    PbMenu->hide();
    ChkColColOnly->setChecked(true);
    CmbColour->setFocus();
    updateHints();
}

void FmGenetics::Command2_Click() { accept(); }

// When the window was opened for one animal there is no menu to go back to, so Cancel closes the
// dialog.
void FmGenetics::CmdNACancel_Click()
{
    if (singleAnimal_)
        accept();
    else
        Reset_Genetics_Form();
}

void FmGenetics::CmdTMCancel_Click(int) { CmdNACancel_Click(); }

void FmGenetics::CmdListColours_Click(int) { ui::ShowModal(QStringLiteral("FmListColours"), this); }

// Does nothing unless both parents are chosen past the blank item. The pedigree window reads the
// test-mate numbers and the flag from the shared AppState, so they are set before it is shown,
// with the current stock number cleared.
void FmGenetics::CmdPedigree_Click()
{
    if (CmbSire->currentIndex() <= 0 || CmbDam->currentIndex() <= 0)
        return;
    AppState& a = app();
    a.TestMateSireNo = long(CmbSire->currentData().toLongLong());
    a.TestMateDamNo = long(CmbDam->currentData().toLongLong());
    a.CurrentStockNo = 0;
    a.PedigreeFromGenetics = true;
    ui::ShowModal(QStringLiteral("fmPedigree"), this);
}

// The panel visible at the time decides the task. A database error from either task hides the
// progress panel, which would otherwise stay over the lists, and is reported.
void FmGenetics::CmdCalculate_Click()
{
    try {
        if (FrmMate->isVisibleTo(this))
            calculateTestMate();
        else
            calculateColour();
    } catch (const db::DbError& e) {
        FrmProgress->hide();
        ui::MsgBox(e.message(), ui::vbCritical);
    }
}

// Loads each parent's genes into MGenes' working genotype, copies them into its half of the
// parents, and draws the code through CurGenotype. Both codes are drawn before the check, so a
// missing one shows as well. The sire is checked first, and focus goes to the parent that lacks
// genes.
void FmGenetics::calculateTestMate()
{
    if (CmbSire->currentIndex() <= 0 || CmbDam->currentIndex() <= 0)
        return;
    MateParents parents;
    const Definition& d = MGenes::def();
    bool has[2] = {false, false};
    for (int p = 0; p < 2; ++p) {
        QComboBox* box = p == 0 ? CmbSire : CmbDam;
        has[p] = MGenes::Load_Stock_Genes(long(box->currentData().toLongLong()));
        Genotype& half = p == 0 ? parents.sire : parents.dam;
        for (int g = 0; g <= d.LastGene(); ++g)
            half[std::size_t(g)] = MGenes::WorkGenotype()[std::size_t(g)];
        MGenes::CurGenotype() = half;
        MGenes::Genotype_Text(PbGeneCode[std::size_t(p)]);
    }
    if (!has[0] || !has[1]) {
        const bool sire = !has[0];
        ui::MsgBox(sire ? QStringLiteral("No Genetic Information for Sire") : QStringLiteral("No Genetic Information for Dam"),
                   ui::vbExclamation, QStringLiteral("Not Found"));
        (sire ? CmbSire : CmbDam)->setFocus();
        return;
    }

    // From here the combos are locked, so the shown results keep matching the names in the combos
    // until Reset.
    ui::BusyGuard busy(this);
    setLocked(CmbSire, true);
    setLocked(CmbDam, true);
    Lv[0]->hide();
    LblPrSire->setText(CmbSire->currentText());
    LblPrDam->setText(CmbDam->currentText());
    // A one-step bar set to full shows activity while the Punnett tables are built, and the
    // repaint is needed because no events run during that work.
    Prb->setRange(0, 1);
    Prb->setValue(1);
    FrmProgress->show();
    FrmProgress->raise();
    FrmProgress->repaint();

    const PunnettTables t = Build_Punnett_Tables(parents, d.LastGene());
    // The range is the combination count plus one, capped at 2^30 so it fits in an int; the
    // callback shifts its count by one to match. Each callback repaints at once because the
    // calculation blocks the event loop.
    Prb->setRange(0, int(std::min<long>(t.CombinationCount + 1, 1 << 30)));
    mate_ = testMate(d, parents, [this](long done) {
        Prb->setValue(int(done) + 1);
        Prb->repaint();
    });
    FrmProgress->hide();
    if (mate_.diagnostic) {
        const auto& x = *mate_.diagnostic;
        MGenes::Report_Compare_Diagnostic(x[0], x[1], x[2], x[3]);
    }
    Show_TestMate_Results();
    PbProcess->hide();
    pbTestMate->show();
    cmdexcel[0]->setEnabled(app().ExcelAvailable);
    cmdexcel[0]->show();
}

// Hands the model a function from row and column to text, reading the colour sums when Colours
// Only is checked and the full genotype rows otherwise. Shares are each weight over TotalWeight.
// The current sort is applied before the list is shown and its columns fitted.
void FmGenetics::Show_TestMate_Results()
{
    const Definition& d = MGenes::def();
    ResultListModel* m = models_[0];
    if (ChkColOnly->isChecked()) {
        m->setRows(int(mate_.sums.size()), [this, &d](int row, int col) {
            const ColourSum& s = mate_.sums[std::size_t(row)];
            switch (col) {
            case 0: return rowColourName(d, s.colourIndex);
            case 1: return sumGeneticCode(d, s);
            default: return percentText(s.weight, mate_.TotalWeight);
            }
        });
        LblTotal[0]->setText(QStringLiteral("Total Possible Colours : %1").arg(mate_.sums.size()));
    } else {
        m->setRows(int(mate_.rows.size()), [this, &d](int row, int col) {
            const MateRow& r = mate_.rows[std::size_t(row)];
            switch (col) {
            case 0: return rowColourName(d, r.colourIndex);
            case 1: return rowGeneticCode(d, mate_, r);
            default: return percentText(r.weight, mate_.TotalWeight);
            }
        });
        LblTotal[0]->setText(QStringLiteral("Total Possible Genotypes : %1").arg(mate_.rows.size()));
    }
    sortList(0);
    Lv[0]->show();
    fitColumns(0);
    updateHints();
}

// Returns false without starting when either parent combo holds only its blank item, and otherwise
// returns whether the job started. The input is copied out of the widgets into a shared Search, so
// the background work touches no widget. The current sort is passed along so the lines come back
// already ordered. The done callback is called with whether matings were found once the job ends.
bool FmGenetics::Find_Colour_Matings(std::function<void(bool found)> done)
{
    if (CmbSire->count() <= 1 || CmbDam->count() <= 1)
        return false;
    // What the job works on and gives back.
    struct Search {
        ColourSearch input;
        ColourSearchProgress progress;
        ColourSearchResult found;
    };
    // The shared pointer keeps the input, progress and result alive for the job and for both
    // callbacks, whichever of them finishes last.
    const auto search = std::make_shared<Search>();
    ColourSearch& in = search->input;
    in.file = vantor::data().openDatabase().path();
    in.definition = MGenes::def();
    in.colour = CmbColour->currentData().toInt();
    in.breed = CmbBreed->currentText();
    in.sireNumbers = sireNumbers_;
    in.damNumbers = damNumbers_;
    // The chosen colour's genes become CurGenotype so Genotype_Text draws them; the returned code
    // is kept for building the lines.
    MGenes::CurGenotype() = in.definition.Colours[std::size_t(in.colour)].Genes;
    colourCode_ = MGenes::Genotype_Text(PbGeneCode[2]);
    in.coloursOnly = ChkColColOnly->isChecked();
    in.colourCode = colourCode_;
    in.sortColumn = models_[1]->sortColumn();
    in.ascending = models_[1]->ascending();
    // Earlier results are cleared before the job starts, so fitColumns and the lists never read a
    // previous search while this one runs.
    colourMatings_.clear();
    sires_.clear();
    dams_.clear();

    LblPrSire->clear();
    LblPrDam->clear();
    Prb->setRange(0, 1);
    Prb->setValue(0);
    FrmProgress->show();
    FrmProgress->raise();
    // The animals are read, the pairs walked and the lines made beside the
    // window, which stays painted: the bar, the names and the panel's title
    // follow the work, and Esc or the window's close stops it (nothing is
    // shown then). The window goes on once the work has ended.
    QPointer<FmGenetics> self(this);
    // The QPointer guard skips the update if the window has been destroyed while the job runs.
    const auto show = [self, search] {
        if (!self)
            return;
        const ColourSearchProgress& p = search->progress;
        // The candidates and the matings are the work's own until its stage
        // has passed them.
        const auto stage = ColourSearchStage(p.stage.load());
        static const std::vector<MatingCandidate> none;
        const bool read = stage != ColourSearchStage::Reading;
        const bool walked = stage == ColourSearchStage::Listing;
        self->showColourSearch(p, read ? search->found.sires : none, read ? search->found.dams : none,
                               walked ? search->found.matings.size() : 0);
    };
    const bool started = ui::StartJob(
        {this, QStringLiteral("Finding the matings"), [show](const QString&) { show(); }},
        [search](ui::JobControl& job) {
            search->found = runColourSearch(search->input, search->progress, job.stopFlag());
        },
        [this, search, done](ui::JobOutcome end, const QString& error) {
            const bool found = coloursFound(end, error, std::move(search->found));
            if (done)
                done(found);
        });
    if (!started)
        FrmProgress->hide();
    return started;
}

// Shows one stage of the search: reading the animals, walking the sire-dam pairs, or listing the
// matings. It updates the bar, the current pair and the panel title, then calls the optional
// Matings_Progress_Shown hook.
void FmGenetics::showColourSearch(const ColourSearchProgress& p, const std::vector<MatingCandidate>& sires,
                                  const std::vector<MatingCandidate>& dams, std::size_t matings)
{
    // The product is taken in qint64 so done*100 cannot overflow, and a zero total gives 0.
    const auto percent = [](long done, long total) { return total > 0 ? int(qint64(done) * 100 / total) : 0; };
    QString line;
    switch (ColourSearchStage(p.stage.load())) {
    case ColourSearchStage::Reading: {
        const long total = std::max(1L, p.toRead.load());
        const long read = std::min(p.read.load(), total);
        Prb->setRange(0, int(std::min<long>(total, 1 << 30)));
        Prb->setValue(int(std::min<long>(read, 1 << 30)));
        line = ui::jobLine(QStringLiteral("Reading the animals"), percent(read, total), true);
        break;
    }
    case ColourSearchStage::Walking: {
        const long perSire = std::max<long>(1, long(dams.size()));
        const long pairs = long(sires.size()) * long(dams.size());
        const long done = std::min(p.pairsDone.load(), pairs);
        // Pairs run dam by dam for each sire, so with 3 dams, 7 finished pairs point to sire 7/3 =
        // 2 and dam 7%3 = 1; the sire is clamped to the last one when every pair is done.
        const long sire = std::min<long>(done / perSire, long(sires.size()) - 1);
        if (sire >= 0 && !dams.empty()) {
            LblPrSire->setText(sires[std::size_t(sire)].name);
            LblPrDam->setText(dams[std::size_t(done % perSire)].name);
        }
        // While walking, the bar counts sires, not pairs, which keeps its range small.
        Prb->setRange(0, std::max(1, int(sires.size())));
        Prb->setValue(int(done / perSire));
        line = ui::jobLine(QStringLiteral("Finding the matings"), percent(done, pairs), true);
        break;
    }
    case ColourSearchStage::Listing:
        Prb->setValue(Prb->maximum());
        line = ui::jobLine(QStringLiteral("Listing the matings"), percent(p.listed.load(), long(matings)), true);
        break;
    }
    if (auto* frame = qobject_cast<QGroupBox*>(FrmProgress))
        frame->setTitle(line);
    if (Matings_Progress_Shown)
        Matings_Progress_Shown();
}

// Runs on the window's thread when the job ends. A stopped job returns silently, and a failed one
// also shows its error. A finished job reports animals with unknown genes, keeps the candidates
// and matings in members for later rebuilds and column fitting, and shows the line list the job
// built. It returns true only when at least one mating was found.
bool FmGenetics::coloursFound(ui::JobOutcome end, const QString& error, ColourSearchResult found)
{
    if (auto* frame = qobject_cast<QGroupBox*>(FrmProgress))
        frame->setTitle(QString());
    if (end != ui::JobOutcome::Finished) {
        FrmProgress->hide();
        if (end == ui::JobOutcome::Failed)
            ui::MsgBox(error, ui::vbCritical);
        return false;
    }
    for (const auto& [stockNo, text] : found.unknownGenes)
        MGenes::Tell_Unknown_Genes(stockNo, text);
    sires_ = std::move(found.sires);
    dams_ = std::move(found.dams);
    colourMatings_ = std::move(found.matings);

    if (colourMatings_.empty()) {
        FrmProgress->hide();
        ui::MsgBox(QStringLiteral("No Matings Found for Colour Selected"), ui::vbInformation, QStringLiteral("No Match"));
        return false;
    }
    showColourList(std::move(found.list), std::move(found.order));
    FrmProgress->hide();
    return true;
}

// Requires a chosen colour. The after step runs on every outcome, including a job that never
// started. It locks the colour and breed combos and switches to the results strip only when
// matings were found. The workbook button is shown only if the list is visible.
void FmGenetics::calculateColour()
{
    if (CmbColour->currentIndex() < 0)
        return;
    Lv[1]->hide();
    cmdexcel[1]->hide();
    const auto after = [this](bool found) {
        if (found) {
            setLocked(CmbColour, true);
            setLocked(CmbBreed, true);
            PbProcess->hide();
            pbcolres->show();
        }
        cmdexcel[1]->setEnabled(app().ExcelAvailable);
        cmdexcel[1]->setVisible(Lv[1]->isVisibleTo(FrmColour));
        updateHints();
    };
    if (!Find_Colour_Matings(after))
        after(false);
}

// Rebuilds the lines on the window's thread from the matings kept in members, for a change of
// Colours Only, and orders them by the list's current sort.
void FmGenetics::Show_Colour_Matings()
{
    ColourList list =
        colourList(MGenes::def(), colourMatings_, sires_, dams_, ChkColColOnly->isChecked(), colourCode_);
    std::vector<int> order = colourLineOrder(list.lines, models_[1]->sortColumn(), models_[1]->ascending());
    showColourList(std::move(list), std::move(order));
}

// The lines are moved into members because the model's cell function reads colourLines_ by row for
// as long as the list shows them. listedSires_ and listedDams_ name the animals on the lines, for
// fitColumns.
void FmGenetics::showColourList(ColourList list, std::vector<int> order)
{
    colourLines_ = std::move(list.lines);
    listedSires_ = std::move(list.sires);
    listedDams_ = std::move(list.dams);
    models_[1]->setRows(
        int(colourLines_.size()),
        [this](int row, int col) {
            const ColourLine& l = colourLines_[std::size_t(row)];
            switch (col) {
            case 0: return l.sire;
            case 1: return l.dam;
            case 2: return l.code;
            default: return pct(l.percent);
            }
        },
        std::move(order));
    Lv[1]->show();
    fitColumns(1);
    updateHints();
}

// Toggling only rebuilds a list that is already shown; before Calculate, the box just sets the
// mode for the coming calculation.
void FmGenetics::ChkColOnly_Click()
{
    if (Lv[0]->isVisibleTo(FrmMate))
        Show_TestMate_Results();
}

void FmGenetics::ChkColColOnly_Click()
{
    if (Lv[1]->isVisibleTo(FrmColour))
        Show_Colour_Matings();
}

// A click on the column that is already sorted ascending switches it to descending, and any other
// click sorts ascending. The first row is then selected and scrolled into view.
void FmGenetics::Lv_ColumnClick(int list, int column)
{
    ResultListModel* m = models_[std::size_t(list)];
    const bool ascending = !(m->sortColumn() == column && m->ascending());
    m->setSort(column, ascending, true);
    sortList(list);
    QTableView* v = Lv[std::size_t(list)];
    if (m->rowCount() > 0) {
        v->selectRow(0);
        v->scrollToTop();
    }
}

// Builds the model's order vector for the current sort. The colour-search list uses
// colourLineOrder. The test-mate list sorts by colour rank with a counting sort, by rounded
// percent with ties broken by colour, or by case-insensitive text, using a stable sort in both of
// those cases.
void FmGenetics::sortList(int list)
{
    ResultListModel* m = models_[std::size_t(list)];
    if (list == 1) {
        // The order the search gives its lines beside the window.
        m->setOrder(colourLineOrder(colourLines_, m->sortColumn(), m->ascending()));
        return;
    }
    // The row count comes from the size of the model's current order, and an empty model gives no
    // rows.
    const int n = m->rowCount() == 0 && m->order().empty() ? 0 : int(m->order().size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const int column = m->sortColumn();
    const bool asc = m->ascending();
    const int percentColumn = 2;
    // Each key gives a three-way comparison of two source rows.
    std::function<int(int, int)> cmp;
    std::vector<QString> texts;
    auto byText = [&](int col) {
        texts.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            texts[std::size_t(i)] = m->sourceText(i, col);
        return [&texts](int a, int b) { return textCompare(texts[std::size_t(a)], texts[std::size_t(b)]); };
    };
    std::vector<double> numbers;
    std::vector<int> rank;
    const bool sums = ChkColOnly->isChecked();
    auto colourOf = [&](int i) {
        return sums ? mate_.sums[std::size_t(i)].colourIndex : mate_.rows[std::size_t(i)].colourIndex;
    };
    // Colour names by rank; "Unknown" by its name among them.
    const Definition& d = MGenes::def();
    int unknownRank = 0;
    // unknownRank is one past the highest rank among names that sort before "Unknown". Ranks are
    // doubled so the unknown colour takes the odd slot 2*unknownRank-1 between them. For example,
    // Black 0, Red 2 and White 4 put Unknown at 3.
    for (std::size_t k = 0; k < d.Colours.size(); ++k)
        if (textCompare(d.Colours[k].Name, QStringLiteral("Unknown")) < 0)
            unknownRank = std::max(unknownRank, colourRank_[k] + 1);
    rank.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int c = colourOf(i);
        rank[std::size_t(i)] = c < 0 ? unknownRank * 2 - 1 : colourRank_[std::size_t(c)] * 2;
    }
    auto byColour = [&rank](int a, int b) { return rank[std::size_t(a)] - rank[std::size_t(b)]; };
    if (column == 0) {
        // By colour: ranks are small numbers, so the rows are dealt into
        // one bucket per rank, each keeping the rows' order (the same
        // order a stable sort gives, in one pass over millions of rows).
        // ("Unknown" before every colour has rank -1.)
        const int ranks = rank.empty() ? 0 : *std::max_element(rank.begin(), rank.end()) + 2;
        auto bucket = [&](int r) { return std::size_t(asc ? r + 1 : ranks - 2 - r); };
        std::vector<int> start(std::size_t(ranks) + 1, 0);
        for (int r : rank)
            ++start[bucket(r) + 1];
        // Counts are stored one bucket to the right, so the prefix sums give each bucket's first
        // position. Placing the rows in source order then keeps ties in that order.
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (int i = 0; i < n; ++i)
            order[std::size_t(start[bucket(rank[std::size_t(i)])]++)] = i;
        m->setOrder(std::move(order));
        return;
    } else if (column == percentColumn) {
        numbers.resize(std::size_t(n));
        // Weights become hundredths of a percent, rounded as shown, so rows showing the same
        // percent compare equal. For example, a weight of 1 in a total of 3 gives 3333. The total
        // is kept at least 1.
        const double total = double(std::max<long long>(1, mate_.TotalWeight));
        for (int i = 0; i < n; ++i)
            numbers[std::size_t(i)] =
                std::round((sums ? mate_.sums[std::size_t(i)].weight : mate_.rows[std::size_t(i)].weight) / total * 10000.0);
        cmp = [&numbers, byColour](int a, int b) {
            // Percents as shown (two decimals); equal ones by colour.
            const double x = numbers[std::size_t(a)], y = numbers[std::size_t(b)];
            return x < y ? -1 : x > y ? 1 : byColour(a, b);
        };
    } else {
        cmp = byText(column);
    }
    // Descending flips the comparison instead of reversing the result, so rows that tie keep their
    // source order either way.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = cmp(a, b);
        return asc ? c < 0 : c > 0;
    });
    m->setOrder(std::move(order));
}

// Sends the list's model, under a heading, to the workbook export; a failure is reported through
// showExcelFailure.
void FmGenetics::exportList(int index, const QString& heading)
{
    clslvtoExcel& x = ExcelExport();
    x.Heading(heading);
    x.listviewA(models_[std::size_t(index)]);
    x.CreateExcel(this, {}, [](const ExcelResult& r) { showExcelFailure(r); });
}

// The heading names the parents, or the colour and, when one is chosen, the breed.
void FmGenetics::cmdexcel_Click(int index)
{
    if (!app().ExcelAvailable)
        return;
    if (index == 0) {
        exportList(0, QStringLiteral("Testmate Results : ") + CmbSire->currentText() + QStringLiteral(" and ") +
                          CmbDam->currentText());
    } else {
        QString h = QStringLiteral("Find Colour Results : ") + CmbColour->currentText();
        if (!CmbBreed->currentText().isEmpty())
            h += QStringLiteral(" (") + CmbBreed->currentText() + QStringLiteral(")");
        exportList(1, h);
    }
}

// Runs on a mouse release anywhere on the Test Mate panel itself.
void FmGenetics::FrmMate_Click()
{
    // Only a list with results is worth a workbook.
    if (app().ExcelAvailable && Lv[0]->isVisibleTo(FrmMate))
        cmdexcel_Click(0);
}

// The event is always passed on to QDialog, so watching the panel changes nothing else about how
// it handles events.
bool FmGenetics::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FrmMate && event->type() == QEvent::MouseButtonRelease)
        FrmMate_Click();
    return QDialog::eventFilter(watched, event);
}

// Adds a factory under the name FmGenetics with the title Genetics, so other windows can open this
// dialog by name.
void FmGenetics::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmGenetics"), QStringLiteral("Genetics"),
                            [](QWidget* parent) { return new FmGenetics(parent); });
}

}  // namespace vantor::genetics
