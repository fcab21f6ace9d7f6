/*
 * Checks the choice of reading aid by language, the tokens of both providers, and the scope that
 * feeds the views. The provider tests inject small dictionaries through source functions, so they
 * don't depend on loaded data, and compare tokens by their printed form. The last test loads the
 * shipped registry and scripts and drives one scope through switching on and changing its language
 * and words.
 */
#include <gtest/gtest.h>

#include "data/prosody/scripts/bundled_script.hpp"
#include "data/tests/registry_fixture.hpp"
#include "reading_aid/reading_aid.hpp"
#include "tarvello_mandarin_readings/han_script.hpp"
#include "tone/tests/tone_fixture.hpp"

using namespace tarvello::app;
using tone_testing::englishTexts;

namespace {

// The printed form shows text, reading and the sandhi star but not the note, so notes need
// expectations of their own.
QStringList describe(const ReadingAidTokens& tokens) {
    QStringList out;
    for (const ReadingAidToken& token : tokens) out.append(token.toString());
    return out;
}

// Built once and shared by the tests. The added entry gives 吗 tone 0, the neutral tone, which is
// why it is expected as "ma" without a mark.
std::shared_ptr<const MandarinLexicon> testLexicon() {
    static const auto lexicon = std::make_shared<const MandarinLexicon>(
        tone_testing::lexiconWith(R"({"吗": {"pinyin": "ma", "tone": 0}})"));
    return lexicon;
}

// A null lexicon is allowed: the source is then a function that returns null, not an empty
// function, so the provider does not fall back to the real lexicon.
MandarinPinyinReadingAid pinyinWith(std::shared_ptr<const MandarinLexicon> lexicon) {
    return MandarinPinyinReadingAid([lexicon] { return lexicon; });
}

// The function shares ownership of the map, which therefore lives as long as the provider that is
// returned.
JapaneseFuriganaReadingAid furiganaWith(JapaneseReadingMap map) {
    auto shared = std::make_shared<const JapaneseReadingMap>(std::move(map));
    return JapaneseFuriganaReadingAid([shared] { return shared; });
}

}  // namespace

TEST(ReadingAid, ProvidersByLanguage) {
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral("zh-CN"))->id(), QStringLiteral("mandarin.pinyin"));
    // Blanks around a code and a region suffix must not hide the language.
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral(" ja-JP "))->id(), QStringLiteral("japanese.furigana"));
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral("ja"))->id(), QStringLiteral("japanese.furigana"));
    // Cantonese, "yue", gets no pinyin although it is a Chinese language, and blank codes count as
    // no language.
    for (const char* code : {"fr-FR", "", "   ", "yue"})
        EXPECT_EQ(ReadingAid::providerFor(QString::fromUtf8(code)), nullptr) << code;
    EXPECT_EQ(ReadingAid::providerFor(std::nullopt), nullptr);
    EXPECT_TRUE(ReadingAid::isSupported(QStringLiteral("cmn")));
    EXPECT_FALSE(ReadingAid::isSupported(QStringLiteral("de")));
    const InterfaceTexts texts = englishTexts();
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral("zh"))->label(texts), QStringLiteral("Pinyin"));
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral("ja"))->label(texts), QStringLiteral("Furigana"));
}

