// A test's own build of the App library: the whole App as the host loads it, plus a driver
// that opens a stand-in phrase screen in the running shell: the phrase, the record row and,
// once the take is scored, the phrase result, over the App's own phrase take controller,
// sentence recorder, engine transport and settings. The phrase screens of their own do not
// exist yet. The learner's speech is played into the private PulseAudio's microphone once the
// take records. Test-only code.
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QVBoxLayout>

#include "channels/binary_messenger.hpp"
#include "screens/home/routed_shell.hpp"
#include "services/settings/settings_store.hpp"
#include "startup/app_boot.hpp"
#include "startup/tests/whole_app_steps.hpp"
#include "tv_design_tokens/tv_text.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/phrase_take_controller.hpp"
#include "widgets/practice/practice_take_row.hpp"

namespace tarvello::app {
namespace {

const QString kPhrase = QStringLiteral("The grey dog runs to the park");
// Differs from kPhrase in one word only, so both have seven words and a word index means the same
// place in either.
const QString kOtherSpelling = QStringLiteral("The gray dog runs to the park");

// Members are initialised in declaration order: settings_, then controller_, whose options hold a
// callback on this screen, then the widgets pointers. That callback uses slot_ and result_, so it
// can only run after the constructor has set them.
class StandInPhraseScreen final : public QWidget {
  public:
    // The label and the result slot are built before the listener is attached, because changed()
    // writes to words_ without a null check.
    StandInPhraseScreen(channels::BinaryMessenger* messenger, SettingsStore* settings)
        : settings_(settings),
          controller_(
              QStringLiteral("en-US"), settings->micDeviceId.value(), settings->micDeviceName.value(),
              [settings] { return measuredSentenceScorer(QStringLiteral("en-US"), settings); },
              options(messenger)) {
        setObjectName("stand-in-phrase-screen");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        words_ = new QLabel(this);
        words_->setObjectName("stand-in-phrase-words");
        words_->setTextFormat(Qt::RichText);
        words_->setAlignment(Qt::AlignCenter);
        QFont f = words_->font();
        f.setPointSize(22);
        words_->setFont(f);
        column->addWidget(words_);
        // The result scrolls above the record row, as on a phrase screen.
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("stand-in-phrase-scroll");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        slot_ = new QVBoxLayout(content);
        slot_->setContentsMargins(0, 0, 0, 0);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
        column->addWidget(new PracticeTakeRow(controller_, {}, this));
        SentenceDrillItem item;
        item.id = QStringLiteral("stand-in-phrase");
        item.text = kPhrase;
        // Both spellings are passed as analysis targets, while item.text keeps the one spelling
        // that the label shows.
        item.analysisTargets = {kOtherSpelling, kPhrase};
        controller_.load(item);
        listening_ = controller_.listen([this] { changed(); });
        // Draws the phrase once by hand, so the label has its text before the controller reports
        // anything.
        changed();
    }

    PhraseTakeController& controller() { return controller_; }
    int highestCursor() const { return highest_; }
    PhraseTakeResult* result() const { return result_; }
    QString openedWord() const { return opened_; }

