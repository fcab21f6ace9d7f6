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
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "common/vocab_tokens.hpp"
#include "phonetics/compensation_patterns.hpp"
#include "phonetics/ipa_tokens.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/word_scoring.hpp"

namespace tarvello::engine {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNegInf = -kInfinity;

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
    // Per phone, the other labels its language holds for it in comparing texts.
    std::vector<std::vector<std::int64_t>> equivalents;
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

// What the one search over the frames pays, in nats of the frames' log-probabilities, to read a
// take otherwise than as its words said as written. Each is set once, on the word-alignment table
// over every placing of its stand-ins (native/testsupport/phone_exact/calibrate_costs).
struct SearchCosts {
    // A phone heard as another: more than a trained model's doubt between two alike labels costs
    // over a whole peak (0.4 nats a frame at even odds), so that doubt stays the phone's own, and
    // well under one frame of a sound heard clearly as another (8 nats and more), so that such a
    // sound is the phone said wrong wherever it stands, in a word of one phone too.
    double substitution = 5.0;
    // A phone of a said word left out: dearer than the word left out is for each of its phones, so
    // that a word of which half the phones or fewer are found on the frames is left out, not laid
    // on them with the rest dropped. Beside a phone heard as another it costs little (for up to
    // kMostLeftOutBesideOther phones): a word said as another word, shorter, is said wrong ("both"
    // said "key": b heard as k, oʊ as iː, θ left out).
    double deletion = 8.0;
    double deletionBesideOther = 1.5;
    // A phone read on a frame of pause that holds no trace of it (the pause pauseOverPhone nats
    // likelier) pays unheardPhone more: laid on pause frames, a phone found nowhere costs about
    // what a phone left out costs, so that a word of which one sound was found ("twee" on the t
    // zegt ends with) is left out. Not so a phone between two heard, the one after it as itself
    // (a word said whose recogniser lost one phone: hermano's a between m and n).
    double pauseOverPhone = 3.0;
    double unheardPhone = 3.0;
    // Only after so many phones heard, the last of them as another: a word of which one sound was
    // heard, as another, is not that word said shorter ("les" left out before "soirs" is no "l"
    // heard as the "s" that "tous" ends with there).
    double heardBeforeCheapLeftOut = 2;
    // A phone added inside a word: dearer than one between words, so that a word said twice is one
    // word and one extra, not one word with phones inserted; dearer than a phone heard as another
    // and one left out beside it, so that a copy said again does not lend its phones to the word.
    // A pause inside a word reads a frame heard clearly as a sound (pauseOverPhone nats likelier
    // than the pause) no better than that sound added there: a word is not read on pieces of two
    // copies said in a row, the sound between them taken for a pause ("Papa Papa" is no "pa" of the
    // first and "pa" of the second, its "p" unheard).
    double insertion = 9.0;
    // A word left out whole, for each of its phones: less than a phone heard as another, so that a
    // word whose frames hold none of its phones (they are a neighbour's, or a pause's) is left out
    // rather than laid on them; yet with a filler phone more than one, so that a word said wholly
    // as another in its place is said wrong, not left out with an extra beside it.
    double wordSkipPerPhone = 2.0;
    // Each phone heard between words that belongs to none (a word added or said twice): less than
    // a phone inserted, more than nothing, so that a word's own phones stay its own.
    double fillerPhone = 3.0;
    // Each frame of pause between the phones heard between two words: of two readings alike in
    // phones, the one whose extras hold the less pause wins ("Oath both both lath" has "both" said
    // twice, not "Oath" added before the first "both" read as "Oath" with its "b" extra).
    double pauseInExtras = 0.01;
    // Each run of extras between two words: "Kate Kate ate" holds one word said twice, not "k"
    // added after the first "Kate" and "eɪ t" after "ate". Of readings alike, the one whose extras
    // come later: a phone of extras before the first word costs laterExtras more than one after
    // the last, the gaps between in proportion, so that a word said twice is its first copy, though
    // the second holds a phone more cleanly, and over a long reading the preference stays as small.
    double extraSpan = 1.0;
    double laterExtras = 0.03;
    // A phone's frames read its own label and, e^-alikePiece times as likely, another piece of it
    // (a trained model splits a phone's peak with its voicing partner): a little less, so that of
    // two words apart by that phone alone ("Ana" and "ama") the one whose own label holds more of
    // the frames is said. Never more than the frame's favoured sound, as an extra reads it.
    double alikePiece = 0.3;
    // A phone is heard as another piece of it where that piece is e^3 times as likely over its
    // frames.
    double sureOfPiece = 3.0;
    // A breath of the voice between words (a short glottal stop or schwa) costs little there. After
    // a pause among the extras it is of them (a schwa after an added word) and costs
    // breathAmongExtras: less than a phone, so that the word after the extras is not read on their
    // last sound for the schwa to be a breath between words ("wspaniały ə i" is no "i" on
    // wspaniały's ɨ); more than a breath between words, so that a held run is not cut into one copy
    // more for the breath after it to lie among extras ("Luca ha ha ʔ fame").
    double breath = 0.3;
    double breathAmongExtras = 1.0;
    // One sound written as the two labels a recogniser may give it ("t ʃ" for "tʃ", "a ɪ" for
    // "aɪ"): a little, less than a phone left out, so that the sound's own label wins where it fits
    // as well, and two phones alike its halves are not read as the one sound.
    double twoLabels = 1.5;
    // Each frame of the pause between a sound's two labels after its first: they lie a blank or two
    // apart, and a word said again is no pause inside a long vowel ("nee nee" is not "n e … e"). A
    // long vowel's two labels lie as far apart as the vowel is long, the first now and then heard
    // only under the blank: a little, so that such a vowel is still its two labels.
    double pauseInSound = 0.25;
    // A new phone begun inside a run of frames the recogniser gives one label (the run is one
    // sound): dearer than a word left out, so that a word left out does not take a frame of its
    // neighbour's phone alike its own. A held run is a sound held over a word boundary (the last
    // phone of one word and the same first phone of the next, "Papa a"), the blank between them
    // left out by the recogniser: cutting it costs little. A run is held when heldRunTimesUsual
    // times the take's usual run of a phone, and heldRun frames at least.
    double splitRun = 10.0;
    double splitHeldRun = 1.0;
    double heldRun = 8;
    double heldRunTimesUsual = 3;
    // A state that reads a sound holds a few held lengths (the length past which a run is held)
    // free, and pays heldCopy for each held length past that, a frame at a time: a run heard over a
    // word boundary holds as many copies of its phone as its length says (a copy past the target's
    // a word said twice, an extra), and two copies share it rather than one holding nearly all of
    // it. More than an extra copy costs (a cut, a filler phone and its run), so that a run held
    // long holds a copy more. A copy of a one-phone word, or an extra, that the run goes on after
    // (cut from the next copy) is a word said with the pause after it, the whole way to the next
    // copy: it holds heldFreeGoingOn. The run's last copy is short: it holds heldFreeOnePhone
    // (extras heldFree), so that a run of two copies' length is no one copy held over both ("mama i
    // i tata") and one of three no four ("legge e e ama"). A phone of a longer word lasts about one
    // held length either way (heldFreeInWord), so that a word's last phone does not hold the copy
    // of the one-phone word after it ("Papa a", "Luca ha").
    double heldCopy = 9.0;
    double heldFree = 1.25;
    double heldFreeGoingOn = 2.5;
    double heldFreeOnePhone = 1.25;
    double heldFreeInWord = 1.0;
    // A phone read as a label its language holds for it in comparing texts (ə for an unstressed ʌ,
    // ɾ for t in English): the phone said as written, as the engine expects it. A little, so that
    // where its own label fits as well that is the label read; less than the share of one frame a
    // phone's own state gives another piece of it (alikePiece), so that a phone of one frame whose
    // frame holds that label is read as it, not as the piece heard.
    double equivalentLabel = 0.1;
};
constexpr std::size_t kMostLeftOutBesideOther = 5;
// What a phone read between two heard costs more than its own state (a tie's breaker).
constexpr double kLostTie = 0.01;
// A breath is short: a longer run of a schwa or glottal stop is a phone.
constexpr std::int64_t kLongestBreath = 2;
// How far below the best state of a frame a state may fall before the search stops following it.
constexpr double kSearchBeam = 25;

// The costs; QUINDLE_ALIGNMENT_COSTS ("substitution=4 deletion=9", by the names above) sets some
// otherwise, for the calibration to run the search at a grid of them.
const SearchCosts& searchCosts() {
    static const SearchCosts costs = [] {
        SearchCosts c;
        const char* given = std::getenv("QUINDLE_ALIGNMENT_COSTS");
        if (given == nullptr) return c;
        const std::pair<std::string_view, double*> named[] = {
            {"substitution", &c.substitution},
            {"deletion", &c.deletion},
            {"deletionBesideOther", &c.deletionBesideOther},
            {"pauseOverPhone", &c.pauseOverPhone},
            {"unheardPhone", &c.unheardPhone},
            {"insertion", &c.insertion},
            {"wordSkipPerPhone", &c.wordSkipPerPhone},
            {"fillerPhone", &c.fillerPhone},
            {"pauseInExtras", &c.pauseInExtras},
            {"extraSpan", &c.extraSpan},
            {"laterExtras", &c.laterExtras},
            {"alikePiece", &c.alikePiece},
            {"sureOfPiece", &c.sureOfPiece},
            {"breath", &c.breath},
            {"breathAmongExtras", &c.breathAmongExtras},
            {"twoLabels", &c.twoLabels},
            {"splitRun", &c.splitRun},
            {"splitHeldRun", &c.splitHeldRun},
            {"heldRun", &c.heldRun},
            {"heldRunTimesUsual", &c.heldRunTimesUsual},
            {"heardBeforeCheapLeftOut", &c.heardBeforeCheapLeftOut},
            {"pauseInSound", &c.pauseInSound},
            {"heldCopy", &c.heldCopy},
            {"heldFree", &c.heldFree},
            {"heldFreeGoingOn", &c.heldFreeGoingOn},
            {"heldFreeOnePhone", &c.heldFreeOnePhone},
            {"heldFreeInWord", &c.heldFreeInWord},
            {"equivalentLabel", &c.equivalentLabel}};
        std::istringstream reader(given);
        for (std::string item; reader >> item;) {
            const std::size_t eq = item.find('=');
            const std::string name = item.substr(0, eq);
            const auto at = std::find_if(std::begin(named), std::end(named),
                                         [&](const auto& entry) { return entry.first == name; });
            char* end = nullptr;
            const double value = eq == std::string::npos ? 0 : std::strtod(item.c_str() + eq + 1, &end);
            if (at == std::end(named) || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0)
                std::cerr << "[alignment] QUINDLE_ALIGNMENT_COSTS: no such cost or value: " << item << "\n";
            else
                *at->second = value;
        }
        return c;
    }();
    return costs;
}

// What a state of the search reads on a frame: nothing (a junction, which joins the paths into
// a point of the graph without a frame of its own), the blank (or a marker, which is no sound),
// the frame's favoured sound, a breath, one label, or the blank inside a word.
enum class Reads : std::uint8_t { nothing, silence, favoured, breath, label, favouredBut, pauseInWord };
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
    // A phone read between two of its word's phones heard, the one after it as itself: on a frame
    // of pause it pays no more than its own label's reading there (pauseOverPhone).
    bool betweenOwn = false;
    // A phone heard as another that reads no breath between words (a short glottal stop or schwa).
    bool noBreath = false;
};

