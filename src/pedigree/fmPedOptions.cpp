/*
 * A dialog for the pedigree print choices: the pedigree or a stud certificate, and whether the
 * subject's name is printed. Form_Load copies the current settings from app() into the radio pair
 * and the check box. Ok writes them back to app() and accepts, while Cancel rejects and leaves
 * app() unchanged. The captions are built from app().PedigreeTerm, so they follow the user's
 * chosen term.
 */
#include "pedigree/fmPedOptions.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace vantor::pedigree {

namespace {
// The design size is in twips. The resizer scales the twips geometry below from this size.
constexpr int DesignWidth = 4680;
constexpr int DesignHeight = 3180;
using form::twips;
}  // namespace

fmPedOptions::fmPedOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmPedOptions"));
    setFont(form::sansSerif(12));

    Cmdok = new QPushButton(QStringLiteral("O&k"), this);
    Cmdok->setObjectName(QStringLiteral("Cmdok"));
    Cmdok->setToolTip(QStringLiteral("Accept Options"));
    Cmdok->setGeometry(twips(120, 60, 1200, 420));
    Cmdok->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setToolTip(QStringLiteral("Cancel Options"));
    CmdCancel->setGeometry(twips(1380, 60, 1200, 420));
    // Cancel never becomes the default when it has the focus, so Enter keeps pressing Ok.
    CmdCancel->setAutoDefault(false);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 600, 4440, 1380));
    // Both radio buttons share Frame1, which makes them mutually exclusive.
    for (int i = 0; i < 2; ++i) {
        OptPrintType[i] = new QRadioButton(Frame1);
        OptPrintType[i]->setObjectName(QStringLiteral("OptPrintType%1").arg(i));
        OptPrintType[i]->setGeometry(twips(240, 360 + i * 450, 3960, 375));
    }
    Frame2 = new QGroupBox(QStringLiteral("Print Name"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twips(120, 2040, 4440, 1020));
    ChkPrintName = new QCheckBox(Frame2);
    ChkPrintName->setObjectName(QStringLiteral("ChkPrintName"));
    ChkPrintName->setGeometry(twips(240, 420, 3960, 375));

    connect(Cmdok, &QPushButton::clicked, this, &fmPedOptions::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &fmPedOptions::CmdCancel_Click);
    // Runs last because it fills controls created above.
    Form_Load();
}

void fmPedOptions::Form_Load()
{
    const AppState& a = app();
    ui::Set_Help_Context(*this, 50);
    setWindowTitle(a.PedigreeTerm + QStringLiteral(" Print Options"));
    Frame1->setTitle(QStringLiteral("Print ") + a.PedigreeTerm + QStringLiteral(" or Stud Certificate"));
    OptPrintType[0]->setText(a.PedigreeTerm);
    OptPrintType[1]->setText(QStringLiteral("Stud Certificate"));
    // A value of 1 selects the certificate, and any other value selects the pedigree.
    OptPrintType[a.PrintCertificate == 1 ? 1 : 0]->setChecked(true);
    ChkPrintName->setText(QStringLiteral("Print Name on ") + a.PedigreeTerm);
    ChkPrintName->setChecked(a.PrintSubjectName);
    fResize = MStock::Init_Form_Resizer(*this, DesignWidth, DesignHeight);
}

void fmPedOptions::CmdOk_Click()
{
    AppState& a = app();
    // Only 0 or 1 is ever stored back.
    a.PrintCertificate = OptPrintType[1]->isChecked() ? 1 : 0;
    a.PrintSubjectName = ChkPrintName->isChecked();
    accept();
}

void fmPedOptions::CmdCancel_Click() { reject(); }

void fmPedOptions::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("fmPedOptions"), QStringLiteral("Print Options"),
                            [](QWidget* parent) { return new fmPedOptions(parent); });
}

}  // namespace vantor::pedigree
