/*
 * Checks how written Mandarin becomes a list of tone targets: which reading each character gets,
 * how its tone changes before its neighbour, and which gap is reported when no tone can be
 * settled. Most cases run a text through toneTargetsFor and flatten the result into short strings,
 * so that a table row can hold input and expectation side by side. The lexicons are small and
 * written in place, while readings they lack come from the shipped dictionary, except in the test
 * that detaches it. The context matching that selects polyphone readings is also tested directly.
 */
#include <gtest/gtest.h>

#include "tone/tone_targets.hpp"
#include "tone_fixture.hpp"

using namespace tarvello::app;
using tone_testing::lexiconWith;

namespace {

// "hanzi pinyin underlying>surface", or the gap's wire name, per item.
QStringList describe(const ToneTargetResult& result) {
    QStringList out;
    for (const ToneTargetItem& item : result.items) {
        if (item.target) {
            out.append(item.target->hanzi + QLatin1Char(' ') + item.target->pinyin + QLatin1Char(' ') +
                       QString::number(item.target->underlyingTone) + QLatin1Char('>') +
                       QString::number(item.target->surfaceTone));
        } else {
            // Relies on an item without a target carrying a gap, since the optional is
            // dereferenced unchecked.
            out.append(toWire(*item.gap));
        }
    }
    return out;
}

// Surface tones only, "-" for a syllable without one.
QString surfaceTones(const QString& text, const MandarinLexicon& lexicon) {
    QString out;
    for (const ToneTargetItem& item : toneTargetsFor(text, lexicon).items) {
        out += item.target ? QString::number(item.target->surfaceTone) : QStringLiteral("-");
    }
    return out;
}

const MandarinLexicon& curated() {
    // Built once, on first use, and shared by the tests that call it; it is const, so no test can
    // change what another one sees.
    static const MandarinLexicon lexicon = lexiconWith(
        R"({"一": {"pinyin": "yi", "tone": 1}, "不": {"pinyin": "bu", "tone": 4}, "吗": {"pinyin": "ma", "tone": 0},
            "个": {"pinyin": "ge", "tone": 4}, "是": {"pinyin": "shi", "tone": 4}, "天": {"pinyin": "tian", "tone": 1}})",
        R"("reduplication_neutral": ["妈", "姐", "谢"])");
    return lexicon;
}

}  // namespace

TEST(ToneTargets, ReadsEverySyllableWithOffsetsAndProvenance) {
    const ToneTargetResult result = toneTargetsFor(QStringLiteral("你好吗？OK"), curated());
    // 你 rises because 好 after it is also a third tone, while 好 keeps its 3 before the neutral 吗.
    // The full-width question mark gives no item, and the Latin run gives one without making the
    // result incomplete.
    EXPECT_EQ(describe(result), (QStringList{"你 ni 3>2", "好 hao 3>3", "吗 ma 0>0", "foreign_run"}));
    EXPECT_TRUE(result.complete());
    const QList<ToneTarget> targets = result.targets();
    ASSERT_EQ(targets.size(), 3);
    EXPECT_EQ(targets[0].sourceStart, 0);
    // Offsets are half-open: 吗 is the character at index 2, so its end is 3.
    EXPECT_EQ(targets[2].sourceEnd, 3);
    EXPECT_EQ(targets[0].provider, QStringLiteral("unihan"));
    EXPECT_DOUBLE_EQ(targets[0].confidence, kPackageConfidence);           // 你 has one reading
    EXPECT_DOUBLE_EQ(targets[1].confidence, kPackagePolyphoneConfidence);  // 好 has several
    EXPECT_EQ(targets[2].provider, QStringLiteral("test"));
    EXPECT_EQ(targets[2].providerVersion, QStringLiteral("t1"));
    EXPECT_DOUBLE_EQ(targets[2].confidence, kCuratedConfidence);
    // The Latin run keeps its place, a text of punctuation gives nothing.
    EXPECT_EQ(result.items[3].token.text, QStringLiteral("OK"));
    const ToneTargetResult marks = toneTargetsFor(QStringLiteral("，。!?"), curated());
    // No items and yet complete, so a caller that needs at least one syllable has to test for
    // emptiness as well, as analyzeTones does.
    EXPECT_TRUE(marks.items.isEmpty());
    EXPECT_TRUE(marks.complete());
}

