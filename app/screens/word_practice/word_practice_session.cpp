/*
 * Runs a spoken drill over a list of words: each word is shown, recorded, scored and judged, and a
 * summary closes the session. Control moves by phase: setPhase stores the new phase and calls
 * rebuild, which makes the widgets anew from the members. A take passes from record to
 * stopAndScore to scored through asynchronous callbacks. These callbacks test the alive_ token to
 * learn whether the screen still exists, and generation_ to learn whether their take is still the
 * current one. Verdicts are kept in outcomes_, one slot per item, with index_ naming the current
 * one. finalizeOnce reports the results a single time, whether the session is finished, left or
 * destroyed.
 */
#include "screens/word_practice/word_practice_session.hpp"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

#include "data/content/sound_bank.hpp"
#include "engine/client/async.hpp"
#include "engine/scoring/ipa_text.hpp"
#include "engine/scoring/word_filter.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "l10n/localization.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/brand.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/practice_word_result.hpp"
#include "widgets/word_coach/word_example_audio.hpp"
#include "widgets/word_repair/single_word_repair_panel.hpp"
#include "widgets/word_repair/word_repair_rules.hpp"

namespace tarvello::app {

namespace {

// Fails a take whose recorder does not answer in time. stopAndScore catches it with all other
// errors, so the learner sees the general scoring message and not this text. The text spells out
// the limit that kStopLimitMs sets, so the two change together.
class StopTimedOut : public std::runtime_error {
  public:
    StopTimedOut() : std::runtime_error("the take was not analysed within 20 s") {}
};

// Turns an exception thrown by the call itself into a failed future, so callers handle early and
// late failures in one place through failureOf. An empty std::function ends up there too, because
// calling it throws.
template <typename T>
QFuture<T> guarded(const std::function<QFuture<T>()>& call) {
    try {
        return call();
    } catch (...) {
        return failedFuture<T>(std::current_exception());
    }
}

// Only the test trims: " ab " comes back with its spaces, while "  " gives nullopt.
std::optional<std::string> nonBlank(const std::string& s) {
    if (QString::fromStdString(s).trimmed().isEmpty()) return std::nullopt;
    return s;
}

// A microphone that grows and shrinks (0.9 to 1.15, 900 ms each way) while a take records.
class PulsingMic final : public QWidget {
  public:
    explicit PulsingMic(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("word-practice-recording"));
        setFixedSize(96, 96);
        // One tick every 33 ms is about 30 frames a second. The same 33 is added to phase_ on each
        // tick, so changing one without the other changes the speed of the pulse.
        timer_.setInterval(33);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // The remainder is kept on wrapping, so the cycle does not jump: 1782 + 33 = 1815
            // becomes 15.
            phase_ = (phase_ + 33) % 1800;
            update();
        });
        timer_.start();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // A triangle wave over the 1800 ms cycle: phase 450 gives t = 0.5 and scale 1.025, phase
        // 900 gives t = 1 and scale 1.15, and phase 1350 is back at 0.5.
        const double t = phase_ < 900 ? phase_ / 900.0 : (1800 - phase_) / 900.0;
        const double scale = 0.9 + 0.25 * t;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At the largest scale the disc is 72 * 1.15 = 82.8 pixels wide, which still fits the
        // fixed 96 pixel widget without clipping.
        const double d = 72 * scale;
        const QRectF disc((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(tokens::kTvBrand.dangerSoft));
        p.drawEllipse(disc);
        // A quarter of the diameter is taken off each side, so the glyph is half as wide as the
        // disc and grows and shrinks with it.
        paintPracticeGlyph(p, PracticeGlyph::mic, disc.adjusted(d / 4, d / 4, -d / 4, -d / 4),
                           QColor::fromRgba(tokens::kTvBrand.danger));
    }

  private:
    QTimer timer_;
    int phase_ = 0;
};

