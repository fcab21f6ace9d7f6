// What the shelf costs once its texts are loaded: the first paint with 300 shipped scripts and
// 2,000 own texts (filter, group, build the first page of cards, paint the window), and the
// re-filtering on one keystroke of the search (filter, group, rebuild the first page); and the
// paste screen's training set, planned again on every tap of a focus chip.
#include "data/content/drill_content.hpp"
#include "data/content/minimal_pairs.hpp"
#include "data/language_registry.hpp"
#include "l10n/localization.hpp"
#include "screens/library/paste_text_screen.hpp"
#include "screens/library/script_shelf_screen.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tarvello::app;

namespace {

// Builds 2,300 entries in memory, the own texts first, so the benchmarks leave out the cost of
// loading them.
ShelfData benchShelf() {
    ShelfData data;
    const QStringList levels{"A1", "A2", "B1", "B2", "C1", "B1–B2"};
    const QString body = QStringList(90, QStringLiteral("practice")).join(' ');
    for (int i = 0; i < 2000; ++i) {
        // The number at the end gives each own text a different body; the shipped scripts below
        // all share one.
        BundledScript e(Script(QStringLiteral("imported-wikipedia-%1-1").arg(i), body + QString::number(i),
                               QStringLiteral("Imported text %1").arg(i)),
                        "en-US");
        e.type = i % 3 ? QStringLiteral("imported-text") : QStringLiteral("user-paste");
        // Every third text is a paste with the level "custom", 667 in all. The other 1,333 have i
        // % 6 of 1, 2, 4 or 5, so they get A2, B1, C1 or the range, never A1 or B2.
        e.level = i % 3 ? levels[i % levels.size()] : QStringLiteral("custom");
        e.summary = QStringLiteral("Imported from Wikipedia");
        data.entries << e;
    }
    for (int i = 0; i < 300; ++i) {
        BundledScript e(
            Script(QStringLiteral("en.reading_%1").arg(i), body, QStringLiteral("Reading %1").arg(i)),
            "en-US");
        // Only the five single levels, 60 scripts each; the range at the end of the list is not
        // used here.
        e.level = levels[i % 5];
        e.summary = QStringLiteral("A shipped reading");
        data.entries << e;
    }
    // Stars every seventh script; the last is 39 * 7 = 273, below 300, so each star has its entry.
    for (int i = 0; i < 40; ++i) data.starred.insert(QStringLiteral("en.reading_%1").arg(i * 7));
    return data;
}

struct BenchWindow {
    // Declared first and so destroyed last; it owns the shelf as its child.
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    ScriptShelfScreen* shelf;
    QImage frame{1600, 900, QImage::Format_ARGB32_Premultiplied};
    BenchWindow() {
        // Theme and texts are on the root before the shelf is created under it.
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        root.setAttribute(Qt::WA_DontShowOnScreen);
        shelf = new ScriptShelfScreen({}, {}, &root);
        root.resize(1600, 900);
        shelf->setGeometry(root.rect());
        root.show();
        QCoreApplication::processEvents();
    }
    void paint() {
        QPainter p(&frame);
        root.render(&p);
    }
};

void BM_FirstPaintAfterLoading(benchmark::State& state) {
    BenchWindow w;
    const ShelfData data = benchShelf();
    for (auto _ : state) {
        w.shelf->showShelf(data);
        w.paint();
        benchmark::DoNotOptimize(w.shelf->builtCards());
        state.PauseTiming();
        // Deletes what deleteLater() has queued, off the clock; no event loop runs here that would
        // do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintAfterLoading)->Unit(benchmark::kMillisecond);

void BM_RefilterOnAKeystroke(benchmark::State& state) {
    BenchWindow w;
    // Filled once before the loop, so only the change of query is measured.
    w.shelf->showShelf(benchShelf());
    // The first four are beginnings of the word that every body repeats; the last two are aimed at
    // the titles of own texts and of shipped ones.
    const QStringList queries{"p", "pr", "pra", "prac", "text 1", "reading 2"};
    int i = 0;
    for (auto _ : state) {
        w.shelf->setSearchText(queries[i++ % queries.size()]);
        benchmark::DoNotOptimize(w.shelf->shownEntries().size());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefilterOnAKeystroke)->Unit(benchmark::kMillisecond);

// Runs events while it waits, so continuations on this thread can complete; result() rethrows a
// failed load.
template <class T>
T awaited(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.result();
}

// A 300-word English text over the shipped English drills, pairs and scripts.
void BM_PasteSetOnAFocusTap(benchmark::State& state) {
    settled(LanguageRegistry::ensureLoaded());
    TrainingSetPlannerInput input;
    input.languageCode = QStringLiteral("en-US");
    // The temporary repository lives until the whole statement ends, so it outlasts the load that
    // awaited() waits for. Keeping only the future and waiting later would destroy it first.
    input.drills = awaited(DrillContentRepository(input.languageCode).load());
    input.pairs = awaited(MinimalPairRepository(input.languageCode).load());
    input.scripts = awaited(ScriptRepository::loadForLanguage(input.languageCode));
    const QString text =
        QStringList(30, QStringLiteral("This Thursday we ship three things to the shop, she said."))
            .join(' ');
    // Analysed once, outside the loop: a tap changes the focus, not the text, so only the planning
    // is timed.
    const PasteAnalysis analysis =
        PasteTextAnalyzer().analyze(input.languageCode, text, QString(), pasteTextCandidateSounds(input));
    const auto texts = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    int i = 0;
    for (auto _ : state) {
        // Alternates between no focus, on the first iteration, and the top-ranked sound. value(0)
        // gives an empty string if no sound was ranked, where indexing would be out of range.
        const std::optional<QString> focus =
            i++ % 2 ? std::optional(analysis.rankedSounds.value(0)) : std::nullopt;
        benchmark::DoNotOptimize(pasteTextTrainingSet(input, analysis, focus, *texts));
    }
}
BENCHMARK(BM_PasteSetOnAFocusTap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since that is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
