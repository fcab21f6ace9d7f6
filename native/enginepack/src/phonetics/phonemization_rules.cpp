/*
 * Cuts a target text into words and decides whether the pronunciation a word has inside its
 * sentence may stand in for the one it has alone. contextPiecesPerWord brings the sentence pieces
 * to one per word, and contextBoundariesMatch, which needs two lists of equal length, then accepts
 * or rejects them. Both measure through one process-wide cache of word distances guarded by a
 * mutex. The other functions keep no changing state: they look up single letters, find or strip
 * stress marks, and take out language switch markers, replacing the foreign phones for families
 * that have a table.
 */
#include "phonetics/phonemization_rules.hpp"

#include <cctype>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include <unicode/utf8.h>

#include "phonetics/ipa_tokens.hpp"
#include "phonetics/phoneme_edit_distance.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

// Each mark takes two bytes in UTF-8, so code that cuts or erases one uses mark.size() and never a
// count of one.
constexpr std::string_view kPrimaryStress = "\u02C8";
constexpr std::string_view kSecondaryStress = "\u02CC";

using LetterTable = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

const LetterTable& singleLetterTable() {
    static const LetterTable table{{"fr", {{"y", "i"}}}};
    return table;
}

// Takes a whole grapheme cluster but tests only its first code point, so a letter followed by
// combining accents still counts as a letter. An empty string fails every test.
bool firstPointIs(const std::string& character, bool (*test)(char32_t)) {
    const std::u32string points = unicode::toCodePoints(character);
    return !points.empty() && test(points.front());
}

// Says which characters singleLetterIpa may not strip from a word's edges. Digits and both
// apostrophe forms count as content, so "y'" is two characters long and not a single letter.
bool isAlphanumericOrApostrophe(const std::string& character) {
    return character == "'" || character == "\u2019" || firstPointIs(character, unicode::isLetter) ||
           firstPointIs(character, unicode::isMark) || firstPointIs(character, unicode::isDigit);
}

}  // namespace

bool isCjkIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2EBEF);
}

bool containsIdeograph(std::string_view text) {
    for (char32_t c : unicode::toCodePoints(text)) {
        if (isCjkIdeograph(c)) return true;
    }
    return false;
}

// "你好, OK!" gives "你", "好,", "ok!": each ideograph closes a word at once, the comma finds nothing
// pending and joins "好", while "!" finds "ok" pending and stays with it.
std::vector<std::string> wordSplit(std::string_view text) {
    std::vector<std::string> words;
    for (const auto& piece : unicode::splitWhiteSpace(unicode::toLower(text))) {
        std::string pending;
        for (char32_t c : unicode::toCodePoints(piece)) {
            if (isCjkIdeograph(c)) {
                // Letters gathered before an ideograph must go out first, or the words would
                // change order: "abc中" is "abc" and then "中".
                if (!pending.empty()) words.push_back(std::move(pending));
                pending.clear();
                words.emplace_back();
                unicode::appendUtf8(words.back(), c);
            } else if (unicode::isPunctuation(c) && pending.empty() && !words.empty() &&
                       !words.back().empty() && containsIdeograph(words.back())) {
                // Only reached with nothing pending, so punctuation inside or after a run of
                // letters takes the last branch and stays in that run.
                unicode::appendUtf8(words.back(), c);
            } else {
                unicode::appendUtf8(pending, c);
            }
        }
        if (!pending.empty()) words.push_back(std::move(pending));
    }
    return words;
}

// Strips the outer characters that are not content, then wants exactly one cluster left and wants
// it to be a letter. "Y." in family "fr" is lower-cased, loses the full stop and gives "i"; "7"
// fails the letter test, and a family or letter without an entry gives none.
std::optional<std::string> singleLetterIpa(std::string_view word, std::string_view family) {
    auto characters = unicode::graphemeClusters(unicode::toLower(word));
    size_t begin = 0;
    size_t end = characters.size();
    while (begin < end && !isAlphanumericOrApostrophe(characters[begin])) ++begin;
    while (end > begin && !isAlphanumericOrApostrophe(characters[end - 1])) --end;
    // This also covers empty or all-punctuation words, where begin meets end. The size test must
    // come first, as characters[begin] would then be out of range.
    if (end - begin != 1 || !firstPointIs(characters[begin], unicode::isLetter)) return std::nullopt;
    const auto& table = singleLetterTable();
    // The table's std::less<> allows a lookup by string_view without building a std::string for
    // the family.
    const auto letters = table.find(family);
    if (letters == table.end()) return std::nullopt;
    const auto ipa = letters->second.find(characters[begin]);
    if (ipa == letters->second.end()) return std::nullopt;
    return ipa->second;
}

