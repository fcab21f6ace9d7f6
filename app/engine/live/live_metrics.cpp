/*
 * Collects running totals, peaks and two time histograms, and turns them into one JSON object on
 * request. Dispatches, outcomes, engine answers and merges each enter through their own method and
 * touch separate counters, so the calls need no fixed order. Values read from an answer's debug
 * JSON are checked for type and range first, so a missing or mistyped field is skipped or counted
 * as 0. The resident memory reader at the end stands apart and keeps no state.
 */
#include "engine/live/live_metrics.hpp"

#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cmath>

namespace tarvello::app {

void LiveHistogram::add(double value) {
    if (!std::isfinite(value) || value < 0.0) return;
    int index = kBins - 1;
    for (int i = 0; i < kBounds; ++i) {
        // Upper bounds are inclusive: 0.25 falls in bin 0 and 0.3 in bin 1, whose bound is 0.5. A
        // value above the last bound, 65536, keeps the preset overflow index.
        if (bound(i) >= value) {
            index = i;
            break;
        }
    }
    ++bins_[static_cast<size_t>(index)];
    ++count_;
    sum_ += value;
    max_ = std::max(max_, value);
}

// Walks the bins until they hold ceil(count · q) values. For 1, 2, 3 and 100 the median needs 2
// values and gives 2; q = 0.95 needs 4 and gives 128, the bound of the bin holding 100, so the
// result can lie above the true maximum.
std::optional<double> LiveHistogram::percentile(double q) const {
    if (count_ == 0) return std::nullopt;
    const auto target = static_cast<int>(std::ceil(count_ * q));
    int seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += bins_[static_cast<size_t>(i)];
        if (seen >= target) return i < kBounds ? bound(i) : max_;
    }
    return max_;
}

namespace {
nlohmann::ordered_json orNull(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}
}  // namespace

// "bins" has one entry more than "bounds"; the last one is the overflow bin. The percentiles are
// null while the histogram is empty.
nlohmann::ordered_json LiveHistogram::toJson() const {
    nlohmann::ordered_json bounds = nlohmann::ordered_json::array();
    for (int i = 0; i < kBounds; ++i) bounds.push_back(bound(i));
    return {{"count", count_},
            {"sum", sum_},
            {"max", max_},
            {"p50_upper", orNull(percentile(0.5))},
            {"p95_upper", orNull(percentile(0.95))},
            {"bounds", std::move(bounds)},
            {"bins", bins_}};
}

void LiveAnalysisMetrics::dispatch(bool skipped, int audioMs, int inFlight) {
    if (skipped) {
        ++skippedDispatch_;
    } else {
        ++sent_;
        audioMsSent_ += audioMs;
    }
    // Skipped dispatches raise the peak too, though their audio is not added to the sent total.
    maxPending_ = std::max(maxPending_, inFlight);
}

void LiveAnalysisMetrics::timing(const QString& outcome, std::int64_t latencyMs) {
    const std::string key = outcome.toStdString();
    // value() throws on JSON that is not an object, which is why the field starts as an empty
    // object and not as null.
    outcomes_[key] = outcomes_.value(key, 0) + 1;
    // Other outcomes are counted but leave no latency, so the percentiles describe stitched
    // answers alone.
    if (outcome == QLatin1String("stitched")) latency_.add(static_cast<double>(latencyMs));
}

int LiveAnalysisMetrics::outcomeCount(const QString& outcome) const {
    return outcomes_.value(outcome.toStdString(), 0);
}

namespace {
// A finite number ≥ 0, truncated; 0 for anything else.
std::int64_t countOf(const nlohmann::json& debug, const char* key) {
    const auto it = debug.find(key);
    if (it == debug.end() || !it->is_number()) return 0;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < 0.0) return 0;
    return static_cast<std::int64_t>(value);
}
}  // namespace

