#pragma once

// The two views of one language pair: the phoneme map (every sound of the practice language,
// the ones the first language lacks outlined in red, each coloured by the learner's slips, the
// vowel space and a card per missing sound) and the problem sounds (the missing sounds ranked
// by slips, each with its drill). Both show what their holder passes; without a drill callback
// nothing in them responds.

#include "data/phoneme_inventory.hpp"
#include "services/exercises/problem_sounds.hpp"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarvello::app {

class TvButton;

using SlipsByPhoneme = QMap<QString, int>;
using PhonemeDrillCallback = std::function<void(const QString& symbol)>;

inline constexpr QRgb kSlipsManyFill = 0xFFFFE0DC;
inline constexpr QRgb kSlipsSomeFill = 0xFFFFF1C9;
inline constexpr QRgb kMissingRed = 0xFFFF5B5B;

// Light red from 5 slips, light amber from 1, else `surface`.
QRgb phonemeSlipFill(int slips, QRgb surface);
// The inventory's sections in order, without the vowel sections.
std::vector<std::pair<QString, QList<PhonemeInventoryEntry>>> consonantSections(
    const PhonemeInventory& inventory);
// The first definition row's note for the first language; none when absent or blank.
std::optional<QString> firstLanguageNote(const QString& symbol, const QString& firstLanguage);

struct PairViewConfig {
    QString firstLanguage;
    QString targetLanguage;
    std::optional<QString> accent;
    SlipsByPhoneme slips;
    PhonemeDrillCallback drill;  // absent while the holder's data loads
};

// One 44 × 44 sound of the map ("phoneme-cell-<symbol>").
class PhonemeCell final : public QWidget {
  public:
    PhonemeCell(QString symbol, bool missing, int slips, std::function<void()> onTap,
                QWidget* parent = nullptr);
    QRgb fillColor() const;
    QRgb borderColor() const;
    double borderWidth() const { return missing_ ? 1.8 : 1.0; }
    bool missing() const { return missing_; }
    int slips() const { return slips_; }
    bool tappable() const { return bool(onTap_); }
    QSize sizeHint() const override { return {44, 44}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    QString symbol_;
    bool missing_;
    int slips_;
    std::function<void()> onTap_;
};

class PhonemeMapScreen final : public QWidget {
  public:
    explicit PhonemeMapScreen(PairViewConfig config, QWidget* parent = nullptr);
    const QStringList& missingSounds() const { return missing_; }
    // The consonant section titles shown, in order (untranslated).
    const QStringList& sectionTitles() const { return sections_; }
    PhonemeCell* cell(const QString& symbol) const;

  private:
    PairViewConfig config_;
    QStringList missing_;
    QStringList sections_;
};

class ProblemSoundsScreen final : public QWidget {
  public:
    explicit ProblemSoundsScreen(PairViewConfig config, QWidget* parent = nullptr);
    const QList<ProblemSound>& sounds() const { return sounds_; }
    // The hero sentence; empty without problem sounds.
    QString heroText() const { return hero_; }

  private:
    PairViewConfig config_;
    QList<ProblemSound> sounds_;
    QString hero_;
};

}  // namespace tarvello::app
