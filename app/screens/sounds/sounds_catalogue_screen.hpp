#pragma once
// The sounds catalogue of the learner's target language: its sounds grouped by a lens, with the
// slips of 30 days and a 7-day trend per sound, a tap to play and the sound card shown in place
// of the list. Mandarin adds the pinyin lenses and training; Japanese the kana chart with
// training and the pitch-accent patterns. LanguageHomeScreen is the shell's Language destination.

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "data/content/drill_content.hpp"
#include "data/content/pitch_accent.hpp"
#include "data/content/sound_bank.hpp"
#include "data/phoneme_inventory.hpp"
#include "engine/srs/unit_progress.hpp"
#include "screens/sounds/sound_card_screen.hpp"
#include "screens/sounds/sounds_model.hpp"
#include "screens/sounds/sounds_services.hpp"
#include "util/core/notifier.hpp"
#include "widgets/sound_charts/sound_chart_cells.hpp"

class QScrollArea;
class QStackedWidget;

namespace tarvello::app {

class HistoryAudioPlayer;
class LibraryChrome;
class SoundSectionsFlow;

class SoundsCatalogueScreen final : public QWidget {
  public:
    struct Config {
        QString languageCode = QStringLiteral("en-US");
        std::optional<QString> workspaceId;
        std::optional<QString> sourceLanguageCode;
        std::optional<QString> accentCode;
        std::optional<QString> eyebrow;
        SoundsServicesPtr services;
        bool operator==(const Config&) const = default;
    };
    explicit SoundsCatalogueScreen(Config config, QWidget* parent = nullptr);
    ~SoundsCatalogueScreen() override;
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // State, for the views and tests.
    bool isLoaded() const { return inventory_.has_value(); }
    bool loadFailed() const { return loadFailed_; }
    // Whether the learner's slips have been read (or their read failed) since the screen was made.
    bool slipsRead() const { return slipsRead_; }
    const std::optional<PhonemeInventory>& inventory() const { return inventory_; }
    const DrillCatalog& catalog() const { return catalog_; }
    const SlipCounts& slipCounts() const { return slips_; }
    const SlipTrends& trends() const { return trends_; }
    SoundLensId lens() const { return lens_; }
    QList<SoundLensId> offeredLenses() const { return soundLensesFor(config_.languageCode); }
    std::optional<QString> sectionFilter() const { return filter_; }
    bool sortBySlips() const { return sortBySlips_; }
    QList<SoundLensSection> sections() const;
    QList<SoundLensSection> visibleSections() const;
    const std::optional<PhonemeInventoryEntry>& selectedEntry() const { return selected_; }
    SoundCardScreen* card() const { return card_; }
    SoundSectionsFlow* sectionsFlow() const { return flow_; }
    QWidget* chartView() const { return chart_; }
    const std::map<QString, KanaUnitProgress>& kanaProgress() const { return kanaProgress_; }
    const std::map<QString, PinyinUnitProgress>& pinyinProgress() const { return pinyinProgress_; }
    const std::optional<QString>& speakingEntryId() const { return speakingId_; }
    HistoryAudioPlayer* player() const { return player_.get(); }
    LibraryChrome* chrome() const { return chrome_; }
    // Counts the body's rebuilds (the benchmark and tests).
    int rebuilds() const { return rebuilds_; }

    // The actions.
    void setLens(SoundLensId lens);
    void setSectionFilter(std::optional<QString> key);
    void toggleSort();
    void openCard(const PhonemeInventoryEntry& entry);
    void openCardBySymbol(const QString& symbol);
    void closeCard();
    void playEntry(const PhonemeInventoryEntry& entry);
    void playChartAsset(const QString& asset);
    void speakPitchEntry(const PitchAccentEntry& entry);
    QFuture<void> startKanaTraining();
    QFuture<void> startPinyinTraining();

    // The refreshes; each completes when its result has applied.
    QFuture<void> refreshSlipCounts();
    QFuture<void> refreshKanaChart();
    QFuture<void> refreshPinyinProgress();

    // Applies loaded data at once (the benchmark draws without a database).
    void setData(PhonemeInventory inventory, DrillCatalog catalog, SlipCounts slips, SlipTrends trends);

  protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void build();
    void loadData();
    void loadBank();
    void refreshPitchAccent();
    void rebuildActions();
    void rebuildBody();
    void placeFooter();
    void rebuildFooter();
    HistoryAudioPlayer& ensurePlayer();
    Config config_;
    bool built_ = false;
    int generation_ = 0;
    std::optional<PhonemeInventory> inventory_;
    bool loadFailed_ = false;
    DrillCatalog catalog_;
    SlipCounts slips_;
    SlipTrends trends_;
    bool slipsRead_ = false;
    bool sortBySlips_ = false;
    std::optional<QString> filter_;
    SoundLensId lens_ = SoundLensId::articulation;
    std::optional<PhonemeInventoryEntry> selected_;
    std::optional<SoundBank> bank_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    std::map<QString, int> starterCounts_;
    std::map<QString, PinyinUnitProgress> pinyinProgress_;
    std::map<QString, KanaUnitProgress> kanaProgress_;
    std::optional<SyllableGrid> syllableGrid_;
    PitchAccentCatalog pitchAccent_;
    std::optional<QString> speakingId_;
    bool narrowLens_ = false;
    int bodySide_ = 0;
    QString footerKey_;
    QString actionsStructure_;
    int rebuilds_ = 0;

    QStackedWidget* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    LibraryChrome* chrome_ = nullptr;
    QWidget* actions_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* footer_ = nullptr;
    SoundSectionsFlow* flow_ = nullptr;
    QWidget* chart_ = nullptr;
    QPointer<SoundCardScreen> card_;
};

// The shell's Language destination: the catalogue of the settings' target language.
class LanguageHomeScreen final : public QWidget {
  public:
    explicit LanguageHomeScreen(SoundsServicesPtr services, QWidget* parent = nullptr);
    SoundsCatalogueScreen* catalogue() const { return catalogue_; }
    // The catalogue's inputs from the settings (or their defaults without settings).
    static SoundsCatalogueScreen::Config configFor(const SoundsServicesPtr& services);

  private:
    void refresh();
    SoundsServicesPtr services_;
    SoundsCatalogueScreen* catalogue_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace tarvello::app
