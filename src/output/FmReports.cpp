/*
 * Runs a report menu with two button bars in the same place (PbControl with Back; PbReports with
 * Print and Cancel) and three frames on the same rectangle: the report picker and one options
 * frame per report. Choosing a report raises its frame over the picker and swaps the bars; Cancel
 * reverses this. reportIndex_ carries the choice from the picker to Print. The blank pedigree form
 * prints at once under a busy state; the birth date report runs beside the window and returns to
 * the picker from its callback.
 */
#include "output/FmReports.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockLookup.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "output/Reports.h"
#include "pedigree/PedigreeSheet.h"
#include "platform/print/PrintSurface.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

#include <exception>

namespace vantor::output {

namespace {

using form::px;
using form::twips;

constexpr int kDesignWidth = 6000;
constexpr int kDesignHeight = 3900;

}  // namespace

FmReports::FmReports(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FmReports"));
    setWindowTitle(QStringLiteral("Reports Menu"));
    setFont(form::sansSerif(9.75));
    resize(px(kDesignWidth), px(kDesignHeight));
    // F1 opens the reports' help page.
    setProperty("HelpContextID", 147);
    ui::Install_Help_Key();

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Printer Set&up"), this, [] { MStock::Printer_Setup(); });
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QDialog::reject);
    // Everything below the menu bar is offset by its height, and the last resize adds it to the
    // design height.
    const int top = menu->sizeHint().height();

    PbControl = new QWidget(this);
    PbControl->setObjectName(QStringLiteral("PbControl"));
    PbControl->setGeometry(0, top, px(kDesignWidth), px(615));
    CmdRepCancel = form::barButton(PbControl, "CmdRepCancel", "&Back", "Cancel reports ", 60);
    PbReports = new QWidget(this);
    PbReports->setObjectName(QStringLiteral("PbReports"));
    // Both bars share the same geometry; only one is shown at a time, starting with PbControl.
    PbReports->setGeometry(0, top, px(kDesignWidth), px(615));
    CmdRepPrint = form::barButton(PbReports, "CmdRepPrint", "&Print", "Print selected report", 60);
    cmdCancel = form::barButton(PbReports, "cmdCancel", "&Cancel", "Cancel reports ", 1335);
    PbReports->hide();

    // The picker and both options frames share this rectangle; the options frames fill their
    // backgrounds so the raised one covers the picker.
    const QRect frame(px(60), top + px(660), px(kDesignWidth - 120), px(2400));
    FrSelRep = new QGroupBox(QStringLiteral("Select Report Type:"), this);
    FrSelRep->setGeometry(frame);
    CmbRepType = new QComboBox(FrSelRep);
    CmbRepType->setObjectName(QStringLiteral("CmbRepType"));
    // The empty first entry makes each report's combo index equal its FrmRepOptions index (1 and
    // 2); FrmRepOptions[0] stays null.
    CmbRepType->addItems({QString(), QStringLiteral("Blank Pedigree Form"), QStringLiteral("Birth Date Report")});
    CmbRepType->setCurrentIndex(-1);
    CmbRepType->setGeometry(twips(240, 450, 4500, 345));

    FrmRepOptions[1] = new QGroupBox(QStringLiteral("Blank Pedigree Form"), this);
    FrmRepOptions[1]->setGeometry(frame);
    auto* genFrame = new QGroupBox(QStringLiteral("Pedigree Form Options:"), FrmRepOptions[1]);
    genFrame->setGeometry(twips(120, 300, kDesignWidth - 360, 1500));
    auto* gl = new QLabel(QStringLiteral("Generations to Print"), genFrame);
    gl->setGeometry(twips(120, 420, 2200, 300));
    CmbGen = new QComboBox(genFrame);
    CmbGen->setObjectName(QStringLiteral("CmbGen"));
    CmbGen->addItems({QStringLiteral("3 Generations"), QStringLiteral("4 Generations"), QStringLiteral("5 Generations")});
    CmbGen->setToolTip(QStringLiteral("Generations to Display/Print - Set  the default on the options screen"));
    CmbGen->setGeometry(twips(2400, 390, 2400, 345));
    FrmRepOptions[1]->setAutoFillBackground(true);
    FrmRepOptions[1]->hide();

