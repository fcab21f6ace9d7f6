#pragma once
// The settings store: every setting of the signed-in account as a notifier with its default
// and read rule, its load and migrations, setters, resets and the copy into the database.
// Lives on the UI thread.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/display_modes/display_modes.hpp"
#include "services/account/prefixed_prefs.hpp"
#include "services/settings/language_pair.hpp"
#include "shortcuts/shortcut_scheme.hpp"
#include "tone/pinyin_annotation.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class ActiveAccount;
class CaptureLog;
class ErrorLibrary;

// The switches stored as booleans whose setter follows the plain pattern:
// X(notifier, key, default, setter).
#define TV_SETTINGS_BOOLS(X)                                                                               \
    X(overlayEnabled, "settings.overlayEnabled", false, setOverlayEnabled)                                 \
    X(wordCoachNativeTranscript, "settings.wordCoachNativeTranscript", true, setWordCoachNativeTranscript) \
    X(wordPracticeAutoplay, "settings.wordPracticeAutoplay", true, setWordPracticeAutoplay)                \
    X(practiceAutoplayMine, "settings.practiceAutoplayMine", true, setPracticeAutoplayMine)                \
    X(shareRecordingsForPrecision, "settings.shareRecordingsForPrecision", false,                          \
      setShareRecordingsForPrecision)                                                                      \
    X(shareUsageData, "settings.shareUsageData", true, setShareUsageData)                                  \
    X(syncPersonalTexts, "settings.syncPersonalTexts", false, setSyncPersonalTexts)                        \
    X(transcriptSoundsOn, "settings.transcriptSoundsOn", true, setTranscriptSoundsOn)                      \
    X(liveFullErrors, "settings.liveFullErrors", true, setLiveFullErrors)                                  \
    X(debugEngineMetrics, "settings.debugEngineMetrics", false, setDebugEngineMetrics)                     \
    X(appleIntelligenceCoaching, "settings.appleIntelligenceCoaching", true, setAppleIntelligenceCoaching) \
    X(filterDrillWordsToTargetSound, "settings.filterDrillWordsToTargetSound", true,                       \
      setFilterDrillWordsToTargetSound)                                                                    \
    X(autoStopOnSilence, "settings.autoStopOnSilence", true, setAutoStopOnSilence)                         \
    X(liveHighlightEnabled, "settings.liveHighlightEnabled", true, setLiveHighlightEnabled)                \
    X(waveformComparisonLabels, "settings.waveformComparisonLabels", true, setWaveformComparisonLabels)    \
    X(wordCoachShowPadding, "settings.wordCoachShowPadding", true, setWordCoachShowPadding)                \
    X(wordCoachCoachExpanded, "settings.wordCoachCoachExpanded", true, setWordCoachCoachExpanded)          \
    X(wordCoachHistoryExpanded, "settings.wordCoachHistoryExpanded", true, setWordCoachHistoryExpanded)    \
    X(stressAccentsEnabled, "settings.stressAccentsEnabled", true, setStressAccentsEnabled)                \
    X(readingAidEnabled, "settings.readingAidEnabled", true, setReadingAidEnabled)                         \
    X(toneOverlayEnabled, "settings.toneOverlayEnabled", true, setToneOverlayEnabled)                      \
    X(prosodyRibbonEnabled, "settings.prosodyRibbonEnabled", true, setProsodyRibbonEnabled)                \
    X(sentenceProsodyArrowsEnabled, "settings.sentenceProsodyArrowsEnabled", true,                         \
      setSentenceProsodyArrowsEnabled)                                                                     \
    X(showWordScores, "settings.showWordScores", false, setShowWordScores)                                 \
    X(waveformPitchEnabled, "settings.waveformPitchEnabled", false, setWaveformPitchEnabled)               \
    X(waveformDetailedView, "settings.waveformDetailedView", false, setWaveformDetailedView)               \
    X(waveformShowExample, "settings.waveformShowExample", true, setWaveformShowExample)                   \
    X(debriefRailCollapsed, "settings.debriefRailCollapsed", false, setDebriefRailCollapsed)               \
    X(debriefWaveformCollapsed, "settings.debriefWaveformCollapsed", false, setDebriefWaveformCollapsed)   \
    X(debriefDockExpanded, "settings.debriefDockExpanded", false, setDebriefDockExpanded)                  \
    X(remindersEnabled, "onboarding.remindersEnabled", false, setRemindersEnabled)                         \
    X(streakRemindersEnabled, "notifications.streakRemindersEnabled", false, setStreakRemindersEnabled)    \
    X(newsEnabled, "notifications.newsEnabled", true, setNewsNotificationsEnabled)

