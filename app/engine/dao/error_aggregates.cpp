#include "engine/dao/error_aggregates.hpp"

#include <QString>

#include <algorithm>
#include <unordered_map>

#include "engine/dao/sound_card_inventory.hpp"
#include "engine/scoring/word_filter.hpp"

namespace tarvello::app {
namespace {

constexpr PhonemeFamily kFamilies[] = {PhonemeFamily::dentalFricatives,
                                       PhonemeFamily::sibilants,
                                       PhonemeFamily::rRhoticVowels,
                                       PhonemeFamily::vowelLength,
                                       PhonemeFamily::finalConsonants,
                                       PhonemeFamily::paceFiller,
                                       PhonemeFamily::other};

PhonemeFamilyMap emptyFamilyMap() {
    PhonemeFamilyMap map;
    for (PhonemeFamily f : kFamilies) map[f];
    return map;
}

template <class T>
void sortByCountDescending(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.count > b.count; });
}

template <class T>
void keepFirst(std::vector<T>& items, int limit) {
    if (limit >= 0 && items.size() > static_cast<std::size_t>(limit))
        items.resize(static_cast<std::size_t>(limit));
}

// The sound an accent entry is filed under: its first inventory symbol, else the first symbol of
// the family table, else its whole IPA.
QString phonemeKeyOf(const QString& ipa, const std::optional<QString>& languageCode) {
    const QStringList symbols = soundCardPhonemesInIpa(ipa, languageCode);
    if (!symbols.isEmpty()) return symbols.front();
    if (auto first = PhonemeFamilies::firstKnownPhoneme(ipa)) return *first;
    return ipa;
}

}  // namespace

std::optional<std::string> PhonemeAggregate::hint() const {
    if (auto h = PhonemeFamilies::hintFor(QString::fromStdString(phoneme))) return h->toStdString();
    return std::nullopt;
}

std::vector<PhonemeAggregate> ErrorOverview::topSounds() const {
    std::vector<PhonemeAggregate> all;
    for (const auto& [family, list] : byFamily) all.insert(all.end(), list.begin(), list.end());
    sortByCountDescending(all);
    return all;
}

std::int64_t ErrorOverview::totalSounds() const {
    std::int64_t sum = 0;
    for (const auto& [family, list] : byFamily)
        for (const PhonemeAggregate& a : list) sum += a.count;
    return sum;
}

std::int64_t ErrorOverview::totalGrammar() const {
    std::int64_t sum = 0;
    for (const GrammarPattern& p : grammarPatterns) sum += p.count;
    return sum;
}

PhonemeFamilyMap aggregateByFamily(const std::vector<AggregateRow>& rows,
                                   const std::optional<std::string>& languageCode) {
    const std::optional<QString> code = optionalQString(languageCode);
    std::vector<PhonemeAggregate> byPhoneme;  // in order of first appearance
    std::unordered_map<std::string, std::size_t> index;
    // A learner's rows repeat a few hundred words, so a few hundred IPAs: each is filed once.
    std::unordered_map<QString, std::pair<std::string, PhonemeFamily>> filed;
    for (const AggregateRow& row : rows) {
        if (row.kind != ErrorKind::accent) continue;
        const QString ipa = row.ipaOrToken();
        auto [sound, first] = filed.try_emplace(ipa);
        if (first) {
            const QString key = phonemeKeyOf(ipa, code);
            sound->second = {key.toStdString(), PhonemeFamilies::familyFor(key)};
        }
        const auto& [keyText, family] = sound->second;
        auto [it, added] = index.try_emplace(keyText, byPhoneme.size());
        if (added) byPhoneme.push_back({keyText, family, 0, row.createdAt, {}});
        PhonemeAggregate& a = byPhoneme[it->second];
        a.count += row.count;
        if (row.createdAt > a.lastSeen) a.lastSeen = row.createdAt;
        auto& words = a.exampleWords;
        if (words.size() < 3 && std::find(words.begin(), words.end(), row.token) == words.end())
            words.push_back(row.token);
    }
    PhonemeFamilyMap map = emptyFamilyMap();
    for (PhonemeAggregate& a : byPhoneme) map[a.family].push_back(std::move(a));
    for (auto& [family, list] : map) sortByCountDescending(list);
    return map;
}

