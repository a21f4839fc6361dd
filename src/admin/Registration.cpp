#include "admin/Registration.h"

#include "admin/DatabaseUtil.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantor::admin::Registration {

namespace {

const QString kDatabases = QStringLiteral("Databases");
const QString kNotRegistered = QStringLiteral("N");

std::function<void()>& listClearer()
{
    static std::function<void()> clearer;
    return clearer;
}

// True when `folder` holds a file of exactly this name, letter case included.
bool fileInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return false;
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).contains(name);
}

// Saves one registration value. The registration cannot stop half way with
// the settings in an unknown state and carry on: a failed write is reported
// and ends the program.
void save(const QString& section, const QString& key, const QString& value)
{
    if (settings::SaveSetting(app().AppRegName, section, key, value))
        return;
    QString text = QStringLiteral("Vantor cannot update its settings, so the registration cannot be completed.\r\n"
                                  "Please check your system (free disk space and the permissions of your "
                                  "settings folder).");
    const QString reason = settings::lastError();
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n\r\n") + reason;
    ui::MsgBox(text, ui::vbOKOnly);
    ui::EndProgram(1);
}

}  // namespace

QString Data_Folder()
{
    const QString folder = app().DataFolder;
    return folder.isEmpty() ? os::dataFolder() : folder;
}

QString Current_Folder()
{
    const QString folder = app().ResourceFolder;
    return folder.isEmpty() ? os::resourceFolder() : folder;
}

QString Database_Path(const QString& type)
{
    return QDir(Data_Folder()).filePath(type.trimmed() + QStringLiteral(".mdb"));
}

bool Is_Registered(const QString& type)
{
    if (type.isEmpty())
        return false;
    return settings::GetSetting(app().AppRegName, kDatabases, type, kNotRegistered) != kNotRegistered;
}

QString Registered_Spelling(const QString& type)
{
    for (const auto& entry : settings::GetAllSettings(app().AppRegName, kDatabases)) {
        if (entry.first.compare(type, Qt::CaseInsensitive) == 0)
            return entry.first;
    }
    return type;
}

Picked Pick_Type(const QString& type, bool registrationRequired)
{
    Picked picked;
    if (type.isEmpty())
        return picked;
    if (Is_Registered(type)) {
        picked.kind = Picked::Registered;
        picked.studName = settings::GetSetting(app().AppRegName, type, QStringLiteral("StudName"), QString()).trimmed();
        picked.telephone = settings::GetSetting(app().AppRegName, type, QStringLiteral("Telephone"), QString()).trimmed();
        return picked;
    }
    if (registrationRequired) {
        picked.kind = Picked::Accepted;
        return picked;
    }
    const ui::MsgAnswer answer = ui::MsgBox(QStringLiteral("Register New Database?"), ui::vbYesNo,
                                            QStringLiteral("New Database ") + type);
    picked.kind = answer == ui::vbYes ? Picked::Accepted : Picked::Declined;
    return picked;
}

bool Validate_Registration(QString& studName, const QString& type, Focus* focus)
{
    auto refuse = [focus](const QString& text, Focus where) {
        ui::MsgBox(text, ui::vbExclamation);
        if (focus)
            *focus = where;
        return false;
    };
    studName = studName.trimmed();
    if (studName.size() < 3)
        return refuse(QStringLiteral("At Least 3 character Breeder/Stud Name must be entered"), Focus::StudName);
    if (type.isEmpty())
        return refuse(QStringLiteral("Type of Stock must be selected"), Focus::StockType);
    if (!isValidLivestockTypeName(type.trimmed()))
        return refuse(invalidLivestockTypeNameMessage(), Focus::StockType);
    // A name that would meet another type's files or the program's own
    // settings is refused for a new type; one registered before stays usable.
    if (!Is_Registered(type.trimmed()) && livestockTypeNameClashes(type.trimmed()))
        return refuse(livestockTypeNameClashMessage(), Focus::StockType);
    if (focus)
        *focus = Focus::None;
    return true;
}