// What the store needs of the model catalogue to apply the stored composition; the App
// gives the catalogue's own operations (the catalogue builds on the settings, not the
// other way round).
struct ModelCompositionCatalog {
    struct Active {
        QString packId, phonemePrecision, asrVariant;
    };
    // The active configuration; none when no catalogue is loaded.
    std::function<std::optional<Active>()> active;
    std::function<QString(const QString&)> resolvePhonemePrecision, resolveAsrVariant;
    std::function<void(const QString& asrVariant, const QString& phonemePrecision)> activate;
};

// What loading did about a settings file that was damaged when the App opened it.
enum class SettingsRecovery {
    none,         // the file was sound (or absent)
    restored,     // the settings came back from the copy in the learner's database
    notRestored,  // the database held no copy: the settings start over
};

// The learner's settings while one account is active: a notifier per setting, read from the
// account's preferences with its default and read rule, written back through setters that
// also copy the value into the learner's database. Built by `load` once per account and
// dropped on an account switch. Lives on the UI thread.
class SettingsStore : public QObject {
  public:
    // Opens the learner database the copies go to (the account active when it is called).
    using LibraryOpener = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;
    using Entries = std::vector<std::pair<QString, nlohmann::ordered_json>>;

    static QFuture<std::shared_ptr<SettingsStore>> load(PreferenceStore& prefs, const ActiveAccount& account,
                                                        LibraryOpener openLibrary, CaptureLog& log);
    // Out of line: an inline one would build the destructors of every notifier's type in each
    // object that includes this header.
    ~SettingsStore() override;

    // --- Notifiers, in the order of the settings table.
    Notifier<std::optional<QString>> micDeviceId, micDeviceName;
    Notifier<QString> uiLanguage{QStringLiteral("en")};
    Notifier<QString> l1Language{QStringLiteral("en")};
    Notifier<QString> l2Language{QStringLiteral("fr-FR")};
    Notifier<QString> targetProficiencyLevel{QStringLiteral("B1")};
    Notifier<QString> accent{QStringLiteral("ga")};
    Notifier<QString> modelPackId{QStringLiteral("QuindleStandardV1")};
    Notifier<QString> phonemePrecision, asrVariant;
    Notifier<QString> ttsModelId{QStringLiteral("piper")};
    Notifier<std::optional<QString>> ttsVoiceId;
    Notifier<ReadingVoiceMode> readingVoiceMode{ReadingVoiceMode::enhanced};
    Notifier<std::optional<QString>> readingPersonaId;
    Notifier<QString> enhancedVoiceAcquisitionQueue{QStringLiteral("[]")};
    Notifier<ThemeMode> themeMode{ThemeMode::system};
#define TV_DECLARE_BOOL(name, key, def, setter) Notifier<bool> name{def};
    TV_SETTINGS_BOOLS(TV_DECLARE_BOOL)
#undef TV_DECLARE_BOOL
    Notifier<TranscriptPhoneticType> transcriptPhoneticType{TranscriptPhoneticType::ipa};
    Notifier<ReadingViewMode> readingViewMode{ReadingViewMode::overlay};
    Notifier<double> readingTextScale{1.0}, reviewTextScale{1.0};
    Notifier<IntonationDisplayMode> intonationDisplayMode{IntonationDisplayMode::off};
    Notifier<ToneOverlayMode> toneOverlayMode{ToneOverlayMode::compare};
    Notifier<double> waveformZoom{1.0}, debriefSplit{0.6};
    Notifier<int> keepCapturesDays{180}, dailyLoopTargetMinutes{15}, ambitionTargetMinutes{25};
    Notifier<double> countInSeconds{1.5};
    Notifier<FeedbackTolerance> feedbackTolerance{FeedbackTolerance::balanced};
    Notifier<int> denoiseLevel{1};
    Notifier<ShortcutScheme> shortcutOverrides;
    Notifier<bool> complete{false};
    Notifier<int> step{0};
    Notifier<QString> learningGoal;
    Notifier<int> practiceHour{18};
    Notifier<QString> praiseState;
    Notifier<int> lastCallMisses{0};
    Notifier<QString> lastCallPendingDay, nagFatigueUntilDay;

