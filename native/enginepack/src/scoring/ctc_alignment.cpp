#include "scoring/ctc_alignment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "common/vocab_tokens.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/word_scoring.hpp"

namespace tarvello::engine {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNegInf = -kInfinity;
// Past this a beam keeps nearly every state anyway: search without one.
constexpr double kWidestBeam = 1e5;

struct PathSearch {
    std::vector<std::size_t> path;  // the state of every frame
    double widestLag = 0;           // how far the path's score fell below the best of a frame
};

#if defined(__SSE2__)
// The packed steps (two bits each) of two states from which of them advanced
// (bits 0-1) and which skipped (bits 2-3): a skip is step 2, else an advance 1.
constexpr auto kPairSteps = [] {
    std::array<unsigned, 16> table{};
    for (unsigned code = 0; code < 16; ++code)
        for (unsigned lane = 0; lane < 2; ++lane) {
            const unsigned step = (code >> (2 + lane) & 1u) != 0 ? 2u : code >> lane & 1u;
            table[code] |= step << (2 * lane);
        }
    return table;
}();
#endif

// Two bits per scored trellis cell: the back-step (0, 1 or 2) of every state
// a frame scored, so a five-minute take needs at most megabytes. Each frame's
// row covers only the states it scored; any other state reads as step 0, as
// an unscored state of the whole trellis would.
class BackSteps {
  public:
    explicit BackSteps(std::size_t frames) : rows_(frames) {}
    // Frame t's row for states first..end-1, `first` a multiple of four: states
    // 4b..4b+3 past `first` in byte b, two bits each.
    std::uint8_t* beginRow(std::size_t t, std::size_t first, std::size_t end) {
        const std::size_t offset = bits_.size();
        rows_[t] = {offset, first, end};
        bits_.resize(offset + (end - first + 3) / 4, 0);
        return bits_.data() + offset;
    }
    // The steps of frame t's states from..end-1 (`from` a multiple of four),
    // one a byte in `steps`, indexed by state (room for a multiple of four).
    void setRow(std::size_t t, std::size_t from, const std::uint8_t* steps) {
        const Row& row = rows_[t];
        for (std::size_t s = from; s < row.end; s += 4) {
            const std::uint8_t* four = steps + s;
            bits_[row.offset + (s - row.first) / 4] =
                static_cast<std::uint8_t>(four[0] | four[1] << 2 | four[2] << 4 | four[3] << 6);
        }
    }
    unsigned get(std::size_t t, std::size_t s) const {
        const Row& row = rows_[t];
        if (s < row.first || s >= row.end) return 0;
        return (bits_[row.offset + (s - row.first) / 4] >> (2 * (s % 4))) & 3u;
    }

  private:
    struct Row {
        std::size_t offset = 0, first = 0, end = 0;
    };
    std::vector<Row> rows_;
    std::vector<std::uint8_t> bits_;
};

void requireColumn(std::int64_t id, std::int64_t vocabSize, const char* what) {
    if (id < 0 || id >= vocabSize) {
        std::ostringstream message;
        message << what << " " << id << " is outside the phoneme vocabulary of " << vocabSize << " entries";
        throw ScoringInputError(message.str());
    }
}

struct WordTarget {
    std::vector<std::int64_t> tokenIds;
    std::vector<std::string> keptIpas;
    std::vector<std::string> missing;
};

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

// One run of frames the recogniser gave one token, or one phone it split over two similar
// labels with no blank between them: `id` the label its frames favour, `otherId` the other.
struct HeardToken {
    std::int64_t id = 0;
    std::int64_t frameStart = 0, frameEnd = 0;
    std::int64_t otherId = -1;
    // The second half of a run held on from a word's last phone: the next word said as that
    // sound in the same breath, or only the sound held long.
    bool heldOn = false;
    // Of a run held over a word boundary and cut in two: the second piece.
    bool secondOfTwo = false;
    // Heard only under the blank: a phone the recogniser nearly lost. It may stand for a phone
    // of its own form in the word around it, and is otherwise no sound at all.
    bool faint = false;
};

// Per label of the vocabulary: it is no sound, the blank or a marker ("</s>", "<unk>").
std::vector<bool> soundlessLabels(const std::vector<std::string>& vocab, std::int64_t blankId) {
    std::vector<bool> noSound(vocab.size());
    for (std::size_t u = 0; u < vocab.size(); ++u)
        noSound[u] = static_cast<std::int64_t>(u) == blankId || common::isSpecialToken(vocab[u]);
    return noSound;
}

// The recogniser's own reading of the take: its ids, else each frame's best, as runs. A
// marker of the vocabulary ("</s>", "<unk>") reads as a blank: it is no sound heard.
std::vector<HeardToken> heardTokens(std::span<const float> logProbs, std::int64_t frames,
                                    const std::vector<std::string>& vocab,
                                    const std::optional<std::vector<std::int32_t>>& predictedIds,
                                    std::int64_t blankId) {
    const auto vocabSize = static_cast<std::int64_t>(vocab.size());
    std::vector<HeardToken> tokens;
    const bool given = predictedIds && !predictedIds->empty();
    const auto T = given ? static_cast<std::int64_t>(predictedIds->size()) : frames;
    if (!given && logProbs.size() != static_cast<std::size_t>(frames * vocabSize)) return tokens;
    std::int64_t previous = blankId;
    for (std::int64_t t = 0; t < T; ++t) {
        std::int64_t id = 0;
        if (given) {
            id = (*predictedIds)[static_cast<std::size_t>(t)];
        } else {
            const float* row = logProbs.data() + t * vocabSize;
            id = std::max_element(row, row + vocabSize) - row;
        }
        if (id >= 0 && id < vocabSize && common::isSpecialToken(vocab[static_cast<std::size_t>(id)]))
            id = blankId;
        if (id != blankId) {
            if (id == previous && !tokens.empty() && tokens.back().frameEnd == t)
                tokens.back().frameEnd = t + 1;
            else
                tokens.push_back({id, t, t + 1});
        }
        previous = id;
    }
    // A run that touches the run before it with a similar label is the rest of the same phone: of
    // the two labels, the one its frames favour in all, each frame's score of both summed (a
    // recogniser gives the other label one frame of a phone and still scores its own high there),
    // else the one of more of its frames.
    const bool scored = logProbs.size() == static_cast<std::size_t>(frames * vocabSize);
    const auto favoured = [&](std::int64_t a, std::int64_t b, std::int64_t from, std::int64_t to) {
        double sumA = 0, sumB = 0;
        for (std::int64_t t = from; t < std::min(to, frames); ++t) {
            sumA += static_cast<double>(logProbs[static_cast<std::size_t>(t * vocabSize + a)]);
            sumB += static_cast<double>(logProbs[static_cast<std::size_t>(t * vocabSize + b)]);
        }
        return sumA == sumB ? -1 : sumA > sumB ? a : b;
    };
    std::vector<HeardToken> phones;
    for (const HeardToken& token : tokens) {
        if (!phones.empty()) {
            HeardToken& last = phones.back();
            if (last.otherId < 0 && last.frameEnd == token.frameStart &&
                Alignment::piecesOfOnePhone(vocab[static_cast<std::size_t>(last.id)],
                                            vocab[static_cast<std::size_t>(token.id)])) {
                const std::int64_t best =
                    scored ? favoured(last.id, token.id, last.frameStart, token.frameEnd) : -1;
                const bool theirs = best >= 0
                                        ? best == token.id
                                        : token.frameEnd - token.frameStart > last.frameEnd - last.frameStart;
                last.otherId = theirs ? last.id : token.id;
                if (theirs) last.id = token.id;
                last.frameEnd = token.frameEnd;
                continue;
            }
        }
        phones.push_back(token);
    }
    // A run whose every frame a piece of the same phone nearly tops as well (the recogniser unsure
    // between the two) may stand for either, as a phone split over both labels does.
    if (logProbs.size() != static_cast<std::size_t>(frames * vocabSize)) return phones;
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    std::unordered_map<std::int64_t, bool> pieces;  // by pair of ids
    const auto piecesOf = [&](std::int64_t a, std::int64_t b) {
        const auto [at, added] = pieces.try_emplace(a * vocabSize + b, false);
        if (added)
            at->second = Alignment::piecesOfOnePhone(vocab[static_cast<std::size_t>(a)],
                                                     vocab[static_cast<std::size_t>(b)]);
        return at->second;
    };
    for (HeardToken& phone : phones) {
        if (phone.otherId >= 0 || phone.frameEnd > frames) continue;
        std::int64_t runnerUp = -1;
        for (std::int64_t t = phone.frameStart; t < phone.frameEnd; ++t) {
            const float* row = logProbs.data() + t * vocabSize;
            std::int64_t best = -1;
            for (std::int64_t u = 0; u < vocabSize; ++u)
                if (u != phone.id && !noSound[static_cast<std::size_t>(u)] &&
                    (best < 0 || row[u] > row[best]))
                    best = u;
            if (best < 0 || (runnerUp >= 0 && best != runnerUp) ||
                static_cast<double>(row[phone.id] - row[best]) > Alignment::kUnsureBetweenPieces ||
                (runnerUp < 0 && !piecesOf(phone.id, best))) {
                runnerUp = -1;
                break;
            }
            runnerUp = best;
        }
        if (runnerUp >= 0) phone.otherId = runnerUp;
    }
    return phones;
}

// How far under the blank a phone's score may lie on frames the blank tops and still be heard
// faintly: a trained recogniser loses a short vowel to the blank now and then, yet scores it well
// above every other label there.
constexpr double kFaintUnderBlank = 3.0;

// The phones heard only faintly between the runs of `heard`: runs of frames the blank tops on
// which one label lies within kFaintUnderBlank of it, each the same label throughout, that touch
// no run of that phone (the soft edge of a peak is that peak's). Returned in time order.
std::vector<HeardToken> faintTokens(std::span<const float> logProbs, std::int64_t frames,
                                    const std::vector<std::string>& vocab,
                                    const std::vector<HeardToken>& heard, std::int64_t blankId) {
    const auto V = static_cast<std::int64_t>(vocab.size());
    if (logProbs.size() != static_cast<std::size_t>(frames * V) || blankId < 0 || blankId >= V) return {};
    std::vector<std::int64_t> owner(static_cast<std::size_t>(frames), -1);  // the heard run a frame is in
    for (std::size_t i = 0; i < heard.size(); ++i)
        for (std::int64_t t = std::max<std::int64_t>(heard[i].frameStart, 0);
             t < std::min(heard[i].frameEnd, frames); ++t)
            owner[static_cast<std::size_t>(t)] = static_cast<std::int64_t>(i);
    const std::vector<bool> noSound = soundlessLabels(vocab, blankId);
    const auto samePhone = [&](const HeardToken& token, std::int64_t id) {
        return token.id == id || token.otherId == id ||
               Alignment::piecesOfOnePhone(vocab[static_cast<std::size_t>(token.id)],
                                           vocab[static_cast<std::size_t>(id)]);
    };
    const auto touches = [&](std::int64_t t, std::int64_t id) {
        return t >= 0 && t < frames && owner[static_cast<std::size_t>(t)] >= 0 &&
               samePhone(heard[static_cast<std::size_t>(owner[static_cast<std::size_t>(t)])], id);
    };
    // Each free frame's two best labels within reach of the blank, best first.
    std::vector<std::array<std::int64_t, 2>> near(static_cast<std::size_t>(frames), {-1, -1});
    for (std::int64_t t = 0; t < frames; ++t) {
        if (owner[static_cast<std::size_t>(t)] >= 0) continue;
        const float* row = logProbs.data() + t * V;
        // Only where the blank (or a marker, which reads as one) tops the frame.
        const auto top = static_cast<std::size_t>(std::max_element(row, row + V) - row);
        if (!noSound[top]) continue;
        std::array<std::int64_t, 2>& two = near[static_cast<std::size_t>(t)];
        for (std::int64_t u = 0; u < V; ++u) {
            if (noSound[static_cast<std::size_t>(u)] || row[u] > row[blankId] ||
                static_cast<double>(row[blankId] - row[u]) > kFaintUnderBlank)
                continue;
            if (two[0] < 0 || row[u] > row[two[0]])
                two = {u, two[0]};
            else if (two[1] < 0 || row[u] > row[two[1]])
                two[1] = u;
        }
    }
    const auto runsOf = [&](const std::vector<std::int64_t>& ids) {
        std::vector<HeardToken> runs;
        for (std::int64_t t = 0; t < frames; ++t) {
            const std::int64_t id = ids[static_cast<std::size_t>(t)];
            if (id < 0) continue;
            if (!runs.empty() && runs.back().id == id && runs.back().frameEnd == t) {
                runs.back().frameEnd = t + 1;
            } else {
                HeardToken token{id, t, t + 1};
                token.faint = true;
                runs.push_back(token);
            }
        }
        return runs;
    };
    const auto edgeOfPeak = [&](const HeardToken& run) {
        return touches(run.frameStart - 1, run.id) || touches(run.frameEnd, run.id);
    };
    std::vector<std::int64_t> ids(static_cast<std::size_t>(frames), -1);
    for (std::int64_t t = 0; t < frames; ++t)
        ids[static_cast<std::size_t>(t)] = near[static_cast<std::size_t>(t)][0];
    // Where the best is a peak's soft edge, a phone under it may still be heard there.
    for (const HeardToken& run : runsOf(ids))
        if (edgeOfPeak(run))
            for (std::int64_t t = run.frameStart; t < run.frameEnd; ++t)
                ids[static_cast<std::size_t>(t)] = near[static_cast<std::size_t>(t)][1];
    std::vector<HeardToken> faint = runsOf(ids);
    std::erase_if(faint, edgeOfPeak);
    return faint;
}

// A sound held over a word boundary ("Papa a", "Ana ama", a one-phone word said twice): the
// recogniser hears the last phone of one word and the same first phone of the next as one run of
// frames. A run of such a phone three times as long as the take's usual run, and eight frames or
// more, is taken as two phones or more: one phone, however long, is not held so. Each copy past
// the second adds a pause and a phone, each as long as that again, so the run's length tells how
// many copies it holds ("Papa a a", or the "a" of "Papa a" said twice), up to one more than the
// target's own copies of the phone there: a copy said again. A run as long of a word's last
// phone that no boundary doubles is cut in two as well ("mama a tata" for "mama i tata"): its
// second half may be the next word said as that sound, or only the sound held on, which goes
// back to the pause unreported.
// Returns the frame each split run is cut at.
std::vector<std::int64_t> splitHeldBoundaryPhones(std::vector<HeardToken>& heard,
                                                  const std::vector<WordTarget>& words) {
    // Per id: the most copies of it in a row that cross a word boundary or make a whole word.
    std::unordered_map<std::int64_t, std::int64_t> copies;
    std::int64_t runId = -1, runLength = 0;
    bool boundary = false;
    for (const WordTarget& word : words) {
        const std::vector<std::int64_t>& ids = word.tokenIds;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (ids[k] == runId) {
                ++runLength;
                boundary = boundary || k == 0;
            } else {
                runId = ids[k];
                runLength = 1;
                boundary = false;
            }
            const bool wholeWord = k + 1 == ids.size() && runLength >= static_cast<std::int64_t>(ids.size());
            boundary = boundary || wholeWord;
            if (boundary) copies[runId] = std::max(copies[runId], runLength);
        }
    }
    // The last phones of words followed by another word.
    std::unordered_map<std::int64_t, bool> endsWord;
    for (std::size_t j = 0; j + 1 < words.size(); ++j)
        if (!words[j].tokenIds.empty()) endsWord[words[j].tokenIds.back()] = true;
    std::vector<std::int64_t> cuts;
    if ((copies.empty() && endsWord.empty()) || heard.empty()) return cuts;
    std::vector<std::int64_t> lengths;
    for (const HeardToken& token : heard) lengths.push_back(token.frameEnd - token.frameStart);
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                     lengths.end());
    const std::int64_t held = std::max<std::int64_t>(8, 3 * lengths[lengths.size() / 2]);
    std::vector<HeardToken> out;
    for (const HeardToken& token : heard) {
        const auto found = copies.find(token.id);
        const std::int64_t length = token.frameEnd - token.frameStart;
        if (length < held || (found == copies.end() && !endsWord.count(token.id))) {
            out.push_back(token);
            continue;
        }
        if (found == copies.end()) {
            const std::int64_t cut = token.frameStart + length / 2;
            out.push_back({token.id, token.frameStart, cut, token.otherId});
            out.push_back({token.id, cut + 1, token.frameEnd, token.otherId, true});
            cuts.push_back(cut);
            continue;
        }
        const std::int64_t pieces = std::min(2 + (length - held) / (2 * held), found->second + 1);
        std::int64_t from = token.frameStart;
        for (std::int64_t p = 1; p < pieces; ++p) {
            const std::int64_t cut = token.frameStart + p * length / pieces;
            out.push_back({token.id, from, cut, token.otherId});
            cuts.push_back(cut);
            from = cut + 1;
        }
        out.push_back({token.id, from, token.frameEnd, token.otherId, false, pieces == 2});
    }
    heard = std::move(out);
    return cuts;
}

