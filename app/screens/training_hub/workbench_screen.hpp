#pragma once

// The workbench: the sounds the learner slips on most (or the language's starter sounds), the
// material the training-set planner finds for the target sound, and a basket of sounds whose
// best three items each make a drill set. Starting runs a sound drill over the set's sounds.
// It reloads when the library changes and starts afresh when the workspace changes.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "screens/sound_practice/practice_launcher.hpp"
#include "screens/training_hub/workbench_data.hpp"
#include "services/workspace/active_workspace.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class LibraryChrome;
class SettingsStore;
class TvButton;

class WorkbenchScreen final : public QWidget {
  public:
    struct Env {
        SettingsStore* settings = nullptr;  // none: the built-in workspace, never changing
        std::function<QFuture<TrainingSetPlannerInput>(const ActiveWorkspace&)> loadInput;
        // Starts the drill set: a sound drill over its sounds, else the set's own screen.
        PracticeLauncher launcher;
        std::function<void()> onBack;
        Notifier<std::int64_t>* libraryRevision = nullptr;  // none: no reloads
    };
    explicit WorkbenchScreen(Env env, QWidget* parent = nullptr);
    ~WorkbenchScreen() override;

    enum class Stage { loading, ready, unavailable };
    Stage stage() const { return stage_; }
    QFuture<void> loaded() const { return loaded_; }
    const ActiveWorkspace& workspace() const { return workspace_; }

    std::optional<QString> targetSound() const;
    const QStringList& basket() const { return basket_; }
    // The target's matches, or none.
    std::optional<TrainingSet> matchesSet() const;
    // The basket's set, else the matches.
    std::optional<TrainingSet> drillSet() const;

    void select(const QString& symbol);
    void toggle(const QString& symbol);
    void updateActiveWorkspace(const ActiveWorkspace& workspace);
    void startDrillSet();

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void load();
    void rebuild();
    QWidget* errorsPanel(QWidget* parent);
    QWidget* matchesPanel(QWidget* parent);
    QWidget* drillSetPanel(QWidget* parent);

    Env env_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    std::optional<TrainingSetPlannerInput> input_;
    std::unique_ptr<TrainingSetPlanner> planner_;
    std::optional<QString> selected_;
    QStringList basket_;
    Stage stage_ = Stage::loading;
    QFuture<void> loaded_;
    int generation_ = 0;
    bool wide_ = true;
    LibraryChrome* chrome_ = nullptr;
    QWidget* host_ = nullptr;
    TvButton* run_ = nullptr;
    std::unique_ptr<ActiveWorkspaceListenable> workspaceListener_;
    Subscription workspaceSubscription_, revisionSubscription_;
};

}  // namespace tarvello::app
