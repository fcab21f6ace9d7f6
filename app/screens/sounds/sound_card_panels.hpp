#pragma once
// The panels the sound card arranges: the hero glyph card, the slips of seven days, the words
// said wrong, the voicing pair, the starter rows and the certified articulation. Stateless views
// over what the card derived, except the articulation panel, which loads its own entry.

#include <QColor>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/content/articulation_manifest.hpp"
#include "data/content/drill_content.hpp"
#include "data/phoneme_families.hpp"
#include "engine/dao/sound_cards.hpp"
#include "engine/scoring/pronunciation_score_band.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "screens/sounds/sounds_model.hpp"

class QLabel;

namespace tarvello::app {

inline constexpr QRgb kBandGood = 0xFF16D488;
inline constexpr QRgb kBandNear = 0xFFF0B429;
inline constexpr QRgb kBandOff = 0xFFFF5B5B;
inline constexpr QRgb kDarkGreen = 0xFF0E8A5A;

// The surface glyphs sit on: a shade apart from the card surface in both themes.
QColor soundGlyphSurface(const QWidget* widget);

// A card on the library palette's surface with its border, 16 px radius.
class SoundPanelCard : public QWidget {
  public:
    explicit SoundPanelCard(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};

class SoundHeroGlyphCard final : public SoundPanelCard {
  public:
    SoundHeroGlyphCard(const QString& phoneme, const PhonemeFamilyInfo& info, QWidget* parent = nullptr);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QWidget* glyph_;
    QWidget* text_;
    bool narrow_ = false;
};

class SoundSlipsCard final : public SoundPanelCard {
  public:
    SoundSlipsCard(const std::optional<SoundCardStats>& stats, QWidget* parent = nullptr);
    const std::vector<SlipBar>& bars() const { return bars_; }
    QString headerText() const;
    QString totalText() const;

  private:
    std::vector<SlipBar> bars_;
    QLabel* header_;
    QLabel* total_;
};

class SoundWordsCard final : public SoundPanelCard {
  public:
    SoundWordsCard(const std::optional<SoundCardStats>& stats, QWidget* parent = nullptr);
};

class SoundFamilyPairCard final : public SoundPanelCard {
  public:
    SoundFamilyPairCard(const PhonemeFamilyInfo& info, const QString& voiceless, const QString& voiced,
                        QWidget* parent = nullptr);
};

// The header and rows of the starter sentences; Train on row i (and run-all with 0) opens the drill.
class SoundStarterSection final : public QWidget {
  public:
    SoundStarterSection(const QList<DrillSentence>& sentences, const QMap<QString, int>& lastScores,
                        const PronunciationScoreThresholds& thresholds,
                        std::function<void(int index)> onTrain, QWidget* parent = nullptr);
};

// One starter row; from 540 px everything is on one line, below it the pips go to a second line.
class SoundStarterRow final : public SoundPanelCard {
  public:
    SoundStarterRow(int number, const DrillSentence& sentence, std::optional<int> lastScore,
                    const PronunciationScoreThresholds& thresholds, std::function<void()> onTrain,
                    QWidget* parent = nullptr);
    PronunciationScoreBand band() const { return band_; }
    // The pips' colours, first to third.
    QList<QColor> pipColors() const { return pips_; }
    QString scoreText() const;
    bool pipsOnSecondLine() const { return twoLines_; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    PronunciationScoreBand band_;
    QList<QColor> pips_;
    QWidget* tail_;
    QWidget* inlineSlot_;
    QWidget* belowSlot_;
    QLabel* score_;
    bool twoLines_ = false;
};

// Band colours of a starter row's last score.
QColor soundBandColor(PronunciationScoreBand band, const QColor& labelColor);
QList<QColor> starterPipColors(PronunciationScoreBand band, const QColor& labelColor, const QColor& track);

// Nothing while there is no certified entry; a miss is logged under "articulation".
class SoundArticulationPanel final : public SoundPanelCard {
  public:
    SoundArticulationPanel(const QString& languageCode, const QString& phoneme, AssetLoader loader,
                           QWidget* parent = nullptr);
    const std::optional<ArticulationEntry>& entry() const { return entry_; }
    // Completes once the load has applied (tests).
    QFuture<void> loaded() const { return loaded_; }

  private:
    void show(const ArticulationEntry& entry);
    std::optional<ArticulationEntry> entry_;
    QFuture<void> loaded_;
};

}  // namespace tarvello::app
