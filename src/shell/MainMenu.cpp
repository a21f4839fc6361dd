/*
 * Carries out the main-menu, File and Help commands against a MainMenuHost, and builds the
 * FrmControl panel of picture buttons. Most window commands go through openFromMainMenu: leave the
 * main menu, hold the window busy with a HostBusy guard while the window is shown modally, then
 * return to the main menu unless the program is ending. The register, utilities and import/export
 * commands instead close the database, show their window and open the database again. The panel
 * places its groups from twip constants converted by px, in two columns and three rows.
 */
#include "shell/MainMenu.h"
#include "foundation/FormLayout.h"

#include "foundation/AppState.h"
#include "foundation/MStockPrint.h"
#include "genetics/MGenes.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/WindowLauncher.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantor::shell {

namespace MainMenu {

namespace {

// Busy for the life of the guard, usable again however the scope is left.
class HostBusy {
public:
    // Disables the host at once and re-enables it in the destructor, so the early returns on
    // programEnding still leave the window usable; copying is deleted so each disable is paired
    // with exactly one enable.
    explicit HostBusy(MainMenuHost& host) : host_(host) { host_.Set_Form_Enabled(false); }
    ~HostBusy() { host_.Set_Form_Enabled(true); }
    HostBusy(const HostBusy&) = delete;
    HostBusy& operator=(const HostBusy&) = delete;

private:
    MainMenuHost& host_;
};

// Leave the main menu, busy, the window, back to the main menu, usable.
// `between` runs after the window closed and before the main menu returns.
void openFromMainMenu(MainMenuHost& host, const char* window, const std::function<void()>& between = {})
{
    // The main menu is left before the guard exists, and the guard is destroyed after
    // Show_Main_Menu, so the window becomes usable only once the menu is back.
    host.Leave_Main_Menu();
    HostBusy busy(host);  // usable again after the main menu is back
    ui::ShowModal(QString::fromLatin1(window), host.Launch_Parent());
    // A window closed by the program's end: nothing more (here and after
    // every window below).
    if (ui::programEnding())
        return;
    // A default-constructed std::function tests false, so only callers that pass a step (here
    // CmdArchive_Click) run anything between.
    if (between)
        between();
    host.Show_Main_Menu();
}

// Close the database, the window, open the database again.
void replaceDatabase(MainMenuHost& host, const char* window)
{
    // No busy guard here; when the program ends during the window, the database stays closed and
    // is not reopened.
    host.Close_Databases();
    ui::ShowModal(QString::fromLatin1(window), host.Launch_Parent());
    if (ui::programEnding())
        return;
    host.Open_Livestock_Database();
}

void showHelp(int context)
{
    // Context 0 comes from mnuContents_Click; MnuVantor_Help_Click passes the host's current
    // context.
    ui::Show_Help(QString::fromLatin1(HelpFile), context);
}

}  // namespace

void Declare_Windows()
{
    // Name and caption pairs covering each name in Windows.
    const std::pair<const char*, const char*> captions[] = {
        {Windows::FmArchive, "Auto Archive"},
        {Windows::FmGenCheck, "Automatic Genetics Check"},
        {Windows::FmGenetics, "Genetics"},
        {Windows::FmLabels, "Hutch Labels"},
        {Windows::FmBulkDiary, "Diary Entry for a Number of Animals"},
        {Windows::FmReports, "Reports"},
        {Windows::FmTestMate, "Test Mate"},
        {Windows::FmRegister, "Register Database"},
        {Windows::FmDatabaseUtil, "Database Utilities"},
        {Windows::FmImpExp, "Import/Export Database(s)"},
        {Windows::FmOptions, "Options"},
        {Windows::fmAbout, "About Vantor"},
    };
    // A name already registered keeps its registration, so calling this again, or after the real
    // windows are registered, changes nothing.
    for (const auto& [name, caption] : captions)
        if (!ui::WindowRegistry::has(QString::fromLatin1(name)))
            ui::WindowRegistry::declare(QString::fromLatin1(name), QString::fromLatin1(caption));
}

void CmdArchive_Click(MainMenuHost& host)
{
    // Archiving changes which animals the parent lists hold.
    openFromMainMenu(host, Windows::FmArchive, [&host] {
        // Sire lists are refilled before dam lists, both before the main menu returns.
        host.Fill_Sire_Lists();
        host.Fill_Dam_Lists();
    });
}

void CmdAutoGenetics_Click(MainMenuHost& host)
{
    // Unlike the other panel commands, this neither leaves nor reshows the main menu; only the
    // busy state surrounds the window.
    HostBusy busy(host);
    ui::ShowModal(QString::fromLatin1(Windows::FmGenCheck), host.Launch_Parent());
}

void CmdGenetic_Click(MainMenuHost& host)
{
    host.Leave_Main_Menu();
    // When loading fails, the menu is restored at once and the window was never made busy.
    if (!host.Ensure_Genetics_Loaded()) {
        host.Show_Main_Menu();
        return;
    }
    // The genetics window is opened here for no particular animal.
    HostBusy busy(host);
    // Cleared before the window is shown, so the window reads false for this run.
    genetics::geneticsState().TestMateFromStock = false;
    ui::ShowModal(QString::fromLatin1(Windows::FmGenetics), host.Launch_Parent());
    if (ui::programEnding())
        return;
    host.Show_Main_Menu();
}

void CmdLabels_Click(MainMenuHost& host) { openFromMainMenu(host, Windows::FmLabels); }
void CmdMassDiary_Click(MainMenuHost& host) { openFromMainMenu(host, Windows::FmBulkDiary); }
void CmdReports_Click(MainMenuHost& host) { openFromMainMenu(host, Windows::FmReports); }
void CmdTestMate_Click(MainMenuHost& host) { openFromMainMenu(host, Windows::FmTestMate); }

// Exit on the panel and File > Exit both unload the whole main window.
void CmdCancel_Click(MainMenuHost& host) { host.Unload_Form(); }
void Exit_Click(MainMenuHost& host) { host.Unload_Form(); }

void Sel_Database_Click(MainMenuHost& host) { host.Select_Livestock_Type(); }

void Options_Click(MainMenuHost& host)
{
    // Shown without leaving the main menu or making the window busy; when the program ends,
    // Apply_Options is skipped.
    ui::ShowModal(QString::fromLatin1(Windows::FmOptions), host.Launch_Parent());
    if (ui::programEnding())
        return;
    // The same after OK and after Cancel.
    host.Apply_Options();
}

void mnuRegister_Click(MainMenuHost& host)
{
    // Only this menu path sets RegisterMode to 1; a direct call to Register_Database keeps
    // whatever mode is already set.
    app().RegisterMode = 1;
    Register_Database(host);
}

void Register_Database(MainMenuHost& host) { replaceDatabase(host, Windows::FmRegister); }
void Utilities_Click(MainMenuHost& host) { replaceDatabase(host, Windows::FmDatabaseUtil); }
void mnuImpExp_Click(MainMenuHost& host) { replaceDatabase(host, Windows::FmImpExp); }

void MnuPrinter_Click(MainMenuHost&) { MStock::Printer_Setup(); }

void MnuVantor_Help_Click(MainMenuHost& host) { showHelp(host.Help_Context()); }
void mnuContents_Click(MainMenuHost&) { showHelp(0); }

void AboutVantor_Click(MainMenuHost& host)
{
    ui::ShowModal(QString::fromLatin1(Windows::fmAbout), host.Launch_Parent());
}

}  // namespace MainMenu

