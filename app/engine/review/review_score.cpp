/*
 * Scores one take from its detail transcript and an optional sentence prosody analysis, under a
 * given policy. Each metric has its own function that fills a Measure with a raw score, a coverage
 * share, a reason and evidence, and trace then sets that against the metric's policy to settle the
 * status. deriveReviewScore runs the metrics in kReviewMetricIds order first, because the overall
 * score and the pillars are both weighted means over the finished traces. Scores stay unrounded in
 * the traces and are rounded in the final means and in toJson.
 */
#include "engine/review/review_score.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {

using json = nlohmann::ordered_json;

// What one metric measured, before the policy decides its status.
struct Measure {
    // Set from the metric's own conditions, such as enough coverage; whether the policy wants the
    // metric at all is decided later in trace.
    bool available = false;
    // Can hold a value while available is false, for instance when coverage is too low. It is then
    // still reported but does not count.
    std::optional<double> score;
    // Share of the candidates that could be measured. It may pass 1 here, when wordScores is
    // longer than words, so trace clamps it.
    double coverage = 0;
    std::string reason;
    json evidence = json::object();
    std::vector<json> items;
    // The meaning depends on the metric: scored words for pronunciation, omitted script words for
    // reading accuracy, the word before each measured comma, and compared words for stress.
    std::vector<int> wordIndices;
    std::vector<int> sentenceIndices;
};

// Floor for a denominator: an empty transcript gives a coverage of 0 / 1 = 0 instead of 0 / 0,
// which would be NaN.
double guard(double x) {
    return std::max(1.0, x);
}
// Halves go up towards positive infinity, so 72.5 gives 73 and -72.5 gives -72.
int halfUp(double v) {
    return int(std::floor(v + 0.5));
}

json optionalJson(const std::optional<int>& v) {
    return v ? json(*v) : json(nullptr);
}

// The per-word lists may be shorter than the word list; a slot past the end reads the same as an
// empty one.
template <typename T>
std::optional<T> at(const std::vector<std::optional<T>>& list, std::size_t i) {
    return i < list.size() ? list[i] : std::nullopt;
}

// Empty entries become null instead of being dropped, so positions in the array still equal word
// indexes.
json indexList(const OptionalIndexes& list) {
    json out = json::array();
    for (const auto& v : list) out.push_back(optionalJson(v));
    return out;
}

// The score comes from detailTranscriptPronunciationScore, while coverage is counted here from the
// words that have a score. If that function returns a score although no word has one, coverage is
// 0 and the metric is available only under a minCoverage of 0.
Measure pronunciation(const DetailTranscript& t, std::optional<int> fallback, const ReviewMetricPolicy& p) {
    Measure m;
    const std::size_t n = std::size_t(t.words.size());
    std::map<int, int> phonemes;
    // Phonemes per word, used for the weight shown in the items; the score above them is not
    // computed from this map. Alignments with a negative index belong to no word and are skipped.
    for (const auto& a : t.phonemeAlignments)
        if (a.wordIndex >= 0) ++phonemes[a.wordIndex];
    for (std::size_t i = 0; i < t.wordScores.size(); ++i)
        if (t.wordScores[i]) m.wordIndices.push_back(int(i));
    const double s = double(m.wordIndices.size());
    if (const auto score = detailTranscriptPronunciationScore(t, fallback)) m.score = double(*score);
    // With 8 of 10 words scored, coverage is 0.8.
    m.coverage = s / guard(double(n));
    m.available = m.score && m.coverage >= p.minCoverage;
    // Tested in this order so that a missing score is reported before low coverage.
    m.reason = !m.score                      ? "no_scoreable_word_pronunciation"
               : m.coverage >= p.minCoverage ? "canonical_phoneme_weighted_word_median"
                                             : "insufficient_word_score_coverage";
    m.evidence = {{"scored_words", m.wordIndices.size()},
                  {"total_words", n},
                  {"aggregation", "detailTranscriptPronunciationScore"},
                  {"word_scores_0_100", indexList(t.wordScores)}};
    // Every word gets an item, including unscored ones, which carry a null score and included =
    // false. A word without alignments is listed with weight 1.
    for (std::size_t i = 0; i < n; ++i) {
        const auto score = at(t.wordScores, i);
        const auto found = phonemes.find(int(i));
        m.items.push_back(
            {{"level", "word"},
             {"word_index", i},
             {"word", t.words[qsizetype(i)].toStdString()},
             {"score_0_100", optionalJson(score)},
             {"phoneme_weight", found == phonemes.end() ? 1 : found->second},
             {"included", score.has_value()},
             {"reason", score ? "visible_tolerance_aware_word_score" : "word_pronunciation_unscoreable"}});
    }
    return m;
}

