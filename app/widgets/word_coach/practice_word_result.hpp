#pragma once

// The result card of a practised word: the word with its target and heard IPA, the example
// controls, the score with its verdict, the phoneme chips (the word's score beside them on a
// wide window), the host's footer (the learner's take), the play-yours row and, in the repair
// flow, the phonemes of the original recording. Below 840 of window width it is denser.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

#include "engine/scoring/feedback_profile.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/word_coach/word_coach_data.hpp"
#include "services/models/enhanced_voice.hpp"
#include "services/reference_audio/effective_voice.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"
#include "widgets/context/mic_picker.hpp"
#include "widgets/mascot/mascot_figure.hpp"

class QVBoxLayout;

namespace tarvello::app {

class PhonemeChipsWithDetail;
class PracticeExampleControls;
class PracticeWordHeader;
class SettingsStore;
class WindowWidthWatcher;

class PracticeWordResult final : public QWidget {
  public:
    using Action = std::function<QFuture<void>()>;
    struct Config {
        QString word;
        QString expectedIpa;
        QString heardIpa;
        QString languageCode;
        QString nativeLanguage;
        RecordingQuality recordingQuality = RecordingQuality::ok;
        bool showStress = true;
        QString wordKey;
        QWidget* personalTrainingToggle = nullptr;  // the host's, placed under the header
        FeedbackDisplayProfile profile;
        Action onPlayExample;
        Action onPlaySlow;
        std::function<void()> onOpenVoiceSettings;
        QString exampleKey = QStringLiteral("practice-play-example");
        QString slowKey = QStringLiteral("practice-play-slow");
        QString yoursKey = QStringLiteral("practice-play-yours");
        std::optional<int> score;
        QString scoreTooltip;
        std::optional<WordPronunciationScoreBreakdown> scoreBreakdown;
        QString verdict;
        QString verdictDetail;
        QRgb verdictColor = 0xFF16D488;
        QList<WordCoachPhoneme> phonemes;
        QString phonemesKey = QStringLiteral("practice-phonemes");
        std::function<void(int)> onPlayPhoneme;
        std::function<bool(int)> canPlayPhoneme;
        QWidget* comparison = nullptr;  // the host's, in place of the chips when there are none
        QWidget* footer = nullptr;      // the host's, below the chips
        Action onPlayYours;
        bool playYoursInControls = false;
        QList<WordCoachPhoneme> originalPhonemes;
        std::optional<int> originalScore;
        std::optional<EffectiveVoice> voice;
        bool showVoiceChip = false;
        QString exampleSemanticKey;
        Notifier<bool>* examplePreparing = nullptr;
        Notifier<bool>* targetPlaying = nullptr;
        Notifier<double>* playbackPosition = nullptr;
        SettingsStore* settings = nullptr;
        // Whether the enhanced voice is on disk, for the voice named while no reply names one.
        EnhancedVoiceOnDisk voiceOnDisk = EnhancedVoiceOnDisk::process();
        MicDevicesEnv devices;
        Clock* clock = nullptr;
    };

    explicit PracticeWordResult(Config config, QWidget* parent = nullptr);
    ~PracticeWordResult() override;
    const Config& config() const { return config_; }

    // Every window class but expanded (below 840).
    bool dense() const { return dense_; }
    int smallGap() const { return dense_ ? 8 : 12; }
    int largeGap() const { return dense_ ? 8 : 16; }
    // Happy from the profile's good threshold on, else gentle (also without a score).
    MascotMood exampleMood() const;

    PracticeWordHeader* header() const { return header_; }
    PracticeExampleControls* exampleControls() const { return controls_; }
    PhonemeChipsWithDetail* phonemeChips() const { return chips_; }

  private:
    void build();
    void clear();
    Config config_;
    QVBoxLayout* column_;
    WindowWidthWatcher* watcher_ = nullptr;
    bool dense_ = false;
    PracticeWordHeader* header_ = nullptr;
    PracticeExampleControls* controls_ = nullptr;
    PhonemeChipsWithDetail* chips_ = nullptr;
};

}  // namespace tarvello::app
