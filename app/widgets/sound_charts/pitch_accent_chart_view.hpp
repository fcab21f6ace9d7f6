#pragma once
// Japanese pitch accent as four groups of example words, one per accent pattern, each word on a
// card with its pitch drawn as a step line. Trained by ear only: nothing on it is scored. A tap
// hands the word to the host. Stateless.

#include <QWidget>

#include <functional>
#include <optional>

#include "data/content/pitch_accent.hpp"

class QVBoxLayout;

namespace tarvello::app {

// One column per mora of the word and one for the particle, a short bar above the mora when
// its pitch is high and below it when low; the particle's mora in secondary text.
class PitchStepLine final : public QWidget {
  public:
    explicit PitchStepLine(PitchAccentEntry entry, QWidget* parent = nullptr);
    QList<bool> shape() const { return entry_.pitchShape(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PitchAccentEntry entry_;
};

class PitchAccentChartView final : public QWidget {
  public:
    struct Config {
        PitchAccentCatalog catalog;
        std::function<void(const PitchAccentEntry&)> onSelectEntry;
        std::optional<QString> selectedEntryId;
    };
    inline static const QStringList kPatternOrder{QStringLiteral("heiban"), QStringLiteral("atamadaka"),
                                                  QStringLiteral("nakadaka"), QStringLiteral("odaka")};

    explicit PitchAccentChartView(Config config, QWidget* parent = nullptr);
    void setConfig(Config config);
    const Config& config() const { return config_; }

  protected:
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    Config config_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

}  // namespace tarvello::app
