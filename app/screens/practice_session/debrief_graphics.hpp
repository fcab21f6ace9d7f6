#pragma once
// The hero graphics of the session debrief: the score ring, the four-way tally bar, the XP
// burst, the sitting track, the streak flame, round icon badges and the confetti. Each is a
// stateless drawing of its inputs at an entrance progress t from 0 to 1, so numbers count up
// and shapes grow as the page enters; the page sets t (1 at once when motion is reduced).

#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "services/rewards/session_debrief.hpp"

class QPainter;

namespace tarvello::app {

inline constexpr QRgb kDebriefGreen = 0xFF16D488;
inline constexpr QRgb kDebriefDarkGreen = 0xFF0E8A5A;
inline constexpr QRgb kDebriefAmber = 0xFFF0B429;
inline constexpr QRgb kDebriefDarkAmber = 0xFF8A5D00;
inline constexpr QRgb kDebriefCoral = 0xFFFF5B5B;
inline constexpr QRgb kDebriefGrey = 0xFFB5B1A8;
inline constexpr QRgb kDebriefBlue = 0xFF2F6FBB;

double debriefEaseOutCubic(double t);
double debriefEaseOut(double t);
double debriefEaseOutBack(double t);
double debriefElasticOut(double t);

QRgb debriefBandColor(DebriefBand band);

enum class DebriefGlyph {
    micOff,
    hearingOff,
    bolt,
    fire,
    check,
    voiceSettings,
    replay,
    clock,
    trendingUp,
    diamond,
    flag
};
void paintDebriefGlyph(QPainter& painter, DebriefGlyph glyph, const QRectF& box, const QColor& color);

// The tally's four parts of the whole, and the parts a legend names.
struct DebriefTallySegment {
    int count = 0;
    QRgb color = 0;
    QString label{};
    bool operator==(const DebriefTallySegment&) const = default;
};
struct DebriefTallyCounts {
    std::vector<DebriefTallySegment> segments{};  // landed, close, building, unscored
    int whole = 1;
    // The segments with a count above 0, in order.
    std::vector<DebriefTallySegment> legend() const;
};
DebriefTallyCounts debriefTallyCounts(int passed, int close, int scored, int credited,
                                      const QStringList& labels);
class AppLocalizations;
// The legend's four entries for the counts in the interface language, each in its count's form:
// "4 landed", "1 réussi", "2 réussis".
QStringList debriefTallyLabels(const AppLocalizations& texts, const DebriefTallyCounts& counts);

// The number under the flame: the streak counting up, never below 1.
int debriefStreakNumber(int days, double t);

struct DebriefConfettiPiece {
    QPointF centre;
    double rotation = 0;  // radians
    QSizeF size;
    QRgb color = 0;
    bool operator==(const DebriefConfettiPiece&) const = default;
};
// The pieces drawn at t in a box; none while t ≤ 0.
std::vector<DebriefConfettiPiece> debriefConfettiPieces(int seed, int count, double t, QSizeF box);
double debriefConfettiOpacity(double t);

// The drawings themselves, for the views below and their benchmark.
void paintDebriefScoreRing(QPainter& p, const QRectF& box, int value, QRgb color, QRgb track, QRgb ink,
                           double t, const std::optional<QString>& caption);
void paintDebriefBadge(QPainter& p, const QRectF& box, DebriefGlyph glyph, QRgb color,
                       std::optional<QRgb> iconColor, double diameter, double t);
void paintDebriefConfetti(QPainter& p, QSizeF box, int seed, int count, double t);

// The views: a fixed inputs record and the progress the page drives.
class DebriefGraphicView : public QWidget {
  public:
    explicit DebriefGraphicView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setProgress(double t);
    double progress() const { return t_; }

  protected:
    double t_ = 1;
};

class DebriefScoreRing final : public DebriefGraphicView {
  public:
    struct Config {
        int value = 0;
        QRgb color = kDebriefGreen;
        std::optional<QString> caption{};
        double diameter = 176;
    };
    explicit DebriefScoreRing(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    // The number shown at the current progress.
    int shownNumber() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class DebriefTally final : public DebriefGraphicView {
  public:
    struct Config {
        int passed = 0, close = 0, scored = 0, credited = 0;
        QStringList labels;  // empty: the interface language's entries, resolved where it is shown
    };
    explicit DebriefTally(Config config, QWidget* parent = nullptr);
    DebriefTallyCounts counts() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    // The legend's lines at `width`: each a list of segment indexes into legend().
    std::vector<std::vector<int>> legendLines(int width) const;
    Config config_;
};

class DebriefXpBurst final : public DebriefGraphicView {
  public:
    struct Config {
        int points = 0;
        int crystals = 0;
        QString unit = QStringLiteral("XP");
    };
    explicit DebriefXpBurst(Config config, QWidget* parent = nullptr);
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class DebriefSittingTrack final : public DebriefGraphicView {
  public:
    struct Config {
        int done = 1;
        int count = 1;
    };
    explicit DebriefSittingTrack(Config config, QWidget* parent = nullptr);
    // The fill of segment i at the current progress, 0..1.
    double segmentFill(int i) const;
    bool flagLit() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

class DebriefStreakFlame final : public DebriefGraphicView {
  public:
    explicit DebriefStreakFlame(int days, QWidget* parent = nullptr);
    int shownNumber() const { return debriefStreakNumber(days_, t_); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int days_;
};

class DebriefBadge final : public DebriefGraphicView {
  public:
    struct Config {
        DebriefGlyph glyph = DebriefGlyph::check;
        QRgb color = kDebriefGreen;
        std::optional<QRgb> iconColor{};
        double diameter = 128;
    };
    explicit DebriefBadge(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Config config_;
};

// Drawn over its whole box; taps go through it.
class DebriefConfetti final : public DebriefGraphicView {
  public:
    DebriefConfetti(int seed, int count, QWidget* parent = nullptr);
    int pieceCount() const { return count_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int seed_, count_;
};

}  // namespace tarvello::app
