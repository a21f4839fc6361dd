#include "admin/Backups.h"

#include "admin/DeviceBackup.h"
#include "admin/OptionSettings.h"
#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Clock.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vantor::admin {

namespace {

using settings::GetSetting;
using settings::SaveSetting;

int counter(const QString& key, const char* defaultValue)
{
    return MStock::Signed_Leading_Number(GetSetting(app().AppRegName, app().CurrentDatabase, key, defaultValue));
}

bool saveCounter(const QString& key, const QString& value)
{
    return SaveSetting(app().AppRegName, app().CurrentDatabase, key, value);
}

// The date and time as the program writes them into a record: the regional
// short date followed by the time.
QString generalDate(const QDateTime& at)
{
    QString dateFormat = app().DateFormat;
    if (dateFormat.isEmpty())
        dateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    return at.toString(dateFormat + QStringLiteral(" HH:mm:ss"));
}

}  // namespace

QString Backup_File_Name(const QString& type, int n)
{
    return type + QLatin1Char('_') + QString::number(n) + QStringLiteral(".mdb");
}

void Backup_Reminder(QWidget* parent)
{
    // The options as the options window shows them. The reminder is about
    // the external device: until one is chosen only the rotating copies
    // guard the database.
    const options::BackupOptions o = options::Read_Backup_Options();
    if (!o.RemindBackup || o.BackupDrive.isEmpty())
        return;
    const int every = o.RemindEvery;
    int count = counter(QStringLiteral("FloppyBackupCount"), "1") + 1;
    if (count > every) {
        const ui::MsgAnswer answer = ui::MsgBox(
            QStringLiteral("It is time to Backup your database : ") + app().CurrentDatabase +
                QStringLiteral(".mdb \r\r(Note: This option can be disabled from the Options Menu)"),
            ui::vbOKCancel | ui::vbInformation, QStringLiteral("Automatic Backup Reminder"));
        if (answer == ui::vbOK && o.AutoFloppyBackup)
            ui::ShowModal(QStringLiteral("FmBackup"), parent);
        count = 1;
    }
    saveCounter(QStringLiteral("FloppyBackupCount"), QString::number(count));
}

void Rotating_Backup()
{
    AppState& a = app();
    const options::BackupOptions o = options::Read_Backup_Options();
    if (!o.AutoBackup)
        return;
    const int every = o.BackUpEvery;
    const int count = counter(QStringLiteral("BackUpCount"), "1") + 1;
    if (count < every) {
        saveCounter(QStringLiteral("BackupCount"), QString::number(count));
        return;
    }
    saveCounter(QStringLiteral("BackupCount"), QStringLiteral("0"));

    const int keep = o.KeepBackUps;
    int n = counter(QStringLiteral("BackUpCycle"), "1") + 1;
    if (n > keep)
        n = 1;
    const QString name = Backup_File_Name(a.CurrentDatabase, n);

    if (o.PromptBackup) {
        const ui::MsgAnswer answer =
            ui::MsgBox(QStringLiteral("Backup ") + a.CurrentDatabase + QStringLiteral(" Database Now?"),
                       ui::vbYesNo, QStringLiteral("Automatic Database Backup"));
        if (answer == ui::vbNo)
            return;
    }

    // The copy is written beside the old one and renamed over it only when
    // complete, so a failure leaves the earlier copies and the database as
    // they were; the cycle moves on only after a good copy.
    bool done = false;
    try {
        // Opened for writing so that a journal left by a crash is rolled back
        // before the copy is taken; nothing is written to it here.
        auto source = db::Database::open(a.DatabaseFile);
        source->backupTo(QDir(a.DataFolder).filePath(name));
        done = saveCounter(QStringLiteral("BackUpCycle"), QString::number(n)) &&
               saveCounter(QStringLiteral("Backup ") + QString::number(n),
                           name + QStringLiteral(" - ") + generalDate(ui::Now()));
    } catch (const db::DbError&) {
        done = false;
    }
    if (!done) {
        ui::MsgBox(QStringLiteral("Backup failed copying ") + QFileInfo(a.DatabaseFile).fileName() +
                       QStringLiteral(" to ") + name,
                   ui::vbOKOnly | ui::vbCritical, QStringLiteral("Backup Failed"));
    }
}

void Check_Backups(QWidget* parent)
{
    Backup_Reminder(parent);
    Rotating_Backup();
}

}  // namespace vantor::admin
