#pragma once

// The Library destination's screen: the shelf of scripts under a header with paste, find and
// (when on-device generation is offered) generate actions, a search, category and level chips,
// the entries grouped by level as cards with star and delete, the twister and pitches bars and
// the empty states. Picking a card starts a reading take.

#include <QFuture>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "screens/library/script_shelf.hpp"
#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

class QScrollArea;
class QVBoxLayout;
class QLabel;
class QAbstractButton;

namespace tarvello::app {

class SettingsStore;
class PracticeTextGenerator;
class TvSearchField;
class DesktopHeader;
class AppLocalizations;

struct ScriptShelfEnv {
    ShelfSources sources;
    // None: the shelf reads English scripts at level B1, as without a settings scope.
    SettingsStore* settings = nullptr;
    std::shared_ptr<TextFinder> finder;
    std::shared_ptr<PracticeTextGenerator> generator;
    // Whether generation is offered; none: never.
    Notifier<bool>* generationOffer = nullptr;
    std::function<QFuture<QStringList>()> commonErrorHints;
    std::function<void(const Script&)> startReading;
    std::function<void()> pasteCustom;
    std::function<void()> openMyPitch;
    std::function<QDateTime()> now;  // none: the local clock
};

struct ScriptShelfParams {
    bool openFinderOnStart = false;
    bool openGeneratorOnStart = false;
    std::optional<QString> initialLevel;
    // Given: a back button that calls it.
    std::function<void()> onBack;
};

class ScriptShelfScreen final : public QWidget {
    Q_OBJECT
  public:
    // Cards are built a page at a time as the list scrolls into view; a page fills a tall window.
    static constexpr int kCardsPerPage = 12;

    ScriptShelfScreen(ScriptShelfEnv env, ScriptShelfParams params = {}, QWidget* parent = nullptr);
    ~ScriptShelfScreen() override;

    // State, for tests and the benchmark.
    const ShelfFilter& filter() const { return filter_; }
    const QString& languageCode() const { return language_; }
    bool isLoaded() const { return data_.has_value(); }
    const QList<BundledScript>& shownEntries() const { return shown_; }
    int builtCards() const { return built_; }
    void setSearchText(const QString& text);
    // Adopts a loaded shelf at once (the benchmark's first paint).
    void showShelf(ShelfData data);

    // Actions.
    void reload();
    void startReading(const Script& script);
    void findText();
    void generateText();
    void toggleStar(const QString& scriptId);
    void deleteImported(const BundledScript& entry);
    void startTwisterMix(int count);
    QFuture<Script> saveImported(const TextFinderImport& import);
    QFuture<Script> saveGeneratedText(const QString& title, const QString& text);
    QString targetLevel() const;

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildHeader();
    void buildChips();
    void rebuildChips();
    void refilter();
    void buildMoreCards();
    void adoptSettings();
    void scheduleStartDialogs();
    bool generationOffered() const;
    const AppLocalizations& texts() const;
    QDateTime now() const;

    ScriptShelfEnv env_;
    ScriptShelfParams params_;
    QString language_ = QStringLiteral("en-US");
    QString practiceLevel_ = QStringLiteral("B1");
    ShelfFilter filter_;
    bool levelSeeded_ = false;
    bool finderOpened_ = false;
    bool generatorOpened_ = false;
    QRandomGenerator random_{QRandomGenerator::securelySeeded()};
    std::optional<ShelfData> data_;
    int loadGeneration_ = 0;
    QList<BundledScript> shown_;
    QList<ShelfLevelGroup> groups_;
    int built_ = 0;  // cards built of the shown entries

    QScrollArea* scroll_;
    QVBoxLayout* page_;
    QWidget* headerSlot_;
    DesktopHeader* header_ = nullptr;
    TvSearchField* search_;
    QWidget* categoryRow_;
    QWidget* levelRow_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<Subscription> subscriptions_;
    std::optional<Subscription> languageSubscription_;
    bool headerOffered_ = false;
};

}  // namespace tarvello::app
