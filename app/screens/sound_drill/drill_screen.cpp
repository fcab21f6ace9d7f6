/*
 * Runs a queue of prompts through recording, analysis and scoring, one take at a time. A take
 * passes from startRecording through the warm-up, permission, folder and microphone checks to
 * recordInto, then to stopAndAnalyze, and a scored one opens the result screen, whose Next comes
 * back through advance. These steps are asynchronous: takeGeneration_ is raised when a take
 * starts, restarts or is left, and a callback holding an older number gives up. state_ decides
 * what the learner can do and what is shown. A change of state replaces the whole scaffold through
 * rebuild, while levels and elapsed time only refresh the take card.
 */
#include "screens/sound_drill/drill_screen.hpp"

#include "data/ipa_validation.hpp"
#include "data/phoneme_families.hpp"
#include "engine/client/async.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/capture_files.hpp"
#include "engine/db/sql_value.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "l10n/localization.hpp"
#include "screens/home/exercise_player_scaffold.hpp"
#include "screens/home/routed_shell.hpp"
#include "screens/sound_drill/drill_result_screen.hpp"
#include "screens/sound_drill/drill_views.hpp"
#include "services/audio/audio_recorder.hpp"
#include "services/reference_audio/drill_tts.hpp"
#include "services/settings/settings_store.hpp"
#include "shortcuts/key_chord.hpp"
#include "shortcuts/shortcut_scheme.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "util/core/then_on.hpp"
#include "widgets/context/mic_picker.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/notice/low_volume_notice.hpp"

#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

namespace {

// The oldest levels are dropped past this count, so a long take does not grow a list that each
// refresh of the card copies whole.
constexpr int kKeptLevels = 240;

}  // namespace

// Chooses the sounds, takes some sentences for each and fits the result to maxPrompts. For two
// sounds and a bound of 5, each sound is asked for ceil(5 / 2) = 3 sentences and up to six are cut
// to five. If the catalogue has one sentence for each, the queue of two is repeated to A, B, A, B,
// A.
QList<DrillPrompt> buildDrillQueue(const DrillCatalog& catalog, const QString& phoneme,
                                   const std::optional<QStringList>& phonemes,
                                   std::optional<int> maxPrompts) {
    // An empty list still counts as listed: it falls back to the single phoneme, but with one
    // sentence instead of five when there is no bound.
    const bool listed = phonemes.has_value();
    const QStringList given = listed && !phonemes->isEmpty() ? *phonemes : QStringList{phoneme};
    QStringList sounds;
    for (const QString& entry : given) {
        // Normalised before the comparison, so two spellings of one symbol count as one sound. The
        // limit of three below therefore counts distinct sounds, not entries.
        const QString sound = normalizePhonemeSymbol(entry);
        if (sound.isEmpty() || sounds.contains(sound)) continue;
        sounds << sound;
        if (listed && sounds.size() == 3) break;
    }
    // These lengths hold without a bound. With maxPrompts the share of each sound is worked out
    // instead, rounded up so that the queue is not short by the remainder.
    int perSound = listed ? 1 : 5;
    if (maxPrompts)
        perSound =
            static_cast<int>(std::ceil(double(*maxPrompts) / double(std::max<qsizetype>(1, sounds.size()))));
    QList<DrillPrompt> queue;
    // The sentences stay grouped: all of the first sound come before those of the second, so a cut
    // takes from the last sounds first.
    for (const QString& sound : sounds)
        for (const DrillSentence& s : catalog.drillSentencesFor(sound, std::max(0, perSound)))
            queue.append({sound, s});
    // A negative bound gives an empty queue, as zero does.
    if (maxPrompts && queue.size() > *maxPrompts) queue.resize(std::max(0, *maxPrompts));
    // The bound is the drill's length: sounds with fewer sentences are gone round again.
    const qsizetype round = queue.size();
    // round is the length before the loop and does not change while the queue grows, so the order
    // repeats exactly. An empty queue stays empty, which also keeps the modulo away from zero.
    for (qsizetype i = 0; maxPrompts && round > 0 && queue.size() < *maxPrompts; ++i)
        queue.append(queue[i % round]);
    return queue;
}

// Brings a start index into the queue: with five prompts 7 becomes 4 and -2 becomes 0. The empty
// queue is answered first, because std::clamp needs an upper bound that is not below the lower
// one.
int drillInitialIndex(int startIndex, qsizetype queueLength) {
    if (queueLength <= 0) return 0;
    return std::clamp(startIndex, 0, int(queueLength) - 1);
}

// Used by prompt() when the queue is empty, so the screen still has a sentence to show, speak and
// record.
DrillSentence drillFallbackSentence() {
    return {QStringLiteral("fallback-theta"),
            QStringLiteral("I think this thing is thick."),
            QStringLiteral("aɪ θɪŋk ðɪs θɪŋ ɪz θɪk"),
            {QStringLiteral("θ")},
            std::nullopt};
}

