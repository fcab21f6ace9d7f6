// The phrase bank's reading of its asset and the seeded sets it draws.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "services/exercises/phrase_bank.hpp"

namespace tarvello::app {
namespace {

// The language comes from this argument and not from the JSON, which is why each parsed bank below
// reports fr-FR.
PhraseBank bankOf(const QByteArray& json) {
    return parsePhraseBank(json, QStringLiteral("fr-FR"));
}

// The two lists run in parallel: levels[i] is the expected level of the phrase ids[i].
struct ParseCase {
    const char* name;
    const char* json;
    QStringList ids;     // the kept phrases
    QStringList levels;  // their levels
};

TEST(PhraseBank, ReadsEachPhraseLeniently) {
    // A bare list as root gives an empty bank without an error. A level is trimmed and
    // upper-cased, so " a2 " becomes A2; a missing level, or one outside the accepted ones such as
    // c2, becomes B1.
    const ParseCase cases[] = {
        {"a list as root", R"([{"id":"a","text":"Bonjour."}])", {}, {}},
        {"empty id and blank text dropped",
         R"({"phrases":[{"id":"","text":"A."},{"id":"b","text":"   "},{"id":"c","text":"C."}]})",
         {"c"},
         {"B1"}},
        {"numeric id kept as text", R"({"phrases":[{"id":12,"text":"Douze."}]})", {"12"}, {"B1"}},
        {"levels normalised",
         R"({"phrases":[{"id":"a","text":"A.","level":"c2"},{"id":"b","text":"B."},{"id":"c","text":"C.","level":" a2 "}]})",
         {"a", "b", "c"},
         {"B1", "B1", "A2"}},
        {"non-objects skipped", R"({"phrases":[3,"x",{"id":"a","text":"A."}]})", {"a"}, {"B1"}},
    };
    for (const ParseCase& c : cases) {
        const PhraseBank bank = bankOf(c.json);
        QStringList ids, levels;
        for (const PhraseEntry& e : bank.entries) ids << e.id, levels << e.level;
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(levels, c.levels) << c.name;
        EXPECT_EQ(bank.language, QStringLiteral("fr-FR")) << c.name;
    }
}

TEST(PhraseBank, TargetPhonemesKeepTextFormsAndAWrongKindSpoilsTheFile) {
    // Inside the list an empty string is dropped and the number 3 is kept as text.
    const PhraseBank bank = bankOf(R"({"phrases":[{"id":"a","text":"A.","targetPhonemes":["ʁ","",3]}]})");
    ASSERT_EQ(bank.entries.size(), 1);
    EXPECT_EQ(bank.entries[0].targetPhonemes, (QStringList{"ʁ", "3"}));
    // A wrong kind here throws for the whole file rather than skipping the one phrase, unlike a
    // non-object entry in the phrase list.
    EXPECT_THROW(bankOf(R"({"phrases":[{"id":"a","text":"A.","targetPhonemes":"ʁ"}]})"), std::runtime_error);
    EXPECT_THROW(bankOf(R"({"phrases":{}})"), std::runtime_error);
    // The repository reads such a file as an empty bank, cached under the trimmed code.
    PhraseBankRepository::resetCacheForTesting();
    int reads = 0;
    PhraseBankRepository broken([&reads](const QString&) {
        ++reads;
        return QByteArray(R"({"phrases":"nope"})");
    });
    // The first code has spaces around it and the second has none, so a single read shows that
    // both reach the same cache entry.
    EXPECT_TRUE(broken.load(QStringLiteral(" xx-XX ")).result().isEmpty());
    EXPECT_TRUE(broken.load(QStringLiteral("xx-XX")).result().isEmpty());
    EXPECT_EQ(reads, 1) << "a bank that does not load is not read again";
    // The cache is shared by all repositories, not held by this one, so it is cleared again to
    // keep the empty xx-XX bank from reaching other tests.
    PhraseBankRepository::resetCacheForTesting();
}

TEST(PhraseBank, LooksComplete) {
    // A lower-case start or a trailing comma, colon or dash marks a fragment. Closing punctuation
    // isn't required, surrounding spaces are ignored, and a start without case, such as a digit or
    // 今, is accepted.
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"Il pleut,", false}, {"il pleut.", false},
        {"Il pleut.", true},  {"«Bonjour», dit-il.", true},
        {"Attends —", false}, {"今日は雨です", true},
        {"  Oui  ", true},    {"Voilà:", false},
        {"3 pommes.", true},  {"", false},
    };
    for (const auto& c : cases) {
        PhraseEntry e;
        e.text = QString::fromUtf8(c.text);
        EXPECT_EQ(e.looksComplete(), c.complete) << c.text;
    }
}

