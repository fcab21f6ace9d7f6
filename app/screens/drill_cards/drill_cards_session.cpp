/*
 * Runs a sound drill over a list of sentences and launches it as a practice session. The launcher
 * loads the drill content, picks a sound and its sentences, and completes its future with the
 * session's outcome or `unavailable`. On the page a take goes from idle through recording and
 * analyzing to scored or failed; rebuild() makes the cards anew for a new state, while ticks and
 * microphone levels only refresh the take card. Asynchronous replies carry the generation they
 * began with and are dropped once `generation_` has moved on. The engine's full response travels
 * beside the recorder in `lastResponse_`, filled by the wrapped `analyze` and read by scored().
 */
#include "screens/drill_cards/drill_cards_session.hpp"

#include "engine/client/engine_errors.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/client/transport_cache.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "l10n/localization.hpp"
#include "screens/home/exercise_player_scaffold.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/practice_session/practice_session_runner.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/drill_result/drill_result_cards.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

// The live view keeps this many of the newest levels; older ones fall off the front, so a long
// take cannot grow the list without end.
constexpr int kKeptLevels = 240;

// The page, the target card and the results panel share this player, so the deleter calls
// dispose() before the delete, whichever of them lets go last.
std::shared_ptr<HistoryAudioPlayer> makeDrillPlayer() {
    return std::shared_ptr<HistoryAudioPlayer>(new TapedeckHistoryPlayer(), [](HistoryAudioPlayer* p) {
        p->dispose();
        delete p;
    });
}

// A page without a settings store is judged with the balanced tolerance, so scoring does not
// depend on a store being there.
FeedbackTolerance toleranceOf(const SettingsStore* settings) {
    return settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced;
}

}  // namespace

// Wraps the recorder's `analyze` before the environment is moved into the recorder, then builds
// the player, the ticker and the first set of cards. The sentence list must not be empty, as
// rebuild() reads the current sentence at once.
DrillCardsPage::DrillCardsPage(PracticeSessionHost& host, DrillCardsSessionConfig config, QWidget* parent)
    : QWidget(parent), host_(host), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-cards-page"));
    setFocusPolicy(Qt::StrongFocus);
    SentenceRecorderEnvironment env = config_.recorder;
    // The drill scores the engine's own result; the recorder keeps only its sentence analysis.
    auto last = lastResponse_;
    // Copied out, with the inner `analyze`, because the new lambda replaces the one in `env` and
    // must not refer to an environment that is moved away below.
    channels::BinaryMessenger* messenger = env.host;
    auto inner = env.analyze;
    // An `analyze` given by the caller comes first, then the engine over the messenger. The lambda
    // holds `last` by shared pointer and never the page, so a reply that arrives after the page is
    // gone still has a place to write to.
    env.analyze = [last, messenger, inner](const QString& wav, const AnalyzeOptions& options) {
        QFuture<AnalyzeResponse> request;
        std::shared_ptr<SidecarClient> client;
        if (inner) {
            request = inner(wav, options);
        } else if (messenger) {
            // This client serves one request. The completion callback below captures it, which
            // keeps it alive until the reply has come; as a plain local it would end with this
            // call.
            client = std::make_shared<SidecarClient>(*messenger, TransportCache::instance());
            request = client->analyze(wav, options);
        } else {
            // Returned as a failed future and not thrown, so having no engine takes the same road
            // as a request that fails.
            return failedFuture<AnalyzeResponse>(
                std::make_exception_ptr(SidecarException(QStringLiteral("The engine is not available."))));
        }
        Completer<AnalyzeResponse> out;
        whenDone<AnalyzeResponse>(request, processContext(),
                                  [client, last, out](QFuture<AnalyzeResponse> done) {
                                      if (auto error = failureOf(done)) return out.fail(error);
                                      *last = done.result();
                                      // Completed only after the response is stored, so whoever
                                      // waits on this future can already read it from
                                      // `lastResponse_`. On failure nothing is stored.
                                      out.complete(done.result());
                                  });
        return out.future();
    };
    recorder_ = std::make_unique<EngineSentenceRecorder>(
        config_.language, config_.settings ? config_.settings->micDeviceId.value() : std::optional<QString>(),
        config_.settings ? config_.settings->micDeviceName.value() : std::optional<QString>(),
        std::move(env));
    player_ = makeDrillPlayer();
    // Ten ticks a second drive both the countdown and the automatic stop.
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Moves the generation on, lets go of the level subscription, whose callback holds a bare `this`,
// and cancels a take that is still recording. The take's player goes here too, because it was
// built on a reference to `*player_`.
DrillCardsPage::~DrillCardsPage() {
    ++generation_;
    amplitude_ = {};
    if (recorder_ && state_ == YourTakeState::recording) (void)recorder_->cancel();
    takePlayer_.reset();
}

