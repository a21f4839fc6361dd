#include "shell/FmStock.h"
#include "foundation/FormLayout.h"

#include "foundation/DataHolding.h"
#include "foundation/MStockPrint.h"
#include "foundation/MStockText.h"
#include "register/AnimalWindows.h"
#include "register/RecordEdit.h"

#include "foundation/AppState.h"
#include "foundation/ProgramHooks.h"
#include "foundation/ClsResizer.h"
#include "platform/db/Database.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/FocusWatch.h"
#include "platform/ui/KeyboardHandback.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/Backups.h"
#include "admin/OptionsApply.h"
#include "register/ValueLists.h"
#include "admin/Registration.h"
#include "search/MainSearch.h"
#include "search/SearchPanels.h"
#include "shell/MainWindowSearch.h"
#include "shell/RegionalDate.h"
#include "shell/fmSplash.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace vantor::shell {
using namespace vantor::admin;

namespace {

using form::px;


// The names of the placeholder pages, as the panels are called.
const char* const PanelNames[5] = {"FrmControl", "frmStock", "FrmSearch", "FrmSearchRes", "FrmNewLit"};

// Commands of the main menu that start work in another subsystem's panel,
// with the caption the launcher gives while none is plugged in.
struct PanelCommand {
    const char* button;
    const char* caption;
};
const PanelCommand PanelCommands[] = {
    {"CmdNew", "New Animal"},
    {"CMdNewLit", "New Litter"},
    {"CmdBrowse", "Browse"},
    {"CmdSearch", "Search"},
};

}  // namespace

void FmStock::Set_Word_Probe(std::function<bool()> probe) { hooks().probeWord = std::move(probe); }
void FmStock::Set_Excel_Probe(std::function<bool()> probe) { hooks().probeExcel = std::move(probe); }
void FmStock::Set_Genetics_Loader(std::function<void()> loader) { hooks().loadGenetics = std::move(loader); }

