// What the Words & errors review costs on a learner database holding 30 days of 2,000 takes
// with slips in 400 distinct words: the one load (overview, practised and personal keys, My
// words, the bundled common words) and the words tab's first paint at 1280 by 900.
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/errors/errors_state.hpp"
#include "screens/errors/errors_tabs.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tarvello::app;

namespace {

constexpr int kTakes = 2000;
constexpr int kWords = 400;
constexpr int kDays = 30;

// Delivers events while waiting, so that a load finishing through this thread's queue can
// complete. There is no time limit.
template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Each take slipped on three of the 400 words, the takes spread over the last 30 days.
struct World {
    // The first member, so the temporary home exists before the account's library opens a file in
    // it.
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    World() {
        account.setKey("acct_errors_bench");
        auto library = wait(ErrorLibrary::open(account, NotationServices{}));
        PersistedCaptureContext context;
        context.l1Code = "de";
        context.l2Code = "en-US";
        context.workspaceId = "en-us";
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int take = 0; take < kTakes; ++take) {
            std::vector<tarvello::engine::AccentMarker> markers;
            for (int k = 0; k < 3; ++k) {
                tarvello::engine::AccentMarker m;
                // Take 0 slips on words 0, 131 and 262, take 1 on 7, 138 and 269. As 7 and 400
                // have no common factor, the 6,000 slips fall evenly, 15 on each word.
                m.word = "think" + std::to_string((take * 7 + k * 131) % kWords);
                m.expectedIpa = "θɪŋk";
                m.actualIpa = "sɪŋk";
                m.editDistance = 1;
                markers.push_back(m);
            }
            // Multiplied in 64 bits before dividing, which puts the takes 1,296 seconds apart. The
            // last one, number 1,999, lies 2,590,704 seconds back, just inside the 30 days.
            const QDateTime at = now.addSecs(-qint64(take) * kDays * 86'400 / kTakes);
            // Each take is a write of its own and is awaited before the next one starts.
            wait(library->addAccentMarkers(markers, at, std::nullopt, context));
        }
        wait(library->close());
    }
    ~World() { wait(AppDatabase::closeAllShared()); }
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> opener() {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
};

World& world() {
    // Made on the first call and shared by the benchmarks, so the 2,000 takes are written once per
    // run. The object itself is never deleted; the exit handler removes its directory and may call
    // world() because the static is set by then.
    static World* w = [] {
        auto* made = new World;
        std::atexit([] { world().dir.remove(); });  // left open to the end, not left behind
        return made;
    }();
    return *w;
}

struct BenchWindow {
    QWidget root;
    // The texts hang on root, so root is declared before them. WA_DontShowOnScreen lets Qt lay out
    // and show the widgets without a window appearing.
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    QImage frame{1280, 900, QImage::Format_ARGB32_Premultiplied};
    BenchWindow() {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(1280, 900);
        root.show();
        QCoreApplication::processEvents();
    }
};

// The same languages as the context the takes were stored with, so the load finds them.
const ErrorsLoadRequest kRequest{.workspace = ActiveWorkspace::fromLanguages("de", "en-US")};

void BM_ErrorsLoadOnARealDatabase(benchmark::State& state) {
    World& w = world();
    // Created outside the loop: its construction is not timed, and whatever it keeps carries over
    // from one iteration to the next.
    auto repository = std::make_shared<CommonVocabularyRepository>();
    const auto common = [repository](const QString& n, const QString& t) { return repository->ranked(n, t); };
    for (auto _ : state) {
        const ErrorsView view = wait(loadErrorsView(w.opener(), kRequest, common));
        // With 400 words stored, the list has to come back full. A shorter one would mean that a
        // cheaper load was being timed.
        if (view.overview.topWords.size() != 40)
            state.SkipWithError("the overview did not fill its 40 words");
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_ErrorsLoadOnARealDatabase)->Unit(benchmark::kMillisecond);

// The database part alone, without the common words.
void BM_ErrorsLoadWithoutCommonWords(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const ErrorsView view = wait(loadErrorsView(w.opener(), kRequest, {}));
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_ErrorsLoadWithoutCommonWords)->Unit(benchmark::kMillisecond);

void BM_WordsTabFirstPaint(benchmark::State& state) {
    // Loaded ahead of the loop, so that only widget work is measured: building the tab, showing it
    // and rendering it into the image.
    const ErrorsView view = wait(loadErrorsView(world().opener(), kRequest, {}));
    BenchWindow w;
    auto keys = std::make_shared<std::set<std::string>>();
    for (auto _ : state) {
        auto* tab = new WordsTab(
            {.words = view.overview.topWords, .personalKeys = keys, .languageCode = "en-US"}, &w.root);
        tab->setGeometry(w.root.rect());
        tab->show();
        QPainter p(&w.frame);
        w.root.render(&p);
        p.end();
        // Deletion is kept out of the time but done in every iteration, since tabs left under root
        // would be painted again by the later renders.
        state.PauseTiming();
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WordsTabFirstPaint)->Unit(benchmark::kMillisecond);

// What the rows read of each word before drawing: the dominant slip and the marked target.
void BM_WordsTabSlipReading(benchmark::State& state) {
    const ErrorsView view = wait(loadErrorsView(world().opener(), kRequest, {}));
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    for (auto _ : state)
        for (const WordAggregate& w : view.overview.topWords) {
            benchmark::DoNotOptimize(dominantSlipName(*english, w, "en-US"));
            benchmark::DoNotOptimize(targetIpaTokens(w, "en-US"));
        }
}
BENCHMARK(BM_WordsTabSlipReading)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, because that is when Qt chooses its
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