  private:
    // Runs while controller_ is still being constructed, so it may only store the callback and
    // must not read members declared after controller_.
    PhraseTakeOptions options(channels::BinaryMessenger* messenger) {
        PhraseTakeOptions o;
        o.recorderEnvironment.host = messenger;
        o.onTakeScored = [this](const SentenceDrillItem& item, const SentenceScore& score) {
            showResult(item, score);
            return QtFuture::makeReadyFuture();
        };
        return o;
    }
    // Runs on each notice from the controller. The highest index is kept apart from the live one,
    // so a cursor that falls back or is reset does not lose how far the take got.
    void changed() {
        highest_ = std::max(highest_, controller_.liveWordIndex());
        // The karaoke: the words reached so far in green.
        const QStringList words = kPhrase.split(QLatin1Char(' '));
        QStringList html;
        // A word is green when its position is below the live index: at 3, "The grey dog" is green
        // and "runs" is still plain. At 0 or below no word is green.
        for (int i = 0; i < words.size(); ++i)
            html << (i < controller_.liveWordIndex() ? QStringLiteral("<b style='color:#16D488'>%1</b>")
                                                     : QStringLiteral("<span>%1</span>"))
                        .arg(words[i]);
        words_->setText(html.join(QLatin1Char(' ')));
        // The phrase is hidden only in the result phase, and comes back when the controller leaves
        // it.
        words_->setVisible(controller_.phase() != PracticeRecordPhase::result);
    }
    // Can run more than once: each call replaces the result widget shown before with a new one for
    // the given score.
    void showResult(const SentenceDrillItem& item, const SentenceScore& score) {
        // deleteLater leaves the old widget alive until control is back in the event loop, so code
        // of that widget still on the call stack can finish.
        if (result_) result_->deleteLater();
        while (QLayoutItem* item = slot_->takeAt(0)) delete item;  // the old result goes by deleteLater
        PhraseTakeResultConfig c;
        c.item = item;
        c.score = score;
        c.languageCode = QStringLiteral("en-US");
        c.nativeLanguage = settings_->l1Language.value();
        c.showScore = true;
        c.settings = settings_;
        // Only notes the word, so the driver can report which one was asked for without a coach
        // being opened here.
        c.onOpenWordCoach = [this](const WordCoachDataPtr& d) { opened_ = d->word; };
        result_ = new PhraseTakeResult(std::move(c));
        slot_->addWidget(result_);
        // The stretch takes up the spare height and keeps the result at the top of the scroll
        // area.
        slot_->addStretch(1);
    }

