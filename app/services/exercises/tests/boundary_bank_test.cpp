// The boundary bank's reading of its asset, the seeded choice of items with its quotas and the
// trials made and interleaved from them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "services/exercises/boundary_bank.hpp"

namespace tarvello::app {
namespace {

// One valid item; `patch` replaces or adds raw JSON members of the item (or of its boundary).
QByteArray itemJson(const QString& id, const QString& boundary = R"("afterWord":0,"consonant":"z")",
                    const QString& extra = {}) {
    return QStringLiteral(R"({"id":"%1","text":"les amis","ipaLinked":"lez ami","ipaUnlinked":"le ami",)"
                          R"("boundary":{%2}%3})")
        .arg(id, boundary, extra.isEmpty() ? QString() : QStringLiteral(",") + extra)
        .toUtf8();
}

QByteArray bankJson(const QList<QByteArray>& items, const QString& head = R"("phenomenon":" liaison ")") {
    QByteArray out = "{" + head.toUtf8() + (head.isEmpty() ? "" : ",") + "\"items\":[";
    for (int i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]}";
}

TEST(BoundaryBank, ReadsEachItemByItsRules) {
    struct Case {
        const char* name;
        QByteArray item;
        bool kept;
        BoundaryRequirement requirement = BoundaryRequirement::optional;
        QString level = QStringLiteral("B1");
        bool readings = false;
    };
    const Case cases[] = {
        {"plain", itemJson("a"), true},
        {"required", itemJson("a", R"("afterWord":0,"consonant":"z","requirement":"required")"), true,
         BoundaryRequirement::required},
        {"forbidden", itemJson("a", R"("afterWord":0,"consonant":"z","requirement":"forbidden")"), true,
         BoundaryRequirement::forbidden},
        {"capital Required is optional",
         itemJson("a", R"("afterWord":0,"consonant":"z","requirement":"Required")"), true},
        {"padded required is optional",
         itemJson("a", R"("afterWord":0,"consonant":"z","requirement":" required")"), true},
        {"afterWord -1", itemJson("a", R"("afterWord":-1,"consonant":"z")"), false},
        {"afterWord 1.5", itemJson("a", R"("afterWord":1.5,"consonant":"z")"), false},
        {"afterWord 2.0", itemJson("a", R"("afterWord":2.0,"consonant":"z")"), false},
        {"afterWord text", itemJson("a", R"("afterWord":"1","consonant":"z")"), false},
        {"no consonant", itemJson("a", R"("afterWord":0,"consonant":"  ")"), false},
        {"no boundary", R"({"id":"a","text":"t","ipaLinked":"x","ipaUnlinked":"y"})", false},
        {"blank id", itemJson("  "), false},
        {"level b2", itemJson("a", R"("afterWord":0,"consonant":"z")", R"("level":" b2")"), true,
         BoundaryRequirement::optional, "B2"},
        {"level D1", itemJson("a", R"("afterWord":0,"consonant":"z")", R"("level":"D1")"), true,
         BoundaryRequirement::optional, "B1"},
        {"hear differing",
         itemJson("a", R"("afterWord":0,"consonant":"z")",
                  R"("hear":{"linked":"lézami","unlinked":"lé ami"})"),
         true, BoundaryRequirement::optional, "B1", true},
        {"hear equal",
         itemJson("a", R"("afterWord":0,"consonant":"z")", R"("hear":{"linked":" x","unlinked":"x "})"),
         true},
        {"hear half", itemJson("a", R"("afterWord":0,"consonant":"z")", R"("hear":{"linked":"x"})"), true},
    };
    for (const Case& c : cases) {
        const BoundaryBank bank = parseBoundaryBank(bankJson({c.item}), QStringLiteral(" fr-FR "));
        EXPECT_EQ(bank.language, QStringLiteral("fr-FR")) << c.name;
        EXPECT_EQ(bank.phenomenon, QStringLiteral("liaison")) << c.name;
        ASSERT_EQ(bank.items.size(), c.kept ? 1 : 0) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(bank.items[0].point.requirement, c.requirement) << c.name;
        EXPECT_EQ(bank.items[0].level, c.level) << c.name;
        EXPECT_EQ(bank.items[0].readings.has_value(), c.readings) << c.name;
    }
}

TEST(BoundaryBank, AWrongTypeOrBrokenFileEmptiesTheWholeBank) {
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"invalid JSON", "{\"items\":["},
        {"numeric phenomenon", bankJson({itemJson("a")}, R"("phenomenon":3)")},
        {"numeric language", bankJson({itemJson("a")}, R"("language":["fr"])")},
        {"numeric id",
         bankJson(
             {itemJson("a"),
              R"({"id":4,"text":"t","ipaLinked":"x","ipaUnlinked":"y","boundary":{"afterWord":0,"consonant":"z"}})"})},
        {"numeric level", bankJson({itemJson("a", R"("afterWord":0,"consonant":"z")", R"("level":2)")})},
        {"numeric requirement",
         bankJson({itemJson("a", R"("afterWord":0,"consonant":"z","requirement":1)")})},
        {"numeric reading",
         bankJson({itemJson("a", R"("afterWord":0,"consonant":"z")", R"("hear":{"linked":1})")})},
        {"items not a list", R"({"phenomenon":"liaison","items":{}})"},
    };
    for (const auto& c : cases) {
        const BoundaryBank bank = parseBoundaryBank(c.json, QStringLiteral("fr-FR"));
        EXPECT_TRUE(bank.isEmpty()) << c.name;
        EXPECT_TRUE(bank.phenomenon.isEmpty()) << c.name;
        EXPECT_TRUE(bank.language.isEmpty()) << c.name;
    }
    // Skipped items and non-objects leave the rest, in file order; the file's language wins.
    const BoundaryBank mixed = parseBoundaryBank(
        bankJson({itemJson("b"), "7", itemJson("x", R"("afterWord":2.0,"consonant":"z")"), itemJson("a")},
                 R"("language":"fr-CA")"),
        QStringLiteral("fr-FR"));
    ASSERT_EQ(mixed.items.size(), 2);
    EXPECT_EQ(mixed.items[0].id, QStringLiteral("b"));
    EXPECT_EQ(mixed.items[1].id, QStringLiteral("a"));
    EXPECT_EQ(mixed.language, QStringLiteral("fr-CA"));
}

