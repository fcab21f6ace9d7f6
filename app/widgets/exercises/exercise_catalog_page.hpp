#pragma once
// The exercise catalogue as a page of its own (the shell's drills destination): the section
// over the declared availability of the target language at once, then over the resolved one;
// a chosen kind runs as a standalone exercise through the dispatcher.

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
        ExerciseLaunchers launchers;
        ExerciseLaunchOptions launchOptions;
        CaptureLog* log = nullptr;  // the App's capture log when null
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
