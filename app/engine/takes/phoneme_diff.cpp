#include "engine/takes/phoneme_diff.hpp"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {
namespace {

using Text = std::u32string;

constexpr char32_t kPrimary = U'\u02C8';
constexpr char32_t kSecondary = U'\u02CC';
constexpr char32_t kLong = U'\u02D0';
constexpr char32_t kHalfLong = U'\u02D1';
constexpr char32_t kCombiningTilde = U'\u0303';
constexpr char32_t kNonSyllabic = U'\u032F';

struct TokSrc {
    Text text;
    bool stressed = false;
};

// (edits, implausibility), compared in that order.
using Cost = std::pair<int, int>;
Cost plus(Cost c, int edits, int implausibility) {
    return {c.first + edits, c.second + implausibility};
}

// Decoded by hand: the diff runs for every word of every take. Anything but well-formed UTF-8
// goes through QString, which replaces what it cannot read.
Text toText(const std::string& utf8) {
    Text out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            ok = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        ok = ok && c >= least[extra < 0 ? 0 : extra] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!ok) {
            const QList<uint> ucs = QString::fromStdString(utf8).toUcs4();
            return Text(ucs.begin(), ucs.end());
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string toUtf8(const Text& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool isStressMark(char32_t c) {
    return c == kPrimary || c == kSecondary;
}
bool isNasalMarker(char32_t c) {
    return c == U'~' || c == U'\u02DC' || c == kCombiningTilde;
}
bool isLengthMark(char32_t c) {
    return c == kLong || c == kHalfLong;
}
bool isWhite(char32_t c) {
    return QChar::isSpace(c);
}

void appendNasalMarker(std::vector<TokSrc>& tokens) {
    if (tokens.empty()) return;
    Text& last = tokens.back().text;
    if (!last.empty() && last.back() == kCombiningTilde) return;
    last.push_back(kCombiningTilde);
}

bool attachesToPrevious(char32_t c, const Text& previous) {
    if (previous.empty()) return false;
    if (c >= 0x0300 && c <= 0x036F) return true;
    switch (c) {
        case U'\u02B0':
        case U'\u02B1':
        case U'\u02B2':
        case U'\u02B7':
        case U'\u02BC':
        case U'\u02E0':
        case U'\u02E4':
            return true;
        default:
            break;
    }
    if (c >= 0x02E5 && c <= 0x02E9) return true;
    static const Text affricates[] = {U"ts", U"dz", U"tʃ", U"dʒ", U"tɕ", U"dʑ",
                                      U"ʈʂ", U"ɖʐ", U"pf", U"tθ", U"dð"};
    Text joined = previous;
    joined.push_back(c);
    return std::find(std::begin(affricates), std::end(affricates), joined) != std::end(affricates);
}

bool startsWithVowelLetter(const Text& text) {
    static const Text vowels = U"aeiouyɑɐɒæəɘɛɜɞɔɤɨɪøœɶʉʊʌʏɯ";
    return !text.empty() && vowels.find(text.front()) != Text::npos;
}

std::vector<TokSrc> tokenizeRuns(const Text& s) {
    std::vector<TokSrc> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isWhite(s[i])) ++i;
        if (i >= s.size()) break;
        std::size_t end = i;
        while (end < s.size() && !isWhite(s[end])) ++end;
        Text run = s.substr(i, end - i);
        i = end;
        std::size_t head = 0;
        while (head < run.size() && isStressMark(run[head])) ++head;
        Text rest = run.substr(head);
        for (char32_t& c : rest)
            if (c == U'~' || c == U'\u02DC') c = kCombiningTilde;
        if (!rest.empty() && std::all_of(rest.begin(), rest.end(), isNasalMarker)) {
            appendNasalMarker(tokens);
            continue;
        }
        tokens.push_back({rest, head > 0});  // a run of stress marks alone gives an empty, stressed token
    }
    return tokens;
}

std::vector<TokSrc> tokenizePoints(const Text& s, bool preserveLength) {
    std::vector<TokSrc> tokens;
    bool pendingStress = false;
    for (char32_t c : s) {
        if (isNasalMarker(c)) {
            appendNasalMarker(tokens);
        } else if (isStressMark(c)) {
            pendingStress = true;
        } else if (isLengthMark(c)) {
            if (preserveLength && !tokens.empty()) tokens.back().text.push_back(c);
        } else if (!tokens.empty() && attachesToPrevious(c, tokens.back().text)) {
            tokens.back().text.push_back(c);
            // A non-syllabic vowel after a vowel closes a diphthong: one token.
            if (c == kNonSyllabic && tokens.size() >= 2 &&
                startsWithVowelLetter(tokens[tokens.size() - 2].text)) {
                tokens[tokens.size() - 2].text += tokens.back().text;
                tokens.pop_back();
            }
        } else {
            tokens.push_back({Text(1, c), pendingStress});
            pendingStress = false;
        }
    }
    return tokens;
}

std::vector<TokSrc> tokenize(const std::string& ipa, bool preserveLength) {
    Text s = toText(ipa);
    const auto first = std::find_if_not(s.begin(), s.end(), isWhite);
    const auto last = std::find_if_not(s.rbegin(), std::make_reverse_iterator(first), isWhite).base();
    s = Text(first, last);
    if (s.empty()) return {};
    // With blanks the string is syllable or word notation: one token a run.
    if (std::any_of(s.begin(), s.end(), isWhite)) return tokenizeRuns(s);
    return tokenizePoints(s, preserveLength);
}

Text comparisonText(const Text& text, bool preserveLength) {
    Text out;
    for (char32_t c : text)
        if (c != U'-' && (preserveLength || !isLengthMark(c))) out.push_back(c);
    return out;
}

// Over comparison texts: whether the first two stand for the whole.
bool joinsTo(const Text& a, const Text& b, const Text& w) {
    if (a.empty() || b.empty() || w.empty()) return false;
    if (a.size() + b.size() == w.size() && w.compare(0, a.size(), a) == 0 &&
        w.compare(a.size(), b.size(), b) == 0)
        return true;
    return w.back() == U'ɚ' && (b == U"ɹ" || b == U"r") && w.size() == a.size() + 1 &&
           w.compare(0, a.size(), a) == 0;
}

Text alignmentBase(const Text& key) {
    Text out;
    for (char32_t c : key) {
        if (isStressMark(c) || isLengthMark(c) || c == U'~' || c == kCombiningTilde || c == U'-') continue;
        out.push_back(c == U'ɚ' ? U'ə' : c == U'ɝ' ? U'ɜ' : c);
    }
    return out;
}

bool containsVowel(const Text& text) {
    static const Text vowels = U"aeiouyɑɒæɐəɚɛɜɝɞɘɵɤɯɨɪʊɔœøɶʌʏʉ";
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return vowels.find(c) != Text::npos; });
}

