/*
 * Runs a session of listen and say rounds over word pairs and shows its summary at the end. State
 * changes go through choose(), takeAnalysed(), startTake() and next(), which update the members
 * and then call rebuild(); that makes a fresh body and footer from those members and hands them to
 * the scaffold, so no widget holds session state. results_ is keyed by round index and feeds the
 * score and the summary, while measured_ is keyed by take and lets one round show a duration from
 * another. Playback and the take controller are created on first use and report back through
 * notifiers and subscriptions.
 */
#include "screens/training/length_practice_screen.hpp"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/localization.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/session_leave_guard.hpp"
#include "screens/training/perception_practice_screen.hpp"
#include "screens/training/practice_round_views.hpp"
#include "util/core/then_on.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/voice/voice_avatars.hpp"
#include "widgets/word_coach/practice_take_views.hpp"

namespace tarvello::app {
namespace {

// Passed both to the duration bars and to the caveat text under them, so the drawing and the
// wording quote the same margin.
constexpr int kEdgeToleranceMs = 80;

TvText* lengthText(const QString& value, tokens::TvTextStyle s, const QString& key, ColorRole color = {}) {
    return training_views::centredText(value, std::move(s), key, std::move(color));
}

tokens::TvTextStyle lengthStyle(double size, int weight) {
    return training_views::textStyle(size, weight);
}

}  // namespace

// takeAnalysed() hands this word to observeLength() together with the alignments. Any quality
// other than ok and tooQuiet falls to "poor", including values added to the enum later.
QString lengthQualityLabel(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::ok:
            return QStringLiteral("good");
        case RecordingQuality::tooQuiet:
            return QStringLiteral("fair");
        default:
            return QStringLiteral("poor");
    }
}

// The scaffold has to exist before rebuild(), which returns at once without it. With an empty set
// rebuild() also returns, and the scaffold keeps its default config.
LengthPracticeScreen::LengthPracticeScreen(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("length-practice-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    rebuild();
}

LengthPracticeScreen::~LengthPracticeScreen() {
    *alive_ = false;
    // The controls listen to this screen's notifiers: they go first.
    delete scaffold_;
    // A null scaffold_ makes rebuild() a no-op, and the subscriptions are dropped before the
    // controller is disposed, so shutting down can't draw into the deleted scaffold.
    scaffold_ = nullptr;
    takeSub_ = {};
    rendersSub_ = {};
    if (controller_) controller_->dispose();
    if (audio_) (void)audio_->stop();
}

// Creates the controller on the first call, so a set with listen rounds alone never asks for a
// recorder. Code that merely wants to look at the phase tests controller_ directly instead of
// calling this.
TrainingTakeController& LengthPracticeScreen::controller() {
    if (!controller_) {
        controller_ = makePracticeTakeController(
            {alive_, config_.makeRecorder ? config_.makeRecorder() : nullptr,
             [this](const SentenceAttemptAnalysis& a) { return takeAnalysed(a); },
             [this] { return audio_ ? audio_->stop() : QtFuture::makeReadyFuture(); },
             [this] {
                 // Keeps the scorer that takeAnalysed() will use, so the analysis callback need
                 // not choose one itself.
                 captured_ = chosenSentenceScorer(config_.scorer, config_.language, config_.settings);
             }});
        // The subscription redraws the screen on controller changes; that is how the record
        // controls and the demo button follow the phase of a take.
        takeSub_ = controller_->listen([this] { rebuild(); });
    }
    return *controller_;
}

// Rewards are drawn in the summary alone, so a change during the rounds is just stored and appears
// when next() builds the summary. Equal rewards return early to spare a rebuild.
void LengthPracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    if (rewards == config_.rewards) return;
    config_.rewards = std::move(rewards);
    if (finished_) rebuild();
}

// Counts rounds, not tries, because a retake overwrites the entry of its round. With results_
// holding 0: true, 1: false, 2: true the count is 2.
int LengthPracticeScreen::landedCount() const {
    return static_cast<int>(
        std::count_if(results_.begin(), results_.end(), [](const auto& r) { return r.second; }));
}

// Without a controller no take has been started, so nothing can be busy.
bool LengthPracticeScreen::recordBusy() const {
    if (!controller_) return false;
    return isPracticeTakeBusy(controller_->phase());
}

// A listen round counts as answered once a word is picked, a say round while the controller shows
// a result. rebuild() uses this to decide whether closing on the last round should finish the
// session.
bool LengthPracticeScreen::answered() const {
    if (round().kind == LengthRoundKind::listen) return picked_.has_value();
    return controller_ && controller_->phase() == PracticeRecordPhase::result;
}

