#include "engine/scoring/phoneme_equivalence.hpp"

#include <QString>

#include <utility>
#include <vector>

#include "engine/takes/word_occurrence_builder.hpp"
#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {
namespace {

using Rows = std::map<std::string, std::vector<std::string>>;

std::string removeAll(std::string text, const std::string& mark) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.erase(at, mark.size());
    return text;
}

std::string trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
}

PhoneTable tableOf(std::initializer_list<std::pair<const char*, std::vector<std::string>>> rows) {
    PhoneTable t;
    for (const auto& [phone, accepted] : rows) t[phone].insert(accepted.begin(), accepted.end());
    return t;
}

const std::map<std::string, PhoneTable>& falsePositiveTables() {
    static const std::map<std::string, PhoneTable> tables{
        {"ar", tableOf({{"ɑ", {"a"}}, {"u", {"o"}}})},
        {"cs", tableOf({{"oʊ", {"o"}}})},
        {"da", tableOf({{"ɑ", {"a"}}, {"ʁ", {"ɾ"}}, {"ʋ", {"v"}}})},
        {"el", tableOf({{"ɛ", {"e"}}, {"ɐ", {"a"}}, {"r", {"ɾ"}}})},
        {"en", tableOf({{"ə", {"ʌ", "ɚ", "ᵻ"}},
                        {"ʌ", {"ɐ"}},
                        {"ɑ", {"a", "ɒ", "ɔ"}},
                        {"ɔ", {"ɒ"}},
                        {"ɔɪ", {"oɪ"}},
                        {"ɔɹ", {"oɹ"}},
                        {"ɹ", {"r", "ɾ"}},
                        {"ɫ", {"l"}},
                        {"əʊ", {"oʊ"}},
                        {"ɜ", {"ɝ", "ɚ"}},
                        {"d", {"ɾ"}},
                        {"ʔ", {"t"}}})},
        {"es", tableOf({{"ɐ", {"a"}},
                        {"β", {"v"}},
                        {"b", {"v"}},
                        {"ʎ", {"j"}},
                        {"j", {"i"}},
                        {"w", {"u"}},
                        {"ʝ", {"j", "ʎ", "dʒ"}}})},
        {"et", tableOf({{"ʊ", {"u"}}})},
        {"fi", tableOf({{"ʊ", {"u"}}})},
        {"fr", tableOf({{"ʁ", {"ʀ", "r", "ɾ", "χ", "x"}},
                        {"a", {"ɑ"}},
                        {"ɛ̃", {"œ̃"}},
                        {"ə", {"ø", "œ"}},
                        {"ø", {"œ"}}})},
        {"hr", tableOf({{"ɑ", {"a"}}})},
        {"hu", tableOf({{"ɛ", {"e"}}, {"ɑ", {"o"}}})},
        {"ko", tableOf({{"ɾ", {"r"}}, {"dʑ", {"dʒ"}}})},
        {"lt", tableOf({{"ɪ", {"i"}}, {"ɑ", {"a"}}, {"ee", {"e"}}})},
        {"lv", tableOf({{"ɑ", {"a"}},
                        {"ɛ", {"e"}},
                        {"ɪ", {"i"}},
                        {"ʊ", {"u"}},
                        {"r", {"ɾ"}},
                        {"ʋ", {"v"}},
                        {"ie", {"e"}},
                        {"uo", {"o"}},
                        {"t͡s", {"t"}}})},
        {"nl", tableOf({{"ɣ", {"x"}}, {"ʋ", {"v"}}})},
        {"pl", tableOf({{"ɲʲ", {"ɲ"}}, {"tɕ", {"tʃ"}}, {"ɕ", {"ʃ"}}})},
        {"pt", tableOf({{"ɐ", {"a"}}, {"ɨ", {"i"}}, {"oɪ", {"o"}}})},
        {"ro", tableOf({{"ts", {"s"}}})},
        {"sk", tableOf({{"ts", {"s"}}})},
        {"ru", tableOf({{"ɫ", {"l"}},
                        {"r", {"ɾ"}},
                        {"rʲ", {"ɾʲ"}},
                        {"ɪ", {"i"}},
                        {"ʊ", {"u"}},
                        {"ɕ", {"ʃ", "ʃʲ"}},
                        {"x", {"χ"}}})},
        {"sl", tableOf({{"ɔ", {"o"}}, {"ɛ", {"e"}}, {"rʲ", {"r"}}, {"ʋ", {"v"}}})},
        {"sv", tableOf({{"ɪ", {"i"}}, {"ə", {"e"}}, {"ɑ", {"a"}}, {"ɔ", {"o"}}})},
        {"tr", tableOf({{"ɑ", {"a"}}, {"ɾ", {"r"}}})},
        {"uk", tableOf({{"ɛ", {"e"}}})},
        {"zh", tableOf({{"ŋ", {"n"}}})},
    };
    return tables;
}

