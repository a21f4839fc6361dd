#include "shell/Startup.h"

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/WinVer.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantor::shell {

namespace {

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\')))
        path.chop(1);
    return path;
}

// The name of the file in `folder` that equals `name` without regard to
// letter case, or an empty text when there is none.
QString findFileNoCase(const QString& folder, const QString& name)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

bool holdsDatabase(const QString& folder)
{
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

SpecialFolderLookup System_Special_Folders()
{
    return [](long csidl) { return os::clsfolder().GetPath(csidl); };
}

std::optional<QString> Choose_Data_Folder(long windowsMajor, const QString& programFolder,
                                          const SpecialFolderLookup& specialFolder)
{
    if (windowsMajor > 5) {
        const std::optional<QString> common = specialFolder ? specialFolder(os::CSIDL_COMMON_APPDATA)
                                                            : std::nullopt;
        if (!common || common->trimmed().isEmpty())
            return std::nullopt;
        return withoutTrailingSeparator(*common) + QStringLiteral("/Vantor");
    }
    if (programFolder.trimmed().isEmpty())
        return std::nullopt;
    return withoutTrailingSeparator(programFolder);
}

QString Data_Folder_Unavailable_Text(const QString& reason)
{
    QString text = QStringLiteral("Vantor cannot find or create its data folder.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return text;
}

QString Virtual_Store_Folder(const QString& localAppData, long minorVersion)
{
    const QString base = withoutTrailingSeparator(localAppData) + QStringLiteral("/VirtualStore/");
    if (minorVersion == 0)
        return base + QStringLiteral("Program Files/Vantor");
    return base + QStringLiteral("Program Files (x86)/Vantor");
}

MigrationResult Migrate_Data_Folder(long minorVersion, const QString& dataFolder,
                                    const QString& currentFolder,
                                    const std::optional<QString>& localAppData)
{
    MigrationResult r;

    // 1. The data folder itself.
    if (!QFileInfo(dataFolder).isDir()) {
        QString error;
        if (os::makePrivateFolder(dataFolder, &error))
            r.folderCreated = true;
        else {
            r.failures << dataFolder + QStringLiteral(": ") + error;
            return r;
        }
    }

    // 2. The stock-type catalogue.
    if (findFileNoCase(dataFolder, QStringLiteral("stocktypes.txt")).isEmpty()) {
        const QString source = findFileNoCase(currentFolder, QStringLiteral("stocktypes.txt"));
        if (!source.isEmpty()) {
            QString error;
            if (os::copyFileAtomically(currentFolder + '/' + source, dataFolder + '/' + source, &error))
                r.catalogueCopied = true;
            else
                r.failures << source + QStringLiteral(": ") + error;
        }
    }

    // 3. Only while the data folder holds no database.
    if (holdsDatabase(dataFolder))
        return r;

    // 4, 5. The virtualised copy of the program folder.
    if (!localAppData || localAppData->trimmed().isEmpty())
        return r;
    const QString store = Virtual_Store_Folder(*localAppData, minorVersion);
    if (!QFileInfo(store).isDir())
        return r;
    const QStringList entries = QDir(store).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                      QDir::Name);
    for (const QString& name : entries) {
        if (name.right(4).compare(QLatin1String("_OLD"), Qt::CaseInsensitive) == 0)
            continue;
        const QString source = store + '/' + name;
        QString error;
        if (!os::copyFileAtomically(source, dataFolder + '/' + name, &error)) {
            r.failures << name + QStringLiteral(": ") + error;
            continue;
        }
        r.filesCopied << name;
        const QString renamed = source + QStringLiteral("_OLD");
        QFile::remove(renamed);  // an earlier leftover of the same name
        if (!QFile::rename(source, renamed))
            r.failures << name + QStringLiteral(": cannot be renamed");
    }
    return r;
}

bool Is_Dev_Command_Line(const QStringList& arguments)
{
    return arguments.size() == 1 && arguments.front() == QLatin1String("/DEV");
}

QString App_Reg_Name_For(const QStringList& arguments)
{
    return Is_Dev_Command_Line(arguments) ? QStringLiteral("Vantor Development")
                                          : QStringLiteral("Vantor");
}

bool Check_Single_Instance(os::SingleInstanceLock& lock)
{
    if (lock.tryLock())
        return true;
    if (lock.heldByOther())
        ui::MsgBox(QStringLiteral("Program already running"), ui::vbOKOnly | ui::vbCritical);
    else
        ui::MsgBox(QStringLiteral("Vantor cannot check whether it is already running.\n\n")
                       + lock.errorText(),
                   ui::vbOKOnly | ui::vbCritical);
    return false;
}

void Prepare_Startup(StartupHost& host, const StartupInputs& in,
                     std::unique_ptr<os::SingleInstanceLock>& lock)
{
    AppState& a = app();

    // 1, 2. Splash.
    a.StartupDone = false;
    host.Show_Splash();
    a.SplashShown = true;

    // 3. Version.
    long major = 0, minor = 0;
    if (in.version) {
        major = in.version->first;
        minor = in.version->second;
    } else {
        long platform = 0;
        os::clswinver().GetVersion(platform, major, minor);
    }

    // 4, 5. Data folder.
    const SpecialFolderLookup lookup = in.specialFolder ? in.specialFolder : System_Special_Folders();
    const std::optional<QString> folder = Choose_Data_Folder(major, in.programFolder, lookup);
    if (!folder) {
        ui::MsgBox(Data_Folder_Unavailable_Text(
                       QStringLiteral("The system did not report its application-data folder.")),
                   ui::vbOKOnly | ui::vbCritical);
        host.Leave_Main_Menu();
        ui::EndProgram(1);
    }
    a.DataFolder = *folder;
    a.ResourceFolder = in.currentFolder;
    if (!QFileInfo(*folder).isDir()) {
        QString error;
        if (!os::makePrivateFolder(*folder, &error)) {
            ui::MsgBox(Data_Folder_Unavailable_Text(*folder + QStringLiteral("\n") + error),
                       ui::vbOKOnly | ui::vbCritical);
            host.Leave_Main_Menu();
            ui::EndProgram(1);
        }
    }

    // 6. A second running copy.
    lock = std::make_unique<os::SingleInstanceLock>(*folder);
    if (!Check_Single_Instance(*lock)) {
        host.Leave_Main_Menu();
        ui::EndProgram(0);
    }

    // 5. The move of an older installation's files, once this copy holds
    // the lock: a copy refused as already running writes nothing.
    if (major > 5)
        Migrate_Data_Folder(minor, *folder, in.currentFolder, lookup(os::CSIDL_LOCAL_APPDATA));

    // Copies left half made by a run that ended mid-job go, now that no
    // other copy of the program can be working on them; so does a settings
    // file whose writing was cut short.
    admin::Remove_Leftover_Copies(*folder);
    // So do workbooks and documents left half written in the program's own
    // temporary folders.
    for (const QString& purpose : {QStringLiteral("Exports"), QStringLiteral("Conversions")})
        os::removeTemporaryFilesIn(os::privateTempFolder(purpose));
    settings::removeUnfinishedWrites();
    // And what jobs killed half way left beside the files the breeder chose
    // (a printout into a file, a workbook, an export, the backup on a
    // device), in the folders noted as they began; from here on new jobs
    // note theirs.
    os::takeUpUnfinishedTargets(QDir(*folder).filePath(QStringLiteral(".unfinished-targets")));
    const QString unfinished = admin::ImportExport::Finish_Interrupted_Import(*folder);
    if (!unfinished.isEmpty()) {
        ui::MsgBox(unfinished, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Import Not Finished"));
        if (ui::programEnding())
            return;
    }

    // 7, 8. Splash to the front; the list exporter's program.
    host.Focus_Splash();
    a.ExcelAvailable = host.Probe_Excel();

    // 9. Settings name; the development run works from the program folder.
    if (Is_Dev_Command_Line(in.arguments)) {
        if (!in.programFolder.isEmpty())
            QDir::setCurrent(in.programFolder);
        a.AppRegName = QStringLiteral("Vantor Development");
    } else {
        a.AppRegName = QStringLiteral("Vantor");
    }

    // A settings file that cannot be used is put aside, and the defaults
    // stand in for it, with a word to the user.
    const QString damage = settings::storeDamage(a.AppRegName);
    if (!damage.isEmpty()) {
        const QString aside = settings::moveDamagedStoreAside(a.AppRegName);
        ui::MsgBox(damage + QStringLiteral(".\r\n\r\n") +
                       (aside.isEmpty() ? QStringLiteral("It could not be moved aside; settings cannot be saved.")
                                        : QStringLiteral("It has been moved to ") + aside +
                                              QStringLiteral(" and the default settings are used.")),
                   ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Settings"));
        if (ui::programEnding())
            return;
    }

    // 10. Dates.
    host.Set_Date_Format();

    // 12.
    host.Focus_Splash();
}

bool Detect_Word(const QString& appRegName, const std::function<bool()>& probe)
{
    QString s = settings::GetSetting(appRegName, QStringLiteral("Options"),
                                     QStringLiteral("WordDetected"), QString());
    if (s.isEmpty()) {
        s = (probe && probe()) ? QStringLiteral("1") : QStringLiteral("0");
        settings::SaveSetting(appRegName, QStringLiteral("Options"), QStringLiteral("WordDetected"), s);
    }
    return Whole_Number(s) == 1;
}

int Whole_Number(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > 1000000000LL)
            break;
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

FormGeometry Read_Form_Geometry(const QString& appRegName, const QSize& currentSize,
                                int currentState, const QSize& screenSize)
{
    const QString options = QStringLiteral("Options");
    auto read = [&](const char* key, int def) {
        return Whole_Number(settings::GetSetting(appRegName, options, QString::fromLatin1(key),
                                                 QString::number(def)));
    };
    FormGeometry g;
    g.state = read(KeyFormState, currentState);
    if (g.state != vbMaximized)
        g.state = vbNormal;
    g.width = read(KeyFormWidth, currentSize.width());
    g.height = read(KeyFormHeight, currentSize.height());
    g.left = read(KeyFormLeft, (screenSize.width() - currentSize.width()) / 2);
    g.top = read(KeyFormTop, (screenSize.height() - currentSize.height()) / 2);
    return g;
}

void Save_Form_Geometry(const QString& appRegName, int state, const QRect& normalGeometry)
{
    const QString options = QStringLiteral("Options");
    // A minimised window is remembered as normal; its geometry (off screen)
    // is not kept, nor that of a maximised one.
    settings::SaveSetting(appRegName, options, QString::fromLatin1(KeyFormState),
                          QString::number(state == vbMinimized ? vbNormal : state));
    if (state != vbNormal)
        return;
    settings::SaveSetting(appRegName, options, QString::fromLatin1(KeyFormWidth),
                          QString::number(normalGeometry.width()));
    settings::SaveSetting(appRegName, options, QString::fromLatin1(KeyFormHeight),
                          QString::number(normalGeometry.height()));
    settings::SaveSetting(appRegName, options, QString::fromLatin1(KeyFormLeft),
                          QString::number(normalGeometry.left()));
    settings::SaveSetting(appRegName, options, QString::fromLatin1(KeyFormTop),
                          QString::number(normalGeometry.top()));
}

}  // namespace vantor::shell
