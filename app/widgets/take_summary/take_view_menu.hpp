#pragma once
// How a take is displayed: the review display values read and written through the settings
// store (or in-memory fallbacks without one), the notifiers a take view rebuilds on, and the
// take view menu, its controls laid out in place or behind a "View" button.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "data/display_modes/display_modes.hpp"
#include "services/settings/take_view_display.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

class SettingsStore;

struct ReviewDisplaySettings {
    bool showIpa = true;
    bool showAccents = true;
    bool showWordScores = false;
    bool showComparisons = true;
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
    double waveformZoom = 1.0;
    bool operator==(const ReviewDisplaySettings&) const = default;
};

// The values a screen keeps when no store is in scope; lives as long as that screen's state.
struct ReviewDisplayFallbacks {
    bool showIpa = true;
    bool showAccents = true;
    bool showWordScores = false;
    bool showComparisons = true;
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
    double waveformZoom = 1.0;
};

// The store's current values with a store (its own defaults apply), else the fallbacks.
ReviewDisplaySettings readReviewDisplaySettings(const SettingsStore* store,
                                                const ReviewDisplayFallbacks& fallbacks);

// Reads and writes the review display values; owns neither the store nor the fallbacks.
class ReviewDisplayController {
  public:
    ReviewDisplayController(SettingsStore* store, ReviewDisplayFallbacks& fallbacks)
        : store_(store), fallbacks_(fallbacks) {}
    ReviewDisplaySettings value() const { return readReviewDisplaySettings(store_, fallbacks_); }
    // With a store the setter is started and not waited for; without one the fallback is set.
    void setShowIpa(bool v);
    void setShowAccents(bool v);
    void setShowWordScores(bool v);
    void setShowComparisons(bool v);
    void setPhoneticType(TranscriptPhoneticType v);
    void setWaveformZoom(double v);

  private:
    SettingsStore* store_;
    ReviewDisplayFallbacks& fallbacks_;
};

// Subscribes to the ten settings a take view rebuilds on: live full errors, reading and review
// text scale, reading view mode, phonetic line, phonetic type, stress accents, feedback
// tolerance, intonation display mode and practice language.
using TakeViewListenable = std::function<Subscription(std::function<void()>)>;
std::vector<TakeViewListenable> takeViewListenables(SettingsStore& store);

struct TakeViewGroups {
    bool textSizes, readingView, sounds, readingAid, accents, intonation, tolerance, autoplay, liveErrors;
    bool operator==(const TakeViewGroups&) const = default;

    static const TakeViewGroups freeSpeech;       // recording body, "free-speech-view-menu"
    static const TakeViewGroups scriptReader;     // capture screen's script header, "script-reader-view-menu"
    static const TakeViewGroups historyDetail;    // take history detail, "review-view-menu-content"
    static const TakeViewGroups wordPractice;     // word and phrase practice, "practice-view-menu"
    static const TakeViewGroups readingPractice;  // reading practice, "practice-view-menu"
    static const TakeViewGroups
        drillPractice;  // boundary, kana, length, pinyin, stress, syllable, perception
};

enum class TakeViewPresentation { inlineControls, menu };

// The controls other views own: the reading-aid toggle, the accents toggle and the intonation
// preference. A missing one leaves its item out.
struct TakeViewMenuParts {
    std::function<bool(const QString& language)> hasReadingAid;
    std::function<QWidget*(SettingsStore* store, bool preview)> readingAidToggle;
    std::function<QWidget*(bool showAccents, std::function<void(bool)> onChanged)> accentsToggle;
    std::function<QWidget*(SettingsStore* store, bool compact)> intonationControl;
};

class TakeViewMenu final : public QWidget {
  public:
    struct Config {
        TakeViewGroups groups = TakeViewGroups::freeSpeech;
        TakeViewDisplay display;
        TakeViewPresentation presentation = TakeViewPresentation::menu;
        QString buttonKey;
        QString contentKey;
        std::vector<std::function<QWidget*()>> extraControls;
        TakeViewMenuParts parts;
        SettingsStore* scopeSettings = nullptr;  // the nearest settings scope's store, if any
    };
    static constexpr int kDropDownFrom = 600;
    static bool usesDropDown(int windowWidth) { return windowWidth >= kDropDownFrom; }
    // At most the window width minus 32, clamped to 240..360.
    static int dropDownWidth(int windowWidth);

    explicit TakeViewMenu(Config config, QWidget* parent = nullptr);
    ~TakeViewMenu() override;

    // The column of controls as the current presentation builds it (a new widget each time).
    QWidget* buildControls(bool inMenu);
    // Presses the "View" button: toggles the drop-down, or opens the dialog on a narrow window.
    void pressViewButton();
    QWidget* openDropDown() const { return dropDown_; }
    QWidget* openDialog() const { return dialog_; }

  private:
    void closeDropDown();
    Config config_;
    QPointer<QWidget> dropDown_;
    QPointer<QWidget> dialog_;
    std::vector<Subscription> liveErrorsSubscription_;
};

}  // namespace tarvello::app