// A short glottal stop or schwa between two words is a breath of the voice, no word: it costs
// little there, and standing alone it is never reported as an added word.
bool fillerToken(const HeardToken& token, const std::vector<std::string>& vocab) {
    if (token.frameEnd - token.frameStart > 2) return false;
    const std::string phone = unicode::nfc(stripCompareMarks(vocab[static_cast<std::size_t>(token.id)]));
    return phone == "\u0294" || phone == "\u0259";
}

struct WordPlan {
    std::vector<bool> heard;  // per target word: it was said
    struct Held {
        HeardToken token;
        bool unlike = false;  // not heard as the phone of the word it stands for
    };
    std::vector<std::vector<Held>> heldTokens;  // per target word: the tokens heard for it
    std::vector<Alignment::ExtraHeardSpan> extras;
    std::vector<HeardToken> fillers;       // breaths between words: held out, reported nowhere
    std::vector<std::int64_t> joinedCuts;  // cuts of held runs whose two pieces went back together
    bool anyHeard = false;
    std::size_t words = 0;  // target words with phones
    // Of them, said with half their phones or more heard as written, two at least unless the
    // word has one.
    std::size_t wordsInPlace = 0;
    // The take follows its target word by word: of three words or more, a third or more are
    // heard in their place. A sound said wrong throughout, a word said wrong or left out keep
    // that; another text keeps it only by a short word's chance. Fewer words cannot tell, and
    // are scored.
    bool follows() const { return words < 3 || 3 * wordsInPlace >= words; }
};

// What a word plan costs, in twentieths of one phone heard in place of an unlike one, so
// that sums are exact and equal plans really tie. Leaving a word out costs a little more
// than a third of missing every phone of it: a word stays said while about a third of its
// phones were heard as written, or while it was heard whole however unlike, and a word
// whose phones its neighbour also holds is left out whole rather than taking them from the
// neighbour, which would then miss them. A heard phone between two words costs what a
// missed one does, and one inside a word more than a missed phone and an extra one together,
// so that a word said twice is one word and one extra, not one word with phones inserted, and
// a word whose phone the recogniser lost does not take the phones of an added or repeated
// word beside it, one for the phone it lost and the rest inserted. Only just more: at a cost
// well above both, a word said alone with one sound changed ("cats" said k ɛ t s) lost its
// edge phone, heard as nothing, however clear.
constexpr std::int64_t kUnlikePhone = 20;
constexpr std::int64_t kMissedPhone = 18;
constexpr std::int64_t kInsertedPhone = 37;
constexpr std::int64_t kExtraPhone = 18;
constexpr std::int64_t kUnsaidPhone = 7;
constexpr std::int64_t kFillerPhone = 3;
// Of plans that cost the same, the one with the fewest runs of extra tokens, then the one
// whose words and extras hold the fewest frames of pause between their own tokens: "Kate
// Kate ate" against "Kate ate" has one word said twice, not "Kate", "k" and "eɪ t" twice,
// and "ab ab" against "a b" is cut where the pause lies, not into "a", "b a" and "b". A
// frame of pause counts one unit, a run of extras kRunScale, and the costs above kPhoneScale
// units each (apart for takes of up to an hour).
constexpr std::int64_t kRunScale = std::int64_t{1} << 18;
constexpr std::int64_t kPhoneScale = std::int64_t{1} << 36;
constexpr std::int64_t kNoPlan = std::numeric_limits<std::int64_t>::max() / 4;
// The ways a cell of a row between words was reached: its best plan is the one in a run of
// extras; that run went on from the cell before (else it opened there, or the sound passed over
// kept the cell before's); the plan out of a run took a breath after a run.
constexpr std::uint8_t kBestInRun = 1, kRunGoesOn = 2, kBreathAfterRun = 4;
// Grids of target phones by heard tokens larger than this are searched only near the
// phone-by-phone alignment's path: a plan differs from it only around words.
constexpr std::size_t kWholeGridCells = std::size_t{1} << 20;