bool isRhotic(const Text& t) {
    static const Text rhotics[] = {U"r", U"ɹ", U"ɾ", U"ʀ", U"ʁ"};
    return std::find(std::begin(rhotics), std::end(rhotics), t) != std::end(rhotics);
}

// What the edit cost needs of one token, worked out once per token rather than per cell.
struct TokenFacts {
    Text key;         // compared for equality
    Text comparison;  // joins of two tokens into one
    Text base;        // substitution plausibility
    bool rhotic = false;
    bool vowel = false;
};

TokenFacts factsOf(Text key, const Text& text, bool preserveLength) {
    TokenFacts f;
    f.base = alignmentBase(key);
    f.key = std::move(key);
    f.comparison = comparisonText(text, preserveLength);
    f.rhotic = isRhotic(f.base);
    f.vowel = containsVowel(f.base);
    return f;
}

int substitutionImplausibility(const TokenFacts& h, const TokenFacts& e) {
    if (h.base == e.base) return 0;
    if (h.rhotic && e.rhotic) return 1;
    if (h.vowel && e.vowel) return 1;
    if (h.vowel != e.vowel) return 4;
    return 2;
}

std::pair<Text, Text> splitHeardAt(const Text& text, const Text& prefix, bool preserveLength) {
    Text head;
    for (std::size_t i = 0; i < text.size(); ++i) {
        head.push_back(text[i]);
        if (comparisonText(head, preserveLength) == prefix) return {head, text.substr(i + 1)};
    }
    return {text, Text()};
}

PhonemeToken token(const Text& text, PhonemeKind kind, bool stressed) {
    return PhonemeToken{toUtf8(text), kind, stressed, false};
}

}  // namespace