TvText* line(const QString& text, int size, int weight, ColorRole color, QWidget* parent,
             const QString& key = {}) {
    auto* t = new TvText({.text = text,
                          .style = tokens::TvTextStyle{tokens::kFamilyInter, double(size), weight},
                          .color = std::move(color),
                          .wrap = true,
                          .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                         parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

}  // namespace

// Decides whether a word is worth drilling: blank tokens, junk tokens and the function words of
// the target language are turned away. The token is trimmed first, so the filters see it without
// outer spaces.
bool isPracticeWordCandidate(const WordAggregate& word, const QString& targetLanguage) {
    const QString token = QString::fromStdString(word.token).trimmed();
    return !token.isEmpty() && !isJunkToken(token) && !isFunctionWordToken(token, targetLanguage);
}

// Compares the heard and expected sounds and keeps the expected ones that did not match as focus
// phonemes, in word order. A sound missed twice is listed twice. If either transcription is blank
// there is nothing to compare, and the item is returned with an empty focus list.
WordPracticeItem WordPracticeItem::fromAggregate(const WordAggregate& aggregate) {
    WordPracticeItem item{aggregate, {}};
    if (!nonBlank(aggregate.expectedIpa) || !nonBlank(aggregate.actualIpa)) return item;
    const PhonemeDiff diff = diffPhonemes(aggregate.actualIpa, aggregate.expectedIpa);
    for (const PhonemeToken& token : diff.expected) {
        if (token.kind == PhonemeKind::match) continue;
        const QString symbol = QString::fromStdString(token.symbol).trimmed();
        if (!symbol.isEmpty()) item.focusPhonemes << symbol;
    }
    return item;
}

// Gives the word without its punctuation, for display, prompts, audio keys and summary lookups.
// The raw aggregate.token is still what goes into the repair seed and personalKeys, so the two
// forms are not interchangeable.
QString WordPracticeItem::token() const {
    return QString::fromStdString(stripPracticeWordPunctuation(aggregate.token));
}

const char* wordPracticePhaseName(WordPracticePhase phase) {
    switch (phase) {
        case WordPracticePhase::prompt:
            return "prompt";
        case WordPracticePhase::starting:
            return "starting";
        case WordPracticePhase::recording:
            return "recording";
        case WordPracticePhase::analyzing:
            return "analyzing";
        case WordPracticePhase::result:
            return "result";
        case WordPracticePhase::error:
            return "error";
        case WordPracticePhase::summary:
            return "summary";
    }
    // Reached only if phase holds a value outside the enumerators. The switch has no default,
    // which lets a compiler warn when a new phase is left without a name.
    return "prompt";
}

// The expected IPA is part of the key, so two words spelled alike but pronounced differently get
// different keys. All three values go into one arg call, which fills the places in a single pass,
// so a "%2" inside a token is left as text.
QString wordPracticeExampleKey(const QString& targetLanguage, const QString& token,
                               const QString& expectedIpa) {
    return QStringLiteral("word-practice:%1:%2:%3").arg(targetLanguage, token, expectedIpa);
}

// Converts a step result into the general attempt record. The pass flag comes from the status text
// alone, so a high score with another status is not a pass. The payload gets an id or an audio
// path only when there is one, so a reader must allow for missing keys.
PracticeAttempt wordPracticeExerciseAttempt(const WordPracticeStepResult& r) {
    PracticeAttempt a;
    a.status = r.status;
    a.target = r.word;
    a.score = r.score;
    a.passed = r.status == QLatin1String("passed");
    a.scored = r.score.has_value();
    a.expectedIpa = r.expectedIpa;
    a.actualIpa = r.heardIpa;
    if (r.repairAttemptId) a.payload["repair_attempt_id"] = *r.repairAttemptId;
    if (!r.audioPath.trimmed().isEmpty()) a.payload["audio_path"] = r.audioPath.toStdString();
    return a;
}

// Hides a transcription too short to be the whole word. A token of more than two characters needs
// at least two phonemes: "cat" with only "k" gives an empty string, while "a" with a single vowel
// is shown.
QString wordPracticeDisplayedExpectedIpa(const QString& token, const QString& expectedIpa) {
    const QString ipa = expectedIpa.trimmed();
    if (token.trimmed().size() > 2 && countIpaPhonemes(ipa.toStdString()) < 2) return {};
    return ipa;
}

// Draws the first word at once but leaves its audio to a queued call. The clock is taken from
// config_, because the config parameter has already been moved from at that point.
WordPracticeSessionScreen::WordPracticeSessionScreen(WordPracticeSessionConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), clock_(config_.clock ? config_.clock : &Clock::system()) {
    setObjectName(QStringLiteral("word-practice-session"));
    // The start time in milliseconds is multiplied by 1000, so 1700000000123 gives
    // "practice-1700000000123000". The attempts stored by this screen carry this id.
    sessionId_ = QStringLiteral("practice-%1").arg(clock_->now().toMSecsSinceEpoch() * 1000);
    // One slot per item, empty until that item has a verdict. The size never changes afterwards,
    // so an item index is also a valid outcome index. With no items there is no slot at all, and
    // code that reads outcomes_[index_] must not be reached.
    outcomes_.resize(std::size_t(config_.items.size()));
    if (config_.makePlayer) {
        try {
            examplePlayer_ = config_.makePlayer();
            takePlayer_ = config_.makePlayer();
            phonemePlayer_ = config_.makePlayer();
        } catch (...) {
        }
        // The three players are kept together or not at all. If makePlayer throws or returns null
        // part way, those already made are disposed and all three pointers are cleared, and the
        // later null tests then leave the playback features out.
        if (!examplePlayer_ || !takePlayer_ || !phonemePlayer_) {
            for (auto* p : {&examplePlayer_, &takePlayer_, &phonemePlayer_}) {
                if (*p) (*p)->dispose();
                p->reset();
            }
        }
    }
    // Callbacks hold this weak token, not the screen. It expires when the alive_ member is
    // destroyed, and since they run in processContext() and may come after that, they have to test
    // it before touching a member.
    const std::weak_ptr<bool> alive = alive_;
    if (config_.loadSoundBank)
        whenDone<SoundBank>(guarded<SoundBank>(config_.loadSoundBank), processContext(),
                            [this, alive](QFuture<SoundBank> f) {
                                // A failed load is not reported: soundBank_ stays null and
                                // canPlayPhoneme answers false.
                                if (alive.expired() || failureOf(f)) return;
                                soundBank_ = std::make_shared<const SoundBank>(f.result());
                                // Single sounds can be played only from the result view, so no
                                // other phase needs redrawing when the bank arrives.
                                if (phase_ == WordPracticePhase::result) rebuild();
                            });
    // The redraw is put off to the next turn of the event loop, so the widgets are replaced after
    // the notifying call has returned and not in the middle of it. The token is tested again
    // because the screen may close in between.
    example_ = std::make_unique<WordExampleAudio>([this, alive] {
        QTimer::singleShot(0, this, [this, alive] {
            if (!alive.expired()) rebuild();
        });
    });
    example_->attach(config_.settings, [this, alive] {
        if (!alive.expired() && examplePlayer_) (void)examplePlayer_->stop();
    });
    if (config_.settings)
        toleranceSub_ = config_.settings->feedbackTolerance.listen([this](const FeedbackTolerance&) {
            // The verdict and the take follow the new tolerance; the take is not recorded again.
            if (takePlayer_) (void)takePlayer_->stop();
            if (phase_ == WordPracticePhase::result) rebuild();
        });
    interjections_ = std::make_unique<PracticeInterjectionHost>(
        PracticeInterjectionHost::Env{.playing = [this]() -> Notifier<bool>* {
                                          return examplePlayer_ ? &examplePlayer_->playing() : nullptr;
                                      },
                                      .rebuild = [this] { rebuild(); },
                                      .shown = [this] { return isVisible(); }});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (!alive.expired()) prepareOpened();
        },
        Qt::QueuedConnection);
}

// The order matters: results are reported first, while outcomes_ and config_ are intact, and
// phase_ is left alone so that busy() can still tell whether a take is in progress and must be
// cancelled.
WordPracticeSessionScreen::~WordPracticeSessionScreen() {
    *alive_ = false;
    // Does nothing if the session has already been finished or left through the scaffold.
    finalizeOnce(false);
    interjections_->disposeInterjectionHost();
    toleranceSub_ = {};
    if (example_) example_->dispose();
    disarmAutoStop();
    slowTimer_ = {};
    stopLimit_ = {};
    if (config_.recorder && busy()) (void)config_.recorder->cancel();
    // Players are disposed explicitly because pending playback callbacks may still share ownership
    // of them, so dropping these pointers alone might not end the sound.
    for (auto* p : {&examplePlayer_, &takePlayer_, &phonemePlayer_})
        if (*p) (*p)->dispose();
}

bool WordPracticeSessionScreen::busy() const {
    return phase_ == WordPracticePhase::starting || phase_ == WordPracticePhase::recording ||
           phase_ == WordPracticePhase::analyzing;
}

