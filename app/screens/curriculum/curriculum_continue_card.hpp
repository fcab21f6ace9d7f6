#pragma once
// The dashboard's continue card: where the learner is on the path (unit, step number, progress),
// a short trail of the steps around the current one with the done part drawn solid, and the
// up-next panel that names the step, its length and sitting, previews its next exercise and
// starts it. The onboarding builds it without interaction as a picture of a preview path.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "screens/curriculum/curriculum_path_geometry.hpp"
#include "screens/curriculum/curriculum_path_view.hpp"
#include "services/curriculum/curriculum_path.hpp"

class QBoxLayout;

namespace tarvello::app {

class TrailLayer;

// The steps of the card's trail: up to four around the current one, in path order.
QList<CurriculumStep> continueCardWindow(const CurriculumPath& path);

class CurriculumUpNextPanel final : public QWidget {
  public:
    CurriculumUpNextPanel(QString language, CurriculumStep step, std::function<void()> onStart,
                          ResolveExercisePreview previews, QWidget* parent = nullptr);
    // Another step, or the same one with another sitting done, loads its preview again.
    void setStep(QString language, CurriculumStep step, std::function<void()> onStart);
    const std::optional<ExercisePreview>& preview() const { return preview_; }
    int previewLoads() const { return loads_; }
    QString metaLine() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void load();
    void build();
    QPointer<QWidget> content_;
    QString language_;
    CurriculumStep step_;
    std::function<void()> onStart_;
    ResolveExercisePreview previews_;
    std::optional<ExercisePreview> preview_;
    int loads_ = 0;
    int generation_ = 0;
};

class CurriculumMiniTrail final : public QWidget {
  public:
    CurriculumMiniTrail(QList<CurriculumStep> points, std::function<void(const CurriculumStep&)> onTap,
                        QWidget* parent = nullptr);
    static constexpr int kHeight = 147;
    int currentIndex() const;
    TrailLayer* layer() const { return layer_; }
    QSize sizeHint() const override { return {360, kHeight}; }

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    QList<CurriculumStep> points_;
    TrailLayer* layer_;
    QList<QWidget*> nodes_;
};

class CurriculumContinueCard final : public QWidget {
  public:
    struct Config {
        CurriculumPath path;
        bool interactive = false;
        std::function<void(const CurriculumUnit&, const CurriculumStep&)> onOpenStep;
        // The shell's curriculum destination when empty.
        std::function<void()> openPath;
        ResolveExercisePreview previews;
    };
    static constexpr int kSideBySideWidth = 680;
    static constexpr int kPillBesideWidth = 480;  // the pill beside the titles from this inner width

    explicit CurriculumContinueCard(Config config, QWidget* parent = nullptr);
    void setPath(CurriculumPath path);
    bool isEmptyCard() const { return empty_; }
    bool sideBySide() const { return sideBySide_; }
    CurriculumMiniTrail* trail() const { return trail_; }
    CurriculumUpNextPanel* upNext() const { return upNext_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void build(CurriculumUpNextPanel* reuse = nullptr);
    void applyWidth();
    void openPath();
    void continuePath();
    Config config_;
    bool empty_ = true;
    bool sideBySide_ = false;
    QWidget* card_ = nullptr;
    QBoxLayout* bodyLayout_ = nullptr;
    // The titles and the full-path pill: side by side where the titles keep their words whole,
    // the pill under them on a phone.
    QBoxLayout* headLayout_ = nullptr;
    QWidget* cta_ = nullptr;
    QPointer<CurriculumMiniTrail> trail_;
    QPointer<CurriculumUpNextPanel> upNext_;
};

}  // namespace tarvello::app
