/*
 * Shows a word as two waveform lanes, the synthesised target above the learner's take, and
 * recreates both whenever something they show changes. A new word, voice or synthesizer goes
 * through resetTargetRender(), which takes a render from the cache or requests one;
 * onTargetRendered() stores the answer and rebuild() draws it. A generation counter separates the
 * current request from older ones, whose answers are dropped. The lanes hold plain pointers to the
 * player adapters, so the content widget has to be deleted before an adapter is disposed. The free
 * functions turn phonemes into labelled segments, measured as fractions of the clip from 0 to 1.
 */
#include "widgets/word_coach/dual_word_waveform.hpp"

#include "data/prosody/stress/stress_display.hpp"
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "shortcuts/key_chord.hpp"
#include "shortcuts/shortcut_scheme.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/ipa/ipa_display.hpp"
#include "util/wav/wav_utils.hpp"
#include "widgets/take_review/mini_spinner.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/word_waveform_timing.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvello::app {

namespace {

using viz::PhoSeg;
using viz::PhoSegKind;

// Removes the primary (U+02C8) and secondary (U+02CC) stress marks, so that dualWordTargetSegs()
// can set a single mark where the resolved stress belongs.
QString withoutStressMarks(QString s) {
    return s.remove(QChar(0x02C8)).remove(QChar(0x02CC));
}

// One muted segment across the whole clip, so a lane has something to label even without phonemes;
// a blank text becomes "...". As it covers 0 to 1, dualWordSpokenSpan() answers none for it and
// nothing is trimmed.
std::vector<PhoSeg> dualWordFallbackSegs(const QString& text, const QString& word) {
    const QString label = text.trimmed().isEmpty() ? QStringLiteral("...") : text.trimmed();
    return {PhoSeg{label, 0, 1, PhoSegKind::muted, std::nullopt, word, true}};
}

// The clip's lead and tail silence as parts of it; none measured for an unreadable file.
WordTargetRender withNativeSilence(const SynthesizeResponse& r) {
    WordTargetRender out{r.wavPath, r.durationMs, 0, 0};
    // An unusable response is returned before its path is opened; callers test usable() again on
    // the result.
    if (!out.usable()) return out;
    QFile file(r.wavPath);
    // A file that cannot be opened keeps both fractions at 0, which rebuild() takes as no silence
    // to trim.
    if (!file.open(QIODevice::ReadOnly)) return out;
    const WavVoicedSpan span = wavVoicedSpanFractions(file.readAll());
    out.leadFraction = span.leadFraction;
    out.tailFraction = span.tailFraction;
    return out;
}

// The play/pause chord of the learner's shortcut scheme (the default scheme without settings).
viz::WaveformShortcutConfig playOnlyShortcutsOf(const SettingsStore* settings) {
    const ShortcutScheme scheme = settings ? settings->shortcutOverrides.value() : ShortcutScheme{};
    return WaveformShortcutsFromScheme::reviewShortcuts(
        WaveformShortcutsFromScheme::waveformPlayOnlyConfig(scheme));
}

// Tells whether the target render can be kept. Other fields, such as the phonemes, are left out
// because setConfig() ends in a rebuild that reads them afresh. Two null pointers count as the
// same word, one null as a change.
bool sameTargetWord(const WordCoachData* a, const WordCoachData* b) {
    if (!a || !b) return a == b;
    return a->word == b->word && a->language == b->language && a->captureId == b->captureId &&
           a->wordIndex == b->wordIndex && a->expectedIpa == b->expectedIpa;
}

// Compares the path and the timing behind the learner's adapter; while these are equal,
// setConfig() keeps the adapter unless the player itself changed.
bool sameLearnerAudio(const WordCoachData* a, const WordCoachData* b) {
    if (!a || !b) return a == b;
    return a->audioPath == b->audioPath && a->wordStart == b->wordStart && a->wordEnd == b->wordEnd &&
           a->clipDuration == b->clipDuration && a->isWholeClipTake() == b->isWholeClipTake();
}

}  // namespace