// The catalogue's language comes first, then the learner's setting, then English. A language of
// blanks counts as none.
QString drillTargetLanguage(const QString& catalogLanguage, const SettingsStore* settings) {
    const QString trimmed = catalogLanguage.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    if (settings) return settings->l2Language.value();
    return QStringLiteral("en");
}

// Without settings the balanced tolerance applies. The result screen takes its policy from here as
// well, so a change to the thresholds reaches both screens.
FeedbackDisplayPolicy drillFeedbackPolicy(const QString& language, const SettingsStore* settings) {
    // The take card, the title and the rows read one drilled sound by the same lines.
    FeedbackDisplayPolicy policy = FeedbackDisplayPolicy::forLanguage(
        language.toStdString(), settings ? settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
    policy.thresholds = drillSoundThresholds(policy.thresholds);
    return policy;
}

// The queue is built before the index, which is clamped to its length. The visible parts wait for
// the first show.
DrillScreen::DrillScreen(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("drill-screen"));
    setFocusPolicy(Qt::StrongFocus);
    queue_ = buildDrillQueue(config_.catalog, config_.phoneme, config_.phonemes, config_.maxPrompts);
    index_ = drillInitialIndex(config_.startIndex, queue_.size());
    tick_.setInterval(100);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (!takeStart_ || state_ != YourTakeState::recording) return;
        // Counts from the first audio once it is known and from the start until then. If the audio
        // begins 400 ms after the start, a tick at 300 ms shows 300 and one at 500 ms shows 100.
        elapsed_ = std::chrono::milliseconds(firstAudio_.value_or(*takeStart_).msecsTo(now()));
        refreshTake();
    });
    autoStop_.setSingleShot(true);
    autoStop_.setTimerType(Qt::PreciseTimer);  // never early: the learner has the whole window
    // The state is tested again because the take may have ended by another way before the timeout
    // is handled.
    connect(&autoStop_, &QTimer::timeout, this, [this] {
        if (state_ == YourTakeState::recording) stopAndAnalyze();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bindToggle();
}

void DrillScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    // Set before rebuild(), which returns without doing anything while it is false.
    shown_ = true;
    rebuild();
    // The shortcuts work only while this widget or a child of it has the focus.
    setFocus();
}

DrillScreen::~DrillScreen() {
    *alive_ = false;
    // Comes first, while the start and the score of the take can still be read. What it begins
    // goes on without this object.
    recordAbandonedDrill();
    cancelLive();
    // Tests the pointer instead of calling recorder(), which would create a recorder just to
    // dispose of it. The running take is discarded before the recorder is disposed, since
    // discarding needs its stop.
    if (recorder_) {
        discardRunningTake();
        (void)recorder_->dispose();
    }
    // Stopping the speech tells its listeners; this screen, half gone, is no longer one.
    ttsSpeaking_.reset();
    if (tts_) (void)tts_->dispose();
}

// index_ keeps growing past the end of the queue, so it is wrapped here: index 7 of five prompts
// gives the third one, at position 2. The added n keeps a negative index in range too.
DrillPrompt DrillScreen::prompt() const {
    if (queue_.isEmpty()) return {normalizePhonemeSymbol(config_.phoneme), drillFallbackSentence()};
    const int n = int(queue_.size());
    return queue_[((index_ % n) + n) % n];
}

// At least 1, for the fallback sentence; current() divides by it.
int DrillScreen::total() const {
    return queue_.isEmpty() ? 1 : int(queue_.size());
}

// Counts from 1 and wraps with the queue: after the fifth of five prompts the next one reads as 1
// again.
int DrillScreen::current() const {
    return (index_ % total()) + 1;
}

// Without onFinished no prompt is the last and the queue goes round. With it, index 4 of five is
// the last, and an empty queue is at its end from the start.
bool DrillScreen::isLastPrompt() const {
    return config_.onFinished && index_ >= int(queue_.size()) - 1;
}

QString DrillScreen::targetLanguage() const {
    return drillTargetLanguage(config_.catalog.language, config_.settings);
}

QString DrillScreen::eyebrowText() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    if (state_ == YourTakeState::recording) return t.drillEyebrowRecording(prompt().phoneme);
    return t.drillEyebrowProgress(prompt().phoneme, current(), total());
}

QString DrillScreen::titleText() const {
    const AppLocalizations& t = AppLocalizations::of(this);
    switch (state_) {
        case YourTakeState::recording:
            return t.drillTitleYourTurn();
        case YourTakeState::analyzing:
        case YourTakeState::scored:
            return t.drillTitleCompare();
        case YourTakeState::idle:
        case YourTakeState::failed:
            break;
    }
    return t.drillTitleSayIt();
}