// The steps of a plan through the grid of target phones (rows) by heard tokens (columns).
enum PlanStep : unsigned { pairedStep = 0, missedStep = 1, unsaidStep = 2, heardStep = 3 };

// The least-cost plan of the whole take: every target word either said (its phones paired
// with heard tokens, missed, or with heard tokens inserted) or left out whole, and every
// heard token either part of a said word or extra, between two words. A phone heard only faintly
// may stand for a phone of its own form in a said word, or is passed over for nothing.
WordPlan planWords(const std::vector<WordTarget>& words, std::vector<HeardToken> heard,
                   const std::vector<std::string>& vocab) {
    WordPlan plan;
    plan.heard.assign(words.size(), false);
    std::vector<std::int64_t> expected;
    std::vector<std::size_t> wordOf;
    std::size_t longest = 0;
    for (std::size_t j = 0; j < words.size(); ++j) {
        expected.insert(expected.end(), words[j].tokenIds.begin(), words[j].tokenIds.end());
        wordOf.insert(wordOf.end(), words[j].tokenIds.size(), j);
        longest = std::max(longest, words[j].tokenIds.size());
    }
    const std::size_t P = expected.size();
    std::size_t M = heard.size();
    if (P == 0 || M == 0) return plan;

    // Substitution costs by the tokens' comparison forms and near-equivalence classes.
    std::unordered_map<std::int64_t, std::size_t> dense;
    std::vector<std::size_t> e(P), h(M), h2(M);
    for (std::size_t p = 0; p < P; ++p) e[p] = dense.try_emplace(expected[p], dense.size()).first->second;
    for (std::size_t c = 0; c < M; ++c) {
        h[c] = dense.try_emplace(heard[c].id, dense.size()).first->second;
        h2[c] = heard[c].otherId < 0 ? h[c] : dense.try_emplace(heard[c].otherId, dense.size()).first->second;
    }
    const std::size_t D = dense.size();
    std::vector<std::size_t> forms(D);
    std::vector<std::int64_t> classes(D, -1);
    std::unordered_map<std::string, std::size_t> formIds;
    for (const auto& [id, k] : dense) {
        const std::string stripped = stripCompareMarks(vocab[static_cast<std::size_t>(id)]);
        forms[k] = formIds.try_emplace(unicode::nfc(stripped), formIds.size()).first->second;
        if (const auto near = Scoring::nearEquivalentClass(stripped))
            classes[k] = static_cast<std::int64_t>(*near);
    }
    std::vector<std::uint8_t> substitution(D * D, static_cast<std::uint8_t>(kUnlikePhone));
    for (std::size_t a = 0; a < D; ++a)
        for (std::size_t b = 0; b < D; ++b)
            if (forms[a] == forms[b])
                substitution[a * D + b] = 0;
            else if (classes[a] >= 0 && classes[a] == classes[b])
                substitution[a * D + b] =
                    static_cast<std::uint8_t>(std::lround(Scoring::substitutionNearCost * kUnlikePhone));

    // Each row's columns lo..hi; the whole grid unless it is large.
    std::vector<std::size_t> lo(P + 1, 0), hi(P + 1, M);
    if ((P + 1) * (M + 1) > kWholeGridCells) {
        std::vector<std::string> expectedTokens, heardTokens;
        for (std::int64_t id : expected) expectedTokens.push_back(vocab[static_cast<std::size_t>(id)]);
        for (const HeardToken& token : heard)
            heardTokens.push_back(vocab[static_cast<std::size_t>(token.id)]);
        std::vector<std::size_t> first(P + 1, M), last(P + 1, 0);
        std::size_t r = 0, c = 0;
        const auto visit = [&] {
            first[r] = std::min(first[r], c);
            last[r] = std::max(last[r], c);
        };
        visit();
        for (const Scoring::AlignmentPair& pair : Scoring::needlemanWunsch(expectedTokens, heardTokens)) {
            if (pair.expectedIndex) ++r;
            if (pair.actualIndex) ++c;
            visit();
        }
        const std::size_t halfWidth = 3 * longest + 8;
        for (std::size_t row = 0; row <= P; ++row) {
            lo[row] = first[row] > halfWidth ? first[row] - halfWidth : 0;
            hi[row] = std::min(M, last[row] + halfWidth);
        }
    }

    // A row between two words (or before the first, or after the last) takes extra tokens.
    const auto between = [&](std::size_t r) { return r == 0 || r == P || wordOf[r - 1] != wordOf[r]; };
    std::vector<std::size_t> rowStart(P + 2, 0);
    for (std::size_t r = 0; r <= P; ++r) rowStart[r + 1] = rowStart[r] + (hi[r] - lo[r] + 1);
    std::vector<std::uint8_t> steps((rowStart[P + 1] + 3) / 4, 0);
    const auto setStep = [&](std::size_t r, std::size_t c, unsigned step) {
        const std::size_t cell = rowStart[r] + (c - lo[r]);
        steps[cell / 4] = static_cast<std::uint8_t>(steps[cell / 4] | step << (2 * (cell % 4)));
    };
    // Of each cell of a row between words, which way its plans came (see kBestInRun).
    std::vector<std::uint8_t> layers(rowStart[P + 1], 0);
    const auto layerAt = [&](std::size_t r, std::size_t c) -> std::uint8_t& {
        return layers[rowStart[r] + (c - lo[r])];
    };
    const auto stepAt = [&](std::size_t r, std::size_t c) {
        if (r == 0) return c == 0 ? static_cast<unsigned>(missedStep) : static_cast<unsigned>(heardStep);
        const std::size_t cell = rowStart[r] + (c - lo[r]);
        return static_cast<unsigned>(steps[cell / 4] >> (2 * (cell % 4)) & 3u);
    };
    // Who holds the token a step into (r, c) took: a word (its index), the extra tokens of a
    // row between words (past the words' indexes), or nobody when the step took none.
    const std::size_t nobody = std::numeric_limits<std::size_t>::max();
    const auto holder = [&](std::size_t r, unsigned step) {
        if (step == pairedStep) return wordOf[r - 1];
        if (step != heardStep) return nobody;
        return between(r) ? words.size() + r : wordOf[r - 1];
    };
    // The pause before heard token c, in frames.
    const auto pauseBefore = [&](std::size_t c) {
        return c == 0 ? std::int64_t{0}
                      : std::max<std::int64_t>(heard[c].frameStart - heard[c - 1].frameEnd, 0);
    };
    std::vector<std::int64_t> pauses;
    // Between sounds heard: a phone heard faintly is none.
    const HeardToken* last = nullptr;
    for (const HeardToken& token : heard) {
        if (token.faint) continue;
        if (last) pauses.push_back(std::max<std::int64_t>(token.frameStart - last->frameEnd, 0));
        last = &token;
    }
    std::int64_t usualPause = 0;
    if (!pauses.empty()) {
        std::nth_element(pauses.begin(), pauses.begin() + static_cast<std::ptrdiff_t>(pauses.size() / 2),
                         pauses.end());
        usualPause = pauses[pauses.size() / 2];
    }
    // What taking token c - 1 into (r, c) adds when the step before took token c - 2 for the
    // same holder: the pause between the two, which only decides between plans that cost the
    // same. A pause inside a word costs no phone: a recogniser's peaks stand apart.
    const auto heldPause = [&](std::size_t r, std::size_t c, unsigned step, std::size_t fromRow) {
        const std::size_t who = holder(r, step);
        if (who == nobody || who != holder(fromRow, stepAt(fromRow, c - 1))) return std::int64_t{0};
        return pauseBefore(c - 1);
    };
    std::vector<bool> filler(M);
    for (std::size_t c = 0; c < M; ++c) filler[c] = !heard[c].faint && fillerToken(heard[c], vocab);

    // Whole rows by column, only each row's band written; what a row reads outside the
    // band of the row before is kNoPlan. `wordStart` keeps the row where the current word
    // begins, from which it may be left out.
    std::vector<std::int64_t> previous(M + 1, kNoPlan), current(M + 1, kNoPlan);
    // A row between words keeps two plans a cell: the best whose last sound is an extra of a run
    // that goes on there (`inRun`), and the best of any other (`outOfRun`). A run opened costs
    // kRunScale, so a plan of fewer runs wins a tie of phones however the pauses fall, which one
    // best a cell could not tell.
    std::vector<std::int64_t> inRun(M + 1, kNoPlan), outOfRun(M + 1, kNoPlan);
    current[0] = 0;
    // Tokens before the first word cost half a run and a unit more each, so that of plans
    // otherwise alike in phones a word said twice keeps its first copy: "Oath both both" is not
    // "oʊ θ b" extra and then the target words, in a take without pauses or where the first copy
    // holds a phone split over two labels, which pairs at half a run more.
    for (std::size_t c = 1; c <= hi[0]; ++c)
        current[c] = current[c - 1] + (heard[c - 1].faint ? 0
                                                          : kExtraPhone * kPhoneScale + kRunScale / 2 + 1 +
                                                                (c > 1 ? pauseBefore(c - 1) : kRunScale));
    std::vector<std::int64_t> wordStart(current.begin(),
                                        current.begin() + static_cast<std::ptrdiff_t>(hi[0] + 1));
    std::size_t wordStartLo = 0;
    for (std::size_t r = 1; r <= P; ++r) {
        std::swap(previous, current);
        const std::size_t p = r - 1, word = wordOf[p];
        const bool wordEnds = between(r);
        const std::int64_t heardCost = (wordEnds ? kExtraPhone : kInsertedPhone) * kPhoneScale;
        const std::int64_t unsaidCost =
            kUnsaidPhone * kPhoneScale * static_cast<std::int64_t>(words[word].tokenIds.size());
        const std::uint8_t* costs = substitution.data() + e[p] * D;
        if (lo[r] > 0) current[lo[r] - 1] = kNoPlan;
        for (std::size_t c = lo[r]; c <= hi[r]; ++c) {
            std::int64_t best = kNoPlan;
            unsigned step = pairedStep;
            if (c > 0 && previous[c - 1] < kNoPlan && heard[c - 1].faint) {
                // A phone heard faintly stands only for one of its own form, at a unit's cost.
                if (costs[h[c - 1]] == 0) best = previous[c - 1] + 1;
            } else if (c > 0 && previous[c - 1] < kNoPlan) {
                // A phone met only as the other piece of a split one pairs at half a run's cost
                // more, so that of two words alike but for that phone the one heard as written is
                // said, yet no run of extras opens to keep the piece out of its word.
                best = previous[c - 1] + std::min(costs[h[c - 1]], costs[h2[c - 1]]) * kPhoneScale +
                       (costs[h2[c - 1]] < costs[h[c - 1]] ? kRunScale / 2 : 0) +
                       heldPause(r, c, pairedStep, r - 1);
            }
            if (previous[c] < kNoPlan && previous[c] + kMissedPhone * kPhoneScale < best)
                best = previous[c] + kMissedPhone * kPhoneScale, step = missedStep;
            if (wordEnds && c >= wordStartLo && c - wordStartLo < wordStart.size() &&
                wordStart[c - wordStartLo] < kNoPlan && wordStart[c - wordStartLo] + unsaidCost < best)
                best = wordStart[c - wordStartLo] + unsaidCost, step = unsaidStep;
            if (wordEnds) {
                // The other plans come from the row above; a sound heard here goes on the plans of
                // the cell before, each its own way.
                std::int64_t run = kNoPlan;
                std::uint8_t bits = 0;
                if (c > lo[r] && heard[c - 1].faint) {
                    // No sound: each plan passes it over for nothing, and stays as it was.
                    if (outOfRun[c - 1] < best) best = outOfRun[c - 1], step = heardStep;
                    run = inRun[c - 1], bits |= kRunGoesOn;
                } else if (c > lo[r] && filler[c - 1]) {
                    // A breath ends a run of extras: the sound after it opens another.
                    const bool fromRun = inRun[c - 1] < outOfRun[c - 1];
                    const std::int64_t from = fromRun ? inRun[c - 1] : outOfRun[c - 1];
                    if (from < kNoPlan && from + kFillerPhone * kPhoneScale < best)
                        best = from + kFillerPhone * kPhoneScale, step = heardStep,
                        bits = static_cast<std::uint8_t>(fromRun ? kBreathAfterRun : 0);
                } else if (c > lo[r]) {
                    const std::int64_t goesOn =
                        inRun[c - 1] < kNoPlan ? inRun[c - 1] + heardCost + pauseBefore(c - 1) : kNoPlan;
                    const std::int64_t opens =
                        outOfRun[c - 1] < kNoPlan ? outOfRun[c - 1] + heardCost + kRunScale : kNoPlan;
                    run = std::min(goesOn, opens);
                    if (goesOn <= opens) bits |= kRunGoesOn;
                }
                outOfRun[c] = best;
                inRun[c] = run;
                // Of a tie, a run that goes on: the tokens after it would open a second run behind
                // a word that took one from its middle. One that opens here wins none.
                if (run < best || (run < kNoPlan && run == best && (bits & kRunGoesOn) != 0))
                    best = run, bits |= kBestInRun;
                layerAt(r, c) = bits;
            } else if (c > lo[r] && current[c - 1] < kNoPlan && heard[c - 1].faint) {
                // Else it is no sound: passed over for nothing.
                if (current[c - 1] < best) best = current[c - 1], step = heardStep;
            } else if (c > lo[r] && current[c - 1] < kNoPlan) {
                // A sound inserted inside the word.
                const std::int64_t cost = current[c - 1] + heardCost + heldPause(r, c, heardStep, r);
                if (cost < best) best = cost, step = heardStep;
            }
            current[c] = best;
            if (step != pairedStep) setStep(r, c, step);
        }
        if (wordEnds && r < P) {
            wordStartLo = lo[r];
            wordStart.assign(current.begin() + static_cast<std::ptrdiff_t>(lo[r]),
                             current.begin() + static_cast<std::ptrdiff_t>(hi[r] + 1));
        }
    }

    // Back from the end: the heard tokens each word holds and how many of its phones they
    // match, and the extra tokens of each row between words (the row, its tokens).
    const std::size_t W = words.size();
    std::vector<std::vector<std::size_t>> held(W);
    std::vector<std::size_t> matched(W, 0);
    std::vector<bool> unlike(M, false);      // held by a word, but not as one of its phones written
    std::vector<bool> shownOther(M, false);  // paired as the other piece of a split phone
    std::vector<std::size_t> faintlyHeard(words.size(), 0);  // of each word's phones, heard faintly
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> extras;
    std::size_t r = P, c = M;
    // In a row between words, whether the plan followed is the cell's plan in a run of extras.
    const auto bestInRun = [&](std::size_t row, std::size_t column) {
        return row > 0 && between(row) && (layerAt(row, column) & kBestInRun) != 0;
    };
    bool inRunNow = bestInRun(r, c);
    const auto extraAt = [&](std::size_t row, std::size_t token) {
        if (extras.empty() || extras.back().first != row) extras.push_back({row, {}});
        extras.back().second.push_back(token);
    };
    while (r > 0 || c > 0) {
        if (inRunNow) {
            // An extra of a run, or a sound heard faintly the run passed over.
            const std::uint8_t bits = layerAt(r, c);
            if (!heard[c - 1].faint) extraAt(r, c - 1);
            --c;
            inRunNow = (bits & kRunGoesOn) != 0;
            continue;
        }
        const unsigned step = stepAt(r, c);
        if (step == heardStep && r > 0 && between(r)) {
            // Out of a run: a breath (after a run, or not), or a sound heard faintly passed over.
            const std::uint8_t bits = layerAt(r, c);
            if (!heard[c - 1].faint) extraAt(r, c - 1);
            --c;
            inRunNow = (bits & kBreathAfterRun) != 0;
            continue;
        }
        if (step == pairedStep) {
            const std::size_t word = wordOf[r - 1];
            plan.heard[word] = true;
            // A phone heard faintly spares the word a missed phone, and is no heard sound of it.
            if (heard[c - 1].faint)
                ++faintlyHeard[word];
            else
                held[word].push_back(c - 1);
            const std::uint8_t* costs = substitution.data() + e[r - 1] * D;
            // Of a phone heard in two pieces, the piece this one was heard as.
            if (costs[h2[c - 1]] < costs[h[c - 1]]) shownOther[c - 1] = true;
            // One heard faintly is heard as written, but too faintly to tell the word was said.
            if (!heard[c - 1].faint) {
                if (std::min(costs[h[c - 1]], costs[h2[c - 1]]) < kUnlikePhone)
                    ++matched[word];
                else
                    unlike[c - 1] = true;
            }
            --r, --c;
            inRunNow = bestInRun(r, c);
        } else if (step == missedStep) {
            plan.heard[wordOf[r - 1]] = true;
            --r;
            inRunNow = bestInRun(r, c);
        } else if (step == unsaidStep) {
            const std::size_t word = wordOf[r - 1];
            while (r > 0 && wordOf[r - 1] == word) --r;
            inRunNow = bestInRun(r, c);
        } else if (heard[c - 1].faint) {
            --c;
        } else if (r == 0) {
            extraAt(r, c - 1);
            --c;
        } else {
            held[wordOf[r - 1]].push_back(c - 1);
            unlike[c - 1] = true;
            --c;
        }
    }
    // The phones heard faintly have done their part, in the plan's cost: what follows reads only
    // the sounds heard, which alone a word holds and an extra is made of.
    if (std::any_of(heard.begin(), heard.end(), [](const HeardToken& token) { return token.faint; })) {
        std::vector<std::size_t> index(M, 0);
        std::size_t sounds = 0;
        for (std::size_t t = 0; t < M; ++t)
            if (!heard[t].faint) index[t] = sounds++;
        const auto keep = [&](auto& values) {
            std::size_t k = 0;
            for (std::size_t t = 0; t < M; ++t)
                if (!heard[t].faint) values[k++] = values[t];
            values.resize(sounds);
        };
        keep(h), keep(h2), keep(filler), keep(unlike), keep(shownOther);
        for (auto& tokens : held)
            for (std::size_t& t : tokens) t = index[t];
        for (auto& [row, tokens] : extras)
            for (std::size_t& t : tokens) t = index[t];
        std::erase_if(heard, [](const HeardToken& token) { return token.faint; });
        M = sounds;
    }
    std::reverse(extras.begin(), extras.end());
    for (auto& [row, tokens] : extras) std::reverse(tokens.begin(), tokens.end());
    // A run of extras that is all breaths is no word; a glottal stop at either end of one
    // belongs to the pause around it (a schwa may end an added word).
    const auto glottal = [&](std::size_t t) {
        return filler[t] &&
               unicode::nfc(stripCompareMarks(vocab[static_cast<std::size_t>(heard[t].id)])) == "\u0294";
    };
    std::erase_if(extras, [&](auto& run) {
        std::vector<std::size_t>& tokens = run.second;
        // A sound only held on from the word before is no word either.
        std::erase_if(tokens, [&](std::size_t t) { return heard[t].heldOn; });
        const bool breaths =
            std::all_of(tokens.begin(), tokens.end(), [&](std::size_t t) { return filler[t]; });
        while (!tokens.empty() && (breaths || glottal(tokens.back())))
            plan.fillers.push_back(heard[tokens.back()]), tokens.pop_back();
        std::size_t from = 0;
        while (from < tokens.size() && glottal(tokens[from])) plan.fillers.push_back(heard[tokens[from++]]);
        tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(from));
        return tokens.empty();
    });
    for (auto& tokens : held) std::reverse(tokens.begin(), tokens.end());
    // The row between words where word j begins, and the one where it ends.
    std::vector<std::size_t> firstRow(W, P), endRow(W, 0);
    for (std::size_t p = P; p-- > 0;) firstRow[wordOf[p]] = p;
    for (std::size_t p = 0; p < P; ++p) endRow[wordOf[p]] = p + 1;
    const auto extrasAt = [&](std::size_t row) {
        return std::find_if(extras.begin(), extras.end(),
                            [row](const auto& run) { return run.first == row; });
    };
    const auto addExtras = [&](std::size_t row, const std::vector<std::size_t>& tokens) {
        auto run = extrasAt(row);
        if (run == extras.end()) {
            run = extras.insert(
                std::upper_bound(extras.begin(), extras.end(), row,
                                 [](std::size_t at, const auto& other) { return at < other.first; }),
                {row, {}});
        }
        run->second.insert(run->second.end(), tokens.begin(), tokens.end());
        std::sort(run->second.begin(), run->second.end());
    };
    // Heard phones enough to be a word of `phones` phones said wrongly: a third as many as its
    // phones or more, and two or more unless the word has one (one stray phone beside a longer
    // word is a neighbour's edge). A phone split over two labels is one phone.
    const auto enoughInPlace = [](std::size_t tokens, std::size_t phones) {
        return tokens >= std::min<std::size_t>(2, phones) && 3 * tokens >= phones;
    };
    // A word is said on what is heard in its own place, as much of it as a third of its phones
    // heard as written or enough heard at all: a phone or two the plan lends it from
    // beside a neighbour, which the neighbour holds when the word is left out, never make it
    // said. Such tokens go back between the words, where the neighbour's edge holds them.
    // A breath among them is no sound of the word, and goes back to the pause.
    for (std::size_t j = 0; j < W; ++j) {
        const std::size_t phones = words[j].tokenIds.size();
        if (!plan.heard[j] || phones == 0) continue;
        // A phone heard faintly as written counts beside a sound heard there, never alone.
        auto sounds = static_cast<std::size_t>(
            std::count_if(held[j].begin(), held[j].end(), [&](std::size_t t) { return !filler[t]; }));
        if (sounds > 0) sounds += faintlyHeard[j];
        if (3 * matched[j] > phones || enoughInPlace(sounds, phones)) continue;
        plan.heard[j] = false;
        std::vector<std::size_t> back;
        for (const std::size_t t : held[j])
            if (filler[t])
                plan.fillers.push_back(heard[t]);
            else
                back.push_back(t);
        if (!back.empty()) addExtras(firstRow[j], back);
        held[j].clear();
    }
    // A word left out in whose place two heard sounds or more lie (its one, for a word of one
    // phone) was said there wrongly, however short what was heard: those tokens are its own, not
    // an added word beside a left-out one. A breath beside a sound is none.
    for (std::size_t j = 0; j < W; ++j) {
        const std::size_t phones = words[j].tokenIds.size();
        if (plan.heard[j] || phones == 0) continue;
        for (const std::size_t row : {firstRow[j], endRow[j]}) {
            auto run = extrasAt(row);
            if (run == extras.end()) continue;
            const auto sounds = static_cast<std::size_t>(std::count_if(
                run->second.begin(), run->second.end(), [&](std::size_t t) { return !filler[t]; }));
            if (sounds < std::min<std::size_t>(2, phones)) continue;
            plan.heard[j] = true;
            held[j] = run->second;
            for (std::size_t t : held[j]) unlike[t] = true;
            extras.erase(run);
            // A said neighbour whose edge holds one sound twice, the outer one apart from the rest
            // of that word by a pause longer than the take's usual one and than the one to this
            // word, has one too many: the outer one is this word's, lent there while this word was
            // left out ("sol" for "lee" before "libros", the l of both).
            const auto pause = [&](std::size_t a, std::size_t b) {  // token a before token b
                return heard[b].frameStart - heard[a].frameEnd;
            };
            const std::int64_t apart = std::max<std::int64_t>(usualPause, 2);
            const auto lend = [&](std::size_t word, std::size_t edge) {
                if (!unlike[edge] && matched[word] > 0) --matched[word];
                unlike[edge] = true;
                shownOther[edge] = false;
            };
            if (j + 1 < W && plan.heard[j + 1] && held[j + 1].size() >= 2) {
                const std::size_t edge = held[j + 1][0], inner = held[j + 1][1];
                if (edge == held[j].back() + 1 && heard[edge].id == heard[inner].id &&
                    pause(edge, inner) > apart && pause(edge, inner) > pause(held[j].back(), edge)) {
                    lend(j + 1, edge);
                    held[j].push_back(edge);
                    held[j + 1].erase(held[j + 1].begin());
                }
            }
            if (j > 0 && plan.heard[j - 1] && held[j - 1].size() >= 2) {
                const std::size_t edge = held[j - 1].back(), inner = held[j - 1][held[j - 1].size() - 2];
                if (edge + 1 == held[j].front() && heard[edge].id == heard[inner].id &&
                    pause(inner, edge) > apart && pause(inner, edge) > pause(edge, held[j].front())) {
                    lend(j - 1, edge);
                    held[j].insert(held[j].begin(), edge);
                    held[j - 1].pop_back();
                }
            }
            break;
        }
    }
    // A said word whose tokens fall apart at a pause longer than the take's usual one, each
    // part holding most of the word's phones, was said twice: its first copy is the word and
    // the second an extra after it, however the plan paired the phones a recogniser lost in
    // one copy with the other. Phones count alike here as the plan pairs them, or as one
    // phone's two pieces.
    const auto alike = [&](std::size_t p, std::size_t t) {
        const std::uint8_t* costs = substitution.data() + e[p] * D;
        if (std::min(costs[h[t]], costs[h2[t]]) < kUnlikePhone) return true;
        const std::string& want = vocab[static_cast<std::size_t>(expected[p])];
        return Alignment::piecesOfOnePhone(want, vocab[static_cast<std::size_t>(heard[t].id)]) ||
               (heard[t].otherId >= 0 &&
                Alignment::piecesOfOnePhone(want, vocab[static_cast<std::size_t>(heard[t].otherId)]));
    };
    // The tokens of `tokens` on a longest run of phones of word j heard alike, in order.
    const auto alikeTokens = [&](std::size_t j, const std::vector<std::size_t>& tokens) {
        const std::size_t from = firstRow[j], n = endRow[j] - from, m = tokens.size();
        std::vector<std::size_t> length((n + 1) * (m + 1), 0);
        for (std::size_t a = 1; a <= n; ++a)
            for (std::size_t b = 1; b <= m; ++b)
                length[a * (m + 1) + b] =
                    alike(from + a - 1, tokens[b - 1])
                        ? length[(a - 1) * (m + 1) + b - 1] + 1
                        : std::max(length[(a - 1) * (m + 1) + b], length[a * (m + 1) + b - 1]);
        std::vector<bool> on(m, false);
        for (std::size_t a = n, b = m; a > 0 && b > 0;) {
            if (alike(from + a - 1, tokens[b - 1]) &&
                length[a * (m + 1) + b] == length[(a - 1) * (m + 1) + b - 1] + 1)
                on[b - 1] = true, --a, --b;
            else if (length[(a - 1) * (m + 1) + b] >= length[a * (m + 1) + b - 1])
                --a;
            else
                --b;
        }
        return on;
    };
    const auto count = [](const std::vector<bool>& on) {
        return static_cast<std::size_t>(std::count(on.begin(), on.end(), true));
    };
    // Where the word holds more heard phones than it has, half of them alike in each part is
    // enough: a copy that lost a phone the recogniser did not hear even faintly ("Pepe" heard
    // "p p e" twice) is still a copy, and the word has a phone inserted only because it took
    // phones of both. The copy of more phones alike is then the word (the first of two alike),
    // and the other an extra beside it.
    for (std::size_t j = 0; j < W; ++j) {
        const std::vector<std::size_t> tokens = held[j];
        if (!plan.heard[j] || tokens.size() < 2) continue;
        const std::size_t phones = endRow[j] - firstRow[j];
        const bool inserted = tokens.size() > phones;
        for (std::size_t cut = 1; cut < tokens.size(); ++cut) {
            const std::int64_t pause = heard[tokens[cut]].frameStart - heard[tokens[cut - 1]].frameEnd;
            if (pause <= std::max<std::int64_t>(usualPause, 2)) continue;
            const std::vector<std::size_t> first(tokens.begin(),
                                                 tokens.begin() + static_cast<std::ptrdiff_t>(cut));
            const std::vector<std::size_t> second(tokens.begin() + static_cast<std::ptrdiff_t>(cut),
                                                  tokens.end());
            const std::vector<bool> onFirst = alikeTokens(j, first), onSecond = alikeTokens(j, second);
            const std::size_t alikeFirst = count(onFirst), alikeSecond = count(onSecond);
            const auto enough = [&](std::size_t alike) {
                return inserted ? 2 * alike >= phones : 2 * alike > phones;
            };
            if (!enough(alikeFirst) || !enough(alikeSecond)) continue;
            const bool secondIsWord = alikeSecond > alikeFirst;
            const std::vector<std::size_t>& word = secondIsWord ? second : first;
            const std::vector<bool>& on = secondIsWord ? onSecond : onFirst;
            for (std::size_t k = 0; k < word.size(); ++k) unlike[word[k]] = !on[k];
            matched[j] = secondIsWord ? alikeSecond : alikeFirst;
            held[j] = word;
            addExtras(secondIsWord ? firstRow[j] : endRow[j], secondIsWord ? first : second);
            break;
        }
    }
    // A run held over a word boundary was cut in two for the word before and the word after;
    // where the word on one side is left out, the piece cut off for it is no extra but the rest
    // of the other word's phone, said long ("ha" after "Luca" left out): the two go back together.
    std::vector<std::int64_t> widenedStart(M, -1), widenedEnd(M, -1);
    for (std::size_t t = 1; t < M; ++t) {
        if (!heard[t].secondOfTwo) continue;
        const std::int64_t id = heard[t].id;
        const auto alone = [&](std::size_t token) {
            return std::find_if(extras.begin(), extras.end(), [&](const auto& run) {
                return run.second == std::vector<std::size_t>{token};
            });
        };
        const auto holderOf = [&](std::size_t token, bool first) -> std::size_t {
            for (std::size_t j = 0; j < W; ++j)
                if (!held[j].empty() && (first ? held[j].front() : held[j].back()) == token) return j;
            return W;
        };
        const auto leftOut = [&](std::size_t j, bool last) {
            return j < W && !plan.heard[j] && !words[j].tokenIds.empty() &&
                   (last ? words[j].tokenIds.back() : words[j].tokenIds.front()) == id;
        };
        if (auto run = alone(t - 1); run != extras.end()) {
            const std::size_t j = holderOf(t, true);
            if (j < W && j > 0 && leftOut(j - 1, true)) {
                widenedStart[t] = heard[t - 1].frameStart;
                plan.joinedCuts.push_back(heard[t - 1].frameEnd);
                extras.erase(run);
            }
        } else if (auto after = alone(t); after != extras.end()) {
            const std::size_t j = holderOf(t - 1, false);
            if (j < W && leftOut(j + 1, false)) {
                widenedEnd[t - 1] = heard[t].frameEnd;
                plan.joinedCuts.push_back(heard[t - 1].frameEnd);
                extras.erase(after);
            }
        }
    }
    for (const auto& [row, tokens] : extras) {
        Alignment::ExtraHeardSpan span;
        span.afterWord = row == 0 ? -1 : static_cast<std::int64_t>(wordOf[row - 1]);
        for (std::size_t t : tokens) span.phonemes.push_back(vocab[static_cast<std::size_t>(heard[t].id)]);
        span.frameStart = heard[tokens.front()].frameStart;
        span.frameEnd = heard[tokens.back()].frameEnd;
        plan.extras.push_back(std::move(span));
    }
    plan.heldTokens.resize(W);
    for (std::size_t j = 0; j < W; ++j)
        for (std::size_t t : held[j]) {
            HeardToken token = heard[t];
            if (shownOther[t]) token.id = token.otherId;
            if (widenedStart[t] >= 0) token.frameStart = widenedStart[t];
            if (widenedEnd[t] >= 0) token.frameEnd = widenedEnd[t];
            plan.heldTokens[j].push_back({token, unlike[t]});
        }
    for (std::size_t j = 0; j < W; ++j) {
        if (words[j].tokenIds.empty()) continue;
        ++plan.words;
        const std::size_t phones = words[j].tokenIds.size();
        if (plan.heard[j] && 2 * matched[j] >= phones && matched[j] >= std::min<std::size_t>(2, phones))
            ++plan.wordsInPlace;
    }
    plan.anyHeard = std::find(plan.heard.begin(), plan.heard.end(), true) != plan.heard.end();
    return plan;
}