std::string_view kindName(PhonemeKind kind) {
    switch (kind) {
        case PhonemeKind::match:
            return "match";
        case PhonemeKind::differ:
            return "differ";
        case PhonemeKind::extra:
            return "extra";
    }
    return "match";
}

std::string PhonemeToken::toString() const {
    std::string out = "[" + symbol + " " + std::string(kindName(kind));
    if (stressed) out += " stressed";
    if (stressUnmeasured) out += " stress-unmeasured";
    return out + "]";
}

bool PhonemeDiff::hasAnyDiff() const {
    auto notMatch = [](const PhonemeToken& t) { return t.kind != PhonemeKind::match; };
    return std::any_of(heard.begin(), heard.end(), notMatch) ||
           std::any_of(expected.begin(), expected.end(), notMatch);
}

PhonemeDiff diffPhonemes(const std::string& heardIpa, const std::string& expectedIpa,
                         const std::string& locale, bool preserveLength) {
    const std::vector<TokSrc> H = tokenize(heardIpa, preserveLength);
    const std::vector<TokSrc> E = tokenize(expectedIpa, preserveLength);
    PhonemeDiff diff;
    if (H.empty() && E.empty()) return diff;

    const QString qLocale = QString::fromStdString(locale);
    // The learner keys of a locale's phones, kept per thread (bounded): a take asks for the same
    // few phones thousands of times.
    thread_local std::unordered_map<std::u32string, Text> learnerKeys;
    thread_local std::string learnerKeysLocale;
    thread_local bool learnerKeysPreserveLength = false;
    if (learnerKeysLocale != locale || learnerKeysPreserveLength != preserveLength ||
        learnerKeys.size() > 4096) {
        learnerKeys.clear();
        learnerKeysLocale = locale;
        learnerKeysPreserveLength = preserveLength;
    }
    auto keyOf = [&](const TokSrc& t) {
        if (locale.empty()) return comparisonText(t.text, preserveLength);
        if (const auto it = learnerKeys.find(t.text); it != learnerKeys.end()) return it->second;
        const QString text = QString::fromUcs4(t.text.data(), static_cast<qsizetype>(t.text.size()));
        Text key = toText(learnerIpaComparisonKey(text, qLocale, preserveLength).toStdString());
        learnerKeys.emplace(t.text, key);
        return key;
    };
    std::vector<TokenFacts> hf, ef;
    hf.reserve(H.size());
    ef.reserve(E.size());
    for (const TokSrc& t : H) hf.push_back(factsOf(keyOf(t), t.text, preserveLength));
    for (const TokSrc& t : E) ef.push_back(factsOf(keyOf(t), t.text, preserveLength));
    const auto same = [&](std::size_t h, std::size_t e) { return hf[h].key == ef[e].key; };
    const auto implausibility = [&](std::size_t h, std::size_t e) {
        return substitutionImplausibility(hf[h], ef[e]);
    };
    const auto heardJoin = [&](std::size_t h, std::size_t e) {
        return joinsTo(hf[h - 1].comparison, hf[h].comparison, ef[e].comparison);
    };
    const auto expectedJoin = [&](std::size_t e, std::size_t h) {
        return joinsTo(ef[e - 1].comparison, ef[e].comparison, hf[h].comparison);
    };

    const std::size_t n = H.size(), m = E.size();
    std::vector<std::vector<Cost>> T(n + 1, std::vector<Cost>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) T[i][0] = {static_cast<int>(i), static_cast<int>(3 * i)};
    for (std::size_t j = 0; j <= m; ++j) T[0][j] = {static_cast<int>(j), static_cast<int>(3 * j)};
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            Cost best;
            if (same(i - 1, j - 1)) {
                best = T[i - 1][j - 1];
            } else {
                best = plus(T[i - 1][j - 1], 1, implausibility(i - 1, j - 1));
                best = std::min(best, plus(T[i - 1][j], 1, 3));  // min keeps the earlier on a tie
                best = std::min(best, plus(T[i][j - 1], 1, 3));
            }
            if (i >= 2 && heardJoin(i - 1, j - 1) && T[i - 2][j - 1] < best) best = T[i - 2][j - 1];
            if (j >= 2 && expectedJoin(j - 1, i - 1) && T[i - 1][j - 2] < best) best = T[i - 1][j - 2];
            T[i][j] = best;
        }
    }

    std::vector<PhonemeToken> heard, expected;  // built back to front
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && T[i][j] == T[i - 1][j - 1] && same(i - 1, j - 1)) {
            heard.push_back(token(H[i - 1].text, PhonemeKind::match, H[i - 1].stressed));
            expected.push_back(token(E[j - 1].text, PhonemeKind::match, E[j - 1].stressed));
            --i, --j;
        } else if (i >= 2 && j > 0 && T[i][j] == T[i - 2][j - 1] && heardJoin(i - 1, j - 1)) {
            heard.push_back(token(H[i - 2].text + H[i - 1].text, PhonemeKind::match,
                                  H[i - 2].stressed || H[i - 1].stressed));
            expected.push_back(token(E[j - 1].text, PhonemeKind::match, E[j - 1].stressed));
            i -= 2, --j;
        } else if (j >= 2 && i > 0 && T[i][j] == T[i - 1][j - 2] && expectedJoin(j - 1, i - 1)) {
            const auto [head, tail] =
                splitHeardAt(H[i - 1].text, comparisonText(E[j - 2].text, preserveLength), preserveLength);
            heard.push_back(token(tail, PhonemeKind::match, false));
            heard.push_back(token(head, PhonemeKind::match, H[i - 1].stressed));
            expected.push_back(token(E[j - 1].text, PhonemeKind::match, E[j - 1].stressed));
            expected.push_back(token(E[j - 2].text, PhonemeKind::match, E[j - 2].stressed));
            --i, j -= 2;
        } else if (i > 0 && j > 0 && T[i][j] == plus(T[i - 1][j - 1], 1, implausibility(i - 1, j - 1))) {
            heard.push_back(token(H[i - 1].text, PhonemeKind::differ, H[i - 1].stressed));
            expected.push_back(token(E[j - 1].text, PhonemeKind::differ, E[j - 1].stressed));
            --i, --j;
        } else if (i > 0 && (j == 0 || T[i][j] == plus(T[i - 1][j], 1, 3))) {
            heard.push_back(token(H[i - 1].text, PhonemeKind::extra, H[i - 1].stressed));
            --i;
        } else {
            expected.push_back(token(E[j - 1].text, PhonemeKind::extra, E[j - 1].stressed));
            --j;
        }
    }
    diff.heard.assign(heard.rbegin(), heard.rend());
    diff.expected.assign(expected.rbegin(), expected.rend());
    return diff;
}