FmStock::FmStock(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FmStock"));
    setWindowTitle(QStringLiteral("Vantor"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9.75);
    // Latin text is laid out without the font's typographic shaping
    // (kerning, ligatures): the record's boxes are set again for every
    // animal shown. Scripts that need shaping still get it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    setFont(f);
    MStock::Set_Main_Window(this);
    // An end that never returns to main() (a fatal message, Exit Program in
    // the database utilities, a lost display) unloads this window, and closes
    // every connection the frames below it still hold, before the lock goes.
    ui::setProgramEnd(this, [this] {
        Form_Unload();
        db::Database::closeEveryConnection();
    });
    // Escape and Tab in an open drop-down list belong to the list.
    ui::Install_List_Keys();
    // Alt with a letter no shortcut takes types nothing; Enter presses the
    // focused button.
    ui::Install_Key_Rules();
    // The window under one that closes takes the keyboard back.
    ui::installKeyboardHandback();
    // F1 in a modal window opens its help page.
    ui::Install_Help_Key();

    DateOperators = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};

    buildMenus();
    buildStatusBar();

    panels_ = new QStackedWidget(this);
    panels_->setObjectName(QStringLiteral("Panels"));
    FrmControl_ = new FrmControl(panels_);
    panels_->addWidget(FrmControl_);
    for (int i = 1; i < 5; ++i) {
        auto* page = new QWidget(panels_);
        page->setObjectName(QString::fromLatin1(PanelNames[i]));
        panels_->addWidget(page);
    }
    setCentralWidget(panels_);
    // The main menu page carries the hidden box whose natural height every
    // window's date boxes take when laid out again.
    TxtSizeDummy = new QLineEdit(FrmControl_);
    TxtSizeDummy->setObjectName(QStringLiteral("TxtSizeDummy"));
    TxtSizeDummy->setGeometry(px(120), px(120), px(1200), px(315));
    TxtSizeDummy->hide();

    // The animal record panel, with the Browse Filter entries and the
    // main menu's "&Browse".
    Record_ = new RecordPanel(*this);
    Record_->setObjectName(QStringLiteral("frmStock"));
    Set_Panel_Widget(PanelRecord, Record_);
    Record_->Attach_Menus(BrowseFilter, mnuImpExp);
    AnimalWindows::Bind_Animal_Commands(*Record_, *this, [this] { return Ensure_Genetics_Loaded(); });
    // Printed page headings name the animal on show.
    MStock::Set_Heading_Name_Source([] {
        if (!vantor::data().isOpen())
            return QString();
        db::Recordset& rs = vantor::data().Stock.recordset();
        return rs.hasCurrent() ? rs.field(QStringLiteral("Name")).toString() : QString();
    });
    // Registering another type shows its options over this window: the
    // breeds and statuses of the type open before go from the lists first.
    Registration::Set_Main_List_Clearer([this] {
        const ValueLists::ValueListBoxes& b = Record_->Editor().Value_List_Boxes();
        for (QComboBox* box : {b.Rtype, b.Stype, b.RStatus, b.SStatus})
            if (box)
                box->clear();
    });
    NewAnimal_ = std::make_unique<NewAnimalEntry>(*this, *Record_);
    Litter_ = new LitterPanel;
    NewLitter_ = std::make_unique<NewLitterEntry>(*this, Litter_->Controls(), *Record_, *NewAnimal_);
    Litter_->Connect(*NewLitter_);
    Set_Panel_Widget(PanelNewLitter, Litter_);
    Set_Command(QStringLiteral("CmdNew"), [this] { NewAnimal_->CmdNew_Click(); });
    Set_Command(QStringLiteral("CMdNewLit"), [this] { NewLitter_->CmdNewLit_Click(); });
    Set_Command(QStringLiteral("CmdBrowse"), [this] {
        if (Record_)
            Record_->CmdBrowse_Click();
    });
    Search_ = std::make_unique<MainWindowSearch>(*this);

    // Designed at 9480 x 6510 twips; never smaller than 9600 x 7200 in
    // normal state.
    setMinimumSize(px(9600), px(7200));
    resize(px(9480), px(6510));

    MainMenu::Declare_Windows();
    for (const PanelCommand& c : PanelCommands)
        if (!ui::WindowRegistry::has(QString::fromLatin1(c.button)))
            ui::WindowRegistry::declare(QString::fromLatin1(c.button), QString::fromLatin1(c.caption));

    // The main-menu buttons.
    FrmControl* m = FrmControl_;
    connect(m->CmdNew, &QAbstractButton::clicked, this, [this] { runCommand(QStringLiteral("CmdNew")); });
    connect(m->CMdNewLit, &QAbstractButton::clicked, this, [this] { runCommand(QStringLiteral("CMdNewLit")); });
    connect(m->CmdBrowse, &QAbstractButton::clicked, this, [this] { runCommand(QStringLiteral("CmdBrowse")); });
    connect(m->CmdSearch, &QAbstractButton::clicked, this, [this] { runCommand(QStringLiteral("CmdSearch")); });
    connect(m->CmdMassDiary, &QAbstractButton::clicked, this, [this] { MainMenu::CmdMassDiary_Click(*this); });
    connect(m->CmdGenetic, &QAbstractButton::clicked, this, [this] { MainMenu::CmdGenetic_Click(*this); });
    connect(m->CmdTestMate, &QAbstractButton::clicked, this, [this] { MainMenu::CmdTestMate_Click(*this); });
    connect(m->CmdLabels, &QAbstractButton::clicked, this, [this] { MainMenu::CmdLabels_Click(*this); });
    connect(m->CmdReports, &QAbstractButton::clicked, this, [this] { MainMenu::CmdReports_Click(*this); });
    connect(m->CmdArchive, &QAbstractButton::clicked, this, [this] { MainMenu::CmdArchive_Click(*this); });
    connect(m->CmdAutoGenetics, &QAbstractButton::clicked, this, [this] { MainMenu::CmdAutoGenetics_Click(*this); });
    connect(m->CmdCancel, &QAbstractButton::clicked, this, [this] { MainMenu::CmdCancel_Click(*this); });
    for (QAbstractButton* b : m->findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::pressed, this, &FmStock::Clear_Status_Hint);
    m->Enable_Genetics_Buttons(app().GeneticsOn);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &FmStock::escapePressed);

    Show_Panel(PanelMainMenu);
    Set_Cancel_Button(m->CmdCancel);
}

