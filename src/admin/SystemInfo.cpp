/*
 * Collects facts about the machine and the program for display as label and value pairs.
 * SystemSources::thisSystem() gathers what Qt, SQLite, the run's state and the settings store
 * report; systemInformation() turns a SystemSources into facts and reads /proc data and disk space
 * only from the folders that the sources name. systemInformationText() joins the facts into
 * tab-separated lines, and byteSizeText() formats every size shown.
 */
#include "admin/SystemInfo.h"

#include "foundation/AppState.h"
#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStorageInfo>
#include <QSysInfo>
#include <QWidget>

#include <sqlite3.h>

#include <optional>

namespace vantor::admin {

namespace {

// /proc/cpuinfo of a machine with hundreds of processors is well below this.
constexpr qint64 MaxProcFileBytes = 4LL << 20;

// The "key : value" lines of a /proc file, keys and values trimmed.
QList<std::pair<QString, QString>> procEntries(const QString& folder, const QString& name)
{
    // An empty folder or an unreadable file gives no entries. A line such as "model name\t: Some
    // CPU" yields the pair ("model name", "Some CPU"); lines without a colon, or starting with
    // one, are skipped.
    QList<std::pair<QString, QString>> entries;
    if (folder.isEmpty())
        return entries;
    const std::optional<QByteArray> bytes = os::readRegularFile(QDir(folder).filePath(name), MaxProcFileBytes);
    if (!bytes)
        return entries;
    for (const QByteArray& line : bytes->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        entries.append({QString::fromUtf8(line.left(colon)).trimmed(), QString::fromUtf8(line.mid(colon + 1)).trimmed()});
    }
    return entries;
}

// The processor's name and how many there are. Machines name the processor
// under different keys: "model name" (x86), "cpu model" (MIPS), "Processor"
// (older ARM), "cpu" (POWER), "Model" or "Hardware" (ARM boards).
QString processorText(const QString& procFolder)
{
    const auto entries = procEntries(procFolder, QStringLiteral("cpuinfo"));
    int count = 0;
    // Counts the "processor" entries whose value is a whole number. The key compare is
    // case-sensitive, so an older ARM line "Processor : <name>" is not counted, yet it can still
    // name the model below.
    for (const auto& [key, value] : entries) {
        bool number = false;
        value.toInt(&number);
        if (key == QLatin1String("processor") && number)
            ++count;
    }
    QString model;
    // The keys are tried in this list's order, not in file order: a "model name" anywhere wins
    // over an earlier "cpu" line.
    for (const char* wanted : {"model name", "cpu model", "Processor", "cpu", "Model", "Hardware"}) {
        for (const auto& [key, value] : entries) {
            if (key == QLatin1String(wanted) && !value.isEmpty()) {
                model = value;
                break;
            }
        }
        if (!model.isEmpty())
            break;
    }
    // Examples: model "X" with 4 processors gives "X (4 processors)", with 1 just "X"; no model
    // with 2 processors gives "2 processors"; nothing found gives an empty text.
    if (model.isEmpty())
        return count > 0 ? QStringLiteral("%1 processors").arg(count) : QString();
    return count > 1 ? QStringLiteral("%1 (%2 processors)").arg(model).arg(count) : model;
}

// A "<number> kB" value of /proc/meminfo in bytes.
std::optional<qint64> kilobytes(const QString& value)
{
    // Example: "16318504 kB" gives 16710148096 bytes. A bare number is accepted, while a negative
    // value or any unit other than "kB" gives no value.
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const qint64 n = parts.isEmpty() ? 0 : parts.first().toLongLong(&ok);
    if (!ok || n < 0 || (parts.size() > 1 && parts[1] != QLatin1String("kB")))
        return std::nullopt;
    return n * 1024;
}

QString memoryText(const QString& procFolder)
{
    std::optional<qint64> total, available;
    for (const auto& [key, value] : procEntries(procFolder, QStringLiteral("meminfo"))) {
        if (key == QLatin1String("MemTotal"))
            total = kilobytes(value);
        else if (key == QLatin1String("MemAvailable"))
            available = kilobytes(value);
    }
    // Without a total there is no memory line at all; without MemAvailable only the total is
    // shown.
    if (!total)
        return QString();
    if (!available)
        return byteSizeText(*total);
    return QStringLiteral("%1, %2 available").arg(byteSizeText(*total), byteSizeText(*available));
}

QString diskText(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const QStorageInfo disk(folder);
    // A folder on no mounted volume, a volume that is not ready, or one reporting no size gives no
    // disk line.
    if (!disk.isValid() || !disk.isReady() || disk.bytesTotal() <= 0)
        return QString();
    return QStringLiteral("%1 free of %2").arg(byteSizeText(disk.bytesAvailable()), byteSizeText(disk.bytesTotal()));
}

}  // namespace

SystemSources SystemSources::thisSystem(const QWidget* near)
{
    SystemSources s;
    s.procFolder = QStringLiteral("/proc");
    s.osName = QSysInfo::prettyProductName();
    s.kernel = (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).trimmed();
    s.architecture = QSysInfo::currentCpuArchitecture();
    // Uses the screen the given widget is on, else the primary screen; with neither, display keeps
    // its default invalid size, which counts as empty.
    const QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        s.display = screen->size();
    s.programVersion = QCoreApplication::applicationVersion();
    s.qtVersion = QString::fromLatin1(qVersion());
    s.sqliteVersion = QString::fromLatin1(sqlite3_libversion());
    s.dataFolder = app().DataFolder.isEmpty() ? os::dataFolder() : app().DataFolder;
    s.settingsFolder = settings::storeFolder();
    return s;
}

QList<SystemFact> systemInformation(const SystemSources& sources)
{
    const QString processor = processorText(sources.procFolder);
    const QString memory = memoryText(sources.procFolder);
    const QString display = sources.display.isEmpty() ? QString()
                                                      : QStringLiteral("%1 x %2 pixels")
                                                            .arg(sources.display.width())
                                                            .arg(sources.display.height());
    const QString disk = diskText(sources.dataFolder);
    // Returns no facts when nothing about the machine itself was found; the architecture, the
    // version numbers and the folders alone do not count.
    if (sources.osName.isEmpty() && sources.kernel.isEmpty() && processor.isEmpty() && memory.isEmpty() &&
        display.isEmpty() && disk.isEmpty())
        return {};

    QList<SystemFact> facts;
    // Empty values are skipped, so a fact that could not be found leaves no line instead of a
    // blank one.
    auto add = [&facts](const char* label, const QString& value) {
        if (!value.isEmpty())
            facts.append({QString::fromLatin1(label), value});
    };
    add("Operating system", sources.osName);
    add("Kernel", sources.kernel);
    add("Architecture", sources.architecture);
    add("Processor", processor);
    add("Memory", memory);
    add("Display", display);
    add("Vantor version", sources.programVersion);
    add("Qt version", sources.qtVersion);
    add("SQLite version", sources.sqliteVersion);
    add("Data folder", QDir::toNativeSeparators(sources.dataFolder));
    add("Data folder's disk", disk);
    add("Settings folder", QDir::toNativeSeparators(sources.settingsFolder));
    return facts;
}

QString systemInformationText(const QList<SystemFact>& facts)
{
    QStringList lines;
    for (const SystemFact& f : facts)
        lines << f.label + QStringLiteral(":\t") + f.value;
    return lines.join(QLatin1Char('\n'));
}

QString byteSizeText(qint64 bytes)
{
    // Uses powers of 1024 with the units KB, MB and GB, one decimal and the current locale's
    // number format: 1536 bytes gives "1.5 KB" in an English locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace vantor::admin
