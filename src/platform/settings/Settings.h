#pragma once
// Per-user settings store: application -> nested sections -> ordered keys
// holding text values.
//
// - Sections nest with a backslash ("Rabbits\Options" lies below "Rabbits").
//   Empty parts of a section path are ignored ("A\\B\" is "A\B").
// - Section and key names compare without regard to letter case (Unicode
//   case folding) and keep the case they were first written with.
// - A section lists its keys in the order they were first written.
// - A key may hold any character, including '/', '\', '=', quotes and line
//   breaks; the empty key is the section's unnamed default value.
// - One UTF-8 JSON file per application name in the store folder
//   ($XDG_CONFIG_HOME/Vantor, default ~/.config/Vantor), e.g. "Vantor.json"
//   and "Vantor Development.json"; every change rewrites the file atomically
//   (temporary file + rename), so a failed write leaves the old file whole.
// - A file that cannot be read or parsed reads as empty; before the first
//   write it is renamed aside to "<file>.bad" (or "<file>.bad-N") so nothing
//   is overwritten silently. If it cannot be moved aside, writes fail. Only a
//   regular file of at most MaxStoreBytes is read: a pipe, a device or a link
//   to one counts as a damaged file and is never opened for a blocking read.
//   Reading takes time in proportion to the number of keys and sections.

#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>
#include <utility>
#include <vector>

namespace vantor::settings {

using SettingList = std::vector<std::pair<QString, QString>>;

// ---- the four operations of the program's settings ------------------------

// The stored text, or the default when the section or key is absent.
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const char* defaultValue);
// A Boolean default reads as "True" or "False".
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   bool defaultValue);
// A number default reads as its decimal text.
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString GetSetting(const QString& app, const QString& section, const QString& key,
                   T defaultValue)
{
    return GetSetting(app, section, key, QString::number(defaultValue));
}

// Stores the text, creating the section and the sections above it; replaces
// a stored value. False when the store could not be written (nothing changed).
bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);

// Removes one value. Removing what does not exist does nothing (true).
// False only when the store could not be written.
bool DeleteSetting(const QString& app, const QString& section, const QString& key);
// Removes the section with every section nested below it. An empty section
// name removes nothing (it would name the whole application).
bool DeleteSetting(const QString& app, const QString& section);

// The values of the section as (key, text) in written order; nested sections
// are not listed. Empty when the section does not exist or holds no value.
SettingList GetAllSettings(const QString& app, const QString& section);

// Machine-wide settings: read only, and on this system always empty.
QString GetMachineSetting(const QString& section, const QString& key,
                          const QString& defaultValue = QString());
SettingList GetAllMachineSettings(const QString& section);

// ---- store location ---------------------------------------------------------

// The folder that holds the store folders: $XDG_CONFIG_HOME (when absolute),
// otherwise ~/.config. setConfigHome() overrides it (tests point it at a
// temporary folder); an empty path returns to the environment. Changing it
// drops the cache.
void setConfigHome(const QString& folder);
QString configHome();

// The default store folder (configHome()/"Vantor") and the file of one
// application in it.
QString storeFolder();
QString storeFile(const QString& app);

// Forget every cached store (the next call reads the files again).
void resetCache();

// The largest settings file read (larger ones count as damaged).
inline constexpr qint64 MaxStoreBytes = 16 * 1024 * 1024;

// Why the application's store file cannot be used (not a regular file, too
// large, unreadable, not a settings file); empty when it can be used or is
// absent.
QString storeDamage(const QString& app);

// Moves a damaged store file aside now ("<file>.bad", "<file>.bad-N") so that
// the defaults are used from here on; returns the name it was moved to, or an
// empty text when nothing was moved (the file is sound, absent, or cannot be
// moved: writes then fail).
QString moveDamagedStoreAside(const QString& app);

// Removes what a write of a store file cut short (the program killed while
// it wrote) left in the store folder: the copy in the making of this
// program's own form, ".<app>.json.<uuid>.partial" (".Vantor.json.<uuid>.partial",
// ".Vantor Development.json.<uuid>.partial"), and only when it is a regular
// file of this user (never a link or a folder). The store folder itself may
// be a link to a folder elsewhere: it is followed, and nothing in it is
// (os::removeUnheldFilesIn). Every other name stays,
// whatever it looks like ("Vantor.json.Backup", "Vantor.json.aBcDeF", what
// an earlier version may have left): it may be a breeder's own copy. Run at
// start, while this program holds the single-instance lock. Returns the
// names removed.
QStringList removeUnfinishedWrites();

// ---- lower level: one store named by company folder and application --------
// Used by CRegSettings; the four operations above use company "Vantor".
// A company or application name that cannot be a file name (empty, "." or
// "..", or holding '/' or NUL) makes reads come back empty and writes fail.

inline constexpr const char* DefaultCompany = "Vantor";

enum class Result { Done, NotFound, Failed };

QString storeFile(const QString& company, const QString& app);  // empty if invalid
std::optional<QString> readValue(const QString& company, const QString& app,
                                 const QString& section, const QString& key);
// nullopt when the section does not exist (an existing empty section gives {}).
std::optional<SettingList> readSection(const QString& company, const QString& app,
                                       const QString& section);
Result writeValue(const QString& company, const QString& app, const QString& section,
                  const QString& key, const QString& value);
Result removeValue(const QString& company, const QString& app, const QString& section,
                   const QString& key);
Result removeSection(const QString& company, const QString& app, const QString& section);

// The last store problem met (unreadable file moved aside, failed write), for
// a message or a log; empty when none.
QString lastError();

}  // namespace vantor::settings
