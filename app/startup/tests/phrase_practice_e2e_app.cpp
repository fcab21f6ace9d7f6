// A test's own build of the App library: the whole App as the host loads it, plus a driver
// that starts "Practice phrases" from the library's exercise catalogue, chooses one focus in
// the plan dialog and speaks each phrase the screen prompts into the private PulseAudio's
// microphone (the WAV of that phrase, from E2E_PHRASES and E2E_WAVS), then finishes: the
// summary, then the session's debrief. Test-only code.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include "channels/binary_messenger.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/phrase_practice/phrase_practice_screen.hpp"
#include "startup/app_boot.hpp"
#include "startup/tests/layout_faults.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "widgets/exercises/exercise_catalog_page.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

namespace tarvello::app {
namespace {

class PhrasePracticeDriver final : public wholeapp::StepDriver {
  public:
    explicit PhrasePracticeDriver(QWidget* window) : StepDriver(window, QStringLiteral("phrases")) {
        window_->resize(1280, 860);
        const QStringList phrases = qEnvironmentVariable("E2E_PHRASES").split(QLatin1Char('|'));
        const QStringList wavs = qEnvironmentVariable("E2E_WAVS").split(QLatin1Char('|'));
        for (int i = 0; i < phrases.size() && i < wavs.size(); ++i) wavFor_.insert(phrases[i], wavs[i]);
        const QString focus = qEnvironmentVariable("E2E_FOCUS");
        add(
            "home", [this] { return shown("home-shell") && shown("nav-library") && active(); },
            [this] { click(shown("nav-library")); }, 90'000);
        add(
            "library", [this] { return shown("library-section-exercises"); },
            [this] { click(shown("library-section-exercises")); });
        add(
            "catalogue", [this] { return catalogueResolved() && shown("exercise-start-phrase.chunk"); },
            [this] {
                shoot("catalogue-1280");
                click(shown("exercise-start-phrase.chunk"));
            },
            60'000, 1000);
        add(
            "plan", [this] { return shown("phrase-plan-start") && shown("phrase-plan-mode-focus"); },
            [this] { click(shown("phrase-plan-mode-focus")); }, 20'000, 800);
        add(
            "focus", [this, focus] { return shown("phrase-plan-focus-" + focus); },
            [this, focus] {
                click(shown("phrase-plan-focus-" + focus));
                click(shown("phrase-plan-count-5"));
            },
            20'000, 300);
        add(
            "plan-chosen", [this] { return shown("phrase-plan-start"); },
            [this] {
                shoot("plan-1280");
                click(shown("phrase-plan-start"));
            },
            20'000, 600);
        for (int take = 0; take < 2; ++take) {
            const QString n = QString::number(take + 1);
            add(
                "prompt-" + n,
                [this, take] {
                    return screen() && screen()->currentIndex() == take && recordButton() &&
                           screen()->controller().phase() == PracticeRecordPhase::prompt;
                },
                [this, n, phrases] {
                    shoot("prompt" + n + "-1280");
                    prompted_ << screen()->controller().item()->text;
                    sizingPrompt_ = prompted_.last() == phrases.value(0);
                    if (sizingPrompt_)
                        window_->resize(390, 844);
                    else
                        click(recordButton());
                },
                30'000, 1500);
            // The run's first phrase (the one with a comma) prompted at a phone's and a desktop's
            // width: its stops and commas drawn against their words.
            const QList<QSize> promptSizes{{390, 844}, {1600, 900}, {1280, 860}};
            for (int i = 0; i < promptSizes.size(); ++i) {
                const QSize size = promptSizes[i];
                const bool last = i + 1 == promptSizes.size();
                const QSize next = last ? size : promptSizes[i + 1];
                add(
                    QStringLiteral("prompt-%1-%2").arg(size.width()).arg(n),
                    [this, size] { return !sizingPrompt_ || (window_->size() == size && recordButton()); },
                    [this, size, next, last] {
                        if (!sizingPrompt_) return;
                        if (last) {
                            sizingPrompt_ = false;
                            return click(recordButton());
                        }
                        marks_.append(QJsonObject{{"where", QStringLiteral("prompt-%1").arg(size.width())},
                                                  {"marks", punctuationGaps("phrase-live-karaoke")}});
                        shoot(QStringLiteral("prompt-%1").arg(size.width()));
                        window_->resize(next);
                    },
                    20'000, 300);
            }
            add(
                "recording-" + n,
                [this] {
                    return screen() && screen()->controller().phase() == PracticeRecordPhase::recording &&
                           levels_.flow(screen()->controller().recorder().amplitude());
                },
                [this] {
                    levels_.reset();
                    const QString wav = wavFor_.value(screen()->controller().item()->text);
                    speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"), wav});
                },
                30'000, 0);
            add(
                "karaoke-" + n, [this] { return screen() && screen()->controller().liveWordIndex() >= 2; },
                [this, n] { shoot("karaoke" + n + "-1280"); }, 60'000, 0);
            add(
                "result-" + n,
                [this] { return screen() && screen()->controller().phase() == PracticeRecordPhase::result; },
                [this, n] {
                    cursors_ << screen()->highestCursor();
                    // The number the take's result card shows.
                    auto* card = dynamic_cast<tarvello::viz::ScoreChip*>(shown("practice-score"));
                    cards_ << (card ? card->text() : QString());
                    shoot("result" + n + "-1280");
                    window_->resize(390, 844);
                },
                120'000, 1500);
            // The result at a phone's, the rail's and a desktop's width: nothing cut, overlapping
            // or past the edge; at the phone's the target IPA line stays inside the page's
            // insets and the coverage line is left out.
            const QList<QSize> sizes{{390, 844}, {650, 844}, {1600, 900}};
            for (int i = 0; i < sizes.size(); ++i) {
                const QSize size = sizes[i];
                const QSize next = i + 1 < sizes.size() ? sizes[i + 1] : QSize(1280, 860);
                add(
                    QStringLiteral("result-%1-%2").arg(size.width()).arg(n),
                    [this, size] { return window_->size() == size && shown("practice-next"); },
                    [this, n, size, next] {
                        for (const QString& f : wholeapp::layoutFaults(window_))
                            layoutFaults_ << QStringLiteral("result %1 at %2: ").arg(n).arg(size.width()) + f;
                        if (size.width() != 650) {
                            const QString where = QStringLiteral("result%1-%2").arg(n).arg(size.width());
                            marks_.append(QJsonObject{{"where", where},
                                                      {"text", screen()->controller().item()->text},
                                                      {"marks", punctuationGaps("phrase-transcript")},
                                                      {"dock", dockVerdicts()}});
                        }
                        if (size.width() == 390) {
                            if (QWidget* line = shown("practice-expected-ipa"))
                                narrowIpaRight_ << line->mapTo(window_, QPoint(line->width(), 0)).x();
                            narrowCoverage_ += shown("phrase-coverage") ? 1 : 0;
                        }
                        shoot(QStringLiteral("result%1-%2").arg(n).arg(size.width()));
                        window_->resize(next);
                    },
                    // A resize is laid out before the paint the step waits for.
                    20'000, 0);
            }
            add(
                "next-" + n, [this] { return window_->width() >= 1200 && shown("practice-next"); },
                [this, take] {
                    click(shown("practice-next"));
                    // The summary shows at once; the debrief replaces it once the session is closed.
                    if (take == 1 && screen() && screen()->summaryShown()) {
                        QCoreApplication::processEvents();  // laid out and shown
                        for (int i = 0; i < 5; ++i)
                            summaryRows_ += shown(QString("phrase-summary-row-%1").arg(i)) ? 1 : 0;
                        shoot("summary-1280");
                    }
                },
                20'000, 800);
        }
        add(
            "debrief", [this] { return shown("session-debrief"); },
            [this] {
                shoot("debrief-1280");
                window_->resize(390, 844);
            },
            60'000, 1500);
        add(
            "debrief-narrow", [this] { return window_->width() <= 400 && shown("session-debrief"); },
            [this] {
                shoot("debrief-390");
                finish({});
            },
            20'000, 1500);
    }

  private:
    void add(const QString& name, std::function<bool()> ready, std::function<void()> act,
             int timeoutMs = 20'000, int settleMs = 0) {
        steps_.append(Step{name, std::move(ready), std::move(act), timeoutMs, settleMs});
    }
    QJsonObject result() const override {
        QJsonArray cursors;
        for (int c : cursors_) cursors.append(c);
        return {{"prompted", QJsonArray::fromStringList(prompted_)},
                {"cursors", cursors},
                {"cards", QJsonArray::fromStringList(cards_)},
                {"summaryRows", summaryRows_},
                {"narrowIpaRight", QJsonArray::fromVariantList(narrowIpaRight_)},
                {"narrowCoverage", narrowCoverage_},
                {"layoutFaults", QJsonArray::fromStringList(layoutFaults_)},
                {"marks", marks_},
                {"items", screen() ? int(screen()->scores().size()) : -1}};
    }
    // Each shown word of the transcript `name` that ends in punctuation, with the space between
    // its last letter and the mark.
    QJsonArray punctuationGaps(const QString& name) const {
        QJsonArray out;
        auto* block = dynamic_cast<TranscriptBlock*>(shown(name));
        if (!block) return out;
        for (int i = 0; i < block->wordCount(); ++i)
            if (const double gap = block->punctuationGap(i); gap >= 0)
                out.append(QJsonObject{{"word", block->config().words.value(i).text}, {"gap", gap}});
        return out;
    }
    // The verdicts the take dock's shown waveform is coloured by, as the window paints them:
    // the bars' colours, each as red, amber or green, with the segments it was given.
    QJsonObject dockVerdicts() const {
        constexpr int kPaintedPixels = 6;
        QJsonObject out;
        QStringList kinds;
        QSet<QString> painted;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* w : top->findChildren<QWidget*>()) {
                // Not a QObject of its own: cast by its type.
                auto* wave = dynamic_cast<PracticeTakeWaveform*>(w);
                if (!wave || !wave->isVisible()) continue;
                for (const viz::PhoSeg& seg : wave->config().segments) {
                    const QString kind = seg.kind == viz::PhoSegKind::ok     ? QStringLiteral("ok")
                                         : seg.kind == viz::PhoSegKind::near ? QStringLiteral("near")
                                         : seg.kind == viz::PhoSegKind::off  ? QStringLiteral("off")
                                                                             : QStringLiteral("muted");
                    if (!kinds.contains(kind)) kinds << kind;
                }
                const QImage image = wave->grab().toImage();
                QHash<QString, int> counts;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor c = image.pixelColor(x, y);
                        if (c.hsvSaturation() < 90 || c.value() < 90) continue;
                        const int hue = c.hsvHue();
                        const QString family = hue < 20 || hue >= 340    ? QStringLiteral("red")
                                               : hue >= 30 && hue < 60   ? QStringLiteral("amber")
                                               : hue >= 120 && hue < 175 ? QStringLiteral("green")
                                                                         : QString();
                        // A word's bars at phone width are a few pixels each: one short slipped word
                        // paints 10 to 30 red pixels in a 294 px lane, a take without one paints none.
                        if (!family.isEmpty() && ++counts[family] == kPaintedPixels) painted.insert(family);
                    }
            }
        QStringList colours(painted.begin(), painted.end());
        colours.sort();
        out.insert("kinds", QJsonArray::fromStringList(kinds));
        out.insert("colours", QJsonArray::fromStringList(colours));
        return out;
    }
    PhrasePracticeScreen* screen() const {
        return dynamic_cast<PhrasePracticeScreen*>(shown("phrase-practice-screen"));
    }
    QAbstractButton* recordButton() const { return qobject_cast<QAbstractButton*>(shown("practice-record")); }
    QWidget* shown(const QString& name) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* w : top->findChildren<QWidget*>(name))
                if (w->isVisible()) return w;
        return nullptr;
    }
    void click(QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->click();
        else if (w)
            QTest::mouseClick(w, Qt::LeftButton);
    }
    bool catalogueResolved() const {
        auto* page = dynamic_cast<ExerciseCatalogPage*>(shown("exercise-catalog-page"));
        return page && page->isResolved();
    }
    bool active() const {
        if (QApplication::activeWindow() == window_->window()) return true;
        window_->window()->activateWindow();
        return false;
    }

    QHash<QString, QString> wavFor_;
    QStringList prompted_;
    QList<int> cursors_;
    QStringList cards_;  // by take: its result card's number
    int summaryRows_ = 0;
    QVariantList narrowIpaRight_;
    int narrowCoverage_ = 0;
    QStringList layoutFaults_;
    QJsonArray marks_;           // per prompt or result shown: its punctuation and its dock's verdicts
    bool sizingPrompt_ = false;  // the prompt shown is being shot at other widths
    QProcess speaker_;
    wholeapp::LevelsHeard<LevelStream> levels_;
};

}  // namespace
}  // namespace tarvello::app

extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    auto* channels = static_cast<tarvello::channels::BinaryMessenger*>(messenger);
    tarvello::app::startTarvelloApp(channels, content);
    auto* driver = new tarvello::app::PhrasePracticeDriver(content->window());
    driver->setParent(content->window());
    return 0;
}
