/*
 * Shows eight boxes whose indexes are those of PrintChoice; their states load from and save to the
 * settings under Section(), with keys from Print_Option_Key counted from 1. Print saves the boxes
 * and hands the choice, with CurrentStockNo, to output::Print_Stock_Details, which runs beside the
 * dialog; its callback records whether it printed and accepts.
 */
#include "output/FmPrint.h"

#include "foundation/AppState.h"
#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "foundation/MStockText.h"
#include "platform/print/PrintSurface.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <exception>

namespace vantor::output {

namespace {

using form::px;
using form::twips;

constexpr int kDesignWidth = 4695;
constexpr int kDesignHeight = 4560;

}  // namespace

FmPrint::FmPrint(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FmPrint"));
    setWindowTitle(QStringLiteral("Print Details"));
    setFont(form::sansSerif(9.75));
    setFixedSize(px(kDesignWidth), px(kDesignHeight));

    CmdPrint = form::barButton(this, "CmdPrint", "&Print", "Print the Selected Details", 60);
    CmdPrint->setDefault(true);
    CmdCancel = form::barButton(this, "CmdCancel", "&Cancel", "Cancel Print", 1335);

    auto* frame = new QGroupBox(QStringLiteral("Information to Print:"), this);
    frame->setGeometry(twips(120, 660, 4455, 3780));
    // Captions are indexed by box index; order gives the row of each box, so Matings (6) is fourth
    // and Critique/Comments (5) sits on the row just under Awards (3), indented to 600.
    const char* captions[8] = {"General Information", "Health Details", "Notes", "Awards",
                               "Diary", "Critique/Comments", "Matings", "Image"};
    const int order[8] = {0, 1, 2, 6, 3, 5, 4, 7};
    for (int i = 0; i < 8; ++i) {
        ChkToPrint[i] = new QCheckBox(QString::fromUtf8(captions[i]), frame);
        ChkToPrint[i]->setObjectName(QStringLiteral("ChkToPrint(%1)").arg(i));
    }
    for (int row = 0; row < 8; ++row) {
        const int i = order[row];
        ChkToPrint[i]->setGeometry(twips(i == 5 ? 600 : 240, 330 + row * 420, 3800, 330));
    }
    // Only a click on Awards changes whether the comments box can be used.
    connect(ChkToPrint[3], &QCheckBox::clicked, this, [this] { Enable_Comments_Option(); });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() is called only when starting the printout throws; otherwise the dialog stays open
    // until the printout's callback accepts it.
    connect(CmdPrint, &QPushButton::clicked, this, [this] {
        try {
            Print_Stock_Details();
        } catch (const std::exception& e) {
            ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical);
            accept();
        }
    });
    Form_Load();
}

void FmPrint::registerWindow()
{
    ui::WindowRegistry::add(QStringLiteral("FmPrint"), QStringLiteral("Print Details"),
                            [](QWidget* p) { return new FmPrint(p); });
}

QString FmPrint::Print_Option_Key(int i)
{
    static const char* keys[8] = {"Print General", "Print Health", "Print Notes", "Print Awards",
                                  "Print Diary", "Print Award Comments", "Print Matings", "Print Image"};
    // Out-of-range i gives an empty key; for example i = 1 gives "Print General" for box 0.
    return i >= 1 && i <= 8 ? QString::fromLatin1(keys[i - 1]) : QString();
}

QString FmPrint::Section()
{
    return app().CurrentDatabase + QStringLiteral("\\Report Options");
}

void FmPrint::Form_Load()
{
    for (int i = 1; i <= 8; ++i) {
        const QString v = settings::GetSetting(app().AppRegName, Section(), Print_Option_Key(i), "0");
        // A box is ticked when the stored value's leading number is not 0; a missing value reads
        // as "0" and leaves it unticked.
        ChkToPrint[i - 1]->setChecked(MStock::Leading_Number(v) != 0);
    }
    // Run after the boxes are loaded so the comments box's enabled state matches the loaded Awards
    // box.
    Enable_Comments_Option();
    MStock::Init_Form_Resizer(*this, kDesignWidth, kDesignHeight);
}

void FmPrint::Enable_Comments_Option()
{
    // A disabled box keeps its tick, and choice() reads isChecked() regardless, so a ticked
    // comments box still goes into the choice.
    ChkToPrint[5]->setEnabled(ChkToPrint[3]->isChecked());
}

void FmPrint::Save_Print_Options()
{
    for (int i = 1; i <= 8; ++i)
        settings::SaveSetting(app().AppRegName, Section(), Print_Option_Key(i),
                              ChkToPrint[i - 1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

PrintChoice FmPrint::choice() const
{
    PrintChoice c{};
    for (int i = 0; i < 8; ++i)
        c[std::size_t(i)] = ChkToPrint[i]->isChecked();
    return c;
}

void FmPrint::Print_Stock_Details()
{
    Save_Print_Options();
    // Drawn beside the window (a large picture decoded at the size it is
    // printed): the title shows how far, Esc or the window's close stops it.
    // The window goes once the printout has ended.
    output::Print_Stock_Details(print::printer(), app().CurrentStockNo, choice(), {this, {}, {}},
                                [this](bool printed) {
                                    // printed_ is set before accept() so printed() already holds
                                    // the result when the dialog's accepted state is seen.
                                    printed_ = printed;
                                    accept();
                                });
}

}  // namespace vantor::output
