#pragma once

// One spoken sentence against its prompt: the engine's words lined up with the prompt words,
// each scored with the word score, and the sentence passed or failed.

#include <QList>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/scoring/recording_quality.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/stored_timeline.hpp"
#include "engine/takes/take_enums.hpp"

namespace tarvello::app {

struct SentencePracticeThresholds {
    int passedWordScore = 90;
    int nearWordScore = 75;
    int sentencePassScore = 80;
    double minScoredShare = 0.6;
    bool operator==(const SentencePracticeThresholds&) const = default;
};

struct SentenceWordAnalysis {
    int index = 0;
    std::string word;
    std::string expectedIpa;
    std::optional<std::string> actualIpa;
    std::optional<int> engineScore;
    bool scoreable = true;
    QList<PhonemeAlignment> alignments;
    int startMs = 0;
    int endMs = 0;
    std::optional<StressMarker> stressMarker;
    std::optional<int> spokenStressIndex;
    std::optional<std::string> recognizedWord;
    bool operator==(const SentenceWordAnalysis&) const = default;

    // Some alignment starts before it ends.
    bool heard() const;
};

struct SentenceAttemptAnalysis {
    std::string targetText;
    std::vector<SentenceWordAnalysis> words;
    std::optional<std::string> audioPath;
    RecordingQuality recordingQuality = RecordingQuality::ok;
    std::optional<StoredTimeline> reviewTimeline;
    bool operator==(const SentenceAttemptAnalysis&) const = default;
};

// From the engine's analysis result of one take. The recognised words are read from the
// received object the record keeps in `debugJson` (its "recognized_transcript").
SentenceAttemptAnalysis sentenceAttemptAnalysisFromAnalyzeResponse(
    const std::optional<std::string>& audioPath, const std::string& languageCode,
    const std::string& targetText, RecordingQuality quality, const AnalyzeResponse& response);

// The same from the engine's analysis JSON of one take (its "transcript", "expected_word_ipas",
// "actual_word_ipas", "review_timeline", "gop_scores", "phoneme_frame_rate_hz", "rms_contour",
// "rms_hop_ms"); `rawText` is the response as received, read for its "recognized_transcript".
// Members of the wrong kind are passed over, so a partial object still gives its words.
SentenceAttemptAnalysis sentenceAttemptAnalysisFromAnalyzeJson(const std::optional<std::string>& audioPath,
                                                               const std::string& languageCode,
                                                               const std::string& targetText,
                                                               RecordingQuality quality,
                                                               const nlohmann::json& response,
                                                               const std::string& rawText);

enum class SentenceStatus { passed, failed, unscored };

struct SentenceWordScore {
    int index = 0;
    std::string word;
    SentenceWordStatus status = SentenceWordStatus::missing;
    std::string expectedIpa;
    std::optional<int> score;
    std::optional<int> engineScore;
    std::optional<std::string> actualIpa;
    std::optional<StressMarker> stressMarker;
    std::optional<int> spokenStressIndex;
    std::optional<std::string> recognizedWord;
    bool isFocus = false;
    QList<PhonemeAlignment> alignments;
    bool operator==(const SentenceWordScore&) const = default;
};

struct SentenceScore {
    SentenceStatus status = SentenceStatus::unscored;
    std::string targetText;
    std::vector<SentenceWordScore> words;
    int scoredWordCount = 0;
    int promptWordCount = 0;
    std::optional<int> overallScore;
    std::optional<std::string> audioPath;
    RecordingQuality recordingQuality = RecordingQuality::ok;
    int durationMs = 0;
    SentenceAttemptAnalysis analysis;
    SentencePracticeThresholds thresholds;
};

struct SentencePracticeScorer {
    SentencePracticeThresholds thresholds;
    PronunciationScoreThresholds scoreThresholds;
    std::string language;
    NearEquivalence nearEquivalent;
    bool preserveLength = false;

    SentenceScore score(const SentenceAttemptAnalysis& analysis,
                        const std::set<std::string>& focusWords = {}) const;
    SentenceScore operator()(const SentenceAttemptAnalysis& analysis,
                             const std::set<std::string>& focusWords = {}) const {
        return score(analysis, focusWords);
    }
};

}  // namespace tarvello::app