FmStock::~FmStock()
{
    ui::clearProgramEnd(this);
    Registration::Set_Main_List_Clearer({});
    MStock::Set_Heading_Name_Source({});
    admin::setRotatingBackupProgress({});
    if (splash_)
        splash_->close();
    if (MStock::Main_Window() == this)
        MStock::Set_Main_Window(nullptr);
}

void FmStock::buildMenus()
{
    File = menuBar()->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("File"));
    auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Sel_Database = add(File, "Sel_Database", QStringLiteral("&Select Type of Livestock"));
    File->addSeparator();
    Options = add(File, "Options", QStringLiteral("&Options"));
    File->addSeparator();
    mnuRegister = add(File, "mnuRegister", QStringLiteral("&Register Database"));
    Utilities = add(File, "Utilities", QStringLiteral("Database &Utilities"));
    File->addSeparator();
    MnuPrinter = add(File, "MnuPrinter", QStringLiteral("Printer Set&up"));
    File->addSeparator();
    mnuImpExp = add(File, "mnuImpExp", QStringLiteral("Import/Export Database(s)"));
    File->addSeparator();
    Exit = add(File, "Exit", QStringLiteral("E&xit"));

    BrowseFilterMenu = menuBar()->addMenu(QStringLiteral("Bro&wse Filter"));
    BrowseFilterMenu->setObjectName(QStringLiteral("BrowseFilterMenu"));
    const QString filters[4] = {QStringLiteral("&Archived Only"), QStringLiteral("&Unarchived Only"),
                                QStringLiteral("&Male Only"), QStringLiteral("&Female Only")};
    for (int i = 0; i < 4; ++i) {
        BrowseFilter[i] = BrowseFilterMenu->addAction(filters[i]);
        BrowseFilter[i]->setObjectName(QStringLiteral("BrowseFilter_%1").arg(i));
        BrowseFilter[i]->setCheckable(true);
        connect(BrowseFilter[i], &QAction::triggered, this, &FmStock::browseFilterChanged);
    }

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    MnuVantor_Help = add(mnuHelp, "MnuVantor_Help", QStringLiteral("Vantor Livestock Management &Help "));
    MnuVantor_Help->setShortcut(QKeySequence(Qt::Key_F1));
    MnuVantor_Help->setShortcutContext(Qt::WindowShortcut);
    mnuHelp->addSeparator();
    mnuContents = add(mnuHelp, "mnuContents", QStringLiteral("&Contents and Index"));
    mnuHelp->addSeparator();
    AboutVantor = add(mnuHelp, "AboutVantor", QStringLiteral("&About Vantor Livestock Management System"));

    connect(Sel_Database, &QAction::triggered, this, [this] { MainMenu::Sel_Database_Click(*this); });
    connect(Options, &QAction::triggered, this, [this] { MainMenu::Options_Click(*this); });
    connect(mnuRegister, &QAction::triggered, this, [this] { MainMenu::mnuRegister_Click(*this); });
    connect(Utilities, &QAction::triggered, this, [this] { MainMenu::Utilities_Click(*this); });
    connect(MnuPrinter, &QAction::triggered, this, [this] { MainMenu::MnuPrinter_Click(*this); });
    connect(mnuImpExp, &QAction::triggered, this, [this] { MainMenu::mnuImpExp_Click(*this); });
    connect(Exit, &QAction::triggered, this, [this] { MainMenu::Exit_Click(*this); });
    connect(MnuVantor_Help, &QAction::triggered, this, [this] { MainMenu::MnuVantor_Help_Click(*this); });
    connect(mnuContents, &QAction::triggered, this, [this] { MainMenu::mnuContents_Click(*this); });
    connect(AboutVantor, &QAction::triggered, this, [this] { MainMenu::AboutVantor_Click(*this); });
}

