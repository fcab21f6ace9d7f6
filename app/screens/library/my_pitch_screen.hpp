#pragma once
// The My Pitch destination: the learner's own texts of the active language ("pitches") with
// search, the filters all, pinned, recently practised, archive and one per folder, folders made,
// renamed and deleted, pitches moved by menu or by dragging a card onto a folder, pinned,
// archived, written and edited in the pitch editor, opened in their detail screen and practised
// on the capture screen.

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/prosody/scripts/script.hpp"
#include "engine/library_events/library_events.hpp"
#include "screens/library/my_pitch_data.hpp"
#include "services/own_texts/take_titles.hpp"
#include "services/workspace/active_workspace.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace tarvello::app {

class PastedPassageStore;
class SettingsStore;
class TvButton;
class TvSearchField;
class PitchGrid;
class PitchRailRow;

struct MyPitchEnv {
    PastedPassageStore* store = nullptr;
    SettingsStore* settings = nullptr;
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    // Reads the pitch on the capture screen, pushed above `context`.
    std::function<void(QWidget* context, const Script& script)> practise;
    // Opens a take's review above `context`.
    std::function<void(QWidget* context, const Capture& take)> openTake;
    // Shows a page above the screen (the detail screen); none: pushed inside the shell's frame.
    std::function<void(QWidget* context, QWidget* page)> pushPage;
    TitleInvoker titleInvoker;
    std::function<QDateTime()> now;
};

struct MyPitchParams {
    // The shell's one-shot request: the editor opens once, after the first frame.
    bool openNewPitchOnStart = false;
    std::function<void()> onInitialNewPitchHandled;
};

class MyPitchScreen final : public QWidget, ActiveWorkspaceListener, LibraryRevisionListener {
  public:
    static constexpr int kRailWindowWidth = 860;
    static constexpr int kNarrowWindowWidth = 780;
    static constexpr int kCompactWindowHeight = 500;
    static constexpr int kRailWidth = 250;

    MyPitchScreen(MyPitchEnv env, MyPitchParams params = {}, QWidget* parent = nullptr);
    ~MyPitchScreen() override;

    // State, for tests and the benchmark.
    bool isLoaded() const { return loaded_ && !loading_; }
    const PitchLibraryData& data() const { return data_; }
    const QString& filter() const { return filter_; }
    const ActiveWorkspace& workspace() const { return workspace_; }
    QList<PastedPassage> visible() const;
    bool railShown() const { return rail_ != nullptr; }
    TvSearchField* searchField() const { return search_; }
    QLabel* countLabel() const { return count_; }
    PitchGrid* grid() const { return grid_; }
    // Adopts a load at once (the benchmark's first paint).
    void showData(PitchLibraryData data);
    // The current load's data: at once when loaded, else when the pending load ends.
    QFuture<PitchLibraryData> currentData();

    // Actions (the header, body and dialogs call these).
    void reload();
    void setFilter(const QString& key);
    void setSearchText(const QString& text);
    void editPitch(const std::optional<PastedPassage>& existing = std::nullopt);
    void togglePinned(const PastedPassage& pitch);
    void archive(const PastedPassage& pitch);
    void movePitchWithMenu(const PastedPassage& pitch);
    void movePitchToFolder(const PastedPassage& pitch, const std::optional<QString>& folder);
    void newFolder();
    void renameFolder(const PitchFilterItem& item);
    void deleteFolder(const PitchFilterItem& item);
    QFuture<std::optional<QString>> askForFolderName(const QString& title = QString(),
                                                     const QString& actionLabel = QString(),
                                                     const QString& initialValue = QString());
    void practice(const PastedPassage& pitch);
    void openPitch(const PastedPassage& pitch);

  protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

    // The mixins' hooks.
    const ActiveWorkspace& activeWorkspace() const override { return workspace_; }
    void updateActiveWorkspace(const ActiveWorkspace& workspace) override;
    void onLibraryRevisionChanged() override { reload(); }

  private:
    void buildHeader();
    void relayoutHeader();
    void rebuildBody();
    void rebuildList();
    void buildFilters(QWidget* host);
    void ensureCards();
    void adopt(int generation, PitchLibraryData data);
    void scheduleInitialNewPitch();
    QDateTime now() const;

    MyPitchEnv env_;
    MyPitchParams params_;
    ActiveWorkspace workspace_ = ActiveWorkspace::defaultWorkspace();
    QString filter_ = pitch_filter::all;
    QString search_text_;
    PitchLibraryData data_;
    bool loaded_ = false;
    bool loading_ = false;
    int generation_ = 0;
    bool initialScheduled_ = false;
    std::vector<std::shared_ptr<QPromise<PitchLibraryData>>> waiting_;

    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    TvSearchField* search_ = nullptr;
    TvButton* newPitch_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* bodyHost_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* rail_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    PitchGrid* grid_ = nullptr;
    bool railLayout_ = false;
    bool narrow_ = false;
    bool compact_ = false;
};

// The grid of pitch cards: 3 columns from 980 wide, 2 from 640, else 1; cards are made as
// they come near the view.
class PitchGrid final : public QWidget {
  public:
    using Factory = std::function<QWidget*(const PastedPassage& pitch, QWidget* parent)>;
    PitchGrid(QList<PastedPassage> pitches, Factory factory, QWidget* parent = nullptr);
    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }
    int builtCards() const { return static_cast<int>(cards_.size()); }
    // Makes the cards whose rows start above `y` (in the grid's coordinates).
    void buildUntil(int y);
    QWidget* cardAt(int index) const;

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void place();
    QList<PastedPassage> pitches_;
    Factory factory_;
    std::vector<QWidget*> cards_;
    int builtUntil_ = 0;
};

}  // namespace tarvello::app
