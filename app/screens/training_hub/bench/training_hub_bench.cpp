// What the Training hub costs: its first paint once loaded (headline, word coach card, the
// full exercise catalogue, the recommended section, every book, the schematic and the
// workbench entry, the window painted at 1280 by 900), and the word preview's load over a real
// learner database holding 200 error words (error words, common words, the selection).
#include "data/content/common_vocabulary.hpp"
#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/training_hub/library_home_screen.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/settled.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/exercises/exercise_catalog_page.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tarvello::app;

namespace {

constexpr int kErrorWords = 200;

template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// A guest account whose database holds 200 distinct error words of the French workspace.
struct World {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    World() {
        account.setKey("acct_hub_bench");
        auto library = wait(ErrorLibrary::open(account, NotationServices{}));
        PersistedCaptureContext context;
        context.l1Code = "en";
        context.l2Code = "fr-FR";
        context.workspaceId = "fr-fr";
        std::vector<tarvello::engine::AccentMarker> markers;
        for (int i = 0; i < kErrorWords; ++i) {
            tarvello::engine::AccentMarker m;
            m.word = "grenouille" + std::to_string(i);
            m.expectedIpa = "ɡʁənuj";
            m.actualIpa = "ɡrənuj";
            m.editDistance = 1;
            markers.push_back(m);
        }
        wait(library->addAccentMarkers(markers, QDateTime::currentDateTimeUtc(), std::nullopt, context));
        wait(library->close());
    }
    ~World() { wait(AppDatabase::closeAllShared()); }
    ErrorLibraryHandleOpener opener() {
        return [this] { return ErrorLibrary::open(account, NotationServices{}); };
    }
};

struct BenchWindow {
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    QImage frame{1280, 900, QImage::Format_ARGB32_Premultiplied};
    Notifier<bool> offer{true};  // every book, the generator too
    BenchWindow() {
        tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(1280, 900);
        root.show();
        QCoreApplication::processEvents();
    }
    LibraryHomeScreen::Env env(ErrorLibraryHandleOpener open) {
        LibraryHomeScreen::Env e;
        e.openLibrary = std::move(open);
        e.featureEnabled = [](const QString&) { return true; };
        e.generationOffer = &offer;
        e.catalog = [](QWidget* parent, const ActiveWorkspace& workspace) {
            ExerciseCatalogPage::Env c;
            c.languageCode = workspace.l2Code;
            c.scrolls = false;
            return new ExerciseCatalogPage(std::move(c), parent);
        };
        e.recommended.loadPatterns = [](const ActiveWorkspace&) {
            return QtFuture::makeReadyFuture(std::vector<PronunciationPattern>{});
        };
        e.commonWords = [](const QString& native, const QString& target) {
            auto repository = std::make_shared<CommonVocabularyRepository>();
            return repository->ranked(native, target)
                .then([repository](const QList<CommonVocabularyWord>& words) {
                    QList<WordAggregate> out;
                    for (const CommonVocabularyWord& w : words) out.append(w.toPracticeAggregate());
                    return out;
                });
        };
        return e;
    }
    void paint() {
        QPainter p(&frame);
        root.render(&p);
    }
};

void BM_HubFirstPaintAfterLoading(benchmark::State& state) {
    BenchWindow w;
    for (auto _ : state) {
        auto* hub = new LibraryHomeScreen(w.env({}), &w.root);
        hub->setGeometry(w.root.rect());
        hub->show();
        w.paint();
        benchmark::DoNotOptimize(hub);
        state.PauseTiming();
        delete hub;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HubFirstPaintAfterLoading)->Unit(benchmark::kMillisecond);

void BM_WordPreviewLoadOnARealDatabase(benchmark::State& state) {
    World world;
    BenchWindow w;
    for (auto _ : state) {
        // The card alone: the preview's load is what the hub runs once its workspace is known.
        LibraryHomeScreen::Env e = w.env(world.opener());
        e.catalog = {};
        e.featureEnabled = [](const QString& f) { return f == QStringLiteral("library.myPitch"); };
        auto* hub = new LibraryHomeScreen(std::move(e), &w.root);
        wait(hub->wordPreviewLoaded());
        if (hub->previewWords().size() != 3) state.SkipWithError("the preview did not fill its three rows");
        state.PauseTiming();
        delete hub;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WordPreviewLoadOnARealDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    settled(LanguageRegistry::ensureLoaded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