std::map<std::size_t, std::size_t> pairedHeardTokenIndexesByExpectedIndex(const PhonemeDiff& diff) {
    std::map<std::size_t, std::size_t> out;
    std::size_t h = 0;
    for (std::size_t e = 0; e < diff.expected.size(); ++e) {
        if (diff.expected[e].kind == PhonemeKind::extra) continue;
        while (h < diff.heard.size() && diff.heard[h].kind == PhonemeKind::extra) ++h;
        if (h >= diff.heard.size()) break;
        out[e] = h++;
    }
    return out;
}

std::map<std::size_t, PhonemeToken> pairedHeardTokensByExpectedIndex(const PhonemeDiff& diff) {
    std::map<std::size_t, PhonemeToken> out;
    for (const auto& [e, h] : pairedHeardTokenIndexesByExpectedIndex(diff)) out.emplace(e, diff.heard[h]);
    return out;
}

int countTargetMismatches(const PhonemeDiff& diff, const NearEquivalence& nearEquivalent) {
    const auto paired = pairedHeardTokensByExpectedIndex(diff);
    int count = 0;
    for (std::size_t e = 0; e < diff.expected.size(); ++e) {
        const PhonemeToken& t = diff.expected[e];
        if (t.kind == PhonemeKind::match) continue;
        if (t.kind == PhonemeKind::differ && nearEquivalent) {
            const auto heard = paired.find(e);
            if (heard != paired.end() && nearEquivalent(t.symbol, heard->second.symbol)) continue;
        }
        ++count;
    }
    return count;
}

bool stressPlacementDiffers(const std::vector<PhonemeToken>& heard,
                            const std::vector<PhonemeToken>& expected) {
    auto stressedIndexes = [](const std::vector<PhonemeToken>& tokens) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].stressed) out.push_back(i);
        return out;
    };
    return stressedIndexes(heard) != stressedIndexes(expected);
}

}  // namespace tarvello::app