    // --- Getters.
    bool hasChosenL2() const;
    // Whether an interface language is stored (the learner's choice), not only the default.
    bool hasStoredUiLanguage() const;
    bool onboardingRestartInProgress() const;
    QString practiceLevelForL2(const QString& languageCode) const;
    bool wantsEnhancedVoice() const {
        return readingVoiceMode.value() == ReadingVoiceMode::enhanced;
    }
    // accent|ttsModelId|ttsVoiceId|readingVoiceMode|readingPersonaId: the current reading voice.
    QString readingVoiceKey() const;
    // Fires when any notifier of the reading voice changes.
    [[nodiscard]] std::vector<Subscription> listenReadingVoiceIdentity(std::function<void()> listener);
    LanguagePair languagePair() const {
        return {l1Language.value(), l2Language.value()};
    }

    // --- Setters: each completes when the key is written and its database copy has run.
#define TV_DECLARE_BOOL_SETTER(name, key, def, setter) QFuture<void> setter(bool value);
    TV_SETTINGS_BOOLS(TV_DECLARE_BOOL_SETTER)
#undef TV_DECLARE_BOOL_SETTER
    QFuture<void> setMicDevice(const std::optional<QString>& id, const std::optional<QString>& label);
    QFuture<void> setUiLanguage(const QString& code);
    QFuture<void> setL1Language(const QString& code);
    QFuture<void> setL2Language(const QString& code);
    QFuture<void> setLanguagePair(const QString& l1, const QString& l2);
    QFuture<void> setTargetProficiencyLevel(const QString& level);
    QFuture<void> setAccent(const QString& accent);
    QFuture<void> setModelPackId(const QString& id);
    QFuture<void> setPhonemePrecision(const QString& precision);
    QFuture<void> setAsrVariant(const QString& variant);
    QFuture<void> setTtsModelId(const QString& id);
    QFuture<void> setTtsVoiceId(const std::optional<QString>& id = std::nullopt);
    QFuture<void> setReadingVoiceMode(ReadingVoiceMode mode);
    QFuture<void> setReadingPersonaId(const std::optional<QString>& id);
    QFuture<void> setEnhancedVoiceAcquisitionQueue(const QString& json);
    QFuture<void> setThemeMode(ThemeMode mode);
    QFuture<void> setTranscriptPhoneticType(TranscriptPhoneticType type);
    QFuture<void> setReadingViewMode(ReadingViewMode mode);
    QFuture<void> setReadingTextScale(double scale);
    QFuture<void> setReviewTextScale(double scale);
    QFuture<void> setIntonationDisplayMode(IntonationDisplayMode mode);
    QFuture<void> setToneOverlayMode(ToneOverlayMode mode);
    QFuture<void> setWaveformZoom(double zoom);
    QFuture<void> setDebriefSplit(double split);
    QFuture<void> setKeepCapturesDays(int days);
    QFuture<void> setDailyLoopTargetMinutes(int minutes);
    QFuture<void> setAmbitionTargetMinutes(int minutes);
    QFuture<void> setCountInSeconds(double seconds);
    QFuture<void> setFeedbackTolerance(FeedbackTolerance tolerance);
    QFuture<void> setDenoiseLevel(int level);
    QFuture<void> setShortcutScheme(const ShortcutScheme& scheme);
    QFuture<void> rebindShortcut(ShortcutAction action, const std::optional<KeyChord>& chord);
    QFuture<void> resetShortcut(ShortcutAction action);
    QFuture<void> resetAllShortcuts();
    QFuture<void> setOnboardingComplete(bool done);
    QFuture<void> setOnboardingStep(int index);
    QFuture<void> setLearningGoal(const QString& goal);
    QFuture<void> setPracticeHour(int hour);
    QFuture<void> setNotificationPraiseState(const QString& json);
    QFuture<void> setNotificationLastCallState(const QString& pendingDay,
                                               std::optional<int> misses = std::nullopt,
                                               const std::optional<QString>& fatigueUntilDay = std::nullopt);
    QFuture<void> markL2Chosen();
    // Activates the stored phoneme precision and recognition variant (the pack's own for an
    // empty one, each resolved to a valid value) and stores what was resolved and the
    // active pack id where they differ. Fails when no catalogue is loaded.
    QFuture<void> applyPersistedModelComposition(const ModelCompositionCatalog& catalog);

