#pragma once
// Options that the options window shows and other parts of the program act
// on, each read here with its one default. The window and the code that puts
// an option into effect both read it through these functions, so an option
// that was never saved means the same in both places.

#include <QString>

namespace vantor::admin::options {

// The backup options of the whole installation (section "Options"). The
// member initialisers are the values that stand for an absent setting.
struct BackupOptions {
    bool AutoBackup = true;        // "AutoBackup": make rotating copies
    int BackUpEvery = 1;           // "BackUpEvery": at every n-th opening, 1 to 5
    int KeepBackUps = 5;           // "KeepBackUps": copies kept, 1 to 8
    bool PromptBackup = false;     // "PromptBackup": ask before each copy
    bool RemindBackup = true;      // "RemindBackup": remind to back up to the device
    int RemindEvery = 10;          // "RemindEvery": at every n-th opening
    bool AutoFloppyBackup = true;  // "AutoFloppyBackup": an accepted reminder runs the device backup
    QString BackupDrive;           // "BackupDrive" as DeviceBackup::Chosen_Device gives it; empty: none
    friend bool operator==(const BackupOptions&, const BackupOptions&) = default;
};

// Largest period and number of copies the options window offers; a stored
// value beyond them counts as the largest (below 1 as 1).
inline constexpr int kMaxBackUpEvery = 5;
inline constexpr int kMaxKeepBackUps = 8;

// Reads the backup options. A flag is on when its number is 1 ("AutoBackup":
// when its number is not 0); a period or count is the leading number of its
// text, kept within the window's range.
BackupOptions Read_Backup_Options();

// The prefix of automatic animal names of the open type ("AutoPrefix" of
// OptionsSection), "A" when it was never saved.
QString Read_Auto_Prefix();

}  // namespace vantor::admin::options
