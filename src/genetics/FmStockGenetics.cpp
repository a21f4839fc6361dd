/*
 * Shows and edits the genotype of one animal, the one in app().CurrentStockNo when the window is
 * built, kept in stockNo_. Each gene of the loaded definition, up to ten, gets a frame with two
 * allele lists; the Basic/Advanced mode hides or shows these frames and enables Update. Update
 * swaps the top bar for the Ok/Cancel bar and unlocks the lists; Ok writes them into MGenes' work
 * genotype and saves it. The examine buttons and Ok set app().CurrentStockNo back to stockNo_
 * before calling MGenes, and then redraw from the work genotype.
 */
#include "genetics/FmStockGenetics.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/DataHolding.h"
#include "foundation/FormLayout.h"
#include "genetics/GenePicture.h"
#include "genetics/MGenes.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/WindowLauncher.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace vantor::genetics {

namespace {

// The designed size in twips, converted by px() here and given to the resizer as the design size.
constexpr int DesignWidth = 9480;
constexpr int DesignHeight = 6795;

using form::px;
using form::twips;

// A bar button at `left` twips on the bar's top edge, 375 twips high; it does not become the
// default button when focused.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QString& tip, int left, int width)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setGeometry(twips(left, 0, width, 375));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Both bars sit at the same place (60, 60); only one is shown at a time, PbUpdate normally and
// PbNewAmend while editing.
FmStockGenetics::FmStockGenetics(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmStockGenetics"));
    setFont(form::sansSerif(9.75));
    resize(px(DesignWidth), px(DesignHeight));
    // Later calls to MGenes set app().CurrentStockNo from this copy.
    stockNo_ = app().CurrentStockNo;

    PbUpdate = new QWidget(this);
    PbUpdate->setObjectName(QStringLiteral("PbUpdate"));
    PbUpdate->setGeometry(twips(60, 60, 9360, 375));
    CmdUpdate = button(PbUpdate, QStringLiteral("CmdUpdate"), QStringLiteral("&Update"), QStringLiteral("Update Genetics"), 0, 1095);
    CmdTestMate = button(PbUpdate, QStringLiteral("CmdTestMate"), QStringLiteral("&Test Mate"),
                         QStringLiteral("Test Mate to Sire/Dam"), 1140, 1095);
    CmdParents = button(PbUpdate, QStringLiteral("CmdParents"), QStringLiteral("Examine &Parents"),
                        QStringLiteral("Examine Parents to see if Genotype can be updated"), 2280, 1575);
    CmdOffspring = button(PbUpdate, QStringLiteral("CmdOffspring"), QStringLiteral("Examine &Offspring"),
                          QStringLiteral("Examine offspring to see if genotype can be updated"), 3900, 1695);
    CmdListColours = button(PbUpdate, QStringLiteral("CmdListColours"), QString(),
                            QStringLiteral("List all colours in database"), 5640, 1215);
    CmdMode = button(PbUpdate, QStringLiteral("CmdMode"), QStringLiteral("&Advanced"),
                     QStringLiteral("Switch between Basic and Advanced mode"), 6900, 1095);
    CmdBack = button(PbUpdate, QStringLiteral("CmdBack"), QStringLiteral("&Back"), QStringLiteral("Back"), 8265, 1095);

    PbNewAmend = new QWidget(this);
    PbNewAmend->setObjectName(QStringLiteral("PbNewAmend"));
    PbNewAmend->setGeometry(twips(60, 60, 9360, 375));
    CmdOk = button(PbNewAmend, QStringLiteral("CmdOk"), QStringLiteral("&Ok"), QString(), 0, 1095);
    CmdNACancel = button(PbNewAmend, QStringLiteral("CmdNACancel"), QStringLiteral("&Cancel"), QString(), 8265, 1095);

    FrmMain = new QGroupBox(QStringLiteral("Genetics"), this);
    FrmMain->setObjectName(QStringLiteral("FrmMain"));
    FrmMain->setGeometry(twips(60, 480, 9360, 6255));
    auto* codeLabel = new QLabel(QStringLiteral("Current Genetic Code"), FrmMain);
    codeLabel->setGeometry(twips(120, 300, 2055, 255));
    PbGeneticCode = new GenePicture(FrmMain);
    PbGeneticCode->setObjectName(QStringLiteral("PbGeneticCode"));
    PbGeneticCode->setGeometry(twips(2220, 240, 6975, 375));
    PbGeneticCode->setFont(form::sansSerif(9.75, true));
    // Frames stand 540 twips apart from 720, so the fourth frame (i = 3) has its top at 2340
    // twips.
    for (int i = 0; i < 10; ++i) {
        const std::size_t k = std::size_t(i);
        FrmGene[k] = new QGroupBox(FrmMain);
        FrmGene[k]->setObjectName(QStringLiteral("FrmGene_%1").arg(i));
        FrmGene[k]->setGeometry(twips(120, 720 + i * 540, 9120, 525));
        LblGeneName[k] = new QLabel(FrmGene[k]);
        LblGeneName[k]->setGeometry(twips(120, 135, 2940, 255));
        LblGeneName[k]->setFont(form::sansSerif(9.75, true));
        CmbAllele1[k] = new QComboBox(FrmGene[k]);
        CmbAllele1[k]->setObjectName(QStringLiteral("CmbAllele1_%1").arg(i));
        CmbAllele1[k]->setGeometry(twips(3120, 90, 2880, 345));
        CmbAllele2[k] = new QComboBox(FrmGene[k]);
        CmbAllele2[k]->setObjectName(QStringLiteral("CmbAllele2_%1").arg(i));
        CmbAllele2[k]->setGeometry(twips(6120, 90, 2880, 345));
    }

    connect(CmdUpdate, &QPushButton::clicked, this, &FmStockGenetics::CmdUpdate_Click);
    connect(CmdTestMate, &QPushButton::clicked, this, &FmStockGenetics::CmdTestMate_Click);
    connect(CmdParents, &QPushButton::clicked, this, &FmStockGenetics::CmdParents_Click);
    connect(CmdOffspring, &QPushButton::clicked, this, &FmStockGenetics::CmdOffspring_Click);
    connect(CmdListColours, &QPushButton::clicked, this, &FmStockGenetics::CmdListColours_Click);
    connect(CmdMode, &QPushButton::clicked, this, &FmStockGenetics::CmdMode_Click);
    connect(CmdBack, &QPushButton::clicked, this, &FmStockGenetics::CmdBack_Click);
    connect(CmdOk, &QPushButton::clicked, this, &FmStockGenetics::CmdOk_Click);
    connect(CmdNACancel, &QPushButton::clicked, this, &FmStockGenetics::CmdNACancel_Click);

    // Runs last, after every control exists and is connected.
    Form_Load();
}

void FmStockGenetics::Form_Load()
{
    AppState& a = app();
    setWindowTitle(QStringLiteral("Genetics For ") + a.CurrentStockName);
    PbNewAmend->hide();
    PbUpdate->show();
    CmdListColours->setText(QStringLiteral("List &") + a.ColourTerm + QStringLiteral("s"));

    // The animal's own record.
    QString colour, breed;
    // When the query finds no record, sex_ and sexNull_ keep their values, and colour and breed
    // stay empty.
    const db::Snapshot row = vantor::data().openDatabase().query(
        QStringLiteral("SELECT Sex, Colour, \"Type\" FROM Stock WHERE \"Number\" = ?"), {qlonglong(stockNo_)});
    if (row.recordCount() > 0) {
        sexNull_ = row.field(0).isNull();
        sex_ = row.field(0).toString();
        colour = row.field(1).toString();
        breed = row.field(2).toString();
    }

    Lock_Allele_Combos(true);
    Fill_Gene_Frames();
    // Set to the opposite so that the toggle in CmdMode_Click lands on the stored mode: with
    // GeneticsAdvanced true, advanced_ becomes false, then true, and the button reads "&Basic".
    advanced_ = !a.GeneticsAdvanced;
    CmdMode_Click();
    // An animal with no recorded sex cannot be placed as sire or dam, so Test Mate is disabled.
    if (sexNull_)
        CmdTestMate->setEnabled(false);

    // When no genes are stored, a genotype is derived from the animal's colour and breed and then
    // loaded again; the second load's result is not checked.
    if (!MGenes::Load_Stock_Genes(stockNo_)) {
        MGenes::Check_Stock_Genetics(colour, breed, stockNo_, sex_);
        MGenes::Load_Stock_Genes(stockNo_);
    }
    // The resizer is started after the frames are filled, and the lists are fitted once their
    // items are in place.
    MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
    Show_Genetic_Code();
    fitAlleleLists();
}

void FmStockGenetics::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The resizer has laid the frames out in proportion.
    fitAlleleLists();
}