// Reads the tolerance afresh on each call. stopAndScore takes one copy for a whole take, while
// results and buildResult ask again, so a changed setting shows up in takes already recorded.
FeedbackDisplayProfile WordPracticeSessionScreen::profile() const {
    return FeedbackDisplayProfile::forLanguage(
        config_.targetLanguage.toStdString(),
        config_.settings ? config_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
}

// phase_ is stored before the pending interjection is retried, so busy() already describes the new
// phase, and the rebuild comes last so that it can draw what the retry brought up.
void WordPracticeSessionScreen::setPhase(WordPracticePhase phase) {
    phase_ = phase;
    interjections_->retryPendingInterjection(busy());
    rebuild();
}

// Prepares an item's example audio without playing it. The index is checked here, and a session
// without a player or a bad index is simply ignored.
void WordPracticeSessionScreen::prime(int i) {
    if (!examplePlayer_ || i < 0 || i >= config_.items.size()) return;
    const WordPracticeItem& it = config_.items[i];
    (void)example_->prime({config_.targetLanguage, examplePlayer_,
                           wordPracticeExampleKey(config_.targetLanguage, it.token(),
                                                  QString::fromStdString(it.aggregate.expectedIpa)),
                           config_.synthesizer, it.token()});
}

// Plays or prepares the example of the word just opened, then prepares the following one.
// autoplayedIndex_ remembers the word already played, so opening it again only primes it.
void WordPracticeSessionScreen::prepareOpened() {
    if (config_.items.isEmpty() || !examplePlayer_) return;
    const int i = index_;
    if (!config_.autoplayExample || autoplayedIndex_ == i) {
        prime(i);
    } else {
        autoplayedIndex_ = i;
        (void)playExample(false);
    }
    // Phase and index are tested after the call above, so the next word is primed only if this one
    // is still waiting at its prompt. On the last of three items, i + 1 is 3 and nothing is
    // primed.
    if (phase_ == WordPracticePhase::prompt && index_ == i && i + 1 < config_.items.size()) prime(i + 1);
}

// Hands the example player a function that stops the take player, so the example and the learner's
// own take need not sound together. That function owns its player through a shared pointer and
// does not need the screen.
QFuture<void> WordPracticeSessionScreen::playExample(bool slow) {
    if (!examplePlayer_ || !example_ || config_.items.isEmpty()) return doneFuture();
    const WordPracticeItem& it = item();
    const std::shared_ptr<HistoryAudioPlayer> take = takePlayer_;
    return example_->play(
        {config_.targetLanguage, examplePlayer_,
         wordPracticeExampleKey(config_.targetLanguage, it.token(),
                                QString::fromStdString(it.aggregate.expectedIpa)),
         config_.synthesizer, it.token()},
        [take] { return take ? guarded<void>([&] { return take->stop(); }) : doneFuture(); }, slow);
}

// True only when the current word has a verdict with phoneme data, the sound bank is loaded, the
// index is in range and the bank has assets for the expected sound. index_ must name an existing
// item, because its slot is read first.
bool WordPracticeSessionScreen::canPlayPhoneme(int index) const {
    const auto& o = outcomes_[std::size_t(index_)];
    if (!o || !o->takeData || !soundBank_ || index < 0 || index >= o->takeData->phonemes.size()) return false;
    const QStringList assets =
        soundBank_->assetSequenceFor(o->takeData->phonemes[index].expected,
                                     baseLanguageCode(config_.targetLanguage, QStringLiteral("en")));
    return !assets.isEmpty() && phonemePlayer_;
}

QFuture<void> WordPracticeSessionScreen::playPhoneme(int index) {
    // The conditions are checked again at the moment of playing, since a button may outlast the
    // state it was drawn from. This also guarantees that assets is not empty below.
    if (!canPlayPhoneme(index)) return doneFuture();
    const auto& o = outcomes_[std::size_t(index_)];
    const QStringList assets =
        soundBank_->assetSequenceFor(o->takeData->phonemes[index].expected,
                                     baseLanguageCode(config_.targetLanguage, QStringLiteral("en")));
    const std::shared_ptr<HistoryAudioPlayer> player = phonemePlayer_;
    return guarded<void>([&] {
        return assets.size() == 1 ? player->playAsset(assets.first()) : player->playAssetSequence(assets);
    });
}

// Asks the players to stop but does not wait for them: the returned future is already finished,
// and a stop that fails is ignored.
QFuture<void> WordPracticeSessionScreen::stopPlayers() {
    for (const auto& p : {examplePlayer_, takePlayer_, phonemePlayer_})
        if (p) (void)guarded<void>([&] { return p->stop(); });
    return doneFuture();
}

// Starts a take for the current word, from the prompt or again from a result. Without a recorder
// it goes straight to the error phase; a press while a take is starting, recording or being
// analysed is ignored. Recording begins only after the engine gate has passed.
void WordPracticeSessionScreen::record() {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (!config_.recorder) {
        error_ = t.practiceRecordUnavailable();
        return setPhase(WordPracticePhase::error);
    }
    if (busy()) return;
    const std::weak_ptr<bool> alive = alive_;
    const QFuture<bool> gate = config_.awaitEngine
                                   ? guarded<bool>([this] { return config_.awaitEngine(this); })
                                   : QtFuture::makeReadyFuture(true);
    whenDone<bool>(gate, processContext(), [this, alive](QFuture<bool> passed) {
        // If the gate fails or answers false, the phase stays as it was and no error is shown.
        if (alive.expired() || failureOf(passed) || !passed.result()) return;
        // The new number makes callbacks of earlier takes stale. The start callback below keeps
        // its own copy and compares it before changing the screen.
        const int g = ++generation_;
        error_.reset();
        (void)stopPlayers();
        setPhase(WordPracticePhase::starting);
        const std::shared_ptr<WordRepairTakeRecorder> recorder = config_.recorder;
        WordRepairPrompt prompt{WordRepairPromptKind::isolated, item().token().toStdString()};
        const QFuture<void> started = guarded<void>([&] { return recorder->start(prompt); });
        whenDone<void>(started, processContext(), [this, alive, recorder, g](QFuture<void> f) {
            const bool failed = failureOf(f) != nullptr;
            if (alive.expired()) {
                // The screen closed while the recorder was starting. The callback owns the
                // recorder through a shared pointer, so it can still cancel; otherwise the take
                // would go on with nobody to stop it.
                if (!failed) (void)recorder->cancel();
                return;
            }
            if (failed) {
                if (g != generation_) return;
                error_ = AppLocalizations::of(this).practiceMicError();
                return setPhase(WordPracticePhase::error);
            }
            // Stop can be pressed while the recorder is still starting. The generation and the
            // phase have then moved on, and this late start is cancelled instead of being shown as
            // a recording.
            if (g != generation_ || phase_ != WordPracticePhase::starting) {
                (void)recorder->cancel();
                return;
            }
            setPhase(WordPracticePhase::recording);
            // Armed after the phase has changed, because the auto-stop callback ignores a signal
            // that comes in any phase but recording.
            armAutoStop();
        });
    });
}

void WordPracticeSessionScreen::armAutoStop() {
    // Drops an earlier watcher first, so that one take never has two of them.
    disarmAutoStop();
    if (!config_.recorder) return;
    const std::weak_ptr<bool> alive = alive_;
    disarm_ = armPracticeAutoStop(
        config_.recorder->amplitude(), config_.autoStop,
        [this, alive] {
            if (alive.expired() || phase_ != WordPracticePhase::recording) return;
            disarmAutoStop();
            stopAndScore();
        },
        *clock_);
}

void WordPracticeSessionScreen::disarmAutoStop() {
    // The member is emptied before the function runs, so a nested or repeated call finds nothing
    // and each watcher is disarmed once.
    if (auto disarm = std::exchange(disarm_, nullptr)) disarm();
}

// Ends the recording and scores it. Two timers run beside the wait: the first only reveals a slow
// notice with a cancel button, the second fails the take. The answer then goes to scored, or to
// failScoring on an error or a silent take.
void WordPracticeSessionScreen::stopAndScore() {
    if (!config_.recorder) return;
    disarmAutoStop();
    // Makes a start callback that is still pending stale, and gives this take the number that its
    // slow notice, failure and verdict are checked against.
    const int g = ++generation_;
    slowTimer_ = {};
    slow_ = false;
    setPhase(WordPracticePhase::analyzing);
    const std::weak_ptr<bool> alive = alive_;
    slowTimer_ = clock_->startTimer(kSlowScoringMs, [this, alive, g] {
        if (alive.expired() || phase_ != WordPracticePhase::analyzing || g != generation_) return;
        slow_ = true;
        rebuild();
    });
    // The profile and the item are copied before the wait, so one take is scored by one set of
    // rules even if the tolerance changes meanwhile.
    const FeedbackDisplayProfile prof = profile();
    const WordPracticeItem it = item();
    const WordRepairPrompt prompt{WordRepairPromptKind::isolated, it.token().toStdString()};
    WordRepairSeed seed;
    seed.word = it.aggregate.token;
    seed.expectedIpa = it.aggregate.expectedIpa;
    seed.l2Code = config_.targetLanguage.toStdString();
    seed.l1Code = config_.nativeLanguage.toStdString();
    seed.entryPoint = WordRepairEntryPoint::errorsWord;
    seed.actualIpaBefore = nonBlank(it.aggregate.actualIpa);
    // The sounds missed earlier go to the scorer with the prompt, so it knows which ones this
    // repetition is about.
    for (const QString& p : it.focusPhonemes) seed.missedPhonemes.push_back(p.toStdString());
    if (config_.workspaceId) seed.workspaceId = config_.workspaceId->toStdString();

    // The stop answers within 20 s on the screen's clock, or the step fails.
    Completer<WordAttemptAnalysis> limited;
    // The subscription is shared with the callback below, which holds it after this function
    // returns. The limit therefore stays armed until the recorder answers and is then dropped by
    // reset.
    auto limit = std::make_shared<Subscription>(
        clock_->startTimer(kStopLimitMs, [limited] { limited.fail(StopTimedOut()); }));
    const std::shared_ptr<WordRepairTakeRecorder> recorder = config_.recorder;
    whenDone<WordAttemptAnalysis>(guarded<WordAttemptAnalysis>([&] { return recorder->stop(); }),
                                  processContext(), [limited, limit](QFuture<WordAttemptAnalysis> f) {
                                      limit->reset();
                                      if (std::exception_ptr e = failureOf(f)) return limited.fail(e);
                                      limited.complete(f.result());
                                  });
    // Scorer and language are copied into the callback because it uses them before it checks that
    // the screen still exists.
    const WordRepairScorer scorer = config_.scorer;
    const QString language = config_.targetLanguage;
    whenDone<WordAttemptAnalysis>(
        limited.future(), processContext(),
        [this, alive, g, prof, prompt, seed, scorer, language](QFuture<WordAttemptAnalysis> f) {
            WordAttemptAnalysis analysis;
            WordRepairScore score;
            try {
                if (std::exception_ptr e = failureOf(f)) std::rethrow_exception(e);
                analysis = f.result();
                score = scorer.scoreAnalysis(
                    analysis, wordRepairScoringPolicyForProfile(prof, language.toStdString()), prompt, seed);
            } catch (...) {
                // A recorder failure, the time limit and an exception from the scorer all end here
                // and give the learner the same message.
                if (alive.expired()) return;
                return failScoring(g);
            }
            // A take the microphone or the engine heard no speech in is neither scored nor
            // stored, and its file goes with it: the learner is told so and records the word again.
            if (analysis.quality == RecordingQuality::silent) {
                // Comes before the alive test, so the file of a silent take is removed even if the
                // screen has closed in the meantime.
                if (!analysis.audioPath.empty()) QFile::remove(QString::fromStdString(analysis.audioPath));
                if (alive.expired()) return;
                return failScoring(g, AppLocalizations::of(this).noSoundTitle());
            }
            if (alive.expired()) {
                // Still stored: the learner said the word.
                return;
            }
            scored(g, analysis, score, prof);
        });
}

// Shows the error phase for a failed take. A stale generation is ignored, so a take that was
// cancelled or replaced cannot put an error over what the learner is doing now. Without a message
// the general scoring error is used.
void WordPracticeSessionScreen::failScoring(int g, const std::optional<QString>& message) {
    if (g != generation_) return;
    slowTimer_ = {};
    slow_ = false;
    error_ = message.value_or(AppLocalizations::of(this).practiceScoreError());
    setPhase(WordPracticePhase::error);
}

// Writes one log entry per scored take. The scores are keyed by IPA symbol, so a sound that occurs
// twice keeps its last score: 40 and then 80 is logged as 80. Sounds that could not be scored are
// counted by reason, with "unknown" where none was given.
void WordPracticeSessionScreen::logTake(const WordAttemptAnalysis& analysis) {
    CaptureLog& log = config_.log ? *config_.log : CaptureLog::instance();
    QVariantMap scores;
    std::map<QString, int> unscored;
    for (const PhonemeAlignment& p : analysis.phonemes) {
        if (p.score) scores.insert(p.ipa, *p.score);
        if (!p.scoreable) ++unscored[p.reason ? *p.reason : QStringLiteral("unknown")];
    }
    // Only the file name of the audio is logged: section with -1 takes the part after the last
    // slash, so "a/b/take.wav" gives "take.wav". The word comes from item(), so this must run
    // while index_ still points at the recorded word.
    CaptureLogData fields{
        {QStringLiteral("word"), item().token()},
        {QStringLiteral("word_score"), analysis.score ? QVariant(*analysis.score) : QVariant()},
        {QStringLiteral("audio"), QString::fromStdString(analysis.audioPath).section(QLatin1Char('/'), -1)},
        {QStringLiteral("scores"), scores}};
    // The field is left out when nothing was unscored, so a reader must treat its absence as zero.
    if (!unscored.empty()) {
        QVariantMap reasons;
        for (const auto& [reason, n] : unscored) reasons.insert(reason, n);
        fields.push_back({QStringLiteral("unscored_reasons"), reasons});
    }
    log.log(QStringLiteral("practice.take"), fields);
}

// Turns an analysis and its score into the outcome of the current word, logs it, has it saved and
// then shows it. The verdict appears only after the save has answered, because the stored attempt
// is part of the outcome.
void WordPracticeSessionScreen::scored(int g, const WordAttemptAnalysis& analysis,
                                       const WordRepairScore& score, const FeedbackDisplayProfile& prof) {
    // The position is remembered because saving takes time, and the learner may have moved to
    // another word when the answer comes.
    const int at = index_;
    const WordPracticeItem it = item();
    WordPracticeOutcome outcome;
    outcome.status = score.status;
    // An unscored take keeps an empty score, so no number from the scorer can be shown or averaged
    // as if it were real.
    if (score.status != WordRepairStatus::unscored) outcome.score = score.score;
    outcome.heardIpa = QString::fromStdString(score.heardIpa.value_or(std::string()));
    outcome.audioPath = QString::fromStdString(analysis.audioPath);
    outcome.recognized = analysis.recognized();
    outcome.quality = analysis.quality;
    // Without phonemes there is no takeData, and the result view falls back to the plain score and
    // the heard IPA kept in the outcome.
    if (!analysis.phonemes.isEmpty()) {
        RepairTakeOptions options;
        options.engineExpectedIpa =
            analysis.expectedIpa ? std::optional<QString>(QString::fromStdString(*analysis.expectedIpa))
                                 : std::nullopt;
        options.recordingQuality = analysis.quality;
        const WordCoachDataPtr data = wordCoachDataForRepairTake(
            QString::fromStdString(analysis.heardIpa.value_or(std::string())).trimmed(), analysis.phonemes,
            QString::fromStdString(it.aggregate.expectedIpa), config_.nativeLanguage, analysis.score,
            config_.targetLanguage, outcome.audioPath, it.token(), options);
        // These are the thresholds in force when the take was scored. buildResult and results
        // apply the current ones again on a copy, so the stored data need not change with the
        // setting.
        if (data)
            outcome.takeData = data->withScoreThresholds(prof.thresholds, prof.scoringNearEquivalence(),
                                                         prof.contrastsLength);
    }
    logTake(analysis);
    WordRepairSeed seed;
    seed.word = it.aggregate.token;
    seed.expectedIpa = it.aggregate.expectedIpa;
    seed.l2Code = config_.targetLanguage.toStdString();
    seed.l1Code = config_.nativeLanguage.toStdString();
    seed.entryPoint = WordRepairEntryPoint::errorsWord;
    seed.actualIpaBefore = nonBlank(it.aggregate.actualIpa);
    if (config_.workspaceId) seed.workspaceId = config_.workspaceId->toStdString();
    // The attempt as it stands before storage, stamped in UTC. It is also the fallback when no
    // saveAttempt is configured or when saving fails.
    const WordRepairAttempt unsaved = repairAttemptFromScore(
        seed, sessionId_.toStdString(), {WordRepairPromptKind::isolated, it.token().toStdString()}, score,
        analysis, clock_->now().toUTC());
    const std::weak_ptr<bool> alive = alive_;
    const QFuture<WordRepairAttempt> saved =
        config_.saveAttempt ? guarded<WordRepairAttempt>([&] { return config_.saveAttempt(unsaved); })
                            : QtFuture::makeReadyFuture(unsaved);
    whenDone<WordRepairAttempt>(saved, processContext(),
                                [this, alive, g, at, outcome, unsaved](QFuture<WordRepairAttempt> f) mutable {
                                    // A failed save does not cost the learner the verdict: the
                                    // unsaved attempt takes its place and the result is shown as
                                    // usual.
                                    outcome.attempt = failureOf(f) ? unsaved : f.result();
                                    if (alive.expired()) return;
                                    slowTimer_ = {};
                                    // A take scored after the learner cancelled is stored, not shown.
                                    if (g != generation_ || index_ != at) return;
                                    // A repeated word overwrites its earlier outcome, so the last
                                    // scored take is the one that counts.
                                    outcomes_[std::size_t(at)] = outcome;
                                    slow_ = false;
                                    setPhase(WordPracticePhase::result);
                                    QList<bool> passes;
                                    // Collects the unbroken run of verdicts from the first word
                                    // and stops at the first empty slot. Passed, failed, empty,
                                    // passed gives true, false. An unscored word counts as not
                                    // passed.
                                    for (const auto& o : outcomes_) {
                                        if (!o) break;
                                        passes << (o->status == WordRepairStatus::passed);
                                    }
                                    interjections_->considerInterjection(passes, busy(),
                                                                         int(config_.items.size()));
                                    autoplayTake(outcome.audioPath);
                                });
}

// The stored setting wins over the configured flag, which matters only when there is no settings
// store. The last path is remembered, so the same take is not started twice, and a playback error
// is ignored.
void WordPracticeSessionScreen::autoplayTake(const QString& path) {
    const bool on = config_.settings ? config_.settings->practiceAutoplayMine.value() : config_.autoplayMine;
    if (!on || !takePlayer_ || path.isEmpty() || path == autoplayedPath_) return;
    autoplayedPath_ = path;
    const std::shared_ptr<HistoryAudioPlayer> player = takePlayer_;
    (void)guarded<void>([&] { return player->play(path); });
}

// Gives up waiting for a verdict. The raised generation keeps a late answer off the screen. The
// learner returns to the earlier verdict if this word has one, and to the prompt otherwise.
void WordPracticeSessionScreen::cancelScoring() {
    slowTimer_ = {};
    ++generation_;
    if (config_.recorder) (void)config_.recorder->cancel();
    slow_ = false;
    setPhase(outcomes_[std::size_t(index_)] ? WordPracticePhase::result : WordPracticePhase::prompt);
}

// Goes back to the prompt without starting the microphone; the learner presses record again from
// there.
void WordPracticeSessionScreen::retryAfterError() {
    error_.reset();
    setPhase(WordPracticePhase::prompt);
}

// Moves on from a verdict, from an error or by skipping. A word left without a verdict keeps its
// empty slot and so does not count as done.
void WordPracticeSessionScreen::next() {
    interjections_->dropPendingInterjection();
    (void)stopPlayers();
    if (!isLast()) {
        ++index_;
        error_.reset();
        example_->invalidate();
        // The prompt phase has to be set before prepareOpened, which primes the following word
        // only in that phase.
        setPhase(WordPracticePhase::prompt);
        prepareOpened();
        return;
    }
    // The summary goes up before the finish call is made, so it does not wait for the rewards.
    // setRewards draws them in when they arrive.
    setPhase(WordPracticePhase::summary);
    finalizeOnce(true);
}

// Reports the session once: through finish when the last word is done, or through
// finalizeOnDispose when the learner leaves early. Leaving is followed by the destructor, which
// calls this again and is turned away by the flag.
void WordPracticeSessionScreen::finalizeOnce(bool finishing) {
    if (finalized_) return;
    // Set before any callback runs, so a callback that closes the screen cannot cause a second
    // report.
    finalized_ = true;
    const int done = doneCount();
    // A session without items counts as complete, since 0 equals 0.
    const bool all = done == config_.items.size();
    const std::vector<WordPracticeStepResult> steps = results();
    if (!finishing) {
        if (config_.finalizeOnDispose) config_.finalizeOnDispose(done, all, steps);
        return;
    }
    if (!config_.finish) return;
    const std::weak_ptr<bool> alive = alive_;
    whenDone<std::vector<PracticeReward>>(
        guarded<std::vector<PracticeReward>>([&] { return config_.finish(done, all, steps); }),
        processContext(), [this, alive](QFuture<std::vector<PracticeReward>> f) {
            if (alive.expired() || failureOf(f)) return;
            setRewards(f.result());
        });
}

void WordPracticeSessionScreen::setRewards(std::vector<PracticeReward> rewards) {
    // Equal rewards are dropped early, which spares the summary a needless redraw.
    if (rewards == rewards_) return;
    rewards_ = std::move(rewards);
    if (phase_ == WordPracticePhase::summary) rebuild();
}

// Counts the words that have any verdict, including unscored ones, and not just those that passed.
int WordPracticeSessionScreen::doneCount() const {
    return int(
        std::count_if(outcomes_.begin(), outcomes_.end(), [](const auto& o) { return o.has_value(); }));
}

// Lists the words that have a verdict, in item order. Words without one are left out, so with
// three items and the second skipped there are two entries, and positions here do not match item
// indices.
std::vector<WordPracticeStepResult> WordPracticeSessionScreen::results() const {
    const FeedbackDisplayProfile prof = profile();
    std::vector<WordPracticeStepResult> out;
    for (qsizetype i = 0; i < config_.items.size(); ++i) {
        const auto& o = outcomes_[std::size_t(i)];
        if (!o) continue;
        const WordPracticeItem& it = config_.items[i];
        WordPracticeStepResult r;
        r.word = it.token();
        // The length is passed explicitly, so the conversion does not depend on a terminating null
        // in the wire text.
        r.status = QString::fromUtf8(wireText(o->status).data(), qsizetype(wireText(o->status).size()));
        r.score = o->score;
        // Scored again with the current tolerance for display, while r.score keeps the number
        // given when the take was made. Without phoneme data both are the same.
        std::optional<int> takeScore;
        if (o->takeData)
            takeScore = o->takeData
                            ->withScoreThresholds(prof.thresholds, prof.scoringNearEquivalence(),
                                                  prof.contrastsLength)
                            ->score;
        r.displayScore = takeScore ? takeScore : o->score;
        // Only a failed word can be near, and it needs a displayed score of at least
        // wordNearScore. A missing score counts as 0.
        r.near = o->status == WordRepairStatus::failed &&
                 r.displayScore.value_or(0) >= prof.thresholds.wordNearScore;
        r.expectedIpa = QString::fromStdString(it.aggregate.expectedIpa);
        r.heardIpa = o->heardIpa;
        r.repairAttemptId = o->attempt.id;
        // The path in the saved attempt is preferred, and the recorder's own path is used only
        // when the attempt has none.
        r.audioPath = o->attempt.audioPath ? QString::fromStdString(*o->attempt.audioPath) : o->audioPath;
        out.push_back(r);
    }
    return out;
}

// The outcome is passed as a pointer into outcomes_, or as null for a word without a verdict. It
// is valid only while that slot is left alone, so it should not be kept.
void WordPracticeSessionScreen::openSummaryWord(int i) {
    if (i < 0 || i >= config_.items.size() || !config_.openSummaryWord) return;
    const auto& o = outcomes_[std::size_t(i)];
    config_.openSummaryWord(this, config_.items[i], o ? &*o : nullptr);
}

std::function<void()> WordPracticeSessionScreen::voiceSettings() {
    if (!config_.openVoiceSettings) return {};
    return [this] { config_.openVoiceSettings(this); };
}

// Returns null when toggling is not configured or the word has no expected IPA, so callers must
// allow for a missing widget. The item is copied into the handler, which therefore still refers to
// this word if index_ moves on.
QWidget* WordPracticeSessionScreen::personalToggle(QWidget* parent) {
    if (!config_.togglePersonal || !nonBlank(item().aggregate.expectedIpa)) return nullptr;
    const WordPracticeItem it = item();
    const std::weak_ptr<bool> alive = alive_;
    return new PersonalTrainingToggle({.enabled = config_.personalKeys.count(it.aggregate.token) > 0,
                                       .onChanged =
                                           [this, alive, it](bool on) {
                                               if (alive.expired()) return doneFuture();
                                               QFuture<void> stored = config_.togglePersonal(it, on);
                                               // The local set changes at once, without waiting for
                                               // the store, so a rebuild in the meantime already
                                               // shows the new state. It is keyed by the raw token,
                                               // the same form the enabled test above looks up.
                                               if (on)
                                                   config_.personalKeys.insert(it.aggregate.token);
                                               else
                                                   config_.personalKeys.erase(it.aggregate.token);
                                               return stored;
                                           },
                                       // The step has room for the labelled form: the word's state in words.
                                       .labelled = true,
                                       .word = it.token(),
                                       .buttonKey = QStringLiteral("word-practice-my-words-toggle")},
                                      parent);
}

// Makes the body, dock and footer anew for the current phase and hands them to the scaffold.
// Whatever must survive a redraw has to live in a member or in the settings, not in a widget.
void WordPracticeSessionScreen::rebuild() {
    if (!scaffold_) return;
    ++rebuilds_;
    const AppLocalizations& t = AppLocalizations::of(this);
    const bool summary = phase_ == WordPracticePhase::summary;
    const int total = int(config_.items.size());
    PracticeSessionScaffold::Config c;
    c.title = t.practiceSessionTitle();
    // index_ starts from zero, so the first of five words is shown as 1 of 5.
    c.eyebrow = summary ? t.practiceSummaryTitle() : t.practiceSessionProgress(index_ + 1, total);
    c.total = total;
    c.current = index_;
    c.showProgress = !summary;
    c.hasWork = total > 0;
    c.finished = summary;
    c.leaveBody = t.practiceLeaveBodyKept();
    // The books are written while the session host still stands.
    c.onLeave = [this] {
        // The recorder is cancelled first, since no take can be shown after leaving. The results
        // are reported next, and the destructor's own report then does nothing.
        if (config_.recorder && busy()) (void)config_.recorder->cancel();
        finalizeOnce(false);
    };
    // Leaving on the last word's verdict finishes the session.
    if (phase_ == WordPracticePhase::result && isLast()) c.finishOnClose = [this] { next(); };
    c.maxContentWidth = 720;
    c.scrollBody = true;
    c.centerBody = !summary && phase_ != WordPracticePhase::result;
    c.settings = config_.settings;
    c.titleKey = QStringLiteral("word-practice-title");
    // An empty session gets a blank body, because the other builders read the current item and its
    // outcome slot, and neither exists here.
    if (total == 0) {
        c.body = new QWidget(this);
    } else if (summary) {
        c.body = buildSummary();
    } else {
        c.body = phase_ == WordPracticePhase::result ? buildResult() : buildWordStep();
        c.dock = buildDock();
        c.interjection = interjections_->interjectionToast(this, clock_);
    }
    c.footer = buildFooter();
    scaffold_->setConfig(std::move(c));
}

// Draws the word for every phase before a verdict, including the error. The header, the personal
// toggle and the example controls are shared, and only the part below them depends on the phase.
QWidget* WordPracticeSessionScreen::buildWordStep() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordPracticeItem& it = item();
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("word-practice-step"));
    box->setMaximumWidth(560);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(16);
    column->addWidget(new PracticeWordHeader(
        {.word = it.token(),
         .targetIpa =
             wordPracticeDisplayedExpectedIpa(it.token(), QString::fromStdString(it.aggregate.expectedIpa)),
         .locale = config_.targetLanguage,
         .recordingQuality = RecordingQuality::ok,
         .contentKey = QStringLiteral("word-practice-word"),
         .showStress = true,
         .settings = config_.settings},
        box));
    if (QWidget* toggle = personalToggle(box)) column->addWidget(toggle, 0, Qt::AlignHCenter);
    if (examplePlayer_) {
        PracticeExampleControls::Config ec;
        ec.compact = true;
        ec.languageCode = config_.targetLanguage;
        ec.onPlayExample = [this] { return playExample(false); };
        ec.onPlaySlow = [this] { return playExample(true); };
        ec.onOpenVoiceSettings = voiceSettings();
        ec.showVoiceChip = true;
        ec.voice = example_->voice();
        ec.examplePreparing = &example_->preparing();
        ec.targetPlaying = &examplePlayer_->playing();
        ec.playbackPosition = &examplePlayer_->position();
        // Examples cannot be started from here while a take is starting, recording or being
        // analysed.
        ec.enabled = !busy();
        ec.exampleSemanticKey = wordPracticeExampleKey(config_.targetLanguage, it.token(),
                                                       QString::fromStdString(it.aggregate.expectedIpa));
        ec.settings = config_.settings;
        column->addWidget(new PracticeExampleControls(std::move(ec), box));
    }
    // A missing recorder is treated like an error even at the prompt, so the learner sees the
    // reason without pressing record first. buildFooter matches this by offering only the way
    // onward.
    if (phase_ == WordPracticePhase::error || !config_.recorder) {
        const QString message = error_              ? *error_
                                : !config_.recorder ? t.practiceRecordUnavailable()
                                                    : t.practiceScoreError();
        column->addWidget(line(message, 15, 600, fixedColor(tokens::kTvBrand.danger), box,
                               QStringLiteral("word-practice-error")));
        return box;
    }
    switch (phase_) {
        case WordPracticePhase::prompt:
            column->addWidget(line(t.practicePromptHint(), 14, 500, onSurfaceVariant(), box,
                                   QStringLiteral("word-practice-hint")));
            break;
        case WordPracticePhase::recording:
            column->addWidget(new PulsingMic(box), 0, Qt::AlignHCenter);
            break;
        case WordPracticePhase::analyzing: {
            column->addWidget(line(t.practiceAnalyzing(), 15, 600, onSurfaceVariant(), box,
                                   QStringLiteral("word-practice-analyzing")));
            // buildFooter shows nothing while analysing, so once the slow notice is up this button
            // is the step's way to stop waiting.
            if (slow_) {
                column->addWidget(line(t.practiceScoringSlow(), 14, 500, onSurfaceVariant(), box,
                                       QStringLiteral("word-practice-slow")));
                column->addWidget(new TvButton({.onPressed = [this] { cancelScoring(); },
                                                .label = t.commonCancel(),
                                                .kind = TvButtonKind::outline,
                                                .shrinkWrap = true,
                                                .key = QStringLiteral("word-practice-cancel-scoring")},
                                               box),
                                  0, Qt::AlignHCenter);
            }
            break;
        }
        // The starting phase adds nothing here; its state is shown by the record controls in the
        // footer.
        default:
            break;
    }
    return box;
}