PhonemeFamilyMap limitByFamily(const PhonemeFamilyMap& byFamily, std::optional<int> limit) {
    PhonemeFamilyMap out = emptyFamilyMap();
    if (!limit) {
        for (const auto& [family, list] : byFamily) out[family] = list;
        return out;
    }
    std::vector<PhonemeAggregate> all;
    for (const auto& [family, list] : byFamily) all.insert(all.end(), list.begin(), list.end());
    sortByCountDescending(all);
    keepFirst(all, std::max(*limit, 0));
    for (const auto& [family, list] : byFamily)
        for (const PhonemeAggregate& a : list)
            if (std::any_of(all.begin(), all.end(),
                            [&](const PhonemeAggregate& kept) { return kept.phoneme == a.phoneme; }))
                out[family].push_back(a);
    return out;
}

std::vector<WordAggregate> aggregateTopWords(const std::vector<AggregateRow>& rows, std::int64_t nowMs,
                                             const std::optional<std::string>& languageCode,
                                             bool includeFunctionWords, int limit) {
    const std::optional<QString> code = optionalQString(languageCode);
    const std::vector<std::string> days = utcDaysEndingToday(nowMs, 5);
    std::vector<WordAggregate> words;
    std::unordered_map<std::string, std::size_t> index;
    // A learner's rows repeat a few hundred words: each is judged once, not once a row.
    std::unordered_map<std::string, bool> counted;
    const auto counts = [&](const std::string& raw) {
        auto [it, added] = counted.try_emplace(raw, false);
        if (added) {
            const QString token = QString::fromStdString(raw);
            it->second = !isJunkToken(token) && (includeFunctionWords || !isFunctionWordToken(token, code));
        }
        return it->second;
    };
    for (const AggregateRow& row : rows) {
        if (row.kind != ErrorKind::accent) continue;
        if (!counts(row.token)) continue;
        const std::string expected = row.detailText("expected_ipa").value_or("");
        const std::string actual = row.detailText("actual_ipa").value_or("");
        auto [it, added] = index.try_emplace(row.token, words.size());
        if (added)
            words.push_back({row.token, expected, actual, 0, row.createdAt, std::vector<std::int64_t>(5, 0)});
        WordAggregate& w = words[it->second];
        w.count += row.count;
        if (row.createdAt > w.lastSeen) {
            w.lastSeen = row.createdAt;
            w.expectedIpa = expected;
            w.actualIpa = actual;
        }
        const auto day = std::find(days.begin(), days.end(), utcIsoDay(row.createdAt));
        if (day != days.end()) w.dailyCounts[static_cast<std::size_t>(day - days.begin())] += row.count;
    }
    sortByCountDescending(words);
    keepFirst(words, limit);
    return words;
}

std::vector<GrammarPattern> aggregateGrammarPatterns(const std::vector<AggregateRow>& rows, int limit) {
    std::vector<GrammarPattern> patterns;
    std::unordered_map<std::string, std::size_t> index;
    for (const AggregateRow& row : rows) {
        if (row.kind != ErrorKind::grammar) continue;
        const std::string original = row.detailText("original").value_or(row.token);
        const std::string corrected = row.detailText("corrected").value_or("");
        const std::string explanation = row.detailText("explanation").value_or("");
        auto [it, added] = index.try_emplace(row.summary, patterns.size());
        if (added) patterns.push_back({row.summary, 0, row.createdAt, {}, explanation});
        GrammarPattern& p = patterns[it->second];
        p.count += row.count;
        if (row.createdAt > p.lastSeen) p.lastSeen = row.createdAt;
        if (p.examples.size() < 3 && !original.empty()) p.examples.push_back({original, corrected});
        if (p.explanation.empty() && !explanation.empty()) p.explanation = explanation;
    }
    sortByCountDescending(patterns);
    keepFirst(patterns, limit);
    return patterns;
}

std::vector<ErrorFrequency> topFrequencies(const std::vector<AggregateRow>& rows) {
    std::vector<ErrorFrequency> out;
    std::unordered_map<std::string, std::size_t> index;
    for (const AggregateRow& row : rows) {
        const std::string key = row.token + '\0' + std::string(wireText(row.kind));
        auto [it, added] = index.try_emplace(key, out.size());
        if (added) out.push_back({row.token, 0});
        out[it->second].count += row.count;
    }
    std::stable_sort(out.begin(), out.end(), [](const ErrorFrequency& a, const ErrorFrequency& b) {
        // Code-unit order, as the screens sort texts.
        return a.count != b.count ? a.count > b.count
                                  : QString::fromStdString(a.token) < QString::fromStdString(b.token);
    });
    keepFirst(out, 3);
    return out;
}

}  // namespace tarvello::app
