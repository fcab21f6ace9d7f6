#pragma once

// The live take shown as a detail transcript with the same scoring and marks as a saved take,
// and the live analysis copied into the final take once the take has been re-analysed whole,
// with how far the word scores moved between the two.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "data/display_modes/display_modes.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/takes/stored_take_analysis.hpp"
#include "engine/takes/take_records.hpp"

namespace tarvello::app {

// Reads a stored take payload into its detail transcript (the take history's payload reader,
// with the localisation catalogue bound in); any failure gives the empty transcript.
using DetailPayloadReader =
    std::function<DetailTranscript(const nlohmann::ordered_json& payload, std::optional<int> takeDurationMs,
                                   const QString& languageCode, FeedbackTolerance tolerance)>;

// A stored take read as its review reads it under `tolerance`, in the take's own language, else
// `fallbackLanguage`, else "en"; empty without a reader or when the analysis cannot be read.
DetailTranscript reviewedTakeTranscript(const Capture& take, const DetailPayloadReader& read,
                                        FeedbackTolerance tolerance, const QString& fallbackLanguage = {});

// The take's one number, wherever it is shown or stored: the pronunciation score of its words as
// its review reads them, or its stored score when no word is scored or the analysis cannot be read.
std::optional<int> reviewedTakeScore(const Capture& take, const DetailPayloadReader& read,
                                     FeedbackTolerance tolerance, const QString& fallbackLanguage = {});

// Remembers its last answer: the capture screen asks on every refresh, mostly for an unchanged
// stitched result. One builder is shared by everything that shows the live take.
class LiveReviewTranscriptBuilder {
  public:
    explicit LiveReviewTranscriptBuilder(DetailPayloadReader reader) : reader_(std::move(reader)) {}

    // The stitched result is compared by identity: an equal but separately built result is
    // read again. `cursor` is how many script words the take has reached.
    DetailTranscript liveReviewTranscript(const std::shared_ptr<const TakeAnalysisFields>& result,
                                          const QString& languageCode, FeedbackTolerance tolerance,
                                          std::optional<int> cursor = {},
                                          std::optional<QString> expectedText = {});

  private:
    struct Key {
        // Held, not just its address, so a freed result's address cannot match a new one.
        std::shared_ptr<const TakeAnalysisFields> result;
        std::optional<QString> expectedText;
        std::optional<int> cursor;
        QString languageCode;
        FeedbackTolerance tolerance = FeedbackTolerance::balanced;
        bool operator==(const Key&) const = default;
    };

    DetailPayloadReader reader_;
    std::optional<Key> lastKey_;
    DetailTranscript last_;
};

// The text the live take is scored against: the first `cursor` words of the expected text
// while the take has not reached its end, else the whole trimmed text.
std::optional<QString> liveScoredScript(const std::optional<QString>& expectedText,
                                        std::optional<int> cursor);

// The final take JSON with the live take's "live_analysis" and, for a scripted take, the
// "live_final_comparison"; the final text unchanged (byte for byte) on any failure or when the
// live take has no analysis to carry.
std::string attachLiveFinalMetrics(const std::string& liveJson, const std::string& finalJson,
                                   const QString& languageCode, const DetailPayloadReader& reader);

}  // namespace tarvello::app