const Rows& baseProtectedRows() {
    static const Rows rows{
        {"cs",
         {"a|aː", "f|v", "i|iː", "k|ɡ", "m|n", "n|ɲ", "o|oː", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "u|uː",
          "z|ʒ", "ɪ|iː"}},
        {"da", {"i|y", "k|ɡ", "m|n", "n|ŋ", "p|b", "t|d", "t|ð"}},
        {"de",
         {"b|p", "d|t", "f|v", "iː|ɪ", "k|ɡ", "m|n", "n|ŋ", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "yː|iː",
          "øː|eː", "ɡ|k", "ʏ|ɪ"}},
        {"el", {"k|x", "p|f", "r|l", "s|z", "t|θ", "v|f", "x|ɣ", "θ|ð"}},
        {"en",
         {"b|v", "f|v", "i|ɛ", "k|ɡ", "n|ŋ", "p|b", "s|z", "v|w", "æ|ɛ", "æ|ʌ", "ð|d", "ɛ|ʌ", "ɪ|i", "ɪ|ɛ",
          "ɹ|l", "ʊ|u", "θ|f", "θ|s"}},
        {"es", {"b|p", "d|t", "l|ɾ", "l|ʎ", "m|n", "n|ɲ", "r|l", "r|ɾ", "ɡ|k", "θ|s"}},
        {"fi",
         {"e|eː", "i|iː", "k|kː", "m|n", "n|ŋ", "o|oː", "r|l", "t|d", "u|uː", "y|i", "y|u", "æ|ɑ", "ø|e"}},
        {"fr",
         {"e|ɛ", "f|v", "o|ɔ", "p|b", "s|z", "u|ø", "y|i", "y|u", "y|ø", "ɑ̃|a", "ɑ̃|ɔ̃", "ɑ̃|ɛ̃", "ɔ̃|ɛ̃", "ʁ|l",
          "ʃ|s", "ʃ|ʒ"}},
        {"hr", {"d|t", "f|v", "k|ɡ", "m|n", "p|b", "r|l", "s|z", "s|ʃ", "ʒ|z"}},
        {"hu",
         {"f|v", "i|iː", "k|ɡ", "m|n", "n|ɲ", "o|oː", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "y|i", "ø|øː",
          "ɒ|aː", "ʃ|ʒ"}},
        {"it",
         {"f|v", "k|ɡ", "l|lː", "l|ʎ", "m|n", "n|nː", "n|ɲ", "p|b", "r|l", "s|ʃ", "t|d", "t|tː", "z|ʒ"}},
        {"ja", {"a|aː", "i|iː", "k|kː", "o|oː", "t|tː", "ɯ|ɯː", "ɴ|n", "ɸ|h", "ɾ|d"}},
        {"ko",
         {"a|ʌ", "k|kʰ", "k|k͈", "k͈|kʰ", "l|n", "m|n", "m|ŋ", "n|ŋ", "p|pʰ", "p|p͈", "p͈|pʰ", "t|tʰ", "t|t͈",
          "tɕ|tɕʰ", "tɕ|tɕ͈", "tɕ͈|tɕʰ", "t͈|tʰ", "ɯ|u", "ʌ|o"}},
        {"lt", {"a|aː", "b|p", "f|v", "i|iː", "m|n", "s|z", "t|d", "u|uː", "ɡ|k", "ʃ|s"}},
        {"lv", {"a|aː", "e|eː", "i|iː", "p|b", "s|ʃ", "t|d", "u|uː", "z|ʒ"}},
        {"nb", {"a|aː", "eː|ɛ", "f|v", "k|ɡ", "m|n", "p|b", "r|l", "s|ʃ", "t|d", "x|h", "ç|ʂ", "ʉː|uː"}},
        {"nl", {"f|v", "m|n", "n|ŋ", "n|ɲ", "p|b", "r|l", "s|z", "t|d", "x|k", "y|i", "y|u", "ɑ|aː"}},
        {"pl", {"f|v", "k|ɡ", "m|n", "n|ɲ", "p|b", "r|l", "s|z", "s|ɕ", "s|ʂ", "t|d", "ɕ|ʂ", "ɨ|i"}},
        {"pt", {"f|v", "k|ɡ", "l|ʎ", "m|n", "n|ɲ", "o|ɔ", "p|b", "s|z", "s|ʃ", "t|d", "z|ʒ", "ʃ|ʒ"}},
        {"ro", {"f|v", "k|ɡ", "m|n", "p|b", "r|l", "s|z", "t|d", "z|ʒ", "ə|a", "ʃ|s", "ʃ|ʒ"}},
        {"ru", {"l|lʲ", "m|mʲ", "r|rʲ", "t|tʲ", "v|vʲ", "ʃ|ɕː"}},
        {"sk",
         {"a|aː", "f|v", "i|iː", "k|ɡ", "l|ʎ", "m|n", "n|ɲ", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "u|uː", "z|ʒ",
          "ʃ|ʒ"}},
        {"sl", {"k|ɡ", "m|n", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "t|s", "ʃ|ʒ", "ʒ|z"}},
        {"sv", {"f|v", "k|ɡ", "m|n", "p|b", "r|l", "s|ɕ", "s|ʃ", "t|d", "ɪ|iː", "ʉː|uː"}},
        {"tr", {"f|v", "k|ɡ", "l|r", "m|n", "p|b", "s|z", "s|ʃ", "t|d", "y|i", "y|u", "ø|o", "ɯ|i", "ʃ|ʒ"}},
        {"uk", {"m|n", "p|b", "r|l", "s|z", "s|ʃ", "t|d", "z|ʒ", "ɦ|x", "ʃ|ʒ"}},
        {"zh",
         {"f|x", "k|kʰ", "n|l", "p|pʰ", "t|tʰ", "ʂ|s", "˥|˥˩", "˥|˧˥", "˥|˨˩˦", "˧˥|˥˩", "˧˥|˨˩˦", "˨˩˦|˥˩"}},
    };
    return rows;
}

