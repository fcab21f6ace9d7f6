// The rewards panel opened on a ledger of 10,000 lines in a real SQLite file: the time from
// opening the sheet to its first paint with the loaded content (reconcile, snapshot, crystal
// history and the layout of every section).
#include <benchmark/benchmark.h>

#include "engine/dao/error_library.hpp"
#include "engine/dao/reward_dao.hpp"
#include "engine/db/app_database.hpp"
#include "screens/rewards/rewards_panel.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/tv_style.hpp"
#include "util/account/active_account.hpp"
#include "widgets/scopes/app_scopes.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>

namespace tarvello::app {
namespace {

template <typename T>
T benchAwait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    if constexpr (!std::is_void_v<T>) return f.result();
}

struct BenchLedger {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    BenchLedger() {
        account.setKey(QStringLiteral("acct_bench"));
        std::shared_ptr<ErrorLibrary> lib = benchAwait(ErrorLibrary::open(account, NotationServices{}));
        auto& dao = lib->database().lazyDao<RewardDao>();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        std::vector<QFuture<bool>> writes;
        for (int i = 0; i < 10'000; ++i) {
            const bool crystal = i % 4 == 0;
            writes.push_back(dao.insertGrant({.accountId = account.key().toStdString(),
                                              .amount = crystal ? 1 : 10 + i % 30,
                                              .assetId = crystal ? kCrystalAsset : kPathXpAsset,
                                              .economyVersion = 1,
                                              .l2Code = "fr-FR",
                                              .at = start.addSecs(i * 3000),
                                              .reason = crystal ? "daily_goal_reached" : "session_completed",
                                              .sourceEventId = "bench-" + std::to_string(i),
                                              .sourceId = "bench",
                                              .sourceType = "bench",
                                              .workspaceId = std::string("fr-fr")}));
        }
        for (auto& w : writes) benchAwait(w);
        benchAwait(lib->close());
    }
};

void BM_RewardsPanelFirstPaint(benchmark::State& state) {
    static BenchLedger ledger;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {.mode = tokens::ThemeMode::light});
    window.resize(1280, 900);
    window.show();
    auto env = std::make_shared<RewardsEnv>();
    env->account = &ledger.account;
    env->openLibrary = [] { return ErrorLibrary::open(ledger.account, NotationServices{}); };
    QImage image(1280, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QFuture<void> closed = showRewardsPanel(&window, env);
        auto* panel = window.findChild<RewardsPanel*>();
        while (panel->loadsFinished() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        QPainter painter(&image);
        window.render(&painter);
        painter.end();
        state.PauseTiming();
        panel->onClose();
        benchAwait(closed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RewardsPanelFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(new tarvello::tokens::TvProxyStyle);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tarvello::app::benchAwait(tarvello::app::AppDatabase::closeAllShared());
    return 0;
}