// Created at first use and kept until the screen goes. The listener is attached after tts_ is set,
// so a rebuild it causes, which calls tts() again, finds the object and does not make a second
// one.
DrillTts& DrillScreen::tts() {
    if (!tts_) {
        const QString language = targetLanguage();
        tts_ = config_.services.makeTts
                   ? config_.services.makeTts(language)
                   : std::make_unique<DrillTts>(DrillTts::Synthesize{}, language, DrillTts::PlayerFactory{});
        tts_->setSettings(config_.settings);
        // The hear-it buttons show the reference playing for as long as it plays.
        ttsSpeaking_ = tts_->speaking().listen([this](bool) { rebuild(); });
    }
    return *tts_;
}

// Created when the first take needs it. Code that must not create one tests recorder_ instead.
AudioRecorder& DrillScreen::recorder() {
    if (!recorder_)
        recorder_ = config_.services.makeRecorder ? config_.services.makeRecorder() : AudioRecorder::create();
    return *recorder_;
}

// The start of a take, its first audio and its elapsed time all read this clock; mixing in another
// would make their differences meaningless.
QDateTime DrillScreen::now() const {
    return config_.services.now ? config_.services.now() : QDateTime::currentDateTimeUtc();
}

QString DrillScreen::takeFolder() const {
    return config_.services.takeFolder.isEmpty() ? practiceTakeFolder(QStringLiteral("drills"))
                                                 : config_.services.takeFolder;
}

// The folders handed to deleteAudioFile with each path to delete. A take is written into the same
// folder, so the two must change together.
QStringList DrillScreen::audioRoots() const {
    return {takeFolder()};
}

// Does nothing without a path, so callers can pass a take that never got a file. The outcome of
// the deletion is not looked at.
void DrillScreen::dropTakeFile(const std::optional<QString>& path) {
    if (path && !path->isEmpty()) (void)deleteAudioFile(audioRoots(), *path);
}

void DrillScreen::discardRunningTake() {
    if (!recorder_ || !recorder_->isRecordingFile()) return;
    // The file is closed once the source has handed over its end, which the live microphone does
    // after its stop answers: it is deleted then, even when the drill is gone by that time.
    const QStringList roots = audioRoots();
    (void)recorder_->stopFile(false).then(
        QtFuture::Launch::Sync, [roots](QFuture<std::optional<QString>> done) {
            // result() throws again what the stop failed with, so it has to be read inside the
            // try.
            try {
                if (const std::optional<QString> path = done.result(); path && !path->isEmpty())
                    (void)deleteAudioFile(roots, *path);
            } catch (...) {
                // A take that failed to stop left nothing under its name.
            }
        });
}

// Binds the learner's toggle key, if there is one, and Space beside it; both lead to handleToggle.
void DrillScreen::bindToggle() {
    // The drill's texts promise Space: pressed it starts the take at once (the drill has no
    // count-in to skip) and stops it. A held key's repeats do nothing, so holding it through the
    // take neither stops nor restarts it. Space works beside the learner's toggle key.
    const QKeySequence space(Qt::Key_Space);
    std::optional<KeyChord> chord =
        config_.settings
            ? config_.settings->shortcutOverrides.value().activatorFor(ShortcutAction::captureToggleTake)
            : ShortcutActions::defaultChord(ShortcutAction::captureToggleTake);
    const std::optional<QKeySequence> sequence = chord ? keySequenceFor(*chord) : std::nullopt;
    if (sequence) {
        toggle_ = new QShortcut(*sequence, this);
        toggle_->setContext(Qt::WidgetWithChildrenShortcut);
        toggle_->setAutoRepeat(chord->includeRepeats);
        connect(toggle_, &QShortcut::activated, this, [this] { handleToggle(); });
    }
    // Two shortcuts on one key in the same context are ambiguous to Qt, which then activates
    // neither in the normal way. When the toggle key is already Space, the second is left out.
    if (sequence == space) return;
    space_ = new QShortcut(space, this);
    space_->setContext(Qt::WidgetWithChildrenShortcut);
    space_->setAutoRepeat(false);
    connect(space_, &QShortcut::activated, this, [this] { handleToggle(); });
}

// One key starts and stops. It does nothing during the analysis and after a score, so a press too
// many cannot throw away a take that is being judged.
void DrillScreen::handleToggle() {
    switch (state_) {
        case YourTakeState::recording:
            return stopAndAnalyze();
        case YourTakeState::analyzing:
        case YourTakeState::scored:
            return;
        case YourTakeState::idle:
        case YourTakeState::failed:
            return startRecording();
    }
}