TEST(ToneTargets, YiAndBuBeforeEachToneClass) {
    struct Case {
        const char* text;
        const char* tones;
    };
    // Each digit in tones is the surface tone of one syllable. 一 gives 2 before a fourth tone and
    // 4 before tones 1, 2 and 3, but stays 1 at the end, before punctuation and before a neutral
    // tone. The ordinal 第一, the month 一月 and the digit run 一二三 keep the 1 as well: 一月 is 14
    // although 月 has the fourth tone that turns 一个 into 24. 不 changes only before another fourth
    // tone.
    const Case cases[] = {
        {"一个", "24"}, {"一天", "41"}, {"一年", "42"}, {"一起", "43"},  // before 4, 1, 2, 3
        {"一", "1"},    {"一，", "1"},  {"一吗", "10"},                  // end, boundary, neutral
        {"第一", "41"}, {"十一", "21"}, {"一月", "14"}, {"一二三", "141"}, {"不是", "24"}, {"不好", "43"},
        {"不来", "42"}, {"不吃", "41"}, {"不", "4"},    {"不吗", "40"},    {"不。", "4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surfaceTones(QString::fromUtf8(c.text), curated()), QString::fromUtf8(c.tones)) << c.text;
    }
}

TEST(ToneTargets, ThirdToneChainsAndNeutralRepetitions) {
    struct Case {
        const char* text;
        const char* tones;
    };
    // The next syllable counts with its underlying tone, not its changed one: in 我很好 the 我 rises
    // although 很 itself surfaces as 2, which gives 223. A comma breaks the chain, so both
    // syllables of 好，好 stay 3.
    const Case cases[] = {
        {"你好", "23"},    {"我很好", "223"}, {"你很好吗", "2230"},
        {"好，好", "33"},  {"好 好", "23"},  // a space is no boundary
        {"妈妈", "10"},    {"姐姐", "30"},   // the third tone ignores a neutralised repetition
        {"谢谢你", "403"}, {"你你", "23"},   // 你 is not in the reduplication set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(surfaceTones(QString::fromUtf8(c.text), curated()), QString::fromUtf8(c.tones)) << c.text;
    }
}

TEST(ToneTargets, UnknownNextSyllableLeavesSandhiUndecided) {
    // U+2A6D6 has no Mandarin reading in Unihan.
    const QString unknown = QString::fromUcs4(U"\U0002A6D6");
    // 好, 一 and 不 each have a known reading, but their surface tone depends on a neighbour whose
    // tone is unknown. The expected result is a gap for both syllables, not a guess at the
    // unchanged tone.
    for (const QString& text :
         {QStringLiteral("好") + unknown, QStringLiteral("一") + unknown, QStringLiteral("不") + unknown}) {
        const ToneTargetResult result = toneTargetsFor(text, curated());
        EXPECT_EQ(describe(result), (QStringList{"ambiguous_sandhi", "unknown_character"}))
            << text.toStdString();
        EXPECT_FALSE(result.complete());
        // The rare character lies outside the basic plane and takes two UTF-16 units, so the token
        // that starts at 1 ends at 3. Offsets count QString units, not characters.
        EXPECT_EQ(result.items[1].token.end, 3);
    }
    // A foreign run after a third tone counts as an unknown next tone too.
    EXPECT_EQ(describe(toneTargetsFor(QStringLiteral("好OK"), curated())),
              (QStringList{"ambiguous_sandhi", "foreign_run"}));
}

TEST(ToneTargets, PolyphonesFromTheLexicon) {
    // 银 has a plain entry, while the four polyphones are chosen by the word around them. Only 长
    // also has a default.
    const MandarinLexicon lexicon = lexiconWith(R"({"银": {"pinyin": "yin", "tone": 2}})", R"("polyphones": {
        "行": {"contexts": {"银行": {"pinyin": "hang", "tone": 2}, "行人": {"pinyin": "xing", "tone": 2}}},
        "长": {"contexts": {"长大": {"pinyin": "zhang", "tone": 3}}, "default": {"pinyin": "chang", "tone": 2}},
        "着": {"contexts": {"着急": {"pinyin": "zhao", "tone": 2}}},
        "乾": {"contexts": {"乾杯": {"pinyin": "gan", "tone": 1}}}})");
    struct Case {
        const char* text;
        QStringList items;
    };
    // Items show the character as it was written, even where the lookup used a folded form: 銀
    // stays 銀 with the reading of 银. In 大长 no context applies, and the dictionary's zhang is
    // expected ahead of the curated default chang, so the default does not override an attached
    // dictionary.
    const Case cases[] = {
        {"银行", {"银 yin 2>2", "行 hang 2>2"}},
        {"去銀行", {"去 qu 4>4", "銀 yin 2>2", "行 hang 2>2"}},  // traditional text is folded for lookups
        {"行人", {"行 xing 2>2", "人 ren 2>2"}},
        {"银 行", {"银 yin 2>2", "行 xing 2>2"}},  // the context must be written as one
        {"长大", {"长 zhang 3>3", "大 da 4>4"}},
        {"大长", {"大 da 4>4", "长 zhang 3>3"}},  // 长大 occurs but does not cover 长
        {"著急", {"著 zhao 2>2", "急 ji 2>2"}},   // 著 is looked up as 着
        {"乾杯", {"乾 gan 1>1", "杯 bei 1>1"}},   // a character Unihan keeps as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(toneTargetsFor(QString::fromUtf8(c.text), lexicon)), c.items) << c.text;
    }
    // A reading picked by context carries the lexicon's own provider and full curated confidence.
    // The same character alone falls back to the dictionary and gets the lower polyphone value.
    const ToneTarget contextual = toneTargetsFor(QStringLiteral("银行"), lexicon).targets()[1];
    EXPECT_EQ(contextual.provider, QStringLiteral("test"));
    EXPECT_DOUBLE_EQ(contextual.confidence, kCuratedConfidence);
    const ToneTarget fromDictionary = toneTargetsFor(QStringLiteral("行"), lexicon).targets()[0];
    EXPECT_DOUBLE_EQ(fromDictionary.confidence, kPackagePolyphoneConfidence);
}