// Compares the take with its script through the two alignment maps. Omissions and insertions each
// cost their penalty, relative to the number of script words. With 20 script words, 2 omissions at
// penalty 1 and 1 insertion at penalty 0.5, the score is 100 * (1 - 2.5 / 20) = 87.5.
Measure readingAccuracy(const DetailTranscript& t, const ReviewScoreFormula& f) {
    Measure m;
    // Without both maps there is no script to measure against. The early return leaves the score
    // empty and available false, so the metric cannot count.
    if (!t.scriptToRecognized || !t.recognizedToScript) {
        m.evidence = {{"capture_mode", "free_speech"}};
        m.reason = "free_speech_has_no_authored_word_target";
        return m;
    }
    const auto& s2r = *t.scriptToRecognized;
    const auto& r2s = *t.recognizedToScript;
    const std::size_t target = s2r.size();
    // Recognized words that no script word claims. These indexes point into the recognized words,
    // not the script, so they are kept apart from wordIndices.
    std::vector<int> insertions;
    for (std::size_t j = 0; j < r2s.size(); ++j)
        if (!r2s[j]) insertions.push_back(int(j));
    for (std::size_t i = 0; i < target; ++i)
        if (!s2r[i]) m.wordIndices.push_back(int(i));
    const double o = double(m.wordIndices.size()), k = double(insertions.size());
    // An empty script leaves the score unset and avoids dividing by zero. The lower clamp matters
    // because insertions have no upper bound: 10 script words with 12 insertions at penalty 1
    // would give -20, which becomes 0.
    if (target >= 1)
        m.score = std::clamp(100.0 * (1 - (o * f.omissionPenalty + k * f.insertionPenalty) / double(target)),
                             0.0, 100.0);
    m.available = m.score.has_value();
    // Each script word is either matched or omitted, so nothing is left unmeasured. That is why
    // this function takes no metric policy and checks no minimum coverage.
    m.coverage = 1;
    m.reason = "script_alignment_omissions_and_insertions";
    m.evidence = {{"target_words", target},
                  {"recognized_words", r2s.size()},
                  {"matched_words", target - m.wordIndices.size()},
                  {"omissions", m.wordIndices.size()},
                  {"insertions", insertions.size()},
                  {"omission_penalty", f.omissionPenalty},
                  {"insertion_penalty", f.insertionPenalty},
                  {"insertion_recognized_indices", insertions}};
    // One item per script word. The word text is null when the map is longer than the transcript's
    // word list.
    for (std::size_t i = 0; i < target; ++i) {
        const bool matched = s2r[i].has_value();
        m.items.push_back(
            {{"level", "script_word"},
             {"script_word_index", i},
             {"word",
              i < std::size_t(t.words.size()) ? json(t.words[qsizetype(i)].toStdString()) : json(nullptr)},
             {"recognized_word_index", optionalJson(s2r[i])},
             {"result", matched ? "matched" : "omission"},
             {"penalty", matched ? 0.0 : f.omissionPenalty}});
    }
    for (const int j : insertions) {
        // The text of an inserted word comes from the heard words, which may be absent or shorter
        // than the map; the item is then written with a null word.
        const bool heard = t.heard && j < t.heard->words.size();
        m.items.push_back({{"level", "recognized_word"},
                           {"recognized_word_index", j},
                           {"word", heard ? json(t.heard->words[j].toStdString()) : json(nullptr)},
                           {"result", "insertion"},
                           {"penalty", f.insertionPenalty}});
    }
    return m;
}