// The B1 phrases come first and the A2 ones after them, so poolOf(20, 5) has its A2 phrases at p20
// to p24.
PhraseBank poolOf(int b1, int a2) {
    PhraseBank bank{QStringLiteral("fr-FR"), {}};
    for (int i = 0; i < b1 + a2; ++i) {
        PhraseEntry e;
        e.id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        e.text = QStringLiteral("Phrase %1.").arg(i);
        e.level = i < b1 ? QStringLiteral("B1") : QStringLiteral("A2");
        bank.entries << e;
    }
    return bank;
}

// A missing set gives no ids, the same as an empty one. The result is unordered, so tests that
// care about order compare the sets themselves.
QSet<QString> idsOf(const std::optional<SentenceDrillSet>& set) {
    QSet<QString> ids;
    if (set)
        for (const SentenceDrillItem& item : set->items) ids << item.id;
    return ids;
}

TEST(PhraseBank, SetsNarrowOnlyWhileEnoughPhrasesSurvive) {
    const PhraseBank bank = poolOf(20, 5);
    QSet<QString> a2;
    for (int i = 20; i < 25; ++i) a2 << QStringLiteral("p%1").arg(i);
    // Five are asked for and exactly five A2 phrases exist, so the level filter holds and the
    // whole group is drawn whatever the seed.
    EXPECT_EQ(idsOf(bank.buildSet(5, "A2", 7)), a2);
    // Eight A2 phrases do not exist: drawn from all 25, over several seeds some B1 among them.
    QSet<QString> drawn;
    for (int seed = 0; seed < 10; ++seed) {
        const auto set = bank.buildSet(8, "A2", seed);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->items.size(), 8);
        drawn += idsOf(set);
    }
    EXPECT_FALSE((drawn - a2).isEmpty());
    // Asking for no phrases, or drawing from an empty bank, gives no set at all rather than a set
    // without items.
    EXPECT_FALSE(bank.buildSet(0, "B1", 1));
    EXPECT_FALSE(PhraseBank{}.buildSet(5, "B1", 1));
}

TEST(PhraseBank, TheSameSeedGivesTheSameOrder) {
    const PhraseBank bank = poolOf(20, 0);
    // The level filter keeps all twenty phrases, so only the seed can make c differ from a, in its
    // choice or its order.
    const auto a = bank.buildSet(8, "B1", 42), b = bank.buildSet(8, "B1", 42), c = bank.buildSet(8, "B1", 43);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *c);
    for (const SentenceDrillItem& item : a->items) {
        EXPECT_FALSE(item.hasRecordedPrompt()) << "bank phrases are synthesised";
        EXPECT_TRUE(item.analysisTargets.isEmpty());
    }
    SentenceDrillItem recorded;
    recorded.promptAssets = {QStringLiteral("assets/sounds/a.wav")};
    EXPECT_TRUE(recorded.hasRecordedPrompt());
}

TEST(PhraseBank, FocusesCountEveryStatusButSetsOfferOnlyProduction) {
    const PhraseBank bank = bankOf(R"({"phrases":[
        {"id":"a","text":"A.","focus":"ʁ"},{"id":"b","text":"B.","focus":"y","status":"draft"},
        {"id":"c","text":"C.","focus":"y","status":"draft"},{"id":"d","text":"D.","focus":"ʁ"},
        {"id":"e","text":"E.","focus":"ɛ̃"},{"id":"f","text":"F.","focus":"y"}]})");
    // Focuses are listed by how many phrases carry them, drafts included: y has three (b, c, f), ʁ
    // has two and ɛ̃ one.
    EXPECT_EQ(bank.focuses(), (QStringList{"y", "ʁ", "ɛ̃"}));
    // Drafts b and c are left out, and a phrase with no status counts as production. The focus
    // filter holds although one phrase is far fewer than the twelve asked for, unlike the level
    // filter.
    EXPECT_EQ(idsOf(bank.buildSet(12, "B1", 3, {.focus = QStringLiteral("y")})), (QSet<QString>{"f"}));
    EXPECT_EQ(idsOf(bank.buildSet(12, "B1", 3)), (QSet<QString>{"a", "d", "e", "f"}));
    // A focus nobody carries keeps the whole pool.
    EXPECT_EQ(idsOf(bank.buildSet(12, "B1", 3, {.focus = QStringLiteral("θ")})).size(), 4);
}

TEST(PhraseBank, IncompletePhrasesAreLeftOutWhileEnoughCompleteOnesRemain) {
    const PhraseBank bank = bankOf(R"({"phrases":[{"id":"a","text":"Il pleut."},{"id":"b","text":"et puis,"},
        {"id":"c","text":"Oui."}]})");
    // Phrase b starts in lower case and ends with a comma. Two complete phrases are enough for a
    // set of two, but a set of three needs b back.
    EXPECT_EQ(idsOf(bank.buildSet(2, "B1", 1)), (QSet<QString>{"a", "c"}));
    EXPECT_EQ(idsOf(bank.buildSet(3, "B1", 1)).size(), 3);
}

}  // namespace
}  // namespace tarvello::app
