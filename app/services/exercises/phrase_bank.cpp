#include "services/exercises/phrase_bank.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>

#include <algorithm>
#include <stdexcept>

#include "data/cefr_levels.hpp"
#include "data/content/content_assets.hpp"
#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

// Every value is read through its text form, so numbers are accepted.
QString textOf(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double: {
            const double d = v.toDouble();
            if (d == static_cast<double>(static_cast<qint64>(d)))
                return QString::number(static_cast<qint64>(d));
            return QString::number(d);
        }
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return {};
    }
}

QHash<QString, PhraseBank>& cache() {
    static QHash<QString, PhraseBank> banks;
    return banks;
}

bool hasCase(QChar c) {
    return c.toUpper() != c.toLower();
}

}  // namespace

std::optional<PhraseEntry> PhraseEntry::tryParse(const QJsonObject& o) {
    PhraseEntry e;
    e.id = textOf(o.value(QLatin1String("id")));
    e.text = textOf(o.value(QLatin1String("text")));
    if (o.contains(QLatin1String("targetPhonemes"))) {
        const QJsonValue phonemes = o.value(QLatin1String("targetPhonemes"));
        if (!phonemes.isArray()) throw std::runtime_error("targetPhonemes is not a list");
        for (const QJsonValue& p : phonemes.toArray())
            if (const QString s = textOf(p); !s.isEmpty()) e.targetPhonemes << s;
    }
    if (e.id.isEmpty() || e.text.trimmed().isEmpty()) return std::nullopt;
    e.ipa = textOf(o.value(QLatin1String("ipa")));
    const QJsonValue level = o.value(QLatin1String("level"));
    e.level = normalizePracticeLevel(
        level.isUndefined() || level.isNull() ? std::nullopt : std::optional<QString>(textOf(level)));
    e.focus = textOf(o.value(QLatin1String("focus")));
    if (o.contains(QLatin1String("status"))) e.status = textOf(o.value(QLatin1String("status")));
    return e;
}

bool PhraseEntry::looksComplete() const {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    static const QString kOpenEnds = QStringLiteral(",;:\u2014\u2013-");
    if (kOpenEnds.contains(t.back())) return false;
    if (std::none_of(t.begin(), t.end(), hasCase)) return true;
    const QChar first = t.front();
    if (!hasCase(first)) return true;
    return first == first.toUpper();
}

QStringList PhraseBank::focuses() const {
    QMap<QString, int> counts;
    for (const PhraseEntry& e : entries)
        if (!e.focus.isEmpty()) ++counts[e.focus];
    QStringList labels = counts.keys();  // ascending text order
    std::stable_sort(labels.begin(), labels.end(),
                     [&counts](const QString& a, const QString& b) { return counts[a] > counts[b]; });
    return labels;
}

std::optional<SentenceDrillSet> PhraseBank::buildSet(int count, const QString& level, qint64 seed,
                                                     const PhraseSetOptions& options) const {
    if (isEmpty() || count <= 0) return std::nullopt;
    QList<PhraseEntry> pool;
    for (const PhraseEntry& e : entries)
        if (e.isShippable()) pool << e;
    const auto narrow = [&pool](auto keep) {
        QList<PhraseEntry> kept;
        for (const PhraseEntry& e : pool)
            if (keep(e)) kept << e;
        if (!kept.isEmpty()) pool = kept;
    };
    if (options.focus && !options.focus->isEmpty())
        narrow([&](const PhraseEntry& e) { return e.focus == *options.focus; });
    if (!options.focusPhonemes.isEmpty())
        narrow([&](const PhraseEntry& e) {
            return std::any_of(e.targetPhonemes.begin(), e.targetPhonemes.end(),
                               [&](const QString& p) { return options.focusPhonemes.contains(p); });
        });
    const QString wanted = normalizePracticeLevel(level);
    QList<PhraseEntry> atLevel;
    for (const PhraseEntry& e : pool)
        if (e.level == wanted) atLevel << e;
    QList<PhraseEntry> chosen = atLevel.size() >= count ? atLevel : pool;
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const PhraseEntry& a, const PhraseEntry& b) { return a.id < b.id; });
    if (chosen.isEmpty()) return std::nullopt;
    QList<PhraseEntry> complete;
    for (const PhraseEntry& e : chosen)
        if (e.looksComplete()) complete << e;
    if (complete.size() >= count) chosen = complete;
    Lcg random(seed);
    for (qsizetype i = chosen.size() - 1; i > 0; --i)
        chosen.swapItemsAt(i, random.next(static_cast<int>(i + 1)));
    SentenceDrillSet set;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, chosen.size()); ++i) {
        SentenceDrillItem item;
        item.id = chosen[i].id;
        item.text = chosen[i].text;
        item.ipa = chosen[i].ipa;
        set.items << item;
    }
    return set;
}

PhraseBank parsePhraseBank(const QByteArray& text, const QString& language) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error("malformed phrase bank");
    PhraseBank bank{language, {}};
    if (!doc.isObject()) return bank;
    const QJsonObject root = doc.object();
    if (root.contains(QLatin1String("language")))
        bank.language = textOf(root.value(QLatin1String("language")));
    if (root.contains(QLatin1String("phrases"))) {
        const QJsonValue phrases = root.value(QLatin1String("phrases"));
        if (!phrases.isArray()) throw std::runtime_error("phrases is not a list");
        for (const QJsonValue& p : phrases.toArray())
            if (p.isObject())
                if (auto entry = PhraseEntry::tryParse(p.toObject())) bank.entries << *entry;
    }
    return bank;
}

PhraseBankRepository::PhraseBankRepository(AssetLoader loader) : loader_(std::move(loader)) {}

QFuture<PhraseBank> PhraseBankRepository::load(const QString& language) const {
    const QString key = language.trimmed();
    if (auto it = cache().constFind(key); it != cache().constEnd()) return QtFuture::makeReadyFuture(*it);
    PhraseBank bank{key, {}};
    try {
        const AssetLoader& read = loader_ ? loader_ : contentAssetLoader();
        bank = parsePhraseBank(
            read(QStringLiteral("assets/phrases/phrases.") + key + QStringLiteral(".json")), key);
    } catch (...) {
        bank = PhraseBank{key, {}};  // a missing or broken file: no phrases for the language
    }
    cache().insert(key, bank);
    return QtFuture::makeReadyFuture(bank);
}

void PhraseBankRepository::resetCacheForTesting() {
    cache().clear();
}

}  // namespace tarvello::app
