/*
 * Reads the installation's backup options from its "Options" section and the open type's automatic
 * name prefix. Each option that was never saved takes the value of BackupOptions' member
 * initialisers. stored() tells an unsaved key from a saved one, and flag() and number() turn the
 * leading number of the text into a flag or a clamped count. Read_Backup_Options gathers these
 * with the backup device that DeviceBackup reports.
 */
#include "admin/OptionSettings.h"

#include "admin/DeviceBackup.h"
#include "foundation/AppState.h"
#include "foundation/MStockText.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <optional>

namespace vantor::admin::options {

namespace {

// The stored text of an installation option, or nothing when it was never saved.
std::optional<QString> stored(const QString& key)
{
    const QString absent = QStringLiteral("\x01");
    // The default passed in is compared back to tell an unsaved key from a saved one, so a saved
    // text equal to it reads as never saved.
    const QString text = settings::GetSetting(app().AppRegName, QStringLiteral("Options"), key, absent);
    if (text == absent)
        return std::nullopt;
    return text;
}

bool flag(const QString& key, bool def)
{
    const auto text = stored(key);
    return text ? MStock::Signed_Leading_Number(*text) == 1 : def;
}

int number(const QString& key, int def, int low, int high)
{
    const auto text = stored(key);
    // A saved "9" for KeepBackUps becomes 8, and "0" becomes 1.
    return text ? std::clamp(MStock::Signed_Leading_Number(*text), low, high) : def;
}

}  // namespace

BackupOptions Read_Backup_Options()
{
    const BackupOptions def;
    BackupOptions o;
    const auto autoBackup = stored(QStringLiteral("AutoBackup"));
    // Unlike flag(), any non-zero number turns this on: "2" sets AutoBackup but would leave
    // PromptBackup off.
    o.AutoBackup = autoBackup ? MStock::Signed_Leading_Number(*autoBackup) != 0 : def.AutoBackup;
    o.BackUpEvery = number(QStringLiteral("BackUpEvery"), def.BackUpEvery, 1, kMaxBackUpEvery);
    o.KeepBackUps = number(QStringLiteral("KeepBackUps"), def.KeepBackUps, 1, kMaxKeepBackUps);
    o.PromptBackup = flag(QStringLiteral("PromptBackup"), def.PromptBackup);
    o.RemindBackup = flag(QStringLiteral("RemindBackup"), def.RemindBackup);
    // Reminding at every 0th opening is reminding at every one.
    o.RemindEvery = number(QStringLiteral("RemindEvery"), def.RemindEvery, 1, 255);
    o.AutoFloppyBackup = flag(QStringLiteral("AutoFloppyBackup"), def.AutoFloppyBackup);
    o.BackupDrive = DeviceBackup::Read_Backup_Device();
    return o;
}

QString Read_Auto_Prefix()
{
    return settings::GetSetting(app().AppRegName, app().OptionsSection, QStringLiteral("AutoPrefix"),
                                QStringLiteral("A"));
}

}  // namespace vantor::admin::options