TEST(PinyinReadingAid, WordsGetToneMarkedPinyinWithSandhiFlags) {
    const MandarinPinyinReadingAid aid = pinyinWith(testLexicon());
    const QList<ReadingAidTokens> words = aid.tokenizeWords({"你好", "吗？", "Wi-Fi", "", "不是"});
    ASSERT_EQ(words.size(), 5);
    // Two third tones in a row: the first is spoken rising, so 你 is ní with a star while 好 keeps
    // its dictionary tone.
    EXPECT_EQ(describe(words[0]), (QStringList{"ReadingAidToken(你 → ní *)", "ReadingAidToken(好 → hǎo)"}));
    EXPECT_EQ(describe(words[1]), (QStringList{"ReadingAidToken(吗 → ma)", "ReadingAidToken(？ → —)"}));
    // A Latin word gets plain tokens only; the hyphen between its runs is carried as a gap.
    EXPECT_EQ(describe(words[2]),
              (QStringList{"ReadingAidToken(Wi → —)", "ReadingAidToken(- → —)", "ReadingAidToken(Fi → —)"}));
    // A Latin word after a Chinese one must land in its own list, at index 1.
    EXPECT_EQ(describe(aid.tokenizeWords({"你", "hello"}).value(1)),
              QStringList{"ReadingAidToken(hello → —)"});
    // An empty word yields no tokens but keeps its place, so the words after it stay aligned.
    EXPECT_TRUE(words[3].isEmpty());
    // 不 has tone 4 in the dictionary and turns to tone 2 before another fourth tone such as 是.
    EXPECT_EQ(describe(words[4]), (QStringList{"ReadingAidToken(不 → bú *)", "ReadingAidToken(是 → shì)"}));
    ASSERT_TRUE(words[0][0].note);
    // The note names the underlying tone first and the surface tone second, here 3 and 2. 好 below
    // has no note because its tone does not change.
    EXPECT_EQ(words[0][0].note(englishTexts()), QStringLiteral("Dictionary: 3 · Here: rising"));
    EXPECT_FALSE(words[0][1].note);
    EXPECT_TRUE(aid.tokenizeWords({}).isEmpty());
}

TEST(PinyinReadingAid, SegmentsATextKeepingEveryCharacter) {
    const MandarinPinyinReadingAid aid = pinyinWith(testLexicon());
    const ReadingAidTokens tokens = aid.segment(QStringLiteral(" 你好，OK 吗！"));
    // Blanks come out as plain tokens of their own, one in front of 你 and one between OK and 吗,
    // which prints as two blanks before the arrow.
    EXPECT_EQ(describe(tokens),
              (QStringList{"ReadingAidToken(  → —)", "ReadingAidToken(你 → ní *)",
                           "ReadingAidToken(好 → hǎo)", "ReadingAidToken(， → —)", "ReadingAidToken(OK → —)",
                           "ReadingAidToken(  → —)", "ReadingAidToken(吗 → ma)", "ReadingAidToken(！ → —)"}));
    QString joined;
    for (const ReadingAidToken& token : tokens) joined += token.text;
    EXPECT_EQ(joined, QStringLiteral(" 你好，OK 吗！"));
    EXPECT_TRUE(aid.segment(QString()).isEmpty());
}

TEST(PinyinReadingAid, PlainTokensUntilTheLexiconIsLoaded) {
    const MandarinPinyinReadingAid aid = pinyinWith(nullptr);
    // Without a lexicon a word stays one plain token and is not cut into characters; the empty
    // word still gives an empty list.
    EXPECT_EQ(describe(aid.tokenizeWords({"你好", ""}).value(0)), QStringList{"ReadingAidToken(你好 → —)"});
    EXPECT_TRUE(aid.tokenizeWords({"你好", ""}).value(1).isEmpty());
    EXPECT_EQ(describe(aid.segment(QStringLiteral("你好"))), QStringList{"ReadingAidToken(你好 → —)"});
}

// The map mixes usable entries with ones that must be ignored: です and 語 read as themselves, and すし
// has no kanji.
TEST(FuriganaReadingAid, LongestKanjiEntriesWin) {
    const JapaneseFuriganaReadingAid aid = furiganaWith({{"日本", "にほん"},
                                                         {"本", "ほん"},
                                                         {"です", "です"},
                                                         {"すし", "すし"},
                                                         {"寿司", "すし"},
                                                         {"語", "語"}});
    // 日本 wins over the shorter 本. 語 is skipped as its own reading, so it joins the kana after it
    // in a single plain token.
    EXPECT_EQ(describe(aid.segment(QStringLiteral("日本語です"))),
              (QStringList{"ReadingAidToken(日本 → にほん)", "ReadingAidToken(語です → —)"}));
    EXPECT_EQ(describe(aid.segment(QStringLiteral("すしと寿司"))),
              (QStringList{"ReadingAidToken(すしと → —)", "ReadingAidToken(寿司 → すし)"}));
    EXPECT_EQ(describe(aid.segment(QStringLiteral("ひらがな"))),
              QStringList{"ReadingAidToken(ひらがな → —)"});
    const QList<ReadingAidTokens> words = aid.tokenizeWords({"本", "", "です"});
    EXPECT_EQ(describe(words[0]), QStringList{"ReadingAidToken(本 → ほん)"});
    EXPECT_TRUE(words[1].isEmpty());
    EXPECT_EQ(describe(words[2]), QStringList{"ReadingAidToken(です → —)"});
    // An empty map and, below, a source that returns null both leave the whole text as one plain
    // token.
    EXPECT_EQ(describe(furiganaWith({}).segment(QStringLiteral("日本"))),
              QStringList{"ReadingAidToken(日本 → —)"});
    EXPECT_EQ(describe(JapaneseFuriganaReadingAid([] { return nullptr; }).segment(QStringLiteral("日本"))),
              QStringList{"ReadingAidToken(日本 → —)"});
}

