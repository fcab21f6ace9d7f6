#pragma once

// The debrief of one saved take: its scores, the scored transcript, the display choices that
// persist in the settings, and the copy and export actions. Everything shown is read from the
// take's stored analysis. Two layouts: a content pane beside a side rail, or, when the body is
// small, one scrolling column with a compact metric row.

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/melody/sentence_prosody.hpp"
#include "data/prosody/records/analysis_markers.hpp"
#include "data/prosody/scripts/script.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/review/review_score.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/history/take_practice_words.hpp"
#include "services/export/take_export.hpp"
#include "util/core/notifier.hpp"
#include "util/core/tv_icon.hpp"
#include "widgets/take_review/waveform_host.hpp"

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace channels {
class BinaryMessenger;
}

namespace tarvello::app {

class AppLocalizations;
class ErrorLibrary;
struct NativeExampleServices;
class SettingsStore;

// One action of the take detail's header: a fully rounded pill with its label and, when given,
// an icon after it. Primary: filled in the theme's primary colours; otherwise outlined. Without a
// handler (disabled) it takes the theme's disabled colours. Round: the 44 × 44 circle of an
// icon alone (the more-actions button). A menu set on it opens under it.
class HeaderActionPill final : public QPushButton {
  public:
    struct Config {
        bool primary = false;
        QString label;
        std::optional<TvIcon> icon;
        bool round = false;
    };
    HeaderActionPill(Config config, QWidget* parent = nullptr);
    const Config& config() const { return config_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

  private:
    Config config_;
};
// Headers narrower than this show the compact action list, and narrower than the other put the
// actions under the title.
inline constexpr int kHistoryDetailCompactActionsBelow = 560;
inline constexpr int kHistoryDetailStackedBelow = 880;

// "REVIEW · <date>" for free speech, else "POST-CALL DEBRIEF · <date>", the take's local day and
// time in the interface's locale; " · REFINED" after it when the analysis is refined.
QString historyDetailEyebrow(const AppLocalizations& l10n, const Capture& capture, bool refined);
// The trimmed "original_expected_text" (else "expected_text") of a stored analysis; none when
// absent, blank or unreadable.
std::optional<QString> storedExpectedText(const std::string& transcriptJson);
// The stored analysis indented by two spaces; text that is not JSON as it stands.
QString prettyStoredAnalysis(const std::string& transcriptJson);
// The script a retry reads: the stored expected text under the take's title, with the id
// "retry-capture-<id>" (the start in ms since the epoch for a take never stored); none without
// an expected text.
std::optional<Script> retryScriptFor(const Capture& capture);
// Whether the stored analysis says it was refined; unreadable text is not.
bool storedAnalysisRefined(const std::string& transcriptJson);
// Words per minute rounded; none below 1 or without a length.
std::optional<int> takeWordsPerMinute(int wordCount, double durationS);

// The six review display values, read from the store or from the screen's own fallbacks.
struct ReviewDisplayValues {
    bool showIpa = true;
    bool showAccents = true;
    bool showWordScores = false;
    bool showComparisons = true;
    TranscriptPhoneticType phoneticType = TranscriptPhoneticType::ipa;
    double waveformZoom = 1.0;
    bool operator==(const ReviewDisplayValues&) const = default;
};

// What the screen reads from a take's stored analysis. Plain data: it is made on a pool thread
// for a long take and handed to the UI thread whole.
// What the reader needs from the UI thread to work out the review beside the reading.
struct StoredTakeReviewInputs {
    std::optional<QString> family;            // the language's family, for the sentence melody
    std::optional<int> storedScore;           // the take's stored score, the review score's fallback
    std::optional<std::string> railLanguage;  // the rail's language; none: no rail markers
    QString language;                         // the reading's language and tolerance
    FeedbackTolerance tolerance = FeedbackTolerance::balanced;
    bool operator==(const StoredTakeReviewInputs&) const = default;
};
struct StoredTakeReading {
    std::shared_ptr<const DetailTranscript> summary = std::make_shared<const DetailTranscript>();
    std::vector<engine::AccentMarker> markers;
    // The markers the learner is shown as caught errors, under the reading's tolerance.
    std::vector<engine::AccentMarker> caught;
    std::optional<QString> expectedText;
    bool refined = false;
    // Worked out beside the reading, so the UI thread only shows them. The sentence melody when the
    // take has a heard stream (inner none: the catalogue could not be read); the review score under
    // `scoreFallback` (inner none: no policy); the rail's caught markers under `railLanguage`.
    std::optional<std::optional<SentenceProsodyAnalysis>> prosody;
    std::shared_ptr<const std::optional<ReviewScoreResult>> score;
    std::vector<engine::AccentMarker> railCaught;
    std::optional<StoredTakeReviewInputs> review;  // what the three above were worked out for
};
using StoredTakeRead = std::function<std::shared_ptr<const StoredTakeReading>()>;

// The stored analysis as `nlohmann::json::parse(text, nullptr, false)` gives it (discarded when
// it is not JSON), its large members and long arrays parsed side by side on a few threads.
nlohmann::json parseStoredAnalysis(const std::string& text);

// Reads a stored analysis (text that is not JSON as the text path reads it) for a take of
// `durationMs` in `language` under `tolerance`. Touches no widget: it runs on any thread.
std::shared_ptr<const StoredTakeReading> readStoredTake(
    const std::string& transcriptJson, std::optional<int> durationMs, const QString& language,
    FeedbackTolerance tolerance, const AppLocalizations* texts,
    const std::optional<StoredTakeReviewInputs>& review = {});

// From this size a stored analysis is read off the UI thread; a smaller one reads in well
// under a frame, so its take shows whole in its first frame.
inline constexpr std::size_t kReadOffUiThreadFromBytes = 64 * 1024;

struct HistoryDetailEnv {
    SettingsStore* settings = nullptr;  // none: the values live in the screen only
    // The texts the screen shows; none: its scope's, read where it is shown and again on each
    // change of the interface language.
    const AppLocalizations* texts = nullptr;
    bool copyJson = false;  // the feature "review.copyJson"
    // The path to write an export to; empty: cancelled. Default: the save-file dialog.
    std::function<QString(QWidget* parent, const QString& suggestedName, const QString& extension)> savePath;
    // A short notice ("Saved …", "Export failed: …"); default: the status line of the screen.
    std::function<void(const QString&)> notify;
    std::function<void()> onBack;
    std::function<void(const Capture&, int wordIndex, bool showHeard)> openWordCoach;
    // Where the take is read again when the library changes; none: never reloaded.
    std::function<QFuture<std::shared_ptr<ErrorLibrary>>()> openLibrary;
    // Runs the engine over the take's audio again and stores the result; none: it failed.
    // Without it, or without audio, the take offers no re-analysis.
    std::function<QFuture<std::optional<Capture>>(const Capture&, int denoiseLevel)> reanalyse;
    // Refines an unrefined take with audio once after it is first shown (not again in this run
    // of the application); none: never. Its outcome arrives through the library revision.
    std::function<QFuture<std::optional<Capture>>(const Capture&, int denoiseLevel)> autoRefine;
    // Opens the capture screen on the retry script; none: no retry action.
    std::function<void(const Script&)> retryTake;
    // Opens word practice on the take's candidates; none: no train-words action.
    std::function<void(const ReviewTakePracticeWords&, const QString& nativeLanguage,
                       const QString& targetLanguage)>
        trainWords;
    // The take's audio player; default: the platform player with a 5 s stall time-out.
    std::function<std::unique_ptr<HistoryAudioPlayer>()> makePlayer;
    // What renders the example beside the take (see `exampleServicesOn`); none: the take's own
    // lane alone.
    std::function<std::optional<NativeExampleServices>()> exampleServices;
    // Where a stored analysis is read; none: a pool thread for a long one
    // (`kReadOffUiThreadFromBytes`), the UI thread for a short one. The answer is taken on the UI
    // thread, and dropped when the screen is gone by then.
    std::function<QFuture<std::shared_ptr<const StoredTakeReading>>(StoredTakeRead)> readAnalysis;
};

// The example services of the App: the engine's synthesis on the host's channels.
std::function<std::optional<NativeExampleServices>()> exampleServicesOn(channels::BinaryMessenger& messenger,
                                                                        SettingsStore* settings);

// How long a re-analysis may take before it counts as failed.
inline constexpr int kReanalyseTimeoutMs = 180'000;

class HistoryDetailScreen final : public QWidget {
  public:
    HistoryDetailScreen(Capture capture, HistoryDetailEnv env, QWidget* parent = nullptr);
    ~HistoryDetailScreen() override;

