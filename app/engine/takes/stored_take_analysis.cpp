/*
 * Turns the fields of one analysed take into an ordered JSON object, and that object into the text
 * a take keeps. buildTranscriptJson packs its arguments into options, calls buildTranscriptPayload
 * and dumps the result. The payload builder first works out prosody and spoken stress, then adds
 * keys one by one; ordered_json keeps insertion order, so the order of the statements is the order
 * of the stored keys. Absent values mostly leave their key out instead of writing null. The two
 * public helpers interpret single values: a quality object, and a marker read back from a word's
 * list.
 */
#include "engine/takes/stored_take_analysis.hpp"

#include <QString>
#include <QStringList>

#include <algorithm>

#include "data/language_registry.hpp"
#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/stress/stress_detection.hpp"

namespace tarvello::app {
namespace {

using nlohmann::ordered_json;

// Text that is empty or all whitespace counts as none, so the caller leaves its key out: "  hi "
// gives "hi", "   " gives none.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = QString::fromStdString(*text).trimmed().toStdString();
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<QString> qtext(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

// Null stands both for an index past the end and for an empty entry, so the IPA lists may be
// shorter than the word list. The pointer refers into `list` and is good only while that list
// lives unchanged.
const std::string* entryAt(const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() && !list[i].empty() ? &list[i] : nullptr;
}

// Builds the entry of heard word `i`. `i` must be below r.words.size(); that also means there is
// at least one word, so the `size() - 1` below cannot wrap around.
ordered_json wordObject(const TakeAnalysisFields& r, std::size_t i, const QMap<int, int>& spokenStress) {
    ordered_json w;
    w["text"] = r.words[i];
    if (const auto* e = entryAt(r.expectedWordIpas, i)) w["expected_ipa"] = *e;
    if (const auto* a = entryAt(r.actualWordIpas, i)) w["actual_ipa"] = *a;
    const int index = static_cast<int>(i);
    if (spokenStress.contains(index)) w["actual_stress_ortho_index"] = spokenStress.value(index);
    // A marker belongs to the script's word of its index, which need not be the heard word it is
    // filed under (a word left out or added shifts them): it keeps that word's index and text. One
    // past the heard words is filed under the last, so none is lost.
    const std::size_t last = r.words.size() - 1;
    ordered_json accents = ordered_json::array();
    for (const engine::AccentMarker& m : r.accentMarkers) {
        // With three heard words `last` is 2: a marker of index 5 goes to word 2, one of index -1
        // to word 0. The sign is tested before the cast, because -1 as size_t is a huge number and
        // would land on the last word instead.
        const std::size_t at = m.wordIndex < 0 ? 0 : std::min(static_cast<std::size_t>(m.wordIndex), last);
        if (at != i) continue;
        // Stores the marker's own index, not the clamped `at`. A marker of index 5 filed under
        // word 2 keeps 5, which is how storedMarkerAtItsIndex can later tell that it was moved.
        ordered_json marker{{"expected_ipa", m.expectedIpa},
                            {"actual_ipa", m.actualIpa},
                            {"edit_distance", m.editDistance},
                            {"word_index", m.wordIndex}};
        if (!m.word.empty()) marker["word"] = m.word;
        accents.push_back(std::move(marker));
    }
    w["accent_markers"] = std::move(accents);
    // Unlike accent markers, stress markers are not clamped: one whose index matches no heard word
    // appears in no word entry, only in the payload's top-level "stress_markers".
    ordered_json stress = ordered_json::array();
    for (const StressMarker& m : r.stressMarkers)
        if (m.wordIndex == index) stress.push_back(m.toJson());
    w["stress_markers"] = std::move(stress);
    return w;
}

// Keeps order and length, so a value's position times the hop still gives its time. A NaN or
// infinite value becomes null once the JSON is dumped.
ordered_json numbers(const QList<double>& values) {
    ordered_json out = ordered_json::array();
    for (double v : values) out.push_back(v);
    return out;
}

}  // namespace

// A marker that is no object, or has no numeric "word_index", gives nothing to compare and counts
// as being in place.
bool storedMarkerAtItsIndex(const nlohmann::json& marker, std::size_t position) {
    if (!marker.is_object()) return true;
    const auto index = marker.find("word_index");
    if (index == marker.end() || !index->is_number()) return true;
    // Compared as doubles, so a stored 2 and 2.0 both match position 2, while 2.5 matches no
    // position.
    return index->get<double>() == static_cast<double>(position);
}

std::optional<std::string> recordingQualityLabel(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto quality = value.find("quality");
    if (quality == value.end() || !quality->is_string()) return std::nullopt;
    const std::string text = quality->get<std::string>();
    // Only the comparison ignores case; the label is returned as it was written, so "Good" stays
    // "Good".
    if (QString::fromStdString(text).toLower() != QLatin1String("poor")) return text;
    const auto reason = value.find("reason");
    const QString why = reason != value.end() && reason->is_string()
                            ? QString::fromStdString(reason->get<std::string>()).toLower()
                            : QString();
    // {"quality": "poor", "reason": "too_quiet"} gives "fair". With another reason, or a missing
    // or non-text one, `why` matches neither name and the label stays as it was.
    if (why == QLatin1String("too_quiet") || why == QLatin1String("low_level")) return std::string("fair");
    return text;
}

ordered_json buildTranscriptPayload(std::chrono::milliseconds takeDuration,
                                    const std::optional<std::string>& expectedText,
                                    const std::string& languageCode,
                                    const std::optional<std::string>& originalExpectedText,
                                    const TakeAnalysisFields& r, const TranscriptPayloadOptions& o) {
    const auto expected = trimmedOrNone(expectedText);
    const auto originalExpected = trimmedOrNone(originalExpectedText);
    const QString language = QString::fromStdString(languageCode);

    std::optional<ProsodyAnalysis> prosody;
    if (o.includeProsody) {
        // The length for prosody comes from the audio if known, else from the alignment, else from
        // the take's clock. With no audio length, a total of 0 and a take of 4200 ms, prosody gets
        // 4200. A given audio length is used as it is, even 0.
        std::int64_t durationMs = o.audioDuration ? o.audioDuration->count() : r.totalDurationMs;
        if (!o.audioDuration && durationMs < 1) durationMs = takeDuration.count();
        std::optional<QString> label;
        // Prosody gets the softened label, so a take that is merely quiet is not treated as poor.
        // The quality object itself gets no key of its own in the payload.
        if (r.recordingQuality) label = qtext(recordingQualityLabel(*r.recordingQuality));
        std::optional<IntonationIntent> intent;
        if (o.intonationIntent)
            intent = intonationIntentFromWire(QString::fromStdString(*o.intonationIntent));
        prosody = analyzeProsody(static_cast<int>(durationMs), r.f0Contour, r.f0HopMs,
                                 LanguageRegistry::familyForCode(language), intent, label);
    }

    QStringList words;
    for (const std::string& w : r.words) words.append(QString::fromStdString(w));
    // Worked out once for the whole take, as it needs all alignments and the loudness contour
    // together; wordObject then looks up its own word index in the map.
    const QMap<int, int> spokenStress =
        inferSpokenStressOrthoIndexes(language, r.phonemeAlignments, r.rmsContour, r.rmsHopMs, words);

    ordered_json out;
    ordered_json wordObjects = ordered_json::array();
    // With no heard words the loop never calls wordObject, and "words" is written as an empty
    // array, not left out.
    for (std::size_t i = 0; i < r.words.size(); ++i) wordObjects.push_back(wordObject(r, i, spokenStress));
    out["words"] = std::move(wordObjects);
    if (const auto stamp = trimmedOrNone(o.targetNotationStamp)) out["target_notation_stamp"] = *stamp;
    // The exception to leaving keys out: a take without a score stores an explicit null.
    out["overall_score"] = r.overallScore ? ordered_json(*r.overallScore) : ordered_json(nullptr);
    out["stable_word_count"] = r.stableWordCount;
    if (expected) out["expected_text"] = *expected;
    if (originalExpected) out["original_expected_text"] = *originalExpected;
    if (r.liveAnalysisMetrics) out["live_analysis"] = *r.liveAnalysisMetrics;
    out["elapsed_ms"] = takeDuration.count();
    if (o.audioDuration) out["audio_duration_ms"] = o.audioDuration->count();
    if (r.totalDurationMs > 0) out["alignment_duration_ms"] = r.totalDurationMs;
    if (!r.phonemeAlignments.isEmpty())
        out["phoneme_alignments"] = phonemeAlignmentsToPersistedJson(r.phonemeAlignments);
    if (r.reviewTimeline) out["review_timeline"] = toJson(*r.reviewTimeline);
    if (r.heard) out["heard"] = *r.heard;
    if (!r.analysisTraces.empty()) out["analysis_traces"] = r.analysisTraces;
    // The full list, repeated beside the per-word lists, so markers that match no heard word are
    // kept too.
    if (!r.stressMarkers.isEmpty()) {
        ordered_json markers = ordered_json::array();
        for (const StressMarker& m : r.stressMarkers) markers.push_back(m.toJson());
        out["stress_markers"] = std::move(markers);
    }
    if (!r.rmsContour.isEmpty()) out["rms_contour"] = numbers(r.rmsContour);
    if (r.rmsHopMs > 0) out["rms_hop_ms"] = r.rmsHopMs;
    if (!r.f0Contour.isEmpty()) out["f0_contour"] = numbers(r.f0Contour);
    if (r.f0HopMs > 0) out["f0_hop_ms"] = r.f0HopMs;
    if (r.hesitationRatio) out["hesitation_ratio"] = *r.hesitationRatio;
    if (prosody) out["prosody"] = prosody->toJson();
    if (o.toneAnalysis) out["tone_analysis"] = *o.toneAnalysis;
    // Written only when true; a missing key stands for false.
    if (o.refined) out["refined"] = true;
    // Null, {} and [] all count as empty and leave the key out.
    if (o.engineDebug && !o.engineDebug->empty()) out["engine_debug"] = *o.engineDebug;
    return out;
}

std::string buildTranscriptJson(
    std::optional<std::chrono::milliseconds> audioDuration, std::chrono::milliseconds takeDuration,
    const std::optional<std::string>& expectedText, const std::optional<std::string>& intonationIntent,
    const std::string& languageCode, const std::optional<std::string>& originalExpectedText,
    const TakeAnalysisFields& result, const std::optional<ordered_json>& toneAnalysis,
    const std::optional<ordered_json>& engineDebug, bool refined,
    const std::optional<std::string>& targetNotationStamp) {
    // includeProsody is not set here, so it keeps its default of true and the stored text has
    // prosody.
    TranscriptPayloadOptions options;
    options.audioDuration = audioDuration;
    options.engineDebug = engineDebug;
    options.intonationIntent = intonationIntent;
    options.refined = refined;
    options.targetNotationStamp = targetNotationStamp;
    options.toneAnalysis = toneAnalysis;
    return buildTranscriptPayload(takeDuration, expectedText, languageCode, originalExpectedText, result,
                                  options)
        .dump();
}

}  // namespace tarvello::app