// The CTC trellis of one take: states are the target tokens with a blank
// before, between and after them (2L + 1), and a frame either stays in its
// state, advances one, or skips a blank between two different tokens.
// The scores of a frame that holds only a blank, which every gap between words allows.
std::vector<float> blankOnlyRow(std::size_t vocabSize, std::int64_t blankId) {
    constexpr float kNever = -1e4f;
    std::vector<float> row(vocabSize, kNever);
    row[static_cast<std::size_t>(blankId)] = 0;
    return row;
}

class Trellis {
  public:
    Trellis(std::span<const float> logProbs, std::size_t frames, std::size_t vocabSize,
            const std::vector<std::int64_t>& targetIds, std::int64_t blankId,
            const Alignment::FrameMask* blankOnly)
        : logProbs_(logProbs),
          T_(frames),
          V_(vocabSize),
          S_(2 * targetIds.size() + 1),
          column_(S_),
          skipBarrier_(S_, kNegInf),
          blankOnly_(blankOnly && !blankOnly->empty() ? blankOnly : nullptr) {
        const auto blank = static_cast<std::size_t>(blankId);
        if (blankOnly_) blankRow_ = blankOnlyRow(V_, blankId);
        for (std::size_t s = 0; s < S_; ++s)
            column_[s] = s % 2 == 1 ? static_cast<std::size_t>(targetIds[s / 2]) : blank;
        // Added to the score two states back: 0 where a state may be entered from
        // there (a token that differs from the token before it), -inf where not.
        for (std::size_t s = 2; s < S_; ++s)
            if (column_[s] != blank && column_[s] != column_[s - 2]) skipBarrier_[s] = 0.0;
    }