    FrmRepOptions[2] = new QGroupBox(QStringLiteral("Birth Date Report"), this);
    FrmRepOptions[2]->setGeometry(frame);
    auto* range = new QGroupBox(QStringLiteral("Report Range:"), FrmRepOptions[2]);
    range->setGeometry(twips(120, 300, kDesignWidth - 360, 1500));
    auto* fl = new QLabel(QStringLiteral("From Date"), range);
    fl->setGeometry(twips(120, 420, 1200, 300));
    SDOB = new ui::DateBox(range);
    SDOB->setObjectName(QStringLiteral("SDOB"));
    MStock::Set_Date_Mask(*SDOB);
    SDOB->move(px(1400), px(390));
    auto* tl = new QLabel(QStringLiteral("To Date"), range);
    tl->setGeometry(twips(120, 900, 1200, 300));
    SToDOB = new ui::DateBox(range);
    SToDOB->setObjectName(QStringLiteral("SToDOB"));
    MStock::Set_Date_Mask(*SToDOB);
    SToDOB->move(px(1400), px(870));
    FrmRepOptions[2]->setAutoFillBackground(true);
    FrmRepOptions[2]->hide();

    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    for (const char* t : {"CAPS", "NUM", "INS"})
        bar->addPermanentWidget(new QLabel(QString::fromLatin1(t), bar));
    bar->setGeometry(0, top + px(kDesignHeight - 330), px(kDesignWidth), px(330));
    resize(px(kDesignWidth), top + px(kDesignHeight));

    // activated fires on the user's choice, not on setCurrentIndex, so CmdCancel_Click resetting
    // the index does not call this again.
    connect(CmbRepType, qOverload<int>(&QComboBox::activated), this, [this] { CmbRepType_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    connect(CmdRepCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdRepPrint, &QPushButton::clicked, this, [this] {
        try {
            CmdRepPrint_Click();
        } catch (const std::exception& e) {
            setEnabled(true);
            ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
        }
    });
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

void FmReports::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmReports"), QStringLiteral("Reports Menu"),
                            [](QWidget* p) { return new FmReports(p); });
}

bool FmReports::choosing() const
{
    // isVisibleTo relative to the dialog itself, so this answers correctly even before the dialog
    // is shown.
    return PbControl->isVisibleTo(const_cast<FmReports*>(this));
}

void FmReports::CmbRepType_Click()
{
    const int index = CmbRepType->currentIndex();
    // Index 0 (the blank entry) and -1 (no choice) do nothing.
    if (index < 1)
        return;
    reportIndex_ = index;
    FrmRepOptions[index]->show();
    FrmRepOptions[index]->raise();
    if (index == 1) {
        const int gen = MStock::Get_Default_Generations();
        // A default of 3 to 5 generations maps to entries 0 to 2, for example 4 to index 1; any
        // other default picks index 2.
        CmbGen->setCurrentIndex(gen >= 3 && gen <= 5 ? gen - 3 : 2);
    } else {
        // Both dates are emptied each time the birth date report is chosen.
        SDOB->setText(app().EmptyDateMask);
        SToDOB->setText(app().EmptyDateMask);
        SDOB->setFocus();
    }
    PbControl->hide();
    PbReports->show();
}

void FmReports::CmdCancel_Click()
{
    // reportIndex_ is not reset here, so it keeps the last report until another is chosen.
    if (reportIndex_ >= 1 && reportIndex_ <= 2)
        FrmRepOptions[reportIndex_]->hide();
    PbControl->show();
    PbReports->hide();
    // With no entry chosen, picking the same report again fires activated once more.
    CmbRepType->setCurrentIndex(-1);
}

// Only the birth date report is checked: From, then To, stopping at the first box that is empty
// (with a message) or not a valid date, and focusing it. The order of the two dates is not
// checked.
bool FmReports::Validate_Report_Dates()
{
    if (reportIndex_ != 2)
        return true;
    for (ui::DateBox* box : {SDOB, SToDOB}) {
        if (MStock::Is_Empty_Date(box->text())) {
            ui::MsgBox(QStringLiteral("Date must be entered"), ui::vbExclamation, QStringLiteral("Date Error"));
            box->setFocus();
            return false;
        }
        if (!MStock::Valid_Date(box->text())) {
            box->setFocus();
            return false;
        }
    }
    return true;
}

bool FmReports::Print_Blank_Pedigree()
{
    print::PrintSurface& p = print::printer();
    // Entries 0 to 2 give 3 to 5 generations.
    pedigree::Print_Blank_Pedigree_Form(p, CmbGen->currentIndex() + 3);
    return MStock::End_Print_Job(p);
}

void FmReports::CmdRepPrint_Click()
{
    if (!Validate_Report_Dates())
        return;
    if (reportIndex_ == 1) {
        {
            // The inner braces end the busy state before the return to the picker; the print
            // result is not used.
            ui::BusyGuard busy(this);
            Print_Blank_Pedigree();
        }
        CmdCancel_Click();
    } else if (reportIndex_ == 2) {
        // Read and drawn beside the window: its title shows how far, Esc or
        // the window's close stops it, and nothing is printed then. The
        // choice of report comes back once it has ended.
        Print_Birth_Date_Report(print::printer(), MStock::Parse_Date(SDOB->text()), MStock::Parse_Date(SToDOB->text()),
                                {this, {}, {}}, [this](bool) {
                                    try {
                                        CmdCancel_Click();
                                    } catch (const std::exception& e) {
                                        ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
                                    }
                                });
    } else {
        // With no report chosen, Print just returns to the picker.
        CmdCancel_Click();
    }
}

}  // namespace vantor::output