// ---- the panel --------------------------------------------------------------

namespace {

using form::px;

// Design geometry of the menu, twips: picture buttons in titled groups, two
// columns of groups.
constexpr int ButtonWidth = 1305, ButtonHeight = 975, Gap = 120, GroupTitle = 300;
// 300 + 975 + 120 = 1395 twips; the RowTop entries are 1635 apart, leaving 240 twips between rows.
constexpr int GroupHeight = GroupTitle + ButtonHeight + Gap;
constexpr int LeftColumn = 840, RightColumn = 5475, RowTop[3] = {240, 1875, 3510};

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& tip, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(tip);
    // Every picture at one size, so the captions line up.
    const QSize size(32, 32);
    // The style may return a pixmap of another size; scaling with the aspect ratio kept brings it
    // to at most 32 by 32.
    QPixmap pm = parent->style()->standardIcon(icon).pixmap(size);
    if (pm.size() != size)
        pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    b->setIcon(QIcon(pm));
    b->setIconSize(size);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Size is set here; the position is set later by group, once the button is reparented.
    b->resize(px(ButtonWidth), px(ButtonHeight));
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A titled group of picture buttons in one row, placed at (left, top) twips;
// its size follows from the buttons.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, int left, int top,
                 std::initializer_list<QToolButton*> buttons, int places = 0)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    int x = Gap;
    for (QToolButton* b : buttons) {
        b->setParent(g);
        // The group's bold font would otherwise pass down to its buttons, so only the title stays
        // bold.
        QFont bf = b->font();
        bf.setBold(false);
        b->setFont(bf);
        // Buttons sit at x = 120, 1545, 2970 twips, each 1425 (ButtonWidth + Gap) after the last,
        // below the 300-twip title.
        b->move(px(x), px(GroupTitle));
        x += ButtonWidth + Gap;
    }
    // A positive places sizes the group for that many buttons instead of the count given.
    const int n = places > 0 ? places : int(buttons.size());
    // Three buttons give 120 + 3 × 1425 = 4395 twips, two give 2970; the left column's widest
    // group ends at 840 + 4395 = 5235, before the right column at 5475.
    g->setGeometry(px(left), px(top), px(Gap + n * (ButtonWidth + Gap)), px(GroupHeight));
    return g;
}

}  // namespace