void LiveAnalysisMetrics::response(const nlohmann::json* phonemeDebug, std::int64_t residentBytes) {
    // Done before the early return, so memory is recorded even for an answer without debug data.
    peakRssBytes_ = std::max(peakRssBytes_, residentBytes);
    if (!phonemeDebug || !phonemeDebug->is_object()) return;
    const nlohmann::json& debug = *phonemeDebug;
    ++nativeResponses_;
    if (const auto key = debug.find("calibration_model_key"); key != debug.end() && key->is_string()) {
        const QString text = QString::fromStdString(key->get<std::string>());
        // The latest key of at most 128 UTF-16 units wins; a longer one leaves the earlier key in
        // place.
        if (text.size() <= 128) modelKey_ = text;
    }
    if (countOf(debug, "live_revision_version") == 1) ++revisionResponses_;
    inputFrames_ += countOf(debug, "live_input_frames");
    alignmentFrames_ += countOf(debug, "live_alignment_frames");
    reusedFrames_ += countOf(debug, "live_reused_frames");
    // Cached frames are a level and not an amount of work, so the peak is kept where the lines
    // above add up.
    peakCachedFrames_ = std::max(peakCachedFrames_, countOf(debug, "live_cached_frames"));
    if (const auto c = debug.find("script_confidence"); c != debug.end() && c->is_number()) {
        const double confidence = c->get<double>();
        if (std::isfinite(confidence) && confidence < 0.15) ++untrustedChunks_;
    }
    if (const auto t = debug.find("live_timing_ms"); t != debug.end() && t->is_object()) {
        for (const char* stage : {"phoneme", "alignment", "total"}) {
            const auto v = t->find(stage);
            if (v == t->end() || !v->is_number()) continue;
            const double ms = v->get<double>();
            if (!std::isfinite(ms) || ms < 0.0) continue;
            // The 0.0 default makes value() return a double; an integer default would cut the
            // fraction off the running sum. A stage gets its key with its first usable time.
            stageSums_[stage] = stageSums_.value(stage, 0.0) + ms;
        }
    }
}

// Compares the scores of words in the half-open range firstIndex to endIndex before and after a
// merge. A word found in only one of the maps is not a revisit and is left out; the merge time is
// recorded even when the range is empty.
void LiveAnalysisMetrics::merge(const WordScoreMap& before, const WordScoreMap& after, int firstIndex,
                                int endIndex, double stitchMs) {
    merge_.add(stitchMs);
    for (int i = firstIndex; i < endIndex; ++i) {
        const auto was = before.find(i);
        const auto now = after.find(i);
        if (was == before.end() || now == after.end()) continue;
        ++revisitedWords_;
        if (was->second == now->second) continue;
        ++changedScores_;
        // A direction needs two scores: 70 to 80 counts as changed and up, while none to 75 counts
        // as changed only. The changed total can therefore exceed up plus down.
        if (was->second && now->second) {
            if (*now->second > *was->second) ++scoreUp_;
            if (*now->second < *was->second) ++scoreDown_;
        }
    }
}

nlohmann::ordered_json LiveAnalysisMetrics::snapshot(const QString& languageCode, bool scriptMode,
                                                     const QString& session) const {
    return {{"schema_version", 1},
            {"scope", "stream_segment"},
            {"script_mode", scriptMode},
            {"language", languageCode.toStdString()},
            {"platform", "linux"},
            {"model_key",
             modelKey_ ? nlohmann::ordered_json(modelKey_->toStdString()) : nlohmann::ordered_json()},
            {"policy", "bounded-native-v1"},
            {"session", session.toStdString()},
            {"sent", sent_},
            {"skipped_dispatch", skippedDispatch_},
            {"audio_ms_sent", audioMsSent_},
            {"max_pending", maxPending_},
            {"outcomes", outcomes_},
            {"response_latency_ms", latency_.toJson()},
            {"merge_ms", merge_.toJson()},
            {"native_responses", nativeResponses_},
            {"revision_responses", revisionResponses_},
            {"native_stage_sum_ms", stageSums_},
            {"input_frames", inputFrames_},
            {"alignment_frames", alignmentFrames_},
            {"reused_frames", reusedFrames_},
            {"peak_cached_frames", peakCachedFrames_},
            {"revisited_words", revisitedWords_},
            {"changed_acoustic_scores", changedScores_},
            {"score_up", scoreUp_},
            {"score_down", scoreDown_},
            {"untrusted_chunks", untrustedChunks_},
            {"peak_app_rss_bytes", peakRssBytes_}};
}

std::int64_t currentResidentMemoryBytes() {
    // The second field of statm is the resident set in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2) return 0;
    // statm counts pages, so 5000 resident pages of 4096 bytes give 20480000. Text that is no
    // number converts to 0.
    return fields[1].toLongLong() * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace tarvello::app
