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

// A signed-in account with its preferences file and a real learner database.
struct Account {
    QTemporaryDir dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    SettingsStore::LibraryOpener open;
    Account() {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        account.setKey("acct_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        open = [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
    ~Account() { await(AppDatabase::closeAllShared()); }
    std::shared_ptr<SettingsStore> load() { return await(SettingsStore::load(*prefs, account, open, log)); }
};

// Loading an account's settings: read rules, load steps, the 67-key start-up copy and the
// unscoped-row step.
void BM_LoadWithDatabase(benchmark::State& state) {
    Account a;
    for (auto _ : state) await(a.load()->mirrorIdle());
}
BENCHMARK(BM_LoadWithDatabase)->Unit(benchmark::kMillisecond);

// One setter with its file write and database copy.
void BM_SetterWithCopy(benchmark::State& state) {
    Account a;
    auto store = a.load();
    int n = 0;
    for (auto _ : state) await(store->setKeepCapturesDays(++n % 365));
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
