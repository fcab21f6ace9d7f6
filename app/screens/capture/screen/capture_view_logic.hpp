#pragma once

// The capture screen's decisions apart from its widgets: header words per stage, the
// layout edges by window size, the footer's time, the analysing steps, the recording
// body's placeholder, quality and silence texts, the reading-scroll planner and karaoke
// states of the script reader, the drill target from caught errors and the review's dock.

#include "data/language_registry.hpp"
#include "data/prosody/records/live_result.hpp"
#include "engine/review/transcript_word_data.hpp"
#include "screens/capture/logic/capture_session.hpp"
#include "state/app_health.hpp"
#include "state/engine_state.hpp"
#include "widgets/take_summary/analyzing_progress_card.hpp"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tarvello::app {

class AppLocalizations;

// Where the screen's parts go for a content size; the script take's view controls follow the
// window's width, which the sidebar and the rail do not narrow.
struct CaptureLayout {
    bool focus = false;                 // no rail; compact insights while recording
    bool railCollapsed = false;         // narrower than 980
    int headerStackedBelow = 880;       // 1450 while recording or paused
    bool scriptControlsInline = false;  // from a window 2200 wide
    bool compactBottomActions = false;  // narrower than 600
    bool operator==(const CaptureLayout&) const = default;
};
CaptureLayout captureLayoutFor(QSize content, int windowWidth, CaptureStage stage);

// "CAPTURE · TAKE 1 · FREE SPEECH · READY" and the title of each stage.
QString captureEyebrow(const AppLocalizations& l10n, CaptureScreenMode mode, CaptureStage stage);
QString captureTitle(const AppLocalizations& l10n, CaptureScreenMode mode, CaptureStage stage,
                     const std::optional<Script>& script);

// "01:05.3": minutes within the hour, seconds, tenths (truncated).
QString formatCaptureElapsed(std::int64_t elapsedMs);
// "16.0 kHz".
QString sampleRateLabel(int hz);

// The five steps up to the stage in progress; none without a stage.
QList<AnalyzingProgressStep> composeAnalyzingSteps(const AppLocalizations& l10n,
                                                   const EngineAnalyzeProgress& progress);

// The recording body's placeholder while no word has arrived.
QString recordingPlaceholderText(const AppLocalizations& l10n, bool paused, bool previewReady, bool starting,
                                 AppHealth health, bool voiceDetected);
// The headline over the live transcript.
QString recordingHeadline(const AppLocalizations& l10n, bool compact, bool paused);
// "Mic quality: Fair · input is clipping"; none for a good or unreadable quality.
std::optional<QString> recordingQualityText(const AppLocalizations& l10n,
                                            const std::optional<nlohmann::json>& quality);
// Seconds of a take time: one decimal below 10 s, whole from 10 s (half away from zero).
QString formatRangeSeconds(int ms);
// "No speech detected in 2 regions: 0.0–1.2s, ... . Audio was captured but ..."
QString silentRangesHint(const AppLocalizations& l10n, const QList<SilentRange>& ranges);

// The reading pane's geometry around the head word, in scroll coordinates.
struct ReadingScrollGeometry {
    double headTop = 0;
    double headHeight = 0;
    double lineAdvance = 0;
    double lineProgress = 0;
    double sentenceEndBottom = 0;
    double viewportHeight = 0;
    double maxScrollExtent = 0;
    double smoothHeadTop() const;
};
// The offset that keeps the head 40 % down the viewport and its sentence's end in view.
double planReadingScroll(const ReadingScrollGeometry& g);
bool endsSentence(const QString& word);
int sentenceEndIndexFor(const QStringList& words, int index);

// One state per script word for cursor and furthest position; empty when karaoke is off.
QList<TranscriptKaraokeState> karaokeStates(int wordCount, int cursor, int furthest, bool karaokeOn);

// The "engine busy" note: on above 4 s of lag, off below 1.5 s; only while the transcript
// changed within the last 3 s (`recent`).
class BusyHysteresis {
  public:
    static constexpr std::int64_t kOnAboveMs = 4000;
    static constexpr std::int64_t kOffBelowMs = 1500;
    bool update(std::int64_t lagMs, bool recent);
    bool busy() const { return busy_; }
    void reset() { busy_ = false; }

  private:
    bool busy_ = false;
};

// IPA tokens: whitespace-separated groups when the text has whitespace, else characters;
// stress marks dropped.
QStringList drillIpaTokens(const QString& ipa);
std::optional<QString> drillTargetForMarker(const AccentMarker& marker);
// The sound of the largest edit distance, ties to the more frequent target.
std::optional<QString> pickDrillTargetFromMarkers(const QList<AccentMarker>& markers);
// "Training queue: 1 error — drill content unavailable."
QString drillStubMessage(const AppLocalizations& l10n, int count);

// Whether a review docks its waveforms: two phoneme segments and a finite height of 360.
bool captureReviewDocksWaveforms(int phonemeSegments, std::optional<double> availableHeight);

// The first registry entry whose recognition code is `asrCode` (trimmed, lower case);
// a code the registry does not hold gives none, and is never offered as a language.
std::optional<LanguageEntry> entryForAsrCode(const QList<LanguageEntry>& entries, const QString& asrCode);

// The language-mismatch toast's texts. "Switch" is offered only for a language of the
// registry: an unknown recognition code would become a practice language nothing supports.
struct LanguageMismatchTexts {
    QString eyebrow, body, keepLabel;
    std::optional<QString> switchLabel, switchTarget;
    QString detectedName;
};
LanguageMismatchTexts languageMismatchTexts(const AppLocalizations& l10n,
                                            const QList<LanguageEntry>& registry, const QString& detectedCode,
                                            const QString& practiceTag);

}  // namespace tarvello::app