void DrillScreen::startRecording() {
    if (state_ == YourTakeState::recording || state_ == YourTakeState::analyzing) return;
    // Raised at the request, not when the recording begins: state_ does not change until the
    // recorder has started, so a second press in between begins a new chain and this number makes
    // the older one give up.
    const int generation = ++takeGeneration_;
    // Without a warm-up the gate is open. One that fails or answers no ends the attempt quietly,
    // with the screen left as it was.
    QFuture<bool> gate =
        config_.services.warmUp ? config_.services.warmUp(this) : QtFuture::makeReadyFuture(true);
    whenDone<bool>(gate, this, [this, generation](QFuture<bool> passed) {
        if (generation != takeGeneration_ || failureOf(passed) || !passed.result()) return;
        (void)tts().stop();
        // A permission question that fails is treated as a refusal. The reference voice is stopped
        // just before, so that the microphone does not pick it up.
        whenDone<bool>(recorder().hasPermission(), this, [this, generation](QFuture<bool> granted) {
            if (generation != takeGeneration_) return;
            if (failureOf(granted) || !granted.result())
                return fail(AppLocalizations::of(this).drillMicPermissionRequired());
            // The folder is made ready before the recorder is asked to write there; mkpath also
            // succeeds when it already exists.
            const QString folder = takeFolder();
            if (folder.isEmpty() || !QDir().mkpath(folder))
                return fail(AppLocalizations::of(this).drillFolderUnavailable());
            whenDone<std::optional<AudioInputDevice>>(
                chosenMicrophone(), this,
                [this, generation, folder](QFuture<std::optional<AudioInputDevice>> resolved) {
                    if (generation != takeGeneration_) return;
                    // A device lookup that fails does not stop the take: it goes on with no
                    // particular device named.
                    recordInto(folder, failureOf(resolved) ? std::nullopt : resolved.result(), generation);
                });
        });
    });
}

// Answers at once with no device when there are no settings to read a choice from.
QFuture<std::optional<AudioInputDevice>> DrillScreen::chosenMicrophone() {
    if (!config_.settings) return QtFuture::makeReadyFuture(std::optional<AudioInputDevice>());
    return micForTake(
        micSelectionOf(*config_.settings), [this] { return recorder().listInputDevices(); },
        config_.services.log ? *config_.services.log : CaptureLog::instance());
}

// Prepares the callbacks, starts the file and enters the recording state once the recorder has
// answered. The three callbacks can come before that answer, so each tests the state and leaves to
// the answer what came too early.
void DrillScreen::recordInto(const QString& folder, const std::optional<AudioInputDevice>& device,
                             int generation) {
    // One reading of the clock gives both the file's name and the start time stored with the take.
    const QDateTime started = now();
    const QString path =
        QDir(folder).filePath(QStringLiteral("drill-%1.wav").arg(started.toMSecsSinceEpoch() * 1000));
    RecordConfig rc;
    // The log line in stopAndAnalyze turns bytes into milliseconds by these values: 16000 samples
    // of two bytes on one channel are 32 bytes per millisecond. A file of 96044 bytes is logged as
    // (96044 - 44) / 32 = 3000 ms. Another rate or channel count here needs another divisor there.
    rc.sampleRate = 16000;
    rc.channels = 1;
    rc.bitRate = 128000;
    rc.autoGain = true;
    rc.pauseOnInterruption = true;
    rc.device = device;
    amplitudes_.clear();
    QPointer<DrillScreen> self(this);
    auto onLevel = [self](double dbfs) {
        if (!self || self->state_ != YourTakeState::recording) return;
        // Maps -45 to 0 dBFS onto 0 to 1 and clamps what lies outside: -60 gives 0, -22.5 gives
        // 0.5 and 0 gives 1.
        self->amplitudes_.append((std::clamp(dbfs, -45.0, 0.0) + 45.0) / 45.0);
        while (self->amplitudes_.size() > kKeptLevels) self->amplitudes_.removeFirst();
        self->refreshTake();
    };
    // Cleared before the start, because the first audio may arrive before the start is answered
    // and must not be wiped then.
    firstAudio_.reset();
    // A device that opens late delivers its first audio after the start: the take's window
    // counts from that audio, so the learner gets all of it.
    auto onFirstAudio = [self, generation] {
        // Only the first audio of the current take counts; later calls, or calls from an older
        // take, would move the window.
        if (!self || generation != self->takeGeneration_ || self->firstAudio_) return;
        self->firstAudio_ = self->now();
        // When the audio comes before the recording state, the time is kept and the start's own
        // call to armAutoStop takes it into account.
        if (self->state_ == YourTakeState::recording) self->armAutoStop();
    };
    micLost_ = false;
    // The take ends at once; its stop refuses it with the reason.
    auto onMicLost = [self, generation] {
        if (!self || generation != self->takeGeneration_) return;
        self->micLost_ = true;
        // A microphone lost before the recording state is only noted here; the end of the start
        // handler reads micLost_ and stops the take then.
        if (self->state_ == YourTakeState::recording) self->stopAndAnalyze();
    };
    QFuture<void> starting;
    // A start that throws becomes a failed future, so both kinds of failure reach the learner
    // through the handler below.
    try {
        starting =
            recorder().startFile(path, rc, onLevel, std::chrono::milliseconds(80), onFirstAudio, onMicLost);
    } catch (...) {
        starting = failedFuture<void>(std::current_exception());
    }
    whenDone<void>(starting, this, [this, generation, started, path](QFuture<void> done) {
        if (generation != takeGeneration_) return;
        // The learner reads that the microphone could not be reached, or that the disk is full;
        // what the recorder said (a device, a server's error) goes to the log.
        if (auto error = failureOf(done)) {
            CaptureLog::instance().log(QStringLiteral("drill.mic.start.failed"),
                                       {{"error", exceptionText(error)}});
            const AppLocalizations& t = AppLocalizations::of(this);
            return fail(isDiskFullFailure(error) ? t.captureDiskFull() : t.practiceMicError());
        }
        // Stops the timers of whatever came before, then clears its results, so nothing of an
        // older take shows beside the new one.
        cancelLive();
        elapsed_ = std::chrono::milliseconds(0);
        state_ = YourTakeState::recording;
        takeStart_ = started;
        takePath_ = path;
        score_.reset();
        response_.reset();
        error_.reset();
        // The new take has not been stored yet; openResult() reads this to store it once.
        stored_ = false;
        tick_.start();
        armAutoStop();
        rebuild();
        if (micLost_) stopAndAnalyze();
    });
}