    SettingsStore* settings_;
    PhraseTakeController controller_;
    QLabel* words_;
    QVBoxLayout* slot_;
    PhraseTakeResult* result_ = nullptr;
    int highest_ = 0;
    QString opened_;
    // Declared last, so it is destroyed first, before the controller and the members that
    // changed() uses.
    Subscription listening_;
};

// Queues named steps, each with a condition to wait for and an action to run. An action may rely
// on what its own condition has just checked, such as screen_ or a button being there, and the
// values it gathers go out through result().
class PhraseTakeDriver final : public wholeapp::StepDriver {
  public:
    PhraseTakeDriver(QWidget* window, channels::BinaryMessenger* messenger)
        : StepDriver(window, QStringLiteral("phrase")), messenger_(messenger) {
        window_->resize(1280, 860);
        // open() uses the navigator and its settings, so this step waits for both the navigator
        // and a visible home shell.
        steps_.append(
            Step{"home", [this] { return navigator() && shown("home-shell"); }, [this] { open(); }, 90'000});
        steps_.append(Step{"prompt",
                           [this] { return screen_ && screen_->isVisible() && button("practice-record"); },
                           [this] {
                               shoot("prompt-1280");
                               button("practice-record")->click();
                           },
                           30'000, 1200});
        // The recording phase alone is not enough: levels must also be flowing, or the first words
        // could be played before the microphone delivers sound.
        steps_.append(Step{"recording",
                           [this] {
                               return screen_ &&
                                      screen_->controller().phase() == PracticeRecordPhase::recording &&
                                      levels_.flow(screen_->controller().recorder().amplitude());
                           },
                           [this] {
                               levels_.reset();
                               // start() does not wait for the player, so the next steps can watch
                               // the cursor while the phrase is still being heard.
                               speaker_.start("paplay", {"--device", qEnvironmentVariable("E2E_SINK"),
                                                         qEnvironmentVariable("E2E_SPEECH_WAV")});
                           },
                           30'000, 0});
        // An index of 2 out of seven words catches the phrase part way, with some words green and
        // others not.
        steps_.append(Step{"live-cursor",
                           [this] { return screen_ && screen_->controller().liveWordIndex() >= 2; },
                           [this] { shoot("live-cursor-1280"); }, 60'000, 0});
        // Only the presence of the variable counts: an empty value or "0" also selects this
        // branch.
        if (qEnvironmentVariableIsSet("E2E_END_PULSE")) {
            // The sound server goes away half way through the phrase: the take ends, refused with
            // the one sentence that says why, and the App goes on.
            steps_.append(Step{"server-gone", [] { return true; },
                               [this] { QProcess::execute("pactl", {"exit"}); }, 10'000, 0});
            steps_.append(Step{
                "mic-lost",
                [this] { return screen_ && screen_->controller().phase() == PracticeRecordPhase::error; },
                [this] {
                    // What the record row shows.
                    for (TvText* text : childrenOfType<TvText>(screen_))
                        if (text->isVisible() && text->objectName().endsWith("-take-failure"))
                            failure_ = text->shownText();
                    shoot("mic-lost-1280");
                    // Called after failure_ is filled, as result() reports that field.
                    finish({});
                },
                60'000, 0});
            // Leaves out the steps below, which wait for a scored result that a refused take does
            // not give.
            return;
        }
        steps_.append(Step{"result",
                           [this] { return screen_ && screen_->result() && screen_->result()->isVisible(); },
                           [this] {
                               const SentenceScore& s = screen_->result()->shownScore();
                               // A missing score becomes -1, which the test's check for at least 0
                               // then rejects.
                               overall_ = s.overallScore.value_or(-1);
                               words_ = s.promptWordCount;
                               shoot("result-1280");
                               // The resize is asked for here and the next step waits for the
                               // width, so the narrow screenshot is not taken at the old size.
                               window_->resize(390, 844);
                           },
                           120'000, 1500});
        steps_.append(Step{"result-narrow", [this] { return window_->width() <= 400; },
                           [this] {
                               shoot("result-390");
                               window_->resize(1280, 860);
                               (void)navigator()->env()->settings->setFeedbackTolerance(
                                   FeedbackTolerance::strict);
                           },
                           20'000, 1500});
        steps_.append(Step{"strict", [this] { return window_->width() >= 1200; },
                           [this] {
                               shoot("result-strict-1280");
                               // The same take is read again, now under the tolerance set in the
                               // step before, for comparison with overall_.
                               strictOverall_ = screen_->result()->shownScore().overallScore.value_or(-1);
                               // Word indexes start at 0: The is 0, grey is 1 and dog is 2, the
                               // word the test expects.
                               screen_->result()->openWord(2);
                               finish({});
                           },
                           20'000, 1500});
    }

  private:
    // Also gives an answer when the screen was never opened or is gone: the cursor is then -1 and
    // the phase and opened word are empty.
    QJsonObject result() const override {
        return {
            {"highestCursor", screen_ ? screen_->highestCursor() : -1},
            {"phase", screen_ ? QString::fromLatin1(practiceRecordPhaseName(screen_->controller().phase()))
                              : QString()},
            {"overall", overall_},
            {"strictOverall", strictOverall_},
            {"words", words_},
            {"openedWord", screen_ ? screen_->openedWord() : QString()},
            {"failure", failure_}};
    }
    ShellNavigator* navigator() const { return window_ ? window_->findChild<ShellNavigator*>() : nullptr; }
    // Several widgets may share an object name, so hidden ones are passed over and the first
    // visible one is returned, or null.
    QWidget* shown(const char* name) const {
        for (QWidget* w : window_->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QAbstractButton* button(const char* key) const {
        if (!screen_) return nullptr;
        for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>(QString::fromLatin1(key)))
            if (b->isVisible()) return b;
        return nullptr;
    }
    void open() {
        screen_ = new StandInPhraseScreen(messenger_, navigator()->env()->settings);
        (void)navigator()->push(screen_);
    }

    channels::BinaryMessenger* messenger_;
    // A QPointer turns null when the screen is deleted, which is why the conditions test it each
    // time.
    QPointer<StandInPhraseScreen> screen_;
    // A member, because destroying a QProcess kills its program and would cut the speech short.
    QProcess speaker_;
    wholeapp::LevelsHeard<LevelStream> levels_;
    int overall_ = -1, strictOverall_ = -1, words_ = 0;
    QString failure_;
};

}  // namespace
}  // namespace tarvello::app

// C linkage and default visibility keep the symbol's name plain and exported, so it can be looked
// up by name in the loaded library.
extern "C" __attribute__((visibility("default"))) int tarvello_app_main(void* messenger, QWidget* content) {
    auto* channels = static_cast<tarvello::channels::BinaryMessenger*>(messenger);
    tarvello::app::startTarvelloApp(channels, content);
    auto* driver = new tarvello::app::PhraseTakeDriver(content->window(), channels);
    // The window now owns the driver and deletes it along with itself.
    driver->setParent(content->window());
    return 0;
}
