#pragma once
// The program's folders on this system and the special-folder look-up that
// start-up uses.
//
// - Data folder: $XDG_DATA_HOME/Vantor (default ~/.local/share/Vantor), made
//   with permissions 0700; holds the livestock databases, their backups and
//   the stock-type catalogue.
// - Resource folder: <program folder>/../share/vantor (the build tree has the
//   same layout: build/bin and build/share/vantor); holds the catalogue
//   template, the template database, genetics files and help pages.
// Paths returned here carry no trailing separator unless stated.

#include <QString>
#include <optional>

namespace vantor::os {

// $XDG_DATA_HOME when it is an absolute path, otherwise ~/.local/share.
QString dataHome();

// The data folder; created (0700, with the folders above it) when missing.
// setDataFolder() overrides it (tests); an empty path returns to the default.
QString dataFolder();
void setDataFolder(const QString& folder);

// Makes the folder (and those above it) when missing and gives a folder it
// made permissions 0700. False (with a reason) when it cannot be had.
bool makePrivateFolder(const QString& folder, QString* error = nullptr);

// The resource folder. setResourceFolder() overrides it (tests); an empty
// path returns to the default.
QString resourceFolder();
void setResourceFolder(const QString& folder);

// The helper program `name` installed with the program: a small program of
// its own that does one piece of work in a process apart (supervising a run
// of another program, packing a workbook). It is looked for in
// <program folder>/../libexec/vantor (the build tree has the same layout:
// build/bin and build/libexec/vantor). Empty when it is not there or not
// executable.
QString helperProgram(const QString& name);

// A private (0700) folder for passing finished files to other programs and
// for their scratch work: <runtime folder>/Vantor/<purpose>, where the runtime
// folder is $XDG_RUNTIME_DIR (or Qt's private fallback). Made when missing;
// empty when it cannot be had. setTempFolder() puts the Vantor folder
// elsewhere (tests); an empty path returns to the default.
QString privateTempFolder(const QString& purpose);
void setTempFolder(const QString& folder);

// Special folder numbers understood by clsfolder::GetPath.
inline constexpr long CSIDL_LOCAL_APPDATA = 28;
inline constexpr long CSIDL_COMMON_APPDATA = 35;

// The text before its first NUL, trimmed of blanks at both ends, ending in
// exactly one '/'. An empty (or all-blank) text stays empty rather than
// becoming the root folder.
QString Clean_Folder_Path(const QString& text);

class clsfolder {
public:
    // The path of a special folder, ending in '/':
    //   35 (shared application data): the folder that holds the data folder,
    //      i.e. dataHome() + "/" (so GetPath(35) + "Vantor/" is the data folder);
    //   28 (the user's local application data): dataHome() + "/" as well.
    // nullopt for any other number or when the path cannot be had; the caller
    // must not go on with a made-up path.
    std::optional<QString> GetPath(long PathType) const;
};

}  // namespace vantor::os