// Starts the single-shot timer afresh with what is left of the window. With a window of 6000 ms
// and the first audio 400 ms ago it is set to 5600 ms; a window already used up gives 0, which
// ends the take on the next turn of the event loop.
void DrillScreen::armAutoStop() {
    // Until the first audio comes, the whole window from now: a source that never delivers
    // still ends its take.
    const qint64 window = targetTakeDurationForSentence(prompt().sentence).count();
    const qint64 heard = firstAudio_ ? firstAudio_->msecsTo(now()) : 0;
    autoStop_.start(int(std::max<qint64>(0, window - heard)));
}

void DrillScreen::cancelLive() {
    tick_.stop();
    autoStop_.stop();
}

// Stops the recorder, refuses takes that cannot be judged, and sends the rest to the analysis and
// the scoring. The auto stop, the keys, the stop button and a lost microphone all come here.
void DrillScreen::stopAndAnalyze() {
    if (state_ != YourTakeState::recording || stopping_) return;
    // state_ stays at recording until the file is closed and checked, so this flag keeps a second
    // stop out meanwhile. The ways out below clear it again; left set, it would keep the next take
    // from being stopped.
    stopping_ = true;
    cancelLive();
    const int generation = takeGeneration_;
    // The prompt and its index are copied, since the learner may move on before the analysis
    // answers and the score belongs to the sentence that was read.
    const DrillPrompt shown = prompt();
    const int shownIndex = index_;
    whenDone<std::optional<QString>>(
        recorder().stopFile(), this,
        [this, generation, shown, shownIndex](QFuture<std::optional<QString>> stopped) {
            // A take the disk had no room for left no file.
            if (const std::exception_ptr error = failureOf(stopped); isDiskFullFailure(error)) {
                stopping_ = false;
                takePath_.reset();
                micLost_ = false;
                CaptureLog::instance().log(QStringLiteral("drill.take.failed"),
                                           {{"error", exceptionText(error)}});
                if (generation != takeGeneration_) return;
                return fail(AppLocalizations::of(this).captureDiskFull());
            }
            // A stop that failed or gave no path falls back on the path the take was started with;
            // without that one either, there is no file to judge.
            std::optional<QString> file = failureOf(stopped) ? std::nullopt : stopped.result();
            if (!file) file = takePath_;
            if (!file) {
                stopping_ = false;
                const AppLocalizations& t = AppLocalizations::of(this);
                // The exchange reads the flag and clears it in one step, so a lost microphone is
                // told once and not held against the next take.
                return fail(std::exchange(micLost_, false) ? t.micLostDuringTake() : t.drillNoAudioFile());
            }
            // The learner left the take while the recorder was stopping; its file has no further
            // use and is deleted.
            if (generation != takeGeneration_) {
                stopping_ = false;
                return dropTakeFile(file);
            }
            // What the file holds against how long its source ran: a take that lost its end shows.
            if (config_.services.log)
                config_.services.log->log(
                    QStringLiteral("drill.take.recorded"),
                    {{QStringLiteral("audio_ms"),
                      qint64(std::max<qint64>(0, QFileInfo(*file).size() - 44) / 32)},
                     {QStringLiteral("source_ms"), qint64(recorder().lastFileSourceRan().count())}});
            // A take the microphone left half way holds part of the sentence only: it is not
            // scored as the whole of it.
            if (std::exchange(micLost_, false)) {
                // Tested before the quality, so the learner reads about the lost microphone and
                // not about the silence it may have left.
                stopping_ = false;
                return refuseTake(*file, AppLocalizations::of(this).micLostDuringTake());
            }
            // A take without a sound in it, or clipped at full scale, is not analysed, scored or
            // stored: the learner reads why, as in phrase practice.
            const RecordingQuality quality = readRecordingQuality(*file);
            if (quality == RecordingQuality::silent) {
                stopping_ = false;
                return noSpeech(*file);
            }
            if (quality == RecordingQuality::clipped) {
                stopping_ = false;
                return refuseTake(*file, AppLocalizations::of(this).recordingIssueTooLoud());
            }
            const QString language = targetLanguage();
            // Read now and carried along, so a change of the tolerance during the analysis does
            // not alter how this take is scored.
            const FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage(
                language.toStdString(),
                config_.settings ? config_.settings->feedbackTolerance.value() : FeedbackTolerance::balanced);
            state_ = YourTakeState::analyzing;
            // The recorder's own answer replaces the path that was asked for.
            takePath_ = file;
            rebuild();
            AnalyzeOptions options;
            options.languageCode = language;
            options.targetText = shown.sentence.text;
            QFuture<AnalyzeResponse> analysis;
            // A missing engine and one that throws both become a failed analysis, so the handler
            // below deletes the file and tells the learner in one way.
            try {
                analysis = config_.services.analyze
                               ? config_.services.analyze(*file, options)
                               : failedFuture<AnalyzeResponse>(std::make_exception_ptr(std::runtime_error(
                                     AppLocalizations::of(this).drillEngineUnavailable().toStdString())));
            } catch (...) {
                analysis = failedFuture<AnalyzeResponse>(std::current_exception());
            }
            const QString path = *file;
            whenDone<AnalyzeResponse>(
                analysis, this,
                [this, generation, shown, shownIndex, profile, language,
                 path](QFuture<AnalyzeResponse> done) {
                    stopping_ = false;
                    // A late answer for a take the learner left belongs to no prompt
                    // shown now.
                    if (generation != takeGeneration_ || shownIndex != index_) return dropTakeFile(path);
                    // The take card says the analysis failed in the learner's
                    // words; what the engine said goes to the log.
                    if (auto error = failureOf(done)) {
                        // Deleted before the message is shown: a take without a score is not kept.
                        dropTakeFile(path);
                        CaptureLog::instance().log(QStringLiteral("drill.take.failed"),
                                                   {{"error", exceptionText(error)}});
                        return fail(AppLocalizations::of(this).drillTakeAnalysisFailed());
                    }
                    // The file held sound, or it would have been refused above, but the engine
                    // found no speech in it; the learner is told the same in both cases.
                    if (engineHeardNoSpeech(done.result())) return noSpeech(path);
                    // Scoring can throw as well. The response and the score are set only after it
                    // has succeeded, so openResult() does not meet a new response with an old
                    // score.
                    try {
                        DrillScoreModel model = scoreDrillAttempt(profile, done.result(), shown.sentence,
                                                                  language, shown.phoneme);
                        response_ = done.result();
                        score_ = std::move(model);
                    } catch (...) {
                        dropTakeFile(path);
                        CaptureLog::instance().log(QStringLiteral("drill.take.failed"),
                                                   {{"error", exceptionText(std::current_exception())}});
                        return fail(AppLocalizations::of(this).drillTakeAnalysisFailed());
                    }
                    state_ = YourTakeState::scored;
                    takePath_ = path;
                    rebuild();
                    // A hosting session hears of the score before the result screen opens; when
                    // there is one, openResult() leaves the recording of the session to it.
                    if (config_.onScored) config_.onScored(*score_, shown.sentence);
                    QPointer<DrillScreen> self(this);
                    // Opens the result on the next turn of the event loop, after this handler has
                    // returned. If the take is restarted in between, openResult() finds no score
                    // and does nothing.
                    QTimer::singleShot(0, this, [self] {
                        if (self) self->openResult();
                    });
                });
        });
}

