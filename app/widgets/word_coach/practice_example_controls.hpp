#pragma once

// The listening station of a practice word: a large play-example button with the example voice's
// character beside it (above it when narrow), and a wrapping row of modifiers: play slowly, play
// your own take, the example-voice chip. One play runs at a time unless the host tracks the
// example's preparation itself; a play that fails leaves the controls idle again and is logged.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "services/reference_audio/effective_voice.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"
#include "widgets/mascot/mascot_figure.hpp"
#include "widgets/voice/example_voice_switcher.hpp"

class QVBoxLayout;

namespace tarvello::app {

class HearItButton;
class SettingsStore;
class VoiceCharacterAvatar;

// The voice switcher's view of the learner's settings store.
class SettingsExampleVoiceSettings final : public ExampleVoiceSettings {
  public:
    explicit SettingsExampleVoiceSettings(SettingsStore& store) : store_(store) {}
    Notifier<ReadingVoiceMode>& readingVoiceMode() override;
    Notifier<std::optional<QString>>& readingPersonaId() override;
    QFuture<void> setReadingVoiceMode(ReadingVoiceMode mode) override;
    QFuture<void> setTtsModelId(const QString& modelId) override;
    QFuture<void> setReadingPersonaId(const std::optional<QString>& id) override;

  private:
    SettingsStore& store_;
};

// The example's voice when the host names none: none for a blank key; else the voice that reads
// the language now: the enhanced route's (its backend's voice, or the persona the key picks when
// the route's voice has personas) only once it is on disk, the system voice otherwise.
std::optional<EffectiveVoice> practiceExampleVoiceFor(const QString& languageCode, const QString& semanticKey,
                                                      const ReadingVoiceNow& now);

enum class PracticeHearIt { example, slow, yours };

class PracticeExampleControls final : public QWidget {
  public:
    using Action = std::function<QFuture<void>()>;
    struct Config {
        bool compact = false;  // always stacked
        QString languageCode;
        Action onPlayExample;
        Action onPlaySlow;   // none: no slow button
        Action onPlayYours;  // none: no play-yours button
        QString yoursKey = QStringLiteral("practice-play-yours");
        std::function<void()> onOpenVoiceSettings;
        QString exampleKey = QStringLiteral("practice-play-example");
        QString slowKey = QStringLiteral("practice-play-slow");
        bool showVoiceChip = false;
        std::optional<EffectiveVoice> voice;
        Notifier<bool>* examplePreparing = nullptr;
        Notifier<bool>* targetPlaying = nullptr;
        bool enabled = true;
        MascotMood mood = MascotMood::gentle;
        Notifier<double>* playbackPosition = nullptr;
        QString exampleSemanticKey;
        SettingsStore* settings = nullptr;
        // Whether the enhanced voice is on disk, for the voice named while no reply names one.
        EnhancedVoiceOnDisk voiceOnDisk = EnhancedVoiceOnDisk::process();
    };
    explicit PracticeExampleControls(Config config, QWidget* parent = nullptr);
    ~PracticeExampleControls() override;
    const Config& config() const { return config_; }

    // Runs one button's action (nothing without one, or while an earlier play runs when the
    // controls track preparation themselves). The future fails as the action did; the controls
    // are idle again either way.
    QFuture<void> run(Action action, PracticeHearIt mode);

    bool busy() const;
    bool playing() const;
    bool running() const { return running_; }
    PracticeHearIt active() const { return active_; }
    // The character speaks: playing, not busy, enabled, and not the learner's own take.
    bool speaking() const;
    std::optional<EffectiveVoice> shownVoice() const;
    bool stacked() const { return stacked_; }
    double characterSize() const { return characterSize_; }
    VoiceCharacterAvatar* character() const { return character_; }
    HearItButton* exampleButton() const { return example_; }
    HearItButton* slowButton() const { return slow_; }
    HearItButton* yoursButton() const { return yours_; }
    QWidget* voiceChip() const { return chip_; }

    // As wide as it may be (500): the layout follows the width it is given, so it asks for all.
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout(int width);
    void refresh();
    void refreshCharacter();
    void settle(std::exception_ptr failure);
    MascotMood shownMood() const;

    Config config_;
    std::unique_ptr<SettingsExampleVoiceSettings> voiceSettings_;
    bool busy_ = false;
    bool running_ = false;
    PracticeHearIt active_ = PracticeHearIt::example;
    bool stacked_ = false;
    double characterSize_ = 64;
    bool laidOut_ = false;
    QVBoxLayout* column_;
    QWidget* body_ = nullptr;
    QWidget* characterSlot_ = nullptr;
    VoiceCharacterAvatar* character_ = nullptr;
    HearItButton* example_ = nullptr;
    HearItButton* slow_ = nullptr;
    HearItButton* yours_ = nullptr;
    QWidget* chip_ = nullptr;
    struct CharacterState {
        std::optional<EffectiveVoice> voice;
        double size = 0;
        MascotMood mood = MascotMood::gentle;
        bool speaking = false;
        bool operator==(const CharacterState&) const = default;
    };
    std::optional<CharacterState> shownCharacter_;
    Subscription preparingSub_, playingSub_, positionSub_, modeSub_, onDiskSub_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