std::vector<PhoSeg> dualWordTargetSegs(const WordCoachData& data, double leadFraction, double tailFraction) {
    // Without phonemes the word's own spelling becomes the label of a single segment.
    if (data.phonemes.isEmpty()) return dualWordFallbackSegs(data.word, data.word);
    QStringList expected;
    for (const WordCoachPhoneme& p : data.phonemes) expected << p.expected;
    const StressDisplay stress = resolveStressDisplay(data.actualStressOrthoIndex, data.expectedIpa,
                                                      data.language, data.stressMarker, data.word);
    std::vector<PhoSeg> segs;
    const auto spans = weightedPhonemeSpans(expected, leadFraction, tailFraction);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Marks that came with the phoneme are removed first, otherwise the stressed segment could
        // end up with two. A label left empty gets no mark, since the mark would stand alone.
        QString label = withoutStressMarks(ipaForLearnerDisplay(spans[i].ph, data.language));
        if (stress.expectedPhonemeIndex == static_cast<int>(i) && !label.isEmpty())
            label.prepend(QChar(0x02C8));
        PhoSeg s{label, spans[i].start, spans[i].end, PhoSegKind::ok, std::nullopt, std::nullopt, false};
        // The clip holds one word, so only the first segment carries it and opens it.
        if (i == 0) {
            s.word = data.word;
            s.wordStart = true;
        }
        segs.push_back(std::move(s));
    }
    return segs;
}

std::vector<PhoSeg> dualWordUserSegs(const WordCoachData& data, bool comparisonLabels,
                                     const FeedbackDisplayProfile& profile) {
    std::vector<PhoSeg> segs = buildWordCoachUserSegs(data, comparisonLabels, profile);
    // The expected sound goes through the same conversion as the label, so that the two can be
    // compared in one notation.
    for (PhoSeg& s : segs) {
        s.label = ipaForLearnerDisplay(s.label, data.language);
        if (s.expected) s.expected = ipaForLearnerDisplay(*s.expected, data.language);
    }
    if (!segs.empty()) return segs;
    // Only reached without segments. With nothing heard and the word "cat", the lane shows one
    // muted "cat" from 0 to 1.
    const QString heard = ipaForLearnerDisplay(data.learnerHeardIpaForDisplay(), data.language);
    return dualWordFallbackSegs(heard.trimmed().isEmpty() ? data.word : heard, data.word);
}

// The range from the earliest start to the latest end of the labelled segments; blank ones are
// treated as silence. Blank 0 to 0.2, "k" 0.2 to 0.5 and "t" 0.5 to 0.9 give 0.2 to 0.9.
std::optional<viz::FractionRange> dualWordSpokenSpan(const std::vector<PhoSeg>& segs) {
    std::optional<double> start, end;
    for (const PhoSeg& s : segs) {
        if (s.label.trimmed().isEmpty()) continue;
        start = start ? std::min(*start, s.start) : s.start;
        end = end ? std::max(*end, s.end) : s.end;
    }
    // No labelled segment, or a range without width, gives nothing to trim to.
    if (!start || !end || *end <= *start) return std::nullopt;
    // A range that fills the clip is reported as none, so callers need no special case for it; the
    // small tolerance absorbs rounding in the fractions.
    if (*start <= 0.000001 && *end >= 0.999999) return std::nullopt;
    return viz::FractionRange{*start, *end};
}

