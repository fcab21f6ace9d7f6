// The Speech models panel's first paint with the advanced section open (every row) at
// 1280 × 1400 over the bundled catalogue and manifest, and one readiness refresh of a
// dropdown offering every artefact of the manifest (a disk check each).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/engine_settings/engine_panel.hpp"
#include "services/models/model_catalog.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace {

using namespace tarvello::app;

// Waits by turning the event loop, since a future whose last step runs on this thread would never
// finish if the thread blocked. For a void future the wait is all there is.
template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// The services a panel needs, without the App. The members' order matters: the store is loaded
// from `prefs`, `account` and `log`, so it is declared after them and destroyed before them.
struct Rig {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    AppHealthNotifier health;
    EngineState engine;
    Rig() {
        registerModelAssets();
        await(ModelConfigs::ensureLoaded());
        await(ModelDistributionConfig::ensureLoaded());
        RuntimeSpeechModelManager::Options o;
        // Model files are looked up with HOME set to a folder inside the rig's own data home, so
        // the figures do not hang on what the user's home holds.
        o.source =
            std::make_shared<DownloadedModelSource>(QHash<QString, QString>{{"HOME", dir.filePath("home")}});
        RuntimeSpeechModelDownloadController::setInstance(
            std::make_unique<RuntimeSpeechModelDownloadController>(
                std::make_shared<RuntimeSpeechModelManager>(std::move(o))));
        account.setKey("acct_engine_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        // The callback that opens the error library captures `this`, so a Rig has to stay where it
        // was built.
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
    // Hands out bare pointers into the rig, which must outlive every panel made from them; the
    // benchmarks declare it before the window for that reason. The enhanced voice question is
    // answered at once with yes.
    EnginePanelServices services() {
        EnginePanelServices s;
        s.settings = store.get();
        s.health = &health;
        s.engine = &engine;
        s.downloads = &RuntimeSpeechModelDownloadController::instance();
        s.voice.supportsEnhancedVoice = [](const QString&) { return QtFuture::makeReadyFuture(true); };
        return s;
    }
};

// Times building, laying out and painting a panel. The window, the scopes and the image are made
// once, outside the loop.
void BM_FirstPaintEveryRow(benchmark::State& state) {
    Rig rig;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 1400);
    window.show();
    QImage image(1280, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto* panel = new EnginePanel(rig.services(), &window);
        panel->setAdvancedExpanded(state.range(0) == 1);
        layout->addWidget(panel);
        panel->show();
        // Lays the panel out now; otherwise the layout would wait for a posted event.
        window.layout()->activate();
        // Makes sure the open case really has its rows, so that a panel without them is reported
        // as an error and not as a fast run.
        if (state.range(0) == 1 && !panel->findChild<QWidget*>("engine-file-voice"))
            state.SkipWithError("no voice row");
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        state.PauseTiming();
        // The panel is taken down with the clock paused, and deferred deletions are flushed, so
        // each round starts with an empty window and pays nothing for the one before.
        delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// 0: the advanced section collapsed, 1: open with every row.
BENCHMARK(BM_FirstPaintEveryRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadinessRefreshAllOptions(benchmark::State& state) {
    Rig rig;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto& downloads = RuntimeSpeechModelDownloadController::instance();
    QList<RuntimeModelOption> options;
    for (const RuntimeModelArtifact& a : downloads.manager().distribution().artifacts)
        options << RuntimeModelOption{a.id, a.id, std::nullopt, a, false};
    // Built once outside the loop, so only the refresh is timed. It starts on the first option, so
    // the manifest must list at least one artefact.
    auto* dropdown = new RuntimeModelDropdown(options.first().value, options, {}, downloads, rig.engine,
                                              QStringLiteral("bench-dropdown"), &window);
    for (auto _ : state) dropdown->refreshReadiness();
    // Reported beside the time so a run can be read per option: 2 ms over 20 options is 0.1 ms
    // each.
    state.counters["options"] = options.size();
    delete dropdown;
}
BENCHMARK(BM_ReadinessRefreshAllOptions)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The controller is shared by the whole process and outlives each Rig, so it is let go here,
    // while the application object still stands.
    RuntimeSpeechModelDownloadController::setInstance(nullptr);
    // Closing hands each database back to this thread's event loop between steps: blocking
    // here would wait for a loop that never turns.
    const QFuture<void> closing = tarvello::app::AppDatabase::closeAllShared();
    while (!closing.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return 0;
}