// Draws the verdict of the current word from its stored outcome. The phoneme data is scored again
// with the current profile, so after a tolerance change a redraw is enough and no new take is
// needed.
QWidget* WordPracticeSessionScreen::buildResult() {
    const auto& o = outcomes_[std::size_t(index_)];
    if (!o) return new QWidget(this);
    const AppLocalizations& t = AppLocalizations::of(this);
    const WordPracticeItem& it = item();
    const FeedbackDisplayProfile prof = profile();
    const WordCoachDataPtr data =
        o->takeData ? o->takeData->withScoreThresholds(prof.thresholds, prof.scoringNearEquivalence(),
                                                       prof.contrastsLength)
                    : nullptr;
    // The score from the phoneme data comes first and the scorer's own number is the fallback.
    const std::optional<int> display = data && data->score ? data->score : o->score;
    // If there is phoneme data but no score from either source, the word is shown as unscored.
    // Otherwise the stored status decides between pass and fail.
    const WordRepairStatus status = data && !display ? WordRepairStatus::unscored : o->status;
    // Matters only for a failed word, where reaching wordNearScore turns the verdict from "keep
    // practising" to "close" and changes its colour.
    const bool near = display.value_or(0) >= prof.thresholds.wordNearScore;
    QString verdict;
    QRgb colour = 0;
    switch (status) {
        case WordRepairStatus::passed:
            verdict = t.practiceResultGreat();
            colour = tokens::kTvBrand.success;
            break;
        case WordRepairStatus::failed:
            verdict = near ? t.libraryProgressClose() : t.practiceResultKeep();
            colour = near ? 0xFFB07800 : tokens::kTvBrand.danger;
            break;
        default:
            // Unscored takes get one of two messages, depending on whether the engine recognized
            // the word or did not hear it.
            verdict = o->recognized ? t.practiceResultRecognizedUnscored() : t.practiceResultUnheard();
            colour = 0xFF6B7280;
            break;
    }
    // The take's own expected IPA is preferred. The item's IPA is the fallback and goes through
    // the filter that hides fragments, so the line may be empty.
    const QString expected =
        data && !data->expectedIpa.trimmed().isEmpty()
            ? data->expectedIpa
            : wordPracticeDisplayedExpectedIpa(it.token(), QString::fromStdString(it.aggregate.expectedIpa));
    const QString heard =
        data && !data->heardIpa.trimmed().isEmpty() ? data->heardIpa : o->heardIpa.trimmed();
    PracticeWordResult::Config r;
    r.word = it.token();
    r.expectedIpa = expected;
    r.heardIpa = heard;
    r.languageCode = config_.targetLanguage;
    r.nativeLanguage = config_.nativeLanguage;
    r.recordingQuality = o->quality;
    r.wordKey = QStringLiteral("word-practice-result-word");
    r.personalTrainingToggle = personalToggle(this);
    r.profile = prof;
    if (examplePlayer_) {
        r.onPlayExample = [this] { return playExample(false); };
        r.onPlaySlow = [this] { return playExample(true); };
        r.examplePreparing = &example_->preparing();
        r.targetPlaying = &examplePlayer_->playing();
        r.playbackPosition = &examplePlayer_->position();
    }
    r.onOpenVoiceSettings = voiceSettings();
    r.score = display;
    // The breakdown is passed on only together with a number, so the view never explains a score
    // it does not show.
    if (display && data && data->scoreBreakdown) r.scoreBreakdown = data->scoreBreakdown;
    r.verdict = verdict;
    r.verdictColor = colour;
    if (data) {
        r.phonemes = data->phonemes;
        if (phonemePlayer_) {
            r.onPlayPhoneme = [this](int i) { (void)playPhoneme(i); };
            r.canPlayPhoneme = [this](int i) { return canPlayPhoneme(i); };
        }
    }
    r.voice = example_->voice();
    r.showVoiceChip = true;
    r.exampleSemanticKey = wordPracticeExampleKey(config_.targetLanguage, it.token(),
                                                  QString::fromStdString(it.aggregate.expectedIpa));
    r.settings = config_.settings;
    r.clock = clock_;
    // Inset like the scaffold's header, so the result lines up with the title at every width.
    auto* framed = new QWidget(this);
    framed->setObjectName(QStringLiteral("word-practice-result-frame"));
    auto* inset = new QVBoxLayout(framed);
    inset->setContentsMargins(20, 0, 20, 0);
    auto* result = new PracticeWordResult(std::move(r), framed);
    result->setObjectName(QStringLiteral("word-practice-result"));
    inset->addWidget(result);
    return framed;
}