// The graph of the target text, its states in an order in which every junction comes after the
// states it joins. State 0 is the start, `finish` the junction after the last gap.
struct SearchGraph {
    std::vector<PathState> states;
    std::int32_t finish = 0;
};

// Where a sound the lexicon writes as one phone may be written as two labels: its two halves
// when both are labels ("t" "ʃ" of "tʃ"), or a long vowel's short vowel twice.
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

bool breathLabel(const std::string& label) {
    const std::string phone = unicode::nfc(stripCompareMarks(label));
    return phone == "\u0294" || phone == "\u0259";
}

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

// The graph of the target text: before, between and after the words a gap of blank or filler
// phones; each word its phones in order, each read as itself, as its two labels, or at a cost as
// the frames' favoured sound; a phone left out, one added inside the word, or the whole word left
// out at a cost. Junctions join the ways into each phone, so that a state has a few predecessors
// however many ways lead to it.
SearchGraph searchGraph(const std::vector<WordTarget>& words, const std::vector<std::string>& vocab,
                        const Alignment::VocabMap& map) {
    const SearchCosts& costs = searchCosts();
    SearchGraph graph;
    std::vector<PathState>& states = graph.states;
    // Of the states added now: a phone of a longer word holds as much where the run goes on.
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
        edge(blank, before, 0);
        edge(blank, blank, 0);
        // A breath stands apart, in the pause before the gap's extras: one beside them is of them.
        edge(blank, breath, 0);
        edge(filler, filler, 0);
        edge(filler, before, phoneHere + costs.extraSpan);
        edge(filler, blank, phoneHere + costs.extraSpan);
        edge(filler, within, phoneHere);
        edge(filler, breath, phoneHere);
        edge(within, within, costs.pauseInExtras);
        edge(within, filler, 0);
        edge(after, after, 0);
        edge(after, filler, 0);
        edge(breath, breath, 0);
        edge(breath, before, costs.breath);
        edge(breath, blank, costs.breath);
        edge(breathAmong, breathAmong, 0);
        edge(breathAmong, within, costs.breathAmongExtras);
        edge(within, breathAmong, 0);
        edge(after, breathAmong, 0);
        const std::int32_t gap = junction(j, -1);
        for (const std::int32_t from : {before, blank, filler, after, breath, breathAmong})
            edge(gap, from, 0);
        if (j == words.size()) {
            graph.finish = gap;
            break;
        }
        const WordTarget& word = words[j];
        const std::size_t L = word.tokenIds.size();
        heldFree = L == 1 ? costs.heldFreeOnePhone : costs.heldFreeInWord;
        heldFreeGoingOn = L == 1 ? costs.heldFreeGoingOn : costs.heldFreeInWord;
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
            afterLost(phone, id, 0);
            // A phone lost between two heard, the one after it as itself (a word said, one phone of
            // it unheard) reads a frame of pause as its own label reads it; elsewhere a phone found
            // nowhere costs about what it costs left out.
            if (k >= 1 && k + 1 < L) {
                const std::int32_t lost = add(Reads::label, Role::phone, id, j, position);
                states[static_cast<std::size_t>(lost)].betweenOwn = true;
                // A hair dearer than the phone's own state, so that it is taken only where it saves
                // the pause cost, and its phone counts as unheard only there.
                edge(lost, lost, 0);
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
            // the s then read on the next word's).
            const std::int32_t other =
                k + 1 < L ? add(Reads::favouredBut, Role::substitute, word.tokenIds[k + 1], j, position,
                                costs.substitution)
                          : add(Reads::favoured, Role::substitute, -1, j, position, costs.substitution);
            edge(other, other, 0);
            edge(other, entry, costs.substitution);
            if (nextFirst >= 0 && k + 1 < L && L - 1 - k <= kMostLeftOutBesideOther &&
                L - 1 - k + heardBeforeLeftOut <= L) {
                const std::int32_t shorter =
                    add(Reads::favouredBut, Role::substitute, nextFirst, j, position, costs.substitution);
                states[static_cast<std::size_t>(shorter)].noBreath = true;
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
    const std::vector<bool>& inHeldRun) {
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
    std::vector<std::uint8_t> isJunction(N), reads(N), timed(N), heardAsOther(N), paysUnheard(N), noBreath(N);
    std::vector<std::int32_t> label(N);
    std::vector<std::int64_t> but(N);
    std::vector<std::int32_t> word(N);
    std::vector<double> perPhone(N);
    // Per label state, the other pieces of its phone.
    std::vector<std::size_t> alikeFrom(N + 1, 0);
    std::vector<std::int64_t> alikeIds;
    const double alikePiece = searchCosts().alikePiece;
    const double pauseOverPhone = searchCosts().pauseOverPhone, unheardPhone = searchCosts().unheardPhone;
    const double insertion = searchCosts().insertion;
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
        reads[u] = static_cast<std::uint8_t>(state.reads);
        label[u] = state.reads == Reads::label ? static_cast<std::int32_t>(state.label) : -1;
        but[u] = state.reads == Reads::favouredBut ? state.label : -1;
        heardAsOther[u] = state.role == Role::substitute;
        paysUnheard[u] = state.reads == Reads::label && !state.betweenOwn;
        noBreath[u] = state.noBreath;
        word[u] = state.word;
        perPhone[u] = state.perPhone;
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
        bool heardAsOther, paysUnheard, noBreath;
        std::int32_t label, word;
        std::int32_t but;             // the sound it does not read, where it reads the favoured sound but one
        std::uint32_t step, timedAt;  // stepAt and timedAt of its state
        std::uint32_t free;           // the frames it holds a sound free
        std::uint32_t goingOn;        // those it holds free where the held run goes on after it
        double selfCost, perPhone;
    };
    // Where a phone heard as another that reads any sound but one reads the frame's next sound: its
    // favoured sound is that one, or a breath the state reads none of.
    const auto readsSecond = [&](std::size_t t, const Node& node) {
        return favouredId[t] == node.but || (node.noBreath && breathFavoured[t]);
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
                return readsSecond(t, node) ? favouredSecond[t] : favoured[t];
            case Reads::breath:
                return breath[t];
            case Reads::label: {
                const double reading =
                    node.alikeFrom == node.alikeTo
                        ? static_cast<double>(
                              lp[t * static_cast<std::size_t>(V) + static_cast<std::size_t>(node.label)])
                        : readingWithPieces(t, node);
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
        Node node{static_cast<std::uint32_t>(s),
                  static_cast<std::uint32_t>(inward.size()),
                  0,
                  0,
                  static_cast<std::uint32_t>(alikeFrom[u]),
                  static_cast<std::uint32_t>(alikeFrom[u + 1]),
                  kNoSelf,
                  timed[u] != 0,
                  static_cast<Reads>(reads[u]),
                  heardAsOther[u] != 0,
                  paysUnheard[u] != 0,
                  noBreath[u] != 0,
                  label[u],
                  word[u],
                  static_cast<std::int32_t>(but[u]),
                  static_cast<std::uint32_t>(stepAt[u]),
                  timedAt[u],
                  static_cast<std::uint32_t>(freeFrames[u]),
                  static_cast<std::uint32_t>(goingOnFrames[u]),
                  0,
                  perPhone[u]};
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

// The take read through the one search: per word whether it was said, each phone's frames and
// what was heard there, and what was heard between words.
struct WordPath {
    struct Phone {
        std::int64_t frameStart = -1, frameEnd = -1;
        std::int64_t heardId = -1;     // -1: left out
        std::int64_t notHeardAs = -1;  // a sound it was not heard as (the next word's first phone)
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
    std::vector<std::int64_t> top(static_cast<std::size_t>(T));
    for (std::int64_t t = 0; t < T; ++t) {
        const float* row = lp.data() + t * V;
        constexpr float kNone = -std::numeric_limits<float>::infinity();
        float first = kNone, second = kNone, quiet = kNone, breathed = kNone;
        std::int64_t firstAt = -1;
        std::int64_t u = 0;
#if defined(__SSE2__)
        // The top of the sounds four at a time, each lane with the first label that holds its top.
        __m128 tops = _mm_set1_ps(kNone), seconds = _mm_set1_ps(kNone);
        __m128i topIds = _mm_set1_epi32(-1), ids = _mm_setr_epi32(0, 1, 2, 3);
        for (; u + 4 <= V; u += 4) {
            const __m128 value = _mm_add_ps(_mm_loadu_ps(row + u), _mm_loadu_ps(onlySounds.data() + u));
            const __m128i higher = _mm_castps_si128(_mm_cmpgt_ps(value, tops));
            topIds = _mm_or_si128(_mm_and_si128(higher, ids), _mm_andnot_si128(higher, topIds));
            ids = _mm_add_epi32(ids, _mm_set1_epi32(4));
            seconds = _mm_max_ps(seconds, _mm_min_ps(value, tops));
            tops = _mm_max_ps(value, tops);
        }
        alignas(16) float lanes[4], lanesSecond[4];
        alignas(16) std::int32_t laneIds[4];
        _mm_store_ps(lanes, tops);
        _mm_store_ps(lanesSecond, seconds);
        _mm_store_si128(reinterpret_cast<__m128i*>(laneIds), topIds);
        const auto topLane = static_cast<int>(std::max_element(lanes, lanes + 4) - lanes);
        first = lanes[topLane];
        for (int lane = 0; lane < 4; ++lane)
            second = std::max({second, lanesSecond[lane], lane == topLane ? kNone : lanes[lane]});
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
                second = first, first = value, firstAt = u;
            else
                second = std::max(second, value);
        }
        for (const std::int64_t u : soundless) quiet = std::max(quiet, row[u]);
        for (const std::int64_t u : breathing) breathed = std::max(breathed, row[u]);
        const auto at = static_cast<std::size_t>(t);
        silence[at] = quiet;
        favoured[at] = firstAt >= 0 ? first : kNegInf;
        favouredId[at] = firstAt;
        favouredSecond[at] = second;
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
                      favouredId, favouredSecond, inHeldRun);
    if (path.empty()) return out;

    // The favoured sound over frames from..to-1: each frame's log-probabilities summed.
    // Of all sounds, or of `own` and `alike` only when `own` is given.
    const auto favouredOver = [&](std::int64_t from, std::int64_t to, std::int64_t own,
                                  const std::vector<std::int64_t>& alike, std::int64_t notAs = -1) {
        std::int64_t best = -1;
        double bestSum = kNegInf;
        const auto offer = [&](std::int64_t u) {
            if (noSound[static_cast<std::size_t>(u)] || u == notAs) return;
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
            if (state.reads == Reads::favouredBut) phone.notHeardAs = state.label;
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
                phone.heardId = favouredOver(phone.frameStart, phone.frameEnd, -1, {}, phone.notHeardAs);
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