TEST(BoundaryBank, TheRepositoryCachesEveryLanguageOnceFailuresIncluded) {
    BoundaryBankRepository::resetCacheForTesting();
    int reads = 0;
    BoundaryBankRepository repo([&](const QString& path) -> QByteArray {
        ++reads;
        if (path == QLatin1String("assets/boundary/boundary.fr-FR.json")) return bankJson({itemJson("a")});
        throw std::runtime_error("missing");
    });
    EXPECT_EQ(repo.load(QStringLiteral(" fr-FR")).result().items.size(), 1);
    EXPECT_TRUE(repo.load(QStringLiteral("de-DE")).result().isEmpty());
    // Another repository sees the same cache.
    BoundaryBankRepository other([&](const QString&) -> QByteArray {
        ++reads;
        return {};
    });
    EXPECT_EQ(other.load(QStringLiteral("fr-FR")).result().items.size(), 1);
    EXPECT_TRUE(other.load(QStringLiteral("de-DE ")).result().isEmpty());
    EXPECT_EQ(reads, 2);
    BoundaryBankRepository::resetCacheForTesting();
}

BoundaryItem item(const QString& id, BoundaryRequirement r, const QString& level = QStringLiteral("B1"),
                  bool readings = false) {
    BoundaryItem i;
    i.id = id;
    i.text = QStringLiteral("les amis ") + id;
    i.level = level;
    i.ipaLinked = QStringLiteral("lez ami");
    i.ipaUnlinked = QStringLiteral("le ami");
    i.point = {0, QStringLiteral("z"), r};
    if (readings) i.readings = BoundaryReadings{QStringLiteral("lézami"), QStringLiteral("lé ami")};
    return i;
}

