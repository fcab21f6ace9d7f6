#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/account/active_account.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;

namespace {

template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Loading an account's settings against a real learner database: read rules, load steps,
// the 67-key start-up copy and the unscoped-row step.
void BM_LoadWithDatabase(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    ActiveAccount account;
    account.setKey("acct_bench");
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    CaptureLog log;
    const SettingsStore::LibraryOpener open = [&account] {
        return ErrorLibrary::open(account, NotationServices{});
    };
    for (auto _ : state) {
        auto store = await(SettingsStore::load(prefs, account, open, log));
        await(store->mirrorIdle());
    }
    await(AppDatabase::closeAllShared());
}
BENCHMARK(BM_LoadWithDatabase)->Unit(benchmark::kMillisecond);

// One setter with its file write and database copy.
void BM_SetterWithCopy(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    ActiveAccount account;
    account.setKey("acct_bench");
    PreferenceStore prefs(ActiveAccount::preferencesPath());
    CaptureLog log;
    const SettingsStore::LibraryOpener open = [&account] {
        return ErrorLibrary::open(account, NotationServices{});
    };
    auto store = await(SettingsStore::load(prefs, account, open, log));
    int n = 0;
    for (auto _ : state) await(store->setKeepCapturesDays(++n % 365));
    store.reset();
    await(AppDatabase::closeAllShared());
}
BENCHMARK(BM_SetterWithCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LanguageRegistry::ensureLoaded().waitForFinished();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