std::chrono::milliseconds DrillCardsPage::targetDuration() const {
    return targetTakeDurationForSentence(sentence());
}

// Starts a new take, unless one is being recorded or analysed. What the last take left is cleared
// first, including `lastResponse_`, so an analysis that brings no response ends as a failure and
// not with the former take's score. The state turns to recording only once the recorder reports
// that it has started.
void DrillCardsPage::record() {
    if (state_ == YourTakeState::recording || state_ == YourTakeState::analyzing) return;
    // The callbacks below compare this number with `generation_`; a restart, a move to the next
    // sentence or another record() makes them stale.
    const int g = ++generation_;
    (void)player_->stop();
    levels_.clear();
    elapsed_ = std::chrono::milliseconds(0);
    model_.reset();
    error_.reset();
    takePath_.reset();
    takePlayer_.reset();
    *lastResponse_ = std::nullopt;
    recorder_->setAnalysisTargets({sentence().text});
    whenDone<void>(recorder_->start(sentence().text), this, [this, g](QFuture<void> started) {
        if (g != generation_) return;
        if (failureOf(started)) return failed(AppLocalizations::of(this).phrasePracticeMicUnavailable(), g);
        state_ = YourTakeState::recording;
        // Started only now, so the time spent waiting for the microphone to open does not count
        // towards the take.
        clock_.start();
        amplitude_ = recorder_->amplitude().listen({.onLevel = [this](double level) {
            // Levels are held to 0.0 to 1.0, so a reading of 1.2 is drawn as 1.0.
            levels_.append(std::clamp(level, 0.0, 1.0));
            while (levels_.size() > kKeptLevels) levels_.removeFirst();
            refreshTake();
        }});
        ticker_.start();
        rebuild();
    });
}

// Compares the time stored by the tick before, then reads the clock. With a target of 3000 ms and
// ticks at 2950, 3050 and 3150 ms, the second stores and draws 3050, and the third stops the take
// with `elapsed_` still at 3050.
void DrillCardsPage::tick() {
    if (state_ != YourTakeState::recording) return;
    // The take ends by itself at the target's length, one tick after the countdown shows 0.0.
    if (elapsed_ >= targetDuration()) return stop();
    elapsed_ = std::chrono::milliseconds(clock_.elapsed());
    refreshTake();
}

// Ends the take and sends it to analysis. The generation stays the same, since the analysis
// belongs to this take. The state changes before the recorder is asked to stop, so a second stop
// from the space key or the ticker returns at the first line.
void DrillCardsPage::stop() {
    if (state_ != YourTakeState::recording) return;
    const int g = generation_;
    ticker_.stop();
    amplitude_ = {};
    state_ = YourTakeState::analyzing;
    rebuild();
    whenDone<SentenceAttemptAnalysis>(
        recorder_->stop(), this, [this, g](QFuture<SentenceAttemptAnalysis> done) {
            if (g != generation_) return;
            if (auto error = failureOf(done))
                return failed(AppLocalizations::of(this).drillTakeAnalysisFailed(), g);
            scored(done.result(), g);
        });
}

// Throws the current take away and records again. A take under analysis is not cancelled here; the
// new generation makes its callback return without effect.
void DrillCardsPage::restart() {
    ++generation_;
    ticker_.stop();
    amplitude_ = {};
    if (state_ == YourTakeState::recording) (void)recorder_->cancel();
    // record() turns away a page that is recording or analyzing, so the state has to be idle
    // before the call.
    state_ = YourTakeState::idle;
    record();
}

