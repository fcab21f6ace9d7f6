#pragma once

// The word rows of a stored take: one BuiltWordOccurrence per word of its stored analysis, with
// the word's score, times and failed phonemes, so word histories need not decode analyses.

#include <QList>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/prosody/records/phoneme_alignment.hpp"
#include "data/prosody/records/stress_marker.hpp"
#include "engine/takes/phoneme_diff.hpp"
#include "engine/takes/stored_timeline.hpp"
#include "engine/takes/take_records.hpp"

namespace tarvello::app {

// A scripted take's words moved onto the script's word positions.
struct ScriptProjection {
    std::vector<std::string> scriptWords;
    std::vector<std::string> expectedIpas;  // per script word, possibly empty
    std::vector<std::string> actualIpas;
    QList<StressMarker> stressMarkers;  // re-indexed to script positions
};

struct ScriptProjectionRequest {
    std::vector<std::string> actualIpas;    // per recognised word
    std::vector<std::string> expectedIpas;  // per recognised word
    std::string scriptText;
    std::vector<std::string> tokens;  // recognised words
    QList<StressMarker> stressMarkers;
    QList<StoredTimelineWord> timelineWords;
};

struct WordScoreRequest {
    std::string actualIpa;
    QList<PhonemeAlignment> alignments;
    std::string expectedIpa;
    std::string l2Code;
    std::optional<int> engineWordScore;
    std::optional<std::int64_t> fallbackScore;
    bool hasStressMistake = false;
    bool preserveLength = false;
};

// What the builder asks of pronunciation scoring, one function each so the scorer can be plugged
// in whole. `plain()` gives self-contained versions: length contrast by language family, script
// projection by word matching, engine timeline scores as stored, the engine score (else the
// take's) as word score, and the failed phonemes from the plain phoneme diff.
struct WordScoringServices {
    // Whether the language tells phonemes apart by length.
    std::function<bool(const std::string& l2Code)> contrastsLength;
    std::function<std::optional<ScriptProjection>(const ScriptProjectionRequest&)> projectOntoScript;
    // The timeline phonemes that belong to the script word they claim.
    std::function<QList<PhonemeAlignment>(const std::optional<StoredTimeline>&,
                                          const std::vector<std::string>&)>
        scriptMatchedAlignments;
    // Engine word scores by word index (only words matching the script word at their index).
    std::function<std::map<int, int>(const std::string& l2Code, const std::optional<StoredTimeline>&,
                                     const std::vector<std::string>& scriptWords, bool preserveLength)>
        timelineWordScores;
    std::function<std::optional<std::int64_t>(const WordScoreRequest&)> wordScore;
    // The diff whose expected side names the phonemes that failed.
    std::function<PhonemeDiff(const std::string& actualIpa, const std::string& expectedIpa,
                              const std::string& l2Code, bool preserveLength)>
        witnessDiff;

    static WordScoringServices plain();
};

// Never fails on a malformed analysis (that gives no rows), except an "expected_text" that is
// not a string, which throws JsonTypeError: the take writer never stores one.
std::vector<BuiltWordOccurrence> buildWordOccurrencesForCapture(
    const Capture& capture, const WordScoringServices& services = WordScoringServices::plain());

// Whether a language family tells vowels apart by length ("de", "fi", "ja", …).
bool familyContrastsLength(const std::string& family);

// The lower-cased letters and digits of a word, the form script words are matched in.
std::string scriptMatchForm(const std::string& word);

}  // namespace tarvello::app
