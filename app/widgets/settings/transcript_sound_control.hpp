#pragma once

// Whether a phonetic line ("sounds") shows under each error word and in which
// notation: IPA or a rough transliteration. Stateless: the caller passes the two
// current values, the callbacks and the localised texts. While sounds are off the
// notation choices are drawn at 45 % and ignore taps; the switch stays active.

#include "widgets/settings/segmented.hpp"

#include <QWidget>

#include <functional>

#include "data/display_modes/display_modes.hpp"

class QGraphicsOpacityEffect;

namespace tarvello::app {

enum class TranscriptSoundControlPresentation { compact, explanatory };

struct TranscriptSoundTexts {
    QString reviewSounds;
    QString reviewSoundsTooltipOn;
    QString reviewSoundsTooltipOff;
    QString reviewIpa;
    QString reviewTranscript;
    QString reviewShowIpaSymbols;
    QString reviewShowTransliteration;
};

class TranscriptSoundControl final : public QWidget {
  public:
    struct Config {
        bool soundsOn = true;
        std::function<void(bool)> onSoundsChanged;
        TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
        std::function<void(TranscriptPhoneticType)> onPhoneticTypeChanged;
        TranscriptSoundControlPresentation presentation = TranscriptSoundControlPresentation::compact;
        bool showToggle = true;
        TranscriptSoundTexts texts;
    };
    static constexpr double kInactiveOpacity = 0.45;
    // The explanatory card: the screen's width minus 32, limited to 0..264.
    static int explanatoryCardWidth(int screenWidth);

    explicit TranscriptSoundControl(Config config, QWidget* parent = nullptr);
    LabeledToggle* soundsSwitch() const { return toggle_; }
    // The segments (compact) or the examples' wrap (explanatory).
    QWidget* notationChoices() const { return choices_; }
    double notationOpacity() const;
    QWidget* card() const { return card_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    LabeledToggle* makeSoundsSwitch(QWidget* parent);
    void buildCompact();
    void buildExplanatory();
    void fitCard();
    Config config_;
    LabeledToggle* toggle_ = nullptr;
    QWidget* choices_ = nullptr;
    QWidget* card_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

}  // namespace tarvello::app
