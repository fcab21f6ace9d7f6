#include <gtest/gtest.h>

#include <QSet>

#include "services/exercises/stress_bank.hpp"

namespace tarvello::app {
namespace stress_bank_test {

QByteArray bankOf(const QString& entries, const QString& top = {}) {
    return (QStringLiteral("{") + top + QStringLiteral("\"entries\": [") + entries + QStringLiteral("]}"))
        .toUtf8();
}

struct EntryCase {
    const char* name;
    const char* entry;
    bool kept;
};

TEST(StressBank, EntryRules) {
    const EntryCase cases[] = {
        {"plain", R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1})", true},
        {"status with blanks",
         R"({"status":" reviewed ","word":"banana","syllables":["ba","na","na"],"stress":1})", true},
        {"draft", R"({"status":"draft","word":"banana","syllables":["ba","na","na"],"stress":1})", false},
        {"no status", R"({"word":"banana","syllables":["ba","na","na"],"stress":1})", false},
        {"case differs", R"({"status":"reviewed","word":"Record","syllables":["re","cord"],"stress":0})",
         false},
        {"one syllable", R"({"status":"reviewed","word":"banana","syllables":["banana"],"stress":0})", false},
        {"empty syllable", R"({"status":"reviewed","word":"banana","syllables":["ba","","nana"],"stress":0})",
         false},
        {"syllable not text", R"({"status":"reviewed","word":"banana","syllables":["ba",1,"na"],"stress":0})",
         false},
        {"stress past the end",
         R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":3})", false},
        {"negative stress",
         R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":-1})", false},
        {"fractional stress",
         R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":2.9})", true},
        {"no stress", R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"]})", false},
        {"blank word", R"({"status":"reviewed","word":"  ","syllables":["ba","na"],"stress":0})", false},
        {"syllable without a vowel",
         R"({"status":"reviewed","word":"strengths","syllables":["stren","gths"],"stress":0})", false},
        {"nuclei spread wrongly",
         R"({"status":"reviewed","word":"banan","syllables":["bana","n"],"stress":0})", false},
        {"homograph without pos or context",
         R"({"status":"reviewed","word":"record","syllables":["re","cord"],"stress":0,"homograph":true})",
         false},
        {"homograph with pos",
         R"({"status":"reviewed","word":"record","syllables":["re","cord"],"stress":0,"homograph":true,"pos":"noun"})",
         true},
        {"not an object", R"("banana")", false},
    };
    for (const EntryCase& c : cases) {
        const StressBank bank = parseStressBank(bankOf(QString::fromUtf8(c.entry)), "en-US");
        EXPECT_EQ(bank.words.size(), c.kept ? 1 : 0) << c.name;
    }
}

TEST(StressBank, ReadsTheFieldsAndTheKey) {
    const StressBank bank = parseStressBank(
        bankOf(
            R"({"status":"reviewed","word":" record ","syllables":["re","cord"],"stress":1.5,"homograph":true,
                   "pos":" verb ","context":"to record a song","ttsSafe":true,"source":"list"},
                  {"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1,"ttsSafe":1,
                   "homograph":"yes"})",
            R"("language":" de-DE ",)"),
        "en-US");
    EXPECT_EQ(bank.language, "de-DE");
    ASSERT_EQ(bank.words.size(), 2);
    const StressWord& record = bank.words[0];
    EXPECT_EQ(record.word, "record");
    EXPECT_EQ(record.stress, 1);
    EXPECT_EQ(record.pos, "verb");
    EXPECT_EQ(record.context, "to record a song");
    EXPECT_TRUE(record.ttsSafe);
    EXPECT_EQ(record.key(), "record#1");
    // Only an exact true counts.
    EXPECT_FALSE(bank.words[1].ttsSafe);
    EXPECT_FALSE(bank.words[1].homograph);
    EXPECT_EQ(bank.words[1].key(), "banana");
    EXPECT_EQ(parseStressBank(bankOf(QString()), "it-IT").language, "it-IT");
}

TEST(StressBank, AWrongTypeAnywhereEmptiesTheBank) {
    const QString good = R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1}, )";
    const char* wrong[] = {
        R"({"status":1,"word":"banana","syllables":["ba","na","na"],"stress":1})",
        R"({"status":"draft","word":7,"syllables":["ba","na","na"],"stress":1})",
        R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":"1"})",
        R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1,"pos":1})",
        R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1,"context":[]})",
        R"({"status":"reviewed","word":"banana","syllables":["ba","na","na"],"stress":1,"source":false})",
    };
    for (const char* entry : wrong)
        EXPECT_EQ(parseStressBank(bankOf(good + QString::fromUtf8(entry)), "en-US"), StressBank{}) << entry;
    EXPECT_EQ(parseStressBank(bankOf(good.chopped(2), R"("language":5,)"), "en-US"), StressBank{});
    EXPECT_EQ(parseStressBank("{\"entries\": [", "en-US"), StressBank{});
    EXPECT_EQ(parseStressBank("{\"entries\": {}}", "en-US"), StressBank{});
    EXPECT_EQ(parseStressBank("[]", "en-US"), StressBank{});
}