// Turns the engine's response into the score model, reports one attempt to the host and shows the
// result. `analysis` gives only the audio path; the score comes from `lastResponse_`.
void DrillCardsPage::scored(const SentenceAttemptAnalysis& analysis, int generation) {
    if (generation != generation_) return;
    if (analysis.audioPath) takePath_ = QString::fromStdString(*analysis.audioPath);
    if (!lastResponse_->has_value())
        return failed(AppLocalizations::of(this).drillTakeAnalysisFailed(), generation);
    const FeedbackDisplayProfile profile =
        FeedbackDisplayProfile::forLanguage(config_.language.toStdString(), toleranceOf(config_.settings));
    model_ = scoreDrillAttempt(profile, **lastResponse_, sentence(), config_.language, config_.phoneme);
    state_ = YourTakeState::scored;
    const FeedbackDisplayPolicy policy =
        FeedbackDisplayPolicy::forLanguage(config_.language.toStdString(), toleranceOf(config_.settings));
    PracticeAttempt a;
    a.target = sentence().text;
    a.score = model_->overall;
    a.scored = model_->overall.has_value();
    // The score is read only when there is one. A score equal to `goodScore` passes; a take
    // without an overall score is "unscored", neither passed nor failed, and is not counted.
    a.passed = a.scored && *a.score >= policy.thresholds.goodScore;
    a.status = !a.scored  ? QStringLiteral("unscored")
               : a.passed ? QStringLiteral("passed")
                          : QStringLiteral("failed");
    a.counted = a.scored;
    // This is the time of the last tick before the stop, the same figure the take card showed.
    a.spokenMs = static_cast<int>(elapsed_.count());
    a.payload = {{"evidence", "production"},
                 {"phoneme", config_.phoneme.toStdString()},
                 {"sentence_id", sentence().id.toStdString()}};
    host_.recordAttempt(a);
    // Unscored attempts add to this too, so the scaffold is told there is work even when no take
    // got a score.
    ++done_;
    // Made before rebuild(), which hands its raw pointer to the results panel. Without an audio
    // path there is no player and the panel gets null.
    if (takePath_)
        takePlayer_ = std::make_unique<HistoryToWaveformPlayer>(
            *player_, takePath_, std::chrono::duration_cast<viz::Micros>(elapsed_));
    rebuild();
}

// The common end for a microphone that does not open, an analysis that fails and a missing
// response. The ticker and the level subscription are dropped whether or not the take had got as
// far as using them.
void DrillCardsPage::failed(const QString& message, int generation) {
    if (generation != generation_) return;
    ticker_.stop();
    amplitude_ = {};
    error_ = message;
    state_ = YourTakeState::failed;
    rebuild();
}

void DrillCardsPage::next() {
    // With three sentences, index 2 gives 2 + 1 >= 3 and finishes the session, so `index_` never
    // runs past the list.
    if (index_ + 1 >= config_.sentences.size()) return host_.finish();
    ++index_;
    ++generation_;
    state_ = YourTakeState::idle;
    model_.reset();
    takePlayer_.reset();
    levels_.clear();
    elapsed_ = std::chrono::milliseconds(0);
    rebuild();
}

// Plays the recording that the results panel's reference lane already holds, so it does nothing
// until a panel is shown and its lane has a response.
void DrillCardsPage::playTarget() {
    if (!results_ || !results_->pair() || !results_->pair()->referenceLane()) return;
    const auto& response = results_->pair()->referenceLane()->response();
    if (response) (void)player_->play(response->wavPath);
}

void DrillCardsPage::playYours() {
    if (takePath_) (void)player_->play(*takePath_);
}

// Space ends a take only while one is recording; in other states it goes to the base class like
// the other keys.
void DrillCardsPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && state_ == YourTakeState::recording) return stop();
    QWidget::keyPressEvent(event);
}

// The light path for ticks and levels: it changes two fields of the card already on show, where
// rebuild() would make every card again many times a second.
void DrillCardsPage::refreshTake() {
    if (!takeCard_) return;
    YourTakeCard::Config c = takeCard_->config();
    c.levels = levels_;
    c.elapsed = elapsed_;
    takeCard_->setConfig(std::move(c));
}