// Creates the playback on the first play() and returns null when there is no factory or the
// factory gives none. Renders are copied into render_, which belongs to the screen, so the speaker
// avatar can watch it before any playback exists.
PerceptionAudio* LengthPracticeScreen::audio() {
    if (!audio_ && config_.makeAudio) {
        audio_ = config_.makeAudio();
        if (audio_ && audio_->renders())
            rendersSub_ = audio_->renders()->listen(
                [this](const std::optional<SynthesizeResponse>& r) { render_.set(r); });
    }
    return audio_.get();
}

void LengthPracticeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_ || config_.set.isEmpty()) return;
    // Set before the timer is queued, so showing the screen again doesn't restart the round's
    // sound. The zero delay lets the current show event finish before the word plays.
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.lock() && isVisible()) playRoundStart();
    });
}

// A listen round plays the word to identify; a say round plays nothing of itself.
void LengthPracticeScreen::playRoundStart() {
    // finished_ is tested first, then the kind; round() indexes the set directly, so callers must
    // have ruled out an empty one.
    if (!finished_ && round().kind == LengthRoundKind::listen) play(round().playedWord());
}

void LengthPracticeScreen::play(const QString& word) {
    PerceptionAudio* a = audio();
    if (!a || finished_) return;
    // Numbers each playback so that a late completion can't clear the flag of a newer one. If word
    // A starts as 1 and word B as 2, the end of A finds 1 != 2 and leaves playing_ true; the end
    // of B clears it.
    const int generation = ++playGeneration_;
    playing_.set(true);
    QFuture<void> run;
    try {
        // A throw from the call itself becomes a finished future, so the completion below still
        // runs and playing_ doesn't stay true.
        run = a->playWord(word, QStringLiteral("length:") + word);
    } catch (...) {
        run = QtFuture::makeReadyFuture();
    }
    (void)thenOn(run, this, [this, generation](QFuture<void>) {
        if (generation == playGeneration_) playing_.set(false);
    });
}

// Takes 0 for the short word and 1 for the long one, the order in which buildFooter() lays out the
// buttons. When the long word was played, choice 0 gives 0 == 1 and is stored as wrong. The first
// pick is final: picked_ blocks a second one, so onHeard gets one answer per round.
void LengthPracticeScreen::choose(int choice) {
    if (finished_ || round().kind != LengthRoundKind::listen || picked_) return;
    const bool correct = choice == (round().playLong ? 1 : 0);
    picked_ = choice;
    results_[index_] = correct;
    rebuild();
    if (config_.onHeard) (void)config_.onHeard(round(), correct);
}

// Scores a finished take, measures its sound and stores both before redrawing. Score and duration
// are separate: the verdict comes from the scorer's status, and the observation never changes it.
// The returned future is that of onSpoken, or a ready one when there is no callback or no round to
// score.
QFuture<void> LengthPracticeScreen::takeAnalysed(const SentenceAttemptAnalysis& analysis) {
    if (finished_ || config_.set.isEmpty()) return QtFuture::makeReadyFuture();
    // A copy, so the code below and the callback keep referring to the round that was spoken.
    const LengthRound current = round();
    const SentencePracticeScorer scorer =
        captured_ ? *captured_ : measuredSentenceScorer(config_.language, config_.settings);
    const SentenceScore score = scorer.score(analysis);
    const LengthTarget& target = current.promptLong ? current.pair.longTarget : current.pair.shortTarget;
    // The prompt is a single word, so the first scored word carries the alignments. A score
    // without words gives an empty list, and observeLength() is still called.
    const QList<PhonemeAlignment> alignments =
        score.words.empty() ? QList<PhonemeAlignment>() : score.words[0].alignments;
    const LengthObservation observation =
        observeLength(alignments, lengthQualityLabel(analysis.recordingQuality), target);
    lastScore_ = score;
    lastObservation_ = observation;
    // Unavailable measurements are not stored, so a failed retake leaves the earlier duration in
    // place for the sibling round to compare with. An available one replaces it.
    if (observation.isAvailable()) measured_[current.takeKey()] = observation;
    // The summary's check means the verdict shown was "Clear": a "Not quite" take never gets one.
    results_[index_] = score.status == SentenceStatus::passed;
    rebuild();
    return config_.onSpoken ? config_.onSpoken(current, score, observation) : QtFuture::makeReadyFuture();
}