// Offers the learner's own recording under a verdict. There is no dock without a take player or an
// audio path.
QWidget* WordPracticeSessionScreen::buildDock() {
    if (phase_ != WordPracticePhase::result || !takePlayer_) return nullptr;
    const auto& o = outcomes_[std::size_t(index_)];
    if (!o || o->audioPath.isEmpty()) return nullptr;
    const AppLocalizations& t = AppLocalizations::of(this);
    const bool scored = o->status != WordRepairStatus::unscored;
    const auto wave = [&](viz::WaveformPresentation presentation) {
        return new PracticeTakeWaveform({.audioPath = o->audioPath,
                                         .label = item().token(),
                                         .scored = scored,
                                         .player = takePlayer_.get(),
                                         .presentation = presentation,
                                         .settings = config_.settings},
                                        this);
    };
    WaveformDockConfig d;
    d.title = t.waveformYou();
    // Both forms are built up front for the same recording and drive the same take player, so
    // opening the dock does not need a rebuild of the screen.
    d.collapsedChild = wave(viz::WaveformPresentation::minimal);
    d.expandedChild = wave(viz::WaveformPresentation::simple);
    d.expanded = config_.settings && config_.settings->debriefDockExpanded.value();
    // The handler captures the store itself and not the screen. Writing each change back lets the
    // dock keep its state through rebuilds, which read the setting again above.
    SettingsStore* settings = config_.settings;
    d.onExpandedChanged = [settings](bool expanded) {
        if (settings) (void)settings->setDebriefDockExpanded(expanded);
    };
    d.topBorder = true;
    d.padding = QMargins(16, 8, 16, 8);
    auto* dock = new WaveformDock(std::move(d), this);
    dock->setObjectName(QStringLiteral("word-practice-take-dock"));
    return dock;
}

