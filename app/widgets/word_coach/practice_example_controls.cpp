/*
 * Builds and drives the listening controls of a practice example: the play buttons, the voice chip
 * and the speaking character. The constructor subscribes to the host's notifiers and lays the
 * widgets out; relayout() rebuilds them when the shape or character size changes and ends in
 * refresh(), which pushes the current state into the buttons and then the character. A press goes
 * through run(), which records the mode, starts the action and hands its outcome to settle().
 * State comes from the host's notifiers where they are given and from busy_ and running_
 * otherwise, so readers go through busy(), playing() and speaking().
 */
#include "widgets/word_coach/practice_example_controls.hpp"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "services/reference_audio/reading_speech_service.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/exception_text.hpp"
#include "widgets/flow_layout.hpp"
#include "widgets/mascot/mascot.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/voice/voice_avatars.hpp"

namespace tarvello::app {

namespace {

// Narrower than this, the character stands above the button.
constexpr int kExampleRowMinWidth = 350;
// From this width on the character is drawn at 88, below it at 64.
constexpr int kExampleLargeCharacterWidth = 460;

// These names go into the log record of a failed play.
QString practiceHearItName(PracticeHearIt mode) {
    switch (mode) {
        case PracticeHearIt::example:
            return QStringLiteral("example");
        case PracticeHearIt::slow:
            return QStringLiteral("slow");
        case PracticeHearIt::yours:
            return QStringLiteral("yours");
    }
    // Reached only by a value outside the three enumerators; the switch has no default case.
    return {};
}

}  // namespace

// --- settings adapter -----------------------------------------------------------------------------

Notifier<ReadingVoiceMode>& SettingsExampleVoiceSettings::readingVoiceMode() {
    // The store's own notifier is handed out, so whoever listens through the adapter hears changes
    // made anywhere else. The store must outlive the adapter.
    return store_.readingVoiceMode;
}
Notifier<std::optional<QString>>& SettingsExampleVoiceSettings::readingPersonaId() {
    return store_.readingPersonaId;
}
QFuture<void> SettingsExampleVoiceSettings::setReadingVoiceMode(ReadingVoiceMode mode) {
    return store_.setReadingVoiceMode(mode);
}
QFuture<void> SettingsExampleVoiceSettings::setTtsModelId(const QString& modelId) {
    return store_.setTtsModelId(modelId);
}
QFuture<void> SettingsExampleVoiceSettings::setReadingPersonaId(const std::optional<QString>& id) {
    return store_.setReadingPersonaId(id);
}

std::optional<EffectiveVoice> practiceExampleVoiceFor(const QString& languageCode, const QString& semanticKey,
                                                      const ReadingVoiceNow& now) {
    // A key of spaces alone counts as blank. With no voice, refreshCharacter() hides the
    // character's slot.
    if (semanticKey.trimmed().isEmpty()) return std::nullopt;
    const ExampleVoiceProfile profile = catalogueVoiceProfile(languageCode);
    // The persona is worked out from the exercise key alone, and only for a language profile that
    // has personas; voiceReadingNow() then decides with it and the current state which voice
    // reads.
    const std::optional<ReadingPersona> persona =
        profile.supportsPersonas ? std::optional(ReadingPersonaRouter::assignForExercise(semanticKey))
                                 : std::nullopt;
    return voiceReadingNow(now, profile, persona);
}

// --- controls -------------------------------------------------------------------------------------

PracticeExampleControls::PracticeExampleControls(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("practice-example-controls"));
    setMaximumWidth(500);
    if (config_.settings) voiceSettings_ = std::make_unique<SettingsExampleVoiceSettings>(*config_.settings);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Both notifiers feed busy() and playing(), so a change in either has to redraw the buttons as
    // well as the character.
    if (config_.examplePreparing)
        preparingSub_ = config_.examplePreparing->listen([this](bool) { refresh(); });
    if (config_.targetPlaying) playingSub_ = config_.targetPlaying->listen([this](bool) { refresh(); });
    if (config_.playbackPosition)
        positionSub_ = config_.playbackPosition->listen([this](double) {
            // A position change touches the character only; the buttons do not depend on it and
            // keep their configuration.
            if (config_.enabled) refreshCharacter();
        });
    // Without a reply the chip and the character name the voice that reads now: a voice that
    // arrives or fails, or another mode, renames them.
    if (!config_.voice && config_.settings) {
        const auto renamed = [this] {
            // Deferred to the event loop, so the rebuild does not run inside the notification;
            // with this as the timer's context it is dropped if the controls are gone by then.
            QTimer::singleShot(0, this, [this] {
                // Width and shape are usually unchanged here, so without clearing the flag
                // relayout() would return early and the chip, which gets its voice when it is
                // built, would keep the old one.
                laidOut_ = false;
                relayout(width());
            });
        };
        modeSub_ = config_.settings->readingVoiceMode.listen([renamed](ReadingVoiceMode) { renamed(); });
        if (config_.voiceOnDisk.listen) onDiskSub_ = config_.voiceOnDisk.listen(renamed);
    }
    // A first guess at the width; resizeEvent() corrects it once the real one is known.
    relayout(parent ? parent->width() : 500);
}

