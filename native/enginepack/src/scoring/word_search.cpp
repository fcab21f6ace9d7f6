#include "scoring/word_search.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/search_costs.hpp"

namespace tarvello::engine::Alignment::search {

bool breathLabel(const std::string& label) {
    const std::string phone = unicode::nfc(stripCompareMarks(label));
    return phone == "\u0294" || phone == "\u0259";
}

std::optional<std::pair<std::int64_t, std::int64_t>> twoLabelsOf(const std::string& phone,
                                                                 const Alignment::VocabMap& map) {
    const std::string bare = unicode::nfc(stripCompareMarks(phone));
    const std::string longMark = "\u02D0";
    if (phone.find(longMark) != std::string::npos) {
        const auto at = map.find(bare);
        if (at != map.end() && bare != phone) return std::pair{at->second, at->second};
    }
    for (std::size_t cut = 1; cut < bare.size(); ++cut) {
        if ((static_cast<unsigned char>(bare[cut]) & 0xC0) == 0x80) continue;  // inside a character
        const auto a = map.find(bare.substr(0, cut)), b = map.find(bare.substr(cut));
        if (a != map.end() && b != map.end()) return std::pair{a->second, b->second};
    }
    return std::nullopt;
}

SearchGraph searchGraph(const std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                        const Alignment::VocabMap& map) {
    const SearchCosts& costs = searchCosts();
    std::vector<std::int64_t> breathIds;
    for (std::size_t u = 0; u < vocab.size(); ++u)
        if (breathLabel(vocab[u])) breathIds.push_back(static_cast<std::int64_t>(u));
    SearchGraph graph;
    std::vector<PathState>& states = graph.states;
    // Of the states added now: the held lengths each holds free where the run ends, and goes on.
    double heldFree = costs.heldFree, heldFreeGoingOn = costs.heldFreeGoingOn;
    const auto add = [&](Reads reads, Role role, std::int64_t label, std::size_t word, std::int32_t position,
                         double perPhone = 0) {
        states.push_back({reads,
                          role,
                          label,
                          static_cast<std::int32_t>(word),
                          position,
                          perPhone,
                          heldFree,
                          heldFreeGoingOn,
                          {}});
        return static_cast<std::int32_t>(states.size() - 1);
    };
    const auto edge = [&](std::int32_t into, std::int32_t from, double cost) {
        states[static_cast<std::size_t>(into)].from.emplace_back(from, cost);
    };
    const auto junction = [&](std::size_t word, std::int32_t position) {
        return add(Reads::nothing, Role::junction, -1, word, position);
    };
    std::int32_t before = junction(0, -1);  // the start, then the end of the word before the gap
    for (std::size_t j = 0; j <= words.size(); ++j) {
        // The pause before the gap's extras, the extras with the pauses inside them, the pause after.
        const std::int32_t blank = add(Reads::silence, Role::gapBlank, -1, j, -1);
        // Of readings alike, the one whose extras come later: a word said twice is its first copy.
        const double phoneHere =
            costs.fillerPhone + costs.laterExtras * static_cast<double>(words.size() - j) /
                                    static_cast<double>(std::max<std::size_t>(words.size(), 1));
        const std::int32_t filler = add(Reads::favoured, Role::gapFiller, -1, j, -1, phoneHere);
        const std::int32_t within = add(Reads::silence, Role::gapBlank, -1, j, -1);
        const std::int32_t after = add(Reads::silence, Role::gapBlank, -1, j, -1);
        const std::int32_t breath = add(Reads::breath, Role::gapBreath, -1, j, -1);
        // A breath after a pause among the extras.
        const std::int32_t breathAmong = add(Reads::breath, Role::gapFiller, -1, j, -1);
        // A word ends on one such sound at most (a breath, or an extra phone of its label however
        // long): a second after a pause, the last sound before the next word, is a breath between
        // words, apart from the extras ("prachtige ʔ twee"), the first of the ways out of the extras.
        const std::int32_t afterBreath = add(Reads::silence, Role::gapBlank, -1, j, -1);
        const std::int32_t lastBreath = add(Reads::breath, Role::gapBreath, -1, j, -1);
        std::vector<std::int32_t> breathFillers;
        for (const std::int64_t id : breathIds)
            breathFillers.push_back(add(Reads::label, Role::gapFiller, id, j, -1, phoneHere));
        edge(blank, before, 0);
        edge(blank, blank, 0);
        // A breath stands apart, in the pause before the gap's extras: one beside them is of them.
        edge(blank, breath, 0);
        // An extra phone's ways in: held, the first of the extras, or after one or a pause among them.
        const auto extraWays = [&](std::int32_t extra) {
            edge(extra, extra, 0);
            edge(extra, before, phoneHere + costs.extraSpan);
            edge(extra, blank, phoneHere + costs.extraSpan);
            edge(extra, within, phoneHere);
            edge(extra, breath, phoneHere);
        };
        extraWays(filler);
        edge(within, within, costs.pauseInExtras);
        edge(within, filler, 0);
        edge(after, after, 0);
        edge(after, lastBreath, 0);
        edge(after, filler, 0);
        edge(breath, breath, 0);
        edge(breath, before, costs.breath);
        edge(breath, blank, costs.breath);
        edge(breathAmong, breathAmong, 0);
        edge(breathAmong, within, costs.breathAmongExtras);
        edge(within, breathAmong, 0);
        edge(after, breathAmong, 0);
        edge(afterBreath, afterBreath, 0);
        edge(afterBreath, breathAmong, 0);
        for (const std::int32_t as : breathFillers) {
            extraWays(as);
            edge(within, as, 0);
            edge(after, as, 0);
            edge(afterBreath, as, 0);
        }
        edge(lastBreath, lastBreath, 0);
        edge(lastBreath, afterBreath, 0);
        const std::int32_t gap = junction(j, -1);
        edge(gap, lastBreath, 0);
        for (const std::int32_t from : {before, blank, filler, after, breath, breathAmong})
            edge(gap, from, 0);
        for (const std::int32_t as : breathFillers) edge(gap, as, 0);
        if (j == words.size()) {
            graph.finish = gap;
            break;
        }
        const WordTarget& word = words[j];
        const std::size_t L = word.tokenIds.size();
        heldFree = L == 1 ? costs.heldFreeOnePhone : costs.heldFreeInWord;
        heldFreeGoingOn = L == 1 ? costs.heldFreeGoingOn : costs.heldFreeInWordGoingOn;
        if (L == 0) {
            before = gap;
            continue;
        }
        // Per phone: the junction it is entered from, the junction of its ways out, the states
        // between it and the next phone, its state heard as another sound, and the junctions
        // after it reached from that state with m phones left out (besides[k][m - 1]).
        std::vector<std::int32_t> entries, exits, inners, insertions, others;
        // Per phone inside the word, a state reading it that leads only into the phone after heard
        // as itself, straight or through a pause of its own (`betweens`, `afterBetween`).
        std::vector<std::int32_t> betweens, afterBetween;
        std::vector<std::vector<std::int32_t>> besides(L + 1);
        // A word said shorter ends on a sound of its own, not on the next word's first phone nor
        // on the breath before it: the phone heard as another before its last ones left out reads
        // any sound but those ("twee" is no "t" and keer's k with its vowel left out, nor the t
        // zegt ends with and the schwa after it).
        const std::int64_t nextFirst =
            j + 1 < words.size() && !words[j + 1].tokenIds.empty() ? words[j + 1].tokenIds[0] : -1;
        std::vector<std::int32_t> shorters(L, -1);
        const auto heardBeforeLeftOut =
            static_cast<std::size_t>(std::max(costs.heardBeforeCheapLeftOut, 1.0));
        const auto leftOutBesideOther = [&](std::size_t k) {
            // Phones k-m..k-1 left out after phone k-1-m heard as another.
            for (std::size_t m = 1; m <= kMostLeftOutBesideOther && m + heardBeforeLeftOut <= k; ++m) {
                const std::int32_t at = junction(j, static_cast<std::int32_t>(k));
                edge(at, m == 1 ? others[k - 2] : besides[k - 1][m - 2], costs.deletionBesideOther);
                besides[k].push_back(at);
            }
        };
        for (std::size_t k = 0; k < L; ++k) {
            const auto position = static_cast<std::int32_t>(k);
            const std::int64_t id = word.tokenIds[k];
            std::int32_t entry = gap;
            if (k >= 1) {
                leftOutBesideOther(k);
                entry = junction(j, position);
                edge(entry, exits[k - 1], 0);
                edge(entry, inners[k - 1], 0);
                edge(entry, insertions[k - 1], 0);
                edge(entry, entries[k - 1], costs.deletion);
                for (const std::int32_t beside : besides[k]) edge(entry, beside, 0);
            }
            // A state reading this phone as written (its label, its first label, a label its
            // language holds for it) follows the phone before lost, at its cost from the entry,
            // straight where the two labels differ.
            const auto afterLost = [&](std::int32_t into, std::int64_t reads, double cost) {
                if (k == 0 || betweens[k - 1] < 0) return;
                if (states[static_cast<std::size_t>(betweens[k - 1])].label != reads)
                    edge(into, betweens[k - 1], cost);
                edge(into, afterBetween[k - 1], cost);
            };
            const std::int32_t phone = add(Reads::label, Role::phone, id, j, position);
            edge(phone, phone, 0);
            edge(phone, entry, 0);
            // After a phone lost, this one heard as itself.
            std::int32_t heard = -1;
            if (k >= 1 && betweens[k - 1] >= 0) {
                heard = add(Reads::label, Role::phone, id, j, position);
                states[static_cast<std::size_t>(heard)].heardAfterLost = true;
                edge(heard, heard, 0);
                afterLost(heard, id, 0);
            }
            // A phone lost between two heard, the one after it as itself (a word said, one phone of
            // it unheard) reads one frame, its label or the pause it was lost under; elsewhere a
            // phone found nowhere costs about what it costs left out.
            if (k >= 1 && k + 1 < L) {
                const std::int32_t lost = add(Reads::lost, Role::phone, id, j, position);
                states[static_cast<std::size_t>(lost)].betweenOwn = true;
                // A hair dearer than the phone's own state, so that it is taken only where it saves
                // the pause cost, and its phone counts as unheard only there.
                edge(lost, exits[k - 1], kLostTie);
                edge(lost, inners[k - 1], kLostTie);
                const std::int32_t after = add(Reads::pauseInWord, Role::innerBlank, -1, j, position);
                edge(after, after, 0);
                edge(after, lost, 0);
                betweens.push_back(lost);
                afterBetween.push_back(after);
            } else {
                betweens.push_back(-1);
                afterBetween.push_back(-1);
            }
            // Heard as another sound, the favoured one; that may be the phone itself, where the
            // phones after it are left out of a word said shorter. Not the phone after it, which
            // would be that phone read here with this one left out (libros's o heard as its own s,
            // the s then read on the next word's); nor the phone before it, which would be that
            // phone said again with this one left out (libros read on the l "sol" ends with, its i
            // heard as its own l).
            const std::int64_t before = k >= 1 ? word.tokenIds[k - 1] : -1;
            const std::int32_t other =
                k + 1 < L ? add(Reads::favouredBut, Role::substitute, word.tokenIds[k + 1], j, position,
                                costs.substitution)
                : k >= 1  ? add(Reads::favouredBut, Role::substitute, before, j, position, costs.substitution)
                          : add(Reads::favoured, Role::substitute, -1, j, position, costs.substitution);
            if (k + 1 < L) states[static_cast<std::size_t>(other)].butAlso = before;
            edge(other, other, 0);
            edge(other, entry, costs.substitution);
            if (nextFirst >= 0 && k + 1 < L && L - 1 - k <= kMostLeftOutBesideOther &&
                L - 1 - k + heardBeforeLeftOut <= L) {
                const std::int32_t shorter =
                    add(Reads::favouredBut, Role::substitute, nextFirst, j, position, costs.substitution);
                states[static_cast<std::size_t>(shorter)].noBreath = true;
                states[static_cast<std::size_t>(shorter)].butAlso = before;
                edge(shorter, shorter, 0);
                edge(shorter, entry, costs.substitution);
                shorters[k] = shorter;
            }
            // Read as a label its language holds for the phone: said as written.
            std::vector<std::int32_t> equivalents;
            for (const std::int64_t heard : word.equivalents[k]) {
                const std::int32_t as = add(Reads::label, Role::equivalent, heard, j, position);
                edge(as, as, 0);
                edge(as, entry, costs.equivalentLabel);
                afterLost(as, heard, costs.equivalentLabel);
                equivalents.push_back(as);
            }
            std::int32_t second = -1;
            if (const auto two = twoLabelsOf(k < word.keptIpas.size() ? word.keptIpas[k] : vocab[id], map)) {
                const std::int32_t first = add(Reads::label, Role::firstLabel, two->first, j, position);
                edge(first, first, 0);
                edge(first, entry, costs.twoLabels);
                afterLost(first, two->first, costs.twoLabels);
                // A blank may lie between the two labels; a long vowel as its short one twice needs one.
                const std::int32_t pause = add(Reads::silence, Role::secondLabel, -1, j, position);
                edge(pause, pause, costs.pauseInSound);
                edge(pause, first, 0);
                second = add(Reads::label, Role::secondLabel, two->second, j, position);
                edge(second, second, 0);
                edge(second, pause, 0);
                if (two->first != two->second) edge(second, first, 0);
            }
            const std::int32_t out = junction(j, position);
            edge(out, phone, 0);
            if (heard >= 0) edge(out, heard, 0);
            edge(out, other, 0);
            if (second >= 0) edge(out, second, 0);
            for (const std::int32_t as : equivalents) edge(out, as, 0);
            entries.push_back(entry);
            exits.push_back(out);
            others.push_back(other);
            if (k + 1 < L) {
                const std::int32_t inner = add(Reads::pauseInWord, Role::innerBlank, -1, j, position);
                const std::int32_t inserted =
                    add(Reads::favoured, Role::inserted, -1, j, position, costs.insertion);
                edge(inner, inner, 0);
                edge(inner, out, 0);
                edge(inner, inserted, 0);
                edge(inserted, inserted, 0);
                edge(inserted, out, costs.insertion);
                edge(inserted, inner, costs.insertion);
                inners.push_back(inner);
                insertions.push_back(inserted);
            }
        }
        std::vector<std::int32_t> endsShorter;
        if (nextFirst >= 0) {
            for (std::size_t k = 0; k + 1 < L; ++k) {
                if (shorters[k] < 0) continue;
                const std::int32_t at = junction(j, static_cast<std::int32_t>(L));
                edge(at, shorters[k], costs.deletionBesideOther * static_cast<double>(L - 1 - k));
                endsShorter.push_back(at);
            }
        } else {
            leftOutBesideOther(L);
        }
        const std::int32_t end = junction(j, -1);
        edge(end, exits[L - 1], 0);
        edge(end, entries[L - 1], costs.deletion);
        for (const std::int32_t beside : besides[L]) edge(end, beside, 0);
        for (const std::int32_t at : endsShorter) edge(end, at, 0);
        edge(end, gap, costs.wordSkipPerPhone * static_cast<double>(L));
        before = end;
        heldFree = costs.heldFree, heldFreeGoingOn = costs.heldFreeGoingOn;
    }
    return graph;
}

std::vector<std::int32_t> bestGraphPath(
    const SearchGraph& graph, std::span<const float> lp, std::int64_t frames, std::int64_t V,
    const std::vector<std::vector<std::int64_t>>& alike, const std::vector<double>& silence,
    const std::vector<double>& favoured, const std::vector<double>& breath,
    const std::vector<double>& splitCost, const std::vector<bool>& newPhone, std::int64_t heldFrames,
    const std::vector<std::int64_t>& favouredId, const std::vector<double>& favouredSecond,
    const std::vector<double>& favouredThird, const std::vector<bool>& inHeldRun) {
    const std::vector<PathState>& states = graph.states;
    const auto S = static_cast<std::int32_t>(states.size());
    const auto T = static_cast<std::size_t>(frames);
    const auto N = static_cast<std::size_t>(S);
    // The graph in flat arrays, for the inner loops.
    std::vector<std::size_t> firstFrom(N + 1, 0);
    std::vector<std::int32_t> fromState;
    std::vector<double> fromCost;
    // What each predecessor is: the state itself, a junction, or another state of a frame.
    enum : std::uint8_t { kSelf, kJoin, kFrame };
    std::vector<std::uint8_t> fromKind;
    std::vector<std::uint8_t> isJunction(N), timed(N);
    std::vector<std::int32_t> word(N);
    // Per label state, the other pieces of its phone.
    std::vector<std::size_t> alikeFrom(N + 1, 0);
    std::vector<std::int64_t> alikeIds;
    const double alikePiece = searchCosts().alikePiece;
    const double pauseOverPhone = searchCosts().pauseOverPhone, unheardPhone = searchCosts().unheardPhone;
    const double lostUnheard = searchCosts().lostUnheard, insertion = searchCosts().insertion;
    // A state that reads a sound pays heldFrame for each frame it holds past its free frames; `held`
    // is the most any holds.
    std::vector<std::int64_t> freeFrames(N);
    for (std::size_t u = 0; u < N; ++u)
        freeFrames[u] = std::max<std::int64_t>(
            1, std::lround(states[u].heldFree * static_cast<double>(std::max<std::int64_t>(heldFrames, 1))));
    // Left into the same held run (a copy cut from the next), it holds goingOnFrames free.
    std::vector<std::int64_t> goingOnFrames(N);
    for (std::size_t u = 0; u < N; ++u)
        goingOnFrames[u] =
            std::max(freeFrames[u], std::lround(states[u].heldFreeGoingOn *
                                                static_cast<double>(std::max<std::int64_t>(heldFrames, 1))));
    const std::int64_t held = *std::max_element(goingOnFrames.begin(), goingOnFrames.end());
    const double heldFrame =
        searchCosts().heldCopy / static_cast<double>(std::max<std::int64_t>(heldFrames, 1));
    // How far below (reach) or above (back) a frame's state its predecessors lie, and how far below
    // a junction (which comes after all of them).
    std::int32_t back = 0, reach = 0, junctionReach = 0;
    for (std::int32_t s = 0; s < S; ++s) {
        const PathState& state = states[static_cast<std::size_t>(s)];
        const auto u = static_cast<std::size_t>(s);
        isJunction[u] = state.reads == Reads::nothing;
        word[u] = state.word;
        // The states that may carry a run of one sound; a pause may last.
        timed[u] = state.reads == Reads::label || state.reads == Reads::favoured ||
                   state.reads == Reads::favouredBut;
        for (const auto& [p, cost] : state.from) {
            if (isJunction[u])
                junctionReach = std::max(junctionReach, s - p);
            else
                back = std::max(back, p - s), reach = std::max(reach, s - p);
            fromState.push_back(p);
            fromCost.push_back(cost);
            fromKind.push_back(p == s                                                        ? kSelf
                               : states[static_cast<std::size_t>(p)].reads == Reads::nothing ? kJoin
                                                                                             : kFrame);
        }
        firstFrom[u + 1] = fromState.size();
        // A label the language holds for a phone is that label alone: its pieces are not ("r" for
        // French ʁ is no ɹ).
        if (state.reads == Reads::label && state.role != Role::equivalent)
            alikeIds.insert(alikeIds.end(), alike[static_cast<std::size_t>(state.label)].begin(),
                            alike[static_cast<std::size_t>(state.label)].end());
        alikeFrom[u + 1] = alikeIds.size();
    }
    // The junctions, and the states that read frames, each in order; per state that pays for its
    // length, where its ways in are kept.
    std::vector<std::int32_t> junctions, framed;
    std::vector<std::uint32_t> timedAt(N, 0);
    std::size_t timedCount = 0;
    // Where each state's back-step lies in a frame's row: two bytes for a junction (its two ways
    // in), one for a state of a frame, and one more for how far back a state that pays for its
    // length was entered (kFarBack: further, kept aside).
    std::vector<std::size_t> stepAt(N + 1, 0);
    for (std::int32_t s = 0; s < S; ++s) {
        const auto u = static_cast<std::size_t>(s);
        (isJunction[u] ? junctions : framed).push_back(s);
        if (timed[u]) timedAt[u] = static_cast<std::uint32_t>(timedCount++);
        stepAt[u + 1] = stepAt[u] + (isJunction[u] || timed[u] ? 2 : 1);
    }
    constexpr std::uint8_t kFarBack = 255;
    // A label with pieces read by several states of a frame (a phone in neighbouring words, a
    // sound's two labels) is worked out once that frame.
    std::vector<double> sharedReading(static_cast<std::size_t>(V), kNegInf);
    std::vector<std::size_t> sharedAt(static_cast<std::size_t>(V), std::numeric_limits<std::size_t>::max());
    // A phone heard as another is a token of the sound heard, as CTC has it: no phone runs straight
    // into one that is the same sound, without a blank between (one sound is not two phones). A
    // sound heard is written V + the least label of its pieces (a trained model splits a peak
    // between two pieces of one phone).
    std::vector<std::int32_t> soundOf(static_cast<std::size_t>(V));
    for (std::int64_t v = 0; v < V; ++v) {
        std::int64_t least = v;
        for (const std::int64_t w : alike[static_cast<std::size_t>(v)]) least = std::min(least, w);
        soundOf[static_cast<std::size_t>(v)] = static_cast<std::int32_t>(V + least);
    }
    // Per frame, whether its favoured sound is a breath (one short enough to be one).
    std::vector<std::uint8_t> breathFavoured(T);
    for (std::size_t t = 0; t < T; ++t) breathFavoured[t] = breath[t] > kNegInf && breath[t] == favoured[t];
    // Whether reading `heard` after a way in whose last label was `last` reads the same token again:
    // two labels only when they are one, a sound heard when it is the same sound.
    const auto readsAgain = [&](std::int32_t heard, std::int32_t last) {
        if (heard < 0 || last < 0) return false;
        if (heard == last) return true;
        if ((heard < V) == (last < V)) return false;
        const auto sound = [&](std::int32_t x) { return x < V ? soundOf[static_cast<std::size_t>(x)] : x; };
        return sound(heard) == sound(last);
    };
    // Per state of a frame, the fields the search reads of it, in the order it visits them.
    struct Node {
        std::uint32_t state;
        std::uint32_t joinFrom, frameFrom, frameEnd;  // its ways in: [joinFrom, frameFrom) from junctions
        std::uint32_t alikeFrom, alikeTo;             // the other pieces of its label's phone
        std::uint8_t self;                            // the index of its way from itself, or kNoSelf
        bool timed;
        Reads reads;
        bool heardAsOther, paysUnheard, noBreath, heardAfterLost;
        std::int32_t label, word;
        // The sounds it does not read, where it reads the favoured sound but one; `but` is a lost
        // phone's label.
        std::int32_t but, butAlso;
        std::uint32_t step, timedAt;  // stepAt and timedAt of its state
        std::uint32_t free;           // the frames it holds a sound free
        std::uint32_t goingOn;        // those it holds free where the held run goes on after it
        double selfCost, perPhone;
    };
    // Where a phone heard as another that reads any sound but one reads the frame's next sound: its
    // favoured sound is that one, or a breath the state reads none of.
    const auto readsSecond = [&](std::size_t t, const Node& node) {
        return favouredId[t] == node.but || (node.butAlso >= 0 && favouredId[t] == node.butAlso) ||
               (node.noBreath && breathFavoured[t]);
    };
    // What such a state reads where it reads the frame's next sound: the one after that where the
    // next is the other sound it does not read.
    const auto nextSound = [&](std::size_t t, const Node& node) {
        const std::int32_t other = favouredId[t] == node.but ? node.butAlso : node.but;
        return other >= 0 && favouredId[t] != other &&
                       static_cast<double>(
                           lp[t * static_cast<std::size_t>(V) + static_cast<std::size_t>(other)]) ==
                           favouredSecond[t]
                   ? favouredThird[t]
                   : favouredSecond[t];
    };
    // A label with pieces at frame t: its own likelihood log-added to a share of the likeliest
    // other piece of the same phone's, worked out once a frame. Apart from the other readings, which
    // are each a load or two, so that those stay in the search's loop.
    const auto readingWithPieces = [&](std::size_t t, const Node& node) __attribute__((noinline)) {
        const auto at = static_cast<std::size_t>(node.label);
        if (sharedAt[at] == t) return sharedReading[at];
        const float* row = lp.data() + t * static_cast<std::size_t>(V);
        const float own = row[node.label];
        float piece = -std::numeric_limits<float>::infinity();
        for (std::uint32_t i = node.alikeFrom; i < node.alikeTo; ++i)
            piece = std::max(piece, row[alikeIds[i]]);
        const double shared = static_cast<double>(piece) - alikePiece;
        const double high = std::max(static_cast<double>(own), shared);
        sharedAt[at] = t;
        // No better than the frame's favoured sound, which an extra or a phone heard as another
        // reads: of two copies of a word, which is the word and which the extra does not turn on
        // which copy's frames the recogniser split between two pieces.
        return sharedReading[at] = std::min(
                   favoured[t], high + std::log1p(std::exp(-std::abs(static_cast<double>(own) - shared))));
    };
    const auto emission = [&](std::size_t t, const Node& node) {
        switch (node.reads) {
            case Reads::silence:
                return silence[t];
            case Reads::pauseInWord:
                return favoured[t] - silence[t] > pauseOverPhone
                           ? std::min(silence[t], favoured[t] - insertion)
                           : silence[t];
            case Reads::favoured:
                return favoured[t];
            case Reads::favouredBut:
                return readsSecond(t, node) ? nextSound(t, node) : favoured[t];
            case Reads::breath:
                return breath[t];
            case Reads::lost: {
                // Heard faintly or not at all: the two readings' likelihoods add.
                const double own = lp[t * static_cast<std::size_t>(V) + static_cast<std::size_t>(node.but)];
                const double under = silence[t] - lostUnheard;
                return std::max(own, under) + std::log1p(std::exp(-std::abs(own - under)));
            }
            case Reads::label: {
                const double reading =
                    node.alikeFrom == node.alikeTo
                        ? static_cast<double>(
                              lp[t * static_cast<std::size_t>(V) + static_cast<std::size_t>(node.label)])
                        : readingWithPieces(t, node);
                if (node.heardAfterLost && std::max(silence[t], favoured[t]) - reading > pauseOverPhone)
                    return std::min(reading, favoured[t] - insertion);
                return node.paysUnheard && silence[t] - reading > pauseOverPhone ? reading - unheardPhone
                                                                                 : reading;
            }
            case Reads::nothing:
                break;
        }
        return kNegInf;
    };
    // A junction's two ways in at the step being scored: the best, with the label and word of its
    // last label state, and the best with another last label.
    struct Way {
        double value = kNegInf;
        std::int32_t label = -1;
        std::int32_t word = -1;
        std::uint8_t choice = 0;  // its predecessor's index in the state's list, twice, and which way
    };
    // Per state of a frame, its ways in apart by kind: from itself, from junctions, from states of
    // the previous frame, each with its index in the state's list (of equal ways in, the first in
    // the list is taken).
    struct Inward {
        std::int32_t from;
        std::uint8_t index;
        double cost;
    };
    constexpr std::uint8_t kNoSelf = 255;
    // Per junction, its lowest and highest way in: one whose ways in all lie above the last state
    // reached, or all below the previous frame's kept states, is not reached.
    std::vector<std::int32_t> lowestIn(N, S), highestIn(N, -1);
    for (const std::int32_t s : junctions)
        for (std::size_t i = firstFrom[static_cast<std::size_t>(s)];
             i < firstFrom[static_cast<std::size_t>(s) + 1]; ++i)
            lowestIn[static_cast<std::size_t>(s)] =
                std::min(lowestIn[static_cast<std::size_t>(s)], fromState[i]),
            highestIn[static_cast<std::size_t>(s)] =
                std::max(highestIn[static_cast<std::size_t>(s)], fromState[i]);
    std::vector<Node> nodes;
    std::vector<Inward> inward;
    nodes.reserve(framed.size());
    for (const std::int32_t s : framed) {
        const auto u = static_cast<std::size_t>(s);
        const PathState& state = states[u];
        Node node{static_cast<std::uint32_t>(s),
                  static_cast<std::uint32_t>(inward.size()),
                  0,
                  0,
                  static_cast<std::uint32_t>(alikeFrom[u]),
                  static_cast<std::uint32_t>(alikeFrom[u + 1]),
                  kNoSelf,
                  timed[u] != 0,
                  state.reads,
                  state.role == Role::substitute,
                  state.reads == Reads::label && !state.betweenOwn,
                  state.noBreath,
                  state.heardAfterLost,
                  state.reads == Reads::label ? static_cast<std::int32_t>(state.label) : -1,
                  state.word,
                  state.reads == Reads::favouredBut || state.reads == Reads::lost
                      ? static_cast<std::int32_t>(state.label)
                      : -1,
                  state.reads == Reads::favouredBut ? static_cast<std::int32_t>(state.butAlso) : -1,
                  static_cast<std::uint32_t>(stepAt[u]),
                  timedAt[u],
                  static_cast<std::uint32_t>(freeFrames[u]),
                  static_cast<std::uint32_t>(goingOnFrames[u]),
                  0,
                  state.perPhone};
        for (const std::uint8_t kind : {kJoin, kFrame}) {
            if (kind == kFrame) node.frameFrom = static_cast<std::uint32_t>(inward.size());
            for (std::size_t i = firstFrom[u]; i < firstFrom[u + 1]; ++i)
                if (fromKind[i] == kind)
                    inward.push_back(
                        {fromState[i], static_cast<std::uint8_t>(2 * (i - firstFrom[u])), fromCost[i]});
        }
        node.frameEnd = static_cast<std::uint32_t>(inward.size());
        for (std::size_t i = firstFrom[u]; i < firstFrom[u + 1]; ++i)
            if (fromKind[i] == kSelf)
                node.self = static_cast<std::uint8_t>(2 * (i - firstFrom[u])), node.selfCost = fromCost[i];
        nodes.push_back(node);
    }
    for (double beam = kSearchBeam;; beam = kInfinity) {
        // The previous frame's scores and this one's. A state outside the previous frame's kept
        // range reads as out of the beam (-inf), as does a junction not reached at this step, so
        // that no way in needs a test of its own.
        std::vector<double> previous(N, kNegInf), current(N, kNegInf);
        // What each state of the frame last scored read: its label, or for a phone heard as another
        // the sound heard (read by the junctions of the next step).
        std::vector<std::int32_t> heardAt(N, -1);
        // Per state that pays for its length, its score where the held run goes on after it.
        std::vector<double> previousGoingOn(timedCount, kNegInf), currentGoingOn(timedCount, kNegInf);
        // Per state that pays for its length, the ways in of its last free frames that may still
        // be best (a queue, falling in value, room for `held`), the best of those entered earlier
        // (paying for each frame past them), and its frames' scores since it was last out of the
        // beam; per state and frame, how many frames back its best way in was taken.
        const auto window = static_cast<std::uint32_t>(held + 1);
        struct WayIn {
            double value;
            std::int64_t frame;
        };
        // The queue's last `within` ways in lie within the free frames; `early` holds the best
        // of those entered before the frames a copy the run goes on after holds free, `late` of
        // those before its own free frames.
        struct Holding {
            double since = 0, early = kNegInf, late = kNegInf;
            std::int64_t earlyFrame = -1, lateFrame = -1;
            std::uint32_t head = 0, size = 0, within = 0;
        };
        // Left unset: a state's ways in are written before they are read.
        const std::unique_ptr<WayIn[]> queue(new WayIn[timedCount * window]);
        std::vector<Holding> holding(timedCount);
        std::unordered_map<std::uint64_t, std::int64_t> farBack;  // by frame and state
        // How far back a state was entered where the run goes on after it, where that differs.
        std::unordered_map<std::uint64_t, std::int64_t> goingOnBack;
        std::vector<Way> best(N), second(N);
        std::vector<std::int32_t> reachedJunctions;  // those of the last step
        struct Row {
            std::size_t offset;
            std::int32_t first, end;
        };
        std::vector<Row> rows(T + 1);
        std::vector<std::uint8_t> steps;  // the rows, each laid out as stepAt says
        // Room for a few hundred states a frame (the beam keeps fewer), so that the rows seldom move.
        steps.reserve(T * std::min<std::size_t>(stepAt[N], 512));
        std::vector<std::uint8_t> chosen(stepAt[N], 0);
        std::int32_t lo = 0, hi = 0;            // the previous frame's states kept
        std::int32_t staleLo = 0, staleHi = 0;  // those `current` still holds, two frames back
        bool reached = true;
        double previousBest = kNegInf;  // the best state's score at the previous frame
        for (std::size_t t = 0; t <= T && reached; ++t) {
            const double junctionFloor = t == 0 ? -beam : previousBest - beam;
            // A state of the previous frame left here: inside a held run, as a copy the run goes on after.
            const bool goesOn = t < T && inHeldRun[t];
            const auto leftAt = [&](std::size_t pu) {
                return goesOn && timed[pu] && previous[pu] > kNegInf ? previousGoingOn[timedAt[pu]]
                                                                     : previous[pu];
            };
            for (const std::int32_t s : reachedJunctions)
                best[static_cast<std::size_t>(s)].value = second[static_cast<std::size_t>(s)].value = kNegInf;
            reachedJunctions.clear();
            // The junctions first, in order: each joins states of the previous frame and junctions
            // before it at this step.
            std::int32_t liveTop = t == 0 ? 0 : hi - 1, junctionLo = S, junctionHi = -1;
            const auto firstJunction = std::lower_bound(junctions.begin(), junctions.end(), t == 0 ? 0 : lo);
            for (auto at = firstJunction; at != junctions.end() && *at <= liveTop + junctionReach; ++at) {
                const std::int32_t s = *at;
                const auto u = static_cast<std::size_t>(s);
                if ((lowestIn[u] > liveTop || highestIn[u] < lo) && !(s == 0 && t == 0)) continue;
                Way one, two;
                if (s == 0 && t == 0) one.value = 0;
                const auto offer = [&](double value, std::int32_t lab, std::int32_t wd, std::uint8_t choice) {
                    if (value > one.value) {
                        if (lab != one.label) two = one;
                        one = {value, lab, wd, choice};
                    } else if (lab != one.label && value > two.value) {
                        two = {value, lab, wd, choice};
                    }
                };
                for (std::size_t i = firstFrom[u]; i < firstFrom[u + 1]; ++i) {
                    const auto pu = static_cast<std::size_t>(fromState[i]);
                    const auto index = static_cast<std::uint8_t>(2 * (i - firstFrom[u]));
                    if (fromKind[i] == kJoin) {
                        offer(best[pu].value - fromCost[i], best[pu].label, best[pu].word, index);
                        offer(second[pu].value - fromCost[i], second[pu].label, second[pu].word, index | 1);
                    } else {
                        offer(leftAt(pu) - fromCost[i], heardAt[pu], word[pu], index);
                    }
                }
                if (!(one.value >= junctionFloor)) continue;
                best[u] = one, second[u] = two;
                reachedJunctions.push_back(s);
                chosen[stepAt[u]] = one.choice, chosen[stepAt[u] + 1] = two.choice;
                liveTop = std::max(liveTop, s);
                junctionLo = std::min(junctionLo, s), junctionHi = std::max(junctionHi, s + 1);
            }
            std::int32_t first = junctionLo, end = junctionHi;
            if (t < T) {
                // Then the states that read frame t, from the previous frame's and the junctions'.
                const std::int32_t from = std::max(std::min(t == 0 ? S : lo, junctionLo) - back, 0);
                const std::int32_t to = std::min(std::max(t == 0 ? 0 : hi, junctionHi) + reach, S);
                const bool changed = newPhone[t];
                const bool nextHeld = t + 1 < T && inHeldRun[t + 1];
                const double split = splitCost[t];
                // The sound a phone heard as another reads at this frame: that of its favoured sound.
                const std::int64_t favouredHere = favouredId[t];
                const std::int32_t soundHere =
                    favouredHere < 0 ? -1 : soundOf[static_cast<std::size_t>(favouredHere)];
                // The frame two ahead, whose few labels read here would each miss the cache.
                if (t + 2 < T) {
                    const float* ahead = lp.data() + (t + 2) * static_cast<std::size_t>(V);
                    for (std::int64_t v = 0; v < V; v += 16) __builtin_prefetch(ahead + v);
                }
                std::fill(current.begin() + staleLo, current.begin() + staleHi, kNegInf);
                const auto nodeFrom = static_cast<std::size_t>(
                    std::lower_bound(framed.begin(), framed.end(), from) - framed.begin());
                std::size_t nodeTo = nodeFrom;
                double frameBest = kNegInf;
                for (; nodeTo < nodes.size() && static_cast<std::int32_t>(nodes[nodeTo].state) < to;
                     ++nodeTo) {
                    const Node& node = nodes[nodeTo];
                    const std::size_t u = node.state;
                    double top = kNegInf;
                    std::uint8_t way = 0, wayIndex = kNoSelf;
                    const auto take = [&](double value, std::uint8_t index, std::uint8_t code) {
                        if (value > top || (value == top && index < wayIndex))
                            top = value, way = code, wayIndex = index;
                    };
                    const std::int32_t heard =
                        node.heardAsOther ? (readsSecond(t, node) ? -1 : soundHere) : node.label;
                    heardAt[u] = heard;
                    for (std::uint32_t i = node.joinFrom; i < node.frameFrom; ++i) {
                        const Inward& in = inward[i];
                        const auto pu = static_cast<std::size_t>(in.from);
                        // The same label again only from another word, and only inside a run.
                        const bool again =
                            readsAgain(heard, best[pu].label) && (best[pu].word == node.word || split == 0);
                        take((again ? second[pu].value : best[pu].value) - in.cost - split, in.index,
                             static_cast<std::uint8_t>(in.index | (again ? 1 : 0)));
                    }
                    for (std::uint32_t i = node.frameFrom; i < node.frameEnd; ++i) {
                        const Inward& in = inward[i];
                        take(leftAt(static_cast<std::size_t>(in.from)) - in.cost - split, in.index, in.index);
                    }
                    // The frame's reading is worked out only for a state with a way in (a label
                    // with pieces costs a logarithm).
                    if (!node.timed) {
                        if (node.self != kNoSelf)
                            take(previous[u] - node.selfCost - (changed ? node.perPhone : 0), node.self,
                                 node.self);
                        chosen[node.step] = way;
                        current[u] = top > kNegInf ? top + emission(t, node) : kNegInf;
                        frameBest = std::max(frameBest, current[u]);
                        continue;
                    }
                    chosen[node.step] = way;
                    // What staying adds, before the frame's own reading.
                    const double stay = node.self != kNoSelf && previous[u] > kNegInf
                                            ? -node.selfCost - (changed ? node.perPhone : 0)
                                            : kNegInf;
                    if (!(stay > kNegInf) && !(top > kNegInf)) {
                        holding[node.timedAt] = {};  // out of the beam: anew
                        current[u] = kNegInf;
                        chosen[node.step + 1] = 0;
                        continue;
                    }
                    const double reading = emission(t, node);
                    // The best of every frame it could have been entered at: a way in of its last
                    // free frames as it is, an earlier one less heldFrame for each frame past them.
                    // A way in of value A at frame e scores A + sinceIn(t) - sinceIn(e) by t.
                    const auto ti = static_cast<std::int64_t>(t);
                    WayIn* ways = queue.get() + node.timedAt * window;
                    Holding& h = holding[node.timedAt];
                    const auto slot = [&](std::uint32_t k) { return k >= window ? k - window : k; };
                    if (!(stay > kNegInf)) h = {};  // out of the beam: anew
                    h.since += (stay > kNegInf ? stay : 0) + reading;
                    if (top > kNegInf) {
                        // A later way in as good as an earlier one is kept instead: it has held the less.
                        const double value = top + reading - h.since;
                        while (h.size > 0 && ways[slot(h.head + h.size - 1)].value <= value) {
                            --h.size;
                            if (h.within > 0) --h.within;
                        }
                        ways[slot(h.head + h.size)] = {value, ti};
                        ++h.size, ++h.within;
                    }
                    // Past its free frames: from now on it pays for each frame.
                    while (h.within > 0 && ways[slot(h.head + h.size - h.within)].frame <= ti - node.free) {
                        const WayIn& in = ways[slot(h.head + h.size - h.within)];
                        const double late = in.value + heldFrame * static_cast<double>(in.frame);
                        if (late >= h.late) h.late = late, h.lateFrame = in.frame;
                        --h.within;
                    }
                    while (h.size > 0 && ways[h.head].frame <= ti - node.goingOn) {
                        const double early =
                            ways[h.head].value + heldFrame * static_cast<double>(ways[h.head].frame);
                        if (early >= h.early) h.early = early, h.earlyFrame = ways[h.head].frame;
                        h.head = slot(h.head + 1), --h.size;
                    }
                    double bestValue = kNegInf;
                    std::int64_t bestFrame = ti;
                    if (h.within > 0) {
                        const WayIn& in = ways[slot(h.head + h.size - h.within)];
                        bestValue = in.value + h.since, bestFrame = in.frame;
                    }
                    const double late =
                        h.late + h.since - heldFrame * static_cast<double>(ti + 1 - node.free);
                    if (h.late > kNegInf && late > bestValue) bestValue = late, bestFrame = h.lateFrame;
                    current[u] = bestValue;
                    // Its score as a copy the run goes on after, read only where the next frame goes on
                    // a held run.
                    if (nextHeld) {
                        double going = bestValue;
                        if (node.goingOn > node.free) {
                            std::int64_t goingFrame = ti;
                            if (h.size > 0 && ways[h.head].value + h.since > going)
                                going = ways[h.head].value + h.since, goingFrame = ways[h.head].frame;
                            const double early =
                                h.early + h.since - heldFrame * static_cast<double>(ti + 1 - node.goingOn);
                            if (h.early > kNegInf && early > going) going = early, goingFrame = h.earlyFrame;
                            if (going > bestValue) goingOnBack[t * N + u] = ti - goingFrame;
                        }
                        currentGoingOn[node.timedAt] = going;
                    }
                    const std::int64_t entered = ti - bestFrame;
                    chosen[node.step + 1] =
                        entered < kFarBack ? static_cast<std::uint8_t>(entered) : kFarBack;
                    if (entered >= kFarBack) farBack[t * N + u] = entered;
                    frameBest = std::max(frameBest, current[u]);
                }
                // Keep the states from the first to the last within the beam of the frame's best; the
                // others read as out of it.
                std::int32_t keptLo = to, keptHi = from;
                const double floor = frameBest - beam;
                std::size_t keptFrom = nodeFrom, keptTo = nodeTo;
                while (keptFrom < keptTo && !(current[nodes[keptFrom].state] >= floor))
                    current[nodes[keptFrom++].state] = kNegInf;
                while (keptTo > keptFrom && !(current[nodes[keptTo - 1].state] >= floor))
                    current[nodes[--keptTo].state] = kNegInf;
                if (keptFrom < keptTo)
                    keptLo = static_cast<std::int32_t>(nodes[keptFrom].state),
                    keptHi = static_cast<std::int32_t>(nodes[keptTo - 1].state) + 1;
                first = std::min(first, from), end = std::max(end, to);
                staleLo = lo, staleHi = hi;
                lo = keptLo, hi = keptHi;
                previousBest = frameBest;
                reached = lo < hi;
                std::swap(previous, current);
                std::swap(previousGoingOn, currentGoingOn);
            }
            if (first < end) {
                rows[t] = {steps.size(), first, end};
                steps.insert(steps.end(), chosen.begin() + static_cast<std::ptrdiff_t>(stepAt[first]),
                             chosen.begin() + static_cast<std::ptrdiff_t>(stepAt[end]));
            } else {
                rows[t] = {steps.size(), 0, 0};
            }
        }
        const auto finish = static_cast<std::size_t>(graph.finish);
        if (!reached || !(best[finish].value > kNegInf)) {
            if (std::isinf(beam)) return {};
            continue;
        }
        // Back from the finish: a junction's way in is at the same step, a frame's state's from the
        // step before.
        const auto wayAt = [&](std::size_t t, std::int32_t s, bool secondWay) {
            const Row& row = rows[t];
            return steps[row.offset + stepAt[static_cast<std::size_t>(s)] -
                         stepAt[static_cast<std::size_t>(row.first)] + (secondWay ? 1 : 0)];
        };
        std::vector<std::int32_t> path(T);
        std::int32_t s = graph.finish;
        bool secondWay = false;
        for (std::size_t t = T;;) {
            const auto u = static_cast<std::size_t>(s);
            if (!isJunction[u]) path[t] = s;
            if (s == 0 && t == 0) break;
            if (timed[u]) {
                // A state that pays for its length was entered that many frames back.
                std::size_t back = wayAt(t, s, true);
                if (back == kFarBack) back = static_cast<std::size_t>(farBack.at(t * N + u));
                // Left into the same held run, as a copy the run goes on after.
                if (t + 1 < T && inHeldRun[t + 1])
                    if (const auto at = goingOnBack.find(t * N + u); at != goingOnBack.end())
                        back = static_cast<std::size_t>(at->second);
                for (std::size_t k = 1; k <= back && k <= t; ++k) path[t - k] = s;
                t -= std::min(back, t);
            }
            const std::uint8_t way = wayAt(t, s, isJunction[u] && secondWay);
            const std::int32_t p = fromState[firstFrom[u] + way / 2];
            secondWay = (way & 1) != 0;
            if (!isJunction[static_cast<std::size_t>(p)]) {
                if (t == 0) return {};
                --t;
            }
            s = p;
        }
        return path;
    }
}

}  // namespace tarvello::engine::Alignment::search
