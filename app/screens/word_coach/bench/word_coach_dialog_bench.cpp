// What opening the word coach on a stored take's word costs: 50 practice takes of the word are
// read from a real SQLite file through the error library, the dialog is built on them at
// 1600 × 900 and its first frame is painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "screens/word_coach/word_coach_dialog.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

namespace tarvello::app {
namespace {

// Waits by running the event loop, because work that is queued back to this thread could never
// finish if the thread simply blocked. A future with a value returns it, rethrowing a stored
// exception; for a void future the function only waits.
template <typename T>
T settle(QFuture<T> f) {
    while (!f.isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Builds the word in memory, with the same token and expected sounds as the rows stored below, so
// that the history lookup finds them.
WordCoachDataPtr storedWord() {
    auto w = std::make_shared<WordCoachData>();
    w->word = QStringLiteral("thought");
    w->expectedIpa = QStringLiteral("θ ɔː t");
    w->heardIpa = QStringLiteral("s ɔː t");
    w->language = QStringLiteral("en-US");
    w->captureId = 1;
    w->wordIndex = 2;
    w->score = 58;
    const QStringList sounds{"θ", "ɔː", "t"};
    // Only the first sound differs, with s heard for θ; the other two match.
    for (int i = 0; i < 3; ++i)
        w->phonemes.push_back(WordCoachPhoneme{sounds[i], i == 0 ? QStringLiteral("s") : sounds[i],
                                               i == 0 ? PhonemeKind::differ : PhonemeKind::match});
    return w;
}

void BM_WordCoachOpensOnAStoredWordWith50HistoryRows(benchmark::State& state) {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db = settle(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
    // The opener captures the shared pointer, so each call works on the database opened above and
    // keeps it alive.
    const ErrorLibraryHandleOpener open = [db] { return ErrorLibrary::openOn(db, {}); };
    // Even rows are failed and odd ones passed, with scores from 40 to 89. Each row is dated a
    // minute before the previous one, so the times are spread over about 49 minutes.
    for (int i = 0; i < 50; ++i) {
        WordRepairAttempt a;
        a.sessionId = "wc-bench#1#2";
        a.l2Code = "en-US";
        a.token = "thought";
        a.expectedIpa = "θ ɔː t";
        a.analyzedActualIpa = i % 2 ? "θ ɔː t" : "s ɔː t";
        a.score = 40 + i;
        a.status = i % 2 ? WordRepairStatus::passed : WordRepairStatus::failed;
        a.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * i);
        (void)settle(withErrorLibrary<WordRepairAttempt>(
            open, [a](ErrorLibrary& library) { return library.addRepairAttempt(a); }));
    }
    auto launch = std::make_shared<WordCoachLaunch>();
    // The word's texts are converted and captured by value, because the query may run after this
    // function has returned and its reference to the word is gone.
    launch->loadHistoryForWord = [open](const WordCoachData& w) {
        const std::string token = w.word.toStdString();
        const std::string expected = w.expectedIpa.toStdString();
        return withErrorLibrary<std::vector<WordRepairAttempt>>(open,
                                                                [token, expected](ErrorLibrary& library) {
                                                                    return library.queryRepairAttemptsForWord(
                                                                        "en-US", token, 50, expected);
                                                                })
            .then([](const std::vector<WordRepairAttempt>& attempts) {
                return WordCoachLaunch::History{attempts, {}};
            });
    };
    // The root, its texts, its theme and the frame are made once outside the loop, so their cost
    // is not part of the measured time.
    QWidget root;
    LocalizationScope texts(&root, AppLocale::fromTag(u"en"));
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    root.resize(1600, 900);
    QImage frame(1600, 900, QImage::Format_ARGB32_Premultiplied);
    const WordCoachDataPtr word = storedWord();
    std::size_t rows = 0;
    for (auto _ : state) {
        WordCoachDialogInputs in;
        in.data = word;
        // The history starts out empty on purpose for the wait below, which ends when the stored
        // rows have arrived. That wait has no time limit, so it relies on the rows written above.
        in.historyAttempts = std::vector<WordRepairAttempt>{};
        in.launch = launch;
        auto* dialog = new WordCoachDialog(std::move(in), &root);
        dialog->resize(1600, 900);
        while (dialog->historyAttempts().empty()) QApplication::processEvents(QEventLoop::AllEvents, 1);
        QPainter painter(&frame);
        dialog->render(&painter);
        painter.end();
        rows = dialog->historyAttempts().size();
        // The deletion happens inside the loop and is therefore timed too; it also keeps dialogs
        // from piling up under the root.
        delete dialog;
    }
    // Reports how many rows the last dialog held, so a run shows whether the time covers the whole
    // history.
    state.counters["rows"] = double(rows);
    (void)settle(AppDatabase::closeAllShared());
}
// The fixed count makes each run open the dialog 20 times instead of letting the library choose
// the number.
BENCHMARK(BM_WordCoachOpensOnAStoredWordWith50HistoryRows)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin while it is constructed;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fonts are loaded after the application exists, as Qt's font database needs it, and before
    // any dialog is laid out.
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
