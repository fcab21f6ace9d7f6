// What showing a practised word's result costs: building the card of a 12-sound word with the
// card of its slipped sound open, the example controls and the learner's take as the footer,
// laying it out and painting it into a 1600 × 900 image (the take's envelope comes from the
// shared envelope cache, as it does once the take has been drawn anywhere).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/word_coach/bench/word_coach_bench_support.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_result.hpp"

namespace tarvello::app {
namespace {

void waitForEnvelope(PracticeTakeWaveform* take) {
    QDeadlineTimer deadline(5000);
    while (take->lane() && take->lane()->view().envelope.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_PracticeWordResultFirstPaint(benchmark::State& state) {
    bench::WordCoachBenchRoot root;
    QTemporaryDir dir;
    const QString take = testing::writeFile(dir.filePath("take.wav"), testing::toneWav(200, 900, 300));
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    const QList<WordCoachPhoneme> phonemes =
        bench::soundsWithOneSlip({"ɪ", "n", "t", "ɚ", "n", "æ", "ʃ", "ə", "n", "ə", "l", "i"}, 6);
    for (auto _ : state) {
        PracticeWordResult::Config c;
        c.word = QStringLiteral("international");
        c.expectedIpa = QStringLiteral("ɪ n t ɚ n æ ʃ ə n ə l i");
        c.heardIpa = QStringLiteral("ɪ n t ɚ n æ s ə n ə l i");
        c.languageCode = QStringLiteral("en-US");
        c.nativeLanguage = QStringLiteral("ru");
        c.profile = FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::balanced);
        c.onPlayExample = [] { return doneFuture(); };
        c.onPlaySlow = [] { return doneFuture(); };
        c.onPlayYours = [] { return doneFuture(); };
        c.score = 71;
        c.verdict = QStringLiteral("Keep going");
        c.phonemes = phonemes;
        auto* footer = new PracticeTakeWaveform({.audioPath = take, .label = c.word, .scored = true});
        c.footer = footer;
        auto* card = new PracticeWordResult(std::move(c), &root.widget);
        card->setGeometry(0, 0, 1600, 900);
        state.PauseTiming();
        waitForEnvelope(footer);
        state.ResumeTiming();
        image.fill(Qt::white);
        card->render(&image, QPoint(), QRegion(0, 0, 1600, 900), QWidget::RenderFlags());
        state.PauseTiming();
        delete card;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PracticeWordResultFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app
