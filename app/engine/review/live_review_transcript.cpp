/*
 * Turns a take, stored or still being recorded, into the detail transcript a review shows, by way
 * of one payload reader handed in by the caller. A stored take is parsed from its JSON and read
 * directly; a live one is first built into a payload scored against only the script reached so
 * far, and the answer is kept for the next identical request. Once a final analysis exists, the
 * live analysis is copied into its JSON, and for a scripted take both payloads are read again to
 * measure how far the scores moved. Failures on the stored and final paths are caught here, giving
 * an empty transcript or the untouched final text.
 */
#include "engine/review/live_review_transcript.hpp"

#include <chrono>
#include <cmath>

#include "data/prosody/scripts/script.hpp"
#include "engine/review/review_key_space.hpp"

namespace tarvello::app {
namespace {

using nlohmann::ordered_json;

std::optional<std::string> stdText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdString();
}

}  // namespace

DetailTranscript reviewedTakeTranscript(const Capture& take, const DetailPayloadReader& read,
                                        FeedbackTolerance tolerance, const QString& fallbackLanguage) {
    if (!read) return {};
    // Codes are trimmed before they are tested, so one made of blanks falls through to the next
    // choice just as a missing one does.
    QString language = take.l2Code ? QString::fromStdString(*take.l2Code).trimmed() : QString();
    if (language.isEmpty()) language = fallbackLanguage.trimmed();
    if (language.isEmpty()) language = QStringLiteral("en");
    std::optional<int> duration;
    // Seconds become whole milliseconds by rounding, so 2.3456 s is 2346 ms; a zero or negative
    // duration is passed on as unknown.
    if (take.durationS > 0) duration = static_cast<int>(std::llround(take.durationS * 1000.0));
    try {
        return read(ordered_json::parse(take.transcriptJson), duration, language, tolerance);
    } catch (const std::exception&) {
        return {};  // unreadable content is an empty review, never an error shown to the learner
    }
}

std::optional<int> reviewedTakeScore(const Capture& take, const DetailPayloadReader& read,
                                     FeedbackTolerance tolerance, const QString& fallbackLanguage) {
    const std::optional<int> stored =
        take.score ? std::optional<int>(static_cast<int>(*take.score)) : std::nullopt;
    return detailTranscriptPronunciationScore(reviewedTakeTranscript(take, read, tolerance, fallbackLanguage),
                                              stored);
}

// With four tokens, a cursor of 2 keeps the first two, joined by single spaces. A cursor of 4 or
// more, or one that is missing or not positive, gives the trimmed text with its inner spacing
// kept. Blank text comes back as it was given, so none stays none.
std::optional<QString> liveScoredScript(const std::optional<QString>& expectedText,
                                        std::optional<int> cursor) {
    const QString trimmed = expectedText ? expectedText->trimmed() : QString();
    if (trimmed.isEmpty()) return expectedText;
    if (!cursor || *cursor <= 0) return trimmed;
    const QStringList tokens = scriptWordTokens(trimmed);
    if (!tokens.isEmpty() && *cursor < tokens.size()) return tokens.mid(0, *cursor).join(QLatin1Char(' '));
    return trimmed;
}

DetailTranscript LiveReviewTranscriptBuilder::liveReviewTranscript(
    const std::shared_ptr<const TakeAnalysisFields>& result, const QString& languageCode,
    FeedbackTolerance tolerance, std::optional<int> cursor, std::optional<QString> expectedText) {
    if (!result || (result->words.empty() && result->phonemeAlignments.isEmpty())) return {};
    Key key{result, expectedText, cursor, languageCode, tolerance};
    if (lastKey_ && *lastKey_ == key) return last_;

    const std::int64_t durationMs = result->totalDurationMs;
    TranscriptPayloadOptions options;
    options.includeProsody = false;
    const ordered_json payload = buildTranscriptPayload(
        std::chrono::milliseconds(durationMs), stdText(liveScoredScript(expectedText, cursor)),
        languageCode.toStdString(), stdText(expectedText), *result, options);
    const std::optional<int> takeDuration = durationMs >= 1 ? std::optional(int(durationMs)) : std::nullopt;
    DetailTranscript transcript =
        reader_ ? reader_(payload, takeDuration, languageCode, tolerance) : DetailTranscript{};
    // The key is stored only after the reader has returned, so a reader that throws leaves the
    // earlier key still paired with its own answer.
    lastKey_ = std::move(key);
    last_ = std::move(transcript);
    return last_;
}

std::string attachLiveFinalMetrics(const std::string& liveJson, const std::string& finalJson,
                                   const QString& languageCode, const DetailPayloadReader& reader) {
    try {
        const ordered_json live = ordered_json::parse(liveJson);
        ordered_json final = ordered_json::parse(finalJson);
        if (!live.is_object() || !final.is_object()) return finalJson;
        const auto analysis = live.find("live_analysis");
        if (analysis == live.end() || !analysis->is_object()) return finalJson;
        // Copied before the comparison is tried, so an unscripted take still carries its live
        // analysis.
        final["live_analysis"] = *analysis;

        const auto expected = live.find("expected_text");
        if (expected != live.end() && expected->is_string() &&
            !QString::fromStdString(expected->get<std::string>()).trimmed().isEmpty() && reader) {
            const auto started = std::chrono::steady_clock::now();
            // Both sides are read with the same tolerance and no duration, so the differences come
            // from the two payloads and not from the settings.
            const DetailTranscript liveTranscript =
                reader(live, std::nullopt, languageCode, FeedbackTolerance::balanced);
            const DetailTranscript finalTranscript =
                reader(final, std::nullopt, languageCode, FeedbackTolerance::balanced);
            ordered_json comparison = compareLiveFinal(liveTranscript, finalTranscript);
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
            comparison["comparison_ms"] = double(micros) / 1000.0;
            final["live_final_comparison"] = std::move(comparison);
        }
        return final.dump();
    } catch (...) {
        // A reader that throws, or text that is not JSON, leaves the final take as it was.
        return finalJson;
    }
}

}  // namespace tarvello::app
