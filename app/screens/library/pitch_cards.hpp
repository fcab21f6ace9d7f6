#pragma once
// The small pieces My Pitch and the pitch detail screen share: the score ring, the folder pill,
// tag and sound chips, and the two cards of a pitch (the grid's card and the dark pinned card).
// Cards paint their text themselves and keep only their buttons as widgets, so a long list
// builds quickly.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/library/my_pitch_data.hpp"
#include "services/own_texts/pasted_passage.hpp"

class QMimeData;
class QToolButton;
class QMenu;

namespace tarvello::app {

class SettingsStore;
class TvButton;

// The thresholds a score ring bands by: the learner's target language and tolerance, or the
// balanced English ones without a settings store.
PronunciationScoreThresholds pitchRingThresholds(const SettingsStore* settings);
// The ring colour of a score (grey without one).
QColor pitchRingColor(std::optional<int> score, const PronunciationScoreThresholds& thresholds);

// A 48 by 48 ring around the score, or an empty grey ring with "-".
class PitchScoreRing final : public QWidget {
  public:
    PitchScoreRing(std::optional<int> score, bool dark, PronunciationScoreThresholds thresholds,
                   QWidget* parent = nullptr);
    std::optional<int> score() const { return score_; }
    static void paintRing(QPainter& painter, const QRectF& box, std::optional<int> score, bool dark,
                          const PronunciationScoreThresholds& thresholds, const QColor& ink);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<int> score_;
    bool dark_;
    PronunciationScoreThresholds thresholds_;
};

enum class PitchChipKind { folder, tag, lightTag, sound };

// The folder pill ("Pitch" without a folder), "#tag" chips and "/sound/" chips.
class PitchChip final : public QWidget {
  public:
    PitchChip(PitchChipKind kind, const QString& value, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    static QString chipText(PitchChipKind kind, const QString& value);
    static QSize chipSize(PitchChipKind kind, const QString& text);
    // `onDark`: drawn on the dark palette's surface.
    static void paintChip(QPainter& painter, const QRectF& box, PitchChipKind kind, const QString& text,
                          const QString& value, bool onDark = false);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PitchChipKind kind_;
    QString value_;
    QString text_;
};

// What a card's buttons and taps do.
struct PitchCardActions {
    std::function<void()> open, practise, togglePin, move, archive;
};

// The MIME type a dragged card carries (the pitch's id as UTF-8).
QString pitchMimeType();
QMimeData* pitchMimeData(const PastedPassage& pitch);
std::optional<QString> pitchIdFromMime(const QMimeData* mime);

// One pitch in the grid: 272 high, draggable onto the rail's folders.
class PitchCard final : public QWidget {
  public:
    static constexpr int kHeight = 272;

    PitchCard(const PastedPassage& pitch, const QList<Capture>& takes,
              PronunciationScoreThresholds thresholds, PitchCardActions actions, QWidget* parent = nullptr);
    const PastedPassage& pitch() const { return pitch_; }
    QToolButton* pinButton() const { return pin_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    TvButton* practiceButton() const { return practice_; }
    bool isDragging() const { return dragging_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void startDrag();

    PastedPassage pitch_;
    int attempts_;
    std::optional<int> best_;
    QStringList tags_, sounds_;
    QString preview_;
    int words_;
    PronunciationScoreThresholds thresholds_;
    PitchCardActions actions_;
    QToolButton* pin_;
    QToolButton* menuButton_;
    QMenu* menu_;
    TvButton* practice_;
    QPoint pressAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

// The dark card of the pinned strip: 420 by 112.
class PinnedPitchCard final : public QWidget {
  public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 112;

    PinnedPitchCard(const PastedPassage& pitch, const QList<Capture>& takes,
                    PronunciationScoreThresholds thresholds, PitchCardActions actions,
                    QWidget* parent = nullptr);
    TvButton* practiceButton() const { return practice_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    PastedPassage pitch_;
    int attempts_;
    int words_;
    std::optional<int> best_;
    PronunciationScoreThresholds thresholds_;
    PitchCardActions actions_;
    TvButton* practice_;
};

// The face `family` at `px` pixels and `weight`, kept once made.
QFont pitchFont(const QString& family, int px, int weight);
// The rounded (12) surface of a card with its hairline border (none when transparent).
void paintPitchSurface(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border);
// Draws `text` in at most `lines` lines inside `box`, the last one elided; returns the height used.
int drawElidedLines(QPainter& painter, const QRect& box, const QString& text, int lines);
void paintPitchFilterIcon(QPainter& painter, PitchFilterIcon icon, const QRectF& box, const QColor& color);

}  // namespace tarvello::app