// Begins a take once the engine is ready. With reset true the previous verdict is cleared first,
// and this happens after the wait, so the old result stays on screen until the new take can really
// start.
void LengthPracticeScreen::startTake(bool reset) {
    if (finished_ || round().kind != LengthRoundKind::say) return;
    std::weak_ptr<bool> alive = alive_;
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, reset](bool ok) {
        // Waiting for the engine can take a while; the screen may have gone or been hidden by
        // then, and recording must not begin behind the user's back.
        if (!ok || !alive.lock() || !isVisible()) return;
        if (reset) {
            lastScore_.reset();
            lastObservation_.reset();
            controller().reset();
            rebuild();
        }
        (void)controller().start(round().wordToSay()).onFailed([] {});
    });
}

// Moves to the next round, or ends the session on the last one. It doesn't check for an answer
// itself: the footer and the scaffold's close action offer it only after one.
void LengthPracticeScreen::next() {
    if (finished_) return;
    if (isLast()) {
        if (config_.onFinished)
            config_.onFinished(landedCount(), static_cast<int>(config_.set.rounds.size()));
        finished_ = true;
        // Makes the pending completion of a playback stale. playing_ is then cleared by hand
        // below, because that completion will no longer do it.
        ++playGeneration_;
        if (audio_) (void)audio_->stop();
        playing_.set(false);
        rebuild();
        return;
    }
    ++index_;
    // Everything belonging to the old round is cleared before rebuild(), otherwise its pick or
    // verdict would be drawn under the new word. measured_ and results_ stay, since they span the
    // session.
    picked_.reset();
    lastScore_.reset();
    lastObservation_.reset();
    if (controller_) controller_->reset();
    rebuild();
    playRoundStart();
}

// Draws the duration of the last take, or one line of text when it couldn't be measured.
QWidget* LengthPracticeScreen::buildMeasurement(QWidget* parent) {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (!lastObservation_ || !lastObservation_->isAvailable())
        return lengthText(t.lengthNotMeasured(), lengthStyle(15, 600), "length-not-measured",
                          onSurfaceVariant());
    const LengthRound& r = round();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    LengthDurationBars::Config bars;
    // The take just made comes first and is the one bar flagged true. After 180 ms for this word
    // and an earlier 110 ms for its sibling, the bars are 180 and then 110, followed by the
    // reference if there is one.
    bars.bars.push_back({r.wordToSay(), lastObservation_->measuredMs, true});
    // The other word of the pair has a bar only if one of its takes was measured earlier in this
    // session.
    if (const auto sibling = measured_.find(r.siblingTakeKey()); sibling != measured_.end())
        bars.bars.push_back(
            {r.promptLong ? r.pair.shortWord : r.pair.longWord, sibling->second.measuredMs, false});
    if (lastObservation_->referenceMs)
        bars.bars.push_back({t.lengthBarYourOtherSounds(), *lastObservation_->referenceMs, false});
    bars.edgeToleranceMs = kEdgeToleranceMs;
    bars.format = t.lengthMillisecondsFunction();
    auto* view = new LengthDurationBars(std::move(bars), box);
    view->setObjectName(QStringLiteral("length-bars"));
    column->addWidget(view);
    column->addWidget(lengthText(t.lengthNotScoredNotice(), lengthStyle(13, 500), "length-not-scored-notice",
                                 onSurfaceVariant()));
    column->addWidget(lengthText(t.lengthMeasurementCaveat(kEdgeToleranceMs), lengthStyle(12, 500),
                                 "length-measurement-caveat", onSurfaceVariant()));
    return box;
}

