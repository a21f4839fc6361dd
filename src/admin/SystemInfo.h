#pragma once
// What this system can tell about itself, for the about window's
// "System Info..." button: the distribution and kernel, processor and
// memory, the display, the versions of the program and the libraries it
// runs on, its folders and the room left on the data folder's disk.
//
// The facts are gathered by a plain function from named sources, so a test
// gives its own (a made-up /proc folder, a fixed display size); the window
// only shows them.

#include <QList>
#include <QSize>
#include <QString>

class QWidget;

namespace vantor::admin {

// One line of the information: what it is and what was found.
struct SystemFact {
    QString label;
    QString value;
    bool operator==(const SystemFact&) const = default;
};

// Where the facts come from.
struct SystemSources {
    QString procFolder;      // the folder holding "cpuinfo" and "meminfo"
    QString osName;          // the distribution, "Debian GNU/Linux 12 (bookworm)"
    QString kernel;          // "linux 6.1.0-18-amd64"
    QString architecture;    // "x86_64"
    QSize display;           // in pixels; empty when there is no screen
    QString programVersion;  // "1.7.8"
    QString qtVersion;
    QString sqliteVersion;
    QString dataFolder;
    QString settingsFolder;

    // This system's: /proc, QSysInfo, the screen `near` is on (the primary
    // screen without it), the data folder and the settings store's folder.
    static SystemSources thisSystem(const QWidget* near = nullptr);
};

// The facts, in the order shown. A fact that cannot be read is left out.
// Empty when nothing of the system itself (distribution, kernel,
// processor, memory, display, disk) can be read: the versions and folders
// alone are no system information.
QList<SystemFact> systemInformation(const SystemSources& sources);

// The facts as text, one "label:<tab>value" line each (no line end after
// the last), as they are shown and copied.
QString systemInformationText(const QList<SystemFact>& facts);

// A number of bytes as the information shows it: "15.6 GB".
QString byteSizeText(qint64 bytes);

}  // namespace vantor::admin
