/*
 * Takes the learner through a set of phrases, from prompt to take to result, and ends on a summary
 * whose rows reopen earlier results. The take controller owns the recording phase, live cursor and
 * current score; the screen adds the position in the set and a score per index, and rebuild
 * derives the whole scaffold configuration from both. Controller changes, settings changes and
 * button presses therefore all end in rebuild, after the state they touch has been updated.
 * Asynchronous replies first check alive_, which the destructor releases, and example replies also
 * check exampleGeneration_, so a late one cannot alter a newer view. The free functions at the top
 * turn words and scores into display data without touching the screen.
 */
#include "screens/phrase_practice/phrase_practice_screen.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "data/prosody/scripts/script.hpp"
#include "l10n/localization.hpp"
#include "screens/practice_session/practice_interjections.hpp"
#include "screens/practice_session/practice_session_scaffold.hpp"
#include "services/reference_audio/native_synthesizer.hpp"
#include "services/settings/settings_store.hpp"
#include "util/core/then_on.hpp"
#include "widgets/phrase_take/phrase_take_result.hpp"
#include "widgets/practice/measured_sentence_scorer.hpp"
#include "widgets/practice/practice_record_controls.hpp"
#include "widgets/practice/spoken_prompt.hpp"
#include "widgets/review/transcript_block.hpp"
#include "widgets/take_review/history_audio_player.hpp"
#include "widgets/take_review/waveform_compare.hpp"
#include "widgets/take_summary/capture_view_builders.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/sequential_reference_player.hpp"

