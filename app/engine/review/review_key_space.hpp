#pragma once

// Putting a scripted take into one key space, the script word index: which timeline words and
// phonemes really belong to the script word they claim, their capped scores, and how much of
// the script a take covered (its spine). Plus the live/final comparison of a refined take.

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

#include "data/prosody/records/review_timeline.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "data/prosody/scripts/script_words.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/review/detail_transcript.hpp"
#include "engine/scoring/word_pronunciation_score.hpp"
#include "engine/takes/phoneme_diff.hpp"

namespace tarvello::app {

struct TimelineScoreOptions {
    NearEquivalence nearEquivalent;  // empty: none
    bool preserveLength = false;
    QStringList scriptWords;  // when given, only words that match their script word count
    PronunciationScoreThresholds thresholds;
};

// Each timeline word's score held down by its phoneme mismatches; the lowest per index wins.
std::map<int, int> timelineWordScoresByWordIndex(const QString& languageCode,
                                                 const std::optional<ReviewTimeline>& timeline,
                                                 const TimelineScoreOptions& options = {});

// The indexes of the timeline's words the take left out (nothing heard for them), with the same
// filter on the script's words as the scores.
std::set<int> timelineLeftOutWordIndexes(const std::optional<ReviewTimeline>& timeline,
                                         const QStringList& scriptWords = {});

QList<PhonemeAlignment> scriptMatchedTimelineAlignments(const std::optional<ReviewTimeline>& timeline,
                                                        const QStringList& scriptWords);

// 4 + ⌈elapsed × wpm ÷ 60000⌉ within 0..count; 0 unless all three are above 0.
int estimateScriptCursorFromElapsed(int elapsedMs, int wordCount, double wordsPerMinute, int marginWords = 0);

// How many script words the take covered: the furthest confidently spoken word plus 6, or the
// words its duration allows at 115 wpm plus 4, whichever is larger; the whole script without
// evidence.
int scriptSpineWordCount(int durationMs, const QStringList& liveWords, const QStringList& scriptWords);
QStringList scriptSpineWords(int durationMs, const QStringList& liveWords, const QStringList& scriptWords);

// Texts, or objects' "text", trimmed; anything else is dropped.
QStringList persistedLiveWords(const nlohmann::json& value);

struct ScriptAlignment {
    OptionalIndexes recognizedToScript;
    OptionalIndexes scriptToRecognized;
    int cursor = 0;
    double confidence = 0;
    bool operator==(const ScriptAlignment&) const = default;
};

// A global alignment of the normalised words (match +1, mismatch and gaps −1); only equal,
// non-empty pairs are recorded.
ScriptAlignment alignToScript(const QStringList& recognizedWords, const QStringList& scriptWords);

struct ReviewScriptProjection {
    QStringList scriptWords;
    QStringList expectedIpas;
    QStringList actualIpas;
    QList<AccentMarker> accentMarkers;
    QList<StressMarker> stressMarkers;
    OptionalIndexes scriptToRecognized;
    OptionalIndexes recognizedToScript;
    bool operator==(const ReviewScriptProjection&) const = default;
};

// The script's words with their IPA and the markers moved onto script indices; none for an
// absent or blank script.
std::optional<ReviewScriptProjection> projectReviewOntoScript(
    const QStringList& actualIpas, const QStringList& expectedIpas, const std::optional<QString>& script,
    const QList<AccentMarker>& accentMarkers, const QStringList& recognizedWords,
    const QList<StressMarker>& stressMarkers, const QList<ReviewTimelineWord>& timelineWords);

struct ReviewTimelineWordSource {
    QStringList words;
    QStringList expectedIpas;
    QStringList actualIpas;
    QList<PhonemeAlignment> alignments;
    std::map<int, int> scores;
    bool operator==(const ReviewTimelineWordSource&) const = default;
};

std::optional<ReviewTimelineWordSource> reviewTimelineWordSource(
    const std::optional<ReviewTimeline>& timeline, const QString& languageCode);

// How the word scores moved between the live and the final analysis at matching positions.
nlohmann::ordered_json compareLiveFinal(const DetailTranscript& live, const DetailTranscript& final);

}  // namespace tarvello::app
