#pragma once

// The chip beside example controls that names the voice of the last example, and the
// menu behind it that switches between the system voice, the enhanced voice and the
// personas. A choice is written to the learner's settings, one write after another.

#include "services/models/enhanced_voice.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;

namespace tarvello::app {

// What the switcher reads and writes of the settings store. Each write completes
// when it is stored.
class ExampleVoiceSettings {
  public:
    virtual ~ExampleVoiceSettings() = default;
    virtual Notifier<ReadingVoiceMode>& readingVoiceMode() = 0;
    virtual Notifier<std::optional<QString>>& readingPersonaId() = 0;
    virtual QFuture<void> setReadingVoiceMode(ReadingVoiceMode mode) = 0;
    virtual QFuture<void> setTtsModelId(const QString& modelId) = 0;
    virtual QFuture<void> setReadingPersonaId(const std::optional<QString>& id) = 0;
};

// The enhanced voice profile a locale routes to, as the voice chip sees it (the model catalogue's
// TtsVoiceProfile is another record: one name for both would give them one inline constructor).
struct ExampleVoiceProfile {
    QString id = QStringLiteral("voice.system");
    QString backend = QStringLiteral("system");
    std::optional<QString> modelId;
    bool supportsPersonas = false;
    bool isSystem() const { return backend == QLatin1String("system") || !modelId; }
};
using VoiceProfileForLocale = std::function<ExampleVoiceProfile(const QString& locale)>;
// The speech-synthesis catalogue's enhanced profile of the locale (the system's when it has none).
ExampleVoiceProfile catalogueVoiceProfile(const QString& locale);

// The voice that reads now, as a view without an engine reply names it: the enhanced voice (the
// persona given, else the backend's voice) only when it reads; otherwise the system voice, marked
// as a fall-back when the enhanced voice was asked for ("model_not_downloaded" while it is missing
// or its download failed), unmarked while it downloads (the loading mark says why).
EffectiveVoice voiceReadingNow(const ReadingVoiceNow& now, const ExampleVoiceProfile& enhanced,
                               const std::optional<ReadingPersona>& persona);

// "system", "enhanced" or a persona id: what the menu marks as chosen.
QString exampleVoiceCurrentChoice(ReadingVoiceMode mode, const ExampleVoiceProfile& enhanced,
                                  const std::optional<QString>& storedPersonaId);

// What follows a choice of the enhanced voice: the learner is asked how its download may use
// the network, then the background acquisition is reconciled with that policy. An unset
// member skips its part.
struct EnhancedVoiceFollowUp {
    // The policy the learner allows, or none when they declined.
    std::function<QFuture<std::optional<EnhancedVoiceNetworkPolicy>>(QWidget* context, const QString& locale)>
        choosePolicy;
    std::function<QFuture<void>(EnhancedVoiceNetworkPolicy policy)> reconcile;

    // The process's, installed by the start-up; empty until then.
    static EnhancedVoiceFollowUp& process();
};

// Writes the choice of `option` in order (persona, mode, model id; or mode, model id
// for "system"); for any option but "system", while `context` lives, then asks for the
// download policy of `locale`'s enhanced voice and reconciles with it. The future completes
// after the last step.
QFuture<void> selectExampleVoice(ExampleVoiceSettings& settings, const QString& option,
                                 const ExampleVoiceProfile& enhanced, const QString& locale, QWidget* context,
                                 const EnhancedVoiceFollowUp& followUp = EnhancedVoiceFollowUp::process());

// The chip's look: a rounded box with the face or a voice glyph, the label, a loading
// or fall-back mark and a chevron.
class ExampleVoiceChipVisual final : public QWidget {
  public:
    struct Config {
        QString label;
        bool loading = false;
        std::optional<QString> avatarAsset;
        bool fellBack = false;
    };
    explicit ExampleVoiceChipVisual(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QRgb chipColor() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class ExampleVoiceChip final : public QWidget {
  public:
    struct Config {
        ExampleVoiceSettings* store = nullptr;  // without it the chip only displays
        std::function<void()> onOpenVoiceSettings;
        QString locale;
        std::optional<EffectiveVoice> voice;
        bool allowPersonaChoice = false;
        std::optional<QString> label;
        std::optional<QString> fallbackReason;
        std::optional<QString> systemVoiceQuality;
        VoiceProfileForLocale profileFor;  // the speech-synthesis catalogue's route when empty
        Notifier<std::optional<QString>>* downloading = nullptr;  // the enhanced voice downloading
        // Whether the enhanced voice is on disk, while no reply names the voice: unset, the chip
        // names the mode's voice.
        EnhancedVoiceOnDisk voiceOnDisk;
    };
    explicit ExampleVoiceChip(Config config, QWidget* parent = nullptr);
    ~ExampleVoiceChip() override;

    ExampleVoiceChipVisual* visual() const { return visual_; }
    // The open menu, or null.
    QFrame* menu() const;
    void toggleMenu();
    QString derivedLabel() const;

  protected:
    void mousePressEvent(QMouseEvent*) override;

  private:
    void rebuildTrigger();
    void openMenu();
    void select(const QString& option);
    ExampleVoiceProfile enhancedProfile() const;
    std::optional<EffectiveVoice> selectedVoice() const;
    // The voice that reads: the reply's, else the one the settings and the downloads give.
    std::optional<EffectiveVoice> shownVoice() const;
    EnhancedVoiceAvailability availability() const;
    bool loadingNow() const;
    Config config_;
    ExampleVoiceChipVisual* visual_ = nullptr;
    QPointer<QFrame> menu_;
    Subscription modeSub_, personaSub_, downloadSub_, queueSub_;
};

}  // namespace tarvello::app