namespace {

// A word's citation token count and its context form's distance from it.
struct WordDistance {
    int tokens = 0;
    int distance = 0;
};

// The same words come back sentence after sentence, and the distance depends
// only on the two forms and the family, whose compensation maps never change:
// each family's maps are built once and each pair is measured once. Bounded,
// and shared by every thread.
class WordDistanceMemory {
  public:
    // Looks the pair up under the lock, measures without it and takes it again to store. Two
    // threads may measure the same new pair at once; both reach the same result, and emplace keeps
    // whichever came first.
    WordDistance measure(const std::string& family, const std::string& citationIpa,
                         const std::string& contextIpa) {
        // Each part after its length, so that no two triples share a key.
        std::string key;
        // The 24 spare bytes make room for the three decimal lengths and their colons; a longer
        // prefix would only make the string grow.
        key.reserve(family.size() + citationIpa.size() + contextIpa.size() + 24);
        for (const std::string* part : {&family, &citationIpa, &contextIpa})
            key.append(std::to_string(part->size())).append(":").append(*part);
        // A pointer carries the maps out of the locked block. It stays valid while other families
        // are added, because inserting into a std::map does not move its existing elements.
        const LanguageCompensation* maps = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = pairs_.find(key); found != pairs_.end()) return found->second;
            auto known = maps_.find(family);
            // The maps are built with the lock held, so a family is built once even when several
            // threads ask for it first.
            if (known == maps_.end()) known = maps_.emplace(family, compensationMaps(family)).first;
            maps = &known->second;  // never erased: safe to read without the lock
        }
        const auto citation = unicode::splitWhiteSpace(citationIpa);
        const auto context = unicode::splitWhiteSpace(contextIpa);
        const WordDistance measured{static_cast<int>(citation.size()),
                                    Scoring::phonemeEditDistance(*maps, context, citation)};
        const std::lock_guard lock(mutex_);
        // At 50000 pairs the whole table is emptied rather than single entries. Callers receive
        // copies of WordDistance, so no one is left holding a reference into it.
        if (pairs_.size() >= kMaxPairs) pairs_.clear();
        pairs_.emplace(std::move(key), measured);
        return measured;
    }

  private:
    static constexpr size_t kMaxPairs = 50000;
    std::mutex mutex_;
    std::map<std::string, LanguageCompensation> maps_;
    std::unordered_map<std::string, WordDistance> pairs_;
};

// A function-local static is built on first use, and its initialisation is thread-safe. Callers
// share this one instance, which is why measure does its own locking.
WordDistanceMemory& wordDistanceMemory() {
    static WordDistanceMemory memory;
    return memory;
}

// Bounds both the search in contextPiecesPerWord and the cuts cutPiece can make. Raising it needs
// another cut loop there, since cutPiece handles two or three words only.
constexpr std::size_t kMostWordsInAPiece = 3;

