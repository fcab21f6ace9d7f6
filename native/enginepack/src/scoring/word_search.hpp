#pragma once
// The one search over a take's frames: the graph of its target text (each word its phones, each read
// as itself, as its two labels, as a label its language holds for it, or at a cost as another sound,
// left out or added to; between words a pause, a breath or extras) and the best path through it.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "scoring/ctc_alignment.hpp"

namespace tarvello::engine::Alignment::search {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kNegInf = -kInfinity;

// A target word: its phones' labels and spellings, those the vocabulary lacks.
struct WordTarget {
    std::vector<std::int64_t> tokenIds;
    std::vector<std::string> keptIpas;
    std::vector<std::string> missing;
    // Per phone, the other labels its language holds for it in comparing texts.
    std::vector<std::vector<std::int64_t>> equivalents;
};

// What a state of the search reads on a frame: nothing (a junction, which joins the paths into
// a point of the graph without a frame of its own), the blank (or a marker, which is no sound),
// the frame's favoured sound, a breath, one label, the blank inside a word, or a lost phone's label
// or the pause it was lost under (see `PathState::betweenOwn`).
enum class Reads : std::uint8_t { nothing, silence, favoured, breath, label, favouredBut, pauseInWord, lost };
enum class Role : std::uint8_t {
    junction,
    gapBlank,
    gapFiller,
    gapBreath,
    phone,
    substitute,
    firstLabel,
    secondLabel,
    innerBlank,
    inserted,
    equivalent
};

struct PathState {
    Reads reads = Reads::silence;
    Role role = Role::gapBlank;
    std::int64_t label = -1;     // the label it reads
    std::int32_t word = -1;      // the word it belongs to, or the gap before that word
    std::int32_t position = -1;  // its phone in the word
    // Staying on a state that reads the favoured sound costs this once the sound changes: each
    // phone heard there is paid for.
    double perPhone = 0;
    // The held lengths it holds a sound free, where it reads one; where the held run goes on after
    // it, into the next copy.
    double heldFree = 0;
    double heldFreeGoingOn = 0;
    std::vector<std::pair<std::int32_t, double>> from;  // predecessor and cost
    // A phone read between two of its word's phones heard, the one after it as itself: for one
    // frame, as its own label or the pause under which the recogniser lost it (lostUnheard).
    bool betweenOwn = false;
    // A phone heard as another that reads no breath between words (a short glottal stop or schwa).
    bool noBreath = false;
    // The phone after a lost one, as itself: it reads only frames where it is heard (its label
    // within pauseOverPhone of the frame's likeliest reading), others no better than a sound added
    // there, so that a word of which one sound was found is no word whose recogniser lost one phone.
    bool heardAfterLost = false;
    // Where it reads the favoured sound but one, a second sound it does not read either.
    std::int64_t butAlso = -1;
};

// The graph of the target text, its states in an order in which every junction comes after the
// states it joins. State 0 is the start, `finish` the junction after the last gap.
struct SearchGraph {
    std::vector<PathState> states;
    std::int32_t finish = 0;
};

// A label of a breath of the voice: a glottal stop or a schwa (when short).
bool breathLabel(const std::string& label);

// Where a sound the lexicon writes as one phone may be written as two labels: its two halves
// when both are labels ("t" "ʃ" of "tʃ"), or a long vowel's short vowel twice.
std::optional<std::pair<std::int64_t, std::int64_t>> twoLabelsOf(const std::string& phone,
                                                                 const Alignment::VocabMap& map);

// The graph of the target text: before, between and after the words a gap of blank or filler
// phones; each word its phones in order, each read as itself, as its two labels, or at a cost as
// the frames' favoured sound; a phone left out, one added inside the word, or the whole word left
// out at a cost. Junctions join the ways into each phone, so that a state has a few predecessors
// however many ways lead to it.
SearchGraph searchGraph(const std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                        const Alignment::VocabMap& map);

// The best path through the graph: each frame's state (never a junction). A junction holds, at
// each step between two frames, the best way into it and the best whose last label differs from
// that one's: a label state entered through it from the same label needs the second, as CTC asks
// a blank between two tokens of one label. Across words the same label may go on where one run of
// frames is cut in two (splitCost). Beam-pruned as the forced alignment is.
std::vector<std::int32_t> bestGraphPath(
    const SearchGraph& graph, std::span<const float> lp, std::int64_t frames, std::int64_t V,
    const std::vector<std::vector<std::int64_t>>& alike, const std::vector<double>& silence,
    const std::vector<double>& favoured, const std::vector<double>& breath,
    const std::vector<double>& splitCost, const std::vector<bool>& newPhone, std::int64_t heldFrames,
    const std::vector<std::int64_t>& favouredId, const std::vector<double>& favouredSecond,
    const std::vector<double>& favouredThird, const std::vector<bool>& inHeldRun);

}  // namespace tarvello::engine::Alignment::search
