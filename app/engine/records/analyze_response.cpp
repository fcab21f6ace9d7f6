/*
 * Turns an engine analysis result from JSON into typed records, writes those records back out, and
 * derives per-phoneme timing rows. Both fromEngineJson overloads go through AnalyzeResponse::read,
 * which checks the typed fields and keeps the loosely shaped members as raw JSON. Input is flat,
 * with the transcript's keys at the top level, while toJson nests them under "transcript". The raw
 * "gop_scores" member is interpreted only later, by phonemeAlignmentsFromAnalyze, together with
 * the frame rate stored beside it. Reading the typed record is strict and throws, whereas building
 * rows from scores skips entries of the wrong shape.
 */
#include "engine/records/analyze_response.hpp"

#include <cmath>
#include <limits>

#include "data/prosody/records/json_reading.hpp"
#include "engine/takes/stored_timeline.hpp"

namespace tarvello::app {

namespace {

QString requiredText(const nlohmann::json& object, const char* key) {
    std::optional<QString> text = readText(object, key);
    if (!text) throw JsonTypeError(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    return *text;
}

// The test is whether the optional holds a value, not whether the number is nonzero, so an index
// or distance of 0 passes.
int requiredInt(const nlohmann::json& object, const char* key) {
    std::optional<int> number = readTruncatedInt(object, key);
    if (!number) throw JsonTypeError(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    return *number;
}

// An absent list becomes an empty one, so the two can't be told apart afterwards; numberList keeps
// that difference. One element that isn't a string rejects the whole list.
QStringList textList(const nlohmann::json& object, const char* key) {
    QStringList out;
    if (const nlohmann::json* list = readList(object, key)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const nlohmann::json& element : *list) {
            if (!element.is_string())
                throw JsonTypeError(QStringLiteral("\"%1\" must hold texts").arg(QLatin1String(key)));
            out.append(QString::fromStdString(element.get_ref<const std::string&>()));
        }
    }
    return out;
}

// Absent and empty stay distinct: nullopt makes toJson leave the key out, while an empty list is
// written as []. Integer elements are accepted and widened to double, but a null element throws.
std::optional<QList<double>> numberList(const nlohmann::json& object, const char* key) {
    const nlohmann::json* list = readList(object, key);
    if (list == nullptr) return std::nullopt;
    QList<double> out;
    out.reserve(static_cast<qsizetype>(list->size()));
    for (const nlohmann::json& element : *list) {
        if (!element.is_number())
            throw JsonTypeError(QStringLiteral("\"%1\" must hold numbers").arg(QLatin1String(key)));
        out.append(element.get<double>());
    }
    return out;
}

// `owned` is the same object when the caller gave it away: its members are moved, not copied.
std::optional<nlohmann::json> untyped(const nlohmann::json& object, nlohmann::json* owned, const char* key) {
    // The lookup goes through the const reference, so a missing key is never inserted. By the time
    // operator[] runs on the owned object the key is known to exist, so it doesn't insert either.
    // A moved-out member stays in the source as null, which means each key should be taken only
    // once.
    const nlohmann::json* value = jsonMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (owned != nullptr) return std::move((*owned)[key]);
    return *value;
}

// Row can't be deduced and must be named by the caller; the reader is deduced. Whatever the reader
// throws for one element passes straight through, so a single bad row fails the whole result.
template <typename Row, typename Read>
QList<Row> objectList(const nlohmann::json& object, const char* key, Read read) {
    QList<Row> out;
    if (const nlohmann::json* list = readList(object, key)) {
        for (const nlohmann::json& element : *list) {
            if (!element.is_object())
                throw JsonTypeError(QStringLiteral("\"%1\" must hold objects").arg(QLatin1String(key)));
            out.append(read(element));
        }
    }
    return out;
}

nlohmann::ordered_json textArray(const QStringList& texts) {
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // value would stay null when nothing is pushed.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString& text : texts) out.push_back(text.toStdString());
    return out;
}

// Multiplying as double avoids int overflow: frame 3000000 gives 3e9 before the division. Halves
// round away from zero; at 30 Hz, frame 10 gives 333 and frame 20 gives 667. The rate must not be
// 0, which the caller's check ensures.
int frameToMs(int frame, double rateHz) {
    const double ms = std::round(static_cast<double>(frame) * 1000.0 / rateHz);
    // Converting a double outside int's range is undefined, so results are clamped first. A very
    // small rate can push the quotient to infinity, which ends up at the limit. The negated
    // comparison also catches NaN, which would pass a plain >= test.
    if (!(ms < static_cast<double>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    if (!(ms > static_cast<double>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    return static_cast<int>(ms);
}

// The transcript's keys stand in the engine's result object beside the text chosen.
Transcript transcriptFrom(const nlohmann::json& object, const char* textKey) {
    Transcript transcript;
    transcript.text = requiredText(object, textKey);
    transcript.actualIpa = requiredText(object, "actual_ipa");
    transcript.expectedIpa = requiredText(object, "expected_ipa");
    transcript.expectedWordIpas = textList(object, "expected_word_ipas");
    transcript.actualWordIpas = textList(object, "actual_word_ipas");
    return transcript;
}

}  // namespace

// Reads the shape that Transcript::toJson writes, where the text is under "text".
Transcript Transcript::fromJson(const nlohmann::json& object) {
    return transcriptFrom(object, "text");
}

nlohmann::ordered_json Transcript::toJson() const {
    // ordered_json keeps insertion order, so the order of these assignments is the order of keys
    // in the output.
    nlohmann::ordered_json out;
    out["text"] = text.toStdString();
    out["actual_ipa"] = actualIpa.toStdString();
    out["expected_ipa"] = expectedIpa.toStdString();
    out["expected_word_ipas"] = textArray(expectedWordIpas);
    out["actual_word_ipas"] = textArray(actualWordIpas);
    return out;
}

AccentMarker accentMarkerFromJson(const nlohmann::json& object) {
    AccentMarker marker;
    marker.wordIndex = requiredInt(object, "word_index");
    marker.word = requiredText(object, "word").toStdString();
    marker.actualIpa = requiredText(object, "actual_ipa").toStdString();
    marker.expectedIpa = requiredText(object, "expected_ipa").toStdString();
    marker.editDistance = requiredInt(object, "edit_distance");
    return marker;
}

nlohmann::ordered_json toJson(const AccentMarker& marker) {
    nlohmann::ordered_json out;
    out["word_index"] = marker.wordIndex;
    out["word"] = marker.word;
    out["actual_ipa"] = marker.actualIpa;
    out["expected_ipa"] = marker.expectedIpa;
    out["edit_distance"] = marker.editDistance;
    return out;
}

GrammarError GrammarError::fromJson(const nlohmann::json& object) {
    // The values are matched to members by position and are all QString, so the compiler wouldn't
    // notice a changed order. Braced initialisation evaluates left to right, so the first missing
    // key in this order is the one reported.
    return GrammarError{requiredText(object, "span"), requiredText(object, "original"),
                        requiredText(object, "corrected"), requiredText(object, "severity"),
                        requiredText(object, "explanation")};
}

nlohmann::ordered_json GrammarError::toJson() const {
    nlohmann::ordered_json out;
    out["span"] = span.toStdString();
    out["original"] = original.toStdString();
    out["corrected"] = corrected.toStdString();
    out["severity"] = severity.toStdString();
    out["explanation"] = explanation.toStdString();
    return out;
}

AnalyzeResponse AnalyzeResponse::fromEngineJson(const nlohmann::json& object, bool preferRecognized) {
    return read(object, nullptr, preferRecognized);
}

AnalyzeResponse AnalyzeResponse::fromEngineJson(nlohmann::json&& object, bool preferRecognized) {
    // Inside the function the named parameter is an lvalue, so it serves both as the const view to
    // read from and as the object to move out of.
    return read(object, &object, preferRecognized);
}

AnalyzeResponse AnalyzeResponse::read(const nlohmann::json& object, nlohmann::json* owned,
                                      bool preferRecognized) {
    if (!object.is_object()) throw JsonTypeError(QStringLiteral("an analysis result must be an object"));
    // Only the text depends on this choice; the IPA strings and word lists come from the same keys
    // either way. Once the recognized key is chosen there is no falling back to "transcript".
    const char* textKey = "transcript";
    if (preferRecognized && jsonMember(object, "recognized_transcript") != nullptr)
        textKey = "recognized_transcript";

    AnalyzeResponse response;
    response.transcript = transcriptFrom(object, textKey);
    response.accentMarkers = objectList<AccentMarker>(object, "accent_markers", accentMarkerFromJson);
    response.grammarErrors = objectList<GrammarError>(object, "grammar_errors", GrammarError::fromJson);
    // A missing count is stored as 0 and toJson then writes it as 0, unlike the optional fields
    // below, which stay absent.
    response.stableWordCount = readTruncatedInt(object, "stable_word_count").value_or(0);
    response.preprocessingVersion = readText(object, "preprocessing_version");
    response.phonemeFrameRateHz = readNumber(object, "phoneme_frame_rate_hz");
    response.rmsHopMs = readTruncatedInt(object, "rms_hop_ms");
    response.rmsWindowMs = readTruncatedInt(object, "rms_window_ms");
    response.f0HopMs = readTruncatedInt(object, "f0_hop_ms");
    response.rmsContour = numberList(object, "rms_contour");
    response.f0Contour = numberList(object, "f0_contour");
    // The moves come after all the typed reads, so a missing required key or a bad list throws
    // while the caller's object is still intact.
    response.gopScores = untyped(object, owned, "gop_scores");
    response.utteranceGop = untyped(object, owned, "utterance_gop");
    response.phonemeDebug = untyped(object, owned, "phoneme_debug");
    response.recordingQuality = untyped(object, owned, "recording_quality");
    response.reviewTimeline = untyped(object, owned, "review_timeline");
    response.heard = untyped(object, owned, "heard");
    response.analysisTrace = untyped(object, owned, "analysis_trace");
    return response;
}

nlohmann::ordered_json AnalyzeResponse::toJson() const {
    nlohmann::ordered_json out;
    out["transcript"] = transcript.toJson();
    nlohmann::ordered_json markers = nlohmann::ordered_json::array();
    // The qualification is needed because the member toJson hides the namespace-level overload
    // inside this class.
    for (const AccentMarker& marker : accentMarkers) markers.push_back(app::toJson(marker));
    out["accent_markers"] = std::move(markers);
    nlohmann::ordered_json grammar = nlohmann::ordered_json::array();
    for (const GrammarError& error : grammarErrors) grammar.push_back(error.toJson());
    out["grammar_errors"] = std::move(grammar);
    out["stable_word_count"] = stableWordCount;
    // Tests whether the optional is filled, so a held 0 or JSON null is still written. Objects
    // inside the raw members come out with sorted keys, since plain nlohmann::json stores them
    // that way.
    const auto put = [&out](const char* key, const auto& value) {
        if (value) out[key] = *value;
    };
    const auto putList = [&out](const char* key, const std::optional<QList<double>>& values) {
        if (!values) return;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (double v : *values) list.push_back(v);
        out[key] = std::move(list);
    };
    put("gop_scores", gopScores);
    put("utterance_gop", utteranceGop);
    put("phoneme_debug", phonemeDebug);
    put("recording_quality", recordingQuality);
    if (preprocessingVersion) out["preprocessing_version"] = preprocessingVersion->toStdString();
    put("phoneme_frame_rate_hz", phonemeFrameRateHz);
    putList("rms_contour", rmsContour);
    put("rms_hop_ms", rmsHopMs);
    put("rms_window_ms", rmsWindowMs);
    putList("f0_contour", f0Contour);
    put("f0_hop_ms", f0HopMs);
    put("review_timeline", reviewTimeline);
    put("heard", heard);
    put("analysis_trace", analysisTrace);
    return out;
}

QList<PhonemeAlignment> phonemeAlignmentsFromAnalyze(const AnalyzeResponse& response) {
    QList<PhonemeAlignment> rows;
    // Without a score array there are no rows, which is not treated as an error.
    if (!response.gopScores || !response.gopScores->is_array()) return rows;
    const double rate = response.phonemeFrameRateHz.value_or(0.0);
    const bool timed = rate > 0.0;  // false for NaN too
    for (const nlohmann::json& word : *response.gopScores) {
        if (!word.is_object()) continue;
        // The -1 default sends a missing index down the same path as a negative one: the word is
        // skipped with all its phonemes, so every row has an index of at least 0.
        const int wordIndex = readTruncatedInt(word, "word_index").value_or(-1);
        if (wordIndex < 0) continue;
        const auto phonemes = word.find("phonemes");
        if (phonemes == word.end() || !phonemes->is_array()) continue;
        for (const nlohmann::json& phoneme : *phonemes) {
            if (!phoneme.is_object()) continue;
            PhonemeAlignment row;
            row.wordIndex = wordIndex;
            row.ipa = readText(phoneme, "ipa").value_or(QString());
            const int frameStart = readTruncatedInt(phoneme, "frame_start").value_or(0);
            const int frameEnd = readTruncatedInt(phoneme, "frame_end").value_or(0);
            // At 50 Hz, frames 12 to 19 become 240 to 380 ms. Without a usable rate the row is
            // still kept for its score and label, with both times 0.
            row.startMs = timed ? frameToMs(frameStart, rate) : 0;
            row.endMs = timed ? frameToMs(frameEnd, rate) : 0;
            row.score = readTruncatedInt(phoneme, "score_0_100");
            // A phoneme counts as scoreable unless the engine says otherwise, while score, reason
            // and label remain optional so that absence stays visible.
            row.scoreable = readBool(phoneme, "scoreable").value_or(true);
            row.reason = readText(phoneme, "reason");
            row.label = readText(phoneme, "label");
            rows.append(std::move(row));
        }
    }
    return rows;
}

QList<PhonemeAlignment> phonemeAlignmentsFromReviewTimeline(const std::optional<ReviewTimeline>& timeline) {
    QList<PhonemeAlignment> rows;
    if (!timeline) return rows;
    rows.reserve(timeline->phonemes.size());
    for (const ReviewTimelinePhoneme& p : timeline->phonemes) {
        // Times here are already in milliseconds, so no frame rate is involved. Values are matched
        // by position, and startMs and endMs could be swapped without a compile error.
        rows.append(PhonemeAlignment{p.wordIndex, p.ipa, p.startMs, p.endMs, p.score, p.scoreable, p.reason,
                                     p.label});
    }
    return rows;
}

QList<PhonemeAlignment> phonemeAlignmentsFromPersistedJson(const nlohmann::json& transcriptJson) {
    // A value that isn't an object, or one without the key, gives an empty list; the content of
    // the list itself is left to phonemeAlignmentsFromPersistedList.
    if (!transcriptJson.is_object()) return {};
    const auto found = transcriptJson.find("phoneme_alignments");
    if (found == transcriptJson.end()) return {};
    return phonemeAlignmentsFromPersistedList(*found);
}

}  // namespace tarvello::app
