// What the exercise history costs: its first page (twenty word-practice sessions of the
// workspace, newest first) loaded from a real learner database holding 5,000 sessions and the
// window painted at 1100 by 800.
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/training_history/training_history_screen.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace tarvello::app;

namespace {

constexpr int kSessions = 5000;

template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// A guest whose database holds 5,000 sessions: four in five word practice of the French
// workspace, the rest drills and another workspace's.
struct World {
    tarvello::testsupport::ScopedDataHome dir;
    ActiveAccount account;
    World() {
        account.setKey("acct_history_bench");
        auto library = wait(ErrorLibrary::open(account, NotationServices{}));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kSessions; ++i) {
            NewExerciseSession s;
            s.kind = i % 5 == 4 ? "drill" : "word_practice";
            s.l2Code = "fr-FR";
            s.l1Code = "en";
            s.workspaceId = i % 10 == 3 ? "de-de" : "fr-fr";
            s.plannedCount = 6;
            s.startedAt = now.addSecs(-60 * i);
            s.words = {"maison", "jardin", "fenêtre", "porte", "chaise", "table"};
            const std::int64_t id = wait(library->startExerciseSession(s));
            wait(library->finalizeExerciseSession(6, id, ExerciseSessionStatus::completed,
                                                  s.startedAt.addSecs(90)));
        }
        wait(library->close());
    }
};

void BM_HistoryFirstPage(benchmark::State& state) {
    static World world;
    QWidget root;
    LocalizationScope texts{&root, AppLocale::fromTag(u"en")};
    tarvello::tokens::TvThemeScope::install(&root, tarvello::tokens::tvTheme());
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(1100, 800);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    root.show();
    QImage frame(1100, 800, QImage::Format_ARGB32_Premultiplied);
    TrainingScreensEnv env;
    env.openLibrary = [] { return ErrorLibrary::open(world.account, NotationServices{}); };
    for (auto _ : state) {
        auto* screen = new TrainingHistoryScreen(env, &root);
        column->addWidget(screen);
        screen->show();
        while (screen->loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        QPainter p(&frame);
        root.render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.bits());
        if (screen->rows().size() != 20) state.SkipWithError("not a full page");
        delete screen;
    }
}
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases close through this thread's event loop, so before the application goes:
    // the benchmark's world, a static, would otherwise wait for them after it, for ever.
    wait(AppDatabase::closeAllShared());
    return 0;
}
