#pragma once
// The reference page of one sound of the learner's target language: how to make it, the
// learner's slips of the last week, the words they slipped in, its voicing partner, its place on
// the vowel chart, a certified articulation when there is one and (behind a flag) starter drill
// sentences. From it the learner hears the sound and starts the sound drill.

#include <QFuture>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "data/content/drill_content.hpp"
#include "data/content/sound_bank.hpp"
#include "data/ipa_vowel_chart.hpp"
#include "data/phoneme_inventory.hpp"
#include "engine/dao/sound_cards.hpp"
#include "screens/home/nav_items.hpp"
#include "screens/sounds/sounds_model.hpp"
#include "screens/sounds/sounds_services.hpp"
#include "widgets/tv_dialog.hpp"

class QScrollArea;

namespace tarvello::app {

class HearItButton;
class HistoryAudioPlayer;
class LibraryChrome;
class TvButton;

// One example sentence of a vowel preview.
struct ChartSoundExample {
    QString role;  // "L1" or "Target"
    QString languageName;
    QString text;
    QString ipa;
    bool operator==(const ChartSoundExample&) const = default;
};

// Where a chart vowel's own card lives.
struct ChartSoundTarget {
    std::optional<QString> accentCode;
    std::optional<PhonemeInventoryEntry> entry;
    QString languageCode;
};

class SoundCardScreen final : public QWidget {
  public:
    struct Config {
        QString phoneme;
        DrillCatalog catalog;
        QString languageCode;
        std::optional<PhonemeInventoryEntry> inventoryEntry;
        std::optional<QString> drillPhoneme;
        std::function<void()> onBack;    // replaces the default back (pop, then returnTo)
        std::function<void()> returnTo;  // after the default back
        std::optional<QString> sourceLanguageCode;
        std::optional<QString> chartLanguageCode;
        std::optional<QString> accentCode;
        std::optional<QString> chartAccentCode;
        std::optional<SoundBank> soundBank;
        std::optional<QString> workspaceId;
        SoundsServicesPtr services;
    };

    explicit SoundCardScreen(Config config, QWidget* parent = nullptr);
    ~SoundCardScreen() override;
    // New inputs for the same card: statistics reload only when the phoneme, workspace,
    // language or services differ.
    void setConfig(Config config);
    const Config& config() const { return config_; }

    // Derived values, for the views and tests.
    QString drillTarget() const;
    PhonemeFamilyInfo familyInfo() const;
    QList<DrillSentence> starterSentences() const;
    int starterCount() const;
    bool starterDrillsOn() const;
    QString sourceLanguage() const;
    QString chartLanguage() const;
    std::optional<QString> accent() const;
    std::optional<QString> chartAccent() const;
    QStringList targetClips() const;
    std::optional<IpaVowelChartPoint> vowelPoint() const;
    std::optional<QPair<QString, QString>> voicingPair() const;

    const std::optional<SoundBank>& bank() const { return bank_; }
    const std::optional<SoundCardStats>& stats() const { return stats_; }
    const QMap<QString, int>& lastScores() const { return lastScores_; }
    int bankStarterCount() const { return bankStarterCount_; }
    int statsLoads() const { return statsLoads_; }
    HistoryAudioPlayer* player() const { return player_.get(); }
    LibraryChrome* chrome() const { return chrome_; }

    // The actions.
    void back();
    QFuture<void> hearTarget();
    void trainThisSound();
    void openDrill(int index);

    // The vowel preview flow.
    ChartSoundTarget chartSoundTarget(const IpaVowelChartPoint& point) const;
    QList<ChartSoundExample> chartSoundExamples(const IpaVowelChartPoint& point) const;
    // Shows the preview dialog; completes when it closes (after opening the card it asked for).
    QFuture<void> previewChartSound(const IpaVowelChartPoint& point);
    TvDialogHost* previewDialog() const { return preview_; }
    void openChartSound(const IpaVowelChartPoint& point);

  protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void build();
    void loadStats();
    void loadBankStarters();
    void rebuildBody();
    void refreshHeader();
    Config config_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    std::optional<SoundBank> bank_;
    std::optional<SoundCardStats> stats_;
    QMap<QString, int> lastScores_;
    int bankStarterCount_ = 0;
    int statsLoads_ = 0;
    int statsGeneration_ = 0;
    LibraryChrome* chrome_ = nullptr;
    HearItButton* hear_ = nullptr;
    TvButton* train_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool twoColumns_ = false;
    int bodySide_ = 0;
    bool built_ = false;
    QPointer<TvDialogHost> preview_;
    QPointer<QWidget> articulation_;
    QString articulationKey_;
};

struct OpenSoundCardOptions {
    std::optional<QString> accentCode;
    std::function<void()> returnTo;
    std::optional<NavItem> shellActive;
    std::optional<QString> sourceLanguageCode;
    std::optional<QString> workspaceId;
    SoundsServicesPtr services;
};

// Pushes the card of `phoneme` as a shell page; completes when it is popped.
QFuture<void> openSoundCard(QWidget* context, const QString& languageCode, const QString& phoneme,
                            OpenSoundCardOptions options);

// The drill catalogue of a language; an empty "en-US" catalogue when it cannot be loaded.
QFuture<DrillCatalog> loadSoundsDrillCatalog(const QString& languageCode, const AssetLoader& loader);
// The inventory entry of a symbol in the language's canonical inventory; none on any failure.
std::optional<PhonemeInventoryEntry> soundInventoryEntry(const QString& languageCode,
                                                         const std::optional<QString>& accentCode,
                                                         const QString& symbol);
// The base code used for the bank's clips ("en" when the registry has none).
QString soundBankLanguage(const QString& languageCode);

}  // namespace tarvello::app