PracticeExampleControls::~PracticeExampleControls() = default;

// The host's preparation notifier wins. With only targetPlaying given nothing counts as loading,
// although run() still uses busy_ to turn away a second press.
bool PracticeExampleControls::busy() const {
    if (config_.examplePreparing) return config_.examplePreparing->value();
    return config_.targetPlaying ? false : busy_;
}

// With neither notifier, run() sets running_ and busy_ together, so a play shows as loading until
// its future finishes. With examplePreparing alone, a running action shows as loading while that
// is true and as playing once it turns false.
bool PracticeExampleControls::playing() const {
    if (config_.targetPlaying) return config_.targetPlaying->value();
    return running_ && !busy();
}

bool PracticeExampleControls::speaking() const {
    return playing() && !busy() && config_.enabled && active_ != PracticeHearIt::yours;
}

// A voice named by the host is final. Otherwise the voice is worked out afresh on each call from
// the current reading mode, so callers must not assume two calls agree.
std::optional<EffectiveVoice> PracticeExampleControls::shownVoice() const {
    if (config_.voice) return config_.voice;
    if (!config_.settings) return std::nullopt;
    return practiceExampleVoiceFor(
        config_.languageCode, config_.exampleSemanticKey,
        config_.voiceOnDisk.now(config_.settings->readingVoiceMode.value(), config_.languageCode));
}

// Disabled controls also report speaking() as false and pass no speech level, so the character
// rests completely.
MascotMood PracticeExampleControls::shownMood() const {
    return config_.enabled ? config_.mood : MascotMood::gentle;
}

// Taken by value, the action survives the refresh() below, which replaces the button callback
// holding the other copy before action() is called.
QFuture<void> PracticeExampleControls::run(Action action, PracticeHearIt mode) {
    if (!action) return doneFuture();
    // A press during a running play returns a finished future and leaves active_ and the buttons
    // untouched. With examplePreparing given this check is skipped and the host decides about
    // overlapping plays.
    if (!config_.examplePreparing && busy_) return doneFuture();
    // Kept after the play ends: when targetPlaying is given, refresh() marks this mode's button as
    // playing whenever that notifier is true.
    active_ = mode;
    running_ = true;
    if (!config_.examplePreparing) busy_ = true;
    // Drawn before the action starts, so the pressed button already shows its state if the action
    // takes time to return its future.
    refresh();
    Completer<void> done;
    QFuture<void> work;
    try {
        work = action();
    } catch (...) {
        // Thrown on the press itself: out of a Qt slot it would end the application.
        const std::exception_ptr failure = std::current_exception();
        settle(failure);
        done.fail(failure);
        return done.future();
    }
    const std::weak_ptr<bool> alive = alive_;
    // Bound to the process context rather than to the controls, so the caller's future is
    // completed even when the controls are destroyed during the play. The members may be touched
    // only after alive_ is found to exist still.
    whenDone<void>(work, processContext(), [this, alive, done, mode](QFuture<void> finished) {
        const std::exception_ptr failure = failureOf(finished);
        if (alive.lock()) {
            settle(failure);
        } else if (failure) {
            // settle() cannot be called on destroyed controls, so the failure is logged here, with
            // the captured mode in place of active_.
            CaptureLog::instance().log(
                QStringLiteral("practice.example.failed"),
                {{"mode", practiceHearItName(mode)}, {"error", exceptionText(failure)}});
        }
        if (failure)
            done.fail(failure);
        else
            done.complete();
    });
    return done.future();
}