    const Capture& capture() const { return capture_; }
    bool usesFocusBody() const { return focusBody_; }
    // The take as last read; empty until its stored analysis is first read.
    const DetailTranscript& summary() const { return *summary_; }
    // Whether the stored analysis (or a new one) is still being read.
    bool readingAnalysis() const { return pendingKey_.has_value(); }
    ReviewDisplayValues displayValues() const;
    bool showHeard() const { return showHeard_; }
    bool exporting() const { return exporting_; }
    bool showsPreviewRibbon() const;

    void setShowHeard(bool value);
    void setShowWordScores(bool value);
    void setShowComparisons(bool value);
    void setShowIpa(bool value);
    void setShowAccents(bool value);
    void setPhoneticType(TranscriptPhoneticType value);
    void setFeedbackTolerance(FeedbackTolerance tolerance);
    void exportTake(TakeExportKind kind);
    void copyStoredAnalysis();
    void reanalyse();
    bool reanalysing() const { return reanalysing_; }
    // The progress shown over the window while a re-analysis runs; none once it closed.
    QWidget* reanalysisOverlay() const {
        return reanalysisOverlay_ && reanalysisOverlay_->isVisible() ? reanalysisOverlay_.data() : nullptr;
    }
    // The take's waveform player; none without audio.
    HistoryToWaveformPlayer* wavePlayer() const { return wavePlayer_.get(); }
    bool showsExampleLane() const { return showExampleLane_; }
    void setShowExampleLane(bool value);
    void setWaveformZoom(double zoom);
    void retryTake();
    void trainWords();
    ReviewTakePracticeWords practiceWords();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const AppLocalizations& texts() const;
    // The same, held for a reader that may outlive this call (on a pool thread).
    std::shared_ptr<const AppLocalizations> sharedTexts() const;
    void retranslate();
    void rebuild();
    // What the first frame shows while a long take is read: the body's parts at their final size.
    void buildPlaceholders(bool narrow);
    // Whether the reading matches the take and settings; if not, starts one (none when it runs).
    bool ensureReading();
    void readingEnded(int run, QFuture<std::shared_ptr<const StoredTakeReading>> done);
    void takeReading(int run, std::shared_ptr<const StoredTakeReading> reading);
    void reloadCapture();
    void writeDisplay(const std::function<void(ReviewDisplayValues&)>& change,
                      const std::function<void(SettingsStore&)>& store);
    QString targetLanguage() const;
    QString nativeLanguage() const;
    // What the reader works out the review for, and whether the shown reading's review still holds for `s`.
    StoredTakeReviewInputs reviewInputs() const;
    bool reviewWorkedOut(const DetailTranscript& s) const;
    FeedbackTolerance tolerance() const;
    QWidget* buildToolbar(bool wrap);
    QWidget* buildViewButton();
    QWidget* buildTranscriptCard(const DetailTranscript& summary);
    // The card over the sentence melody analysis (none while it loads, or without one).
    QWidget* buildTranscriptCardWith(const DetailTranscript& summary,
                                     const std::optional<SentenceProsodyAnalysis>& analysis);
    QWidget* buildMetricStrip(const DetailTranscript& summary, bool compact);
    // The header's action list: the focus layout's, the compact one or the full one.
    QWidget* buildActions(bool focus, bool compact, bool stacked);
    // Puts the action list the layout and the header's width call for into the header.
    void placeActions(bool focus, bool shown);
    // Whether the actions are placed for the window as it is now.
    bool actionsFollowWindow() const;
    // The width the focus header's actions have under the title.
    int focusActionsRoom() const;
    QWidget* buildProsodySurface(const DetailTranscript& summary, bool hasWaveform);
    QWidget* buildDebugCard(const DetailTranscript& summary);
    QWidget* buildWaveformPanel(const DetailTranscript& summary, std::optional<int> laneHeight);
    WaveformHostConfig takeLaneConfig(const DetailTranscript& summary);
    QWidget* buildWaveStrip(const DetailTranscript& summary);
    QWidget* buildWaveLanes(const DetailTranscript& summary);
    std::vector<QWidget*> buildLaneActions();
    QWidget* buildWideContent(const DetailTranscript& summary, QWidget* column, bool hasWaveform);
    void maybeAutoRefine();
    // A hidden holder for a part the first frame does without (out of view, or slow to make):
    // it is made on the event-loop turn after the screen is first painted, then shown.
    QWidget* afterFirstFrame(std::function<QWidget*()> make, QWidget* parent = nullptr);
    void scheduleLaterParts();
    void buildLaterParts();
    void notify(const QString& message);