// Builds the content of the current round without a parent; rebuild() passes it to the scaffold. A
// take failure is shown above everything else, then the contrast, then the listen or say part.
QWidget* LengthPracticeScreen::buildBody() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const LengthRound& r = round();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    if (controller_ && controller_->failed())
        column->addWidget(lengthText(trainingTakeFailureText(*controller_, t), lengthStyle(15, 600),
                                     "length-error", fixedColor(training_views::kFailed)));
    QStringList sounds;
    // Wraps each symbol in slashes, so "a" and "b" read /a/ · /b/.
    for (const QString& s : r.contrast) sounds.append(QLatin1Char('/') + s + QLatin1Char('/'));
    column->addWidget(lengthText(sounds.join(QStringLiteral("  ·  ")), lengthStyle(14, 600),
                                 "length-contrast", onSurfaceVariant()));
    if (r.kind == LengthRoundKind::listen) {
        column->addWidget(lengthText(t.perceptionWhichDidYouHear(), lengthStyle(26, 800), "length-prompt"));
        // The avatar and the button hold pointers to render_ and playing_, which is why the
        // destructor deletes the scaffold before those members go.
        auto* avatar = new SpeakerAvatar({.lastReply = &render_, .playing = &playing_, .size = 44});
        const QString played = r.playedWord();
        auto* again = new HearItButton({.label = t.perceptionPlayAgain(),
                                        .onPressed = [this, played] { play(played); },
                                        .playingListenable = &playing_,
                                        .emphasis = HearItEmphasis::primary,
                                        .speakerAvatar = avatar,
                                        .key = QStringLiteral("length-play-again")});
        // Uses the natural width as the minimum, so the layout can't squeeze the label.
        again->setMinimumWidth(again->sizeHint().width());
        column->addWidget(HearItButton::withHalo(again, body), 0, Qt::AlignHCenter);
        if (picked_) {
            // choose() writes picked_ and this entry together, so the lookup finds the stored
            // answer and doesn't insert one.
            const bool correct = results_[index_];
            column->addWidget(lengthText(
                correct ? t.perceptionCorrect() : t.perceptionNotThisTime(), lengthStyle(24, 800),
                "length-verdict", fixedColor(correct ? training_views::kPassed : training_views::kFailed)));
            column->addWidget(
                lengthText(t.perceptionYouHeard(played), lengthStyle(17, 600), "length-reveal"));
        }
        column->addStretch(1);
        return body;
    }
    column->addWidget(
        lengthText(t.lengthSayThisWord(), lengthStyle(14, 500), "length-prompt", onSurfaceVariant()));
    column->addWidget(lengthText(r.wordToSay(), lengthStyle(40, 800), "length-say-word"));
    // Both hints name the phone of the long target; promptLong only selects whether to hold it or
    // keep it short.
    const QString sound = r.pair.longTarget.phone;
    column->addWidget(lengthText(r.promptLong ? t.lengthHoldTheSound(sound) : t.lengthKeepItShort(sound),
                                 lengthStyle(16, 600), "length-say-hint"));
    const QString word = r.wordToSay();
    // While a take is busy the button gets an empty callback, so the demo can't be started from
    // here into the recording.
    auto* demo =
        new HearItButton({.label = t.readingHearPassage(),
                          .onPressed = recordBusy() ? std::function<void()>() : [this, word] { play(word); },
                          .playingListenable = &playing_,
                          .emphasis = HearItEmphasis::primary,
                          .key = QStringLiteral("length-play-demo")});
    demo->setMinimumWidth(demo->sizeHint().width());
    column->addWidget(HearItButton::withHalo(demo, body), 0, Qt::AlignHCenter);
    if (!lastScore_) {
        column->addWidget(lengthText(t.syllableGridSayIt(), lengthStyle(15, 500), "length-segment-verdict",
                                     onSurfaceVariant()));
    } else {
        // Three verdicts but two colours: passed has its own, while failed and unscored share the
        // other. The measurement follows whatever the verdict is.
        const SentenceStatus status = lastScore_->status;
        const QString verdict = status == SentenceStatus::passed   ? t.phrasePracticeStatusClear()
                                : status == SentenceStatus::failed ? t.phrasePracticeStatusKeepGoing()
                                                                   : t.phrasePracticeUnscored();
        column->addWidget(lengthText(verdict, lengthStyle(18, 800), "length-segment-verdict",
                                     fixedColor(status == SentenceStatus::passed ? training_views::kPassed
                                                                                 : training_views::kFailed)));
        column->addWidget(buildMeasurement(body));
    }
    column->addStretch(1);
    return body;
}

