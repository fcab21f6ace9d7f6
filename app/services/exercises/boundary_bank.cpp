/*
 * Turns a language's JSON file of word-boundary items into a practice session of short trials.
 * Loading parses the file once per language and keeps the bank in a process-wide cache. A session
 * then draws a seeded, balanced set of items from the bank, expands each into one to three trials
 * and mixes these so that items alternate. All random choices come from generators started with
 * the caller's seed, so the number and order of draws are part of the result.
 */
#include "services/exercises/boundary_bank.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <deque>

#include "data/cefr_levels.hpp"
#include "data/content/content_assets.hpp"
#include "util/core/lcg.hpp"

namespace tarvello::app {
namespace {

// A value of the wrong type spoils the whole file.
struct WrongType {};

// The text of an optional key: empty when missing, WrongType when not text.
QString textAt(const QJsonObject& o, const char* key) {
    // Missing and wrongly typed are kept apart: a missing key costs at most the one item, while a
    // wrong type, JSON null included, throws out of readItem and empties the bank in
    // parseBoundaryBank.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return {};
    if (!v.isString()) throw WrongType{};
    return v.toString();
}

// Returns nothing when a required field is missing or blank, which drops this item alone.
std::optional<BoundaryItem> readItem(const QJsonObject& o) {
    BoundaryItem item;
    item.id = textAt(o, "id").trimmed();
    item.text = textAt(o, "text").trimmed();
    item.ipaLinked = textAt(o, "ipaLinked").trimmed();
    item.ipaUnlinked = textAt(o, "ipaUnlinked").trimmed();
    const QString level = textAt(o, "level");
    std::optional<BoundaryReadings> readings;
    // Readings are optional: when "hear" is absent, is not an object or holds unusable texts, the
    // item stays but gets no listening trial.
    if (const QJsonValue hear = o.value(QLatin1String("hear")); hear.isObject()) {
        BoundaryReadings r{textAt(hear.toObject(), "linked").trimmed(),
                           textAt(hear.toObject(), "unlinked").trimmed()};
        if (r.isUsable()) readings = r;
    }
    const QJsonValue boundary = o.value(QLatin1String("boundary"));
    if (!boundary.isObject()) return std::nullopt;
    const QJsonObject b = boundary.toObject();
    const QString consonant = textAt(b, "consonant").trimmed();
    const QString requirement = textAt(b, "requirement");
    const QJsonValue after = b.value(QLatin1String("afterWord"));
    if (item.id.isEmpty() || item.text.isEmpty() || item.ipaLinked.isEmpty() || item.ipaUnlinked.isEmpty() ||
        consonant.isEmpty())
        return std::nullopt;
    // Only an integral JSON number: Qt reads "2.0" and "2" alike, so the literal is checked
    // by the caller's raw scan (see parseBoundaryBank).
    if (!after.isDouble()) return std::nullopt;
    const double d = after.toDouble();
    // The upper bound keeps the cast to int in range; 2.5 fails the floor test and -1 the sign
    // test.
    if (d < 0 || d != std::floor(d) || d > 1e6) return std::nullopt;
    item.point.afterWord = int(d);
    item.point.consonant = consonant;
    // A missing or unknown requirement counts as optional, so such an item is never asked as a
    // question with a right answer.
    item.point.requirement = requirement == QLatin1String("required")    ? BoundaryRequirement::required
                             : requirement == QLatin1String("forbidden") ? BoundaryRequirement::forbidden
                                                                         : BoundaryRequirement::optional;
    item.level = normalizePracticeLevel(level);
    item.readings = readings;
    return item;
}

// The positions of "afterWord" values written with a fraction or exponent ("2.0", "1e0"):
// JSON keeps no integer type, so the text decides.
QList<bool> fractionalAfterWords(const QByteArray& json) {
    // Captures the number as written: "afterWord": 2.0 yields "2.0" and true, "afterWord": 2
    // yields "2" and false.
    static const QRegularExpression re(QStringLiteral("\"afterWord\"\\s*:\\s*(-?[0-9][0-9.eE+\\-]*)"));
    QList<bool> out;
    auto it = re.globalMatch(QString::fromUtf8(json));
    while (it.hasNext()) {
        const QString literal = it.next().captured(1);
        out << (literal.contains(QLatin1Char('.')) || literal.contains(QLatin1Char('e')) ||
                literal.contains(QLatin1Char('E')));
    }
    return out;
}

// One cache for all repositories, whatever their loader, so a test that swaps loaders has to reset
// it first.
QHash<QString, BoundaryBank>& boundaryBankCache() {
    static QHash<QString, BoundaryBank> banks;
    return banks;
}

// Swaps from the end downwards, using size - 1 draws; lists of one or no items draw nothing. It
// relies on next(n) giving an index from 0 to n - 1.
template <typename T>
void shuffle(QList<T>& list, Lcg& random) {
    for (qsizetype i = list.size() - 1; i > 0; --i) list.swapItemsAt(i, random.next(int(i + 1)));
}

BoundaryNoticeChoice choiceOf(const BoundaryItem& item, bool linked, bool spoken) {
    BoundaryNoticeChoice c;
    c.ipa = linked ? item.ipaLinked : item.ipaUnlinked;
    c.isLinked = linked;
    if (spoken && item.readings) c.spokenText = linked ? item.readings->linked : item.readings->unlinked;
    return c;
}

// Odd parity puts the unlinked choice first. For a required item with parity 3 the choices are
// unlinked, linked and the correct index is 1; with parity 4 it is 0. Anything but required takes
// unlinked as correct, so optional items must be kept out, as trialsFor does.
BoundaryTrial pickTrial(const BoundaryItem& item, BoundaryTrialKind kind, qint64 parity) {
    BoundaryTrial t;
    t.item = item;
    t.kind = kind;
    const bool spoken = kind == BoundaryTrialKind::listen;
    const bool unlinkedFirst = parity % 2 != 0;
    t.choices = {choiceOf(item, !unlinkedFirst, spoken), choiceOf(item, unlinkedFirst, spoken)};
    const bool wantLinked = item.point.requirement == BoundaryRequirement::required;
    t.correctIndex = t.choices[0].isLinked == wantLinked ? 0 : 1;
    return t;
}

QList<BoundaryTrial> trialsFor(const BoundaryItem& item, qint64 n, bool canPlayReadings) {
    QList<BoundaryTrial> trials;
    if (item.point.requirement != BoundaryRequirement::optional)
        trials << pickTrial(item, BoundaryTrialKind::choose, n);
    // Passing n + 1 flips the layout, so the right answer of the listening trial sits in the other
    // slot than in the choosing trial of the same item.
    if (canPlayReadings && item.canBeHeard()) trials << pickTrial(item, BoundaryTrialKind::listen, n + 1);
    BoundaryTrial say;
    say.item = item;
    say.kind = BoundaryTrialKind::say;
    trials << say;
    return trials;
}

// Takes from the front of a randomly picked queue, so one item's trials keep their order of
// choose, listen, say while other items come between them.
QList<BoundaryTrial> interleave(const QList<QList<BoundaryTrial>>& lists, qint64 seed) {
    std::vector<std::deque<BoundaryTrial>> queues;
    for (const auto& l : lists)
        if (!l.isEmpty()) queues.emplace_back(l.begin(), l.end());
    Lcg random(seed);
    QList<BoundaryTrial> out;
    int previous = -1;
    std::vector<int> candidates;
    for (;;) {
        candidates.clear();
        for (int q = 0; q < int(queues.size()); ++q)
            if (!queues[q].empty()) candidates.push_back(q);
        if (candidates.empty()) return out;
        // Bars the item just used, but only while another still has trials; at least one candidate
        // is left to pick from. When a single queue remains, its trials follow one another. The
        // starting value -1 matches no queue.
        if (candidates.size() >= 2) std::erase(candidates, previous);
        const int q = candidates[random.next(int(candidates.size()))];
        out << queues[q].front();
        queues[q].pop_front();
        previous = q;
    }
}

}  // namespace

// Two equal readings would sound the same, leaving a listening question without an answer.
bool BoundaryReadings::isUsable() const {
    const QString l = linked.trimmed(), u = unlinked.trimmed();
    return !l.isEmpty() && !u.isEmpty() && l != u;
}

QStringList BoundaryItem::words() const {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// Optional items are excluded because either reading would be right.
bool BoundaryItem::canBeHeard() const {
    return readings && readings->isUsable() && point.requirement != BoundaryRequirement::optional;
}

BoundaryBank parseBoundaryBank(const QByteArray& json, const QString& language) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    const QJsonObject root = doc.object();
    try {
        BoundaryBank bank;
        const QJsonValue items = root.value(QLatin1String("items"));
        if (items.isArray()) {
            const QList<bool> fractional = fractionalAfterWords(json);
            int seen = 0;  // "afterWord" keys met so far, in file order
            for (const QJsonValue& v : items.toArray()) {
                if (!v.isObject()) continue;
                const QJsonObject o = v.toObject();
                const bool hasAfter =
                    o.value(QLatin1String("boundary")).toObject().contains(QLatin1String("afterWord"));
                const bool refused = hasAfter && fractional.value(seen, false);
                if (hasAfter) ++seen;
                // A refused item is read all the same, so a wrong type inside it still empties the
                // bank.
                auto item = readItem(o);
                if (item && !refused) bank.items << *item;
            }
        }
        const QString named = textAt(root, "language").trimmed();
        // The language named in the file wins over the requested one, which only fills in when the
        // name is missing or blank.
        bank.language = named.isEmpty() ? language.trimmed() : named;
        bank.phenomenon = textAt(root, "phenomenon").trimmed();
        if (!items.isArray()) return {};
        return bank;
    } catch (const WrongType&) {
        return {};
    }
}

BoundaryBankRepository::BoundaryBankRepository(AssetLoader loader) : loader_(std::move(loader)) {}

// The file is read and parsed in the caller's thread before this returns, and the future is
// already finished.
QFuture<BoundaryBank> BoundaryBankRepository::load(const QString& language) const {
    const QString key = language.trimmed();
    if (auto it = boundaryBankCache().constFind(key); it != boundaryBankCache().constEnd())
        return QtFuture::makeReadyFuture(*it);
    BoundaryBank bank;
    try {
        const AssetLoader& read = loader_ ? loader_ : contentAssetLoader();
        bank = parseBoundaryBank(
            read(QStringLiteral("assets/boundary/boundary.") + key + QStringLiteral(".json")), key);
    } catch (...) {
        bank = {};  // a missing or unreadable file: no items for the language
    }
    // Failures are cached too: a language whose file could not be read stays empty until the cache
    // is reset.
    boundaryBankCache().insert(key, bank);
    return QtFuture::makeReadyFuture(bank);
}

void BoundaryBankRepository::resetCacheForTesting() {
    boundaryBankCache().clear();
}

QList<BoundaryItem> BoundaryBank::buildSet(int count, const QString& level, qint64 seed) const {
    if (isEmpty() || count < 1) return {};
    const QString wanted = normalizePracticeLevel(level);
    QList<BoundaryItem> pool;
    for (const BoundaryItem& item : items)
        if (item.level == wanted) pool << item;
    // Too few items at the level open the whole bank rather than just topping up: with 4 at the
    // level and a count of 5, items of all levels compete equally.
    if (pool.size() < count) pool = items;
    // Sorting by id gives the shuffles a fixed starting order, so moving items with distinct ids
    // around in the file does not change the set for a seed.
    std::stable_sort(pool.begin(), pool.end(),
                     [](const BoundaryItem& a, const BoundaryItem& b) { return a.id < b.id; });
    Lcg random(seed);
    QList<BoundaryItem> required, forbidden, optional;
    for (const BoundaryItem& item : pool) {
        switch (item.point.requirement) {
            case BoundaryRequirement::required:
                required << item;
                break;
            case BoundaryRequirement::forbidden:
                forbidden << item;
                break;
            case BoundaryRequirement::optional:
                optional << item;
                break;
        }
    }
    // The three shuffles share one generator, so swapping them would change the set a seed gives.
    shuffle(required, random);
    shuffle(forbidden, random);
    shuffle(optional, random);
    // Shares for a count of 10: q is 3, o is 1 and f is 2, leaving 7 places for required items.
    // For a count of 3 they are 1, 0 and 1, leaving 2.
    const int q = count < 3 ? 0 : std::max(1, count / 3);
    const int o = count >= 6 && q >= 2 ? 1 : 0;
    const int f = std::max(1, q - o);
    QList<BoundaryItem> set = forbidden.mid(0, f);
    set << optional.mid(0, o);
    // Required items also take the places that scarce forbidden or optional ones left open.
    set << required.mid(0, std::max<qsizetype>(0, count - set.size()));
    set = set.mid(0, count);
    // When required items run short as well, the rest comes from the pool regardless of
    // requirement, skipping ids already taken. A small bank can still give fewer than count.
    if (set.size() < count) {
        QSet<QString> taken;
        for (const BoundaryItem& item : set) taken.insert(item.id);
        QList<BoundaryItem> rest = pool;
        shuffle(rest, random);
        for (const BoundaryItem& item : rest) {
            if (set.size() >= count) break;
            if (taken.contains(item.id)) continue;
            taken.insert(item.id);
            set << item;
        }
    }
    // Without this last shuffle the set would run forbidden, optional, required.
    shuffle(set, random);
    return set;
}

// The break for say leads to the final return, which also covers values outside the enum.
const char* nameOf(BoundaryTrialKind kind) {
    switch (kind) {
        case BoundaryTrialKind::choose:
            return "choose";
        case BoundaryTrialKind::listen:
            return "listen";
        case BoundaryTrialKind::say:
            break;
    }
    return "say";
}

QString BoundaryTrial::id() const {
    return item.id + QLatin1Char(':') + QLatin1String(nameOf(kind));
}

BoundarySession buildBoundarySession(const BoundaryBank& bank, int count, bool canPlayReadings,
                                     const QString& level, qint64 seed) {
    const QList<BoundaryItem> items = bank.buildSet(count, level, seed);
    if (items.isEmpty()) return {};
    QList<QList<BoundaryTrial>> lists;
    // Adding the index to the seed alternates the parity, so neighbouring items of the set show
    // their choices in opposite order.
    for (int i = 0; i < items.size(); ++i) lists << trialsFor(items[i], qint64(i) + seed, canPlayReadings);
    return {bank.phenomenon, interleave(lists, seed), items};
}

}  // namespace tarvello::app