// Makes the whole body from the page's fields and points `takeCard_` and `results_` at the new
// widgets. Fields must therefore be set before the call; a change made afterwards is not seen
// until the next refresh or rebuild.
void DrillCardsPage::rebuild() {
    const bool busy = state_ == YourTakeState::recording || state_ == YourTakeState::analyzing;
    // Built inside the page, so every card reads the window's theme as it is made.
    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TargetCard({.sentence = sentence(),
                                      .targetPhoneme = config_.phoneme,
                                      .onPlayWord = [this] { playTarget(); },
                                      .language = config_.language,
                                      .speechText = sentence().text,
                                      .synthesizer = config_.synthesizer,
                                      .player = player_,
                                      .settings = config_.settings,
                                      .enabled = !busy},
                                     main));
    takeCard_ = new YourTakeCard({.state = state_,
                                  .onRecord = busy ? std::function<void()>{} : [this] { record(); },
                                  .onRestart = [this] { restart(); },
                                  .sentence = sentence(),
                                  .targetPhoneme = config_.phoneme,
                                  .scoreModel = model_,
                                  .errorMessage = error_,
                                  .levels = levels_,
                                  .elapsed = elapsed_,
                                  .targetDuration = targetDuration()},
                                 main);
    column->addWidget(takeCard_);
    // Cleared first, so that outside the scored state playTarget() and the scrolling below do not
    // reach for the panel of an earlier build.
    results_ = nullptr;
    if (state_ == YourTakeState::scored && model_) {
        // The banner and the results read the drilled sound by the lines its rows were judged by.
        FeedbackDisplayPolicy policy =
            FeedbackDisplayPolicy::forLanguage(config_.language.toStdString(), toleranceOf(config_.settings));
        policy.thresholds = drillSoundThresholds(policy.thresholds);
        column->addWidget(new ScoreBanner({.score = model_->overall,
                                           .phoneme = config_.phoneme,
                                           .hits = drillGoodHits(model_->rows, policy.thresholds),
                                           .total = static_cast<int>(model_->rows.size()),
                                           .thresholds = policy.thresholds},
                                          main));
        // The same test as in next(), so the button reads Done exactly when pressing it finishes
        // the session.
        const bool last = index_ + 1 >= config_.sentences.size();
        auto* nextButton = new TvButton({.onPressed = [this] { next(); },
                                         .label = last ? AppLocalizations::of(this).commonDone()
                                                       : AppLocalizations::of(this).drillCardsNextSentence(),
                                         .shrinkWrap = true,
                                         .key = QStringLiteral("drill-cards-next")});
        results_ = new ExerciseResultsPanel(
            {.pair = {.scoreModel = *model_,
                      .word = sentence().text,
                      .speechText = sentence().text,
                      .ipa = sentence().ipa,
                      .language = config_.language,
                      .synthesizer = config_.synthesizer,
                      .targetPlayer = player_,
                      .takeAudioPath = takePath_,
                      .takePlayer = takePlayer_.get(),
                      .takeDuration = elapsed_,
                      .semanticKey = drillReadingKey(sentence()),
                      .onPlayTarget = [this] { playTarget(); },
                      .onPlayYours = takePath_ ? std::function<void()>([this] { playYours(); })
                                               : std::function<void()>{}},
             .phoneme = config_.phoneme,
             .policy = policy,
             .scoreboardCaption = AppLocalizations::of(this).drillCardsPerSound(),
             .trailing = nextButton},
            main);
        column->addWidget(results_);
    }
    column->addStretch(1);

    const AppLocalizations& t = AppLocalizations::of(this);
    const PhonemeFamilyInfo family = localizedFamily(t, config_.phoneme, config_.family);
    const QString phoneme = config_.phoneme;
    auto* body = new ExercisePlayerScaffold({.eyebrow = t.drillCardsEyebrow(),
                                             .title = QStringLiteral("/") + phoneme + QStringLiteral("/"),
                                             .main = main,
                                             .secondary = [phoneme, family](QWidget* parent) {
                                                 // The sound and its family are captured by value,
                                                 // because the scaffold may call this after rebuild()
                                                 // has returned.
                                                 return new HowToMakeCard(phoneme, family, parent);
                                             }});

    PracticeSessionScaffold::Config c;
    c.eyebrow = t.drillCardsEyebrow();
    // The title counts from one and `current` from zero: the second of five sentences is 2 in the
    // title and 1 in `current`.
    c.title = t.drillCardsProgress(index_ + 1, config_.sentences.size());
    c.total = static_cast<int>(config_.sentences.size());
    c.current = index_;
    c.body = body;
    c.hasWork = done_ > 0 || busy;
    c.titleKey = QStringLiteral("drill-cards-progress");
    c.centerBody = true;  // the frame fills the page and scrolls itself
    c.settings = config_.settings;
    // Once the last sentence is scored nothing is left to do, so closing the page finishes the
    // session just as the Done button does.
    if (index_ + 1 >= config_.sentences.size() && state_ == YourTakeState::scored)
        c.finishOnClose = [this] { host_.finish(); };
    // The scaffold is made once and given a new configuration afterwards, so the page's layout
    // holds a single widget.
    if (scaffold_) {
        scaffold_->setConfig(std::move(c));
    } else {
        scaffold_ = new PracticeSessionScaffold(std::move(c), this);
        layout()->addWidget(scaffold_);
    }
    // Takes the keyboard focus back after the cards are replaced; keyPressEvent() needs it to hear
    // the space key.
    setFocus();
    // The learner's eyes go to the take while it runs and to the result once it is scored.
    if (state_ != YourTakeState::idle) {
        QPointer<QScrollArea> scroll = body->scrollArea();
        QPointer<QWidget> shown =
            results_ ? static_cast<QWidget*>(results_) : static_cast<QWidget*>(takeCard_);
        // Put off to the next turn of the event loop, when the new cards can have been laid out.
        // The guarded pointers turn null if another rebuild deletes these widgets first.
        QTimer::singleShot(0, this, [scroll, shown] {
            if (scroll && shown) scroll->ensureWidgetVisible(shown, 0, 24);
        });
    }
}

