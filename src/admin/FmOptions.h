#pragma once
// "Options": every option of the open livestock type and the installation's
// backup options on thirteen tabs. Loads from the settings when it is made,
// writes them back at "O&K" after its checks; "&Cancel" writes nothing.
// The values live in an OptionsValues (OptionsLogic.h); the window shows
// them and copies the user's edits back.
//
// Shown through the window launcher under "FmOptions" (registerWindow());
// afterwards the caller applies the options to the main window
// (OptionsApply.h).

#include "admin/OptionsLogic.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vantor::admin {

// The tab strip of the window: its tabs wrap onto as many rows as needed.
// Tabs are numbered from 1.
class OptionsTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit OptionsTabStrip(QWidget* parent = nullptr);
    void addTab(const QString& caption, const QString& toolTip, const QString& key);
    int count() const { return int(tabs_.size()); }
    int selectedIndex() const { return selected_; }
    void select(int index);  // selects without emitting tabClicked
    QToolButton* tab(int index) const { return tabs_.at(std::size_t(index - 1)); }
    // Lays the tabs out in rows across `width` pixels; returns the height used.
    int layoutTabs(int width);

signals:
    void tabClicked(int index);

private:
    std::vector<QToolButton*> tabs_;
    int selected_ = 0;
};

class FmOptions : public QDialog {
    Q_OBJECT
public:
    // Reads the breeds and statuses of the open database and the genetics
    // sets of the resource folder.
    explicit FmOptions(QWidget* parent = nullptr);
    FmOptions(const options::OptionsInputs& inputs, QWidget* parent = nullptr);
    ~FmOptions() override;

    static constexpr int DesignWidth = 6720;   // twips
    static constexpr int DesignHeight = 5175;

    // Registers the window with the launcher as "FmOptions".
    static void registerWindow();

    // ---- event handlers and procedures --------------------------------------
    void Form_Load();
    void Form_Activate();
    void Tab1_Click(int index);
    void Show_Tab_Frame(int n);
    int Visible_Frame() const;  // the frame shown, 0 for none
    void CmdOk_Click();
    void CmdCancel_Click();
    void Enable_Autobackup_Controls(bool enabled);
    void Enable_Reminder_Controls(bool enabled);
    void Enable_Points_Controls(bool enabled);
    void Fill_Printer_Fonts();
    void CmdLogo_Click();
    void CmdWm_Click(int index);
    void CmbBreed_Click();
    void cmdfont_Click();

    // The backup device box lists the mounted volumes and folders
    // (ImportExport::Available_Drives) and last "Other Folder...", which asks
    // for a folder through the dialog service; the box also takes a typed
    // device. Show_Backup_Drive shows a stored device (its entry when
    // listed); CmbDrive_Activated runs "Other Folder...".
    void Show_Backup_Drive(const QString& device);
    void CmbDrive_Activated(int index);
    // The device the box stands for, as stored in "BackupDrive": the folder
    // of a listed entry, otherwise the typed text.
    static QString Backup_Drive_Of(const QComboBox* drives);

    // The values as the controls hold them now (with the change flags).
    options::OptionsValues Values();
    const options::OptionsValues& Loaded_Values() const { return values_; }

    // ---- controls ---------------------------------------------------------------
    OptionsTabStrip* Tab1 = nullptr;
    std::array<QGroupBox*, 14> FrmTab{};  // 1..13
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;

    // 1 Pedigree Sheet
    QComboBox* CmbPedStyle = nullptr;
    QComboBox* CmbGens = nullptr;
    QComboBox* CmbPedFont = nullptr;
    QPushButton* cmdfont = nullptr;
    QLineEdit* TLogo = nullptr;
    QPushButton* CmdLogo = nullptr;
    QLineEdit* TWm = nullptr;
    std::array<QPushButton*, 2> CmdWm{};
    QCheckBox* CbWm = nullptr;
    // 2 Header/Footer
    std::array<QLineEdit*, 4> TxtHead{};
    QLineEdit* TxtFoot = nullptr;
    // 3 Show Age
    QListWidget* LstAge = nullptr;
    // 4 Awards
    QCheckBox* CbPoints = nullptr;
    QGroupBox* FrmPoints = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* TxtPoints = nullptr;
    QLineEdit* MskMaxPoints = nullptr;
    // 5 Backup
    QCheckBox* CbAutobackup = nullptr;
    QGroupBox* FrmAutoBackup = nullptr;
    std::array<QLabel*, 2> Label2{};
    std::array<QLabel*, 2> Label3{};
    QLabel* Label1 = nullptr;
    QComboBox* CmbBackupEvery = nullptr;
    QComboBox* CmbCopies = nullptr;
    QCheckBox* CbBackupPrompt = nullptr;
    QCheckBox* CbRemind = nullptr;
    QGroupBox* FrmFloppy = nullptr;
    QComboBox* CmbFloppy = nullptr;
    QCheckBox* ChkAutoFloppyBackup = nullptr;
    QComboBox* CmbDrive = nullptr;
    // 6 General
    std::array<QRadioButton*, 2> OptPed{};
    std::array<QRadioButton*, 2> OptColour{};
    QLineEdit* MskGestation = nullptr;
    QLineEdit* TxtWeightUnit = nullptr;
    // 7 Breed Specifics
    QComboBox* CmbBreed = nullptr;
    QLineEdit* TxtBrWM = nullptr;
    QCheckBox* ChkBrStretch = nullptr;
    QLineEdit* MskBrGestation = nullptr;
    // 8 Affix
    QLineEdit* TxtPrefix = nullptr;
    QLineEdit* TxtAffix = nullptr;
    // 9 Word Merge
    QLabel* LblWordDetected = nullptr;
    QCheckBox* ChkWord = nullptr;
    // 10 Genetics
    QCheckBox* ChkGen = nullptr;
    QLabel* Label25 = nullptr;
    QComboBox* CmbGenDatabase = nullptr;
    std::array<QRadioButton*, 2> OptGeneMode{};
    std::array<QRadioButton*, 2> OptMatchColour{};
    QListWidget* LstColMatch = nullptr;
    // 11 Identification
    std::array<QLineEdit*, 3> AId{};
    QLineEdit* txtautoprefix = nullptr;
    // 12 Images
    QLineEdit* TxtDefImgFolder = nullptr;
    // 13 Deduping
    std::array<QCheckBox*, 3> ChkDedupe{};

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString driveShown_;  // the box's text before "Other Folder..." was picked
    void build();
    void wire();
    void showBreed(int index);
    QWidget* focusControlOf(int tab) const;
    QWidget* controlNamed(const QString& name) const;
    void pictureDialog(const QString& title, QLineEdit* box);

    options::OptionsValues values_;
    bool loading_ = false;
    bool activated_ = false;
    int shownBreed_ = -1;
};

}  // namespace vantor::admin
