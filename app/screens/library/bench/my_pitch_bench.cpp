// What My Pitch costs with 500 pitches of 20 takes each: the first paint once the data is
// loaded (filters, rail, pinned strip, the first cards, the window painted at 1600 by 900), the
// re-filtering on one keystroke of the search, and the load itself (the own-texts store and one
// take query per pitch on a real learner database).
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/library/my_pitch_screen.hpp"
#include "services/own_texts/pasted_passage_store.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tarvello::app;

namespace {

// Together with kTakes this makes 10,000 takes in memory, with ids 0 to 9,999.
constexpr int kPitches = 500;
constexpr int kTakes = 20;

// Pumps this thread's event loop until the future is done, instead of blocking on it, so work that
// has to come back to this thread can still finish. result() rethrows an exception stored in the
// future; a void future has no value to hand back and simply returns.
template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Everything follows from i, so a caller can get a pitch's id again with benchPitch(i).id instead
// of keeping the pitch. Pitch 50, for example, is pinned, not archived, and has "tag-1" and
// "Folder 2".
PastedPassage benchPitch(int i) {
    PastedPassage p;
    p.id = QStringLiteral("paste-bench-%1").arg(i);
    p.title = QStringLiteral("Pitch number %1 for the quarterly review").arg(i);
    p.text = QStringList(40, QStringLiteral("practice the thing you need to say")).join(' ');
    p.languageCode = QStringLiteral("fr-FR");
    p.tags = {QStringLiteral("demo"), QStringLiteral("tag-%1").arg(i % 7)};
    // Every third pitch has no folder, so the names with 0, 3, 6 and 9 never come up and eight
    // folders remain.
    if (i % 3) p.folder = QStringLiteral("Folder %1").arg(i % 12);
    p.pinned = i % 50 == 0;
    // Of 500 pitches 10 are pinned and 13 archived; 0, 200 and 400 are both.
    p.archived = i % 40 == 0;
    p.phonemeHits = {{"r", 4}, {"ʁ", 3}, {"y", 2}};
    // Each pitch is a minute older than the one before it, so pitch 0 is the newest.
    p.updatedAt = PassageTime::localFrom(QDateTime(QDate(2025, 1, 1), QTime(9, 0)).addSecs(-i * 60));
    return p;
}

PitchLibraryData benchData() {
    PitchLibraryData d;
    for (int i = 0; i < kPitches; ++i) {
        const PastedPassage p = benchPitch(i);
        d.pitches << p;
        QList<Capture> takes;
        for (int t = 0; t < kTakes; ++t) {
            Capture c;
            // Unique over all pitches: take 4 of pitch 3 gets 3 * 20 + 4 = 64.
            c.id = i * kTakes + t;
            // Stays within 50 to 99: pitch 40, take 15 gives 50 + 55 % 50 = 55.
            c.score = 50 + (i + t) % 50;
            c.startedAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(-t * 600);
            c.durationS = 30;
            takes << c;
        }
        d.takesByPitch.insert(p.id, takes);
        // Lists each folder once, in the order the pitches first name it.
        if (p.folder && !d.folders.contains(*p.folder)) d.folders << *p.folder;
    }
    return d;
}

struct BenchWindow {
    // Declared first, so it is destroyed last: the scope on it goes before it, and the screen is
    // its child and is deleted with it.
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    MyPitchScreen* screen;
    // Reused by every paint, so allocating the image is not part of the measured time.
    QImage frame{1600, 900, QImage::Format_ARGB32_Premultiplied};
    BenchWindow() {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        // show() then takes the usual path of a shown widget, with no window on a display; the
        // processEvents() below lets the events it posted run before any timing starts.
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(1600, 900);
        screen = new MyPitchScreen({}, {}, &root);
        screen->setGeometry(root.rect());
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
    const PitchLibraryData data = benchData();
    for (auto _ : state) {
        w.screen->showData(data);
        w.paint();
        benchmark::DoNotOptimize(w.screen->grid());
        state.PauseTiming();
        // Without a running event loop, objects handed to deleteLater() would pile up from one
        // iteration to the next. They are deleted here, with the clock stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintAfterLoading)->Unit(benchmark::kMillisecond);

// The two halves of the first paint: building the body, and painting it once built.
void BM_BuildOnly(benchmark::State& state) {
    BenchWindow w;
    const PitchLibraryData data = benchData();
    for (auto _ : state) {
        w.screen->showData(data);
        benchmark::DoNotOptimize(w.screen->grid());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);

void BM_RepaintOnly(benchmark::State& state) {
    BenchWindow w;
    w.screen->showData(benchData());
    // One paint before the loop, so first-time work is not counted as repainting.
    w.paint();
    for (auto _ : state) w.paint();
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

void BM_RefilterOnAKeystroke(benchmark::State& state) {
    BenchWindow w;
    w.screen->showData(benchData());
    // "demo" is a tag of every pitch, "tag-3" of one in seven, and "number 4" is in the titles of
    // 4, 40 to 49 and 400 to 499. Cycling through them gives each iteration a text other than the
    // last one.
    const QStringList queries{"d", "de", "dem", "demo", "tag-3", "number 4"};
    int i = 0;
    for (auto _ : state) {
        w.screen->setSearchText(queries[i++ % queries.size()]);
        benchmark::DoNotOptimize(w.screen->grid());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefilterOnAKeystroke)->Unit(benchmark::kMillisecond);

// Writing the load's world one save and take at a time is most of a run: a smoke run
// (scripts/bench --smoke) loads 25 pitches instead.
int loadedPitches() {
    // Any non-empty value counts, even "0"; unset or empty means the full 500.
    return qEnvironmentVariableIsEmpty("TARVELLO_BENCH_SMOKE") ? kPitches : 25;
}

// A guest account in a temporary folder: 500 pitches in its preference file and 20 takes of
// each in its learner database, written once for both load benchmarks.
struct LoadWorld {
    // Members go in reverse order: the store before the preferences it was built on, and this
    // folder last.
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<PastedPassageStore> store;
    LoadWorld() {
        account.setKey("acct_bench");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = std::make_unique<PastedPassageStore>(*prefs, account);
        for (int i = 0; i < loadedPitches(); ++i) wait(store->save(benchPitch(i)));
        auto library = wait(ErrorLibrary::open(account, NotationServices{}));
        for (int i = 0; i < loadedPitches(); ++i)
            for (int t = 0; t < kTakes; ++t) {
                Capture c;
                c.title = "Take";
                // The extra i seconds keep start times distinct across pitches, as i stays below
                // the 600 between takes: take 3 of pitch 2 starts 1,802 seconds before 08:00.
                c.startedAt = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(-t * 600 - i);
                c.score = 60;
                c.workspaceId = ActiveWorkspace::defaultWorkspace().id.toStdString();
                c.l2Code = "fr-FR";
                // The only field that says which pitch the take belongs to.
                c.sourceMode = benchPitch(i).id.toStdString();
                c.transcriptJson = "{}";
                (void)library->addCapture(c);
            }
        // The loop drops what addCapture returns, so the constructor waits for a query and for the
        // close before a benchmark opens the library again.
        wait(library->queryRecentCaptures(1));
        wait(library->close());
    }
    ~LoadWorld() { wait(AppDatabase::closeAllShared()); }
};

std::unique_ptr<LoadWorld> sharedWorld;  // closed at the end of main, while the loop still runs

// Built on first use, outside the timed loops: a run filtered to the paint benchmarks never pays
// for it, and repeated calls of a load benchmark share it.
LoadWorld& loadWorld() {
    if (!sharedWorld) sharedWorld = std::make_unique<LoadWorld>();
    return *sharedWorld;
}

void BM_LoadFromStoreAndDatabase(benchmark::State& state) {
    LoadWorld& world = loadWorld();
    const PitchLibrarySources sources{
        world.store.get(), [&world] { return ErrorLibrary::open(world.account, NotationServices{}); }};
    for (auto _ : state) {
        const PitchLibraryData d = wait(loadPitchLibrary(sources, ActiveWorkspace::defaultWorkspace()));
        // Pitch 1 stands for all when the takes are counted; it exists in a smoke run of 25 too.
        if (d.pitches.size() != loadedPitches() || d.takesOf(benchPitch(1).id).size() != kTakes)
            state.SkipWithError("the load did not read every pitch and take");
        benchmark::DoNotOptimize(d.takesByPitch.size());
    }
}
BENCHMARK(BM_LoadFromStoreAndDatabase)->Unit(benchmark::kMillisecond);

// The store's part of the load alone.
void BM_LoadFromStoreOnly(benchmark::State& state) {
    LoadWorld& world = loadWorld();
    // The empty second source leaves out the library opener that the full load passes.
    const PitchLibrarySources sources{world.store.get(), {}};
    for (auto _ : state) {
        const PitchLibraryData d = wait(loadPitchLibrary(sources, ActiveWorkspace::defaultWorkspace()));
        benchmark::DoNotOptimize(d.pitches.size());
    }
}
BENCHMARK(BM_LoadFromStoreOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Waiting in ~LoadWorld pumps events, so it must run while app exists; left to static
    // destruction it would come after. If no load benchmark ran, the pointer is null and this does
    // nothing.
    sharedWorld.reset();
    return 0;
}