    const Capture opening_;  // what the export writes
    Capture capture_;        // the freshest stored copy
    HistoryDetailEnv env_;
    bool showHeard_ = true;
    bool exporting_ = false;
    bool reanalysing_ = false;
    bool reanalyseFailed_ = false;
    int reanalyseRun_ = 0;
    QPointer<QWidget> reanalysisOverlay_;
    bool focusBody_ = false;
    bool built_ = false;
    bool bodyNarrow_ = false;
    bool bodyDocks_ = false;
    bool showExampleLane_ = false;
    bool autoRefineChecked_ = false;
    bool painted_ = false;
    bool laterScheduled_ = false;
    bool retranslateQueued_ = false;
    std::vector<std::pair<QPointer<QWidget>, std::function<QWidget*()>>> later_;
    std::unique_ptr<HistoryAudioPlayer> player_;
    std::unique_ptr<HistoryToWaveformPlayer> wavePlayer_;
    ReviewDisplayValues fallbacks_;
    // What a reading was made from.
    struct SummaryKey {
        std::string json;
        std::optional<int> durationMs;
        QString language;
        FeedbackTolerance tolerance;
        QString locale;  // of the texts the reading wrote
        bool operator==(const SummaryKey&) const = default;
    };
    std::optional<SummaryKey> readKey_;     // of `reading_`
    std::optional<SummaryKey> pendingKey_;  // of the reading under way
    int readRun_ = 0;
    bool autoRefineWaiting_ = false;
    std::shared_ptr<const StoredTakeReading> reading_ = std::make_shared<const StoredTakeReading>();
    // Shared with the score builders, which keep it while they derive.
    std::shared_ptr<const DetailTranscript> summary_ = std::make_shared<const DetailTranscript>();
    std::vector<Subscription> subscriptions_;
    QLabel* eyebrow_;
    QLabel* title_;
    QLabel* status_;
    QWidget* ribbon_;
    QWidget* actions_ = nullptr;
    QWidget* header_;
    bool actionsFocus_ = false;
    bool actionsFolded_ = false;  // re-analysis in the focus header's menu
    int focusActionsNeed_ = 0;    // the focus header's pills and menu on one line
    static constexpr int kRoundPill = 44;
    bool actionsCompact_ = false;
    bool actionsStacked_ = false;
    QHBoxLayout* headerRow_;
    QVBoxLayout* titles_;
    QWidget* body_;
    QWidget* content_ = nullptr;
};

}  // namespace tarvello::app
