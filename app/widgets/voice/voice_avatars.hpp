#pragma once

// The faces of voices: a persona voice as its mascot character (animated above 36, a
// still figure below), a backend voice (Piper, Kokoro) as its picture from
// "assets/personas/<name>.svg".

#include "services/reference_audio/effective_voice.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"
#include "widgets/mascot/mascot_figure.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace tarvello::app {
class Mascot;
}

namespace tarvello::app {

// "persona_male_2" → "male-2"; none for an asset that is no persona picture.
std::optional<QString> personaIdOfAvatarAsset(const QString& avatarAsset);

// How a face is drawn: the picture, or the persona's mascot, animated above 36 and
// a still frame up to and including 36.
enum class VoiceFaceKind { picture, animatedMascot, stillMascot };
VoiceFaceKind voiceFaceKind(const QString& avatarAsset, double size);

// ":/assets/personas/<asset>.svg".
QString voiceAvatarAssetPath(const QString& avatarAsset);

class VoiceAssetAvatar final : public QWidget {
  public:
    struct Config {
        QString avatarAsset;
        double size = 28;
        QString semanticLabel;
        MascotMood mood = MascotMood::idle;
        bool speaking = false;
        std::optional<double> speechLevel;
    };
    explicit VoiceAssetAvatar(Config config, QWidget* parent = nullptr);
    ~VoiceAssetAvatar() override;
    VoiceFaceKind faceKind() const { return kind_; }
    // Whether the picture was found and read (pictures only; a mascot has none).
    bool hasPicture() const;
    // The animated mascot of a persona above 36, else none.
    Mascot* mascot() const { return mascot_; }
    const MascotCharacter& character() const { return *character_; }
    void setSpeaking(bool speaking);
    const Config& config() const { return config_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    VoiceFaceKind kind_;
    const MascotCharacter* character_;
    std::unique_ptr<QSvgRenderer> picture_;
    Mascot* mascot_ = nullptr;
};

// The face of a voice (its persona's picture, else its own), or an empty box.
class VoiceCharacterAvatar final : public QWidget {
  public:
    struct Config {
        EffectiveVoice voice;
        double size = 28;
        MascotMood mood = MascotMood::idle;
        bool speaking = false;
        std::optional<double> speechLevel;
    };
    explicit VoiceCharacterAvatar(Config config, QWidget* parent = nullptr);
    VoiceAssetAvatar* face() const { return face_; }

  private:
    VoiceAssetAvatar* face_ = nullptr;
};

// The face of the voice that spoke the last example, speaking while it plays; empty
// for the system voice or no reply.
class SpeakerAvatar final : public QWidget {
  public:
    struct Config {
        Notifier<std::optional<SynthesizeResponse>>* lastReply = nullptr;
        Notifier<bool>* playing = nullptr;
        double size = 44;
        QMargins padding;
    };
    explicit SpeakerAvatar(Config config, QWidget* parent = nullptr);
    VoiceCharacterAvatar* avatar() const { return avatar_; }

  private:
    void rebuild();
    Config config_;
    VoiceCharacterAvatar* avatar_ = nullptr;
    Subscription replySub_;
    Subscription playingSub_;
};

}  // namespace tarvello::app