DualWordWaveform::DualWordWaveform(DualWordWaveformConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      clock_(config_.clock ? config_.clock : &Clock::system()),
      log_(config_.log ? config_.log : &CaptureLog::instance()) {
    setObjectName(QStringLiteral("dual-word-waveform"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Callbacks that run later hold this flag weakly and test it before they touch the widget.
    std::weak_ptr<bool> alive = alive_;
    slow_ = std::make_unique<SlowClipPlayback>(
        [this, alive] {
            // Rebuilt on a clean stack: the slow control may be the caller.
            QMetaObject::invokeMethod(
                this,
                [this, alive] {
                    if (auto a = alive.lock(); a && *a) rebuild();
                },
                Qt::QueuedConnection);
        },
        config_.stretcher, *log_);
    // The learner's adapter has to exist before resetTargetRender(), because that ends in a
    // rebuild which hands the adapter to the lane.
    makeUserAdapter();
    bindSettings();
    resetTargetRender();
}

// Clearing the flag comes first: rebuild() and the delayed callbacks test it, so nothing set off
// during the teardown can create new lanes. The timer and the settings subscriptions go next, as
// both call back into this widget.
DualWordWaveform::~DualWordWaveform() {
    *alive_ = false;
    renderTimer_.reset();
    settingsSubs_.clear();
    // The lanes listen to the adapters: they go first.
    delete content_;
    content_ = nullptr;
    if (userAdapter_) userAdapter_->dispose();
    if (targetAdapter_) targetAdapter_->dispose();
    slow_->dispose();
}

void DualWordWaveform::bindSettings() {
    // With the same store the present subscriptions stay; subscribing again would be needless work
    // on each setConfig().
    if (config_.settings == boundSettings_) return;
    settingsSubs_.clear();
    boundSettings_ = config_.settings;
    if (!boundSettings_) return;
    // Another reading voice needs another render, while the detailed view only changes how the
    // lanes are drawn, so it rebuilds and keeps the audio. The assignment replaces the list, so it
    // has to precede the push_back.
    settingsSubs_ = boundSettings_->listenReadingVoiceIdentity([this] { resetTargetRender(); });
    settingsSubs_.push_back(boundSettings_->waveformDetailedView.listen([this](const bool&) { rebuild(); }));
}

// Replaces the configuration and redoes only what the change affects. The new values are in place
// before anything is rebuilt, since the helpers read config_ and not an argument.
void DualWordWaveform::setConfig(DualWordWaveformConfig config) {
    DualWordWaveformConfig old = std::exchange(config_, std::move(config));
    const bool settingsChanged = old.settings != config_.settings;
    const bool synthChanged = old.synthesizer != config_.synthesizer || old.showTarget != config_.showTarget;
    const bool wordChanged = !sameTargetWord(old.data.get(), config_.data.get());
    if (!sameLearnerAudio(old.data.get(), config_.data.get()) || old.userPlayer != config_.userPlayer) {
        delete content_;  // the lanes hold the adapter
        content_ = targetLane_ = userLane_ = nullptr;
        makeUserAdapter();
    }
    // Both caches are keyed by voice alone. Without clearing them, the next word in the same voice
    // would be given the previous word's audio.
    if (wordChanged) {
        renderCache_.clear();
        voiceCache_.clear();
        slow_->invalidate();
    }
    // A changed target player also drops the adapter, which is bound to the old one, but the
    // render stays valid: the rebuild makes a new adapter for the same file. Deleting content_ a
    // second time is harmless, as it is null by then.
    if (wordChanged || synthChanged || old.targetPlayer != config_.targetPlayer) {
        delete content_;
        content_ = targetLane_ = userLane_ = nullptr;
        if (targetAdapter_) targetAdapter_->dispose();
        targetAdapter_.reset();
    }
    bindSettings();
    // resetTargetRender() rebuilds on each of its paths, so a further rebuild here would only
    // create the lanes twice.
    if (wordChanged || synthChanged || settingsChanged) return resetTargetRender();
    rebuild();
}

// Answers none when the target lane is hidden, there is no data or the word is blank;
// resetTargetRender() then rebuilds without starting a synthesis. The normal render and the slow
// playback share this request and differ only in pace.
std::optional<ReadingRequest> DualWordWaveform::targetRequest(ReadingPace pace) const {
    if (!config_.showTarget || !config_.data || config_.data->word.trimmed().isEmpty()) return std::nullopt;
    ReadingRequest r;
    r.locale = config_.data->language;
    r.text = config_.data->word.trimmed();
    r.surface = ReadingSurface::word;
    r.exerciseId = wordCoachTargetSemanticKey(*config_.data);
    r.pace = pace;
    // No alignment is requested: the target segments are laid out by weightedPhonemeSpans(), not
    // by timings from the response.
    r.align = false;
    return r;
}

// Empty without settings. onTargetRendered() stores nothing under an empty key, so such a widget
// requests a render at each reset.
QString DualWordWaveform::voiceKey() const {
    return config_.settings ? config_.settings->readingVoiceKey() : QString();
}

// Discards the present target and starts over. Playback is stopped and the lanes are removed
// before the adapter is disposed.
void DualWordWaveform::resetTargetRender() {
    if (config_.targetPlayer) (void)config_.targetPlayer->stop();
    slow_->invalidate();
    delete content_;
    content_ = targetLane_ = userLane_ = nullptr;
    if (targetAdapter_) targetAdapter_->dispose();
    targetAdapter_.reset();
    renderStarted_ = true;
    renderTimer_.reset();
    // Raised before the early returns below, so that an answer still on its way is dropped also
    // when the new word needs no render or comes from the cache.
    const int generation = ++renderGeneration_;
    targetRender_.reset();
    targetError_.reset();
    rendering_ = false;
    const std::optional<ReadingRequest> request = targetRequest();
    if (!request) return rebuild();
    const QString key = voiceKey();
    // A cached render skips the spinner and the timer, but the voice is still reported, after the
    // rebuild, just as for a fresh render.
    if (const auto it = renderCache_.find(key); it != renderCache_.end()) {
        targetRender_ = *it;
        rebuild();
        if (const auto v = voiceCache_.find(key); v != voiceCache_.end() && config_.onTargetVoice)
            config_.onTargetVoice(*v);
        return;
    }
    // Set before the rebuild, so that the box in place of the lane shows the spinner.
    rendering_ = true;
    rebuild();
    std::weak_ptr<bool> alive = alive_;
    // Started before the request, so that the handler of the answer finds the timer to cancel even
    // when the answer is there at once; a timer started afterwards could outlast it.
    renderTimer_ = clock_->startTimer(20'000, [this, alive, generation] {
        auto a = alive.lock();
        if (!a || !*a || generation != renderGeneration_ || targetRender_) return;
        renderTimer_.reset();
        ++renderGeneration_;  // a late answer is dropped
        rendering_ = false;
        // The message is not what the learner reads: targetStatusText() only tests whether an
        // error is set and shows a localised text.
        targetError_ = QStringLiteral("Word Coach target render exceeded ") +
                       formatRenderTimeout(config_.targetRenderTimeout) + QLatin1Char('.');
        rebuild();
    });
    QFuture<SynthesizeResponse> read;
    // An exception thrown while the request is made becomes a failed future and is handled
    // together with later failures below.
    try {
        ReadingSpeechService service(config_.settings, config_.synthesizer, *log_);
        read = service.readSynthesis(*request);
    } catch (...) {
        read = failedFuture<SynthesizeResponse>(std::current_exception());
    }
    whenDone<SynthesizeResponse>(read, this, [this, key, generation](QFuture<SynthesizeResponse> f) {
        if (const auto error = failureOf(f)) {
            // An outdated failure must leave the timer and the flags alone, since they belong to
            // the newer request by now.
            if (generation != renderGeneration_) return;
            renderTimer_.reset();
            rendering_ = false;
            targetError_ = QStringLiteral("Target render failed");
            return rebuild();
        }
        onTargetRendered(f.result(), key, generation);
    });
}

// Takes a successful answer into the widget. The generation is tested before anything else, so
// that a late answer for an earlier word or voice reaches neither the cache nor the lane.
void DualWordWaveform::onTargetRendered(const SynthesizeResponse& response, const QString& key,
                                        int generation) {
    if (generation != renderGeneration_) return;
    const WordTargetRender render = withNativeSilence(response);
    renderTimer_.reset();
    const bool enhanced = config_.settings && config_.settings->wantsEnhancedVoice();
    const EffectiveVoice voice = EffectiveVoice::of(response, enhanced);
    // An unusable response is not cached, so the next reset asks again instead of repeating a
    // silent result.
    if (render.usable() && !key.isEmpty()) {
        renderCache_.insert(key, render);
        voiceCache_.insert(key, voice);
    }
    rendering_ = false;
    targetError_.reset();
    targetRender_ = render;
    rebuild();
    // Called last, when the lanes already match the new state, so the receiver may call back into
    // this widget. The voice is reported for an unusable render too.
    if (config_.onTargetVoice) config_.onTargetVoice(voice);
}

// Leaves the adapter null when there is no data, player or audio path, or when a partial take
// lacks a start or an end; the learner's lane is then built without a player.
void DualWordWaveform::makeUserAdapter() {
    if (userAdapter_) userAdapter_->dispose();
    userAdapter_.reset();
    const WordCoachData* d = config_.data.get();
    if (!d || !config_.userPlayer || !d->audioPath || d->audioPath->isEmpty()) return;
    const viz::Micros duration = std::chrono::duration_cast<viz::Micros>(d->playbackWordDuration());
    if (d->isWholeClipTake()) {
        userAdapter_ = std::make_unique<HistoryToWaveformPlayer>(
            *config_.userPlayer, d->audioPath, duration,
            HistoryToWaveformPlayer::Options{.ignoreExternalPositionUpdates = true});
    } else if (const auto start = d->playbackWordStart(); start && d->playbackWordEnd()) {
        // The take holds more than the word, so positions are shifted and playback is limited to
        // the word. With a start of 1.2 s and a duration of 0.5 s, the lane's 0 lies at 1.2 s in
        // the file and playback ends at 1.7 s.
        userAdapter_ = std::make_unique<HistoryToWaveformPlayer>(
            *config_.userPlayer, d->audioPath, duration,
            HistoryToWaveformPlayer::Options{.baseOffset = std::chrono::duration_cast<viz::Micros>(*start),
                                             .clipToDurationByDefault = true});
    }
}

void DualWordWaveform::playSlowly() {
    // Waits for the normal render, because its file is passed to the slow playback along with the
    // half-pace request.
    if (!targetRender_ || !targetRender_->usable() || !config_.targetPlayer) return;
    (void)slow_->play([this] { return targetRequest(ReadingPace::half); }, *config_.targetPlayer,
                      config_.settings, config_.synthesizer, targetRender_->path);
}

viz::WaveformPresentation DualWordWaveform::wavePresentation() const {
    // A presentation given by the host wins over the learner's setting; without either the lanes
    // are simple.
    if (config_.presentation) return *config_.presentation;
    return config_.settings && config_.settings->waveformDetailedView.value()
               ? viz::WaveformPresentation::detailed
               : viz::WaveformPresentation::simple;
}

// The lanes share their restart and play texts and differ only in the slow one, which the caller
// passes in.
viz::WaveformReviewLabels DualWordWaveform::laneLabels(const QString& slowTooltip) const {
    const AppLocalizations& t = AppLocalizations::of(this);
    viz::WaveformReviewLabels l;
    l.slowPlayTooltip = slowTooltip;
    l.restartTooltip = t.wordCoachRestartWord();
    l.cycleTooltip = t.wordCoachPlayWord();
    return l;
}

QString DualWordWaveform::targetStatusText() const {
    if (targetRender_ && targetRender_->usable()) return {};
    const AppLocalizations& t = AppLocalizations::of(this);
    // An error is tested first, then a running render. The last text covers what remains: no
    // request was made, or the response was unusable.
    const QString status = targetError_ ? t.wordCoachNativeUnavailable()
                           : rendering_ ? t.wordCoachRenderingNative()
                                        : t.wordCoachAudioUnavailable();
    return t.wordCoachNative() + QStringLiteral(" · ") + status;
}

QWidget* DualWordWaveform::unavailableBox(QWidget* parent) {
    const tokens::TvColorScheme& scheme = tokens::schemeOf(this);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("word-coach-target-unavailable"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name, which keeps the background off the child widgets; the
    // name set above and the one in the style have to stay equal.
    box->setStyleSheet(
        QStringLiteral("#word-coach-target-unavailable { background: %1; border-radius: 10px; }")
            .arg(QColor::fromRgba(scheme.surfaceContainerLow).name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);
    if (rendering_) {
        auto* spinner = new MiniSpinner(box);
        spinner->setObjectName(QStringLiteral("word-coach-target-rendering-spinner"));
        row->addWidget(spinner);
    }
    row->addWidget(new TvText({.text = targetStatusText(),
                               .style = tokens::TvTextStyle{}.withSize(12),
                               .color = onSurfaceVariant()},
                              box));
    row->addStretch(1);
    return box;
}

// Recreates the content widget and both lanes from the current state. It deletes the old lanes at
// once, so code that may run inside a lane's own handler has to queue the call, as the slow
// playback's callback does.
void DualWordWaveform::rebuild() {
    if (!*alive_) return;
    delete content_;
    targetLane_ = userLane_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    layout()->addWidget(content_);
    const viz::WaveformPresentation presentation = wavePresentation();
    const WordCoachData* d = config_.data.get();
    // Without data an empty content widget stays in the layout, ready to be replaced by the next
    // rebuild.
    if (!d) return;
    // Both lanes: the view's presentation, the micro chrome and play-only keys.
    const auto addLane = [&](WaveformHostConfig c, const QString& key) {
        c.density = viz::ChromeDensity::micro;
        c.presentation = presentation;
        c.shortcuts = playOnlyShortcutsOf(config_.settings);
        auto* lane = new WaveformReviewWithEnvelope(std::move(c), content_);
        lane->setObjectName(key);
        column->addWidget(lane);
        return lane;
    };

    if (config_.showTarget) {
        if (targetRender_ && targetRender_->usable()) {
            const WordTargetRender& r = *targetRender_;
            const viz::Micros duration = std::chrono::milliseconds(r.durationMs);
            // The adapter is kept while the file is the same, so a rebuild for a changed view or a
            // busy slow button does not replace the player behind the lane.
            if (config_.targetPlayer && (!targetAdapter_ || targetAdapter_->filePath() != r.path)) {
                if (targetAdapter_) targetAdapter_->dispose();
                targetAdapter_ = std::make_unique<HistoryToWaveformPlayer>(
                    *config_.targetPlayer, r.path, duration,
                    HistoryToWaveformPlayer::Options{.ignoreExternalPositionUpdates = true});
            }
            std::optional<viz::FractionRange> voiced;
            // Stays none when no silence was measured. A lead of 0.1 and a tail of 0.2 give a
            // voiced range of 0.1 to 0.8.
            if (r.leadFraction > 0 || r.tailFraction > 0)
                voiced = viz::FractionRange{r.leadFraction, 1 - r.tailFraction};
            WaveformHostConfig c;
            c.segments = dualWordTargetSegs(*d, r.leadFraction, r.tailFraction);
            // The segments are fractions of the whole clip, silence included, and not of the
            // voiced part.
            c.segmentsInClipTime = true;
            c.duration = duration;
            c.wavPath = r.path;
            c.player = targetAdapter_.get();
            c.laneLabel = AppLocalizations::of(this).wordCoachNative();
            c.labels = laneLabels(AppLocalizations::of(this).drillSlowHalf());
            c.onPlaySlowly = [this] { playSlowly(); };
            c.slowPlayBusy = slow_->preparing();
            c.showPitch = false;
            // With padding the whole clip stays visible and the voiced part is selected; without
            // it the same range becomes the window the lane is trimmed to.
            if (config_.showPadding) {
                c.trimToSpeech = false;
                c.selection = voiced;
            } else {
                c.trimToSpeech = voiced.has_value();
                c.speechWindow = voiced;
            }
            targetLane_ = addLane(std::move(c), QStringLiteral("word-coach-target-lane"));
        } else {
            column->addWidget(unavailableBox(content_));
        }
    }

    const std::vector<PhoSeg> userSegs = dualWordUserSegs(*d, config_.comparisonLabels, config_.profile);
    const std::optional<viz::FractionRange> spoken = dualWordSpokenSpan(userSegs);
    WaveformHostConfig c;
    c.segments = userSegs;
    c.segmentsInClipTime = true;
    c.duration = std::chrono::duration_cast<viz::Micros>(d->playbackWordDuration());
    c.wavPath = d->audioPath;
    c.player = userAdapter_.get();
    if (presentation != viz::WaveformPresentation::minimal)
        c.laneLabel = AppLocalizations::of(this).learnerLaneLabel();
    c.labels = laneLabels(AppLocalizations::of(this).wordCoachPlaySlowly());
    c.showPitch = false;
    // The loader finishes later and may outlive this configuration, so it holds its own reference
    // to the data and does not capture the widget.
    const WordCoachDataPtr data = config_.data;
    c.audioInfoLoader = [data](const QString& path) {
        return loadWavAudioInfo(path, kReviewEnvelopeBuckets).then([data](const WavAudioInfo& take) {
            return userWordAudioInfo(take, *data);
        });
    };
    c.speechThreshold = 0.05;
    // Without padding the lane is cut to the spoken range, if there is one. With padding, a take
    // that may be played whole selects that range and trims by the envelope with the higher
    // threshold (0.14 instead of 0.05). In the remaining case the slice is shown untrimmed, with
    // the spoken part selected.
    if (!config_.showPadding) {
        c.trimToSpeech = spoken.has_value();
        c.speechWindow = spoken;
    } else if (d->allowWholeClipPlayback) {
        c.selection = spoken;
        c.trimToSpeech = true;
        c.preferEnvelopeWindow = true;
        c.speechThreshold = 0.14;
    } else {
        c.trimToSpeech = false;
        c.selection = spoken;
    }
    userLane_ = addLane(std::move(c), QStringLiteral("word-coach-user-lane"));
    column->addStretch(1);  // the lanes keep their own height in a tall host
}

}  // namespace tarvello::app