// Shows one row for each item, including words without a verdict, whose score stays empty. Each
// row opens its word by item index.
QWidget* WordPracticeSessionScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    PracticeSessionSummary::Config s;
    s.headline = t.practiceSummaryHeadline(doneCount(), config_.items.size());
    s.subhead = t.practiceSummaryBody();
    const std::vector<WordPracticeStepResult> steps = results();
    for (qsizetype i = 0; i < config_.items.size(); ++i) {
        const auto& o = outcomes_[std::size_t(i)];
        std::optional<int> score;
        if (o) {
            // results() leaves out words without a verdict, so its positions can differ from i and
            // the entry is looked up by token.
            const auto found = std::find_if(steps.begin(), steps.end(), [&](const auto& r) {
                return r.word == config_.items[i].token();
            });
            if (found != steps.end()) score = found->displayScore ? found->displayScore : found->score;
        }
        auto* row = new PracticeSummaryRow({.word = config_.items[i].token(),
                                            .score = score,
                                            .onTap = [this, i] { openSummaryWord(int(i)); }},
                                           this);
        row->setObjectName(QStringLiteral("word-practice-summary-row-%1").arg(i));
        s.rows.push_back(row);
    }
    s.rewards = rewards_;
    // Held at the top: the frame's body is as tall as the page.
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* summary = new PracticeSessionSummary(std::move(s), box);
    summary->setObjectName(QStringLiteral("word-practice-summary"));
    summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(summary);
    column->addStretch(1);
    return box;
}

