#pragma once
// What the training history and a session's review read and open. The history opens a review
// and a review goes back to the history; each reaches the other through these members, so
// neither screen includes the other.

#include <QFuture>

#include <functional>

#include "engine/db/db_row_types.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

class QWidget;

namespace tarvello::app {

class SettingsStore;

// Empty members take the App's.
struct TrainingScreensEnv {
    ErrorLibraryHandleOpener openLibrary;  // none: the word coach's database
    SettingsStore* settings = nullptr;     // none: the word coach's settings, else the default workspace
    // The review of a session; completes when the learner is back.
    std::function<QFuture<void>(QWidget* context, const ExerciseSessionRow& session)> openReview;
    // A review's way to the history; set by whoever opens the review.
    std::function<void(QWidget* context)> openHistory;
    ErrorLibraryHandleOpener libraryOpener() const;
    SettingsStore* settingsStore() const;
};

}  // namespace tarvello::app