void DrillScreen::noSpeech(const QString& path) {
    refuseTake(path, AppLocalizations::of(this).noSoundTitle());
}

// Shared by the takes that were recorded but cannot be judged. The path is cleared with the file,
// so that runResult() does not name a file that is gone.
void DrillScreen::refuseTake(const QString& path, const QString& why) {
    dropTakeFile(path);
    takePath_.reset();
    // The failed state's banner says so and offers the take again.
    fail(why);
}

// Each failure of a take ends here. The failed state accepts a new start, from the button and from
// the keys.
void DrillScreen::fail(const QString& message) {
    cancelLive();
    state_ = YourTakeState::failed;
    error_ = message;
    rebuild();
}

// Returns the same prompt to idle, whatever the take was doing. Raising the generation first makes
// the callbacks still under way give up.
void DrillScreen::restartTake() {
    ++takeGeneration_;
    cancelLive();
    // A running file is stopped and deleted, and a scored take that was not stored loses its file.
    // A stored one keeps it, since the stored attempt names that path. A take still being analysed
    // is deleted by its own handler, which finds the generation changed.
    if (recorder_ && recorder_->isRecordingFile()) {
        discardRunningTake();
    } else if (state_ == YourTakeState::scored && !stored_) {
        dropTakeFile(takePath_);
    }
    stopping_ = false;
    state_ = YourTakeState::idle;
    score_.reset();
    response_.reset();
    error_.reset();
    amplitudes_.clear();
    elapsed_ = std::chrono::milliseconds(0);
    rebuild();
}

