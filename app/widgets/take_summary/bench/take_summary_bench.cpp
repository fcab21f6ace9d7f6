// What the history list costs: summarising a long take's stored analysis (every row does it on
// every build), and rebuilding and painting a timeline of takes into a 1600 × 900 image, seen
// through a scroll area as the history screen shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>

#include <cmath>

#include <nlohmann/json.hpp>

#include "l10n/localization.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_summary/capture_timeline.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

// A take of `words` words, every third with a marker, and a 5-minute loudness contour.
std::string storedAnalysis(int words) {
    static const char* sounds[][2] = {{"θ", "s"}, {"r", "w"}, {"æ", "e"}, {"ð", "d"}, {"ɪ", "i"}};
    json list = json::array();
    for (int i = 0; i < words; ++i) {
        json w = {{"text", "word" + std::to_string(i)}, {"accent_markers", json::array()}};
        if (i % 3 == 0)
            w["accent_markers"].push_back({{"expected_ipa", sounds[i % 5][0]},
                                           {"actual_ipa", sounds[i % 5][1]},
                                           {"edit_distance", 1 + i % 4}});
        list.push_back(w);
    }
    json rms = json::array();
    for (int i = 0; i < 3000; ++i) rms.push_back(std::abs(std::sin(i / 9.0)));
    return json{{"words", list}, {"rms_contour", rms}}.dump();
}

void BM_ParseTranscript(benchmark::State& state) {
    const std::string text = storedAnalysis(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseTranscript(text, "en-US", FeedbackTolerance::balanced));
}
BENCHMARK(BM_ParseTranscript)->Arg(600)->Unit(benchmark::kMillisecond);

std::vector<Capture> timelineTakes(int count, const QDateTime& now) {
    std::vector<Capture> takes;
    const std::string analysis = storedAnalysis(120);
    for (int i = 0; i < count; ++i) {
        Capture c;
        c.id = i + 1;
        c.title = "Take " + std::to_string(i);
        c.startedAt = now.addSecs(-i * 3 * 3600);
        c.durationS = 60 + i;
        c.score = 50 + i % 50;
        c.transcriptJson = analysis;
        c.l2Code = "en";
        takes.push_back(std::move(c));
    }
    return takes;
}

struct TimelineBench {
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(18, 0), Qt::UTC);
    FakeClock clock{now};
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    QImage image{1600, 900, QImage::Format_ARGB32_Premultiplied};
    QScrollArea* scroll = new QScrollArea(&root);
    TimelineBench() {
        tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::light));
        root.resize(1600, 900);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->resize(1600, 900);
    }
    // A timeline in the scroll area, as the history screen makes it before its data arrives.
    CaptureTimeline* timeline() {
        auto* t = new CaptureTimeline({}, scroll);
        scroll->setWidget(t);
        return t;
    }
    CaptureTimeline::Config config(const std::vector<Capture>& takes) {
        CaptureTimeline::Config c;
        c.capturesByDay = groupCapturesByDay(takes);
        c.showWeekChart = true;
        c.collapsibleDays = true;
        c.clock = &clock;
        return c;
    }
    // What one turn of the event loop does before the frame (polish, layout), and the paint.
    void paint() {
        QCoreApplication::sendPostedEvents();
        scroll->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The history screen's timeline is laid out already when new data arrives: a take recorded
// today, so today's group changes and the other days stay.
void BM_TimelineBuildAndPaint(benchmark::State& state) {
    TimelineBench bench;
    std::vector<Capture> takes = timelineTakes(int(state.range(0)), bench.now);
    CaptureTimeline* timeline = bench.timeline();
    timeline->setConfig(bench.config(takes));
    bench.paint();
    std::int64_t nextId = 1000;
    for (auto _ : state) {
        Capture added = takes.front();
        added.id = nextId++;
        added.startedAt = bench.now.addSecs(-60);
        takes.insert(takes.begin(), added);
        takes.pop_back();
        timeline->setConfig(bench.config(takes));
        bench.paint();
    }
}
BENCHMARK(BM_TimelineBuildAndPaint)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond);

// The first time: every day group is built.
void BM_TimelineFirstBuildAndPaint(benchmark::State& state) {
    TimelineBench bench;
    const std::vector<Capture> takes = timelineTakes(int(state.range(0)), bench.now);
    for (auto _ : state) {
        CaptureTimeline* timeline = bench.timeline();
        timeline->setConfig(bench.config(takes));
        bench.paint();
        delete bench.scroll->takeWidget();
    }
}
BENCHMARK(BM_TimelineFirstBuildAndPaint)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The product's own fonts, as the App loads them: text shaping is much of a paint's cost.
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
