#pragma once

// The ladder of path-XP milestones of one target language, where a total stands on it, and
// the strip that draws the ladder (the XP history sheet shows it).

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvello::app {

inline constexpr std::array<std::int64_t, 11> kXpMilestones{50,   100,  250,  500,   1000, 2000,
                                                            3500, 5000, 8000, 12000, 20000};

struct XpMilestoneProgress {
    std::int64_t totalXp = 0;           // never negative
    std::vector<std::int64_t> reached;  // ascending
    std::optional<std::int64_t> next;   // none above the last rung
    double fraction = 0;                // from the last reached rung (or 0) to `next`; 1 without one
    bool operator==(const XpMilestoneProgress&) const = default;
};

XpMilestoneProgress xpMilestoneProgress(std::int64_t total);

// 3500 → "3.5k", 12000 → "12k", 250 → "250".
QString xpMilestoneShortLabel(std::int64_t value);

// How far the filled track reaches from the first rung's centre, in rung widths.
double xpLadderFillRungs(const XpMilestoneProgress& progress);

// Eleven rungs in a 58-high strip over a track, then the "to go" line while a rung is ahead.
// Rungs are keyed "xp-milestone-<value>", the line "xp-milestone-to-go".
class XpMilestoneLadder final : public QWidget {
    Q_OBJECT
  public:
    explicit XpMilestoneLadder(const XpMilestoneProgress& progress, QWidget* parent = nullptr);
    const XpMilestoneProgress& progress() const { return progress_; }
    // The track's filled width at the strip's current width.
    double filledWidth() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    XpMilestoneProgress progress_;
    QWidget* strip_;
};

}  // namespace tarvello::app