// Averages a fixed policy value per sentence verdict. With 100 for a match and 60 for a partial
// match, one of each gives 80. Sentences without a comparable verdict stay out of the mean but
// still lower the coverage.
Measure sentenceMelody(const std::optional<SentenceProsodyAnalysis>& analysis, const ReviewScoreFormula& f,
                       const ReviewMetricPolicy& p) {
    constexpr int kFloor = 4;  // this many comparable sentences suffice whatever the coverage
    Measure m;
    // A missing analysis is treated as an empty list, so it ends with no score and the reason
    // no_sentence_prosody_analysis.
    const QList<SentenceProsodyReview> reviews =
        analysis ? analysis->sentences : QList<SentenceProsodyReview>{};
    // Statuses other than these three have no value. Returning nothing instead of 0 keeps an
    // unscored sentence from pulling the mean down.
    const auto valueFor = [&](ProsodyResultStatus s) -> std::optional<double> {
        switch (s) {
            case ProsodyResultStatus::match:
                return f.prosodyMatchScore;
            case ProsodyResultStatus::partialMatch:
                return f.prosodyPartialScore;
            case ProsodyResultStatus::needsWork:
                return f.prosodyNeedsWorkScore;
            default:
                return std::nullopt;
        }
    };
    double sum = 0;
    // Both arrays get one entry per sentence in the same order, so they can be read side by side.
    json statuses = json::array(), reasons = json::array();
    for (const auto& r : reviews) {
        const auto value = valueFor(r.status);
        if (value) {
            sum += *value;
            m.sentenceIndices.push_back(r.target.sentenceIndex);
        }
        statuses.push_back(toJsonName(r.status).toStdString());
        reasons.push_back(r.unscoredReason ? json(r.unscoredReason->toStdString()) : json(nullptr));
        m.items.push_back(
            {{"level", "sentence"},
             {"sentence_index", r.target.sentenceIndex},
             {"start_word_index", r.target.startWordIndex},
             {"end_word_index", r.target.endWordIndex},
             {"punctuation", r.target.punctuation.toStdString()},
             {"target_event", toJsonName(r.target.expectedEvent).toStdString()},
             {"target_anchor", toJsonName(r.target.anchor).toStdString()},
             {"verdict_mode", toJsonName(r.target.verdictMode).toStdString()},
             {"observed_event", toJsonName(r.observation.observedEvent).toStdString()},
             {"result", toJsonName(r.status).toStdString()},
             {"score_0_100", value ? json(*value) : json(nullptr)},
             {"voiced_coverage", r.observation.voicedCoverage},
             {"pitch_range_semitones", r.observation.pitchRangeSemitones},
             {"reason", r.unscoredReason ? json(r.unscoredReason->toStdString()) : json(nullptr)}});
    }
    const std::size_t c = m.sentenceIndices.size();
    if (c > 0) m.score = sum / double(c);
    m.coverage = double(c) / guard(double(reviews.size()));
    // In a long take the count alone can be enough: 4 comparable sentences out of 10 is a coverage
    // of 0.4, which passes even when minCoverage is 0.6.
    const bool sufficient = m.coverage >= p.minCoverage || c >= kFloor;
    m.available = m.score && sufficient;
    // The order goes from the most basic cause to the least: no sentences, then none comparable,
    // then too few.
    m.reason = reviews.isEmpty() ? "no_sentence_prosody_analysis"
               : !m.score        ? "no_comparison_gated_sentence"
               : sufficient      ? "language_gated_sentence_event_comparison"
                                 : "insufficient_comparable_sentence_coverage";
    m.evidence = {{"sentences", reviews.size()},
                  {"comparable_sentences", c},
                  {"required_coverage", p.minCoverage},
                  {"comparable_sentences_floor", kFloor},
                  {"statuses", statuses},
                  {"unscored_reasons", reasons}};
    return m;
}

// Trailing white space is skipped first, so a comma followed by a space still counts. Both the
// ASCII comma and the fullwidth comma U+FF0C are accepted. An empty or blank word returns false.
bool endsWithComma(const QString& word) {
    qsizetype end = word.size();
    while (end > 0 && word[end - 1].isSpace()) --end;
    return end > 0 && (word[end - 1] == QLatin1Char(',') || word[end - 1] == QChar(0xFF0C));
}

