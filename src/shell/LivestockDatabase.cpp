#include "shell/LivestockDatabase.h"

#include "platform/ui/HelpService.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/WindowLauncher.h"
#include "admin/Backups.h"
#include "admin/DatabaseUtil.h"
#include "admin/LivestockSchema.h"
#include "shell/FmSelDatabase.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace vantor::shell {
using namespace vantor::admin;

namespace {

using settings::DeleteSetting;
using settings::GetAllSettings;
using settings::GetSetting;
using settings::SaveSetting;

const QString kDatabases = QStringLiteral("Databases");
const QString kGeneral = QStringLiteral("General");
const QString kOpenErrorTitle = QStringLiteral("Error Opening Database");
// Where the upgrade is described: the help page's section on older registers.
QString upgradeAddress()
{
    return QDir::toNativeSeparators(
               ui::helpUrl(ui::DesktopHelpService::resourceFolder(), QStringLiteral("Helpfile.hlp"), 0).toLocalFile()) +
           QStringLiteral("#upgrade");
}
// The error number of a file that is not a livestock database (SQLite's
// "file is not a database").
constexpr int kNotADatabase = 26;

// Runs one step whose failure must not stop the open: the step is abandoned
// at the failure and the open goes on with what it set before.
void passOver(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

QString optionText(const QString& key, const QString& defaultValue)
{
    return GetSetting(app().AppRegName, app().OptionsSection, key, defaultValue);
}

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

QString openErrorText(const db::DbError& e)
{
    return QStringLiteral("Cannot Open Database : ") + fileNameOf(app().DatabaseFile) + QLatin1Char('\r') +
           QStringLiteral("Error:") + QString::number(e.code()) + QStringLiteral("  ") + e.message();
}

// A register carrying objects the program never makes: they are named, and
// the way out shown.
QString foreignObjectsText(const QStringList& foreign)
{
    return QStringLiteral("Cannot Open Database : ") + fileNameOf(app().DatabaseFile) + QStringLiteral("\r\n\r\n") +
           QStringLiteral("It holds objects that are never part of a livestock database:") + QStringLiteral("\r\n") +
           (foreign.size() > 10 ? (foreign.mid(0, 9) << QStringLiteral("... and %1 more.").arg(foreign.size() - 9))
                                : foreign)
               .join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("Choose the database in the Database Utilities and Repair it: its records are copied "
                          "into a new database without them.");
}

// The registration as the settings hold it, to tell whether a window that
// may register a type changed anything.
QString registrationState()
{
    const AppState& a = app();
    QString state;
    for (const auto& [key, value] : GetAllSettings(a.AppRegName, kDatabases)) {
        state += key + QLatin1Char('\n');
        if (isValidLivestockTypeName(key))
            state += GetSetting(a.AppRegName, key, QStringLiteral("StudName"), QString()) + QLatin1Char('\n');
    }
    return state;
}

// What the database file looks like on disk, to tell whether the utilities
// changed it.
QString fileState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("-");
    return QString::number(info.size()) + QLatin1Char('@') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Steps of choosing the type: the registered list, the choice, the older
// identifier keys and the type's terms.
void Choose_Type(MainWindowHost& host)
{
    AppState& a = app();
    const settings::SettingList registered = GetAllSettings(a.AppRegName, kDatabases);
    a.DatabaseList.clear();
    for (const auto& entry : registered)
        a.DatabaseList << entry.first;

    // A type chosen earlier in the run counts only while it is registered.
    if (!a.SelectedDatabase.isEmpty() && !a.DatabaseList.contains(a.SelectedDatabase, Qt::CaseInsensitive))
        a.SelectedDatabase.clear();

    if (a.DatabaseList.isEmpty()) {
        host.Set_Last_Type_Index(-1);
        return;
    }
    host.Set_Last_Type_Index(int(a.DatabaseList.size()) - 1);
    passOver([&] { host.Show_Main_Menu(); });

    if (!a.SelectedDatabase.isEmpty()) {
        a.CurrentDatabase = a.SelectedDatabase;
    } else if (a.DatabaseList.size() > 1) {
        FmSelDatabase window(host.Form());
        ui::ShowModal(QStringLiteral("FmSelDatabase"), window);
        if (a.SplashShown)
            passOver([&] { host.Focus_Splash(); });
    } else {
        a.CurrentDatabase = a.DatabaseList.first();
    }
    if (a.CurrentDatabase.isEmpty())
        return;

    const QString type = a.CurrentDatabase;
    a.OptionsSection = type + QStringLiteral("\\Options");
    if (!isValidLivestockTypeName(type))
        return;  // its name cannot address settings or files; the probe reports it

    // Identifier labels of an earlier layout lie in the options section:
    // move them to the type's own section.
    if (!optionText(QStringLiteral("Id"), QString()).isEmpty()) {
        for (const QString& key : {QStringLiteral("Id"), QStringLiteral("Id2"), QStringLiteral("Id3")}) {
            const QString value = optionText(key, QString());
            if (SaveSetting(a.AppRegName, type, key, value))
                DeleteSetting(a.AppRegName, a.OptionsSection, key);
        }
    }

    auto read = [&](const char* key) { return GetSetting(a.AppRegName, type, QString::fromLatin1(key), QString()); };
    a.StudName = read("StudName");
    a.StudTelephone = read("Telephone");
    a.FemaleTerm = read("Female");
    a.MaleTerm = read("Male");
    a.DamTerm = read("Mother");
    a.SireTerm = read("Father");
    a.IdLabel1 = read("Id");
    a.IdLabel2 = read("Id2");
    a.IdLabel3 = read("Id3");
}

void Upgrade_Images_Table(db::Database& database)
{
    if (!database.hasTable(QStringLiteral("Images")))
        return;
    const QStringList columns = database.columns(QStringLiteral("Images"));
    if (columns.contains(QStringLiteral("Comment"), Qt::CaseInsensitive) &&
        !columns.contains(QStringLiteral("Comments"), Qt::CaseInsensitive))
        database.exec(QStringLiteral("ALTER TABLE Images RENAME COLUMN Comment TO Comments"));
}

enum class ProbeResult { Opened, NotFound, NeedsUpgrade, Failed };

// Opens the file and binds DbGene, with a real query on the file. A missing
// file or a file without table "Genes" is "not found"; a file without table
// "Images" needs the upgrade. The older Images field is renamed here. A file
// that carries a trigger or a view (which would run inside every save or
// stand in for a table), a CHECK constraint, a generated column or an index
// on an expression or with a WHERE clause that a register lacks (which would
// refuse or slow the breeder's saves), that lacks a table or a field the
// program reads, or that fails otherwise (not a database, damaged,
// unreadable), is a failure with its message, so that the user reaches the
// utilities instead of a window that cannot read it or a register that
// changes behind the user's back. Tables and fields of its own are tolerated, as older files have them.
ProbeResult Probe_Database(std::shared_ptr<db::Database>& database, QString& failure)
{
    const AppState& a = app();
    if (!isValidLivestockTypeName(a.CurrentDatabase))
        return ProbeResult::NotFound;
    const QFileInfo file(a.DatabaseFile);
    if (!file.exists())
        return ProbeResult::NotFound;
    try {
        // Looked at before anything is bound or written, on a connection
        // without the program's SQL functions: a schema that calls them
        // cannot be read on one that has them, and is named here instead.
        // Only a file found clean gets them, on the same connection.
        auto inspection = db::Database::open(a.DatabaseFile, false, db::SqlFunctionUse::Withheld);
        if (!inspection->hasTable(QStringLiteral("Genes")))
            return ProbeResult::NotFound;
        const QStringList foreign = foreignSchemaObjects(*inspection);
        if (!foreign.isEmpty()) {
            failure = foreignObjectsText(foreign);
            return ProbeResult::Failed;
        }
        inspection->registerFunctions();
        database = std::move(inspection);
        DataHolding::bind(data().DbGene, database);
        passOver([&] { Upgrade_Images_Table(*database); });
        if (!database->hasTable(QStringLiteral("Images"))) {
            data().releaseAll();
            database.reset();
            return ProbeResult::NeedsUpgrade;
        }
        const QStringList problems = livestockSchemaProblems(*database, SchemaCheck::Required);
        if (!problems.isEmpty())
            throw db::DbError(QStringLiteral("The file is not a livestock database: ") +
                                  problems.join(QLatin1Char(' ')),
                              kNotADatabase);
        return ProbeResult::Opened;
    } catch (const db::DbError& e) {
        data().releaseAll();
        database.reset();
        failure = openErrorText(e);
        return ProbeResult::Failed;
    }
}

// The type's database was not found: the user may register it again (its
// registration goes; a file of that name stays where it is) or end here.
void Database_Not_Found()
{
    const AppState& a = app();
    const ui::MsgAnswer answer =
        ui::MsgBox(QStringLiteral("The database for ") + a.CurrentDatabase + QStringLiteral(" has not been found") +
                       QStringLiteral("\r\n\r\n") + QStringLiteral("Do you wish to Register the database again?"),
                   ui::vbYesNo, QStringLiteral("Database Not Found"));
    if (answer != ui::vbYes)
        ui::EndProgram(0);
    DeleteSetting(a.AppRegName, kDatabases, a.CurrentDatabase);
    // A name that is not a proper type name would address another section.
    if (isValidLivestockTypeName(a.CurrentDatabase))
        DeleteSetting(a.AppRegName, a.CurrentDatabase);
    DeleteSetting(a.AppRegName, kGeneral, QStringLiteral("Lastdatabase"));
}


// The type's database is kept elsewhere and linked in, and the link leads to
// no file (a drive or share that is not mounted, a file moved away): the
// message names the file the link names. Registering the type again would
// delete its settings and put an empty register in place of the breeder's,
// so it is not offered: Retry looks again, Cancel ends the program. False
// when the database is no such link.
bool Linked_Database_Missing()
{
    const AppState& a = app();
    const QString missing = Missing_Linked_Database_Text(a.CurrentDatabase, a.DatabaseFile);
    if (missing.isEmpty())
        return false;
    const QString text =
        missing + QStringLiteral("\r\n\r\n") +
        QStringLiteral("If it is on a drive or a network share, connect it and click Retry. "
                       "Cancel ends Vantor; the database and its settings stay as they are.");
    if (ui::MsgBox(text, ui::vbRetryCancel | ui::vbExclamation, QStringLiteral("Database Not Found")) != ui::vbRetry)
        ui::EndProgram(0);
    return true;
}

// Binds the remaining controls to the probed file: Images, the seven
// controls and Stock last. False with the message when one cannot be bound.
bool Bind_Controls(const std::shared_ptr<db::Database>& database, QString& failure)
{
    DataHolding& d = data();
    try {
        passOver([&] { DataHolding::bind(d.dbImages, database); });
        for (db::DataControl* c : {&d.Awards, &d.AwardsDyn, &d.BRNot, &d.NotesDyn, &d.Parent, &d.StockUtil, &d.Matings})
            DataHolding::bind(*c, database);
        app().RepositionEnabled = false;
        DataHolding::bind(d.Stock, database);
    } catch (const db::DbError& e) {
        failure = openErrorText(e);
        d.releaseAll();
        return false;
    }
    return true;
}

// Makes the window usable again and closes the splash however the open ends.
class OpenFinish {
public:
    explicit OpenFinish(MainWindowHost& host) : host_(host) {}
    ~OpenFinish()
    {
        try {
            host_.Set_Form_Enabled(true);
        } catch (...) {
        }
        try {
            host_.Unload_Splash();
        } catch (...) {
        }
    }
    OpenFinish(const OpenFinish&) = delete;
    OpenFinish& operator=(const OpenFinish&) = delete;

private:
    MainWindowHost& host_;
};

}  // namespace

void Open_Livestock_Database(MainWindowHost& host)
{
    AppState& a = app();
    host.Set_Form_Enabled(false);
    OpenFinish finish(host);
    a.GeneticsLoaded = false;

    std::shared_ptr<db::Database> database;
    for (;;) {
        a.RegistrationRequired = false;
        a.CurrentDatabase.clear();
        a.StudName.clear();
        a.StudTelephone.clear();

        Choose_Type(host);

        if (a.StudName.isEmpty() || a.CurrentDatabase.isEmpty()) {
            // The type must be registered first. A registration window that
            // registers nothing would bring the same question back for ever:
            // the program ends instead.
            const QString before = registrationState();
            a.RegisterMode = 1;
            a.RegistrationRequired = true;
            ui::ShowModal(QStringLiteral("FmRegister"), host.Form());
            if (registrationState() == before)
                ui::EndProgram(0);
            continue;
        }

        a.DatabaseFile = QDir(a.DataFolder).filePath(a.CurrentDatabase + QStringLiteral(".mdb"));
        host.Set_Caption(QStringLiteral("Vantor-") + a.CurrentDatabase + QStringLiteral("  ") + a.StudName);
        if (Linked_Database_Missing())
            continue;

        passOver([] { Load_Points_System(); });
        passOver([&] { Load_Genetics_Options(host); });

        host.Set_Display_Enabled(false);

        QString failure;
        const ProbeResult probe = Probe_Database(database, failure);
        if (probe == ProbeResult::Opened && Bind_Controls(database, failure))
            break;
        data().releaseAll();
        database.reset();
        if (probe == ProbeResult::NotFound) {
            Database_Not_Found();
            continue;
        }
        if (probe == ProbeResult::NeedsUpgrade) {
            ui::MsgBox(QStringLiteral("You have installed the latest 1.6 Version without\r\n"
                                      "upgrading your database to the latest version.\r\n"
                                      "\r\n"
                                      "You will need to download and install the free Upgrade\r\n"
                                      "described in the help page ") +
                           upgradeAddress() + QStringLiteral(" before continuing."),
                       ui::vbOKOnly | ui::vbCritical, QStringLiteral("Upgrade Required"));
            ui::EndProgram(1);
        }
        // The file is there but cannot be opened or read: the database
        // utilities may repair, restore or remove it; then the open starts
        // again. Utilities that change nothing end the program rather than
        // ask again.
        ui::MsgBox(failure, ui::vbOKOnly, kOpenErrorTitle);
        const QString before = registrationState() + fileState(a.DatabaseFile);
        ui::ShowModal(QStringLiteral("FmDatabaseUtil"), host.Form());
        if (registrationState() + fileState(a.DatabaseFile) == before)
            ui::EndProgram(1);
    }

    // The backups once the file has been found sound and bound: a missing,
    // damaged or refused file is reported by the open alone, and never
    // rotated over the good copies.
    passOver([&] { Check_Backups(host.Form()); });

    DataHolding& d = data();
    d.StockDatabase = database;
    host.Set_Display_Enabled(true);
    host.Bind_Record_Panel();

    host.Load_Hide_Age_Statuses();
    host.Apply_Terminology();
    host.Load_Display_Options();
    host.Refresh_Lookup_Lists();
    host.CmdBrowseCancel_Click();
    host.Clear_Browse_Filters();
}

void Close_Databases(MainWindowHost& host)
{
    // The rotating copy made at the opening, and a device backup still
    // compacting the file, end first: switching type, a database job and
    // the end of the program all close the database. The end never waits
    // for the whole copy: a copy that has not ended within a quarter of a
    // second is stopped, and the earlier copies stay.
    if (ui::programEnding())
        stopRotatingBackup(250);
    // Nor does any other close: a copy still in the making is stopped (it
    // ends within a tenth of a second), the earlier copies stay, and the
    // next opening makes it again.
    stopRotatingBackup();
    waitForRotatingBackup();
    // The search's reading of the register ends too.
    ui::stopAndWaitForBackgroundJobs();
    DataHolding& d = data();
    if (!d.isOpen()) {
        // Nothing is open; a control left bound by an open that stopped
        // half-way is let go all the same.
        d.releaseAll();
        return;
    }
    app().RepositionEnabled = false;
    try {
        host.Unbind_Record_Panel();
    } catch (...) {
    }
    d.releaseAll();
}

void Sel_Database_Click(MainWindowHost& host)
{
    Close_Databases(host);
    {
        FmSelDatabase window(host.Form());
        ui::ShowModal(QStringLiteral("FmSelDatabase"), window);
    }
    app().SelectedDatabase = app().CurrentDatabase;
    Open_Livestock_Database(host);
}

void Load_Points_System()
{
    AppState& a = app();
    bool ok = false;
    const int p = optionText(QStringLiteral("PointsSystem"), QStringLiteral("99")).trimmed().toInt(&ok);
    if (!ok)
        return;  // not a number: the switches stay as they were
    if (p == 99 && a.CurrentDatabase == QStringLiteral("Rabbits")) {
        a.PointsOn = true;
        a.PointsName = QStringLiteral("Stars");
        a.MaxPoints = 5;
    } else if (p == 1) {
        a.PointsOn = true;
        a.PointsName = optionText(QStringLiteral("PointsName"), QString());
        a.MaxPoints = std::clamp(MStock::Signed_Leading_Number(optionText(QStringLiteral("MaxPoints"), QString())), 0, 255);
    } else {
        a.PointsOn = false;
        a.PointsName.clear();
        a.MaxPoints = 0;
    }
}

void Load_Genetics_Options(MainWindowHost& host)
{
    AppState& a = app();
    if (optionText(QStringLiteral("Genetics"), QStringLiteral("9")) == QStringLiteral("9") &&
        isValidLivestockTypeName(a.CurrentDatabase)) {
        const QString folder = a.ResourceFolder.isEmpty() ? os::resourceFolder() : a.ResourceFolder;
        const QString name = a.CurrentDatabase + QStringLiteral(" Genetics.Gen");
        if (!folder.isEmpty() && QDir(folder).entryList({name}, QDir::Files).contains(name)) {
            SaveSetting(a.AppRegName, a.OptionsSection, QStringLiteral("Genetics"), QStringLiteral("1"));
            SaveSetting(a.AppRegName, a.OptionsSection, QStringLiteral("GeneticsFile"), a.CurrentDatabase);
        }
    }

    a.GeneticsOn = false;
    if (MStock::Signed_Leading_Number(optionText(QStringLiteral("Genetics"), QStringLiteral("0"))) == 1) {
        a.GeneticsFile = optionText(QStringLiteral("GeneticsFile"), QString());
        a.GeneticsOn = !a.GeneticsFile.isEmpty();
    }
    host.Enable_Genetics_Buttons(a.GeneticsOn);

    const QString advanced = optionText(QStringLiteral("GeneticsAdv"), QStringLiteral("True")).trimmed();
    bool isNumber = false;
    const int advancedNumber = advanced.toInt(&isNumber);
    if (advanced.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        a.GeneticsAdvanced = true;
    else if (advanced.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        a.GeneticsAdvanced = false;
    else if (isNumber)
        a.GeneticsAdvanced = advancedNumber != 0;
    else
        return;  // not a Boolean: the rest stays as it was

    a.MatchColour = MStock::Signed_Leading_Number(optionText(QStringLiteral("MatchColour"), QStringLiteral("0")));
}

void Upgrade_Images_Table()
{
    try {
        auto database = db::Database::open(app().DatabaseFile);
        Upgrade_Images_Table(*database);
    } catch (const db::DbError&) {
    }
}

}  // namespace vantor::shell