// The cheapest cut of `piece` into `words.size()` non-empty runs of tokens, one a word, each run
// measured against its word's citation tokens: the total distance and the runs.
std::pair<int, std::vector<std::string>> cutPiece(const LanguageCompensation& maps,
                                                  const std::vector<std::string>& piece,
                                                  const std::vector<std::vector<std::string>>& words) {
    // Must be 2 or 3: the loops below read words[1], and words[2] whenever there are not exactly
    // two words.
    const std::size_t parts = words.size();
    std::pair<int, std::vector<std::string>> best{std::numeric_limits<int>::max(), {}};
    // With fewer tokens than words some run would be empty. The empty list of runs is the sign of
    // no cut, and the cost that goes with it is the largest int, so callers must test the list
    // before adding to the cost.
    if (piece.size() < parts) return best;
    const auto joined = [&](std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t t = from; t < to; ++t) text.append(t == from ? "" : " ").append(piece[t]);
        return text;
    };
    // `to` is exclusive. These runs are measured directly and not through the shared memory, so
    // trial cuts do not fill it.
    const auto distance = [&](std::size_t from, std::size_t to, std::size_t word) {
        const std::vector<std::string> run(piece.begin() + static_cast<std::ptrdiff_t>(from),
                                           piece.begin() + static_cast<std::ptrdiff_t>(to));
        return Scoring::phonemeEditDistance(maps, run, words[word]);
    };
    // Cuts at `first` (and `second`, for three words), each run at least one token.
    for (std::size_t first = 1; first + parts - 1 <= piece.size(); ++first) {
        if (parts == 2) {
            const int cost = distance(0, first, 0) + distance(first, piece.size(), 1);
            // The strict comparison keeps the earliest of equal cuts, the one with the shortest
            // first run. For a piece of 4 tokens and two words, `first` takes 1, 2 and 3.
            if (cost < best.first) best = {cost, {joined(0, first), joined(first, piece.size())}};
            continue;
        }
        // `second` stops before piece.size(), which leaves the third word at least one token. For
        // 4 tokens and three words the cuts (first, second) tried are (1,2), (1,3) and (2,3).
        for (std::size_t second = first + 1; second < piece.size(); ++second) {
            const int cost =
                distance(0, first, 0) + distance(first, second, 1) + distance(second, piece.size(), 2);
            if (cost < best.first)
                best = {cost, {joined(0, first), joined(first, second), joined(second, piece.size())}};
        }
    }
    return best;
}

}  // namespace

// Citations "ʌ v", "ð ə", "k æ t" with pieces "ʌ v ð ə", "k æ t" show the path. The first piece
// may read one or two words, as one must remain for the second piece; its 4 tokens exceed the 2 of
// "ʌ v", so a cut in two is tried as well. Cut after two tokens, the runs equal their citations,
// and the result is three forms.
std::optional<std::vector<std::string>> contextPiecesPerWord(const std::vector<std::string>& citationIpas,
                                                             const std::vector<std::string>& contextPieces,
                                                             const std::optional<std::string>& languageCode) {
    const std::size_t words = citationIpas.size();
    const std::size_t pieces = contextPieces.size();
    // Equal counts are taken as already one per word, without measuring; two empty lists also end
    // here.
    if (pieces == words) return contextPieces;
    // No pieces for one or more words is refused here too, since 0 * 3 is less than any positive
    // count.
    if (pieces > words || pieces * kMostWordsInAPiece < words) return std::nullopt;
    const std::string family = compareFamily(languageCode);
    std::optional<LanguageCompensation> maps;  // built once a piece may be a join
    std::vector<std::string> perWord;
    perWord.reserve(words);
    const auto distance = [&](std::size_t word, std::size_t piece) {
        return wordDistanceMemory().measure(family, citationIpas[word], contextPieces[piece]).distance;
    };
    // Left to right: each piece reads the one, two or three words it fits best, with how well
    // the next piece then fits the word after them (ties to fewer words), as long as the pieces
    // left can still read the words left. Only a piece longer than its first word's citation
    // form may be a join. A wrong choice leaves forms too far from the citations, which the
    // caller's check rejects: the text then keeps its words' own forms, as without the cut.
    for (std::size_t p = 0, w = 0; p < pieces; ++p) {
        const std::size_t piecesLeft = pieces - p - 1;
        const std::size_t wordsLeft = words - w;
        const std::size_t fewest =
            wordsLeft > piecesLeft * kMostWordsInAPiece ? wordsLeft - piecesLeft * kMostWordsInAPiece : 1;
        // Together the limits keep every later piece between one and three words. With 5 words and
        // 2 pieces, the first may read 2 or 3: one would leave 4 for the last piece. The last
        // piece has to take all the words that remain, so there both limits are equal.
        const std::size_t most = std::min(kMostWordsInAPiece, wordsLeft - piecesLeft);
        if (fewest > most) return std::nullopt;
        // w + read stays a valid index because `most` leaves a word for each later piece. The last
        // piece has nothing to look ahead to and adds 0.
        const auto next = [&](std::size_t read) { return piecesLeft > 0 ? distance(w + read, p + 1) : 0; };
        std::pair<int, std::vector<std::string>> best{std::numeric_limits<int>::max(), {}};
        int bestTotal = std::numeric_limits<int>::max();
        // When `fewest` is 2 or 3, reading a single word is not allowed, so `best` stays empty and
        // bestTotal stays at its maximum until a cut is found.
        if (fewest == 1) {
            best = {distance(w, p), {contextPieces[p]}};
            bestTotal = best.first + next(1);
        }
        const auto piece = unicode::splitWhiteSpace(contextPieces[p]);
        // A total of 0 cannot be beaten, so the costlier cuts are skipped. The size test compares
        // token counts, not bytes.
        if (bestTotal > 0 && most > 1 && piece.size() > unicode::splitWhiteSpace(citationIpas[w]).size()) {
            if (!maps) maps = compensationMaps(family);
            for (std::size_t k = std::max<std::size_t>(fewest, 2); k <= most; ++k) {
                std::vector<std::vector<std::string>> joined;
                for (std::size_t i = w; i < w + k; ++i)
                    joined.push_back(unicode::splitWhiteSpace(citationIpas[i]));
                auto cut = cutPiece(*maps, piece, joined);
                // Skipping here also protects the sum below, as the cost of a missing cut is the
                // largest int and adding to it could overflow.
                if (cut.second.empty()) continue;
                const int total = cut.first + next(k);
                // k only grows, so a strict comparison is what lets fewer words win a tie.
                if (total < bestTotal) {
                    bestTotal = total;
                    best = std::move(cut);
                }
            }
        }
        // Happens when a single word was ruled out and the piece was too short to be cut. The
        // whole result is given up, not just this piece.
        if (best.second.empty()) return std::nullopt;
        // One form was produced per word read, so the number of forms is also the step to the next
        // unread word. It has to be taken before the forms are moved out.
        w += best.second.size();
        for (auto& form : best.second) perWord.push_back(std::move(form));
    }
    return perWord;
}