// Measures the silence after each word that ends in a comma and scores the share of pauses inside
// the policy's range. Timing comes from the phoneme alignments, so a boundary counts as measured
// when the words on both sides have a usable span.
Measure commaPauses(const DetailTranscript& t, const ReviewScoreFormula& f, const ReviewMetricPolicy& p) {
    Measure m;
    const qsizetype n = t.words.size();
    std::vector<int> boundaries;
    // The last word is left out because no word follows it to end the pause.
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (endsWithComma(t.words[i])) boundaries.push_back(int(i));
    // Spoken span of each word in milliseconds, from the earliest start to the latest end of its
    // phonemes. Taking min and max makes the order of the alignments irrelevant.
    std::map<int, std::pair<int, int>> spans;
    for (const auto& a : t.phonemeAlignments) {
        // Alignments shorter than 1 ms carry no usable timing. A word that has no others gets no
        // span, and its boundary is reported as timing_unavailable.
        if (a.wordIndex < 0 || a.endMs - a.startMs < 1) continue;
        const auto [it, inserted] = spans.try_emplace(a.wordIndex, a.startMs, a.endMs);
        if (!inserted) {
            it->second.first = std::min(it->second.first, a.startMs);
            it->second.second = std::max(it->second.second, a.endMs);
        }
    }
    int inRange = 0;
    json pauses = json::object();
    for (const int i : boundaries) {
        const auto left = spans.find(i), right = spans.find(i + 1);
        json item = {{"level", "punctuation_boundary"}, {"word_index", i}, {"punctuation", ","}};
        if (left == spans.end() || right == spans.end()) {
            item["pause_ms"] = nullptr;
            item["result"] = "timing_unavailable";
        } else {
            // A left word ending at 1200 and a right word starting at 1450 give a pause of 250.
            // Overlapping spans would give a negative gap and count as 0.
            const int pause = std::max(0, right->second.first - left->second.second);
            // Both limits belong to the range.
            const bool inside = pause >= f.commaPauseMinMs && pause <= f.commaPauseMaxMs;
            inRange += inside;
            pauses[std::to_string(i)] = pause;
            // Added for measured boundaries only; the size of this list is the denominator of the
            // score and the numerator of the coverage.
            m.wordIndices.push_back(i);
            item["pause_ms"] = pause;
            item["result"] = inside ? "inside_informational_range" : "outside_informational_range";
        }
        m.items.push_back(std::move(item));
    }
    const std::size_t measured = m.wordIndices.size();
    // With 3 of 4 measured pauses inside the range, the score is 75.
    if (measured > 0) m.score = 100.0 * inRange / double(measured);
    m.coverage = double(measured) / guard(double(boundaries.size()));
    m.available = m.score && m.coverage >= p.minCoverage;
    m.reason = boundaries.empty()            ? "no_comma_boundary"
               : !m.score                    ? "comma_timing_unavailable"
               : m.coverage >= p.minCoverage ? "comma_pause_observation_not_universal_correctness"
                                             : "insufficient_comma_timing_coverage";
    m.evidence = {{"comma_boundaries", boundaries.size()},
                  {"measured_boundaries", measured},
                  {"pause_ms_by_word", pauses},
                  {"informational_range_ms", {f.commaPauseMinMs, f.commaPauseMaxMs}}};
    return m;
}

// Compares the expected and the spoken stress position of each word by its orthographic index. The
// score is the share of equal positions among the words that have both.
Measure lexicalStress(const DetailTranscript& t, const ReviewMetricPolicy& p) {
    Measure m;
    const std::size_t n = std::size_t(t.words.size());
    int matching = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto expected = at(t.expectedStressOrthoIndexes, i);
        const auto spoken = at(t.spokenStressOrthoIndexes, i);
        // A word missing either position says nothing about stress, so it counts neither as a
        // match nor as a mismatch and gets no item.
        if (!expected || !spoken) continue;
        const bool match = *expected == *spoken;
        matching += match;
        m.wordIndices.push_back(int(i));
        m.items.push_back({{"level", "word"},
                           {"word_index", i},
                           {"word", t.words[qsizetype(i)].toStdString()},
                           {"expected_orthographic_index", *expected},
                           {"observed_orthographic_index", *spoken},
                           {"result", match ? "match" : "mismatch"},
                           {"double_counted_in_overall", false}});
    }
    const std::size_t q = m.wordIndices.size();
    if (q > 0) m.score = 100.0 * matching / double(q);
    // Measured against all words, so words without a stress comparison lower it: 6 compared words
    // out of 10 give 0.6.
    m.coverage = double(q) / guard(double(n));
    m.available = m.score && m.coverage >= p.minCoverage;
    m.reason = q == 0                        ? "no_independent_stress_comparison"
               : m.coverage >= p.minCoverage ? "stress_matches_already_capped_in_word_pronunciation"
                                             : "insufficient_stress_target_coverage";
    m.evidence = {{"compared_words", q}, {"matching_words", matching}, {"double_counted_in_overall", false}};
    return m;
}

