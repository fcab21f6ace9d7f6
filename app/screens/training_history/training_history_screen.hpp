#pragma once

// The learner's stored word-practice sessions of the active workspace, newest first, twenty at a
// time, in three tabs (words; sounds and phrases still to come). A tapped session opens its
// review; coming back refreshes the list.

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "engine/db/db_row_types.hpp"
#include "screens/training_history/training_screens_env.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

class QLabel;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class TvButton;

// The first four words joined with " · ", then " …" when there are more; empty for none.
QString trainingHistoryPreview(const std::vector<std::string>& words);

enum class TrainingTab { words, sounds, phrases };

// One stored session: status bar, word preview, word count, status and age.
class TrainingSessionRow final : public QAbstractButton {
  public:
    TrainingSessionRow(const ExerciseSessionRow& session, const QDateTime& now, QWidget* parent);
    const ExerciseSessionRow& session() const { return session_; }
    QString previewText() const;
    QString statusText() const;
    QString ageText() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    ExerciseSessionRow session_;
    QString previewFull_;
    QLabel* preview_;
    QLabel* count_;
    QLabel* status_;
    QLabel* age_;
};

class TrainingHistoryScreen final : public QWidget {
  public:
    static constexpr int kPageSize = 20;
    explicit TrainingHistoryScreen(TrainingScreensEnv env = {}, QWidget* parent = nullptr);
    ~TrainingHistoryScreen() override;

    TrainingTab tab() const { return tab_; }
    const std::vector<ExerciseSessionRow>& rows() const { return rows_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasMore() const { return hasMore_; }
    const std::optional<QString>& loadError() const { return error_; }
    const ActiveWorkspace& workspace() const { return workspace_; }
    // Completes when the running first load, refresh or load-more has been shown.
    QFuture<void> settled() const { return settled_; }

    void selectTab(TrainingTab tab);
    void refresh();
    void loadMore();
    void openReview(int index);

  protected:
    void showEvent(QShowEvent*) override;

  private:
    QFuture<std::vector<ExerciseSessionRow>> fetch(int offset);
    void loadInitial();
    void rebuild();
    QWidget* buildBody();

    TrainingScreensEnv env_;
    TrainingTab tab_ = TrainingTab::words;
    std::vector<ExerciseSessionRow> rows_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    std::optional<QString> error_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    bool attached_ = false;
    QFuture<void> settled_;
    QVBoxLayout* column_ = nullptr;
    QWidget* tabs_ = nullptr;
    QWidget* body_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Pushes the exercise history inside the shell's Training frame above `context`.
QFuture<void> openTrainingHistory(QWidget* context, TrainingScreensEnv env = {});

}  // namespace tarvello::app