void FmStock::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("SBar"));
    bar->setSizeGripEnabled(true);
    hint_ = new QLabel(bar);
    hint_->setObjectName(QStringLiteral("SBarHint"));
    hint_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hint_->setMinimumWidth(px(3000));
    bar->addWidget(hint_, 1);
    // The rotating copy of a large register, while it is made.
    backup_ = new QLabel(bar);
    backup_->setObjectName(QStringLiteral("SBarBackup"));
    backup_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    backup_->hide();
    bar->addPermanentWidget(backup_);
    admin::setRotatingBackupProgress([label = QPointer<QLabel>(backup_)](const QString& text) {
        if (!label)
            return;
        // Wide enough for the text at its widest, so the percentage never
        // moves the other panels nor is cut off.
        const QString widest = QString(text).replace(QRegularExpression(QStringLiteral("[0-9]+%$")),
                                                     QStringLiteral("100%"));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 2 * label->frameWidth() + 8);
        label->setText(text);
        label->setVisible(!text.isEmpty());
    });
    for (const char* k : {"CAPS", "NUM", "INS"}) {
        auto* l = new QLabel(QString::fromLatin1(k), bar);
        l->setObjectName(QStringLiteral("SBar%1").arg(QString::fromLatin1(k)));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(px(700));
        bar->addPermanentWidget(l);
    }
}

QStatusBar* FmStock::SBar() const { return const_cast<FmStock*>(this)->statusBar(); }

// ---- panels -------------------------------------------------------------------

void FmStock::Set_Panel_Widget(int panel, QWidget* widget)
{
    if (panel < 1 || panel > 4 || !widget)
        return;
    QWidget* old = panels_->widget(panel);
    const bool current = panels_->currentIndex() == panel;
    panels_->insertWidget(panel, widget);
    if (old) {
        panels_->removeWidget(old);
        old->deleteLater();
    }
    if (current)
        panels_->setCurrentIndex(panel);
    else if (panels_->currentIndex() == panel)  // inserting shifted the index
        panels_->setCurrentIndex(panel + 1);
}

QWidget* FmStock::Panel_Widget(int panel) const
{
    return (panel >= 0 && panel < panels_->count()) ? panels_->widget(panel) : nullptr;
}

int FmStock::Current_Panel() const
{
    return panels_->currentWidget()->isHidden() ? -1 : panels_->currentIndex();
}

void FmStock::Show_Panel(int panel)
{
    if (panel == PanelRecord && panels_->currentIndex() == PanelRecord && !panels_->currentWidget()->isHidden())
        return;
    if (panel < 0 || panel > 4) {
        panels_->currentWidget()->hide();
        return;
    }
    panels_->setCurrentIndex(panel);
    panels_->currentWidget()->show();
    // The panel put away had the keyboard: the one shown takes it, also
    // while the window is busy (then once it is usable again).
    ui::panelTakesKeyboard(panels_->currentWidget());
    emit panelShown(panel);
}

void FmStock::Show_Main_Menu()
{
    Clear_Status_Hint();
    Set_Help_Context(10);
    Show_Panel(PanelMainMenu);
    Set_Cancel_Button(FrmControl_->CmdCancel);
    mnuRegister->setEnabled(true);
    Utilities->setEnabled(true);
    Sel_Database->setEnabled(LastTypeIndex != 0);
    if (Record_)
        Record_->Main_Menu_Shown();
}

void FmStock::Leave_Main_Menu()
{
    if (app().SplashShown)
        Unload_Splash();
    mnuRegister->setEnabled(false);
    Sel_Database->setEnabled(false);
    Utilities->setEnabled(false);
}

void FmStock::Clear_Status_Hint() { hint_->clear(); }
void FmStock::Set_Status_Hint(const QString& hint) { hint_->setText(hint); }
QString FmStock::Status_Hint() const { return hint_->text(); }

void FmStock::Set_Cancel_Button(QAbstractButton* button)
{
    cancelButton_ = button;
    // No default button on the main window.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isDefault())
            b->setDefault(false);
}

void FmStock::escapePressed()
{
    if (cancelButton_ && cancelButton_->isVisible() && cancelButton_->isEnabled())
        cancelButton_->click();
}