// Turns the hesitation ratio into a score: 0.15 gives 85. The ratio is one value for the whole
// take, so coverage is 1 when it is present and no minimum is checked.
Measure fluency(const DetailTranscript& t) {
    Measure m;
    if (t.hesitationRatio) {
        // The clamp keeps the score within 0 to 100 even for a ratio outside 0 to 1.
        m.score = 100.0 * (1 - std::clamp(*t.hesitationRatio, 0.0, 1.0));
        m.available = true;
        m.coverage = 1;
        m.reason = "continuous_in_phoneme_delivery";
        m.evidence["hesitation_ratio"] = *t.hesitationRatio;
    } else {
        m.reason = "hesitation_evidence_unavailable";
    }
    m.evidence["formula"] = "100 * (1 - hesitation_ratio)";
    m.evidence["scope"] = "continuity_not_general_language_proficiency";
    return m;
}

// Combines a measurement with its policy. Disabled wins over everything; an available measurement
// takes the status of its configured mode; the rest is unavailable. Takes the Measure by value so
// that its lists can be moved out.
ReviewMetricTrace trace(ReviewMetricId id, const ReviewMetricPolicy& p, Measure m) {
    ReviewMetricTrace t;
    t.metric = id;
    t.configuredMode = p.mode;
    t.configuredWeight = p.weight;
    const bool disabled = p.mode == ReviewMetricMode::disabled;
    t.status = disabled                                                   ? ReviewMetricStatus::disabled
               : p.mode == ReviewMetricMode::informational && m.available ? ReviewMetricStatus::informational
               : p.mode == ReviewMetricMode::scored && m.available        ? ReviewMetricStatus::scored
                                                                          : ReviewMetricStatus::unavailable;
    // An unavailable metric keeps its score for display. A disabled one loses its score and its
    // own reason, but its coverage, evidence and items are kept.
    t.score0to100 = disabled ? std::nullopt : m.score;
    t.reason = disabled ? "disabled_by_language_policy" : std::move(m.reason);
    t.coverage = std::clamp(m.coverage, 0.0, 1.0);
    t.evidence = std::move(m.evidence);
    t.items = std::move(m.items);
    t.wordIndices = std::move(m.wordIndices);
    t.sentenceIndices = std::move(m.sentenceIndices);
    return t;
}

}  // namespace

// Indexed by the enum value, so the names must stay in the order of ReviewMetricStatus, and a new
// status needs its name at the same position.
std::string reviewMetricStatusName(ReviewMetricStatus status) {
    constexpr const char* names[] = {"scored", "informational", "unavailable", "disabled"};
    return names[int(status)];
}