FrmControl::FrmControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmControl"));

    CmdNew = pictureButton(this, "CmdNew", QStringLiteral("&New Animal"),
                           QStringLiteral("Enter details of new animal"), QStyle::SP_FileIcon);
    CMdNewLit = pictureButton(this, "CMdNewLit", QStringLiteral("New &Litter"),
                              QStringLiteral("Enter details of new offspring"), QStyle::SP_FileDialogNewFolder);
    CmdMassDiary = pictureButton(this, "CmdMassDiary", QStringLiteral("&Diary"),
                                 QStringLiteral("Enter Diary Entry for a number of animals"),
                                 QStyle::SP_FileDialogDetailedView);
    CmdBrowse = pictureButton(this, "CmdBrowse", QStringLiteral("&Browse"),
                              QStringLiteral("Browse Livestock in alphabetic order"),
                              QStyle::SP_FileDialogListView);
    CmdSearch = pictureButton(this, "CmdSearch", QStringLiteral("&Search"),
                              QStringLiteral("Search for animals"), QStyle::SP_FileDialogContentsView);
    CmdGenetic = pictureButton(this, "CmdGenetic", QStringLiteral("&Genetics"),
                               QStringLiteral("Genetics functions"), QStyle::SP_ComputerIcon);
    CmdTestMate = pictureButton(this, "CmdTestMate", QStringLiteral("&Test Mate"),
                                QStringLiteral("Produce Pedigree for a Test Mating"), QStyle::SP_DialogYesButton);
    CmdLabels = pictureButton(this, "CmdLabels", QStringLiteral("Lab&els"),
                              QStringLiteral("Print hutch/cage Labels"), QStyle::SP_FileDialogInfoView);
    CmdReports = pictureButton(this, "CmdReports", QStringLiteral("&Reports"),
                               QStringLiteral("Report Options"), QStyle::SP_DialogSaveButton);
    CmdArchive = pictureButton(this, "CmdArchive", QStringLiteral("&Auto Archive"),
                               QStringLiteral("Automatically Archive according to Status"),
                               QStyle::SP_DirIcon);
    CmdAutoGenetics = pictureButton(
        this, "CmdAutoGenetics", QStringLiteral("Auto &Check"),
        QStringLiteral("Automatically Check Genetics of Entire Database and Update if Applicable"),
        QStyle::SP_BrowserReload);

    FraCreate = group(this, "FraCreate", QStringLiteral("Create"), LeftColumn, RowTop[0],
                      {CmdNew, CMdNewLit, CmdMassDiary});
    FraView = group(this, "FraView", QStringLiteral("View/Update"), RightColumn, RowTop[0], {CmdBrowse, CmdSearch});
    FraMatings = group(this, "FraMatings", QStringLiteral("Matings"), LeftColumn, RowTop[1],
                       {CmdGenetic, CmdTestMate});
    FraReports = group(this, "FraReports", QStringLiteral("Reports"), RightColumn, RowTop[1],
                       {CmdLabels, CmdReports});
    FraUtility = group(this, "FraUtility", QStringLiteral("Utility"), LeftColumn, RowTop[2],
                       {CmdArchive, CmdAutoGenetics});

    CmdCancel = new QPushButton(QStringLiteral("E&xit"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setToolTip(QStringLiteral("Exit Vantor"));
    CmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CmdCancel->setIconSize(QSize(24, 24));
    // 975 × 2 / 3 = 650 twips with integer division.
    const int exitHeight = ButtonHeight * 2 / 3;
    const QRect view = FraView->geometry();
    // Right edge lines up with FraView's right edge (right() + 1 is the first x past it). The
    // bottom lines up with the third row's groups: top = 3510 + 1395 − 650 = 4255 twips.
    CmdCancel->setGeometry(view.right() + 1 - px(ButtonWidth), px(RowTop[2] + GroupHeight - exitHeight),
                           px(ButtonWidth), px(exitHeight));
}

void FrmControl::Enable_Genetics_Buttons(bool enabled)
{
    // Only these two buttons follow the switch; CmdTestMate stays enabled either way.
    CmdGenetic->setEnabled(enabled);
    CmdAutoGenetics->setEnabled(enabled);
}

}  // namespace vantor::shell
