#pragma once
// The exercise catalogue as a page of its own (the drills destination and the library's "All
// exercises"): the section over a provisional availability of the target language at once,
// then over the resolved one; a chosen kind runs as a standalone exercise through the
// dispatcher, and a kind that cannot run yet says so.

#include <QPointer>
#include <QWidget>

#include "services/exercises/exercise_dispatch.hpp"
#include "widgets/exercises/exercise_catalog_section.hpp"

namespace tarvello::app {

class CaptureLog;

class ExerciseCatalogPage final : public QWidget {
  public:
    struct Env {
        QString languageCode;
        // The real availability; none leaves the declared one on screen.
        std::function<QFuture<ExerciseAvailability>()> resolveAvailability;
        // Whether the language's scripts hold tongue twisters; none: they do not.
        std::function<QFuture<bool>()> hasTwisters;
        ExerciseLaunchers launchers;
        // The App's table, read at each start (launchers join it as they exist); none: `launchers`.
        const ExerciseLaunchers* launcherTable = nullptr;
        // Before the lookup answers: the language's declared availability, or only the
        // content-free kinds.
        bool provisionalNoneOnly = false;
        ExerciseLaunchOptions launchOptions;
        CaptureLog* log = nullptr;  // the App's capture log when null
        // False inside a page that scrolls already: the section at its full height.
        bool scrolls = true;
    };

    explicit ExerciseCatalogPage(Env env, QWidget* parent = nullptr);

    ExerciseCatalogSection* section() const { return section_; }
    bool isResolved() const { return section_->config().resolved; }
    // Runs a kind as a standalone exercise (what a tile's Start does).
    OutcomeFuture start(const ExerciseKind& kind);

  private:
    Env env_;
    ExerciseCatalogSection* section_;
};

}  // namespace tarvello::app