// Moves on without looking at the end of the queue: prompt() wraps the index, and callers ask
// finishIfDone() first where a drill can end.
void DrillScreen::toNextPrompt() {
    ++takeGeneration_;
    ++index_;
    state_ = YourTakeState::idle;
    score_.reset();
    response_.reset();
    error_.reset();
    stored_ = false;
    amplitudes_.clear();
    elapsed_ = std::chrono::milliseconds(0);
    rebuild();
}

// Called by Next on the result screen. That screen is popped first, so the drill is on top again
// when it finishes or shows the next prompt.
void DrillScreen::advance() {
    if (config_.services.pop)
        config_.services.pop(this);
    else if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->pageCount() > 0)
        nav->pop();
    if (finishIfDone()) return;
    toNextPrompt();
}

// Calls onFinished at the last prompt and answers whether it did. After true the callers return at
// once and leave the state alone, since the host has taken over.
bool DrillScreen::finishIfDone() {
    if (!isLastPrompt()) return false;
    config_.onFinished();
    return true;
}

void DrillScreen::skip() {
    // A scored take is left by Next on its result, not by a skip. A take in analysis can be
    // skipped: the raised generation makes its late answer delete the file.
    if (state_ == YourTakeState::recording || score_) return;
    // With the fallback sentence there is no next prompt to go to, so a skip leaves the drill.
    if (queue_.isEmpty()) {
        if (config_.services.pop)
            config_.services.pop(this);
        else if (ShellNavigator* nav = ShellNavigator::of(this); nav && nav->pageCount() > 0)
            nav->pop();
        return;
    }
    if (finishIfDone()) return;
    toNextPrompt();
}

// Collects what the result screen needs, as copies, so that it does not depend on the drill's
// state changing under it. A missing score gives an empty model and a missing start the present
// time.
DrillRunResult DrillScreen::runResult() const {
    const DrillPrompt p = prompt();
    return {config_.catalog.language,   p.phoneme, p.sentence, score_.value_or(DrillScoreModel{}),
            takeStart_.value_or(now()), takePath_};
}

void DrillScreen::openResult() {
    // Reached by the timer after scoring and by the button on the scored card; without both a
    // response and a score there is nothing to open.
    if (!response_ || !score_) return;
    DrillResultScreen::Config c;
    c.result = runResult();
    QPointer<DrillScreen> self(this);
    c.onNext = [self] {
        if (self) self->advance();
    };
    // With onScored set a host records the session, and a second one from here would count the
    // take twice.
    c.recordSession = !config_.onScored;
    // Read before it is set on the next line: the first opening stores the take, and opening the
    // same result again only shows it.
    c.store = !stored_;
    stored_ = true;
    c.settings = config_.settings;
    c.openLibrary = config_.services.openLibrary;
    c.synthesizer = config_.services.synthesizer;
    c.push = config_.services.push;
    c.pop = config_.services.pop;
    auto* screen = new DrillResultScreen(std::move(c));
    if (config_.services.push)
        config_.services.push(this, screen);
    else
        (void)pushShellScreen(this, NavItem::drills, screen);
}

void DrillScreen::speak(const QString& text, const QString& mode, double rate) {
    // The reference must not sound into a running take, and it stays silent while one is analysed.
    if (state_ == YourTakeState::recording || state_ == YourTakeState::analyzing) return;
    // A muted output gets its notice; the speech does not wait for the reading.
    (void)LowVolumeNotice::checkBeforePlayback();
    speakingMode_ = mode;
    QPointer<DrillScreen> self(this);
    whenDone<void>(tts().speak(text, drillReadingKey(prompt().sentence), rate), this,
                   [self, mode](QFuture<void>) {
                       // Clears the mark only if it is still this call's own. If another mode was
                       // started meanwhile, the end of the older speech would otherwise take the
                       // mark from the newer one.
                       if (self && self->speakingMode_ == mode) self->speakingMode_.reset();
                   });
}

// Picks the first piece of the sentence that contains the sound, as plain text or as one of its
// split symbols. Without a match it falls back on the first piece, and without pieces on the
// phoneme itself.
QString DrillScreen::targetPhonemeCue() const {
    const DrillPrompt p = prompt();
    const QStringList pieces = drillTargetSoundPieces(p.sentence);
    for (const QString& piece : pieces)
        if (piece.contains(p.phoneme) || splitIpa(piece).contains(p.phoneme)) return piece;
    return pieces.isEmpty() ? p.phoneme : pieces.first();
}

