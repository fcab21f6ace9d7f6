#pragma once

// The sound drill's target card (the sentence with the words that hold the drilled sound marked,
// its phonemes with the sound marked, three hear-it buttons and the reference waveform) and the
// how-to-make card (how the sound is produced and what it must not turn into). Stateless: the
// drill screen owns playback and the take and rebuilds the cards.

#include "data/content/drill_content.hpp"
#include "data/phoneme_families.hpp"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;

namespace tarvello::app {

class AppLocalizations;

class HearItButton;
class NativeSynthesizer;
class HistoryAudioPlayer;
class ReferenceWordWave;
class SettingsStore;

// Whether word i of the sentence holds the drilled sound: its IPA word (by position) split into
// segments has one equal to the target. Words without an IPA word are never marked.
QList<bool> drillSentenceWordMarks(const DrillSentence& sentence, const QString& targetPhoneme);

struct DrillIpaSegment {
    QString shown;  // in the learner notation of the card's language
    bool target = false;
    bool operator==(const DrillIpaSegment&) const = default;
};
// The sentence's phonemes for the row: stress marks and spaces dropped, every occurrence of the
// target marked.
QList<DrillIpaSegment> drillIpaRowSegments(const DrillSentence& sentence, const QString& targetPhoneme,
                                           const QString& language);

// The cache key of the sentence's reference reading: "drill:" + id, or + text when the id is empty.
QString drillReadingKey(const DrillSentence& sentence);

// The off tile of a not-substitute label: "not /s/" gives "s"; a label that names no sound
// ("not a substitute") has no tile and is shown as a line of text.
std::optional<QString> notSubstituteTileText(const QString& label);

class TargetCard final : public QWidget {
  public:
    static constexpr int kStackBelowWidth = 720;

    struct Config {
        QWidget* voiceChip = nullptr;  // taken over
        DrillSentence sentence;
        QString targetPhoneme;
        std::function<void()> onPlayWord, onPlaySlow, onPlayEachSound;
        QString language = QStringLiteral("en-US");
        QString speechText;
        std::shared_ptr<NativeSynthesizer> synthesizer;
        std::shared_ptr<HistoryAudioPlayer> player;  // none: the wave makes its own
        SettingsStore* settings = nullptr;
        bool playingWord = false, playingSlow = false, playingEachSound = false;
        bool enabled = true;
    };
    explicit TargetCard(Config config, QWidget* parent = nullptr);

    bool headerStacked() const { return stacked_; }
    HearItButton* button(int index) const { return buttons_.value(index); }
    ReferenceWordWave* referenceWave() const { return wave_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void layoutHeader(int width);

    Config config_;
    QBoxLayout* header_ = nullptr;
    QList<HearItButton*> buttons_;
    ReferenceWordWave* wave_ = nullptr;
    bool stacked_ = false;
};

// The family's title, how-to, avoid and feel lines in the interface language (by its id, and by
// the sound where one id covers two); a family the catalogue does not know keeps its own texts.
PhonemeFamilyInfo localizedFamily(const AppLocalizations& t, const QString& phoneme,
                                  PhonemeFamilyInfo family);

class HowToMakeCard final : public QWidget {
  public:
    HowToMakeCard(QString phoneme, PhonemeFamilyInfo family, QWidget* parent = nullptr);
    // The tiles' texts in order: the sound itself, then one per not-substitute label.
    const QStringList& tileTexts() const { return tiles_; }

  protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QStringList tiles_;
};

}  // namespace tarvello::app