    // A practice level the learner-data sync received; never copied back to the database.
    QFuture<void> applySyncedPracticeLevel(const QString& key, const nlohmann::ordered_json& value);
    QFuture<void> resetReviewPreferences();
    QFuture<void> resetAllPreferences();

    // The preference key of a language's practice level.
    static QString targetProficiencyLevelKeyFor(const QString& languageCode);
    // Completes when the database copies of every write made so far have run.
    QFuture<void> mirrorIdle();
    // What the load did about a damaged settings file; the root view tells the learner.
    SettingsRecovery recoveryOnLoad() const {
        return recovery_;
    }
    // The damaged file could not be read at all (another user's, no permission), not only
    // its contents were wrong.
    bool settingsFileUnreadable() const {
        return prefs_.store().openedUnreadable();
    }
    // A file of the learner's own texts could not be read; it is left as it is.
    bool ownTextsFileUnreadable() const {
        return !prefs_.store().unreadableValueFiles().isEmpty();
    }

  private:
    SettingsStore(PreferenceStore& prefs, const QString& prefix, LibraryOpener openLibrary, CaptureLog& log);
    void readAll();
    QFuture<void> runLoadSteps();
    // The settings the damaged file lost, from the database's copy (app_preferences): only keys
    // the file no longer holds; never fails, a failure is logged and counts as no copy.
    QFuture<void> restoreFromLibraryCopy();
    QString readTargetProficiencyLevelForL2(const QString& l2, bool admitLegacy) const;

    // Writes (or, for none, removes) a key and waits for the file.
    QFuture<void> write(const QString& key, const std::optional<PrefValue>& value);
    // The load's own writes: a key that already holds the value is not written again, so a load
    // that changes nothing leaves the file alone.
    void writeIfChanged(const QString& key, const PrefValue& value);
    // Writes every entry, then one database copy of them all.
    QFuture<void> writeAndMirror(const std::vector<std::pair<QString, std::optional<PrefValue>>>& entries);
    QFuture<void> writeAndMirror(const QString& key, const std::optional<PrefValue>& value);
    // Queues one database copy behind the previous one; never fails. Empty entries only
    // wait for the copies before them.
    // `onlyChanged`: rows that already hold their value are not written, and rows it creates
    // count as never edited (the start-up copy).
    QFuture<void> mirror(Entries entries, bool onlyChanged = false);
    void startNextMirror();
    QFuture<void> runMirror(std::shared_ptr<const Entries> entries, bool onlyChanged);
    QFuture<void> applyLanguagePair(const LanguagePair& pair);
    // Sequences futures made by `steps` one after another; fails at the first failure.
    QFuture<void> inTurn(std::vector<std::function<QFuture<void>()>> steps);

    PrefixedPrefs prefs_;
    LibraryOpener openLibrary_;
    CaptureLog& log_;
    SettingsRecovery recovery_ = SettingsRecovery::none;
    // The copy requests not yet finished, the running one first. Each caller gets a future of
    // its own: a Qt future carries one continuation only, so none is shared.
    struct MirrorRequest {
        std::shared_ptr<const Entries> entries;
        std::shared_ptr<QPromise<void>> done;
        bool onlyChanged = false;
    };
    std::deque<MirrorRequest> mirrorQueue_;
    bool mirrorRunning_ = false;
};

}  // namespace tarvello::app
