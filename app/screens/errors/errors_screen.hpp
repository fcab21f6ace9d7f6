#pragma once
// The Words & errors destination: what the learner keeps getting wrong in the active
// workspace over the last 30 days (words, sounds by family, grammar patterns, and the common
// words of the language that ship with the App), each turned into practice. One load gathers
// everything; library changes, workspace changes and the hide-function-words switch load again.

#include <QDateTime>
#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

#include "engine/client/async.hpp"
#include "engine/library_events/library_events.hpp"
#include "screens/errors/errors_state.hpp"
#include "services/workspace/active_workspace.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class DesktopHeader;
class SettingsStore;
class WordsTab;

// The sound card the sounds tab opens: the settings' languages and accent.
struct ErrorsSoundCardRequest {
    QString languageCode;
    QString phoneme;
    QString sourceLanguageCode;
    std::optional<QString> accentCode;
    std::optional<QString> workspaceId;
    bool operator==(const ErrorsSoundCardRequest&) const = default;
};

class ErrorsScreen final : public QWidget, LibraryRevisionListener, ActiveWorkspaceListener {
  public:
    struct Env {
        SettingsStore* settings = nullptr;  // none: the built-in workspace
        std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
        // The target's common words in practice order; none: the bundled vocabulary.
        std::function<QFuture<QList<CommonVocabularyWord>>(const QString& native, const QString& target)>
            commonWords;
        // Whether the target language ships common words; none: the bundled vocabulary's answer.
        std::function<bool(const QString& target)> commonWordsSupported;
        // An app-configuration flag; none: the loaded configuration's.
        std::function<bool(const QString& feature)> featureEnabled;
        // Word practice over a list of words; completes when the learner is back.
        std::function<QFuture<void>(QWidget* context, const ActiveWorkspace&,
                                    const QList<WordAggregate>& words)>
            trainWords;
        // Word practice that first asks the learner for a plan over these candidates; none: the
        // ten most frequent through `trainWords`.
        std::function<QFuture<void>(QWidget* context, const ActiveWorkspace&,
                                    const QList<WordAggregate>& candidates)>
            planWords;
        // The words of a common-words run (ten, in coach order); none: the first ten.
        std::function<QFuture<QList<WordAggregate>>(const ActiveWorkspace&,
                                                    const QList<WordAggregate>& common)>
            chooseCommonWords;
        // The word coach on one word; completes when it closes.
        std::function<QFuture<void>(QWidget* context, const ActiveWorkspace&, const WordAggregate& word)>
            practiseWord;
        // Stores a My-words change and updates `keys` in place; none: the error library's.
        std::function<QFuture<void>(bool add, const WordAggregate& word, const ActiveWorkspace&,
                                    const std::shared_ptr<std::set<std::string>>& keys)>
            setPersonalWord;
        std::function<QFuture<void>(QWidget* context, const ErrorsSoundCardRequest&)> openSoundCard;
        std::function<void(QWidget* context)> openTrainingHistory;
        // The top-error-sounds drill of the drill plan footer.
        std::function<void(QWidget* context)> buildDrillSet;
        std::function<QDateTime()> now;                     // none: the system clock
        Notifier<std::int64_t>* libraryRevision = nullptr;  // none: the App's
    };

    explicit ErrorsScreen(Env env, QWidget* parent = nullptr);
    ~ErrorsScreen() override;

    ErrorsTab currentTab() const { return tab_; }
    ErrorsTab effectiveTab() const;
    QList<ErrorsTab> tabs() const;
    void selectTab(ErrorsTab tab);
    const ActiveWorkspace& workspace() const { return workspace_; }
    // The current load; a reload replaces it.
    QFuture<ErrorsView> currentLoad() const { return load_ ? load_->future() : QFuture<ErrorsView>(); }
    // The loaded view, none while loading or after a failure.
    const std::optional<ErrorsView>& view() const { return view_; }
    int loadCount() const { return loads_; }
    bool hideFunctionWords() const { return hideFunctionWords_; }
    bool showLastSeen() const { return showLastSeen_; }
    bool onlyMyWords() const { return onlyMyWords_; }
    DesktopHeader* header() const { return header_; }

    // The actions.
    QFuture<void> train();
    QFuture<void> trainMyWords();
    QFuture<void> trainCommonWords();
    QFuture<void> practise(const WordAggregate& word);
    QFuture<void> setPersonalTrainingWord(const WordAggregate& word, bool add);
    void openSoundCard(const QString& phoneme);
    void openTrainingHistory();
    void setHideFunctionWords(bool hide);
    void setShowLastSeen(bool show);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void onLibraryRevisionChanged() override;
    bool isLibraryScreenMounted() const override { return mounted(); }
    bool isWorkspaceScreenMounted() const override { return mounted(); }
    // Still in a window that draws it: a screen whose window is being torn down loads nothing.
    bool mounted() const;
    const ActiveWorkspace& activeWorkspace() const override { return workspace_; }
    void updateActiveWorkspace(const ActiveWorkspace& workspace) override;

    ErrorsTabRules rules() const;
    bool flag(const QString& feature) const;
    bool narrowWindow() const;
    // The width the tab strip and the practice card are given.
    int contentWidth() const;
    void applyTabRequest();
    void reload();
    void rebuild();
    void rebuildHeader();
    QWidget* buildBody(QWidget* parent);
    QWidget* buildTabStrip(QWidget* parent);
    QWidget* buildPracticeCard(QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    QWidget* buildTabBody(QWidget* parent);
    void showMessage(const QString& text, int ms);
    // Runs `then` with the view of the current load once it has one, on this screen.
    void withView(std::function<void(const ErrorsView&)> then, std::function<void()> failed = {});

    Env env_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    ErrorsTab tab_ = ErrorsTab::words;
    bool showLastSeen_ = false;
    bool hideFunctionWords_ = true;
    bool onlyMyWords_ = false;
    // The screen and each action asked for before the load ends wait on it: one future apiece.
    std::optional<SharedOutcome<ErrorsView>> load_;
    std::optional<ErrorsView> view_;
    QString failure_;
    int loads_ = 0;
    int generation_ = 0;
    bool narrow_ = false;
    bool compactBody_ = false;
    DesktopHeader* header_ = nullptr;
    QWidget* body_ = nullptr;
    WordsTab* wordsTab_ = nullptr;
    QWidget* practiceCard_ = nullptr;
    Subscription request_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvello::app