    // The best path with, at every frame, the states that fall more than `beam`
    // below that frame's best dropped from either end of the frame's states (an
    // infinite beam drops none: the exact best path). Nothing when the beam lost
    // every state that could still reach the end, or no path has a finite score.
    std::optional<PathSearch> bestPath(double beam) const {
        const std::size_t T = T_, S = S_;
        // Only the previous frame's scores are needed going forward; the path is
        // recovered from the packed back-steps. Two states of -inf before state 0
        // and after the last let every state take the same three-way choice.
        std::vector<double> previousRow(S + 4, kNegInf);
        std::vector<double> currentRow(S + 4, kNegInf);
        double* previous = previousRow.data() + 2;
        double* current = currentRow.data() + 2;
        BackSteps steps(T);
        std::vector<double> frameBest(T);
        previous[0] = emission(0, 0);
        previous[1] = emission(0, 1);
        frameBest[0] = std::max(previous[0], previous[1]);
        // The states kept at the previous frame: lo..hi-1.
        std::size_t lo = 0, hi = 2;
        std::vector<double> emissions(S);
        std::vector<std::uint8_t> rowSteps((S + 3) / 4 * 4, 0);
        for (std::size_t t = 1; t < T; ++t) {
            const float* row = rowAt(t);
            // Only states first..end-1 can both be reached by frame t (two states a
            // frame at most, from those kept) and still reach a final state by the
            // last frame; the rest never lie on the path, so they are not scored.
            const std::size_t remaining = 2 * (T - 1 - t);
            const std::size_t first = std::max(lo, S - 2 > remaining ? S - 2 - remaining : 0);
            const std::size_t end = std::min({S, 2 * t + 2, hi + 2});
            if (first >= end) return std::nullopt;
            for (std::size_t s = first; s < end; ++s) emissions[s] = static_cast<double>(row[column_[s]]);
            // Ties keep the state, then prefer one step over two. States from the
            // first of `first`'s four on are scored: those before `first` are never
            // read, and every score read outside lo..hi-1 is -inf.
            const double* from = previous;
            const std::size_t scored = first / 4 * 4;
            std::size_t s = scored;
            std::uint8_t* packed = steps.beginRow(t, scored, end);
#if defined(__SSE2__)
            // Four states at once, two a vector; the comparisons are the scalar ones
            // lane by lane, and the four steps go straight into their byte.
            auto twoStates = [&](std::size_t at) {
                const __m128d stay = _mm_loadu_pd(from + at), advance = _mm_loadu_pd(from + at - 1);
                const __m128d skip =
                    _mm_add_pd(_mm_loadu_pd(from + at - 2), _mm_loadu_pd(skipBarrier_.data() + at));
                const __m128d advances = _mm_cmplt_pd(stay, advance);
                const __m128d one = _mm_or_pd(_mm_and_pd(advances, advance), _mm_andnot_pd(advances, stay));
                const __m128d skips = _mm_cmplt_pd(one, skip);
                const __m128d best = _mm_or_pd(_mm_and_pd(skips, skip), _mm_andnot_pd(skips, one));
                _mm_storeu_pd(current + at, _mm_add_pd(best, _mm_loadu_pd(emissions.data() + at)));
                return kPairSteps[static_cast<unsigned>(_mm_movemask_pd(advances) | _mm_movemask_pd(skips)
                                                                                        << 2)];
            };
            for (; s + 4 <= end; s += 4)
                packed[(s - scored) / 4] = static_cast<std::uint8_t>(twoStates(s) | twoStates(s + 2) << 4);
#else
            (void)packed;
#endif
            const std::size_t rest = s;
            for (; s < end; ++s) {
                // From the state's own score back: s - 1 and s - 2 would wrap below state 2.
                const double* here = from + s;
                const double stay = here[0], advance = here[-1], skip = here[-2] + skipBarrier_[s];
                const bool advances = stay < advance;
                const double one = advances ? advance : stay;
                const bool skips = one < skip;
                current[s] = (skips ? skip : one) + emissions[s];
                rowSteps[s] = static_cast<std::uint8_t>(skips ? 2 : advances ? 1 : 0);
            }
            steps.setRow(t, rest, rowSteps.data());

            double best = kNegInf;
            for (std::size_t k = first; k < end; ++k) best = std::max(best, current[k]);
            frameBest[t] = best;
            // -inf - inf is -inf: an infinite beam, or a frame no path reaches, drops nothing.
            const double floor = best - beam;
            lo = first, hi = end;
            while (current[lo] < floor) ++lo;
            while (current[hi - 1] < floor) --hi;
            // What the next frame reads around lo..hi-1 must be -inf.
            std::fill(current + static_cast<std::ptrdiff_t>(lo / 4 * 4) - 2, current + lo, kNegInf);
            std::fill(current + hi, current + hi + 2, kNegInf);
            std::swap(previous, current);
        }

        PathSearch search;
        search.path.resize(T);
        std::vector<std::size_t>& path = search.path;
        if (previous[S - 2] == kNegInf && previous[S - 1] == kNegInf && !std::isinf(beam))
            return std::nullopt;
        path[T - 1] = previous[S - 2] > previous[S - 1] ? S - 2 : S - 1;
        for (std::size_t t = T - 1; t >= 1; --t) path[t - 1] = path[t] - steps.get(t, path[t]);
        // The path's score at each frame is the sum of its emissions so far.
        double score = 0;
        for (std::size_t t = 0; t < T; ++t) {
            score += emission(t, path[t]);
            if (frameBest[t] > kNegInf) search.widestLag = std::max(search.widestLag, frameBest[t] - score);
        }
        return search;
    }

