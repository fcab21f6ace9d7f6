#pragma once

// The Training destination: one scrolling page with every way into practice. The word coach
// card previews the next words; the catalogue of exercise kinds follows; the configuration
// adds the recommended slips, the textbook shelf, the program schematic and the workbench.
// Screens it opens are pushed inside the Training frame, so that destination stays selected.

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "engine/dao/error_aggregates.hpp"
#include "engine/db/db_row_types.hpp"
#include "screens/training_hub/recommended_now_section.hpp"
#include "screens/training_hub/training_hub_data.hpp"
#include "services/workspace/active_workspace.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "util/core/notifier.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tarvello::app {

class SettingsStore;
class TvText;

// How a book opens the script shelf.
struct ShelfOpening {
    bool finder = false;
    bool generator = false;
    std::optional<QString> level;
    bool operator==(const ShelfOpening&) const = default;
};

class LibraryHomeScreen final : public QWidget {
  public:
    struct Env {
        SettingsStore* settings = nullptr;  // none: the built-in workspace
        ErrorLibraryHandleOpener openLibrary;
        // The target's common words in practice order; none or a failure: no common words.
        std::function<QFuture<QList<WordAggregate>>(const QString& nativeLanguage,
                                                    const QString& targetLanguage)>
            commonWords;
        // Whether a section's flag is on; none: the effective app configuration.
        std::function<bool(const QString& feature)> featureEnabled;
        // The exercise catalogue of the target language.
        std::function<QWidget*(QWidget* parent, const ActiveWorkspace&)> catalog;
        // Word practice over the learner's error words (most frequent first).
        std::function<QFuture<void>(QWidget* context, const std::vector<WordAggregate>& words,
                                    const ActiveWorkspace&)>
            trainWords;
        // The review of the latest word-practice session.
        std::function<void(QWidget* context, const ExerciseSessionRow& session)> openLatest;
        std::function<void(QWidget* context)> openHistory;
        // The script shelf as the books open it (back button shown).
        std::function<QWidget*(QWidget* parent, const ShelfOpening&)> shelf;
        std::function<QWidget*(QWidget* parent)> workbench;
        RecommendedNowSection::Env recommended;  // its workspace and database are the hub's
        Notifier<bool>* generationOffer = nullptr;
        // Pushes a screen inside the Training frame; none: the shell's navigator.
        std::function<void(QWidget* context, QWidget* screen)> push;
    };
    explicit LibraryHomeScreen(Env env, QWidget* parent = nullptr);
    ~LibraryHomeScreen() override;

    const ActiveWorkspace& workspace() const { return workspace_; }
    // Completes when the word preview has been shown.
    QFuture<void> wordPreviewLoaded() const { return previewShown_; }
    const std::vector<WordAggregate>& previewWords() const { return previewWords_; }
    // Completes when the workbench preview has been shown.
    QFuture<void> workbenchPreviewLoaded() const { return workbenchShown_; }
    const QList<WorkbenchPreviewRow>& workbenchRows() const { return workbenchRows_; }

    QFuture<void> openWordCoach();
    QFuture<void> openLatestExercise();
    void openBook(const Textbook& book);
    void openWorkbench();

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    bool flag(const QString& feature) const;
    void build();
    QWidget* buildWordCoachCard(QWidget* parent);
    void rebuildWordCoachCard();
    QWidget* buildWorkbenchEntry(QWidget* parent);
    void loadWordPreview();
    void loadWorkbenchPreview();
    void showPreview();
    void go(QWidget* screen);
    void relayout();
    tokens::TvTextStyle titleStyle(bool narrow) const;

    Env env_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    TvText* title_ = nullptr;
    TvText* browse_ = nullptr;
    QWidget* coachCard_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* workbenchPreview_ = nullptr;
    QWidget* textbooks_ = nullptr;
    std::vector<WordAggregate> previewWords_;
    bool previewLoaded_ = false;
    bool compactCard_ = false;
    bool cardExpanded_ = false;
    QFuture<void> previewShown_;
    QList<WorkbenchPreviewRow> workbenchRows_ = workbenchFallbackRows();
    QFuture<void> workbenchShown_;
    Subscription offerSubscription_;
};

}  // namespace tarvello::app
