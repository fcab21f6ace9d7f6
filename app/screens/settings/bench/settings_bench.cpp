// The settings screen's first paint on the account panel (no account service, so the
// explanation and the start-over card) at 1280 × 900, and filtering the panel column on
// one keystroke of the search field.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/settings/settings_screen.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace {

using namespace tarvello::app;

// Polls instead of calling waitForFinished(), because the work may need this thread's event loop
// to finish. Each pass handles events for at most about 5 ms, there is no overall timeout, and
// result() rethrows a stored exception.
template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.result();
}

// Members are destroyed in reverse order, so the store goes before the log, preferences, account
// and data directory it was built on. The loader lambda captures this, so a Store has to stay
// where it was constructed.
struct Store {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    Store() {
        account.setKey("acct_settings_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
};

// Window, scopes and image are set up once; an iteration times building the screen, laying it out
// and rendering it into the image.
void BM_FirstPaintAccountPanel(benchmark::State& state) {
    Store s;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(1280, 900);
    window.show();
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SettingsScreenEnv env;
        env.settings = s.store.get();
        auto* screen = new SettingsScreen(std::move(env), SettingsPanel::account, &window);
        layout->addWidget(screen);
        screen->show();
        // Runs the layout now; otherwise it would wait for a posted event that this loop does not
        // deliver before rendering.
        window.layout()->activate();
        if (!screen->findChild<QWidget*>("account-panel")) state.SkipWithError("no account panel");
        QPainter painter(&image);
        window.render(&painter);
        // Ends painting inside the timed part, before the clock is paused.
        painter.end();
        state.PauseTiming();
        delete screen;
        // No event loop runs here, so deleteLater() calls made during teardown are flushed by hand
        // and do not pile up across iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintAccountPanel)->Unit(benchmark::kMillisecond);

// The screen is built once outside the loop, so only the query change and the relayout are timed.
void BM_FilterOnKeystroke(benchmark::State& state) {
    Store s;
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {tarvello::tokens::ThemeMode::light, {}});
    auto* layout = new QVBoxLayout(&window);
    SettingsScreenEnv env;
    env.settings = s.store.get();
    auto* screen = new SettingsScreen(std::move(env), SettingsPanel::account, &window);
    layout->addWidget(screen);
    window.resize(1280, 900);
    window.show();
    // "acc" then "acco": the account panel stays shown while the column filters.
    bool longer = false;
    for (auto _ : state) {
        // Alternating keeps each query different from the last: "acc", "acco", "acc" and so on.
        // The mean therefore covers both narrowing and widening.
        screen->setQuery(longer ? QStringLiteral("acco") : QStringLiteral("acc"));
        window.layout()->activate();
        longer = !longer;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_FilterOnKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out because widgets need a QApplication first, and because the databases must be closed
// while it still exists.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closing hands each database back to this thread's event loop between steps: blocking
    // here would wait for a loop that never turns.
    const QFuture<void> closing = tarvello::app::AppDatabase::closeAllShared();
    while (!closing.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return 0;
}