// `n` items of each requirement, ids prefixed by r/f/o.
BoundaryBank bankOf(int required, int forbidden, int optional, const QString& level = QStringLiteral("B1")) {
    BoundaryBank bank{QStringLiteral("fr-FR"), QStringLiteral("liaison"), {}};
    for (int i = 0; i < required; ++i)
        bank.items << item(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')),
                           BoundaryRequirement::required, level, true);
    for (int i = 0; i < forbidden; ++i)
        bank.items << item(QStringLiteral("f%1").arg(i), BoundaryRequirement::forbidden, level, true);
    for (int i = 0; i < optional; ++i)
        bank.items << item(QStringLiteral("o%1").arg(i), BoundaryRequirement::optional, level, true);
    return bank;
}

std::array<int, 3> quotaOf(const QList<BoundaryItem>& set) {
    std::array<int, 3> n{};
    for (const BoundaryItem& i : set) ++n[int(i.point.requirement)];
    return n;
}

TEST(BoundaryBank, TheSetKeepsItsQuotasPerRequirement) {
    struct Case {
        int count;
        BoundaryBank bank;
        std::array<int, 3> quota;  // required, forbidden, optional
    };
    const Case cases[] = {
        {6, bankOf(10, 5, 5), {4, 1, 1}},
        {1, bankOf(10, 5, 5), {0, 1, 0}},
        {2, bankOf(10, 5, 5), {1, 1, 0}},
        {3, bankOf(10, 5, 5), {2, 1, 0}},
        {9, bankOf(10, 5, 5), {6, 2, 1}},
        {12, bankOf(10, 5, 5), {8, 3, 1}},
        {9, bankOf(10, 1, 0), {8, 1, 0}},
        {6, bankOf(10, 0, 0), {6, 0, 0}},
        // Too few required: topped up from the rest of the pool.
        {6, bankOf(2, 5, 5), {2, 2, 2}},
        {6, bankOf(2, 1, 1), {2, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto set = c.bank.buildSet(c.count, QStringLiteral("B1"), 7);
        const auto quota = quotaOf(set);
        if (c.count == 6 && c.bank.items.size() == 12) {
            // The top-up draws at random from what is left: only the totals are fixed.
            EXPECT_EQ(quota[0], 2);
            EXPECT_EQ(set.size(), 6);
            continue;
        }
        EXPECT_EQ(quota, c.quota) << "count " << c.count << " bank " << c.bank.items.size();
        QSet<QString> ids;
        for (const auto& i : set) ids.insert(i.id);
        EXPECT_EQ(ids.size(), set.size()) << "no item twice";
    }
    EXPECT_TRUE(bankOf(3, 3, 3).buildSet(0, QStringLiteral("B1"), 1).isEmpty());
    EXPECT_TRUE(BoundaryBank{}.buildSet(6, QStringLiteral("B1"), 1).isEmpty());
}

TEST(BoundaryBank, AThinLevelDrawsFromTheWholeBank) {
    BoundaryBank bank = bankOf(10, 3, 3, QStringLiteral("B1"));
    bank.items << item(QStringLiteral("c1"), BoundaryRequirement::required, QStringLiteral("C1"))
               << item(QStringLiteral("c2"), BoundaryRequirement::required, QStringLiteral("C1"))
               << item(QStringLiteral("c3"), BoundaryRequirement::forbidden, QStringLiteral("C1"));
    const auto six = bank.buildSet(6, QStringLiteral(" c1 "), 3);
    EXPECT_EQ(six.size(), 6);
    int others = 0;
    for (const auto& i : six) others += i.level != QLatin1String("C1");
    EXPECT_GE(others, 3);
    // Enough of the level: only those.
    const auto three = bank.buildSet(3, QStringLiteral("c1"), 3);
    for (const auto& i : three) EXPECT_EQ(i.level, QStringLiteral("C1"));
    // An unknown level is B1.
    for (const auto& i : bank.buildSet(6, QStringLiteral("D1"), 3)) EXPECT_EQ(i.level, QStringLiteral("B1"));
}

TEST(BoundarySession, EachItemGivesItsTrialsInOrderWithTheRightAnswer) {
    struct Case {
        const char* name;
        BoundaryItem item;
        bool canPlay;
        QList<BoundaryTrialKind> kinds;
    };
    using K = BoundaryTrialKind;
    const Case cases[] = {
        {"optional: say only", item("o", BoundaryRequirement::optional, "B1", true), true, {K::say}},
        {"required with readings",
         item("r", BoundaryRequirement::required, "B1", true),
         true,
         {K::choose, K::listen, K::say}},
        {"required, voice cannot read",
         item("r", BoundaryRequirement::required, "B1", true),
         false,
         {K::choose, K::say}},
        {"forbidden without readings", item("f", BoundaryRequirement::forbidden), true, {K::choose, K::say}},
    };
    for (const Case& c : cases) {
        for (qint64 seed : {0, 1}) {
            const BoundaryBank bank{QStringLiteral("fr-FR"), QStringLiteral("liaison"), {c.item}};
            const BoundarySession s = buildBoundarySession(bank, 1, c.canPlay, QStringLiteral("B1"), seed);
            QList<K> kinds;
            for (const auto& t : s.trials) kinds << t.kind;
            EXPECT_EQ(kinds, c.kinds) << c.name;
            EXPECT_EQ(s.items.size(), 1);
            EXPECT_EQ(s.phenomenon, QStringLiteral("liaison"));
            for (const auto& t : s.trials) {
                if (t.kind == K::say) {
                    EXPECT_TRUE(t.choices.isEmpty());
                    EXPECT_EQ(t.correctIndex, -1);
                    continue;
                }
                ASSERT_EQ(t.choices.size(), 2);
                // Parity: i + seed for choose, one more for listen; odd puts the unlinked first.
                const qint64 parity = seed + (t.kind == K::listen ? 1 : 0);
                EXPECT_EQ(t.choices[0].isLinked, parity % 2 == 0) << c.name;
                const bool wantLinked = c.item.point.requirement == BoundaryRequirement::required;
                EXPECT_EQ(t.choices[t.correctIndex].isLinked, wantLinked) << c.name;
                const auto& linked = t.choices[t.choices[0].isLinked ? 0 : 1];
                EXPECT_EQ(linked.ipa, c.item.ipaLinked);
                EXPECT_EQ(linked.spokenText, t.kind == K::listen ? c.item.readings->linked : QString())
                    << c.name;
            }
        }
    }
}

TEST(BoundarySession, TrialsOfOneItemAreSpreadAndTheSessionIsRepeatable) {
    const BoundaryBank bank = bankOf(8, 3, 2);
    for (qint64 seed : {0, 1, 5, 42, 99}) {
        const BoundarySession s = buildBoundarySession(bank, 6, true, QStringLiteral("B1"), seed);
        ASSERT_FALSE(s.isEmpty());
        // Left per item after each position.
        QHash<QString, int> left;
        for (const auto& t : s.trials) ++left[t.item.id];
        QHash<QString, QList<BoundaryTrialKind>> order;
        for (int i = 0; i < s.trials.size(); ++i) {
            const QString id = s.trials[i].item.id;
            --left[id];
            order[id] << s.trials[i].kind;
            if (i + 1 < s.trials.size() && s.trials[i + 1].item.id == id) {
                // Only when no other item has trials left.
                int others = 0;
                for (auto it = left.cbegin(); it != left.cend(); ++it)
                    if (it.key() != id) others += it.value();
                EXPECT_EQ(others, 0) << "seed " << seed << " at " << i;
            }
        }
        for (const auto& kinds : order) EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
        const BoundarySession again = buildBoundarySession(bank, 6, true, QStringLiteral("B1"), seed);
        EXPECT_EQ(again.trials, s.trials);
        EXPECT_EQ(again.items, s.items);
    }
    EXPECT_TRUE(buildBoundarySession(BoundaryBank{}, 6, true, QStringLiteral("B1"), 1).isEmpty());
}

}  // namespace
}  // namespace tarvello::app
