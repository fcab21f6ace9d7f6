#pragma once
// The continue card where the home destination shows it: the learner's path for the practice
// language and level (the preview path at once, then the resolved one), reloaded whenever the
// library changes, with the shell's step launcher behind its start.

#include <QPointer>
#include <QWidget>

#include "engine/library_events/library_events.hpp"
#include "screens/curriculum/curriculum_continue_card.hpp"
#include "screens/curriculum/curriculum_library.hpp"

namespace tarvello::app {

class SettingsStore;

class CurriculumContinueSlot final : public QWidget, private LibraryRevisionListener {
  public:
    struct Env {
        SettingsStore* settings = nullptr;
        OpenCurriculumLibrary openLibrary;
        // Runs a step of the path shown; answers true when its lesson was recorded as completed.
        // None: the card opens the path.
        std::function<QFuture<bool>(const CurriculumPath&, const CurriculumStep&)> launchStep;
        ResolveExercisePreview previews;
        Notifier<std::int64_t>* libraryRevision = nullptr;  // the App's when null
    };
    explicit CurriculumContinueSlot(Env env, QWidget* parent = nullptr);
    CurriculumContinueCard* card() const { return card_; }
    // Loads started, and loads whose answer (a path or none) has come back.
    int loads() const { return loads_; }
    int answeredLoads() const { return answered_; }

  private:
    void onLibraryRevisionChanged() override { load(); }
    void load();
    void showPath(const CurriculumPath& path);
    Notifier<std::int64_t>& revision() const;
    Env env_;
    CurriculumContinueCard* card_ = nullptr;
    CurriculumPath path_;  // the one the card shows
    int loads_ = 0;
    int answered_ = 0;
    int generation_ = 0;
};

}  // namespace tarvello::app