TEST(ToneTargets, WithoutDictionaryOnlyCuratedReadingsCount) {
    const MandarinLexicon lexicon = lexiconWith(R"({"你": {"pinyin": "ni", "tone": 3}})", R"("polyphones": {
        "行": {"contexts": {"银行": {"pinyin": "hang", "tone": 2}}},
        "长": {"contexts": {}, "default": {"pinyin": "chang", "tone": 2}}})",
                                                false);
    // Four outcomes in one text: a plain entry, a polyphone that falls back to its default, a
    // polyphone with neither a matching context nor a default, and a character with no reading at
    // all. 你 stays 3 because the 长 after it is second tone here.
    EXPECT_EQ(describe(toneTargetsFor(QStringLiteral("你长行好"), lexicon)),
              (QStringList{"你 ni 3>3", "长 chang 2>2", "ambiguous_polyphone", "unknown_character"}));
}

TEST(ToneTargets, ContextsMustCoverTheToken) {
    const QString text = QStringLiteral("大长长大");
    // The four characters become tokens 0 to 3, with 长 at both 1 and 2, so a context can occur in
    // the text without touching the token being asked about.
    const auto tokens = tarvello::mandarin::tokenizeMandarin(text);
    // 长大 occurs only at 2 to 3. It therefore applies to the second 长 and to the last 大, but not to
    // the first 长.
    EXPECT_FALSE(contextMatches(text, tokens[1], QStringLiteral("长大")));
    EXPECT_TRUE(contextMatches(text, tokens[2], QStringLiteral("长大")));
    EXPECT_TRUE(contextMatches(text, tokens[3], QStringLiteral("长大")));
    // A context may also end on the token's right or start to its left: 大长长 covers 0 to 2, with
    // token 1 in the middle.
    EXPECT_TRUE(contextMatches(text, tokens[1], QStringLiteral("大长长")));
    EXPECT_FALSE(contextMatches(text, tokens[0], QStringLiteral("长")));
    EXPECT_FALSE(contextMatches(text, tokens[0], QString()));
    EXPECT_FALSE(contextMatches(text, tokens[3], QStringLiteral("长大x")));  // would run past the end
}
