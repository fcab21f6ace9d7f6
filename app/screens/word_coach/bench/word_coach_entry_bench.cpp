// What the loads of opening the word coach with its history cost over a year of takes: 2,000
// free-speech takes of 50 words each (100,000 word rows) in a real SQLite file, the tapped word
// said in every take with its θ slipped. Timed from the call to the moment the dialog is shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "screens/word_coach/word_coach_entry.hpp"

namespace tarvello::app {
namespace {

// Runs the event loop until the future is done, at most about 1 ms of events a turn, so that
// replies delivered to this thread can arrive; a blocking wait would hold them up. A void future
// has no value to hand back.
template <typename T>
T settle(QFuture<T> f) {
    while (!f.isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 1);
    if constexpr (!std::is_void_v<T>) return f.result();
}

NotationServices quietServices() {
    NotationServices services;
    services.currentStamp = [](const std::string&) { return std::optional<std::string>(); };
    services.phonemize = [](const std::string&, const std::string&) {
        return QtFuture::makeReadyFuture(std::vector<std::string>{});
    };
    return services;
}

// Word i of a take is "word" plus (take + i) mod 400, so take 395 has word0 at i = 5; place 7 is
// the tapped "think", heard with s for θ. Only that slip gets a phoneme row.
std::string yearTakeJson(int take) {
    nlohmann::json words = nlohmann::json::array(), phones = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) {
        const bool think = i == 7;
        const std::string text = think ? "think" : "word" + std::to_string((take + i) % 400);
        words.push_back(
            {{"text", text}, {"expected_ipa", think ? "θɪŋk" : text}, {"actual_ipa", think ? "sɪŋk" : text}});
        if (think)
            phones.push_back(
                {{"word_index", i}, {"ipa", "θ"}, {"label", "likely_issue"}, {"score_0_100", 30}});
    }
    return nlohmann::json{{"words", words}, {"phoneme_alignments", phones}}.dump();
}

void BM_WordCoachHistoryLoadsOverAYearOfTakes(benchmark::State& state) {
    // /dev/shm is held in memory on Linux, which keeps the disk's speed out of the timings.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/tv-coach-bench-XXXXXX"));
    std::shared_ptr<AppDatabase> db = settle(AppDatabase::openAt(dir.filePath(AppDatabase::fileName())));
    const ErrorLibraryHandleOpener open = [db] { return ErrorLibrary::openOn(db, quietServices()); };
    std::shared_ptr<ErrorLibrary> library = settle(open());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<std::int64_t> last;
    for (int t = 0; t < 2000; ++t) {
        Capture c;
        c.title = "Take " + std::to_string(t);
        // 2,000 steps of 15,768 s make 31,536,000 s, which is 365 days.
        c.startedAt = now.addSecs(-static_cast<qint64>(t) * 15'768);  // a year, newest first
        c.durationS = 30;
        c.transcriptJson = yearTakeJson(t);
        c.captureMode = CaptureMode::freeSpeech;
        c.l1Code = "ru-RU";
        c.l2Code = "en-US";
        c.workspaceId = "ru-en";
        const Capture stored = settle(library->addCapture(c));
        settle(library->addWordOccurrencesForCapture(stored));
        // Take 0 is the newest, so this keeps the newest take's id, the one the word is opened
        // from.
        if (!last) last = stored.id;
    }
    settle(library->close());
    library.reset();

    WordCoachEntryEnv& env = wordCoachEntryEnv();
    env.openLibrary = open;
    QWidget view;
    QPointer<QWidget> dialog;
    std::size_t rows = 0;
    // Opening ends here with a bare widget, so building the real dialog is not timed. The closure
    // refers to this function's locals, which is why env is cleared before they go.
    env.show = [&](QWidget* context, WordCoachDialogInputs in) {
        rows = in.history ? in.history->size() : 0;
        dialog = new QWidget(context);
        return dialog.data();
    };
    auto word = std::make_shared<WordCoachData>();
    word->word = QStringLiteral("think");
    word->expectedIpa = QStringLiteral("θɪŋk");
    word->language = QStringLiteral("en-US");
    word->captureId = last;
    word->wordIndex = 7;
    word->phonemes = {WordCoachPhoneme{QStringLiteral("θ"), QStringLiteral("s"), PhonemeKind::differ}};
    const WordCoachLanguages languages{QStringLiteral("ru"), QStringLiteral("en-US"), QStringLiteral("en-US"),
                                       QStringLiteral("ru-en")};
    for (auto _ : state) {
        const QFuture<void> f =
            showWordCoachWithHistory(&view, word, languages, {.openedFromCaptureId = last});
        while (!dialog && !f.isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        // Deleting the widget nulls the QPointer, so the next round waits for a dialog of its own.
        delete dialog;
        settle(f);
        state.ResumeTiming();
    }
    state.counters["history_rows"] = static_cast<double>(rows);
    env = {};
    db.reset();
    settle(AppDatabase::closeAllShared());
}
// A fixed count spares the library its search for one, which would call the function, and so fill
// the database, several times.
BENCHMARK(BM_WordCoachHistoryLoadsOverAYearOfTakes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