namespace tarvello::app {

// Two words count as current, the one just reached and the next, and the window runs to seven
// words beyond them. With 12 words and cursor 3: words 0–1 are spoken, 2–3 current, 4–10 window
// and 11 upcoming. At cursor 0 only word 0 is current; at cursor 12 only word 11 is, with the rest
// spoken.
QList<std::optional<TranscriptKaraokeState>> phraseKaraokeStates(int wordCount, int cursor, bool recording) {
    QList<std::optional<TranscriptKaraokeState>> states;
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined when
    // its bounds are reversed.
    cursor = std::clamp(cursor, 0, std::max(0, wordCount));
    for (int i = 0; i < wordCount; ++i) {
        // Outside recording the list still has one empty entry per word, so callers can index it
        // by word.
        if (!recording)
            states << std::nullopt;
        else if (i < cursor - 1)
            states << TranscriptKaraokeState::spoken;
        else if (i == cursor - 1 || i == cursor)
            states << TranscriptKaraokeState::current;
        else if (i < cursor + 8)
            states << TranscriptKaraokeState::window;
        else
            states << TranscriptKaraokeState::upcoming;
    }
    return states;
}

QList<TranscriptWordData> phraseKaraokeWords(const SentenceDrillItem& item, int cursor, bool recording) {
    // The script's words: a stop or comma set apart by a space ("faded .") is already part of its word.
    const QStringList words = Script(item.id, item.text, QString()).words;
    // The count comes from the same word list the loop walks, so states[i] exists for each word.
    const auto states = phraseKaraokeStates(int(words.size()), cursor, recording);
    QList<TranscriptWordData> out;
    for (int i = 0; i < words.size(); ++i) {
        TranscriptWordData w;
        w.text = words[i];
        w.index = i;
        w.karaokeState = states[i];
        out << w;
    }
    return out;
}

// Reads indexes upward from 0 and stops at the first gap. A skipped phrase is present without a
// score and gives false: scores for 0 (passed), 1 (skipped) and 3 (passed) yield true, false, and
// index 3 is not reached.
QList<bool> phrasePassList(const std::map<int, std::optional<SentenceScore>>& scores) {
    QList<bool> passes;
    for (int i = 0;; ++i) {
        const auto it = scores.find(i);
        if (it == scores.end()) return passes;
        passes << (it->second && it->second->status == SentenceStatus::passed);
    }
}

// Prefers the review timeline's length, then the score's, then a fixed one. The result is at least
// 1, so phraseTakeSegments can divide by it.
int phraseTakeClipMs(const SentenceScore& score) {
    if (const auto& t = score.analysis.reviewTimeline; t && t->durationMs >= 1) return t->durationMs;
    if (score.durationMs >= 1) return score.durationMs;
    return 1200;
}

std::vector<viz::PhoSeg> phraseTakeSegments(const SentenceScore& score) {
    // Kept as a double so the millisecond positions below divide to fractions: 300 of 1200 ms
    // becomes 0.25, not 0.
    const double duration = phraseTakeClipMs(score);
    const auto& timeline = score.analysis.reviewTimeline;
    if (timeline && !timeline->phonemes.isEmpty()) {
        // Looks words up by their own index, not by list position. The pointers refer into
        // score.words, which outlives this call; if an index occurs twice, emplace keeps the
        // first.
        std::map<int, const SentenceWordScore*> words;
        for (const SentenceWordScore& w : score.words) words.emplace(w.index, &w);
        std::vector<viz::PhoSeg> out;
        std::optional<int> lastWord;
        for (const StoredTimelinePhoneme& ph : timeline->phonemes) {
            const PhonemeAlignment& a = ph.alignment;
            // Drops spans without length. This comes before lastWord is updated, so the word start
            // falls on the first phoneme that is kept.
            if (a.startMs >= a.endMs) continue;
            const auto word = words.find(a.wordIndex);
            const SentenceWordScore* w = word == words.end() ? nullptr : word->second;
            viz::PhoSeg seg;
            seg.label = a.ipa;
            // Keeps a phoneme that runs past the clip inside the drawing: in a 1000 ms clip,
            // 950–1100 ms becomes 0.95–1.0.
            seg.start = std::clamp(a.startMs / duration, 0.0, 1.0);
            seg.end = std::clamp(a.endMs / duration, 0.0, 1.0);
            // A phoneme takes the verdict of its word, not one of its own; without a matching
            // word, or with another status, it is muted.
            seg.kind = !w                                        ? viz::PhoSegKind::muted
                       : w->status == SentenceWordStatus::passed ? viz::PhoSegKind::ok
                       : w->status == SentenceWordStatus::near   ? viz::PhoSegKind::near
                       : w->status == SentenceWordStatus::failed ? viz::PhoSegKind::off
                                                                 : viz::PhoSegKind::muted;
            if (w) seg.word = QString::fromStdString(w->word);
            // True where the word index changes from the last kept phoneme: word indexes 0, 0, 1
            // give true, false, true.
            seg.wordStart = !lastWord || *lastWord != a.wordIndex;
            lastWord = a.wordIndex;
            out.push_back(std::move(seg));
        }
        return out;
    }
    // Without timed phonemes the whole take becomes one segment from 0 to 1, labelled with the
    // target text and given the phrase's own verdict.
    const QString transcript = QString::fromStdString(score.targetText);
    viz::PhoSeg whole;
    whole.label = transcript;
    whole.word = transcript;
    whole.start = 0;
    whole.end = 1;
    whole.kind = score.status == SentenceStatus::passed   ? viz::PhoSegKind::ok
                 : score.status == SentenceStatus::failed ? viz::PhoSegKind::off
                                                          : viz::PhoSegKind::muted;
    whole.wordStart = true;
    return {whole};
}

namespace {

TvText* centredText(const QString& text, double size, QWidget* parent, const QString& key = {}) {
    tokens::TvTextStyle style;
    style.size = size;
    auto* t = new TvText({.text = text, .style = style, .wrap = true, .alignment = Qt::AlignHCenter}, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

}  // namespace

PhrasePracticeScreen::PhrasePracticeScreen(PhrasePracticeScreenConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("phrase-practice-screen"));
    // Works on a copy of the configured options; the two hooks set below replace whatever the
    // caller put in those fields.
    PhraseTakeOptions options = config_.takeOptions;
    // Callbacks hold a weak reference, so they neither keep the flag alive nor touch the screen
    // after its destructor has released it.
    std::weak_ptr<bool> alive = alive_;
    // Stops the example before a take starts, so that it does not play into the recording.
    options.onBeforeStart = [this, alive]() -> QFuture<void> {
        if (!alive.lock()) return QtFuture::makeReadyFuture();
        return stopPrompt();
    };
    // The screen stores and shows the score before the caller's hook runs, and the hook's future
    // is what the controller gets back.
    options.onTakeScored = [this, alive](const SentenceDrillItem& item,
                                         const SentenceScore& score) -> QFuture<void> {
        if (!alive.lock()) return QtFuture::makeReadyFuture();
        onTakeScored(item, score);
        return config_.onScored ? config_.onScored(item, score) : QtFuture::makeReadyFuture();
    };
    // Local copies let the scorer factory capture what it needs without capturing the screen.
    const QString language = config_.language;
    SettingsStore* settings = config_.settings;
    controller_ = std::make_unique<PhraseTakeController>(
        config_.language, config_.micDeviceId, config_.micDeviceName,
        [language, settings] { return measuredSentenceScorer(language, settings); }, std::move(options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new PracticeSessionScaffold({}, this);
    layout->addWidget(scaffold_);
    // The notifier is chosen when asked for, because the players are created on first use and the
    // current phrase decides which one speaks. Until that player exists there is none to report.
    interjections_ = std::make_unique<PracticeInterjectionHost>(
        PracticeInterjectionHost::Env{.playing = [this]() -> Notifier<bool>* {
                                          if (config_.set.items.value(index_).hasRecordedPrompt())
                                              return promptPlayer_ ? &promptPlayer_->playing() : nullptr;
                                          return reference_ ? &reference_->playing() : nullptr;
                                      },
                                      .rebuild = [this] { rebuild(); },
                                      .shown = [this] { return isVisible(); }});
    controller_->load(config_.set.items.value(0));
    // Rebuilding replaces the whole body, so it happens only when the phase or the live word
    // differs from what rebuild last drew. A pending interjection is retried on each notification,
    // as the end of a take may be what it waited for.
    listening_ = controller_->listen([this] {
        interjections_->retryPendingInterjection(recordBusy());
        const bool phaseChanged = controller_->phase() != shownPhase_;
        highestCursor_ = std::max(highestCursor_, controller_->liveWordIndex());
        if (phaseChanged || controller_->liveWordIndex() != shownCursor_) rebuild();
    });
    // The result measures the take again when the tolerance changes; the dock follows it.
    if (config_.settings)
        tolerance_ = config_.settings->feedbackTolerance.listen([this](const FeedbackTolerance&) {
            // Only a visible result depends on the tolerance here; the summary rows show the
            // stored scores.
            if (!summary_ && controller_->phase() == PracticeRecordPhase::result) rebuild();
        });
    if (config_.settings) {
        voiceListening_ = config_.settings->listenReadingVoiceIdentity([this, alive] {
            if (alive.lock()) clearExampleVoice();
        });
        const EnhancedVoiceOnDisk onDisk = EnhancedVoiceOnDisk::process();
        // Taken before listening starts, so the first disk notification has a value to be compared
        // with.
        voiceNow_ = onDisk.now(config_.settings->readingVoiceMode.value(), config_.language);
        if (onDisk.listen)
            voiceListening_.push_back(onDisk.listen([this, alive, onDisk] {
                if (!alive.lock()) return;
                const ReadingVoiceNow now =
                    onDisk.now(config_.settings->readingVoiceMode.value(), config_.language);
                // A change on disk that leaves this language's voice as it was must not throw away
                // the player and its prepared examples.
                if (now == voiceNow_) return;
                voiceNow_ = now;
                clearExampleVoice();
            }));
    }
    rebuild();
    // Queued, so the first example is requested from the event loop after construction has
    // finished, not from inside the constructor.
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive.lock()) prepareOpened();
        },
        Qt::QueuedConnection);
}

// Drops everything tied to the old reading voice. Raising the generation first makes replies still
// on their way stale, and referencePlayer() creates a new player at the next use.
void PhrasePracticeScreen::clearExampleVoice() {
    ++exampleGeneration_;
    if (reference_) {
        (void)reference_->dispose();
        reference_.reset();
    }
    if (config_.settings)
        voiceNow_ =
            EnhancedVoiceOnDisk::process().now(config_.settings->readingVoiceMode.value(), config_.language);
    exampleVoice_.reset();
    if (isVisible() && !summary_) rebuild();
}

// Returns an empty function when there is nothing to open, so the controls receive no handler
// instead of one that does nothing.
std::function<void()> PhrasePracticeScreen::voiceSettings() {
    if (!config_.openVoiceSettings) return {};
    return [this] { config_.openVoiceSettings(this); };
}

PhrasePracticeScreen::~PhrasePracticeScreen() {
    *alive_ = false;
    // Releasing the flag comes before the disposals below, so a callback they set off finds the
    // screen gone. The controller subscription is likewise dropped before the controller is
    // disposed.
    alive_.reset();
    interjections_->disposeInterjectionHost();
    listening_ = {};
    if (reference_) (void)reference_->dispose();
    for (auto* p : {promptPlayer_.get(), takePlayer_.get()})
        if (p) p->dispose();
    controller_->dispose();
}

bool PhrasePracticeScreen::recordBusy() const {
    return isPracticeTakeBusy(controller_->phase());
}

bool PhrasePracticeScreen::isLast() const {
    return index_ >= config_.set.items.size() - 1;
}

// Scores are keyed by phrase index, so a phrase taken several times counts once, with its latest
// result. Skipped phrases have no score and do not count.
int PhrasePracticeScreen::passed() const {
    int n = 0;
    for (const auto& [i, s] : scores_)
        if (s && s->status == SentenceStatus::passed) ++n;
    return n;
}

// Created on first use, and again after clearExampleVoice has dropped it. Callers should fetch it
// here each time and not keep the reference.
SequentialReferencePlayer& PhrasePracticeScreen::referencePlayer() {
    if (!reference_)
        reference_ = std::make_unique<SequentialReferencePlayer>(
            config_.language, config_.synthesizer,
            SequentialReferencePlayerOptions{.settings = config_.settings, .makePlayer = config_.makePlayer});
    return *reference_;
}

// Fills the given slot on first use. The prompt and the learner's take have separate slots, so
// stopping one leaves the other alone.
HistoryAudioPlayer& PhrasePracticeScreen::player(std::unique_ptr<HistoryAudioPlayer>& slot) {
    if (!slot) slot = config_.makePlayer ? config_.makePlayer() : std::make_unique<TapedeckHistoryPlayer>();
    return *slot;
}

// Stopping never fails the take that follows.
QFuture<void> PhrasePracticeScreen::stopPrompt() {
    // This stop is started but not waited for; the returned future follows the reference player
    // alone.
    if (promptPlayer_) (void)promptPlayer_->stop().onFailed([] {});
    if (reference_) return reference_->stop().onFailed([] {});
    return QtFuture::makeReadyFuture();
}

void PhrasePracticeScreen::playYours(const SentenceScore& score) {
    // A score without a stored recording is normal input here, so the call simply does nothing.
    if (!score.audioPath || score.audioPath->empty()) return;
    (void)player(takePlayer_).play(QString::fromStdString(*score.audioPath)).onFailed([] {});
}

QFuture<void> PhrasePracticeScreen::playExample(std::optional<double> rate) {
    const SentenceDrillItem item = config_.set.items.value(index_);
    // A recorded prompt is played from its clips, never synthesised; a failure is ignored.
    if (item.hasRecordedPrompt()) {
        // Clips carry no synthesised voice, so the one shown for an earlier phrase is cleared. The
        // rate has no effect on this path.
        exampleVoice_.reset();
        return player(promptPlayer_).playAssetSequence(item.promptAssets).onFailed([] {});
    }
    if (!config_.synthesizer) return QtFuture::makeReadyFuture();
    // Numbers the request so that only the latest may set the voice. If normal playback is request
    // 4 and slow playback 5, a reply to 4 that arrives afterwards is ignored.
    const int generation = ++exampleGeneration_;
    std::weak_ptr<bool> alive = alive_;
    // Read at the time of the request, so a mode change during synthesis does not alter how the
    // reply is interpreted.
    const bool enhanced =
        config_.settings && config_.settings->readingVoiceMode.value() == ReadingVoiceMode::enhanced;
    // The voice shown is the one the engine says read the example.
    QFuture<void> played =
        thenOn(referencePlayer().playWordResult(item.text, rate, QStringLiteral("phrase:") + item.id), this,
               [alive, generation, enhanced, this](const std::optional<SynthesizeResponse>& reply) {
                   if (!alive.lock() || generation != exampleGeneration_ || !reply) return;
                   const EffectiveVoice voice = EffectiveVoice::of(reply, enhanced);
                   // Replaying with an unchanged voice needs no rebuild, which would replace the
                   // controls while the example plays.
                   if (exampleVoice_ == voice) return;
                   exampleVoice_ = voice;
                   rebuild();
               });
    // After a failure no voice can be named, so the shown one is removed; if none was shown, the
    // rebuild is spared.
    return onFailedOn(played, this, [alive, generation, this] {
        if (!alive.lock() || generation != exampleGeneration_ || !exampleVoice_) return;
        exampleVoice_.reset();
        rebuild();
    });
}

// Runs after the first build and after each move to a new phrase: it plays or prepares the current
// example and prepares the following one.
void PhrasePracticeScreen::prepareOpened() {
    if (summary_) return;
    const SentenceDrillItem item = config_.set.items.value(index_);
    // A recorded prompt always plays; a synthesised one when the learner keeps autoplay on.
    const bool autoplay =
        item.hasRecordedPrompt() || (config_.settings && config_.settings->wordPracticeAutoplay.value());
    if (autoplay) (void)playExample(std::nullopt);
    if (!config_.synthesizer) return;
    // Autoplay has already requested this audio through playExample, so it is primed only when
    // nothing was played.
    if (!autoplay)
        (void)referencePlayer().prime(item.text, QStringLiteral("phrase:") + item.id, std::nullopt, true);
    // Guards the index_ + 1 access: the last phrase has no successor to prepare.
    if (index_ < config_.set.items.size() - 1) {
        const SentenceDrillItem& following = config_.set.items[index_ + 1];
        if (!following.hasRecordedPrompt())
            (void)referencePlayer().prime(following.text, QStringLiteral("phrase:") + following.id);
    }
}

void PhrasePracticeScreen::startTake(bool retry) {
    std::weak_ptr<bool> alive = alive_;
    // Without an engine hook the take starts on a ready future, so both cases share one path. A
    // false answer leaves the screen as it is.
    QFuture<bool> ready = config_.awaitEngine ? config_.awaitEngine(this) : QtFuture::makeReadyFuture(true);
    (void)thenOn(ready, this, [this, alive, retry](bool ok) {
        // The wait for the engine can outlast the screen, so alive is checked before the
        // controller is used.
        if (!ok || !alive.lock()) return;
        if (retry) controller_->retry();
        (void)controller_->start();
    });
}

void PhrasePracticeScreen::onTakeScored(const SentenceDrillItem&, const SentenceScore& score) {
    // Stored under the current index, so a retake replaces the earlier score. It has to precede
    // the rebuild and the pass list below, which both read scores_.
    scores_[index_] = score;
    rebuild();
    interjections_->considerInterjection(phrasePassList(scores_), recordBusy(),
                                         int(config_.set.items.size()));
    // Comes last, so the result is already on screen when the learner's own take is played back.
    if (config_.settings && config_.settings->practiceAutoplayMine.value()) playYours(score);
}

void PhrasePracticeScreen::next() {
    interjections_->dropPendingInterjection();
    if (isLast()) {
        // Reported before the summary is built, so rewards that arrive during the call are in
        // place for it. Later ones come through setRewards, which rebuilds the summary.
        if (config_.onFinished) config_.onFinished(passed(), int(config_.set.items.size()));
        summary_ = true;
        reviewing_ = false;
        rebuild();
        return;
    }
    (void)stopPrompt();
    if (takePlayer_) (void)takePlayer_->stop().onFailed([] {});
    ++index_;
    // A reply for the phrase being left must not name its voice on the next one.
    ++exampleGeneration_;
    // The controller is loaded before the rebuild because rebuild reads its phase, cursor and
    // error, which would otherwise belong to the previous phrase.
    controller_->load(config_.set.items[index_]);
    rebuild();
    prepareOpened();
}

// Only a failed analysis can be skipped; after any other error this does nothing and the learner
// has to record again.
void PhrasePracticeScreen::continueAfterError() {
    if (controller_->error() != PhraseTakeError::analyze) return;
    // An entry without a score marks the phrase as skipped. It keeps the indexes free of gaps, so
    // phrasePassList can read past it to later phrases.
    scores_[index_] = std::nullopt;
    if (config_.onAnalysisFailed) config_.onAnalysisFailed(config_.set.items[index_]);
    next();
}

// Shows a stored result again from the summary. The score goes back through the controller because
// buildResult and buildDock read it from there.
void PhrasePracticeScreen::reopen(int index) {
    const auto it = scores_.find(index);
    if (it == scores_.end() || !it->second) return;  // a skipped item has nothing to show
    summary_ = false;
    reviewing_ = true;
    index_ = index;
    // An example still being prepared for another phrase must not set the voice of this one.
    ++exampleGeneration_;
    controller_->showResult(config_.set.items[index], *it->second);
    rebuild();
}

// Unlike next() on the last phrase, this does not call onFinished, so reviewing a result does not
// report the end of the session a second time.
void PhrasePracticeScreen::backToSummary() {
    reviewing_ = false;
    summary_ = true;
    rebuild();
}

void PhrasePracticeScreen::setRewards(std::vector<PracticeReward> rewards) {
    config_.rewards = std::move(rewards);
    // Rewards appear only on the summary; before it, storing them is enough.
    if (summary_) rebuild();
}

// Non-empty only on a result that leads to the summary: a reviewed phrase goes back to it, and the
// last phrase runs next(), which also reports the finish. Elsewhere the scaffold gets no such
// step.
std::function<void()> PhrasePracticeScreen::finishOnClose() {
    if (summary_ || controller_->phase() != PracticeRecordPhase::result) return {};
    if (reviewing_) return [this] { backToSummary(); };
    if (isLast()) return [this] { next(); };
    return {};
}

QWidget* PhrasePracticeScreen::buildExampleControls(QWidget* parent) {
    PracticeExampleControls::Config c;
    c.languageCode = config_.language;
    c.onPlayExample = [this] { return playExample(std::nullopt); };
    // Slow playback is a synthesis rate, which playExample does not apply to recorded clips, so
    // those phrases get no slow control.
    if (!config_.set.items[index_].hasRecordedPrompt()) c.onPlaySlow = [this] { return playExample(0.5); };
    c.exampleKey = QStringLiteral("phrase-play-example");
    c.slowKey = QStringLiteral("phrase-play-slow");
    // Playing during a take would sound into the microphone, and without a synthesizer or clips
    // there is nothing to play.
    c.enabled = !recordBusy() && (config_.synthesizer || config_.set.items[index_].hasRecordedPrompt());
    c.exampleSemanticKey = QStringLiteral("phrase:") + config_.set.items[index_].id;
    c.settings = config_.settings;
    c.onOpenVoiceSettings = voiceSettings();
    // A recorded prompt names no synthesised voice.
    c.showVoiceChip = !config_.set.items[index_].hasRecordedPrompt();
    c.voice = exampleVoice_;
    // These point into the live player, so they are wired only if it exists. Building the controls
    // does not create one.
    if (reference_) {
        c.examplePreparing = &reference_->preparing();
        c.targetPlaying = &reference_->playing();
        c.playbackPosition = reference_->position();
    }
    return new PracticeExampleControls(std::move(c), parent);
}

QWidget* PhrasePracticeScreen::buildPrompt() {
    const AppLocalizations& t = AppLocalizations::of(this);
    const SentenceDrillItem& item = config_.set.items[index_];
    auto* column = new QWidget(this);  // under the window: its controls find texts and theme
    column->setObjectName(QStringLiteral("phrase-prompt"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The error phase is drawn with the prompt as well, so the message stands above the text to be
    // read again.
    if (const auto error = controller_->error())
        layout->addWidget(
            centredText(phraseTakeErrorText(*error, t), 15, column, QStringLiteral("phrase-error")));
    // A single reading unit has no line for a cursor to move along, so it gets the word header
    // instead.
    if (countReadingUnits(item.text) > 1) {
        // The karaoke line at the largest size that fits the prompt's box, as a spoken prompt.
        const auto styleAt = [](double size) {
            tokens::TvTextStyle style;
            style.size = size;
            style.weight = 700;
            style.height = 1.2;
            return style;
        };
        TranscriptBlockConfig k;
        // The words carry karaoke states only while recording; before and after a take they are
        // plain.
        k.words = phraseKaraokeWords(item, controller_->liveWordIndex(),
                                     controller_->phase() == PracticeRecordPhase::recording);
        k.targetLanguage = config_.language;
        k.maxWidth = 720;
        auto* prompt = new SpokenPrompt({.text = item.text,
                                         .styleFor = [styleAt](double size) { return styleAt(size).font(); },
                                         .builder = [k, styleAt](QWidget* parent, double size) -> QWidget* {
                                             // Each call starts from its own copy of the
                                             // configuration, so the prompt can be built at more
                                             // than one size.
                                             TranscriptBlockConfig fitted = k;
                                             fitted.textStyle = styleAt(size);
                                             auto* block = new TranscriptBlock(std::move(fitted), parent);
                                             block->setObjectName(QStringLiteral("phrase-live-karaoke"));
                                             return block;
                                         }},
                                        column);
        prompt->setMaximumWidth(720);
        layout->addWidget(prompt, 0, Qt::AlignHCenter);
        // Trimmed before the test, so a transcription of spaces alone adds no empty line.
        if (!item.ipa.trimmed().isEmpty()) {
            auto* ipa = centredText(item.ipa.trimmed(), 16, column, QStringLiteral("phrase-prompt-ipa"));
            layout->addWidget(ipa);
        }
    } else {
        auto* header = new PracticeWordHeader(
            {.word = item.text, .targetIpa = item.ipa, .settings = config_.settings}, column);
        header->setObjectName(QStringLiteral("phrase-word-header"));
        layout->addWidget(header);
    }
    layout->addWidget(buildExampleControls(column), 0, Qt::AlignHCenter);
    layout->addWidget(centredText(t.phrasePracticeListenThenRecord(), 14, column));
    return column;
}

QWidget* PhrasePracticeScreen::buildResult() {
    PhraseTakeResultConfig c;
    c.item = config_.set.items[index_];
    // An empty score stands in if the controller has none, so the result can be built without a
    // null check further on.
    c.score = controller_->score().value_or(SentenceScore{});
    c.languageCode = config_.language;
    c.showScore = true;
    c.onPlayExample = [this] { return playExample(std::nullopt); };
    if (!c.item.hasRecordedPrompt()) c.onPlaySlowly = [this] { return playExample(0.5); };
    c.exampleSemanticKey = QStringLiteral("phrase:") + c.item.id;
    c.resultKey = QStringLiteral("phrase-result");
    c.transcriptKey = QStringLiteral("phrase-transcript");
    c.coverageKey = QStringLiteral("phrase-coverage");
    c.settings = config_.settings;
    c.exampleVoice = exampleVoice_;
    c.onVoiceSettings = voiceSettings();
    c.onOpenWordCoach = config_.onOpenWordCoach;
    // Inset like the scaffold's header, so a long target IPA line fades inside the page's edges
    // on a phone instead of running to the window's edge.
    auto* framed = new QWidget;
    framed->setObjectName(QStringLiteral("phrase-result-frame"));
    auto* inset = new QVBoxLayout(framed);
    inset->setContentsMargins(20, 0, 20, 0);
    inset->addWidget(new PhraseTakeResult(std::move(c), framed));
    return framed;
}

// Returns null unless a finished take has a recording to play, so prompts and takes without audio
// get no dock.
QWidget* PhrasePracticeScreen::buildDock() {
    const auto& score = controller_->score();
    if (controller_->phase() != PracticeRecordPhase::result || !score || !score->audioPath ||
        score->audioPath->empty())
        return nullptr;
    const AppLocalizations& t = AppLocalizations::of(this);
    // The take's waveform: minimal in the collapsed row beside the autoplay toggle, simple when
    // expanded (the coverage line is the result's, above).
    const QString audio = QString::fromStdString(*score->audioPath);
    const QString label = config_.set.items[index_].text;
    const bool scored = score->overallScore.has_value();
    // The verdicts the result above shows: the take measured under the learner's tolerance.
    const std::vector<viz::PhoSeg> segments = phraseTakeSegments(
        config_.settings
            ? remeasureSentenceScore(*score, config_.language, config_.settings->feedbackTolerance.value())
            : *score);
    // Both presentations use the one take player, so the collapsed and expanded waveforms follow
    // the same playback.
    const auto wave = [&](viz::WaveformPresentation presentation, QWidget* parent) {
        return new PracticeTakeWaveform({.audioPath = audio,
                                         .label = label,
                                         .scored = scored,
                                         .player = &player(takePlayer_),
                                         .presentation = presentation,
                                         .settings = config_.settings,
                                         .segments = segments,
                                         .clipMs = phraseTakeClipMs(*score)},
                                        parent);
    };
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    rowLayout->addWidget(wave(viz::WaveformPresentation::minimal, row), 1);
    rowLayout->addWidget(new AutoplayMineToggle(config_.settings, row), 0, Qt::AlignVCenter);
    WaveformDockConfig d;
    d.title = t.practicePlayYours();
    d.collapsedChild = row;
    d.expandedChild = wave(viz::WaveformPresentation::simple, nullptr);
    d.expanded = config_.settings && config_.settings->debriefDockExpanded.value();
    SettingsStore* settings = config_.settings;
    d.onExpandedChanged = [settings](bool expanded) {
        if (settings) (void)settings->setDebriefDockExpanded(expanded);
    };
    // score refers to the controller's current value, which a retake can replace; the button keeps
    // its own copy to play.
    const SentenceScore take = *score;
    d.actions = {new TvButton({.onPressed = [this, take] { playYours(take); },
                               .label = t.practicePlayYours(),
                               .kind = TvButtonKind::outline,
                               .size = TvButtonSize::sm,
                               .shrinkWrap = true,
                               .key = QStringLiteral("phrase-play-yours")}),
                 new AutoplayMineToggle(config_.settings)};
    d.topBorder = true;
    d.padding = QMargins(16, 8, 16, 8);
    auto* dock = new WaveformDock(std::move(d));
    // The name contains the recording's path, so docks of different takes can be told apart.
    dock->setObjectName(QStringLiteral("phrase-take-dock-") + QString::fromStdString(*score->audioPath));
    return dock;
}

QWidget* PhrasePracticeScreen::buildSummary() {
    const AppLocalizations& t = AppLocalizations::of(this);
    PracticeSessionSummary::Config c;
    // Counts skipped phrases too, since they have an entry: four scored and one skipped out of
    // five gives 5 and 5.
    c.headline = t.phrasePracticeSummaryHeadline(int(scores_.size()), int(config_.set.items.size()));
    c.subhead = t.phrasePracticeSummarySubhead();
    for (const auto& [i, s] : scores_) {
        PracticeSummaryRow::Config r;
        r.word = config_.set.items[i].text;
        // A skipped phrase keeps its row but has no score, and tapping it does nothing because
        // reopen turns it away.
        if (s) r.score = s->overallScore;
        const int index = i;
        r.onTap = [this, index] { reopen(index); };
        auto* row = new PracticeSummaryRow(std::move(r));
        row->setObjectName(QStringLiteral("phrase-summary-row-%1").arg(i));
        c.rows.push_back(row);
    }
    c.rewards = config_.rewards;
    // The summary reads from the top; the space below it stays empty.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PracticeSessionSummary(std::move(c), page));
    column->addStretch(1);
    return page;
}

// Sets the whole scaffold configuration anew from the current state, so callers must update their
// fields first.
void PhrasePracticeScreen::rebuild() {
    const AppLocalizations& t = AppLocalizations::of(this);
    // Remembers what is being drawn; the controller listener compares against these two to decide
    // whether another rebuild is due.
    shownPhase_ = controller_->phase();
    shownCursor_ = controller_->liveWordIndex();
    const int total = int(config_.set.items.size());
    PracticeSessionScaffold::Config c;
    c.eyebrow = config_.eyebrow.value_or(t.phrasePracticeTitle());
    c.title = t.phrasePracticeProgress(index_ + 1, total);
    c.titleKey = QStringLiteral("phrase-progress");
    c.total = total;
    c.current = index_;
    c.showProgress = true;
    c.showViewMenu = true;
    c.showMicIndicator = true;
    c.viewGroups = TakeViewGroups::drillPractice;
    // True from the second phrase on, or as soon as the first has been scored or skipped.
    c.hasWork = index_ >= 1 || !scores_.empty();
    c.finished = summary_;
    c.finishOnClose = finishOnClose();
    c.onLeave = [this] { (void)controller_->cancel(); };
    c.maxContentWidth = 720;
    c.scrollBody = true;
    c.settings = config_.settings;
    const auto phase = controller_->phase();
    c.centerBody = !summary_ && phase != PracticeRecordPhase::result;
    if (summary_) {
        c.body = buildSummary();
        auto* done = new TvButton({.onPressed =
                                       [this] {
                                           if (scaffold_) (void)scaffold_->requestClose();
                                       },
                                   .label = t.commonDone(),
                                   .key = QStringLiteral("phrase-summary-done")});
        c.footer = done;
    } else {
        // Every phase other than the result, the error included, shows the prompt.
        c.body = phase == PracticeRecordPhase::result ? buildResult() : buildPrompt();
        c.dock = buildDock();
        c.interjection = interjections_->interjectionToast(this);
        PracticeRecordControls::Config r;
        r.phase = phase;
        r.onStop = [this] { (void)controller_->stopAndScore(); };
        r.showRetry = true;
        r.keyPrefix = QStringLiteral("practice");
        // A reviewed phrase counts as last wherever it stands in the set, because its button leads
        // back to the summary and not onward.
        r.isLast = isLast() || reviewing_;
        // Reviewing is tested first, so a reopened last phrase offers the way back and not a
        // second finish.
        r.nextLabel = reviewing_ ? t.practiceBackToSummary()
                      : isLast() ? t.phrasePracticeFinish()
                                 : t.phrasePracticeNext();
        if (phase == PracticeRecordPhase::result) {
            r.onRecord = [this] { startTake(true); };
            // One branch is spelled out as std::function because two different lambdas have no
            // common type for the conditional operator.
            r.onNext = reviewing_ ? std::function<void()>([this] { backToSummary(); }) : [this] { next(); };
        } else if (phase == PracticeRecordPhase::error) {
            r.onRecord = [this] { startTake(true); };
            // Goes through continueAfterError and not straight to next(), so the phrase is
            // recorded as skipped and other errors cannot be passed over.
            r.onNext = [this] { continueAfterError(); };
        } else {
            // No next step is set here, so a phrase cannot be left through these controls before a
            // take has ended in a result or an error.
            r.onRecord = [this] { startTake(false); };
        }
        c.footer = new PracticeRecordControls(std::move(r));
    }
    scaffold_->setConfig(std::move(c));
}

}  // namespace tarvello::app
