// Moving on to the next word of a session: from the verdict of one word to the painted prompt
// of the next (the frame budget is 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "l10n/localization.hpp"
#include "screens/word_practice/word_practice_session.hpp"
#include "tv_design_tokens/fonts.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

using namespace tarvello::app;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void nextWordPrompt(benchmark::State& state) {
    QWidget host;
    tarvello::tokens::TvThemeScope::install(&host,
                                            tarvello::tokens::tvTheme(tarvello::tokens::Brightness::light));
    new LocalizationScope(&host, AppLocale::fromTag(u"en"));
    host.resize(1000, 900);
    QImage image(1000, 900, QImage::Format_ARGB32_Premultiplied);
    FakeClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto recorder = std::make_shared<repair_testing::FakeTakeRecorder>();
        WordPracticeSessionConfig c;
        for (const char* w : {"water", "little", "bottle"}) {
            WordAggregate a;
            a.token = w;
            a.expectedIpa = "w ɔ t ɚ";
            c.items << WordPracticeItem::fromAggregate(a);
        }
        c.targetLanguage = QStringLiteral("en-US");
        c.recorder = recorder;
        c.clock = &clock;
        recorder->takes.push_back(repair_testing::takeOf("w ɔ t ɚ", "w ɔ t ɚ", 90, "/tmp/repair-bench.wav"));
        auto* screen = new WordPracticeSessionScreen(std::move(c), &host);
        screen->resize(host.size());
        screen->record();
        settle();
        screen->stopAndScore();
        settle();
        image.fill(Qt::transparent);
        state.ResumeTiming();
        screen->next();
        QPainter painter(&image);
        screen->render(&painter);
        painter.end();
        state.PauseTiming();
        delete screen;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(nextWordPrompt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvello::tokens::loadTvFonts(tarvello::tokens::tvFontFolders());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