// Widens both allele lists of every shown frame to the widest line of any list, at the cost of the
// gene name labels, keeping the right margin and the gap between lists. For example, with a frame
// 600 wide, a right margin of 10, a gap of 8, a name at x 8 needing 100, lists 192 wide and a need
// of 250: nameWidth 108, room 458, listWidth 229, and the first list moves to x 124.
void FmStockGenetics::fitAlleleLists()
{
    const int last = std::min(MGenes::def().LastGene(), 9);
    // Skips a definition with no genes, and a resize that comes before the lists are built.
    if (last < 0 || !CmbAllele1[0])
        return;
    // One layout for every frame, so the lists stay in columns.
    int nameNeed = 0, listNeed = 0;
    for (int i = 0; i <= last; ++i) {
        const std::size_t k = std::size_t(i);
        nameNeed = std::max(nameNeed, LblGeneName[k]->fontMetrics().horizontalAdvance(LblGeneName[k]->text()));
        for (QComboBox* c : {CmbAllele1[k], CmbAllele2[k]}) {
            int text = 0;
            for (int n = 0; n < c->count(); ++n)
                text = std::max(text, c->fontMetrics().horizontalAdvance(c->itemText(n)));
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            // The width the style gives a combo box whose longest item is `text`, so its frame and
            // arrow are counted.
            const QSize hint = c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, c->height()), c);
            listNeed = std::max(listNeed, hint.width() + 2);
        }
    }
    const QComboBox* first = CmbAllele1[0];
    const QComboBox* second = CmbAllele2[0];
    // Lists are only ever widened here, never narrowed below the size the resizer gave them.
    if (listNeed <= first->width())
        return;  // the designed places show every line
    const QLabel* name = LblGeneName[0];
    const int gap = second->x() - first->geometry().right() - 1;
    const int right = FrmGene[0]->width() - second->geometry().right() - 1;
    const int nameWidth = std::min(name->width(), nameNeed + gap);
    const int room = FrmGene[0]->width() - right - name->x() - nameWidth - 2 * gap;
    // Never narrower than now, and never wider than half the room left after the name label.
    const int listWidth = std::max(first->width(), std::min(listNeed, room / 2));
    const int x1 = FrmGene[0]->width() - right - 2 * listWidth - gap;
    for (int i = 0; i <= last; ++i) {
        const std::size_t k = std::size_t(i);
        LblGeneName[k]->resize(x1 - gap - LblGeneName[k]->x(), LblGeneName[k]->height());
        CmbAllele1[k]->setGeometry(x1, CmbAllele1[k]->y(), listWidth, CmbAllele1[k]->height());
        CmbAllele2[k]->setGeometry(x1 + listWidth + gap, CmbAllele2[k]->y(), listWidth, CmbAllele2[k]->height());
    }
}

