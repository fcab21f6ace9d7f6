#include "scoring/ctc_alignment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "common/vocab_tokens.hpp"
#include "phonetics/compensation_patterns.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/search_costs.hpp"
#include "scoring/word_scoring.hpp"
#include "scoring/word_search.hpp"

namespace tarvello::engine {
namespace {

using namespace Alignment::search;

void requireColumn(std::int64_t id, std::int64_t vocabSize, const char* what) {
    if (id < 0 || id >= vocabSize) {
        std::ostringstream message;
        message << what << " " << id << " is outside the phoneme vocabulary of " << vocabSize << " entries";
        throw ScoringInputError(message.str());
    }
}

// The piece without its stress marks: a vocabulary holds "iː" beside "i", and a long phone
// must find its own entry before the short one its stripped form names.
std::string withoutStress(const std::string& piece) {
    std::string out = piece;
    for (std::string_view mark : {std::string_view("\u02C8"), std::string_view("\u02CC")})
        for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, mark.size());
    return out;
}

WordTarget wordTarget(const std::string& ipa, const Alignment::VocabMap& map) {
    WordTarget word;
    for (const std::string& piece : unicode::splitWhiteSpace(ipa)) {
        const std::string stripped = unicode::nfc(stripCompareMarks(piece));
        if (stripped.empty()) continue;
        // Its own spelling first: a vocabulary may hold a phone with its stress mark.
        auto found = map.find(unicode::nfc(piece));
        if (found == map.end()) found = map.find(unicode::nfc(withoutStress(piece)));
        if (found == map.end()) found = map.find(stripped);
        if (found == map.end()) {
            word.missing.push_back(piece);
        } else {
            word.tokenIds.push_back(found->second);
            word.keptIpas.push_back(piece);
        }
    }
    return word;
}

// Per label of the vocabulary: it is no sound, the blank or a marker ("</s>", "<unk>").
std::vector<bool> soundlessLabels(const std::vector<std::string>& vocab, std::int64_t blankId) {
    std::vector<bool> noSound(vocab.size());
    for (std::size_t u = 0; u < vocab.size(); ++u)
        noSound[u] = static_cast<std::int64_t>(u) == blankId || common::isSpecialToken(vocab[u]);
    return noSound;
}

}  // namespace

namespace {

// What tells whether two phones are pieces of one: the phone without its length, stress and
// palatalisation marks, its near-equivalence class, and its partners of voicing or place. A nasal
// vowel is another phone than its oral one (French "à" is no piece of "rapidement"'s ɑ̃).
struct PhoneKey {
    std::string bare;
    std::optional<std::size_t> near;
    std::ptrdiff_t partners = -1;
};

PhoneKey phoneKey(const std::string& phone) {
    // A voiced stop's approximant is a piece of it (Spanish "va" /β a/ heard "b a").
    static const std::vector<std::vector<std::string_view>> kPartners{{"p", "b", "\u03B2"},
                                                                      {"t", "d"},
                                                                      {"k", "\u0261", "g"},
                                                                      {"f", "v"},
                                                                      {"s", "z"},
                                                                      {"\u0283", "\u0292"},
                                                                      {"\u03B8", "\u00F0"},
                                                                      {"x", "\u0263", "\u03C7", "\u0281"},
                                                                      {"\u0282", "\u0290"},
                                                                      {"\u0255", "\u0291"},
                                                                      {"t\u0283", "d\u0292"},
                                                                      {"ts", "dz"},
                                                                      {"t\u0255", "d\u0291"},
                                                                      {"m", "n", "\u014B"},
                                                                      {"y", "\u028F"},
                                                                      {"\u00F8", "\u0153"},
                                                                      {"\u0268", "\u026A", "i"}};
    PhoneKey key;
    key.bare = unicode::nfc(stripCompareMarks(phone));
    for (const std::string_view mark : {std::string_view("\u02B2")})
        for (std::size_t at; (at = key.bare.find(mark)) != std::string::npos;)
            key.bare.erase(at, mark.size());
    if (key.bare.empty()) return key;
    key.near = Scoring::nearEquivalentClass(key.bare);
    for (std::size_t g = 0; g < kPartners.size(); ++g)
        if (std::find(kPartners[g].begin(), kPartners[g].end(), key.bare) != kPartners[g].end())
            key.partners = static_cast<std::ptrdiff_t>(g);
    return key;
}

bool alikeKeys(const PhoneKey& x, const PhoneKey& y) {
    if (x.bare.empty() || y.bare.empty()) return false;
    return x.bare == y.bare || (x.near && x.near == y.near) || (x.partners >= 0 && x.partners == y.partners);
}

}  // namespace

