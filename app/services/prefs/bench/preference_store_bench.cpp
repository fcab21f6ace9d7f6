#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "services/prefs/preference_store.hpp"
#include "testsupport/wait/settled.hpp"

using namespace tarvello::app;

namespace {

// A store the size of a learner's settings: about 120 keys of mixed types.
void fill(PreferenceStore& store) {
    for (int i = 0; i < 40; ++i) {
        store.setBool(QStringLiteral("u:acct_x:settings.flag%1").arg(i), i % 2 == 0);
        store.setInt(QStringLiteral("u:acct_x:settings.count%1").arg(i), i);
        store.setString(QStringLiteral("u:acct_x:settings.text%1").arg(i), QStringLiteral("value %1").arg(i));
    }
    settled(store.flush());
}

void BM_SetAndPersist(benchmark::State& state) {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath("p.json"));
    fill(store);
    int n = 0;
    for (auto _ : state) settled(store.setInt(QStringLiteral("u:acct_x:settings.count0"), ++n));
}
BENCHMARK(BM_SetAndPersist)->Unit(benchmark::kMicrosecond);

void BM_BurstOfSetters(benchmark::State& state) {
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath("p.json"));
    fill(store);
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) store.setInt(QStringLiteral("u:acct_x:settings.count%1").arg(i), i + 1);
        settled(store.flush());
    }
}
BENCHMARK(BM_BurstOfSetters)->Unit(benchmark::kMicrosecond);

void BM_Open(benchmark::State& state) {
    QTemporaryDir dir;
    {
        PreferenceStore store(dir.filePath("p.json"));
        fill(store);
    }
    for (auto _ : state) {
        PreferenceStore store(dir.filePath("p.json"));
        benchmark::DoNotOptimize(store.getKeys().size());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

}  // namespace
