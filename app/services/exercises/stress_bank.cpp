#include "services/exercises/stress_bank.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "data/content/content_assets.hpp"
#include "data/content/drill_content.hpp"
#include "data/prosody/stress/orthographic_stress.hpp"
#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

// A value of the wrong type anywhere empties the whole bank.
struct StressWrongType {};

std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return std::nullopt;
    if (!v.isString()) throw StressWrongType{};
    return v.toString().trimmed();
}

int nucleiIn(const QString& text) {
    return static_cast<int>(vowelNucleusIndexes(text).size());
}

std::optional<StressWord> parseEntry(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // Every typed key is checked before any rule can skip the entry.
    const QString status = optionalText(o, "status").value_or(QString());
    const std::optional<QString> word = optionalText(o, "word");
    const QString pos = optionalText(o, "pos").value_or(QString());
    const QString context = optionalText(o, "context").value_or(QString());
    (void)optionalText(o, "source");
    const QJsonValue stress = o.value(QLatin1String("stress"));
    if (!stress.isUndefined() && !stress.isDouble()) throw StressWrongType{};

    if (status != QLatin1String("reviewed") || !word || word->isEmpty() || stress.isUndefined())
        return std::nullopt;
    const QJsonValue syllablesValue = o.value(QLatin1String("syllables"));
    if (!syllablesValue.isArray()) return std::nullopt;
    StressWord w;
    w.word = *word;
    for (const QJsonValue& s : syllablesValue.toArray()) {
        if (!s.isString() || s.toString().isEmpty()) return std::nullopt;
        w.syllables.append(s.toString());
    }
    if (w.syllables.size() < 2 || w.syllables.join(QString()) != w.word) return std::nullopt;
    const double index = std::trunc(stress.toDouble());
    if (!(index >= 0) || index >= w.syllables.size()) return std::nullopt;
    w.stress = static_cast<int>(index);
    w.homograph = o.value(QLatin1String("homograph")) == QJsonValue(true);
    w.ttsSafe = o.value(QLatin1String("ttsSafe")) == QJsonValue(true);
    w.pos = pos;
    w.context = context;
    if (nucleiIn(w.word) != w.syllables.size()) return std::nullopt;
    for (const QString& s : w.syllables)
        if (nucleiIn(s) != 1) return std::nullopt;
    if (w.homograph && w.pos.isEmpty() && w.context.isEmpty()) return std::nullopt;
    return w;
}

// Homographs of one word and part of speech stay only when contexts tell every one apart.
QList<StressWord> dropAmbiguousHomographs(const QList<StressWord>& words) {
    std::map<QString, QList<int>> groups;
    for (int i = 0; i < words.size(); ++i)
        if (words[i].homograph) groups[words[i].word + QChar(0) + words[i].pos].append(i);
    std::set<int> dropped;
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::set<QString> contexts;
        bool distinct = true;
        for (int i : members)
            distinct = distinct && !words[i].context.isEmpty() && contexts.insert(words[i].context).second;
        if (!distinct) dropped.insert(members.begin(), members.end());
    }
    QList<StressWord> kept;
    for (int i = 0; i < words.size(); ++i)
        if (!dropped.contains(i)) kept.append(words[i]);
    return kept;
}

int scheduleRank(const StressProgressMap& progress, const QString& key, FsrsTime now) {
    const auto it = progress.find(key);
    if (it == progress.end() || it->second.stage == StressWordStage::untouched) return 0;
    if (it->second.stage == StressWordStage::retired) return 3;
    return it->second.isDueAt(now) ? 1 : 2;
}

bool isNew(const StressProgressMap& progress, const QString& key) {
    const auto it = progress.find(key);
    return it == progress.end() || it->second.stage == StressWordStage::untouched;
}

template <typename T>
void shuffleFromEnd(QList<T>& items, Lcg& lcg) {
    for (qsizetype i = items.size() - 1; i >= 1; --i) items.swapItemsAt(i, lcg.next(static_cast<int>(i + 1)));
}

QMutex& cacheMutex() {
    static QMutex m;
    return m;
}

std::map<QString, StressBank>& stressBankCache() {
    static std::map<QString, StressBank> banks;
    return banks;
}

}  // namespace

QString StressWord::key() const {
    return homograph ? word + QLatin1Char('#') + QString::number(stress) : word;
}

StressBank parseStressBank(const QByteArray& json, const QString& language) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    const QJsonObject top = doc.object();
    try {
        const QString named = optionalText(top, "language").value_or(QString());
        const QJsonValue entries = top.value(QLatin1String("entries"));
        if (!entries.isArray()) return {};
        QList<StressWord> words;
        for (const QJsonValue& entry : entries.toArray())
            if (std::optional<StressWord> w = parseEntry(entry)) words.append(std::move(*w));
        return {named.isEmpty() ? language : named, dropAmbiguousHomographs(words)};
    } catch (const StressWrongType&) {
        return {};
    }
}

QString stressAssetLanguage(const QString& language) {
    try {
        return drillAssetLanguage(language);
    } catch (...) {
        return language;
    }
}

StressBankRepository::StressBankRepository(AssetLoader loader)
    : loader_(loader ? std::move(loader) : contentAssetLoader()) {}

QFuture<StressBank> StressBankRepository::load(const QString& language) const {
    const QString asset = stressAssetLanguage(language);
    {
        QMutexLocker lock(&cacheMutex());
        const auto it = stressBankCache().find(asset);
        if (it != stressBankCache().end()) return QtFuture::makeReadyFuture(it->second);
    }
    StressBank bank;
    try {
        bank = parseStressBank(
            loader_(QStringLiteral("assets/stress/stress.") + asset + QStringLiteral(".json")), asset);
    } catch (...) {
        bank = {};
    }
    QMutexLocker lock(&cacheMutex());
    return QtFuture::makeReadyFuture(stressBankCache().emplace(asset, std::move(bank)).first->second);
}

void StressBankRepository::clearCacheForTesting() {
    QMutexLocker lock(&cacheMutex());
    stressBankCache().clear();
}

StressSet buildStressSet(const StressBank& bank, int count, const StressProgressMap& progress,
                         std::int64_t seed, std::optional<FsrsTime> now) {
    if (bank.words.isEmpty() || count <= 0) return {};
    const FsrsTime at = now.value_or(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    Lcg lcg(seed);
    QList<StressWord> words = bank.words;
    shuffleFromEnd(words, lcg);
    std::stable_sort(words.begin(), words.end(), [&](const StressWord& a, const StressWord& b) {
        const int ra = scheduleRank(progress, a.key(), at), rb = scheduleRank(progress, b.key(), at);
        if (ra != rb) return ra < rb;
        return a.syllables.size() > b.syllables.size();
    });
    QList<StressRound> listen, say;
    for (int i = 0; i < words.size(); ++i) {
        const int made = static_cast<int>(listen.size() + say.size());
        if (made >= count) break;
        const StressWord& w = words[i];
        const QString stem = w.key() + QLatin1Char('-') + QString::number(i);
        if (w.ttsSafe && isNew(progress, w.key()) && count >= made + 2)
            listen.append({stem + QStringLiteral("-listen"), StressRoundKind::listen, w});
        say.append({stem + QStringLiteral("-say"), StressRoundKind::say, w});
    }
    if (!listen.isEmpty()) shuffleFromEnd(say, lcg);
    return {listen + say};
}

}  // namespace tarvello::app