// Every early end completes the future with `unavailable` and logs the reason, so the caller is
// not left waiting.
OutcomeFuture launchDrillCardsSession(QWidget* context, channels::BinaryMessenger* messenger, int count,
                                      const QStringList& targets, const std::optional<ExerciseSpec>& spec) {
    ShellNavigator* nav = ShellNavigator::of(context);
    SettingsStore* settings = nav ? nav->env()->settings : nullptr;
    const LauncherWorkspace workspace = LauncherWorkspace::fromSettings(settings);
    QString language;
    const auto unavailable = [](const QString& why) {
        CaptureLog::instance().log(QStringLiteral("drill.cards.unavailable"), {{"reason", why}});
        return ExerciseOutcome::unavailable;
    };
    try {
        language = drillAssetLanguage(workspace.targetLanguage);
    } catch (const std::exception& e) {
        return QtFuture::makeReadyFuture(unavailable(QString::fromUtf8(e.what())));
    }
    // Loading is asynchronous and the context may be closed meanwhile, so the callback tests this
    // pointer before it opens a session.
    QPointer<QWidget> guard(context);
    Completer<ExerciseOutcome> out;
    whenDone<DrillCatalog>(
        DrillContentRepository(language).load(), context,
        [guard, messenger, count, targets, spec, settings, workspace, language, out,
         unavailable](QFuture<DrillCatalog> loaded) {
            if (!guard) return out.complete(unavailable(QStringLiteral("closed")));
            if (auto error = failureOf(loaded))
                return out.complete(unavailable(QStringLiteral("content: ") + exceptionText(error)));
            const DrillCatalog catalog = loaded.result();
            const DrillPhoneme* chosen = nullptr;
            // The outer loop runs over `targets`, so their order decides and not the catalogue's.
            // If the first target has no sentences and the second has, the second is chosen.
            for (const QString& t : targets)
                for (const DrillPhoneme& p : catalog.phonemes)
                    if (!chosen && !catalog.drillSentencesFor(t).isEmpty() && p.symbol == t) chosen = &p;
            if (!chosen && !catalog.phonemes.isEmpty()) chosen = &catalog.phonemes.first();
            if (!chosen || chosen->sentences.isEmpty())
                return out.complete(unavailable(QStringLiteral("no sentences for ") + language));
            DrillCardsSessionConfig c;
            c.phoneme = chosen->symbol;
            // At least one sentence is asked for, even when `count` is zero or negative, and mid()
            // stops at the end of the list: a count of 10 over four sentences gives four. With the
            // check above, the page never gets an empty list.
            c.sentences = chosen->sentences.mid(0, std::max(1, count));
            c.family = familyForPhoneme(chosen->symbol, QString());
            c.language = language;
            c.settings = settings;
            c.recorder.host = messenger;
            if (messenger) c.synthesizer = NativeSynthesizer::native(*messenger, CaptureLog::instance());
            QStringList labels;
            for (const DrillSentence& s : c.sentences) labels << s.text;
            const int items = static_cast<int>(c.sentences.size());
            whenDone<ExerciseOutcome>(
                runPracticeSession(guard, QStringLiteral("sound_drill"),
                                   [c](QWidget* parent, PracticeSessionHost& host) -> QWidget* {
                                       return new DrillCardsPage(host, c, parent);
                                   },
                                   labels, items, QStringLiteral("sound_drill"), settings, spec,
                                   ExerciseTier::sound, workspace,
                                   {.navItem = NavItem::drills, .targetPhonemes = {c.phoneme}}),
                processContext(), [out](QFuture<ExerciseOutcome> done) {
                    out.complete(failureOf(done) ? ExerciseOutcome::unavailable : done.result());
                });
        });
    return out.future();
}

}  // namespace tarvello::app