// Builds the traces first, then the overall score, then the pillars. Weights are relative, since
// each mean divides by the weight that actually took part. With scores 80 and 65 at weights 60 and
// 40, the overall is (4800 + 2600) / 100 = 74.
ReviewScoreResult deriveReviewScore(std::optional<int> fallbackPronunciationScore,
                                    const ReviewScorePolicy& policy,
                                    const std::optional<SentenceProsodyAnalysis>& prosody,
                                    const DetailTranscript& transcript) {
    ReviewScoreResult result;
    result.policyId = policy.id;
    result.language = policy.language;
    const auto& f = policy.formula;
    for (const auto id : kReviewMetricIds) {
        const auto& p = policy.metric(id);
        Measure m;
        switch (id) {
            case ReviewMetricId::pronunciation:
                m = pronunciation(transcript, fallbackPronunciationScore, p);
                break;
            case ReviewMetricId::readingAccuracy:
                m = readingAccuracy(transcript, f);
                break;
            case ReviewMetricId::sentenceMelody:
                m = sentenceMelody(prosody, f, p);
                break;
            case ReviewMetricId::commaPauses:
                m = commaPauses(transcript, f, p);
                break;
            case ReviewMetricId::lexicalStress:
                m = lexicalStress(transcript, p);
                break;
            case ReviewMetricId::fluency:
                m = fluency(transcript);
                break;
        }
        // Every metric leaves a trace, whatever its status, so the result also explains what did
        // not count.
        result.metrics.push_back(trace(id, p, std::move(m)));
    }

    // Shared by the overall score and the pillars so that both draw on the same traces. A scored
    // metric with weight 0 keeps its trace but enters neither mean.
    const auto counts = [](const ReviewMetricTrace& t) {
        return t.status == ReviewMetricStatus::scored && t.score0to100 && t.configuredWeight > 0;
    };
    double weighted = 0;
    for (const auto& t : result.metrics) {
        if (counts(t)) {
            result.scoredWeight += t.configuredWeight;
            weighted += *t.score0to100 * t.configuredWeight;
        }
    }
    // Sums all metrics the policy wants scored, including those that turned out unavailable. The
    // gap to scoredWeight shows how much evidence is missing.
    for (const auto& [id, p] : policy.metrics)
        if (p.mode == ReviewMetricMode::scored) result.configuredWeight += p.weight;
    const double coverage = result.configuredWeight > 0 ? result.scoredWeight / result.configuredWeight : 0;
    // If weights 60 and 40 are configured and the second metric is unavailable, the coverage is
    // 0.6, and the overall score is given only when the policy's minimum is at most 0.6. Otherwise
    // it stays empty instead of resting on too little evidence.
    if (result.scoredWeight > 0 && coverage >= f.minOverallWeightCoverage)
        result.overallScore0to100 = std::clamp(halfUp(weighted / result.scoredWeight), 0, 100);

    // Pillars ignore the weight coverage: a pillar can be scored while the overall is not.
    for (const auto pillar : kReviewScorePillars) {
        double sum = 0, weights = 0;
        for (const auto& t : result.metrics) {
            if (!counts(t)) continue;
            const auto& shares = policy.metric(t.metric).pillars;
            const auto share = shares.find(pillar);
            // Skipping absent and zero shares keeps the weight sum at 0 when nothing feeds the
            // pillar, which is what the test below relies on.
            if (share == shares.end() || share->second <= 0) continue;
            // A metric of weight 40 with a share of 0.5 enters this pillar with weight 20; the
            // same metric can feed several pillars.
            const double w = t.configuredWeight * share->second;
            sum += *t.score0to100 * w;
            weights += w;
        }
        // A pillar without any contributing metric is still listed, with an empty score.
        result.pillars.emplace_back(
            pillar,
            weights > 0 ? std::optional<int>(std::clamp(halfUp(sum / weights), 0, 100)) : std::nullopt);
    }
    return result;
}

// Returns a shared empty trace for a metric that is not there, so the reference is valid either
// way. A reference to a found trace lives only as long as the result and its metrics list.
const ReviewMetricTrace& ReviewScoreResult::traceFor(ReviewMetricId metric) const {
    for (const auto& t : metrics)
        if (t.metric == metric) return t;
    static const ReviewMetricTrace none;
    return none;
}

// Empty both for a pillar that is not listed and for one listed without a score.
std::optional<int> ReviewScoreResult::pillar(ReviewScorePillar p) const {
    for (const auto& [id, score] : pillars)
        if (id == p) return score;
    return std::nullopt;
}

// Empty lists and a missing score are left out instead of being written as null or []. The score
// can appear beside the status unavailable, so readers must check the status before using it.
json ReviewMetricTrace::toJson() const {
    json out = {{"metric", reviewMetricKey(metric)},
                {"status", reviewMetricStatusName(status)},
                {"configured_mode", reviewMetricModeName(configuredMode)},
                {"configured_weight", configuredWeight},
                {"coverage", roundedForStorage(coverage, 3)}};
    // Rounded for output only: a stored 87.5 is written as 88, while the means were taken from
    // 87.5.
    if (score0to100) out["score_0_100"] = halfUp(*score0to100);
    out["reason"] = reason;
    out["evidence"] = evidence;
    if (!items.empty()) out["items"] = items;
    if (!wordIndices.empty()) out["word_indices"] = wordIndices;
    if (!sentenceIndices.empty()) out["sentence_indices"] = sentenceIndices;
    return out;
}

// Unlike in the single traces, a missing overall or pillar score is written as null, so these keys
// are present in every result.
json ReviewScoreResult::toJson() const {
    json pillarJson = json::object();
    for (const auto& [p, score] : pillars) pillarJson[reviewPillarKey(p)] = optionalJson(score);
    json metricJson = json::array();
    for (const auto& t : metrics) metricJson.push_back(t.toJson());
    return {
        {"version", version},
        {"policy_id", policyId},
        {"language", language.toStdString()},
        {"overall_score_0_100", optionalJson(overallScore0to100)},
        {"scored_weight", scoredWeight},
        {"configured_weight", configuredWeight},
        {"score_coverage", roundedForStorage(configuredWeight > 0 ? scoredWeight / configuredWeight : 0, 3)},
        {"pillars", pillarJson},
        {"metrics", metricJson}};
}

}  // namespace tarvello::app
