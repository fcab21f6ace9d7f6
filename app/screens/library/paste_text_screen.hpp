#pragma once

// Turning the learner's own text into a drill: a title and a text, Analyze text, the practice
// sounds the text holds with their counts, the words that carry the focus sound, two metrics,
// the recent own texts (one tap puts one back), and practising a training set built around the
// text, which saves the text first.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

#include "services/exercises/training_set_planner.hpp"
#include "services/own_texts/paste_text_analyzer.hpp"
#include "services/workspace/active_workspace.hpp"

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QBoxLayout;
class QStackedWidget;

namespace tarvello::app {

class PastedPassageStore;
class LibraryChrome;
class AppLocalizations;
struct BundledScript;

// The sounds and hits a practice set around the analysed text is built on: the focus sound
// alone, else the first three ranked; the passage's hits of those sounds, or all its hits when
// none of them has any.
struct PasteTextFocus {
    QStringList sounds;
    QList<QPair<QString, int>> hits;
};
PasteTextFocus pasteTextFocus(const PasteAnalysis& analysis, const std::optional<QString>& focusSound);

// The sounds the learner works on, duplicates kept: the top error sounds, the drilled sounds,
// then every sound a built-in script of the language has hits of.
QStringList pasteTextCandidateSounds(const TrainingSetPlannerInput& input);

// The set around the analysed text: the text first, then the planner's items for each chosen
// sound (not the text again, no id twice), at most 8 in all.
TrainingSet pasteTextTrainingSet(const TrainingSetPlannerInput& input, const PasteAnalysis& analysis,
                                 const std::optional<QString>& focusSound, const AppLocalizations& texts);

class SettingsStore;

class PasteTextScreen final : public QWidget, ActiveWorkspaceListener {
    Q_OBJECT
  public:
    static constexpr int kWideFrom = 980;

    struct Env {
        PastedPassageStore* ownTexts = nullptr;
        // The workspace's practice material; none, a failure or no language: unavailable.
        std::function<QFuture<TrainingSetPlannerInput>(const ActiveWorkspace&)> loadInput;
        // Practises item `item` of the set built around the saved text (0: the text itself);
        // none: nothing after saving.
        std::function<void(const TrainingSet& set, int item)> practise;
        std::function<void()> back;
        // Whose language pair is practised; none: the default workspace.
        SettingsStore* settings = nullptr;
    };
    explicit PasteTextScreen(Env env, QWidget* parent = nullptr);

    const std::optional<PasteAnalysis>& analysis() const { return analysis_; }
    const std::optional<QString>& focusSound() const { return focus_; }
    bool isWide() const { return wide_; }
    // Whether an analysis is under way (the panel shows it).
    bool isAnalyzing() const { return analyzing_; }
    // Whether the practice material has loaded.
    bool isReady() const { return input_.has_value(); }
    int analysisPanelWidth() const;
    void setTexts(const QString& title, const QString& text);
    void analyze();
    void setFocus(const std::optional<QString>& sound);
    // Saves the text, then practises the set from `item`.
    QFuture<void> start(int item = 0);

  protected:
    void resizeEvent(QResizeEvent*) override;
    const ActiveWorkspace& activeWorkspace() const override { return workspace_; }
    // A new pair drops the analysis and the focus and loads the new pair's material; the
    // fields and the recent texts stay.
    void updateActiveWorkspace(const ActiveWorkspace& workspace) override;

  private:
    void relayout();
    void rebuildAnalysis();
    void reloadRecent();
    void restore(const PastedPassage& passage);
    // Analyses on a pool thread; the panel shows the work until the answer.
    void runAnalysis(const QString& text);
    void sayTooLong();
    // The set around the analysis and the focus (built when first needed after a change).
    const TrainingSet& currentSet();
    const AppLocalizations& texts() const;
    void loadInput();

    Env env_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    int inputGeneration_ = 0;
    std::optional<TrainingSetPlannerInput> input_;
    QStackedWidget* stack_;
    struct AnalysedText {
        PasteAnalysis analysis;
        TrainingSet set;
        bool unmarkedParts = false;
    };
    std::optional<PasteAnalysis> analysis_;
    std::optional<QString> focus_;
    std::optional<TrainingSet> set_;
    int analysisGeneration_ = 0;
    bool analyzing_ = false;
    bool unmarkedParts_ = false;
    bool wide_ = true;
    LibraryChrome* chrome_;
    QWidget* compose_;
    QWidget* analysisPanel_;
    QBoxLayout* bodyLayout_;
    QLineEdit* title_;
    QPlainTextEdit* text_;
    QWidget* recent_;
    QVBoxLayout* recentLayout_;
    QWidget* analysisBody_;
    QVBoxLayout* analysisLayout_;
    QWidget* headerAction_;
};

}  // namespace tarvello::app
