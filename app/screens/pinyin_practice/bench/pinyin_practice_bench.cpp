// Building tonight's pinyin set over the whole chart with a record for every unit (what the
// launcher does before the screen opens), and the first paint of the summary with its chart at
// 1600 × 900, drawn whole into an image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "engine/srs/unit_progress_stores.hpp"
#include "screens/pinyin_practice/pinyin_practice_screen.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/take_review/history_audio_player.hpp"

namespace tarvello::app {
namespace {

const FsrsTime now = fsrsTimeFrom(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));

PinyinProgressMap everyUnitReviewed() {
    PinyinProgressMap map;
    int i = 0;
    for (const PinyinChartCell& c : allPinyinChartCells())
        map.emplace(c.unitId, pinyinSpokenReview(PinyinUnitProgress::fresh(c.unitId), 40 + (i++ * 7) % 60,
                                                 now - std::chrono::hours(i)));
    return map;
}

void BM_PinyinSetOverTheWholeChart(benchmark::State& state) {
    const PinyinProgressMap progress = everyUnitReviewed();
    std::int64_t seed = 20260301;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildPinyinSet(
            10, {QStringLiteral("ʂ")}, [](const PinyinChartCell&) { return true; }, progress, seed++, now));
}
BENCHMARK(BM_PinyinSetOverTheWholeChart)->Unit(benchmark::kMillisecond);

class SilentPlayer final : public HistoryAudioPlayer {
  public:
    QFuture<void> play(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> playFrom(const QString&, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> playAsset(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> playAssetSequence(const QStringList&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preload(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> stop() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> seek(PlayerMicros) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setSpeed(double) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> setVolume(double) override { return QtFuture::makeReadyFuture(); }
    void dispose() override {}
};

void BM_PinyinSummaryFirstPaint(benchmark::State& state) {
    QHash<QString, QString> clips;
    for (const PinyinChartCell& c : allPinyinChartCells())
        clips.insert(c.unitId, "assets/p/" + c.unitId + ".wav");
    const SoundBank bank({}, {}, clips);
    PinyinSet set = buildPinyinSet(
        10, {}, [](const PinyinChartCell&) { return true; }, {}, 7, now);
    set.rounds.erase(std::remove_if(set.rounds.begin(), set.rounds.end(),
                                    [](const PinyinRound& r) { return r.kind == PinyinRoundKind::say; }),
                     set.rounds.end());
    QWidget window;
    AppScopes scopes(&window, AppLocale::fromTag(u"en"), {});
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1600, 900);
    window.show();
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        PinyinPracticeScreen::Config c;
        c.set = set;
        c.language = "zh-CN";
        c.soundBank = bank;
        c.progress = std::make_shared<PinyinProgressMap>(everyUnitReviewed());
        c.makePlayer = [] { return std::make_unique<SilentPlayer>(); };
        c.now = [] { return now; };
        auto* screen = new PinyinPracticeScreen(std::move(c), &window);
        screen->setGeometry(0, 0, 1600, 900);
        screen->show();
        screen->beginRounds();
        for (int i = 0; i < set.rounds.size(); ++i) {
            screen->answer(i % 2);
            screen->next();
        }
        state.ResumeTiming();
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        screen->render(&p);
        p.end();
        state.PauseTiming();
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PinyinSummaryFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