// The shipped practice texts with the shipped data, through the scope the views use.
TEST(ReadingAidScope, ShowsTheShippedPracticeTextsOnceTheirDataIsLoaded) {
    // Has to come first, since the scripts and the dictionaries used below are part of the shipped
    // data.
    testsupport::loadBundledRegistry();
    const QList<BundledScript> chinese = ScriptRepository::loadForLanguage(QStringLiteral("zh-CN")).result();
    ASSERT_FALSE(chinese.isEmpty());
    const Script& text = chinese.front().script;

    ReadingAidScope scope;
    int updates = 0;
    const Subscription counting = scope.listen([&](const auto&) { ++updates; });
    // Switched off before the language is set, so that setLanguage does not start a load and the
    // empty list can be checked.
    scope.setEnabled(false);
    scope.setLanguage(QStringLiteral("zh-CN"));
    scope.setWords(text.words);
    EXPECT_TRUE(scope.tokens().isEmpty());  // switched off

    scope.setEnabled(true);  // loads the lexicon; the scope tokenizes again
    // A reference into the scope, not a copy. It is read only before the next setLanguage, which
    // replaces the list.
    const QList<ReadingAidTokens>& words = scope.tokens();
    ASSERT_EQ(words.size(), text.words.size());
    int withPinyin = 0;
    QString rebuilt;
    for (const ReadingAidTokens& word : words) {
        for (const ReadingAidToken& token : word) {
            rebuilt += token.text;
            if (!token.reading.isEmpty()) ++withPinyin;
        }
    }
    // Compared with the words joined without blanks: the blanks put between words for the analysis
    // must not turn up in any token.
    EXPECT_EQ(rebuilt, text.words.join(QString()));
    int han = 0;
    for (char32_t c : text.text.toUcs4()) han += tarvello::mandarin::isHanRune(c) ? 1 : 0;
    // Each Han character of the text must have a token of its own with a reading; a missing one or
    // two in one token would break the equality.
    EXPECT_EQ(withPinyin, han);
    // Only a lower bound, as the list can be published both by setEnabled and by the arrival of
    // the lexicon.
    EXPECT_GE(updates, 1);

    // The Japanese script's kanji get readings from the shipped dictionary.
    const QList<BundledScript> japanese = ScriptRepository::loadForLanguage(QStringLiteral("ja-JP")).result();
    ASSERT_FALSE(japanese.isEmpty());
    scope.setLanguage(QStringLiteral("ja-JP"));
    scope.setWords(japanese.front().script.words);
    // Counts tokens with a reading, not kana characters. The sandhi flag belongs to tones and must
    // stay off here.
    int kana = 0;
    for (const ReadingAidTokens& word : scope.tokens()) {
        for (const ReadingAidToken& token : word) {
            if (!token.reading.isEmpty()) ++kana;
            EXPECT_FALSE(token.sandhi);
        }
    }
    EXPECT_GT(kana, 0);
    // The words are still set, but a language without a provider clears the list.
    scope.setLanguage(QStringLiteral("fr-FR"));
    EXPECT_TRUE(scope.tokens().isEmpty());
}