// Keeps a session marked abandoned when the screen goes after a take was started and no score is
// held. It is called from the destructor, so the callbacks capture values and run on the process
// context.
void DrillScreen::recordAbandonedDrill() {
    if (!takeStart_ || score_ || !config_.services.openLibrary) return;
    const QDateTime started = *takeStart_;
    const std::string language = config_.catalog.language.toStdString();
    QFuture<std::shared_ptr<ErrorLibrary>> opening;
    // A library that cannot be opened ends this without a word: the screen is closing and has
    // nowhere to tell it.
    try {
        opening = config_.services.openLibrary();
    } catch (...) {
        return;
    }
    whenDone<std::shared_ptr<ErrorLibrary>>(
        opening, processContext(), [started, language](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
            if (failureOf(opened)) return;
            std::shared_ptr<ErrorLibrary> library = opened.result();
            NewExerciseSession s;
            s.kind = "drill";
            s.l2Code = language;
            s.plannedCount = 1;
            s.startedAt = started;
            // Two steps, because finalising needs the id that starting returns. The library is
            // closed when the start fails and after the finalising, however that went.
            whenDone<std::int64_t>(
                library->startExerciseSession(s), processContext(), [library](QFuture<std::int64_t> id) {
                    if (failureOf(id)) return (void)library->close();
                    whenDone<void>(
                        library->finalizeExerciseSession(0, id.result(), ExerciseSessionStatus::abandoned,
                                                         QDateTime::currentDateTimeUtc()),
                        processContext(), [library](QFuture<void>) { (void)library->close(); });
                });
        });
}

// Changes the levels and the time on the existing card. It runs with each tick and each level,
// where a rebuild would replace all the widgets many times a second. There is no card before the
// first build.
void DrillScreen::refreshTake() {
    if (!takeCard_) return;
    YourTakeCard::Config c = takeCard_->config();
    c.levels = amplitudes_;
    c.elapsed = elapsed_;
    takeCard_->setConfig(std::move(c));
}

// Gathers the current state into a view state and a set of actions, builds a new scaffold from
// them and puts it in place of the old one. Whatever changes state_ or the shown texts has to call
// it to be seen.
void DrillScreen::rebuild() {
    // Changes before the first show need no drawing; showEvent() builds from the state as it is by
    // then.
    if (!shown_) return;
    tts().setSettings(config_.settings);
    DrillViewState v;
    v.prompt = prompt();
    v.state = state_;
    v.score = score_;
    v.error = error_;
    v.amplitudes = amplitudes_;
    v.elapsed = elapsed_;
    v.speakingMode = speakingMode_;
    v.eyebrow = eyebrowText();
    v.title = titleText();
    v.language = targetLanguage();
    v.policy = drillFeedbackPolicy(v.language, config_.settings);
    v.settings = config_.settings;
    v.synthesizer = config_.services.synthesizer;
    v.tts = &tts();
    // The actions are kept by widgets that are deleted later, so each goes through a guarded
    // pointer.
    QPointer<DrillScreen> self(this);
    DrillViewActions a;
    a.record = [self] {
        if (self) self->startRecording();
    };
    a.stop = [self] {
        if (self) self->stopAndAnalyze();
    };
    a.restart = [self] {
        if (self) self->restartTake();
    };
    a.skip = [self] {
        if (self) self->skip();
    };
    a.openResult = [self] {
        if (self) self->openResult();
    };
    a.speak = [self](const QString& text, const QString& mode, double rate) {
        if (self) self->speak(text, mode, rate);
    };
    a.phonemeCue = [self] { return self ? self->targetPhonemeCue() : QString(); };
    // While recording there is no close action, so the take has to be stopped or restarted before
    // the drill can be closed from its scaffold.
    if (state_ != YourTakeState::recording)
        a.close = [self] {
            if (!self) return;
            if (ShellNavigator* nav = ShellNavigator::of(self); nav && nav->pageCount() > 0) nav->pop();
        };
    if (scaffold_) {
        layout()->removeWidget(scaffold_);
        scaffold_->hide();
        // Deleted later and not at once: a rebuild is often started by a button inside this
        // scaffold, which must outlive its own click. Until then it is hidden and out of the
        // layout.
        scaffold_->deleteLater();
    }
    // Also points takeCard_ at the new card, so that refreshTake() does not write to the one being
    // deleted.
    scaffold_ = buildDrillScaffold(v, a, this, &takeCard_);
    layout()->addWidget(scaffold_);
    scaffold_->show();
    // The focus may have been on a widget of the old scaffold; without it back here the toggle
    // keys would stop working.
    if (!hasFocus() && isVisible()) setFocus();
}

}  // namespace tarvello::app