// Chooses the buttons for the phase: done on the summary, none while analysing or without items,
// skip and retry for an unscored word, and the usual record controls for the rest.
QWidget* WordPracticeSessionScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (phase_ == WordPracticePhase::summary)
        return new TvButton({.onPressed =
                                 [this] {
                                     if (scaffold_) (void)scaffold_->requestClose();
                                 },
                             .label = t.practiceSummaryDone(),
                             .key = QStringLiteral("word-practice-done")},
                            this);
    if (config_.items.isEmpty() || phase_ == WordPracticePhase::analyzing) return nullptr;
    const bool hasRecorder = config_.recorder != nullptr;
    const auto& o = outcomes_[std::size_t(index_)];
    if (phase_ == WordPracticePhase::result && o && o->status == WordRepairStatus::unscored) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new TvButton({.onPressed = [this] { next(); },
                                   .label = t.wordCoachSkipWord(),
                                   .kind = TvButtonKind::outline,
                                   .key = QStringLiteral("word-practice-skip")},
                                  row),
                     1);
        // Records again straight from the result. The old outcome stays in its slot until a new
        // verdict replaces it, which is what cancelScoring returns to.
        auto* retry = new PracticeRecordButton(
            {.onPressed = [this] { record(); }, .label = t.modelUpgradeRetry()}, row);
        retry->setObjectName(QStringLiteral("word-practice-retry"));
        h->addWidget(retry, 1);
        return row;
    }
    PracticeRecordControls::Config r;
    r.keyPrefix = QStringLiteral("practice");
    r.isLast = isLast();
    switch (phase_) {
        case WordPracticePhase::prompt:
            if (hasRecorder) {
                r.phase = PracticeRecordPhase::prompt;
                r.onRecord = [this] { record(); };
                r.onStop = [this] { stopAndScore(); };
                r.onRetry = [this] { record(); };
            } else {
                // Without a recorder the prompt borrows the error layout and offers only the next
                // word, so the learner can still get through the session.
                r.phase = PracticeRecordPhase::error;
                r.onNext = [this] { next(); };
            }
            break;
        case WordPracticePhase::starting:
        case WordPracticePhase::recording:
            r.phase = phase_ == WordPracticePhase::starting ? PracticeRecordPhase::starting
                                                            : PracticeRecordPhase::recording;
            // Stop is wired up while the recorder is still starting as well; record() then cancels
            // the start that arrives late.
            r.onStop = [this] { stopAndScore(); };
            break;
        case WordPracticePhase::result:
            r.phase = PracticeRecordPhase::result;
            r.onRecord = [this] { record(); };
            r.onNext = [this] { next(); };
            break;
        case WordPracticePhase::error:
            r.phase = PracticeRecordPhase::error;
            r.onNext = [this] { next(); };
            if (hasRecorder) {
                // After an error both buttons lead back to the prompt and not into a new
                // recording.
                r.onRecord = [this] { retryAfterError(); };
                r.onRetry = [this] { retryAfterError(); };
                r.showRetry = true;
            }
            break;
        default:
            break;
    }
    auto* controls = new PracticeRecordControls(std::move(r), *clock_, this);
    controls->setObjectName(QStringLiteral("word-practice-record-controls"));
    // Without a recorder the controls stay usable only at the prompt and in the error phase, where
    // they carry the way to the next word.
    if (!hasRecorder && phase_ != WordPracticePhase::prompt && phase_ != WordPracticePhase::error)
        controls->setEnabled(false);
    return controls;
}

}  // namespace tarvello::app