  private:
  public:
    float scoreAt(std::size_t t, std::size_t v) const {
        return rowAt(t)[v];
    }

  private:
    // A frame held out of the alignment reads as one that holds only a blank.
    const float* rowAt(std::size_t t) const {
        if (blankOnly_ && t < blankOnly_->size() && (*blankOnly_)[t]) return blankRow_.data();
        return logProbs_.data() + t * V_;
    }
    double emission(std::size_t t, std::size_t s) const {
        return static_cast<double>(rowAt(t)[column_[s]]);
    }

    std::span<const float> logProbs_;
    std::size_t T_, V_, S_;
    std::vector<std::size_t> column_;
    std::vector<double> skipBarrier_;
    const Alignment::FrameMask* blankOnly_;
    std::vector<float> blankRow_;
};

}  // namespace

namespace {

#if defined(__SSE2__)
// e^x of four values of at most 0, to a few parts in ten million: x = n ln 2 + r with |r| at
// most ln 2 / 2, e^r by its series (to r^7, fitted), times 2^n written into the exponent bits.
__m128 expOfNonPositive(__m128 x) {
    x = _mm_max_ps(x, _mm_set1_ps(-87.0f));
    const __m128i whole = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)));
    const __m128 n = _mm_cvtepi32_ps(whole);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693359375f)));
    r = _mm_add_ps(r, _mm_mul_ps(n, _mm_set1_ps(2.12194440e-4f)));
    __m128 y = _mm_set1_ps(1.9875691500e-4f);
    for (const float c :
         {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f})
        y = _mm_add_ps(_mm_mul_ps(y, r), _mm_set1_ps(c));
    y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(y, _mm_mul_ps(r, r)), r), _mm_set1_ps(1.0f));
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(exponent));
}
#endif