// The flags are cleared before refresh(), which reads them to draw the buttons idle. A null
// failure means the play ended normally and nothing is logged.
void PracticeExampleControls::settle(std::exception_ptr failure) {
    running_ = false;
    if (!config_.examplePreparing) busy_ = false;
    refresh();
    if (failure)
        CaptureLog::instance().log(
            QStringLiteral("practice.example.failed"),
            {{"mode", practiceHearItName(active_)}, {"error", exceptionText(failure)}});
}

QSize PracticeExampleControls::sizeHint() const {
    return {maximumWidth(), QWidget::sizeHint().height()};
}

void PracticeExampleControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

void PracticeExampleControls::relayout(int width) {
    const bool stacked = config_.compact || width < kExampleRowMinWidth;
    const double size = width >= kExampleLargeCharacterWidth ? 88 : 64;
    // Only a change of shape or character size rebuilds: going from 400 to 440 wide keeps the row
    // and size 64, so nothing happens, while 460 moves to 88 and 349 stacks. The first call has to
    // pass even when both match their initial values, hence laidOut_.
    if (laidOut_ && stacked == stacked_ && size == characterSize_) return;
    laidOut_ = true;
    stacked_ = stacked;
    characterSize_ = size;
    // Relaid out from a resize: the old views go once the event loop is back.
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    // The old character goes with the old body. Its remembered state must go too, or
    // refreshCharacter() would find nothing changed and leave the new slot empty.
    character_ = nullptr;
    shownCharacter_.reset();
    body_ = new QWidget(this);
    column_->addWidget(body_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const AppLocalizations& t = AppLocalizations::of(this);

    characterSlot_ = new QWidget(body_);
    characterSlot_->setObjectName(QStringLiteral("practice-example-character"));
    auto* slotBox = new QHBoxLayout(characterSlot_);
    slotBox->setContentsMargins(0, 0, 0, 0);
    example_ = new HearItButton({.label = t.practicePlayExample(),
                                 .emphasis = HearItEmphasis::primary,
                                 .icon = TvIcon::volume,
                                 .key = config_.exampleKey},
                                body_);
    example_->setMaximumWidth(300);
    QWidget* exampleHalo = HearItButton::withHalo(example_, body_);
    if (stacked_) {
        column->addWidget(characterSlot_, 0, Qt::AlignHCenter);
        column->addWidget(exampleHalo, 0, Qt::AlignHCenter);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addStretch(1);
        row->addWidget(characterSlot_);
        row->addWidget(exampleHalo);
        // A space as wide as the character keeps the button centred.
        const std::optional<EffectiveVoice> voice = shownVoice();
        if (voice && voice->persona) row->addSpacing(int(characterSize_));
        row->addStretch(1);
        column->addLayout(row);
    }

    // The old buttons belong to the body being deleted; refresh() skips a null button, so an
    // action that is not offered needs no further check.
    slow_ = yours_ = nullptr;
    chip_ = nullptr;
    auto* modifiers = new QWidget(body_);
    modifiers->setObjectName(QStringLiteral("practice-example-modifiers"));
    auto* flow = new FlowLayout(modifiers, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    if (config_.onPlaySlow) {
        slow_ = new HearItButton({.label = t.drillSlowHalf(), .icon = TvIcon::speed, .key = config_.slowKey},
                                 modifiers);
        flow->addWidget(HearItButton::withHalo(slow_, modifiers));
    }
    if (config_.onPlayYours) {
        yours_ = new HearItButton(
            {.label = t.practicePlayYours(), .icon = TvIcon::restart, .key = config_.yoursKey}, modifiers);
        flow->addWidget(HearItButton::withHalo(yours_, modifiers));
    }
    if (config_.showVoiceChip && voiceSettings_ && config_.onPlayExample) {
        auto* chip = new ExampleVoiceChip({.store = voiceSettings_.get(),
                                           .onOpenVoiceSettings = config_.onOpenVoiceSettings,
                                           .locale = config_.languageCode,
                                           .voice = shownVoice(),
                                           .voiceOnDisk = config_.voiceOnDisk},
                                          modifiers);
        chip->setObjectName(QStringLiteral("example-voice-chip"));
        chip_ = chip;
        flow->addWidget(chip);
    }
    if (flow->count() > 0)
        column->addWidget(modifiers, 0, Qt::AlignHCenter);
    else
        delete modifiers;
    // The new buttons were made without a press handler or play state; this gives them both and
    // creates the character.
    refresh();
}

void PracticeExampleControls::refreshCharacter() {
    const std::optional<EffectiveVoice> voice = shownVoice();
    const bool shown = voice && voice->persona;
    // The speech level is left out of this state on purpose: it changes with the playback
    // position, and comparing it would rebuild the avatar on each step.
    CharacterState next{shown ? voice : std::nullopt, characterSize_, shownMood(), speaking()};
    // The playback position moves the mouth; disabled controls get none.
    std::optional<double> level;
    if (config_.enabled && config_.playbackPosition) level = config_.playbackPosition->value();
    const auto applyLevel = [this, level] {
        Mascot* mascot = character_ && character_->face() ? character_->face()->mascot() : nullptr;
        // An unchanged level is not set again, and a voice whose face has no mascot is passed
        // over.
        if (!mascot || mascot->config().speechClock == level) return;
        Mascot::Config c = mascot->config();
        c.speechClock = level;
        mascot->setConfig(c);
    };
    if (shownCharacter_ && *shownCharacter_ == next) return applyLevel();
    // When a play starts or stops with the same voice, size and mood, the existing face is
    // switched in place; a different voice or mood gets a new avatar.
    const bool onlySpeaking = shownCharacter_ && character_ && character_->face() &&
                              shownCharacter_->voice == next.voice && shownCharacter_->size == next.size &&
                              shownCharacter_->mood == next.mood;
    shownCharacter_ = next;
    if (onlySpeaking) {
        character_->face()->setSpeaking(next.speaking);
        return applyLevel();
    }
    delete character_;
    character_ = nullptr;
    characterSlot_->setVisible(shown);
    if (!shown) return;
    VoiceCharacterAvatar::Config c{.voice = *voice,
                                   .size = characterSize_,
                                   .mood = next.mood,
                                   .speaking = next.speaking,
                                   .speechLevel = level};
    character_ = new VoiceCharacterAvatar(std::move(c), characterSlot_);
    characterSlot_->layout()->addWidget(character_);
}

void PracticeExampleControls::refresh() {
    // Null until the first relayout() has built the buttons.
    if (!example_) return;
    const bool isBusy = busy();
    const bool isPlaying = playing();
    const bool pressable = config_.enabled && !isBusy;
    // Each button's present configuration is copied and only its state replaced, so label, icon
    // and key stay. Spinner and playing mark go to the button whose mode is active, but while busy
    // all of them lose their press handler.
    const auto buttonFor = [&](HearItButton* button, const Action& action, PracticeHearIt mode,
                               bool showsLoading) {
        if (!button) return;
        HearItButton::Config c = button->config();
        c.loading = showsLoading && isBusy && active_ == mode;
        c.playing = isPlaying && active_ == mode;
        c.onPressed = nullptr;
        // Disabled while loading: the pill shows its spinner, not a dead button.
        if (action && pressable) c.onPressed = [this, action, mode] { (void)run(action, mode); };
        if (c.loading) c.onPressed = nullptr;
        button->setConfig(std::move(c));
    };
    buttonFor(example_, config_.onPlayExample, PracticeHearIt::example, true);
    buttonFor(slow_, config_.onPlaySlow, PracticeHearIt::slow, true);
    // The learner's own take never shows a spinner, even while busy.
    buttonFor(yours_, config_.onPlayYours, PracticeHearIt::yours, false);
    refreshCharacter();
}

}  // namespace tarvello::app
