#pragma once

// The learner's most pressing slips as up to `maxItems` cards, one per pattern name, each with
// a button that opens the word coach on that pattern's repair queue. Loads once when built and
// again after each fix; without patterns the section takes no space at all.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <vector>

#include "engine/takes/pronunciation_patterns.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

class QVBoxLayout;

namespace tarvello::app {

class RecommendedNowSection final : public QWidget {
  public:
    struct Env {
        ActiveWorkspace workspace = ActiveWorkspace::defaultWorkspace();
        // The learner's database; the section's loads open and close a handle of their own.
        ErrorLibraryHandleOpener openLibrary;
        // The recent patterns of the workspace; none: read through `openLibrary`.
        std::function<QFuture<std::vector<PronunciationPattern>>(const ActiveWorkspace&)> loadPatterns;
        // Opens the word coach on the pattern's repair queue; true when it opened.
        std::function<QFuture<bool>(QWidget* context, const PronunciationPattern&, const ActiveWorkspace&)>
            openRepairQueue;
        // Switches the app to the errors view's sounds.
        std::function<void()> showAll;
        int maxItems = 3;
    };
    explicit RecommendedNowSection(Env env, QWidget* parent = nullptr);

    // Completes when the latest load has been shown.
    QFuture<void> reload();
    const std::vector<PronunciationPattern>& shown() const { return shown_; }

    // The workspace's patterns for the rolling days; the database is closed on every path.
    static QFuture<std::vector<PronunciationPattern>> loadPatterns(const ErrorLibraryHandleOpener& open,
                                                                   const ActiveWorkspace& workspace);

  private:
    void rebuild();
    void fix(const PronunciationPattern& pattern);

    Env env_;
    std::vector<PronunciationPattern> shown_;
    QVBoxLayout* cards_;
    int generation_ = 0;
};

}  // namespace tarvello::app
