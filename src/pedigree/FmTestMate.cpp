/*
 * A dialog where the user picks a sire and a dam from current stock and opens the pedigree window
 * for that pair. The constructor places every widget at fixed twip geometry and connects the two
 * buttons. Form_Load then fills the labels and lists from app() and attaches the resizer, so it
 * must run after all child widgets exist. The chosen pair reaches the pedigree window only through
 * app() fields.
 */
#include "pedigree/FmTestMate.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/ui/WindowLauncher.h"
#include "register/ValueLists.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace vantor::pedigree {

namespace {
// These are the design size in twips that the geometry below is laid out for, handed to the
// resizer.
constexpr int DesignWidth = 5160;
constexpr int DesignHeight = 2580;
using form::twips;

// The current stock of one sex behind a blank first entry (item data -1),
// as the record panel's sire and dam lists hold it.
void fillParents(QComboBox& box, const QString& sexTerm)
{
    // Item 0 is the blank entry with data -1. setCurrentIndex(-1) then leaves nothing selected, so
    // both "nothing" and "blank" read as no choice later.
    box.clear();
    box.addItem(QString(), qlonglong(-1));
    for (const ValueLists::ParentEntry& p : ValueLists::Unarchived_Parents(sexTerm))
        box.addItem(p.name, qlonglong(p.number));
    box.setCurrentIndex(-1);
}
}  // namespace

FmTestMate::FmTestMate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmTestMate"));
    setWindowTitle(QStringLiteral("Test Mating"));
    setFont(form::sansSerif(9.75));

    CmdCalculate = new QPushButton(QStringLiteral("&Pedigree"), this);
    CmdCalculate->setObjectName(QStringLiteral("CmdCalculate"));
    CmdCalculate->setToolTip(QStringLiteral("Calculate Results"));
    CmdCalculate->setGeometry(twips(120, 60, 1200, 420));
    // Enter runs the calculation. Cancel has auto-default off so that focusing it does not take
    // over Enter.
    CmdCalculate->setDefault(true);
    CmdNACancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdNACancel->setObjectName(QStringLiteral("CmdNACancel"));
    CmdNACancel->setToolTip(QStringLiteral("Cancel"));
    CmdNACancel->setGeometry(twips(1380, 60, 1200, 420));
    CmdNACancel->setAutoDefault(false);

    FrmMate = new QGroupBox(QStringLiteral("Select Parents"), this);
    FrmMate->setObjectName(QStringLiteral("FrmMate"));
    FrmMate->setGeometry(twips(120, 600, 4920, 1860));
    LblSire = new QLabel(FrmMate);
    LblSire->setObjectName(QStringLiteral("LblSire"));
    LblSire->setGeometry(twips(120, 420, 960, 315));
    CmbSire = new QComboBox(FrmMate);
    CmbSire->setObjectName(QStringLiteral("CmbSire"));
    CmbSire->setGeometry(twips(1140, 390, 3600, 345));
    LblDam = new QLabel(FrmMate);
    LblDam->setObjectName(QStringLiteral("LblDam"));
    LblDam->setGeometry(twips(120, 1080, 960, 315));
    CmbDam = new QComboBox(FrmMate);
    CmbDam->setObjectName(QStringLiteral("CmbDam"));
    CmbDam->setGeometry(twips(1140, 1050, 3600, 345));

    connect(CmdCalculate, &QPushButton::clicked, this, &FmTestMate::CmdCalculate_Click);
    connect(CmdNACancel, &QPushButton::clicked, this, &FmTestMate::CmdNACancel_Click);
    // Runs last because it writes to the labels and lists created above.
    Form_Load();
}

void FmTestMate::Form_Load()
{
    const AppState& a = app();
    LblSire->setText(a.SireTerm);
    LblDam->setText(a.DamTerm);
    fillParents(*CmbSire, a.MaleTerm);
    fillParents(*CmbDam, a.FemaleTerm);
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

bool FmTestMate::CmdCalculate_Click()
{
    // An index of 0 or below covers both no selection and the blank entry. The click then does
    // nothing and reports false, without a message.
    if (CmbSire->currentIndex() <= 0 || CmbDam->currentIndex() <= 0)
        return false;
    AppState& a = app();
    a.TestMateSireNo = long(CmbSire->currentData().toLongLong());
    a.TestMateDamNo = long(CmbDam->currentData().toLongLong());
    a.CurrentStockNo = 0;
    a.PedigreeFromGenetics = false;
    // The dialog is not closed afterwards, so another pair can be tried once the pedigree window
    // returns.
    ui::ShowModal(QStringLiteral("fmPedigree"), this);
    return true;
}

void FmTestMate::CmdNACancel_Click() { reject(); }

void FmTestMate::registerWindow()
{
    // Each launch builds a new dialog with the given parent under the name "FmTestMate".
    ui::WindowRegistry::add(QStringLiteral("FmTestMate"), QStringLiteral("Test Mating"),
                            [](QWidget* parent) { return new FmTestMate(parent); });
}

}  // namespace vantor::pedigree
