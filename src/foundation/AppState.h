#pragma once
// The program's shared variables, kept under their own names in one place.
// Windows read what their caller set before showing them and write their
// results back here; pass values explicitly where a window must not depend
// on what another left behind.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vantor {

struct AppState {
    // Settings application name: "Vantor", or "Vantor Development" with /DEV.
    QString AppRegName = QStringLiteral("Vantor");

    // Folders and the open database.
    QString DataFolder;       // where <type>.mdb files live (ends without a separator)
    QString ResourceFolder;   // the program folder's "current folder" role
    QString CurrentDatabase;  // the open livestock type
    QString DatabaseFile;     // full path of <type>.mdb
    QString OptionsSection;   // "<type>\Options"
    QStringList DatabaseList; // registered types, in the order the settings list them
    QString SelectedDatabase; // type chosen with File > Select Type of Livestock in this run
    int RegisterMode = 0;     // 1: the registration window opens on its registration panel
    bool RegistrationRequired = false; // the registration window accepts a picked type without asking

    // Stud and terminology of the open type.
    QString StudName, StudTelephone;
    QString FemaleTerm, MaleTerm, DamTerm, SireTerm;
    QString IdLabel1, IdLabel2, IdLabel3;
    QString PedigreeTerm = QStringLiteral("Pedigree");
    QString ColourTerm = QStringLiteral("Colour");
    QString WeightUnit = QStringLiteral("lbs");
    QString StudPrefix, StudSuffix;
    QString AutoPrefix = QStringLiteral("A");
    QString ImageFolder;

    // Points system and genetics switches of the open type.
    bool PointsOn = false;
    QString PointsName;
    int MaxPoints = 0;
    bool GeneticsOn = false;
    bool GeneticsLoaded = false;
    QString GeneticsFile;
    bool GeneticsAdvanced = true;
    int MatchColour = 0;

    // Regional dates.
    QString DateFormat;     // e.g. "dd/MM/yyyy" in Qt notation
    QString DateMask;       // e.g. "##/##/####"
    QString EmptyDateMask;  // e.g. "__/__/____"
    int DateBoxWidth = 0;   // twips

    // Start-up and office programs.
    bool StartupDone = false;
    bool SplashShown = false;
    bool WordAvailable = false;
    // The template path of the current Word merge, "" when none is chosen.
    QString WordTemplate;
    bool ExcelAvailable = false;

    // Current animal handed to per-animal windows; 0 = test mating without a subject.
    long CurrentStockNo = 0;
    QString CurrentStockName;
    long StatsSireNo = 0, StatsDamNo = 0;
    bool StockChanged = false;
    // A test mating's pedigree (CurrentStockNo 0): the parents of the
    // hypothetical offspring, and whether the genetics window asked for it
    // (the style with genotypes and names is then preselected).
    long TestMateSireNo = 0, TestMateDamNo = 0;
    bool PedigreeFromGenetics = false;
    // The numbers found by the last offspring look-up (MStock::Find_Offspring),
    // shared by the record display and the pedigree-set search.
    std::vector<long> OffspringNos;

    // Pedigree window: the generations shown and printed (3 to 5), and the
    // print options of one showing.
    int PedigreeGenerations = 5;
    int PrintCertificate = 0;       // 1: print a stud certificate
    bool PrintSubjectName = true;
    bool BlankPedigree = false;     // the empty pedigree form is being printed

    // Quick search: the sex it is fixed to (empty: any), and its results.
    QString QuickSearchSex;
    long QuickSearchNo = 0;
    QString QuickSearchName;

    // Search state.
    QString SearchCriteria;
    long SearchCount = 0;

    // Skip-once guards of the displayed record's data control.
    bool RepositionEnabled = true;
    bool ValidateEnabled = true;
};

// The one instance the program runs with; tests reset it between cases.
AppState& app();
void resetAppState();

}  // namespace vantor