// A listen round shows the two words until one is picked and then a single next button. A say
// round has the record controls, whose callbacks depend on the phase.
QWidget* LengthPracticeScreen::buildFooter() {
    const AppLocalizations& t = AppLocalizations::of(this);
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(24, 12, 24, 20);
    const LengthRound& r = round();
    if (r.kind == LengthRoundKind::listen) {
        if (picked_) {
            column->addWidget(new TvButton({.onPressed = [this] { next(); },
                                            .label = isLast() ? t.phrasePracticeFinish() : t.perceptionNext(),
                                            .kind = TvButtonKind::primary,
                                            .size = TvButtonSize::lg,
                                            .key = QStringLiteral("length-next")},
                                           footer));
            return footer;
        }
        auto* row = new QWidget(footer);
        auto* choices = new QHBoxLayout(row);
        choices->setContentsMargins(0, 0, 0, 0);
        choices->setSpacing(12);
        // The position is the value given to choose(): 0 must stay the short word and 1 the long
        // one, or answers would be judged the wrong way round.
        const QStringList words{r.pair.shortWord, r.pair.longWord};
        for (int i = 0; i < 2; ++i)
            choices->addWidget(new TvButton({.onPressed = [this, i] { choose(i); },
                                             .label = words[i],
                                             .kind = TvButtonKind::outline,
                                             .size = TvButtonSize::lg,
                                             .key = QStringLiteral("length-choice-%1").arg(i)},
                                            row),
                               1);
        column->addWidget(row);
        return footer;
    }
    PracticeRecordControls::Config c;
    // Reads the phase without creating a controller, so drawing the first say round doesn't ask
    // for a recorder.
    c.phase = controller_ ? controller_->phase() : PracticeRecordPhase::prompt;
    c.onStop = [this] { (void)controller().stopAndHandle(); };
    c.keyPrefix = QStringLiteral("practice");
    c.isLast = isLast();
    c.nextLabel = isLast() ? t.phrasePracticeFinish() : t.perceptionNext();
    // On a result, recording again means a retake, which must clear the old verdict, and moving on
    // becomes possible. In other phases onNext stays unset.
    if (c.phase == PracticeRecordPhase::result) {
        c.onRecord = [this] { startTake(true); };
        c.onNext = [this] { next(); };
    } else {
        c.onRecord = [this] { startTake(false); };
    }
    column->addWidget(new PracticeRecordControls(std::move(c)));
    return footer;
}

QWidget* LengthPracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    std::vector<QWidget*> rows;
    // The map is ordered by index, so rows follow the order of the rounds. Only rounds with a
    // result have a row, whereas the headline's total counts the whole set.
    for (const auto& [index, landed] : results_) {
        const LengthRound& r = config_.set.rounds[index];
        // A say round is listed by its word, a listen round by the axis of its contrast.
        auto* row = new PracticeSummaryRow({.word = r.kind == LengthRoundKind::say ? r.wordToSay() : r.axis,
                                            .trailing = new training_views::ResultMark(landed)});
        row->setObjectName(QStringLiteral("length-summary-row-%1").arg(index));
        rows.push_back(row);
    }
    auto* summary = new PracticeSessionSummary(
        {.headline = t.lengthSummaryHeadline(landedCount(), static_cast<int>(config_.set.rounds.size())),
         .subhead = t.lengthSummarySubhead(),
         .rows = rows,
         .rewards = config_.rewards,
         .onDone = [this] { (void)requestLeavePracticeSession(this, {.warn = false}); }},
        this);
    summary->setObjectName(QStringLiteral("length-summary"));
    // Gives the summary's own done button a name specific to this screen; if it isn't found,
    // nothing is renamed.
    if (auto* done = summary->findChild<QWidget*>(QStringLiteral("practice-summary-done")))
        done->setObjectName(QStringLiteral("length-summary-done"));
    return summary;
}

// Redraws the whole screen from the members, so callers must finish changing state before calling
// it.
void LengthPracticeScreen::rebuild() {
    if (!scaffold_ || config_.set.isEmpty()) return;
    const AppLocalizations& t = AppLocalizations::of(this);
    const int total = static_cast<int>(config_.set.rounds.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = t.exerciseLengthContrast();
    // index_ counts from 0 and the title from 1: index 2 of 8 rounds reads as 3 of 8.
    c.title = t.phrasePracticeProgress(std::min(index_ + 1, total), total);
    c.total = total;
    c.current = index_;
    c.showProgress = true;
    c.showMicIndicator = true;
    c.hasWork = index_ > 0 || !results_.empty();
    c.finished = finished_;
    // With the last round answered no work is left, so closing is given next(), which reports
    // through onFinished and shows the summary instead of dropping the session.
    if (!finished_ && isLast() && answered()) c.finishOnClose = [this] { next(); };
    c.onLeave = [this] {
        if (controller_) (void)controller_->cancel();
    };
    c.maxContentWidth = 720;
    c.titleKey = QStringLiteral("length-progress");
    c.scrollBody = true;
    c.settings = config_.settings;
    // The summary takes the place of the body and no footer is set, which leaves its done button
    // as the way on.
    if (finished_) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 8, 24, 24);
        layout->addWidget(buildSummary());
        layout->addStretch(1);
        c.body = column;
    } else {
        c.body = buildBody();
        c.footer = buildFooter();
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
