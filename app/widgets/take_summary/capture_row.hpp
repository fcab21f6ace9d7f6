#pragma once
// One stored take as a history row: what its stored analysis says (error count, most frequent
// error sounds, coloured segments for the strip), the sound summary of those segments, the
// row's time and length texts, and the row view itself.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/records/review_timeline.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "engine/takes/take_records.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app {

class AppLocalizations;
class SettingsStore;
struct FeedbackDisplayPolicy;

struct TranscriptSummary {
    int errorCount = 0;
    QStringList topErrors;              // expected IPAs, most frequent first
    std::vector<viz::PhoSeg> segments;  // never empty
    bool operator==(const TranscriptSummary&) const = default;
    static TranscriptSummary empty();
};

struct HistorySoundSummary {
    std::optional<int> soundScore;
    int scoredCount = 0;
    int offCount = 0;
    int nearCount = 0;
    bool operator==(const HistorySoundSummary&) const = default;
};

// Turns a stored review timeline into the strip's segments; the word kinds are those of the
// word segments in order. Given by the waveform side; without it the words make the strip.
using ReviewTimelineSegmenter = std::function<std::vector<viz::PhoSeg>(
    const ReviewTimeline& timeline, const std::string& targetLocale,
    const std::vector<viz::PhoSegKind>& wordKinds, std::optional<int> playbackDurationMs,
    const FeedbackDisplayPolicy& policy)>;

TranscriptSummary parseTranscript(const std::string& transcriptJson, const std::string& languageTag,
                                  FeedbackTolerance tolerance,
                                  const ReviewTimelineSegmenter& timelineSegments = {});

// The same over an analysis already decoded (anything but an object with a "words" list is the
// empty summary).
TranscriptSummary summariseTranscript(const nlohmann::json& root, const std::string& languageTag,
                                      FeedbackTolerance tolerance,
                                      const ReviewTimelineSegmenter& timelineSegments = {});

HistorySoundSummary historySoundSummaryForSegments(const std::vector<viz::PhoSeg>& segments);

// What a history row shows of its take's analysis: its errors, the score its review shows (the
// stored score where the review scores no word) and the loudness contour of its strip. Pure work on
// the analysis, so a list can work out a page of them off the UI thread.
struct CaptureRowSummary {
    TranscriptSummary transcript = TranscriptSummary::empty();
    std::optional<int> score;
    std::vector<double> rmsContour;  // empty without one
};
// `detailReader` none: the stored score is the row's.
CaptureRowSummary captureRowSummary(const Capture& take, const std::string& language,
                                    FeedbackTolerance tolerance, const DetailPayloadReader& detailReader,
                                    const ReviewTimelineSegmenter& timelineSegments = {});

// The take's local clock time as the interface language writes it: "12:07 AM" in English,
// "00:07" in German.
QString historyClockTime(const AppLocalizations& texts, const QDateTime& instant);
// "1:15": whole minutes and two-digit seconds of the length rounded to a whole second.
QString historyDurationText(double seconds);

// The take's language, else the learner's target language; its tolerance, else balanced.
std::string captureLanguage(const Capture& capture, const SettingsStore* settings);
FeedbackTolerance captureTolerance(const SettingsStore* settings);

// The row of one stored take ("history-capture-<id>"): ring, title, time · length · errors,
// error sounds, waveform strip (wide) and delete button. Reads the analysis each time it is built.
// A row made to be built later holds its name, its height and its tap until `build`, so a long
// list can show its first screen before the rows below it have read their analyses.
class CaptureRow final : public QWidget {
  public:
    struct Config {
        Capture capture;
        bool selected = false;
        std::function<void()> onTap;
        std::function<void()> onDelete;
        const SettingsStore* settings = nullptr;
        ReviewTimelineSegmenter timelineSegments;
        // The take history's payload reader; without it the stored score is shown.
        DetailPayloadReader detailReader;
        // The file waveform of the take's audio; without it the stored loudness contour.
        std::function<QWidget*(const QString& audioPath)> audioStrip;
        // What the row shows of the analysis, already worked out for this take; none: the row
        // reads the analysis as it builds.
        std::shared_ptr<const CaptureRowSummary> summary;
    };
    static constexpr int kWideFrom = 520;
    static constexpr int kManyErrors = 5;

    enum class Build { now, later };

    explicit CaptureRow(Config config, QWidget* parent = nullptr, Build when = Build::now);
    bool built() const { return built_; }
    void build();  // nothing once built
    // The height an unbuilt row keeps.
    void setPendingHeight(int height);
    // Whether this row shows the take as given, so a list can keep it across new data.
    bool shows(const Capture& capture, bool selected, const SettingsStore* settings) const {
        return config_.selected == selected && config_.settings == settings && config_.capture == capture;
    }
    const Capture& capture() const { return config_.capture; }
    const TranscriptSummary& summary() const { return summary_; }
    std::optional<int> displayedScore() const { return score_; }
    bool wide() const { return wide_; }
    // The meta line's colour: the off colour from five errors on.
    bool metaInOffColour() const { return summary_.errorCount >= kManyErrors; }

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void rebuild();
    Config config_;
    TranscriptSummary summary_;
    std::optional<int> score_;
    bool wide_ = false;
    bool built_ = false;
    // The take's summary as this row worked it out, once: a width change only lays the row out again.
    std::optional<CaptureRowSummary> worked_;
};

}  // namespace tarvello::app