// Item data holds the allele number: "Unknown" is 0, and alleles with an empty symbol are skipped.
// A list's index can therefore differ from the allele number. Frames for genes past LastGene are
// hidden.
void FmStockGenetics::Fill_Gene_Frames()
{
    const Definition& d = MGenes::def();
    for (int i = 0; i < 10; ++i) {
        const std::size_t k = std::size_t(i);
        if (i > d.LastGene()) {
            FrmGene[k]->hide();
            continue;
        }
        FrmGene[k]->show();
        const GeneRec& g = d.GeneTable[k];
        LblGeneName[k]->setText(g.Name);
        for (QComboBox* c : {CmbAllele1[k], CmbAllele2[k]}) {
            c->clear();
            c->addItem(QStringLiteral("Unknown"), 0);
            for (int n = 1; n <= MaxAlleles; ++n) {
                const QString& sym = g.Allele[std::size_t(n)];
                if (sym.isEmpty())
                    continue;
                const QString& desc = g.Description[std::size_t(n)];
                c->addItem(desc.isEmpty() ? sym : sym + QStringLiteral(" - ") + desc, n);
            }
        }
    }
}

// Returns 0 (Unknown) when nothing is selected.
int FmStockGenetics::selectedAllele(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt();
}

void FmStockGenetics::selectAllele(QComboBox* list, int allele)
{
    // For example, allele 5 of a gene that now defines only 1 to 3 gets an extra "Allele 5 (not
    // defined)" item with data 5, so Ok saves 5 again.
    int i = list->findData(allele);
    if (i < 0) {
        // A number the gene no longer defines: shown as it is, kept when saved.
        list->addItem(QStringLiteral("Allele %1 (not defined)").arg(allele), allele);
        i = list->count() - 1;
    }
    list->setCurrentIndex(i);
}