namespace Alignment {

using namespace search;

bool piecesOfOnePhone(const std::string& a, const std::string& b) {
    return alikeKeys(phoneKey(a), phoneKey(b));
}

VocabMap buildVocabMap(const std::vector<std::string>& vocab) {
    // Every entry under its own text first, so that "i" names "i" and not the "iː" before it
    // whose stripped form it is; then under its stripped form where no entry is so written.
    VocabMap map;
    for (std::size_t id = 0; id < vocab.size(); ++id)
        map.try_emplace(unicode::nfc(vocab[id]), static_cast<std::int64_t>(id));
    for (std::size_t id = 0; id < vocab.size(); ++id) {
        const std::string stripped = unicode::nfc(stripCompareMarks(vocab[id]));
        if (!stripped.empty()) map.try_emplace(stripped, static_cast<std::int64_t>(id));
    }
    return map;
}

void debugLogFallbackPerToken(std::int64_t actualCount, std::int64_t expectedCount, std::int64_t frameCount,
                              AlignmentStatus status) {
    const char* flag = std::getenv("QUINDLE_DEBUG_ALIGNMENT");
    if (flag == nullptr || std::string_view(flag) != "1") return;
    std::ostringstream line;
    line << "[alignment] fallbackPerToken hit: actual_per_token=" << actualCount
         << " expected_tokens=" << expectedCount << " frames=" << frameCount << " status=" << rawValue(status)
         << "\n";
    std::cerr << line.str() << std::flush;
}

void validateRecognizerInputs(const std::vector<std::string>& vocab, std::int64_t blankId,
                              const LogitsBuffer& logits,
                              const std::optional<std::vector<std::int32_t>>& predictedIds) {
    if (logits.frameCount() == 0) return;
    const std::int64_t V = logits.vocabSize();
    if (static_cast<std::int64_t>(vocab.size()) != V) {
        std::ostringstream message;
        message << "phoneme vocabulary has " << vocab.size() << " entries but the frame scores have " << V
                << " columns";
        throw ScoringInputError(message.str());
    }
    requireColumn(blankId, V, "blank id");
    if (predictedIds)
        for (std::int32_t id : *predictedIds) requireColumn(id, V, "recognised id");
}

namespace {

// Per label, the other labels that are pieces of the same phone.
std::vector<std::vector<std::int64_t>> alikeLabels(const std::vector<std::string>& vocab,
                                                   std::int64_t blankId) {
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::vector<PhoneKey> keys;
    keys.reserve(vocab.size());
    for (const std::string& entry : vocab) keys.push_back(phoneKey(entry));
    std::vector<std::vector<std::int64_t>> alike(vocab.size());
    for (std::size_t a = 0; a < vocab.size(); ++a)
        for (std::size_t b = a + 1; b < vocab.size(); ++b)
            if (!noSound[a] && !noSound[b] && alikeKeys(keys[a], keys[b])) {
                alike[a].push_back(static_cast<std::int64_t>(b));
                alike[b].push_back(static_cast<std::int64_t>(a));
            }
    return alike;
}

// Per phone of each word, the labels its language holds for it in comparing texts: those heard
// as the phone is expected (ə for an unstressed ʌ), other than the phone but for its marks.
void addEquivalents(std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                    std::int64_t blankId, const std::optional<std::string>& languageCode) {
    for (WordTarget& word : words) word.equivalents.resize(word.tokenIds.size());
    if (!languageCode) return;
    const LanguageCompensation maps = compensationMaps(compareFamily(languageCode));
    if (maps.equivalence.empty() && maps.expectedUnstressedReduction.empty()) return;
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::unordered_map<std::string, std::vector<std::int64_t>> heardAs;
    for (std::size_t u = 0; u < vocab.size(); ++u)
        if (!noSound[u])
            if (const auto form = compareToken(maps, vocab[u], false))
                heardAs[*form].push_back(static_cast<std::int64_t>(u));
    // A reading's phones repeat: each spelling is looked up once.
    std::unordered_map<std::string, std::vector<std::int64_t>> ofPhone;
    for (WordTarget& word : words)
        for (std::size_t k = 0; k < word.keptIpas.size() && k < word.tokenIds.size(); ++k) {
            const std::string& phone = word.keptIpas[k];
            auto [at, added] = ofPhone.try_emplace(phone);
            if (added) {
                const auto form = compareToken(maps, phone, true);
                const auto found = form ? heardAs.find(*form) : heardAs.end();
                const std::string own = unicode::nfc(stripCompareMarks(phone));
                if (found != heardAs.end())
                    for (const std::int64_t u : found->second)
                        if (unicode::nfc(stripCompareMarks(vocab[static_cast<std::size_t>(u)])) != own)
                            at->second.push_back(u);
            }
            word.equivalents[k] = at->second;
        }
}

// The take read through the one search: per word whether it was said, each phone's frames and
// what was heard there, and what was heard between words.
struct WordPath {
    struct Phone {
        std::int64_t frameStart = -1, frameEnd = -1;
        std::int64_t heardId = -1;  // -1: left out
        // Sounds it was not heard as (the phone after it or the next word's first, the phone before).
        std::int64_t notHeardAs = -1, notHeardAsToo = -1;
        bool asWritten = false;
        bool lost = false;  // read on pause between phones heard (see `PathState::betweenOwn`)
        std::int64_t secondId = -1, cut = -1;  // heard as two labels
        std::int64_t readId = -1;              // heard as a label its language holds for it
    };
    std::vector<bool> said;
    std::vector<std::vector<Phone>> phones;
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> inserted;  // per word: (frame, id)
    std::vector<Alignment::ExtraHeardSpan> extras;
    std::vector<bool> filler;  // per frame: heard between words, of no word
    bool follows = true;
};

WordPath searchWords(const std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                     const Alignment::VocabMap& map, std::span<const float> lp, std::int64_t T,
                     std::int64_t V, std::int64_t blankId) {
    const SearchCosts& costs = searchCosts();
    WordPath out;
    out.said.assign(words.size(), false);
    out.phones.resize(words.size());
    out.inserted.resize(words.size());
    for (std::size_t j = 0; j < words.size(); ++j) out.phones[j].resize(words[j].tokenIds.size());
    out.filler.assign(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    if (T <= 0 || lp.size() != static_cast<std::size_t>(T * V)) return out;
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::vector<double> silence(static_cast<std::size_t>(T)), favoured(static_cast<std::size_t>(T));
    std::vector<double> breath(static_cast<std::size_t>(T), kNegInf);
    // The labels that are no sound and those of a breath; per label, 0 for a sound, else -inf.
    std::vector<std::int64_t> soundless, breathing;
    std::vector<float> onlySounds(static_cast<std::size_t>(V), 0);
    for (std::int64_t u = 0; u < V; ++u) {
        if (noSound[static_cast<std::size_t>(u)]) {
            soundless.push_back(u);
            onlySounds[static_cast<std::size_t>(u)] = -std::numeric_limits<float>::infinity();
        }
        if (breathLabel(vocab[static_cast<std::size_t>(u)])) breathing.push_back(u);
    }
    // Per frame: the favoured sound, and the top label (a marker reads as the blank).
    std::vector<std::int64_t> favouredId(static_cast<std::size_t>(T), -1);
    std::vector<double> favouredSecond(static_cast<std::size_t>(T), kNegInf);  // the sound after it
    std::vector<double> favouredThird(static_cast<std::size_t>(T), kNegInf);   // and the one after that
    std::vector<std::int64_t> top(static_cast<std::size_t>(T));
    for (std::int64_t t = 0; t < T; ++t) {
        const float* row = lp.data() + t * V;
        constexpr float kNone = -std::numeric_limits<float>::infinity();
        float first = kNone, second = kNone, third = kNone, quiet = kNone, breathed = kNone;
        std::int64_t firstAt = -1;
        std::int64_t u = 0;
#if defined(__SSE2__)
        // The top of the sounds four at a time, each lane with the first label that holds its top.
        __m128 tops = _mm_set1_ps(kNone), seconds = _mm_set1_ps(kNone), thirds = _mm_set1_ps(kNone);
        __m128i topIds = _mm_set1_epi32(-1), ids = _mm_setr_epi32(0, 1, 2, 3);
        for (; u + 4 <= V; u += 4) {
            const __m128 value = _mm_add_ps(_mm_loadu_ps(row + u), _mm_loadu_ps(onlySounds.data() + u));
            const __m128i higher = _mm_castps_si128(_mm_cmpgt_ps(value, tops));
            topIds = _mm_or_si128(_mm_and_si128(higher, ids), _mm_andnot_si128(higher, topIds));
            ids = _mm_add_epi32(ids, _mm_set1_epi32(4));
            thirds = _mm_max_ps(thirds, _mm_min_ps(value, seconds));
            seconds = _mm_max_ps(seconds, _mm_min_ps(value, tops));
            tops = _mm_max_ps(value, tops);
        }
        alignas(16) float lanes[4], lanesSecond[4], lanesThird[4];
        alignas(16) std::int32_t laneIds[4];
        _mm_store_ps(lanes, tops);
        _mm_store_ps(lanesSecond, seconds);
        _mm_store_ps(lanesThird, thirds);
        _mm_store_si128(reinterpret_cast<__m128i*>(laneIds), topIds);
        // The three highest of the lanes' three each.
        float highest[12];
        std::copy(lanes, lanes + 4, highest);
        std::copy(lanesSecond, lanesSecond + 4, highest + 4);
        std::copy(lanesThird, lanesThird + 4, highest + 8);
        std::partial_sort(highest, highest + 3, highest + 12, std::greater<>());
        first = highest[0], second = highest[1], third = highest[2];
        // The first label that holds the top: the least of the lanes' that hold it.
        for (int lane = 0; lane < 4; ++lane)
            if (lanes[lane] == first && laneIds[lane] >= 0 && (firstAt < 0 || laneIds[lane] < firstAt))
                firstAt = laneIds[lane];
        if (first == kNone)  // no sound heard at all: the first label as low as it
            for (std::int64_t w = 0; w < u && firstAt < 0; ++w)
                if (row[w] + onlySounds[static_cast<std::size_t>(w)] == first) firstAt = w;
        if (firstAt < 0) first = kNone;
#endif
        for (; u < V; ++u) {
            const float value = row[u] + onlySounds[static_cast<std::size_t>(u)];
            if (value > first)
                third = second, second = first, first = value, firstAt = u;
            else if (value > second)
                third = second, second = value;
            else
                third = std::max(third, value);
        }
        for (const std::int64_t u : soundless) quiet = std::max(quiet, row[u]);
        for (const std::int64_t u : breathing) breathed = std::max(breathed, row[u]);
        const auto at = static_cast<std::size_t>(t);
        silence[at] = quiet;
        favoured[at] = firstAt >= 0 ? first : kNegInf;
        favouredId[at] = firstAt;
        favouredSecond[at] = second;
        favouredThird[at] = third;
        breath[at] = breathed;
        top[at] = firstAt < 0 || quiet > first ? blankId : firstAt;
    }
    const std::vector<std::vector<std::int64_t>> alike = alikeLabels(vocab, blankId);
    const auto alikeOf = [&](std::int64_t id) -> const std::vector<std::int64_t>& {
        return alike[static_cast<std::size_t>(id)];
    };
    // A run of frames is one sound: the recogniser's top label the same throughout, or pieces of
    // one phone (a trained model splits a phone's peak between it and its voicing partner).
    const auto goesOn = [&](std::int64_t t, std::int64_t from) {
        const std::int64_t a = top[static_cast<std::size_t>(t - 1)], b = top[static_cast<std::size_t>(t)];
        if (b == top[static_cast<std::size_t>(from)]) return true;
        return a != blankId && b != blankId &&
               std::find(alikeOf(a).begin(), alikeOf(a).end(), b) != alikeOf(a).end();
    };
    // A run is held when three times the take's usual run of a phone, and eight frames at least.
    std::vector<std::int64_t> runs;
    for (std::int64_t from = 0, to = 0; from < T; from = to) {
        for (++to; to < T && goesOn(to, from);) ++to;
        if (top[static_cast<std::size_t>(from)] != blankId) runs.push_back(to - from);
    }
    const auto heldRun = static_cast<std::int64_t>(costs.heldRun);
    std::int64_t held = heldRun;
    if (!runs.empty()) {
        std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2),
                         runs.end());
        held = std::max(heldRun, static_cast<std::int64_t>(std::lround(
                                     costs.heldRunTimesUsual * static_cast<double>(runs[runs.size() / 2]))));
    }
    std::vector<double> splitCost(static_cast<std::size_t>(T), 0.0);
    std::vector<bool> inHeldRun(static_cast<std::size_t>(T), false);  // a frame that goes on a held run
    for (std::int64_t from = 0, to = 0; from < T; from = to) {
        for (++to; to < T && goesOn(to, from);) ++to;
        if (top[static_cast<std::size_t>(from)] == blankId) continue;
        for (std::int64_t t = from + 1; t < to; ++t) {
            splitCost[static_cast<std::size_t>(t)] = to - from >= held ? costs.splitHeldRun : costs.splitRun;
            inHeldRun[static_cast<std::size_t>(t)] = to - from >= held;
        }
        if (to - from > kLongestBreath)
            for (std::int64_t t = from; t < to; ++t) breath[static_cast<std::size_t>(t)] = kNegInf;
    }
    // Where the favoured sound changes to another phone: not to another piece of the same one.
    std::vector<bool> newPhone(static_cast<std::size_t>(T), false);
    for (std::int64_t t = 1; t < T; ++t) {
        const std::int64_t a = favouredId[static_cast<std::size_t>(t - 1)],
                           b = favouredId[static_cast<std::size_t>(t)];
        newPhone[static_cast<std::size_t>(t)] =
            a != b &&
            (a < 0 || b < 0 || std::find(alikeOf(a).begin(), alikeOf(a).end(), b) == alikeOf(a).end());
    }
    // A long vowel's frames heard as its short vowel are the long vowel written as that vowel twice
    // (its two labels), not its own label with a share of a piece: that reading would take the
    // frames of one short vowel as cheaply as those of two.
    std::vector<std::vector<std::int64_t>> shared = alike;
    for (std::size_t u = 0; u < vocab.size(); ++u)
        if (const auto two = twoLabelsOf(vocab[u], map); two && two->first == two->second)
            std::erase(shared[u], two->first);
    const SearchGraph graph = searchGraph(words, vocab, map);
    const std::vector<PathState>& states = graph.states;
    const std::vector<std::int32_t> path =
        bestGraphPath(graph, lp, T, V, shared, silence, favoured, breath, splitCost, newPhone, held,
                      favouredId, favouredSecond, favouredThird, inHeldRun);
    if (path.empty()) return out;

