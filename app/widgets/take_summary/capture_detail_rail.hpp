#pragma once
// The side rail of the selected stored take: when it was recorded, its title, score, length,
// whether its audio is kept, its flow, and the errors the review scorer flags.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/takes/take_records.hpp"
#include "widgets/score_tooltip.hpp"
#include "widgets/take_summary/caught_errors.hpp"

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;

// The score chips' tooltip texts from the catalogue, which must outlive them.
ScoreTooltipTexts scoreTooltipTexts(const AppLocalizations& t);

// "13% hesitation"-style percent: the ratio × 100 with no decimals.
QString hesitationPercentText(double ratio);
// "42s": the length with no decimals.
QString railDurationText(const QString& localeName, double seconds);

// "ERRORS CAUGHT (n)" and one card per caught error of a stored take; a tap on a card reports its
// marker. Named apart from the capture rail's live panel: two classes of one name in one program
// share their inline destructor and vtable, and one then destroys the other's members.
class TakeErrorsCaughtPanel final : public QWidget {
  public:
    TakeErrorsCaughtPanel(const std::vector<AccentMarker>& caught,
                          std::function<void(const AccentMarker&)> onTap, QWidget* parent = nullptr);
};

class CaptureDetailRail final : public QWidget {
  public:
    struct Config {
        std::optional<Capture> capture;
        int width = 320;
        std::optional<double> hesitationRatio;
        std::function<void(const AccentMarker&)> onMarkerTap;
        std::function<void()> onHide;
        QWidget* header = nullptr;  // owned by the rail once given
        const SettingsStore* settings = nullptr;
        // The take's accent markers when the caller has read them already; none: read here.
        std::optional<std::vector<AccentMarker>> markers;
        // The caught markers when the caller has worked them out from these markers under the
        // take's language and the settings' tolerance; none: worked out here.
        std::optional<std::vector<AccentMarker>> caught;
        // The score the take's review shows, as its row and its review read it (empty where the
        // review shows none), when the caller has worked it out; none: the take's stored score.
        std::optional<std::optional<int>> reviewedScore;
    };
    explicit CaptureDetailRail(Config config, QWidget* parent = nullptr);
    const std::vector<AccentMarker>& caughtErrors() const { return caught_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
    std::vector<AccentMarker> caught_;
};

}  // namespace tarvello::app
