// Reading the settings file: a store with many keys (a long status list, many
// breeds with gestation and watermark keys) must load in time proportional
// to its size. Beside it, the same bytes parsed as plain JSON.
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace vantor;

// A store file of `keys` keys in one section and `keys` / 16 sections.
QByteArray storeBytes(int keys)
{
    QByteArray values;
    for (int i = 0; i < keys; ++i)
        values += (i ? "," : "") + QByteArray("[\"Status ") + QByteArray::number(i) + "\", \"Don't Show Age\"]";
    QByteArray sections;
    for (int i = 0; i < keys / 16; ++i)
        sections += (i ? "," : "") + QByteArray("{\"name\": \"Type ") + QByteArray::number(i) +
                    "\", \"values\": [[\"StudName\", \"Hillside\"]], \"sections\": []}";
    return "{\"format\": \"Vantor settings\", \"version\": 1, \"values\": [], \"sections\": ["
           "{\"name\": \"Rabbits\", \"values\": [" +
           values + "], \"sections\": []}," + sections + "]}";
}

void BM_SettingsLoad(benchmark::State& state)
{
    QTemporaryDir home;
    settings::setConfigHome(home.path());
    QDir().mkpath(settings::storeFolder());
    QFile file(settings::storeFile("Vantor"));
    file.open(QIODevice::WriteOnly);
    file.write(storeBytes(int(state.range(0))));
    file.close();
    for (auto _ : state) {
        settings::resetCache();
        benchmark::DoNotOptimize(settings::GetSetting("Vantor", "Rabbits", "Status 0", ""));
    }
    settings::setConfigHome(QString());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsLoad)->RangeMultiplier(4)->Range(1024, 65536)->Complexity()->Unit(benchmark::kMillisecond);

void BM_SettingsLoadPlainJson(benchmark::State& state)
{
    const QByteArray bytes = storeBytes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SettingsLoadPlainJson)->RangeMultiplier(4)->Range(1024, 65536)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
