#pragma once

// The script picker: the built-in reading texts of the practice language, least read
// first, filtered by a search and a level, with a random pick and hand-overs to the
// library. A dialog on a wide window, a page of the shell on a narrow one.

#include "data/prosody/scripts/bundled_script.hpp"
#include "engine/dao/captures_dao.hpp"
#include "services/exercises/reading_scripts.hpp"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

class QVBoxLayout;

namespace tarvello::app {

class ErrorLibrary;
class TvSearchField;

// Query (trimmed, any case) in the title or the level; level filter within the level.
bool scriptPickerMatches(const BundledScript& script, const QString& query,
                         const std::optional<QString>& level);
// The texts the list shows: no diagnostic texts, matching, freshest first.
QList<BundledScript> visibleReadingScripts(const QList<BundledScript>& scripts, const QString& query,
                                           const std::optional<QString>& level,
                                           const ScriptPracticeStats& stats);
// One of the visible texts uniformly at random, never a tongue twister; none when only
// twisters (or nothing) are left.
std::optional<BundledScript> pickRandomScript(const QList<BundledScript>& visible, std::mt19937& random);

// From 600 logical pixels wide the picker is a modal dialog; narrower, a shell page.
constexpr int kScriptPickerDialogMinWidth = 600;
constexpr bool scriptPickerOpensAsDialog(int windowWidth) {
    return windowWidth >= kScriptPickerDialogMinWidth;
}

// The practice statistics per source for the freshness order. The language narrows the
// query only without a workspace (a workspace already is one language). The library is
// closed afterwards, also on failure; any failure gives no statistics.
QFuture<ScriptPracticeStats> loadScriptPracticeStats(std::shared_ptr<ErrorLibrary> library,
                                                     std::optional<std::string> workspaceId,
                                                     const std::string& languageCode);

class ScriptPickerSheet final : public QWidget {
  public:
    struct Config {
        QString language = QStringLiteral("en-US");
        QFuture<QList<BundledScript>> scripts;
        std::function<QFuture<ScriptPracticeStats>()> loadStats;  // none: asset order
        std::function<void()> onBrowseAll, onGenerate, onSearch;  // empty: no button
        bool asPage = false;
        bool shortWindow = false;  // under 560 high: tighter spacing
        // The learner's choice; none when closed without one or through a hand-over.
        std::function<void(std::optional<BundledScript>)> onClosed;
        unsigned seed = std::random_device{}();
    };
    explicit ScriptPickerSheet(Config config, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    void setLevelFilter(const std::optional<QString>& level);
    bool loaded() const { return scripts_.has_value(); }
    QList<BundledScript> visibleScripts() const;
    // Picks at random; false (and stays open) when nothing may be picked.
    bool pickRandom();
    bool closed() const { return closed_; }
    TvSearchField* searchField() const { return search_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refreshStats();
    void rebuildList();
    void close(std::optional<BundledScript> choice);
    void handOver(const std::function<void()>& callback);

    Config config_;
    std::optional<QList<BundledScript>> scripts_;
    ScriptPracticeStats stats_;
    int statsGeneration_ = 0;
    QString query_;
    std::optional<QString> level_;
    std::mt19937 random_;
    bool closed_ = false;
    TvSearchField* search_ = nullptr;
    QWidget* chips_ = nullptr;
    QVBoxLayout* list_ = nullptr;
};

// Opens the picker over `window`: a dialog from 600 wide, else through `pushPage` (the
// shell's page navigator; without one the page fills a window-sized dialog).
void showScriptPicker(QWidget* window, ScriptPickerSheet::Config config,
                      std::function<void(QWidget* page)> pushPage = {});

}  // namespace tarvello::app