void FmStock::Set_Command(const QString& button, std::function<void()> command)
{
    commands_.insert(button, std::move(command));
}

void FmStock::runCommand(const QString& button)
{
    const auto it = commands_.constFind(button);
    if (it != commands_.constEnd() && *it) {
        (*it)();
        return;
    }
    ui::ShowModal(button, this);
}

void FmStock::Run_Stock_Search(std::function<void()> then) { Search_->Search().Run_Stock_Search(std::move(then)); }
void FmStock::Show_Stock_Search_Results(std::function<void()> then)
{
    Search_->Search().Show_Stock_Search_Results(std::move(then));
}

// ---- start-up and shutdown -------------------------------------------------------

void FmStock::Form_Load(const StartupInputs& inputs)
{
    Prepare_Startup(*this, inputs, lock_);
    // An end that began meanwhile (a signal while a box was up) ends the
    // load here: main() unloads the window.
    if (ui::programEnding())
        return;

    // 11.
    DateOperators = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
    if (Record_) {
        Record_->State().TempDamIndex = -1;
        Record_->State().TempSireIndex = -1;
    }

    // 12 - 14.
    Focus_Splash();
    Open_Livestock_Database();
    if (ui::programEnding())
        return;
    Focus_Splash();

    // 15.
    app().WordAvailable = Detect_Word(app().AppRegName, hooks().probeWord ? hooks().probeWord : [] { return true; });

    // 16. The resizer records the layout as designed.
    if (!fResize_) {
        fResize_ = new ClsResizer(this);
        fResize_->setMinHeight(7200);
        fResize_->setMinWidth(9600);
        fResize_->Initialise(this);
    }
    // 17 - 19. The saved geometry; resizing then stays off until the first
    // activation.
    restoreGeometryFromSettings();
    Form_Resize();  // a hidden window gets its resize event only when shown
    fResize_->setResizeEnabled(false);
    loaded_ = true;
}

void FmStock::restoreGeometryFromSettings()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenPx = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const QSize screenTw(Twips(screenPx.width()), Twips(screenPx.height()));
    const int currentState = isMaximized() ? vbMaximized : vbNormal;
    const FormGeometry g = Read_Form_Geometry(app().AppRegName, QSize(Twips(width()), Twips(height())),
                                              currentState, screenTw);
    // In normal state the window keeps at least its minimum size; a saved
    // maximised window gets the saved normal geometry behind it.
    resize(QSize(Pixels(g.width), Pixels(g.height)).expandedTo(minimumSize()));
    move(Pixels(g.left), Pixels(g.top));
    if (g.state == vbMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void FmStock::saveGeometryToSettings()
{
    int state = vbNormal;
    if (windowState() & Qt::WindowMinimized)
        state = vbMinimized;
    else if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        state = vbMaximized;
    const QRect g(Twips(x()), Twips(y()), Twips(width()), Twips(height()));
    Save_Form_Geometry(app().AppRegName, state, g);
}

void FmStock::Form_Activate()
{
    if (Activated)
        return;
    Focus_Splash();
    Activated = true;
    Set_Display_Enabled(true);
    app().StartupDone = true;
    app().RepositionEnabled = true;
    if (fResize_) {
        fResize_->setResizeEnabled(true);
        // The size the window was shown at (maximised, or given by the
        // window manager) came while resizing was off: lay it out now.
        fResize_->Invalidate();
        Form_Resize();
    }
}

void FmStock::Form_Resize()
{
    if (!fResize_)
        return;
    fResize_->Resize(this);
    if (!Record_)
        return;
    // The identifier row keeps the places the open type's labels give it,
    // and each caption is fitted again from the standard size.
    const admin::options::TerminologyControls c = Terminology_Controls();
    admin::options::Lay_Out_Id_Row(c);
    const int standard = Record_->LblGenotype->font().pointSize();
    for (QLabel* label : {Record_->LblId[0], Record_->LblId[1], Record_->LblId[2]})
        admin::options::Fit_Label_Font(*label, standard);
}

void FmStock::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void FmStock::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    ui::noteProgramEnding();
    // Work still under way beside the windows (a list being read, a picture
    // decoded) is asked to stop, and its stop waited for, before the
    // register closes and long before the lock goes. The rotating copy
    // made at the opening gets a quarter of a second to end first.
    stopRotatingBackup(250);
    ui::stopAndWaitForJobs();
    // A workbook's packing is a process of its own: stopped and waited for
    // (its file removed) before anything closes, whoever started it.
    office::stopPackings();
    if (loaded_) {
        Close_Databases();
        Leave_Main_Menu();
        saveGeometryToSettings();
    } else {
        // Ended during start-up: whatever the open had begun ends too.
        Close_Databases();
        Unload_Splash();
    }
    // The lock stays: main() lets go of it once everything is destroyed
    // (Take_Instance_Lock), or the window's destruction does.
}

