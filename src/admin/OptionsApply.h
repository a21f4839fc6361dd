#pragma once
// The open type's options as the main window shows them: its words for sire,
// dam, male and female, the identifier labels and where the identifier boxes
// stand, "Pedigree" or "Family Tree", "Colour" or "Color", the weight unit,
// and the statuses whose animals show no age.
//
// Each step comes twice: a plain function that computes what the window
// shows (tested without a window), and an overload that puts it on the
// controls it is given. Controls left null are skipped, so each panel can
// pass the controls it owns.
//
// The main window runs, when a database has been opened and again after the
// options window has closed (OK or Cancel):
//   AgeHiddenList = Load_Hide_Age_Statuses();
//   Apply_Terminology(terminologyControls);
//   Load_Points_System();                 (LivestockDatabase.h)
//   Load_Display_Options(displayControls);
//   Load_Genetics_Options(host);          (LivestockDatabase.h)

#include "platform/settings/Settings.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QComboBox;
class QFont;
class QLabel;
class QWidget;

namespace vantor::admin::options {

// ---- statuses without age ------------------------------------------------------

// Every (key, value) of OptionsSection; each key counts as a status whose
// animals show no age.
settings::SettingList Load_Hide_Age_Statuses();
// True when `status` equals one of the keys without regard to letter case:
// the options window lists each status once, spelled as the register first
// holds it, and its animals may spell it otherwise.
bool Is_Age_Hidden(const settings::SettingList& ageHiddenList, const QString& status);

// ---- terminology ---------------------------------------------------------------

// Places in twips (a pixel is 15 twips).
struct IdRowLayout {
    int TxtNameWidth = 7875;
    int LabIdLeft = 120, LabIdTop = 600;
    int TxtId1Left = 1260, TxtId1Top = 540;
    int LabId2Left = 60, LabId2Top = 600;
    int TxtId2Left = 1260, TxtId2Top = 540;
    friend bool operator==(const IdRowLayout&, const IdRowLayout&) = default;
};

// What Apply_Terminology shows, from the shared variables.
struct TerminologyView {
    QString sireCaption, damCaption;   // LabRSire, LabSSire, labbrsire / LabRDam, LabSDam, labbrdam
    QString maleCaption, femaleCaption;  // optbrsex(1), optbrsex(2)
    QString id1Caption, id2Caption, id3Caption;  // LabId and LabSid, LabId2, labid3
    bool id2Visible = false;           // LabId2, TxtId2
    bool id3Visible = false;           // labid3, TxtId3
    QStringList showEntries;           // cmbbrshow, sorted
    bool searchIdChooser = false;      // CmbSid shown (LabSid hidden)
    QStringList searchIdEntries;       // CmbSid entries when shown
    IdRowLayout layout;
};

// The view for the current terms and identifier labels. `labIdWidthTwips`
// is the width of LabId, which TxtId1 follows on the name row.
TerminologyView Terminology_View(int labIdWidthTwips);

// The fixed entries of the relatives tab's "Show" list.
QStringList Show_List_Fixed_Entries();

// The controls Apply_Terminology sets (any may be null).
struct TerminologyControls {
    QPointer<QLabel> LabRSire, LabRDam, LabSSire, LabSDam, labbrsire, labbrdam;
    QPointer<QAbstractButton> optbrsex1, optbrsex2;
    QPointer<QLabel> LabId, LabId2, labid3, LabSid;
    QPointer<QWidget> TxtName, TxtId1, TxtId2, TxtId3;
    QPointer<QComboBox> cmbbrshow, CmbSid;
    QPointer<QWidget> frmStock;  // redrawn at the end
    QPointer<QLabel> LblGenotype;  // its font size is the standard label size
    // Scale of the record frame: window pixels per designed pixel (1 at the
    // designed size), applied to the twips of IdRowLayout.
    double scaleX = 1.0, scaleY = 1.0;
};

// Puts the terms and labels on the controls and lays out the identifier row.
void Apply_Terminology(const TerminologyControls& controls);
// Only the places of the identifier row, for the labels shown now (the main
// window runs it again after every layout of its resizer). A second or third
// caption too long for its place at the standard size is widened to its left
// up to the box before it in its row; the main caption takes its room from
// the name box on the name row, or, starting the second row, moves its box
// to the right into the free room there. Fit the captions' fonts afterwards.
void Lay_Out_Id_Row(const TerminologyControls& controls);

// Font size for a label caption: the standard size, or 2 points smaller
// when the caption is wider than the label less 120 twips.
int Fit_Label_Font_Size(const QString& caption, const QFont& font, int standardPointSize, int labelWidthPixels);
// Gives the label that size (the standard size is LblGenotype's).
void Fit_Label_Font(QLabel& label, int standardPointSize);

// ---- display options -------------------------------------------------------------

struct DisplayOptions {
    QString PedigreeTerm;           // "Pedigree" or "Family Tree"
    QString PedigreeButtonCaption;  // "Pedigree" or "Family Tr'"
    QString PedigreeToolTip;        // "Display " & PedigreeTerm & " for livestock"
    QString ColourTerm;             // "Colour" or "Color"
    QString StudPrefix, StudSuffix, WeightUnit, ImageFolder, AutoPrefix;
};

// Reads the display options and writes them into the shared variables
// (PedigreeTerm, ColourTerm, StudPrefix, StudSuffix, WeightUnit,
// ImageFolder, AutoPrefix).
DisplayOptions Load_Display_Options();

// The controls Load_Display_Options sets (any may be null).
struct DisplayControls {
    QPointer<QAbstractButton> CmdPedigree;
    QPointer<QLabel> Label1_5, Label1_13, Label1_18;  // colour captions
    QPointer<QLabel> LblWeightUnits;
};
DisplayOptions Load_Display_Options(const DisplayControls& controls);

}  // namespace vantor::admin::options
