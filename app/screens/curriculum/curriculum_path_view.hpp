#pragma once
// The learner's curriculum path as a winding trail of step nodes, unit by unit: a unit header
// over each unit's segment, the staggered pop-in of the nodes, one step opened at a time in a
// bubble under its node (with the space kept for it and the scrolling that keeps it in sight),
// and the start of a step from the bubble. Each unit's segment and trail is a widget of its own,
// so a selection repaints only the units it touches.

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/curriculum/curriculum_path_geometry.hpp"
#include "screens/curriculum/curriculum_step_presentation.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/exercises/exercise_plan.hpp"

namespace tarvello::app {

class TvText;
class LobedHalo;

using StartCurriculumStep = std::function<void(const CurriculumUnit&, const CurriculumStep&)>;
using ResolveExercisePreview =
    std::function<QFuture<ExercisePreview>(const ExerciseSpec&, const QString& language)>;

// The resolver of the shipped content banks.
ResolveExercisePreview defaultExercisePreviews();

// A painted layer that repaints only when its painter changes.
class TrailLayer final : public QWidget {
  public:
    explicit TrailLayer(QWidget* parent = nullptr);
    void setPainter(TrailPainter painter);
    const TrailPainter& painter() const { return painter_; }
    // How often the trail itself was drawn (not copied from its image).
    int paintCount() const { return paints_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TrailPainter painter_;
    QImage cache_;
    int paints_ = 0;
};

// The hover and press glow around a disc; a disabled one is only its child.
class StepHoverHalo final : public QWidget {
  public:
    StepHoverHalo(QWidget* child, bool enabled, double outset, QWidget* parent = nullptr);
    bool isHaloEnabled() const { return enabled_; }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    // Whether the glow is lit (hovered or pressed).
    bool lit() const;
    // The glow, made the first time the pointer comes; none for a disabled halo.
    LobedHalo* halo() const { return halo_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void sync();
    void ensureHalo();
    QWidget* child_;
    LobedHalo* halo_ = nullptr;
    bool enabled_;
    double outset_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The current step's breathing glow and its floating label, over the path on a layer of its own.
class CurrentPulse final : public QWidget {
  public:
    explicit CurrentPulse(QWidget* parent = nullptr);
    void setLabel(std::optional<QString> label);
    const std::optional<QString>& label() const { return label_; }
    // Centres the 82 × 82 box on `centre` (the parent's coordinates).
    void placeAt(QPointF centre);
    QVariantAnimation* animation() const { return animation_; }
    static constexpr int kBox = 82;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<QString> label_;
    QVariantAnimation* animation_;
};

// One step: its disc (state colours, icon, number, session ring, halo) over its label.
class CurriculumStepNode final : public QWidget {
  public:
    CurriculumStepNode(CurriculumStep step, int number, bool selected, std::function<void()> onTap,
                       QWidget* parent = nullptr);
    const CurriculumStep& step() const { return step_; }
    int number() const { return number_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool tappable() const;
    // The announced label: "<label> — <number>", with " (Locked)" for a locked step.
    QString announcement() const;
    void setEntrance(double scale);
    double entrance() const { return entrance_; }
    StepHoverHalo* halo() const { return halo_; }
    QWidget* circle() const { return circle_; }
    // The disc centre in this node's coordinates.
    static QPointF discCentre() { return {52, 48}; }
    static constexpr int kWidth = 104;
    static constexpr int kTopInset = 12;  // the node reaches 12 above the disc box for the glow

  private:
    CurriculumStep step_;
    int number_;
    bool selected_;
    std::function<void()> onTap_;
    QWidget* disc_;
    QWidget* circle_;
    QWidget* badge_ = nullptr;
    StepHoverHalo* halo_;
    TvText* label_;
    double entrance_ = 1;
};

// The bubble under the selected node.
class StepBubble final : public QWidget {
  public:
    struct Config {
        CurriculumUnit unit;
        CurriculumStep step;
        double arrowDx = 0;
        QString language;
        std::function<void()> onStart;
        std::function<void()> onClose;
        std::function<void()> onLayoutChanged;
        ResolveExercisePreview previews;
    };
    explicit StepBubble(Config config, QWidget* parent = nullptr);
    const ExercisePreview& preview() const { return preview_; }
    bool previewLoaded() const { return previewLoaded_; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    double arrowLeft() const { return bubbleArrowLeft(config_.arrowDx, width()); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build();
    void loadPreview();
    Config config_;
    ExercisePreview preview_;
    bool previewLoaded_ = false;
    QWidget* panel_ = nullptr;
    QVariantAnimation* enter_;
};

class UnitHeader final : public QWidget {
  public:
    UnitHeader(int number, QString title, int completed, int total, QWidget* parent = nullptr);
    bool done() const { return completed_ >= total_; }
    QString unitLabel() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int number_;
    QString title_;
    int completed_, total_;
};

class CurriculumPathView;

// One unit's winding segment: trail, nodes and, when one of its steps is selected, the bubble.
class UnitSegment final : public QWidget {
  public:
    UnitSegment(CurriculumPathView* view, CurriculumUnit unit, int stepOffset, QWidget* parent = nullptr);
    const CurriculumUnit& unit() const { return unit_; }
    int stepOffset() const { return offset_; }
    // The selection as it concerns this unit; relays out and repaints only on a change.
    void setSelection(const std::optional<QString>& selectedId, double reserve);
    const UnitSegmentLayout& layout() const { return layout_; }
    // Lays the segment out for a width and answers its height.
    int relayout(int width);
    TrailLayer* trail() const { return trail_; }
    const QList<CurriculumStepNode*>& nodes() const { return nodes_; }
    StepBubble* bubble() const { return bubble_; }

  private:
    void rebuildNodes();
    void placeChildren();
    CurriculumPathView* view_;
    CurriculumUnit unit_;
    int offset_;
    std::optional<QString> selected_;
    double reserve_ = 210;
    int width_ = -1;
    UnitSegmentLayout layout_;
    TrailLayer* trail_;
    QList<CurriculumStepNode*> nodes_;
    QPointer<StepBubble> bubble_;
};

class CurriculumPathView final : public QWidget {
  public:
    struct Config {
        CurriculumPath path;
        QString language;
        StartCurriculumStep onStart;
        ResolveExercisePreview previews;  // the shipped banks' when empty
    };
    static constexpr double kDefaultReserve = 210;

    explicit CurriculumPathView(Config config, QWidget* parent = nullptr);
    // A new path: a new language or step count clears the selection; a new count restarts the pop-in.
    void setPath(CurriculumPath path, QString language);

    const Config& config() const { return config_; }
    const std::optional<QString>& selectedStepId() const { return selected_; }
    double bubbleReserve() const { return reserve_; }
    const PopInStagger& stagger() const { return stagger_; }
    QVariantAnimation* popIn() const { return popIn_; }
    const QList<UnitSegment*>& segments() const { return segments_; }
    const QList<UnitHeader*>& headers() const { return headers_; }
    CurrentPulse* pulse() const { return pulse_; }
    CurriculumStepNode* nodeFor(const QString& stepId) const;

    // What a node's tap and the bubble's close do.
    void toggleStep(const CurriculumStep& step);
    void startStep(const CurriculumUnit& unit, const CurriculumStep& step);
    // Keeps the open bubble in sight (grows the reserve first when the bubble is taller).
    void revealSelectedStep();
    double popInFor(int globalIndex) const;
    const ResolveExercisePreview& previews() const { return previews_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void rebuild();
    void relayout();
    void restartPopIn();
    void applyPopIn();
    void placePulse();
    void applySelection();

    Config config_;
    ResolveExercisePreview previews_;
    std::optional<QString> selected_;
    double reserve_ = kDefaultReserve;
    PopInStagger stagger_;
    QVariantAnimation* popIn_;
    QList<UnitHeader*> headers_;
    QList<UnitSegment*> segments_;
    CurrentPulse* pulse_;
    int laidOutHeight_ = 0;
};

}  // namespace tarvello::app