std::unique_ptr<os::SingleInstanceLock> FmStock::Take_Instance_Lock() { return std::move(lock_); }

void FmStock::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

void FmStock::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Some window managers never activate a window that was not clicked:
    // the first showing ends start-up too.
    if (!Activated)
        QTimer::singleShot(0, this, &FmStock::Form_Activate);
}

void FmStock::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// ---- StartupHost -----------------------------------------------------------------

void FmStock::Show_Splash()
{
    if (splash_)
        return;
    splash_ = new fmSplash();
    splash_->show();
    splash_->raise();
    // Painted now, as it stands; the event loop shows it once it runs.
    splash_->repaint();
}

void FmStock::Set_Date_Format()
{
    RegionalDate::Set_Date_Format(Record_ ? Record_->Controls().RDOB : nullptr);
    // Every date box of the main window takes the regional mask.
    for (ui::DateBox* box : {Record_ ? Record_->Controls().RDOB : nullptr, Record_ ? Record_->Controls().RDOD : nullptr,
                             Litter_ ? Litter_->Controls().NLDOB : nullptr})
        if (box)
            MStock::Set_Date_Mask(*box);
    if (Search_)
        for (ui::DateBox* box : Search_->Panel().Date_Boxes())
            MStock::Set_Date_Mask(*box);
}

bool FmStock::Probe_Excel() { return hooks().probeExcel ? hooks().probeExcel() : true; }

// ---- MainWindowHost ------------------------------------------------------------------

void FmStock::Set_Form_Enabled(bool enabled) { MStock::Set_Form_Enabled(this, enabled); }

void FmStock::Set_Last_Type_Index(int lastTypeIndex)
{
    LastTypeIndex = lastTypeIndex;
    if (panels_->currentIndex() == PanelMainMenu)
        Sel_Database->setEnabled(LastTypeIndex != 0);
}

void FmStock::Set_Caption(const QString& caption) { setWindowTitle(caption); }

void FmStock::Enable_Genetics_Buttons(bool enabled)
{
    FrmControl_->Enable_Genetics_Buttons(enabled);
    if (Record_)
        Record_->Enable_Genetics_Button(enabled);
}

void FmStock::Set_Display_Enabled(bool enabled)
{
    if (Record_)
        Record_->Set_Display_Enabled(enabled);
}

void FmStock::Bind_Record_Panel() { emit recordPanelBound(); }
void FmStock::Unbind_Record_Panel() { emit recordPanelUnbound(); }
void FmStock::Load_Hide_Age_Statuses()
{
    if (Record_)
        Record_->Load_Hide_Age_Statuses();
    emit hideAgeStatusesRequested();
}

void FmStock::Apply_Terminology()
{
    if (Record_)
        Record_->Apply_Terminology();
    if (Litter_)
        Litter_->Apply_Terminology();
    admin::options::Apply_Terminology(Terminology_Controls());
    emit terminologyRequested();
}

void FmStock::Set_Terminology_Controls(const admin::options::TerminologyControls& controls)
{
    admin::options::TerminologyControls& o = otherTerminology_;
    auto take = [](auto& to, const auto& from) {
        if (from)
            to = from;
    };
    take(o.LabSSire, controls.LabSSire);
    take(o.LabSDam, controls.LabSDam);
    take(o.labbrsire, controls.labbrsire);
    take(o.labbrdam, controls.labbrdam);
    take(o.optbrsex1, controls.optbrsex1);
    take(o.optbrsex2, controls.optbrsex2);
    take(o.LabSid, controls.LabSid);
    take(o.cmbbrshow, controls.cmbbrshow);
    take(o.CmbSid, controls.CmbSid);
}