// Two tests apply, so small differences in many words can fail together. Three words of 4 tokens,
// each at distance 2, pass the word limit of 4 / 2 = 2, but the total of 6 exceeds 12 / 3 = 4 and
// the answer is false.
bool contextBoundariesMatch(const std::vector<std::string>& citationIpas,
                            const std::vector<std::string>& contextIpas,
                            const std::optional<std::string>& languageCode) {
    if (citationIpas.size() != contextIpas.size()) return false;
    const std::string family = compareFamily(languageCode);
    int totalTokens = 0;
    int totalDistance = 0;
    for (size_t i = 0; i < citationIpas.size(); ++i) {
        const auto [n, d] = wordDistanceMemory().measure(family, citationIpas[i], contextIpas[i]);
        // A word of one token may differ by 1, which lets its only sound change; 5 tokens allow 2.
        const int limit = n < 2 ? 1 : n / 2;
        if (d > limit) return false;
        totalTokens += n;
        totalDistance += d;
    }
    // Short texts get a fixed allowance of 2, since a third of 3 tokens would allow only 1. Two
    // empty lists match.
    return totalTokens < 6 ? totalDistance <= 2 : totalDistance <= totalTokens / 3;
}

// "ˌa b ˈc" gives 2, as the primary mark wins although it comes later; "ˌa b c" gives 0.
int stressMarkedTokenIndex(std::string_view ipa) {
    // One walk over the characters, without cutting the text into tokens: the
    // first token with a primary mark, else the first with a secondary one.
    constexpr UChar32 kPrimary = 0x02C8;
    constexpr UChar32 kSecondary = 0x02CC;
    const auto* bytes = reinterpret_cast<const uint8_t*>(ipa.data());
    const auto length = static_cast<int32_t>(ipa.size());
    int token = -1;
    bool inToken = false;
    int secondary = -1;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves i forward itself and yields a negative value for ill-formed bytes. Those
        // are kept out of the white-space test and count as part of a token.
        if (c >= 0 && unicode::isWhiteSpace(static_cast<char32_t>(c))) {
            inToken = false;
            continue;
        }
        if (!inToken) ++token;
        inToken = true;
        // A primary mark settles the answer at once, while a secondary one must wait for the end
        // of the text.
        if (c == kPrimary) return token;
        if (c == kSecondary && secondary == -1) secondary = token;
    }
    return secondary;
}