    // The favoured sound over frames from..to-1: each frame's log-probabilities summed.
    // Of all sounds, or of `own` and `alike` only when `own` is given.
    const auto favouredOver = [&](std::int64_t from, std::int64_t to, std::int64_t own,
                                  const std::vector<std::int64_t>& alike, std::int64_t notAs = -1,
                                  std::int64_t notAsToo = -1) {
        std::int64_t best = -1;
        double bestSum = kNegInf;
        const auto offer = [&](std::int64_t u) {
            if (noSound[static_cast<std::size_t>(u)] || u == notAs || u == notAsToo) return;
            double sum = 0;
            for (std::int64_t t = from; t < to; ++t) sum += lp[static_cast<std::size_t>(t * V + u)];
            if (sum > bestSum) bestSum = sum, best = u;
        };
        if (own >= 0) {
            // Its own first: of two alike, the phone itself.
            offer(own);
            for (const std::int64_t u : alike)
                if (u != own) offer(u);
        } else {
            for (std::int64_t u = 0; u < V; ++u) offer(u);
        }
        return best;
    };
    struct Run {
        std::int64_t id, from, to;
    };
    std::vector<Run> fillerRuns;  // per gap, collected below
    std::vector<std::int32_t> fillerGap;
    for (std::int64_t t = 0; t < T; ++t) {
        const PathState& state = states[static_cast<std::size_t>(path[static_cast<std::size_t>(t)])];
        const auto j = static_cast<std::size_t>(state.word);
        if (state.role == Role::gapFiller) {
            out.filler[static_cast<std::size_t>(t)] = true;
            const std::int64_t id = favouredId[static_cast<std::size_t>(t)];
            const bool goesOn = !fillerRuns.empty() && fillerGap.back() == state.word &&
                                fillerRuns.back().to == t && !newPhone[static_cast<std::size_t>(t)];
            if (goesOn)
                fillerRuns.back().to = t + 1;
            else
                fillerRuns.push_back({id, t, t + 1}), fillerGap.push_back(state.word);
            continue;
        }
        if (state.role == Role::gapBreath) out.filler[static_cast<std::size_t>(t)] = true;
        if (state.role == Role::gapBlank || state.role == Role::gapBreath || state.role == Role::innerBlank)
            continue;
        out.said[j] = true;
        if (state.role == Role::inserted) {
            auto& ins = out.inserted[j];
            const std::int64_t id = favouredId[static_cast<std::size_t>(t)];
            if (ins.empty() || newPhone[static_cast<std::size_t>(t)] ||
                path[static_cast<std::size_t>(t - 1)] != path[static_cast<std::size_t>(t)])
                ins.emplace_back(t, id);
            continue;
        }
        WordPath::Phone& phone = out.phones[j][static_cast<std::size_t>(state.position)];
        if (phone.frameStart < 0) phone.frameStart = t;
        phone.frameEnd = t + 1;
        if (state.role == Role::phone) {
            phone.heardId = -3;  // the piece its frames favour, below
            phone.lost = state.betweenOwn;
        } else if (state.role == Role::substitute) {
            phone.heardId = -2;  // worked out below from its frames
            if (state.reads == Reads::favouredBut)
                phone.notHeardAs = state.label, phone.notHeardAsToo = state.butAlso;
        } else if (state.role == Role::firstLabel) {
            phone.heardId = words[j].tokenIds[static_cast<std::size_t>(state.position)];
            phone.asWritten = true;
            phone.secondId = -2;
        } else if (state.role == Role::secondLabel && state.reads == Reads::label) {
            if (phone.cut < 0) phone.cut = t;
            phone.secondId = state.label;
        } else if (state.role == Role::equivalent) {
            phone.heardId = phone.readId = state.label;
            phone.asWritten = true;
        }
    }
    for (std::size_t j = 0; j < words.size(); ++j)
        for (std::size_t k = 0; k < out.phones[j].size(); ++k) {
            WordPath::Phone& phone = out.phones[j][k];
            if (phone.heardId == -3) {
                const std::int64_t id = words[j].tokenIds[k];
                // Heard as another piece of the phone only where its frames are sure of that piece.
                const std::int64_t piece = favouredOver(phone.frameStart, phone.frameEnd, id, alikeOf(id));
                double margin = 0;
                for (std::int64_t t = phone.frameStart; t < phone.frameEnd; ++t)
                    margin += lp[static_cast<std::size_t>(t * V + piece)] -
                              lp[static_cast<std::size_t>(t * V + id)];
                const bool sure =
                    margin > costs.sureOfPiece * static_cast<double>(phone.frameEnd - phone.frameStart);
                phone.heardId = sure ? piece : id;
                phone.asWritten = phone.heardId == id;
            } else if (phone.heardId == -2) {
                phone.heardId = favouredOver(phone.frameStart, phone.frameEnd, -1, {}, phone.notHeardAs,
                                             phone.notHeardAsToo);
                phone.asWritten = phone.heardId == words[j].tokenIds[k];
            }
            if (phone.secondId == -2) phone.secondId = -1;  // its second label never came
        }
    // The extras: per gap, the phones of its filler runs.
    for (std::size_t r = 0; r < fillerRuns.size(); ++r) {
        const Run& run = fillerRuns[r];
        const std::int64_t afterWord = fillerGap[r] - 1;
        if (out.extras.empty() || out.extras.back().afterWord != afterWord)
            out.extras.push_back({afterWord, {}, run.from, run.to});
        Alignment::ExtraHeardSpan& span = out.extras.back();
        span.phonemes.push_back(vocab[static_cast<std::size_t>(run.id)]);
        span.frameEnd = run.to;
    }
    // The take follows its target word by word: of three words or more, a third or more said
    // with half their phones or more as written (two at least, unless the word has one; a phone
    // read on pause between two heard is none of them, being unheard). A sound
    // said wrong throughout, a word said wrong or left out keep that; another text keeps it only by
    // a short word's chance. Fewer words cannot tell, and are scored.
    std::size_t counted = 0, inPlace = 0;
    for (std::size_t j = 0; j < words.size(); ++j) {
        if (words[j].tokenIds.empty()) continue;
        ++counted;
        const auto written = static_cast<std::size_t>(
            std::count_if(out.phones[j].begin(), out.phones[j].end(),
                          [](const WordPath::Phone& p) { return p.asWritten && !p.lost; }));
        if (out.said[j] && 2 * written >= out.phones[j].size() && (written >= 2 || out.phones[j].size() == 1))
            ++inPlace;
    }
    out.follows = counted < 3 || 3 * inPlace >= counted;
    return out;
}

}  // namespace