TEST(StressBank, HomographGroupsStayOnlyWhenContextsTellThemApart) {
    const auto record = [](const char* pos, const char* context, int stress) {
        return QStringLiteral(
                   R"({"status":"reviewed","word":"record","syllables":["re","cord"],"homograph":true,)"
                   R"("stress":%1,"pos":"%2","context":"%3"})")
            .arg(stress)
            .arg(QString::fromUtf8(pos), QString::fromUtf8(context));
    };
    struct Case {
        const char* name;
        QString entries;
        QStringList keys;
    };
    const Case cases[] = {
        {"different pos, no context",
         record("noun", "", 0) + "," + record("verb", "", 1),
         {"record#0", "record#1"}},
        {"same pos, no context", record("noun", "", 0) + "," + record("noun", "", 1), {}},
        {"same pos, one context", record("noun", "a record", 0) + "," + record("noun", "", 1), {}},
        {"same pos, same context", record("noun", "a record", 0) + "," + record("noun", "a record", 1), {}},
        {"same pos, distinct contexts",
         record("noun", "a record", 0) + "," + record("noun", "on record", 1),
         {"record#0", "record#1"}},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const StressWord& w : parseStressBank(bankOf(c.entries), "en-US").words) keys.append(w.key());
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

StressBank speakableBank(int words) {
    StressBank bank{"en-US", {}};
    for (int i = 0; i < words; ++i) {
        // Two to four syllables, so the sort by length has work to do.
        StressWord w;
        const int n = 2 + i % 3;
        for (int s = 0; s < n; ++s)
            w.syllables.append(s == 0 ? QStringLiteral("w%1a").arg(i) : QStringLiteral("ba"));
        w.word = w.syllables.join(QString());
        w.ttsSafe = true;
        bank.words.append(w);
    }
    return bank;
}

QStringList wordsOf(const StressSet& set, StressRoundKind kind) {
    QStringList out;
    for (const StressRound& r : set.rounds)
        if (r.kind == kind) out.append(r.word.key());
    return out;
}

TEST(StressSet, CountOneGivesOneSayRound) {
    const StressSet set = buildStressSet(speakableBank(6), 1, {}, 20261219);
    ASSERT_EQ(set.rounds.size(), 1);
    EXPECT_EQ(set.rounds[0].kind, StressRoundKind::say);
    EXPECT_TRUE(set.rounds[0].id.endsWith("-0-say")) << set.rounds[0].id.toStdString();
    EXPECT_TRUE(buildStressSet(speakableBank(6), 0, {}, 1).isEmpty());
    EXPECT_TRUE(buildStressSet(StressBank{}, 10, {}, 1).isEmpty());
}

TEST(StressSet, NewSpeakableWordsListenFirstThenSayShuffled) {
    const StressSet set = buildStressSet(speakableBank(12), 10, {}, 20261219);
    ASSERT_EQ(set.rounds.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.rounds[i].kind, i < 5 ? StressRoundKind::listen : StressRoundKind::say);
    const QStringList listen = wordsOf(set, StressRoundKind::listen),
                      say = wordsOf(set, StressRoundKind::say);
    EXPECT_EQ(QSet<QString>(listen.begin(), listen.end()), QSet<QString>(say.begin(), say.end()));
    // Listen rounds keep the sorted order: longest words first.
    for (int i = 1; i < 5; ++i)
        EXPECT_LE(set.rounds[i].word.syllables.size(), set.rounds[i - 1].word.syllables.size());
    EXPECT_EQ(set.rounds[0].word.syllables.size(), 4);
    // Same seed, bank and progress: the same set; another day: another order.
    EXPECT_EQ(buildStressSet(speakableBank(12), 10, {}, 20261219).rounds, set.rounds);
    bool differs = false;
    for (std::int64_t day = 20261220; day < 20261230 && !differs; ++day)
        differs = buildStressSet(speakableBank(12), 10, {}, day).rounds != set.rounds;
    EXPECT_TRUE(differs);
}

TEST(StressSet, WithNoNewWordTheSayRoundsKeepTheSortedOrder) {
    const StressBank bank = speakableBank(8);
    StressProgressMap progress;
    for (const StressWord& w : bank.words) {
        StressWordProgress p = StressWordProgress::fresh(w.key());
        p.stage = StressWordStage::retired;
        progress[w.key()] = p;
    }
    const StressSet set = buildStressSet(bank, 10, progress, 20261219);
    ASSERT_EQ(set.rounds.size(), 8);
    qsizetype previous = 99;
    for (int i = 0; i < set.rounds.size(); ++i) {
        EXPECT_EQ(set.rounds[i].kind, StressRoundKind::say);
        EXPECT_TRUE(set.rounds[i].id.endsWith(QStringLiteral("-%1-say").arg(i)))
            << set.rounds[i].id.toStdString();
        EXPECT_LE(set.rounds[i].word.syllables.size(), previous);
        previous = set.rounds[i].word.syllables.size();
    }
}

TEST(StressSet, PractisedWordsComeAfterNewOnesAndGetNoListenRound) {
    const StressBank bank = speakableBank(4);
    StressProgressMap progress;
    StressWordProgress retired = StressWordProgress::fresh(bank.words[2].key());
    retired.stage = StressWordStage::retired;
    progress[retired.unit] = retired;
    const StressSet set = buildStressSet(bank, 10, progress, 5);
    EXPECT_FALSE(wordsOf(set, StressRoundKind::listen).contains(retired.unit));
    EXPECT_EQ(set.rounds.size(), 7);
    // The retired word is the last in the sorted order: its say round's position is 3.
    for (const StressRound& r : set.rounds)
        if (r.word.key() == retired.unit) {
            EXPECT_TRUE(r.id.endsWith("-3-say"));
        }
}

}  // namespace stress_bank_test
}  // namespace tarvello::app
