#pragma once
// Japanese pitch accent as four groups of example words, one per accent pattern, each word on a
// card with its pitch drawn as a step line. Trained by ear only: nothing on it is scored. A tap
// hands the word to the host. Stateless.

#include <QWidget>

#include <functional>
#include <optional>

#include "data/content/pitch_accent.hpp"
#include "widgets/library/pitch_step_line.hpp"

class QVBoxLayout;

namespace tarvello::app {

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