const Rows& additionalProtectedRows() {
    static const Rows rows{
        {"en", {"i|ɪ", "iː|ɪ", "uː|ʊ", "æ|e", "æ|ɛ", "θ|s", "ð|z", "θ|f", "v|w", "v|b", "l|r", "n|ŋ"}},
        {"fr", {"ã|a", "ɑ̃|a", "ɛ̃|ɛ", "ɔ̃|ɔ", "œ̃|œ", "y|u", "ø|e", "œ|ɛ", "f|p", "ʃ|s", "ʒ|z"}},
        {"ru", {"ʂ|s", "ʐ|z", "ɕ|s", "ʈʂ|ts", "x|k", "r|l", "b|p", "d|t", "g|k", "v|f", "z|s", "ʐ|ʂ"}},
    };
    return rows;
}

}  // namespace

std::string stripIpaLengthMarks(const std::string& phone) {
    return removeAll(removeAll(phone, "ː"), "ˑ");
}

bool isLengthOnlyDifference(const std::string& a, const std::string& b) {
    return !a.empty() && !b.empty() && a != b && stripIpaLengthMarks(a) == stripIpaLengthMarks(b);
}

int ipaLengthDegree(const std::string& phone) {
    if (phone.find("ː") != std::string::npos) return 2;
    if (phone.find("ˑ") != std::string::npos) return 1;
    return 0;
}

std::string normalizeReducedVowel(const std::string& phone) {
    static const std::set<std::string> a{"a", "o", "ə", "ʌ", "ɐ"};
    static const std::set<std::string> i{"i", "ɪ", "ɨ"};
    if (a.count(phone)) return "A";
    if (i.count(phone)) return "I";
    return {};
}

bool isReducedVowelMismatch(const std::string& a, const std::string& b) {
    const std::string ca = normalizeReducedVowel(a);
    return !ca.empty() && ca == normalizeReducedVowel(b) && a != b;
}

bool isYodVowelMismatch(const std::string& target, const std::string& actual) {
    const QString t = QString::fromStdString(target);
    if (!t.startsWith(QLatin1Char('j')) || t.size() < 2) return false;
    return normalizeReducedVowel(t.mid(1).toStdString()) == normalizeReducedVowel(actual);
}

bool isPalatalizationOnlyMismatch(const std::string& a, const std::string& b) {
    if (a == b) return false;
    const std::string plainA = removeAll(a, "ʲ");
    if (plainA.empty() || plainA != removeAll(b, "ʲ")) return false;
    return a.find("ʲ") != std::string::npos || b.find("ʲ") != std::string::npos;
}