// Puts each work allele pair in MGenes' order, selects it in the lists, copies it into the current
// genotype, and then draws the code text from that genotype.
void FmStockGenetics::Show_Genetic_Code()
{
    const Definition& d = MGenes::def();
    Genotype& work = MGenes::WorkGenotype();
    for (int i = 0; i <= d.LastGene(); ++i) {
        const std::size_t k = std::size_t(i);
        MGenes::Order_Alleles(work[k].Allele1, work[k].Allele2);
        selectAllele(CmbAllele1[k], work[k].Allele1);
        selectAllele(CmbAllele2[k], work[k].Allele2);
        MGenes::CurGenotype()[k] = work[k];
    }
    MGenes::Genotype_Text(PbGeneticCode);
}

// A locked list is disabled, marked with a "locked" property and given the button background so
// that it reads as display only.
void FmStockGenetics::Lock_Allele_Combos(bool locked)
{
    for (int i = 0; i <= MGenes::def().LastGene() && i < 10; ++i)
        for (QComboBox* c : {CmbAllele1[std::size_t(i)], CmbAllele2[std::size_t(i)]}) {
            c->setEnabled(!locked);
            c->setProperty("locked", locked);
            QPalette p = c->palette();
            p.setColor(QPalette::Base, palette().color(locked ? QPalette::Button : QPalette::Base));
            c->setPalette(p);
        }
}

void FmStockGenetics::CmdUpdate_Click()
{
    Lock_Allele_Combos(false);
    PbUpdate->hide();
    PbNewAmend->show();
}

// Save_Stock_Genes is given no number, so CurrentStockNo is set to this window's animal first. The
// redraw afterwards puts each saved pair in allele order.
void FmStockGenetics::CmdOk_Click()
{
    PbNewAmend->hide();
    PbUpdate->show();
    Genotype& work = MGenes::WorkGenotype();
    for (int i = 0; i <= MGenes::def().LastGene(); ++i) {
        const std::size_t k = std::size_t(i);
        // The uint8_t cast assumes allele numbers below 256; they come from item data, which is 0
        // to MaxAlleles or a number already stored.
        work[k] = AllelePair{std::uint8_t(selectedAllele(CmbAllele1[k])), std::uint8_t(selectedAllele(CmbAllele2[k]))};
    }
    app().CurrentStockNo = stockNo_;
    MGenes::Save_Stock_Genes();
    Show_Genetic_Code();
    Lock_Allele_Combos(true);
}

void FmStockGenetics::CmdNACancel_Click()
{
    PbNewAmend->hide();
    PbUpdate->show();
    Lock_Allele_Combos(true);
}

// Examine_Parents may change the work genotype, which is then redrawn.
void FmStockGenetics::CmdParents_Click()
{
    app().CurrentStockNo = stockNo_;
    MGenes::Examine_Parents(false);
    Show_Genetic_Code();
}

void FmStockGenetics::CmdOffspring_Click()
{
    app().CurrentStockNo = stockNo_;
    // The animal's sex chooses how the offspring are examined; the stored genes are then reloaded
    // before they are shown.
    MGenes::Examine_Offspring(sex_, false);
    MGenes::Load_Stock_Genes(stockNo_);
    Show_Genetic_Code();
}

// Puts FmGenetics in its one-animal mode for this animal, and clears the flag once the modal
// window has closed.
void FmStockGenetics::CmdTestMate_Click()
{
    ui::BusyGuard busy(this);
    GeneticsState& s = geneticsState();
    s.TestMateFromStock = true;
    s.TestMateAnimal = stockNo_;
    ui::ShowModal(QStringLiteral("FmGenetics"), this);
    s.TestMateFromStock = false;
}

void FmStockGenetics::CmdListColours_Click() { ui::ShowModal(QStringLiteral("FmListColours"), this); }

// Basic mode shows only the genetic code: the gene frames are hidden and Update is disabled.
void FmStockGenetics::CmdMode_Click()
{
    advanced_ = !advanced_;
    CmdMode->setText(advanced_ ? QStringLiteral("&Basic") : QStringLiteral("&Advanced"));
    CmdUpdate->setEnabled(advanced_);
    for (int i = 0; i <= MGenes::def().LastGene() && i < 10; ++i)
        FrmGene[std::size_t(i)]->setVisible(advanced_);
}

void FmStockGenetics::CmdBack_Click() { accept(); }

void FmStockGenetics::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmStockGenetics"), QStringLiteral("Genetics"),
                            [](QWidget* parent) { return new FmStockGenetics(parent); });
}

}  // namespace vantor::genetics