Result Register_Type(const Request& r)
{
    Result result;
    AppState& a = app();
    if (!isValidLivestockTypeName(r.type.trimmed()))
        return result;
    if (!Is_Registered(r.type.trimmed()) && livestockTypeNameClashes(r.type.trimmed()))
        return result;

    // The chosen text decides whether this is a new registration; files and
    // settings use the spelling the type is registered under, so that the
    // database created is the one the program opens.
    const QString type = Registered_Spelling(r.type.trimmed());
    result.newRegistration = r.type != r.openType;

    // A register kept elsewhere and linked in whose file cannot be found now
    // (a drive or share not mounted) is still the breeder's: no empty
    // register is put in its place, and nothing is changed, neither the link
    // nor the settings.
    if (result.newRegistration) {
        const QString missing = Missing_Linked_Database_Text(type, Database_Path(type));
        if (!missing.isEmpty()) {
            ui::MsgBox(missing + QStringLiteral("\r\n\r\n") +
                           QStringLiteral("If it is on a drive or a network share, connect it and try again. Nothing "
                                          "has been changed: the database, its link and its settings stay as they "
                                          "are."),
                       ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Database Not Found"));
            return result;
        }
    }

    a.CurrentDatabase = type;
    a.OptionsSection = type + QStringLiteral("\\Options");
    a.DamTerm = r.rec.mother;
    a.SireTerm = r.rec.father;
    a.FemaleTerm = r.rec.female;
    a.MaleTerm = r.rec.male;
    a.IdLabel1 = r.rec.Id.isEmpty() ? QStringLiteral("Identification") : r.rec.Id;
    a.IdLabel2 = r.rec.Id2;
    a.IdLabel3 = r.rec.Id3;

    if (result.newRegistration) {
        const ui::MsgAnswer answer = ui::MsgBox(
            QStringLiteral("Vantor automatically uses the terminology '") + a.MaleTerm + QStringLiteral("' and '")
                + a.FemaleTerm + QStringLiteral("'.") + QStringLiteral("\r\n\r\n")
                + QStringLiteral("Would you prefer to use 'Male' and 'Female' ?"),
            ui::vbQuestion | ui::vbYesNo, QStringLiteral("Sex Terminology"));
        if (answer == ui::vbYes) {
            a.MaleTerm = QStringLiteral("Male");
            a.FemaleTerm = QStringLiteral("Female");
        }
    } else {
        a.FemaleTerm = settings::GetSetting(a.AppRegName, type, QStringLiteral("Female"), r.rec.female);
        a.MaleTerm = settings::GetSetting(a.AppRegName, type, QStringLiteral("Male"), r.rec.male);
    }

    save(kDatabases, type, QString());
    save(type, QStringLiteral("StudName"), r.studName.trimmed());
    save(type, QStringLiteral("Telephone"), r.telephone);
    save(type, QStringLiteral("Mother"), a.DamTerm);
    save(type, QStringLiteral("Father"), a.SireTerm);
    save(type, QStringLiteral("Male"), a.MaleTerm);
    save(type, QStringLiteral("Female"), a.FemaleTerm);
    save(type, QStringLiteral("Id"), a.IdLabel1);
    save(type, QStringLiteral("Id2"), a.IdLabel2);
    save(type, QStringLiteral("Id3"), a.IdLabel3);
    if (fileInFolder(Current_Folder(), type + QStringLiteral(" Genetics.Gen"))) {
        save(a.OptionsSection, QStringLiteral("Genetics"), QStringLiteral("1"));
        save(a.OptionsSection, QStringLiteral("GeneticsFile"), type);
    }
    result.registered = true;

    if (!result.newRegistration)
        return result;

    result.databaseCreated = Create_Database(type, r.telephone);

    const ui::MsgAnswer answer =
        ui::MsgBox(QStringLiteral("Vantor has a number of options that you can change") + QStringLiteral("\r\n")
                       + QStringLiteral("to make it work the way you want to work.") + QStringLiteral("\r\n\r\n")
                       + QStringLiteral("Do you want to view/set up the options now?"),
                   ui::vbQuestion | ui::vbYesNo, QStringLiteral("Options"));
    if (answer == ui::vbYes) {
        a.OptionsSection = type + QStringLiteral("\\") + QStringLiteral("Options");
        // The lists still hold the breeds and statuses of the database open
        // before, unless that was this type's (or none was open this run).
        const QString openFile = a.DatabaseFile.isEmpty() ? QString() : QFileInfo(a.DatabaseFile).fileName();
        if (!type.contains(openFile) && listClearer())
            listClearer()();
        ui::ShowModal(QStringLiteral("FmOptions"), r.parent);
        result.optionsShown = true;
    }
    return result;
}

bool Create_Database(const QString& type, const QString& telephone)
{
    const QString fileName = type.trimmed() + QStringLiteral(".mdb");
    if (fileInFolder(Data_Folder(), fileName)) {
        if (ui::MsgBox(QStringLiteral("A Database already exists for ") + type + QStringLiteral("\r")
                           + QStringLiteral("Overwrite the Existing Database?"),
                       ui::vbYesNo, QStringLiteral("Database Already Exists"))
            != ui::vbYes)
            return false;
        if (ui::MsgBox(QStringLiteral("This action will lose all data in the ") + type + QStringLiteral(" Database")
                           + QStringLiteral("\r") + QStringLiteral("and all Registration Information will be removed")
                           + QStringLiteral("\r") + QStringLiteral("Continue?"),
                       ui::vbYesNo, QStringLiteral("Overwrite Existing Database"))
            != ui::vbYes)
            return false;
    }
    return Copy_Empty_Database(fileName, type, telephone);
}

bool Copy_Empty_Database(const QString& fileName, const QString& type, const QString& telephone)
{
    const QString templateName = QStringLiteral("EmptyStock.mdb");
    const QString source = Current_Folder();
    if (!fileInFolder(source, templateName)) {
        ui::MsgBox(QStringLiteral("Empty Database Does not Exists - Reinstall Software"), ui::vbOKOnly);
        return false;
    }
    const QString target = QDir(Data_Folder()).filePath(fileName);
    QString reason;
    // The copy replaces an old file only once it is complete: a failure
    // leaves the old file (or no file) in place. A journal a crash left
    // beside the old file goes first (never opened), so it is never rolled into the
    // new empty database. The breeder's database is private (owner read and
    // write) from its creation, whatever the installed template's permissions.
    if (!os::clearStaleJournals(target, &reason) ||
        !os::copyPrivateFileAtomically(QDir(source).filePath(templateName), target, &reason)) {
        ui::MsgBox(QStringLiteral("Cannot Copy Empty Database - Reinstall Software") + QStringLiteral("\r")
                       + QStringLiteral("Error : 75 ") + reason,
                   ui::vbOKOnly);
        ui::EndProgram(1);
    }
    save(type + QStringLiteral("\\Options"), QStringLiteral("Header_0"), QStringLiteral("Tel: ") + telephone);
    return true;
}

void Set_Main_List_Clearer(std::function<void()> clearer) { listClearer() = std::move(clearer); }

}  // namespace vantor::admin::Registration