const PhoneTable& likelyFalsePositivePairsFor(const std::string& family) {
    static const PhoneTable none;
    const auto& tables = falsePositiveTables();
    const auto it = tables.find(family);
    return it == tables.end() ? none : it->second;
}

bool isLikelyFalsePositivePair(const std::string& a, const std::string& b, const PhoneTable& table) {
    const auto inSet = [&](const std::string& key, const std::string& value) {
        const auto it = table.find(key);
        return it != table.end() && it->second.count(value) > 0;
    };
    return inSet(a, b) || inSet(b, a);
}

std::set<std::string> protectedContrastsFor(const std::string& family) {
    std::set<std::string> out;
    for (const Rows* rows : {&baseProtectedRows(), &additionalProtectedRows()})
        if (const auto it = rows->find(family); it != rows->end())
            out.insert(it->second.begin(), it->second.end());
    return out;
}

// The tests run for every phone pair of every word: one set per family, built once.
const std::set<std::string>& cachedProtectedContrasts(const std::string& family) {
    static const std::map<std::string, std::set<std::string>> all = [] {
        std::map<std::string, std::set<std::string>> out;
        for (const Rows* rows : {&baseProtectedRows(), &additionalProtectedRows()})
            for (const auto& [f, pairs] : *rows) out[f].insert(pairs.begin(), pairs.end());
        return out;
    }();
    static const std::set<std::string> none;
    const auto it = all.find(family);
    return it == all.end() ? none : it->second;
}

bool _isProtectedContrast(const std::string& family, const std::string& a, const std::string& b) {
    const std::set<std::string>& set = cachedProtectedContrasts(family);
    if (set.empty()) return false;
    return set.count(a + "|" + b) > 0 || set.count(b + "|" + a) > 0;
}

bool _isClassProtectedContrast(const std::string& family, const std::string& target,
                               const std::string& actual) {
    const std::set<std::string>& set = cachedProtectedContrasts(family);
    const std::string ct = normalizeReducedVowel(target);
    const std::string ca = normalizeReducedVowel(actual);
    if (set.empty() || ct.empty() || ca.empty() || ct != ca) return false;
    for (const std::string& entry : set) {
        const std::size_t bar = entry.find('|');
        if (bar == std::string::npos || entry.find('|', bar + 1) != std::string::npos) continue;
        const std::string x = entry.substr(0, bar);
        const std::string y = entry.substr(bar + 1);
        if (normalizeReducedVowel(x).empty()) continue;
        if (!(x == target || y == actual || x == actual || y == target)) continue;
        if (normalizeReducedVowel(x) == normalizeReducedVowel(y)) return true;
    }
    return false;
}

NearEquivalence nearEquivalenceForFamily(const std::string& family) {
    const PhoneTable& table = likelyFalsePositivePairsFor(family);
    const bool slavic = family == "ru" || family == "uk";
    const bool contrastsLength = familyContrastsLength(family);
    return [family, &table, slavic, contrastsLength](const std::string& rawTarget,
                                                     const std::string& rawActual) {
        std::string target = trimmed(rawTarget);
        std::string actual = trimmed(rawActual);
        if (target.empty() || actual.empty()) return false;
        if (_isProtectedContrast(family, target, actual)) return false;
        if (contrastsLength) {
            if (ipaLengthDegree(target) != ipaLengthDegree(actual)) return false;
            target = stripIpaLengthMarks(target);
            actual = stripIpaLengthMarks(actual);
        } else {
            target = stripIpaLengthMarks(target);
            actual = stripIpaLengthMarks(actual);
            // A pure length difference is never a near-equivalence.
            if (target == actual) return false;
        }
        if (_isProtectedContrast(family, target, actual)) return false;
        if (isPalatalizationOnlyMismatch(target, actual)) return true;
        if (isLikelyFalsePositivePair(target, actual, table)) return true;
        if (!slavic) return false;
        if (_isClassProtectedContrast(family, target, actual)) return false;
        if (isYodVowelMismatch(target, actual)) return true;
        return isReducedVowelMismatch(target, actual);
    };
}

NearEquivalence learnerProjectedNearEquivalence(NearEquivalence test, const std::string& locale) {
    return [test = std::move(test), locale = QString::fromStdString(locale)](const std::string& target,
                                                                             const std::string& actual) {
        const std::string k1 = learnerIpaComparisonKey(QString::fromStdString(target), locale).toStdString();
        const std::string k2 = learnerIpaComparisonKey(QString::fromStdString(actual), locale).toStdString();
        if (k1 == k2) return false;
        return test && test(k1, k2);
    };
}

}  // namespace tarvello::app
