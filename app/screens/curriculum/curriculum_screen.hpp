#pragma once
// The curriculum destination: the learner's guided path for the practice language and level
// under a header with the level and progress chips, beside a training library of every
// exercise kind and a challenges teaser. It keeps the completed steps of every language and
// level it has shown (so switching back shows them at once), starts a step through the shell's
// launcher and reloads its progress afterwards, and reports the path position.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "engine/library_events/library_events.hpp"
#include "screens/curriculum/curriculum_library.hpp"
#include "screens/curriculum/curriculum_path_view.hpp"
#include "screens/home/nav_items.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/exercises/exercise_availability.hpp"
#include "util/core/notifier.hpp"

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace tarvello::app {

class SettingsStore;
class DesktopHeader;
class ExerciseCatalogSection;

enum class CurriculumSegment { path, training, challenges };

// The three-way switch between the path, the training library and the challenges.
class CurriculumSegmentControl final : public QWidget {
  public:
    CurriculumSegmentControl(CurriculumSegment selected, std::function<void(CurriculumSegment)> onSelect,
                             QWidget* parent = nullptr);
    CurriculumSegment selected() const { return selected_; }
    QWidget* button(CurriculumSegment segment) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CurriculumSegment selected_;
    QList<QWidget*> buttons_;
};

// The training segment: the exercise catalogue (the declared availability until the resolved
// one arrives) and the training card.
class CurriculumTrainingSegment final : public QWidget {
  public:
    struct Env {
        QString language;
        std::function<QFuture<ExerciseAvailability>(const QString& language)> resolveAvailability;
        std::function<void(const ExerciseKind&)> onStartExercise;
        std::function<void()> openTraining;
    };
    explicit CurriculumTrainingSegment(Env env, QWidget* parent = nullptr);
    ExerciseCatalogSection* section() const { return section_; }
    bool provisional() const { return provisional_; }

  private:
    Env env_;
    ExerciseCatalogSection* section_;
    bool provisional_ = true;
};

class CurriculumScreen final : public QWidget, private LibraryRevisionListener {
  public:
    struct Env {
        SettingsStore* settings = nullptr;  // none: "en-US" at "B1"
        OpenCurriculumLibrary openLibrary;
        RecordUsageEvent recordEvent;
        // Runs a step of the path shown; answers true when its lesson was recorded as completed.
        std::function<QFuture<bool>(const CurriculumPath&, const CurriculumStep&)> launchStep;
        // Answers whether anything was launched.
        std::function<QFuture<bool>(const ExerciseKind&)> launchExercise;
        std::function<QFuture<ExerciseAvailability>(const QString& language)> resolveAvailability;
        ResolveExercisePreview previews;
        // The shell's destination and settings panel; the shell's own when empty.
        std::function<void(NavItem)> selectNav;
        std::function<void()> openLanguageSettings;
        Notifier<std::int64_t>* libraryRevision = nullptr;  // the App's when null
    };

    explicit CurriculumScreen(Env env, QWidget* parent = nullptr);
    ~CurriculumScreen() override;

    struct Track {
        QString language;
        QString level;
        QString key() const { return language + '|' + level; }
        bool operator==(const Track&) const = default;
    };
    Track track() const;
    CurriculumSegment segment() const { return segment_; }
    void selectSegment(CurriculumSegment segment);
    // The path shown for the current track (none: the unavailable state).
    const std::optional<CurriculumPath>& shownPath() const { return shown_; }
    CurriculumPathView* pathView() const { return pathView_; }
    CurriculumSegmentControl* segmentControl() const { return segments_; }
    bool hasCompletedFor(const QString& trackKey) const { return completed_.contains(trackKey); }
    QSet<QString> completedFor(const QString& trackKey) const { return completed_.value(trackKey); }
    // Loads in flight or done since the last library revision.
    const QSet<QString>& requestedTracks() const { return requested_; }

    // What the path view's start does.
    void startStep(const CurriculumUnit& unit, const CurriculumStep& step);

  protected:
    void changeEvent(QEvent*) override;

  private:
    void onLibraryRevisionChanged() override;
    Notifier<std::int64_t>& revision() const;
    QSet<QString> completedForTrack(const Track& track);
    void loadCompleted(const Track& track, bool emptyOnError);
    void refresh();
    void rebuildHeader(const std::optional<CurriculumPath>& path, const Track& track);
    void rebuildBody(const std::optional<CurriculumPath>& path, const Track& track);
    void selectNav(NavItem item);

    Env env_;
    CurriculumSegment segment_ = CurriculumSegment::path;
    QHash<QString, QSet<QString>> completed_;
    QSet<QString> requested_;
    QHash<QString, std::optional<CurriculumPath>> resolved_;
    std::optional<CurriculumPath> shown_;
    QVBoxLayout* layout_;
    DesktopHeader* header_ = nullptr;
    QString headerState_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
    QString bodyState_;
    QPointer<CurriculumSegmentControl> segments_;
    QPointer<CurriculumPathView> pathView_;
    QString pathViewKey_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
