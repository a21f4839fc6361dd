/*
 * Hands benchmarks the path of a generated register of a given animal count, building each count
 * once per process inside one lazily made temporary folder and caching its path. The large count
 * can instead come from a file named by VANTOR_BENCH_LARGE, generated there only when absent.
 * removeRegisters forgets the cached paths and deletes the folder with its files.
 */
#include "BenchRegisters.h"

#include "RegisterGenerator.h"

#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <memory>

namespace vantor::bench {

namespace {
// Function-local statics, so the folder and cache exist only once first used.
std::unique_ptr<QTemporaryDir>& folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
QMap<int, QString>& made()
{
    static QMap<int, QString> paths;
    return paths;
}
}  // namespace

QString resourceFolder() { return QStringLiteral(VANTOR_BENCH_RESOURCE_DIR); }

bool largeRegisterWanted() { return !qEnvironmentVariableIsEmpty("VANTOR_BENCH_LARGE"); }

QString registerPath(int animals)
{
    // Only when the count equals LargeRegister and the variable is set; that file is kept between
    // runs and is not cached in made().
    if (animals == LargeRegister && largeRegisterWanted()) {
        const QString path = qEnvironmentVariable("VANTOR_BENCH_LARGE");
        if (!QFileInfo::exists(path)) {
            RegisterSpec spec;
            spec.animals = animals;
            generateRegister(resourceFolder() + "/EmptyStock.mdb", path, spec);
        }
        return path;
    }
    if (!folder())
        folder() = std::make_unique<QTemporaryDir>();
    auto it = made().find(animals);
    if (it != made().end())
        return *it;
    const QString path = folder()->filePath(QStringLiteral("Rabbits_%1.mdb").arg(animals));
    RegisterSpec spec;
    spec.animals = animals;
    generateRegister(resourceFolder() + "/EmptyStock.mdb", path, spec);
    made().insert(animals, path);
    return path;
}

void removeRegisters()
{
    made().clear();
    folder().reset();
}

}  // namespace vantor::bench