// One row's log-softmax from `in` into `out`, which may be the same row: every value is
// read before it is written.
void logSoftmaxRow(const float* in, float* out, std::size_t width) {
    float m = -std::numeric_limits<float>::infinity();
    std::size_t v = 0;
    double sum = 0;
#if defined(__SSE2__)
    // Four at a time; a value that is not a number is passed over, as below.
    __m128 top = _mm_set1_ps(m);
    for (; v + 4 <= width; v += 4) top = _mm_max_ps(_mm_loadu_ps(in + v), top);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, top);
    m = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    for (; v < width; ++v)
        if (in[v] > m) m = in[v];
    v = 0;
#if defined(__SSE2__)
    __m128 terms = _mm_setzero_ps();
    const __m128 shift = _mm_set1_ps(m);
    for (; v + 4 <= width; v += 4)
        terms = _mm_add_ps(terms, expOfNonPositive(_mm_sub_ps(_mm_loadu_ps(in + v), shift)));
    _mm_store_ps(lanes, terms);
    sum = static_cast<double>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; v < width; ++v) sum += static_cast<double>(std::exp(in[v] - m));
    const double logSum = std::log(sum);
    v = 0;
#if defined(__SSE2__)
    // The same sums as below, four at a time: each value less the top in single precision, less
    // the log of the sum in double.
    const __m128d less = _mm_set1_pd(logSum);
    for (; v + 4 <= width; v += 4) {
        const __m128 x = _mm_sub_ps(_mm_loadu_ps(in + v), shift);
        const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(x), less));
        const __m128 high = _mm_cvtpd_ps(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), less));
        _mm_storeu_ps(out + v, _mm_movelh_ps(low, high));
    }
#endif
    for (; v < width; ++v) out[v] = static_cast<float>(static_cast<double>(in[v] - m) - logSum);
}

}  // namespace

std::vector<float> logSoftmaxRowwise(const LogitsBuffer& logits) {
    const auto frames = static_cast<std::size_t>(logits.frameCount());
    const auto width = static_cast<std::size_t>(logits.vocabSize());
    const std::vector<float>& values = logits.values();
    std::vector<float> out(frames * width);
    for (std::size_t t = 0; t < frames; ++t)
        logSoftmaxRow(values.data() + t * width, out.data() + t * width, width);
    return out;
}

void logSoftmaxRowsInPlace(std::span<float> values, std::size_t width, std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t)
        logSoftmaxRow(values.data() + t * width, values.data() + t * width, width);
}

namespace Alignment {

bool piecesOfOnePhone(const std::string& a, const std::string& b) {
    const auto bare = [](const std::string& phone) {
        std::string out = unicode::nfc(stripCompareMarks(phone));
        for (const std::string_view mark : {std::string_view("\u02B2"), std::string_view("\u0303")})
            for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, mark.size());
        return out;
    };
    const std::string x = bare(a), y = bare(b);
    if (x.empty() || y.empty()) return false;
    if (x == y) return true;
    const auto nearX = Scoring::nearEquivalentClass(x);
    if (nearX && nearX == Scoring::nearEquivalentClass(y)) return true;
    static const std::vector<std::vector<std::string_view>> kPartners{{"p", "b"},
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
    for (const auto& group : kPartners)
        if (std::find(group.begin(), group.end(), x) != group.end() &&
            std::find(group.begin(), group.end(), y) != group.end())
            return true;
    return false;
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

ExpectedTokens tokenizeExpected(const std::string& ipa, const VocabMap& vocabMap) {
    WordTarget word = wordTarget(ipa, vocabMap);
    return {std::move(word.tokenIds), std::move(word.missing)};
}

AlignmentResult ctcForcedAlign(const LogitsBuffer& logits, const std::vector<std::int64_t>& targetIds,
                               std::int64_t blankId) {
    if (logits.frameCount() == 0 || targetIds.empty() ||
        logits.frameCount() < static_cast<std::int64_t>(targetIds.size()))
        return ctcForcedAlignLogProbs({}, logits.frameCount(), logits.vocabSize(), targetIds, blankId);
    const std::vector<float> lp = logSoftmaxRowwise(logits);
    return ctcForcedAlignLogProbs(lp, logits.frameCount(), logits.vocabSize(), targetIds, blankId);
}

AlignmentResult ctcForcedAlignLogProbs(std::span<const float> logProbs, std::int64_t frameCount,
                                       std::int64_t vocabSize, const std::vector<std::int64_t>& targetIds,
                                       std::int64_t blankId, double beam, const FrameMask* blankOnlyFrames) {
    const auto L = static_cast<std::int64_t>(targetIds.size());
    if (frameCount <= 0) return {{}, AlignmentStatus::emptyLogits};
    if (L == 0) return {{}, AlignmentStatus::emptyTarget};
    if (frameCount < L) return {{}, AlignmentStatus::tooFewFrames};

    requireColumn(blankId, vocabSize, "blank id");
    for (std::int64_t id : targetIds) requireColumn(id, vocabSize, "target id");
    if (logProbs.size() != static_cast<std::size_t>(frameCount * vocabSize))
        throw ScoringInputError("log-probabilities do not match the frame and vocabulary counts");

    const auto T = static_cast<std::size_t>(frameCount);
    const auto V = static_cast<std::size_t>(vocabSize);
    const Trellis trellis(logProbs, T, V, targetIds, blankId, blankOnlyFrames);
    auto lp = [&](std::size_t t, std::int64_t v) {
        return static_cast<double>(trellis.scoreAt(t, static_cast<std::size_t>(v)));
    };
    // A path that had to fall far behind the best state of some frame to win
    // hints that a yet wider beam might find a better one: search again wider,
    // at last with none.
    std::optional<PathSearch> search;
    for (double width = std::isnan(beam) ? kInfinity : std::max(beam, 0.0); !search;
         width = std::max(4 * width, 1.0)) {
        if (width >= kWidestBeam) width = kInfinity;
        search = trellis.bestPath(width);
        if (search && search->widestLag > width / 2) search.reset();
    }
    const std::vector<std::size_t>& path = search->path;

    AlignmentResult result{{}, AlignmentStatus::ok};
    result.perToken.reserve(static_cast<std::size_t>(L));
    std::size_t cursor = 0;  // the path is non-decreasing, so every token's frames follow the last one's
    for (std::size_t k = 0; k < static_cast<std::size_t>(L); ++k) {
        const std::size_t state = 2 * k + 1;
        while (cursor < T && path[cursor] < state) ++cursor;
        TokenSpan span{targetIds[k], 0, 0, kNegInf};
        if (cursor < T && path[cursor] == state) {
            const std::size_t first = cursor;
            double sum = 0;
            while (cursor < T && path[cursor] == state) sum += lp(cursor++, targetIds[k]);
            span.frameStart = static_cast<std::int64_t>(first);
            span.frameEnd = static_cast<std::int64_t>(cursor);
            span.logScore =
                sum / static_cast<double>(std::max<std::int64_t>(span.frameEnd - span.frameStart, 1));
        } else {
            // One past the last frame at or before this token's leading blank.
            const auto m = static_cast<std::int64_t>(cursor);
            span.frameStart = span.frameEnd = std::min<std::int64_t>(frameCount, m);
        }
        result.perToken.push_back(span);
    }
    return result;
}

std::vector<TokenSpan> fallbackPerToken(const std::vector<std::int64_t>& targetIds, std::int64_t frameCount) {
    std::vector<TokenSpan> spans;
    spans.reserve(targetIds.size());
    const std::int64_t frames = std::max<std::int64_t>(frameCount, 0);
    for (std::size_t i = 0; i < targetIds.size(); ++i) {
        const std::int64_t at = std::min<std::int64_t>(frames, static_cast<std::int64_t>(i));
        spans.push_back({targetIds[i], at, at, kNegInf});
    }
    return spans;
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

// The forced alignment of the plan's said words, each in its own stretch of the take: from the
// middle of the pause before its first heard token to the middle of the pause after its last.
// One alignment over all of them may hand a word's frames to a neighbour alike in its first or
// last phones ("ma" beside "małego" said "tu"), which then holds them while the word the plan
// heard there lies thin in the pause. Nothing when a word's stretch is too short for it.
std::optional<AlignmentResult> alignWordByWord(std::span<const float> logProbs, std::int64_t T,
                                               std::int64_t V, const std::vector<WordTarget>& words,
                                               const WordPlan& plan, std::int64_t blankId,
                                               const FrameMask& heldOut) {
    struct Stretch {
        std::size_t word;
        std::int64_t first, last;  // of its heard tokens' frames
    };
    std::vector<Stretch> said;
    for (std::size_t j = 0; j < words.size(); ++j) {
        if (!plan.heard[j] || words[j].tokenIds.empty()) continue;
        if (plan.heldTokens[j].empty()) return std::nullopt;
        std::int64_t first = T, last = 0;
        for (const auto& [token, unlike] : plan.heldTokens[j]) {
            first = std::min(first, token.frameStart);
            last = std::max(last, token.frameEnd);
        }
        if (!said.empty() && first < said.back().last) return std::nullopt;
        said.push_back({j, first, last});
    }
    AlignmentResult result{{}, AlignmentStatus::ok};
    std::int64_t from = 0;
    for (std::size_t i = 0; i < said.size(); ++i) {
        const std::int64_t to = i + 1 < said.size() ? (said[i].last + said[i + 1].first) / 2 : T;
        const std::vector<std::int64_t>& ids = words[said[i].word].tokenIds;
        const FrameMask mask(heldOut.begin() + from, heldOut.begin() + to);
        AlignmentResult part = ctcForcedAlignLogProbs(
            logProbs.subspan(static_cast<std::size_t>(from * V), static_cast<std::size_t>((to - from) * V)),
            to - from, V, ids, blankId, kAlignmentBeam, &mask);
        if (part.perToken.size() != ids.size()) return std::nullopt;
        for (TokenSpan& span : part.perToken) {
            span.frameStart += from;
            span.frameEnd += from;
            result.perToken.push_back(span);
        }
        from = to;
    }
    return result;
}

}  // namespace

PerUtteranceResult alignWordsToLogits(const std::vector<std::string>& vocab, std::int64_t blankId,
                                      const std::vector<std::string>& expectedWordIpas,
                                      const LogitsBuffer& logits,
                                      const std::optional<std::vector<std::int32_t>>& predictedIds) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const std::vector<float> lp = logSoftmaxRowwise(logits);
    return alignWordsToLogProbs(vocab, blankId, expectedWordIpas, logits, lp, predictedIds);
}

PerUtteranceResult alignWordsToLogProbs(const std::vector<std::string>& vocab, std::int64_t blankId,
                                        const std::vector<std::string>& expectedWordIpas,
                                        const LogitsBuffer& logits, std::span<const float> logProbs,
                                        const std::optional<std::vector<std::int32_t>>& predictedIds) {
    validateRecognizerInputs(vocab, blankId, logits, predictedIds);
    const VocabMap map = buildVocabMap(vocab);
    std::vector<WordTarget> words;
    words.reserve(expectedWordIpas.size());
    for (const std::string& ipa : expectedWordIpas) words.push_back(wordTarget(ipa, map));

    const std::int64_t T = logits.frameCount();
    const std::int64_t V = logits.vocabSize();
    // Only once some target word was heard does the plan say anything; a take of which
    // nothing matched is left to the forced alignment alone.
    std::vector<HeardToken> heard = heardTokens(logProbs, T, vocab, predictedIds, blankId);
    const std::vector<std::int64_t> cuts = splitHeldBoundaryPhones(heard, words);
    std::vector<HeardToken> withFaint = heard;
    {
        const std::vector<HeardToken> faint = faintTokens(logProbs, T, vocab, heard, blankId);
        withFaint.insert(withFaint.end(), faint.begin(), faint.end());
        std::inplace_merge(
            withFaint.begin(), withFaint.begin() + static_cast<std::ptrdiff_t>(heard.size()), withFaint.end(),
            [](const HeardToken& a, const HeardToken& b) { return a.frameStart < b.frameStart; });
    }
    const WordPlan plan = planWords(words, std::move(withFaint), vocab);
    const bool planned = plan.anyHeard;
    std::vector<std::int64_t> allIds;
    for (std::size_t j = 0; j < words.size(); ++j)
        if (!planned || plan.heard[j])
            allIds.insert(allIds.end(), words[j].tokenIds.begin(), words[j].tokenIds.end());
    // Frames of extra words hold only a blank, which every gap between words allows: the
    // alignment reads them so, without a copy of the take's scores.
    FrameMask heldOut(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    const auto holdOut = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(to, T); ++t)
            heldOut[static_cast<std::size_t>(t)] = true;
    };
    if (planned && logProbs.size() == static_cast<std::size_t>(T * V)) {
        for (const ExtraHeardSpan& span : plan.extras) holdOut(span.frameStart, span.frameEnd);
        for (const HeardToken& token : plan.fillers) holdOut(token.frameStart, token.frameEnd);
        // The blank the two phones of a held sound need between them lies where the run was cut;
        // a sound only held on from a word's last phone is that phone's, and needs none.
        std::vector<std::int64_t> heldOnAlone;
        for (const HeardToken& token : heard)
            if (token.heldOn) heldOnAlone.push_back(token.frameStart);
        for (const auto& tokens : plan.heldTokens)
            for (const auto& [token, unlike] : tokens)
                if (token.heldOn) std::erase(heldOnAlone, token.frameStart);
        for (const std::int64_t cut : cuts)
            if (std::find(heldOnAlone.begin(), heldOnAlone.end(), cut + 1) == heldOnAlone.end() &&
                std::find(plan.joinedCuts.begin(), plan.joinedCuts.end(), cut) == plan.joinedCuts.end())
                holdOut(cut, cut + 1);
    }