PerUtteranceResult alignWordsToLogits(const std::vector<std::string>& vocab, std::int64_t blankId,
                                      const std::vector<std::string>& expectedWordIpas,
                                      const LogitsBuffer& logits,
                                      const std::optional<std::vector<std::int32_t>>& predictedIds,
                                      const std::optional<std::string>& languageCode) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const LogProbRows lp = logSoftmaxRowwise(logits);
    return alignWordsToLogProbs(vocab, blankId, expectedWordIpas, logits, lp, predictedIds, languageCode);
}

PerUtteranceResult alignWordsToLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const LogitsBuffer& logits, std::span<const float> logProbs,
                                        const std::optional<std::vector<std::int32_t>>& predictedIds,
                                        const std::optional<std::string>& languageCode) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const VocabMap map = buildVocabMap(vocab);
    std::vector<WordTarget> words;
    words.reserve(expectedWordIpas.size());
    for (const std::string& ipa : expectedWordIpas) words.push_back(wordTarget(ipa, map));
    addEquivalents(words, vocab, blankId, languageCode);

    const std::int64_t T = logits.frameCount();
    const std::int64_t V = logits.vocabSize();
    std::size_t targets = 0;
    for (const WordTarget& word : words) targets += word.tokenIds.size();
    PerUtteranceResult result;
    result.frameCount = T;
    result.blankId = blankId;
    result.status = T <= 0                                   ? AlignmentStatus::emptyLogits
                    : targets == 0                           ? AlignmentStatus::emptyTarget
                    : T < static_cast<std::int64_t>(targets) ? AlignmentStatus::tooFewFrames
                                                             : AlignmentStatus::ok;
    const bool searched =
        result.status == AlignmentStatus::ok && logProbs.size() == static_cast<std::size_t>(T * V);
    const WordPath path = searched ? searchWords(words, vocab, map, logProbs, T, V, blankId) : WordPath{};
    // A take in which the search said no word left every word out: they are absent, not unplaced.
    const bool planned = searched && !path.phones.empty();
    if (!planned) {
        std::vector<std::int64_t> allIds;
        for (const WordTarget& word : words)
            allIds.insert(allIds.end(), word.tokenIds.begin(), word.tokenIds.end());
        debugLogFallbackPerToken(0, static_cast<std::int64_t>(allIds.size()), T, result.status);
    }
    // Frames the take's said words account for: their phones' spans and, in a take that follows
    // its target, what was heard wrongly in a word's place too: a take with one word said wrong is
    // aligned, and that word scores low, not the whole take unstable. In a take of another text only
    // the phones heard as written account for frames, against all it holds, extras too.
    const bool follows = !planned || path.follows;
    std::vector<bool> accounted(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    const auto account = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(to, T); ++t)
            accounted[static_cast<std::size_t>(t)] = true;
    };
    if (planned) result.extraSpans = path.extras;
    std::int64_t reachedFrame = 0;  // where the last aligned phone ended
    std::int64_t placeholder = 0;   // of the targets, without a search
    for (std::size_t j = 0; j < words.size(); ++j) {
        WordAlignment word;
        word.wordIndex = static_cast<std::int64_t>(j);
        word.wordIpa = expectedWordIpas[j];
        const bool absent = planned && !path.said[j];
        if (absent && !words[j].tokenIds.empty()) result.absentWords.push_back(word.wordIndex);
        std::vector<std::pair<std::int64_t, std::string>> heard;  // by frame
        bool wrongly = false;
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            const std::string ipa = k < words[j].keptIpas.size() ? words[j].keptIpas[k] : std::string();
            const std::int64_t id = words[j].tokenIds[k];
            if (!planned) {
                const std::int64_t at = std::min(T, placeholder++);
                word.phonemes.push_back({ipa, id, at, at, kNegInf});
                continue;
            }
            const WordPath::Phone& phone = path.phones[j][k];
            if (absent || phone.frameStart < 0) {
                word.phonemes.push_back({ipa, id, reachedFrame, reachedFrame, kNegInf});
                continue;
            }
            // A phone heard as a label its language holds for it is scored by that label.
            const std::int64_t scoredBy = phone.readId >= 0 ? phone.readId : id;
            if (phone.readId >= 0)
                result.equivalentPhones.push_back(
                    {word.wordIndex, static_cast<std::int64_t>(k), phone.readId});
            double sum = 0;
            for (std::int64_t t = phone.frameStart; t < phone.frameEnd; ++t)
                sum += logProbs[static_cast<std::size_t>(t * V + scoredBy)];
            word.phonemes.push_back({ipa, id, phone.frameStart, phone.frameEnd,
                                     sum / static_cast<double>(phone.frameEnd - phone.frameStart)});
            ++result.alignedPhonemeCount;
            reachedFrame = std::max(reachedFrame, phone.frameEnd);
            if (follows || phone.asWritten) account(phone.frameStart, phone.frameEnd);
            wrongly = wrongly || !phone.asWritten;
            heard.emplace_back(
                phone.frameStart,
                vocab[static_cast<std::size_t>(phone.asWritten && phone.readId < 0 ? id : phone.heardId)]);
            if (phone.secondId >= 0 && phone.cut > phone.frameStart)
                result.twoLabelPhones.push_back({word.wordIndex, static_cast<std::int64_t>(k),
                                                 phone.asWritten ? id : phone.heardId, phone.secondId,
                                                 phone.cut});
        }
        if (planned)
            for (const auto& [frame, id] : path.inserted[j]) {
                heard.emplace_back(frame, vocab[static_cast<std::size_t>(id)]);
                wrongly = true;
                if (follows) account(frame, frame + 1);
            }
        std::stable_sort(heard.begin(), heard.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string phones;
        for (const auto& [frame, label] : heard) phones += (phones.empty() ? "" : " ") + label;
        if (planned) {
            result.heardWordIpas.push_back(std::move(phones));
            result.heardWrongly.push_back(wrongly);
        }
        word.skippedIpas = words[j].missing;
        if (!words[j].missing.empty())
            result.skippedPhonemes.push_back({static_cast<std::int64_t>(j), words[j].missing});
        result.targetLength += static_cast<std::int64_t>(words[j].tokenIds.size());
        result.perWord.push_back(std::move(word));
    }

    // Frames of no word (extras, breaths) count as no sound in a take that follows its target.
    const auto heldOut = [&](std::size_t t) {
        return follows && planned && t < path.filler.size() && path.filler[t];
    };
    if (predictedIds && !predictedIds->empty()) {
        // A marker of the vocabulary is no sound: its frames count as blank ones.
        const auto sound = [&](std::int32_t id) {
            return id != blankId &&
                   !(id >= 0 && id < V && common::isSpecialToken(vocab[static_cast<std::size_t>(id)]));
        };
        std::int64_t nonBlank = 0;
        for (std::size_t t = 0; t < predictedIds->size(); ++t)
            if (sound((*predictedIds)[t]) && !heldOut(t)) ++nonBlank;
        result.nonBlankFrameCount = nonBlank;
    } else {
        std::int64_t held = 0;
        for (std::size_t t = 0; t < static_cast<std::size_t>(std::max<std::int64_t>(T, 0)); ++t)
            held += heldOut(t);
        result.nonBlankFrameCount = T - held;
    }
    const auto covered = static_cast<std::int64_t>(std::count(accounted.begin(), accounted.end(), true));
    result.frameCoverageRatio =
        static_cast<double>(covered) / static_cast<double>(std::max<std::int64_t>(T, 1));
    // Where the recogniser heard no sound at all, no sound is left unaccounted for: the take left its
    // words out, it does not fit another text.
    result.nonBlankCoverageRatio =
        planned && result.nonBlankFrameCount == 0
            ? 1.0
            : static_cast<double>(covered) /
                  static_cast<double>(std::max<std::int64_t>(result.nonBlankFrameCount, 1));
    return result;
}

}  // namespace Alignment
}  // namespace tarvello::engine