std::string removeStressMarks(std::string_view ipa) {
    std::string out(ipa);
    for (auto mark : {kPrimaryStress, kSecondaryStress}) {
        // The search resumes at `at` without a step forward, because the erase has pulled the
        // following text to that position.
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
            out.erase(at, mark.size());
    }
    return out;
}

namespace {

// A language switch as eSpeak NG writes it: "(" a language code ")".
bool isSwitchMarker(std::string_view token) {
    // Four bytes is the shortest form, two characters between the brackets as in "(en)".
    if (token.size() < 4 || token.front() != '(' || token.back() != ')') return false;
    for (char c : token.substr(1, token.size() - 2))
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

using Loanwords = std::vector<std::pair<std::string_view, std::string_view>>;

// The sounds of other languages (mostly English, the usual source of loanwords) a language
// lacks, with what its speakers say in their place, in the phones eSpeak NG gives the language.
const Loanwords* loanwordSounds(std::string_view family) {
    static const Loanwords french{{"ɒ", "ɔ"},    {"ɑː", "a"},   {"ɑ", "a"},    {"æ", "a"},    {"ʌ", "œ"},
                                  {"ɐ", "a"},    {"ɪ", "i"},    {"iː", "i"},   {"ᵻ", "i"},    {"ʊ", "u"},
                                  {"uː", "u"},   {"ɜː", "œ ʁ"}, {"ɜ", "œ"},    {"ɚ", "œ ʁ"},  {"eɪ", "e"},
                                  {"aɪ", "a j"}, {"aʊ", "a w"}, {"oʊ", "o"},   {"əʊ", "o"},   {"ɔː", "o"},
                                  {"ɔɪ", "ɔ j"}, {"ɪə", "i ʁ"}, {"eə", "ɛ ʁ"}, {"ʊə", "u ʁ"}, {"ɹ", "ʁ"},
                                  {"r", "ʁ"},    {"ɾ", "t"},    {"θ", "s"},    {"ð", "z"},    {"h", ""},
                                  {"ʔ", ""},     {"ɫ", "l"},    {"əl", "ɛ l"}, {"tʃ", "t ʃ"}, {"dʒ", "d ʒ"}};
    static const Loanwords german{{"ɒ", "ɔ"},     {"ɑː", "aː"},   {"ɑ", "a"},     {"æ", "ɛ"},  {"ʌ", "a"},
                                  {"ɐ", "a"},     {"ᵻ", "ɪ"},     {"ɜː", "øː"},   {"ɜ", "ø"},  {"ɚ", "ɜ"},
                                  {"eɪ", "eː"},   {"oʊ", "oː"},   {"əʊ", "oː"},   {"ɔː", "ɔ"}, {"ɔɪ", "ɔø"},
                                  {"ɪə", "iː ɜ"}, {"eə", "ɛː ɜ"}, {"ʊə", "uː ɜ"}, {"ɹ", "ɾ"},  {"r", "ɾ"},
                                  {"w", "v"},     {"θ", "s"},     {"ð", "z"},     {"ʔ", ""},   {"ɫ", "l"}};
    static const Loanwords dutch{
        {"ɒ", "ɔ"},    {"ɑː", "aː"}, {"æ", "ɛ"},   {"ʌ", "ɑ"},  {"ɐ", "ɑ"},   {"ᵻ", "ɪ"},    {"iː", "i"},
        {"uː", "u"},   {"ʊ", "u"},   {"ɜː", "øː"}, {"ɜ", "ø"},  {"ɚ", "ə r"}, {"eɪ", "eː"},  {"aɪ", "ɑi"},
        {"aʊ", "ɑu"},  {"oʊ", "oː"}, {"əʊ", "oː"}, {"ɔː", "ɔ"}, {"ɔɪ", "ɔi"}, {"ɪə", "i r"}, {"eə", "ɛː r"},
        {"ʊə", "u r"}, {"ɹ", "r"},   {"w", "ʋ"},   {"θ", "t"},  {"ð", "d"},   {"ʔ", ""},     {"ɫ", "l"}};
    if (family == "fr") return &french;
    if (family == "de") return &german;
    if (family == "nl") return &dutch;
    return nullptr;
}

// Dutch and German say a voiced obstruent at the end of a word voiceless.
std::string_view devoicedAtWordEnd(std::string_view phone, std::string_view family) {
    if (family != "de" && family != "nl") return phone;
    static const Loanwords voiceless{{"b", "p"}, {"d", "t"}, {"ɡ", "k"}, {"g", "k"},
                                     {"v", "f"}, {"z", "s"}, {"ʒ", "ʃ"}, {"dʒ", "tʃ"}};
    for (const auto& [voiced, without] : voiceless)
        if (phone == voiced) return family == "nl" && (phone == "ɡ" || phone == "g") ? "x" : without;
    return phone;
}

}  // namespace

// With family "de", "(en) b ɛ d (de)" becomes "b ɛ t": the markers go, none of the three phones is
// in the table, and the final d is devoiced.
std::string withoutLanguageSwitches(std::string_view ipa, std::string_view family) {
    if (ipa.find('(') == std::string_view::npos) return std::string(ipa);
    const Loanwords* sounds = loanwordSounds(family);
    std::vector<std::string> out;
    bool foreign = false;
    std::size_t lastForeign = std::string::npos;  // where the last foreign phone went in `out`
    for (const std::string& token : unicode::splitWhiteSpace(ipa)) {
        if (isSwitchMarker(token)) {
            // The marker's language code is not read: markers alternately open and close a
            // stretch, and one left open runs to the end.
            foreign = !foreign;
            continue;
        }
        // For a family without a table only the markers go. lastForeign then stays unset, so
        // nothing is devoiced either.
        if (!foreign || sounds == nullptr) {
            out.push_back(token);
            continue;
        }
        // The stress marks before the phone stay with what it becomes.
        std::size_t at = 0;
        for (auto mark : {kPrimaryStress, kSecondaryStress})
            if (std::string_view(token).substr(0, mark.size()) == mark) at = mark.size();
        const std::string stress = token.substr(0, at), phone = token.substr(at);
        std::string said = phone;
        // Compares with `phone` and not with `said`, so a replacement is not replaced again:
        // German "ɚ" ends as "ɜ", not as "ø".
        for (const auto& [theirs, ours] : *sounds)
            if (phone == theirs) said = std::string(ours);
        // A sound that is left out must stop here, because pieces.front() below needs at least one
        // piece.
        if (said.empty()) continue;
        std::vector<std::string> pieces = unicode::splitWhiteSpace(said);
        // A stressed "ˈɪə" in French becomes "ˈi ʁ", with the mark on the first piece only.
        pieces.front() = stress + pieces.front();
        lastForeign = out.size() + pieces.size() - 1;
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    // Devoicing applies only when the foreign stretch supplies the last phone of the result. A
    // native phone at the end is left as it was.
    if (lastForeign != std::string::npos && lastForeign + 1 == out.size())
        out.back() = std::string(devoicedAtWordEnd(out.back(), family));
    std::string joined;
    for (const std::string& token : out) joined += (joined.empty() ? "" : " ") + token;
    return joined;
}

std::string withoutLanguageSwitchMarkers(std::string_view ipa) {
    std::string out(ipa);
    for (std::size_t open = out.find('('); open != std::string::npos; open = out.find('(', open)) {
        const std::size_t close = out.find(')', open);
        if (close == std::string::npos) break;
        // After an erase the search goes on from the same position; otherwise it steps past this
        // bracket. In "((en)a" the first bracket is no marker, the second starts one, and "(a"
        // remains.
        if (isSwitchMarker(std::string_view(out).substr(open, close - open + 1)))
            out.erase(open, close - open + 1);
        else
            ++open;
    }
    return out;
}

}  // namespace tarvello::engine