    std::optional<AlignmentResult> byWord;
    if (planned && logProbs.size() == static_cast<std::size_t>(T * V))
        byWord = alignWordByWord(logProbs, T, V, words, plan, blankId, heldOut);
    AlignmentResult aligned =
        byWord ? std::move(*byWord)
               : ctcForcedAlignLogProbs(logProbs, T, V, allIds, blankId, kAlignmentBeam, &heldOut);
    if (aligned.perToken.size() != allIds.size()) {
        debugLogFallbackPerToken(static_cast<std::int64_t>(aligned.perToken.size()),
                                 static_cast<std::int64_t>(allIds.size()), T, aligned.status);
        aligned.perToken = fallbackPerToken(allIds, T);
    }

    PerUtteranceResult result;
    result.status = aligned.status;
    result.frameCount = T;
    result.blankId = blankId;
    // Frames the take's said words account for: their phones' spans and, in a take that follows
    // its target, the frames of what was heard wrongly in a word's place, on which its phones
    // may lie thin: a take with one word said wrong is aligned, and that word scores low, not
    // the whole take unstable. In a take of another text only the phones heard as written
    // account for frames, against all it holds, extras too: it stays unstable, however the
    // forced alignment spreads the target's phones over its frames.
    std::vector<bool> accounted(static_cast<std::size_t>(std::max<std::int64_t>(T, 0)), false);
    const auto account = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(to, T); ++t)
            accounted[static_cast<std::size_t>(t)] = true;
    };
    const bool follows = !planned || plan.follows();
    if (planned) {
        result.extraSpans = plan.extras;
        for (std::size_t j = 0; j < words.size(); ++j) {
            std::string phones;
            bool wrongly = false;
            for (const auto& [token, unlike] : plan.heldTokens[j]) {
                phones += (phones.empty() ? "" : " ") + vocab[static_cast<std::size_t>(token.id)];
                if (unlike == follows) account(token.frameStart, token.frameEnd);
                wrongly = wrongly || unlike;
            }
            result.heardWordIpas.push_back(std::move(phones));
            result.heardWrongly.push_back(wrongly);
        }
    }
    std::size_t offset = 0;
    std::int64_t reachedFrame = 0;  // where the last aligned token ended
    for (std::size_t j = 0; j < words.size(); ++j) {
        WordAlignment word;
        word.wordIndex = static_cast<std::int64_t>(j);
        word.wordIpa = expectedWordIpas[j];
        const bool absent = planned && !plan.heard[j];
        if (absent && !words[j].tokenIds.empty()) result.absentWords.push_back(word.wordIndex);
        for (std::size_t k = 0; k < words[j].tokenIds.size(); ++k) {
            const std::string ipa = k < words[j].keptIpas.size() ? words[j].keptIpas[k] : std::string();
            if (absent) {
                word.phonemes.push_back({ipa, words[j].tokenIds[k], reachedFrame, reachedFrame, kNegInf});
                continue;
            }
            const TokenSpan& span = aligned.perToken[offset++];
            word.phonemes.push_back({ipa, span.vocabId, span.frameStart, span.frameEnd, span.logScore});
            if (span.frameStart < span.frameEnd) ++result.alignedPhonemeCount;
            if (follows) account(span.frameStart, span.frameEnd);
            reachedFrame = std::max(reachedFrame, span.frameEnd);
        }
        word.skippedIpas = words[j].missing;
        if (!words[j].missing.empty())
            result.skippedPhonemes.push_back({static_cast<std::int64_t>(j), words[j].missing});
        result.targetLength += static_cast<std::int64_t>(words[j].tokenIds.size());
        result.perWord.push_back(std::move(word));
    }

    if (predictedIds && !predictedIds->empty()) {
        // A marker of the vocabulary is no sound: its frames count as blank ones.
        const auto sound = [&](std::int32_t id) {
            return id != blankId &&
                   !(id >= 0 && id < V && common::isSpecialToken(vocab[static_cast<std::size_t>(id)]));
        };
        std::int64_t nonBlank = 0;
        for (std::size_t t = 0; t < predictedIds->size(); ++t)
            if (sound((*predictedIds)[t]) && !(follows && t < heldOut.size() && heldOut[t])) ++nonBlank;
        result.nonBlankFrameCount = nonBlank;
    } else {
        result.nonBlankFrameCount =
            T - (follows ? static_cast<std::int64_t>(std::count(heldOut.begin(), heldOut.end(), true)) : 0);
    }
    const auto covered = static_cast<std::int64_t>(std::count(accounted.begin(), accounted.end(), true));
    result.frameCoverageRatio =
        static_cast<double>(covered) / static_cast<double>(std::max<std::int64_t>(T, 1));
    result.nonBlankCoverageRatio = static_cast<double>(covered) /
                                   static_cast<double>(std::max<std::int64_t>(result.nonBlankFrameCount, 1));
    return result;
}

}  // namespace Alignment
}  // namespace tarvello::engine