admin::options::TerminologyControls FmStock::Terminology_Controls() const
{
    admin::options::TerminologyControls c = otherTerminology_;
    if (!Record_)
        return c;
    RecordPanel& r = *Record_;
    c.LabRSire = r.LblSire;
    c.LabRDam = r.LblDam;
    c.LabId = r.LblId[0];
    c.LabId2 = r.LblId[1];
    c.labid3 = r.LblId[2];
    c.TxtName = r.Controls().TxtName;
    c.TxtId1 = r.Controls().TxtId1;
    c.TxtId2 = r.Controls().TxtId2;
    c.TxtId3 = r.Controls().TxtId3;
    c.frmStock = r.Controls().frmStock;
    c.LblGenotype = r.LblGenotype;
    // The identifier places are designed ones: scaled as the resizer scales
    // the rest of the window.
    if (fResize_ && !fResize_->NeedsInit() && fResize_->InitScaleWidth() > 0 && fResize_->InitScaleHeight() > 0) {
        c.scaleX = double(panels_->width()) / fResize_->InitScaleWidth();
        c.scaleY = double(panels_->height()) / fResize_->InitScaleHeight();
    }
    return c;
}

void FmStock::Load_Display_Options()
{
    // The shared words (PedigreeTerm, ColourTerm, AutoPrefix, ...) first;
    // the panels then put them on their captions.
    if (Record_)
        options::Load_Display_Options(options::DisplayControls{
            Record_->CmdPedigree, Record_->LblColour, nullptr, Litter_ ? Litter_->Controls().LblNLColour : nullptr,
            Record_->LblWeightUnit});
    else
        options::Load_Display_Options();
    emit displayOptionsRequested();
}
void FmStock::Refresh_Lookup_Lists()
{
    if (Record_)
        Record_->Refresh_Lookup_Lists();
    emit lookupListsRequested();
}

void FmStock::CmdBrowseCancel_Click()
{
    if (Record_)
        Record_->CmdBrowseCancel_Click();
    emit browseCancelRequested();
}

void FmStock::Clear_Browse_Filters()
{
    for (QAction* a : BrowseFilter)
        a->setChecked(false);
    if (Record_)
        Record_->State().FilterOn = false;
}

void FmStock::Focus_Splash()
{
    if (splash_ && splash_->isVisible()) {
        splash_->raise();
        splash_->activateWindow();
    }
}

void FmStock::Unload_Splash()
{
    if (splash_)
        splash_->Unload_Splash();
}

// ---- MainMenuHost ----------------------------------------------------------------------

bool FmStock::Ensure_Genetics_Loaded()
{
    if (!hooks().loadGenetics)
        return true;  // no engine yet: the genetics window says so itself
    hooks().loadGenetics();
    return app().GeneticsLoaded;
}

void FmStock::Fill_Sire_Lists()
{
    if (Record_)
        Record_->Fill_Sire_Lists();
    emit sireListsRequested();
}

void FmStock::Fill_Dam_Lists()
{
    if (Record_)
        Record_->Fill_Dam_Lists();
    emit damListsRequested();
}

void FmStock::Close_Databases() { shell::Close_Databases(*this); }
void FmStock::Open_Livestock_Database() { shell::Open_Livestock_Database(*this); }

void FmStock::Apply_Options()
{
    Load_Hide_Age_Statuses();
    Apply_Terminology();
    shell::Load_Points_System();
    Load_Display_Options();
    shell::Load_Genetics_Options(*this);
}

void FmStock::Select_Livestock_Type() { shell::Sel_Database_Click(*this); }

void FmStock::Unload_Form()
{
    // The end unwinds: every job is asked to stop and every caller returns
    // to main(); the window closes (and unloads) at once.
    ui::requestProgramEnd(0);
    close();
}

}  // namespace vantor::shell
