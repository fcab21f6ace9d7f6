#pragma once

// The workspace home under the language destination: the current pair's name, the way back to
// recording, the phoneme map and the problem sounds of the pair, and the overview of every
// workspace. The two views are hosted by routes that load the learner's slips and the
// practice language's drill catalogue and fill the view in when the load answers.

#include "data/content/drill_content.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "engine/library_events/library_events.hpp"
#include "screens/context/language_pair_menu.hpp"
#include "screens/workspace/workspace_views.hpp"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tarvello::app {

class ActiveAccount;
class ErrorLibrary;
class OwnedErrorLibrary;
class SettingsStore;

struct PhonemeMapData {
    DrillCatalog catalog;
    SlipsByPhoneme slips;
};

using LibraryOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
using CatalogLoader = std::function<QFuture<DrillCatalog>(const QString& language)>;

// Every family's count of each phoneme added up.
SlipsByPhoneme slipsFromFamilies(const PhonemeFamilyMap& byFamily);

// Opens the library, sums the slips of the last 30 days by phoneme for the language and
// workspace, loads the drill catalogue and closes the library again (also on failure).
QFuture<PhonemeMapData> loadPhonemeMapData(const LibraryOpener& open, const CatalogLoader& catalog,
                                           const QString& language, const QString& workspaceId);

struct WorkspaceHomeEnv {
    SettingsStore* settings = nullptr;
    const ActiveAccount* account = nullptr;
    LibraryOpener openLibrary;
    // The summaries of every workspace from an open library; the account's by default.
    std::function<QFuture<WorkspaceSummaries>(const std::shared_ptr<ErrorLibrary>&)> querySummaries;
    // The bundled drill content by default.
    CatalogLoader loadCatalog;
    // Pushes the sound drill of a phoneme; absent: the views offer no drills.
    std::function<void(QWidget* context, const QString& phoneme, const DrillCatalog& catalog)> openDrill;
    // Pushes a view above the home; absent: it replaces nothing and is dropped.
    std::function<void(QWidget* context, QWidget* page)> pushPage;
    // Back to recording once a running session may be left; absent: nothing happens.
    std::function<void(QWidget* context)> continueRecording;
    // Placed under the overview (the model upgrade cards); absent: nothing.
    std::function<QWidget*(QWidget* parent)> footer;
};

enum class PairView { phonemeMap, problemSounds };

// The host of one pair view: the view at once, filled in when the data answers. A failed load
// leaves the map in its loading form and shows the problem sounds' load error with a retry.
class PairViewRoute final : public QWidget {
  public:
    struct Config {
        PairView view = PairView::phonemeMap;
        QString firstLanguage;
        QString targetLanguage;
        QString workspaceId;
        std::optional<QString> accent;
        std::function<QFuture<PhonemeMapData>(const QString& language, const QString& workspaceId)> load;
        std::function<void(QWidget* context, const QString& phoneme, const DrillCatalog& catalog)> openDrill;
    };
    explicit PairViewRoute(Config config, QWidget* parent = nullptr);
    void reload();
    QWidget* view() const { return view_; }
    bool loaded() const { return data_.has_value(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void show(bool failed);
    Config config_;
    std::optional<PhonemeMapData> data_;
    QWidget* view_ = nullptr;
    bool failed_ = false;
    // Built before the route was pushed into the window: without its texts and theme.
    bool builtDetached_ = false;
    QVBoxLayout* layout_;
    int generation_ = 0;
};

class WorkspaceHomeScreen final : public QWidget, private LibraryRevisionListener {
  public:
    explicit WorkspaceHomeScreen(WorkspaceHomeEnv env, QWidget* parent = nullptr);
    ~WorkspaceHomeScreen() override;

    int loadGeneration() const { return generation_; }
    const std::optional<WorkspaceSummaries>& summaries() const { return summaries_; }
    bool loadFailed() const { return failed_; }
    // The route hosts the two buttons push.
    PairViewRoute* makeRoute(PairView view) const;
    void retry();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // False while the screen is outside the window, where it finds no texts or theme; what it
    // would build then waits until it is shown.
    bool inWindow();
    void onLibraryRevisionChanged() override;
    bool isLibraryScreenMounted() const override;
    void load();
    void rebuild();
    void showBody();
    QString l1() const;
    QString l2() const;

    WorkspaceHomeEnv env_;
    std::unique_ptr<OwnedErrorLibrary> library_;
    int generation_ = 0;
    std::optional<WorkspaceSummaries> summaries_;
    bool failed_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* body_ = nullptr;
    bool buildPending_ = false;
    std::vector<Subscription> subs_;
};

}  // namespace tarvello::app
