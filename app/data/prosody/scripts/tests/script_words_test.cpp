#include <gtest/gtest.h>

#include <stdexcept>

#include "data/prosody/scripts/bundled_script.hpp"
#include "data/prosody/scripts/script.hpp"
#include "data/prosody/scripts/script_words.hpp"

namespace tarvello::app {
namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST(ScriptWords, TokensSplitAtSpacesAndDashesAndGiveEachHanCharacterItsOwn) {
    const std::vector<std::pair<const char*, QStringList>> cases{
        {"Hello, world", {"Hello,", "world"}},
        {"state-of-the-art", {"state", "of", "the", "art"}},
        {"a \u2014 b", {"a", "b"}},
        {"well\u2010known", {"well", "known"}},
        {"中文，好", {"中", "文，", "好"}},
        {"中 。x", {"中。", "x"}},  // punctuation after a space still joins the Han character
        {"我说\"hi\"", {"我", "说\"", "hi\""}},
        {"ab中c", {"ab", "中", "c"}},
        {"  ", {}},
        // Punctuation set apart by a space is no word: it stays with its word as written.
        {"Pardon ? Oui !", {"Pardon ?", "Oui !"}},
        {"« Oui », dit-il", {"« Oui »,", "dit", "il"}},
        {"¿ Qué tal ?", {"¿ Qué", "tal ?"}},
        {"? Oui", {"? Oui"}},
        {" ? ", {}},
        {"de 16 h", {"de", "16", "h"}},
    };
    for (const auto& [text, tokens] : cases) {
        QStringList expected;
        for (const QString& t : tokens) expected << t;
        EXPECT_EQ(scriptWordTokens(utf8(text)), expected) << text;
    }
    // The French reading passage: sixteen words, its two spaced question marks none.
    const QString passage =
        utf8("Tu es libre jeudi soir ? On pourrait aller au cinéma, ou préfères-tu dîner en ville ?");
    const Script script("fr.rendez_vous", passage, "t");
    EXPECT_EQ(script.words.size(), 16);  // "préfères-tu" is two
    EXPECT_EQ(script.wordCount(), 16) << "the card counts what the reader counts";
}

TEST(ScriptWords, NormalisationFoldsCasePunctuationSpellingAndHanForms) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Œuvre!", "oeuvre"},
        {"Ёлка", "елка"},
        {"...", ""},
        {"Ş\u021Bi", "şţi"},
        {"Don't", "dont"},
        {"說話", "说话"},
        {"𠀋!", "𠀋"},  // a Han character outside the BMP survives
        {"\u0623\u0640\u0644", "\u0627\u0644"},
        {"Año 2024", "año2024"},
    };
    for (const auto& [word, normal] : cases) EXPECT_EQ(normalizeScriptWord(utf8(word)), utf8(normal)) << word;
    EXPECT_EQ(foldOrthographicVariants(utf8("Ёлка")), utf8("Ёлка"));  // case stays
}

TEST(ScriptWords, LowerCaseFollowsTheLanguage) {
    struct Case {
        const char* text;
        const char* language;
        const char* lower;
    };
    const Case cases[] = {
        {"ISTANBUL İzmir", "tr-TR", "ıstanbul izmir"},
        {"ISTANBUL", "en-US", "istanbul"},
        {"RÉFÉRÉ", "nl-NL", "référé"},
        {"ЁЛКА", "ru", "ёлка"},
        {"ΟΔΟΣ", "", "οδος"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lowerCaseIn(QString::fromUtf8(c.text), QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.lower))
            << c.text << " " << c.language;
    // Combining marks are part of the word: Devanagari vowel signs and a decomposed accent stay.
    EXPECT_EQ(normalizeScriptWord(QStringLiteral("नमस्ते!")), QStringLiteral("नमस्ते"));
    EXPECT_NE(normalizeScriptWord(QStringLiteral("कम")), normalizeScriptWord(QStringLiteral("काम")));
    EXPECT_EQ(normalizeScriptWord(QString::fromUtf8("Re\u0301fe\u0301re\u0301")),
              QString::fromUtf8("re\u0301fe\u0301re\u0301"));
}

TEST(ScriptWords, ReadingUnitsCountSpacedWordsAndUnspacedCharacters) {
    const std::vector<std::pair<const char*, int>> cases{
        {"  one two  three ", 3},
        {"日本語です", 5},
        {"I like 寿司 very much", 6},
        {"?!", 0},
        {"state-of-the-art — well", 5},
        {"寿司?!", 2},
        {"", 0},
        {"カタカナ and ひらがな", 9},
    };
    for (const auto& [text, units] : cases) EXPECT_EQ(countReadingUnits(utf8(text)), units) << text;

    QStringList words;
    for (int i = 0; i < 165; ++i) words << QStringLiteral("w");
    const std::vector<std::pair<QString, int>> seconds{
        {words.join(' '), 60}, {utf8("a b c"), 1}, {QString(), 0}};
    for (const auto& [text, s] : seconds) EXPECT_EQ(Script("id", text, "t").readAloudSeconds(), s) << s;
}

TEST(ScriptWords, AScriptKeepsTheAnalysisWordsItWasGiven) {
    const Script given("id", utf8("今日は"), utf8("T"), utf8("statement"),
                       QStringList{utf8("今日"), utf8("は")});
    EXPECT_EQ(given.words, (QStringList{utf8("今日"), utf8("は")}));
    EXPECT_EQ(given.wordCount(), 3);
    const Script analysed = Script("id", utf8("今日は"), utf8("T"), utf8("question"))
                                .withAnalysis({utf8("きょう"), utf8("わ")}, {utf8("今日"), utf8("は")});
    EXPECT_EQ(analysed.words, given.words);
    EXPECT_EQ(analysed.pronunciationWords, (QStringList{utf8("きょう"), utf8("わ")}));
    EXPECT_EQ(analysed.intonationIntent, utf8("question"));

    const Script& fallback = Script::builtInDefault();
    EXPECT_EQ(fallback.id, utf8("investor-pitch-opening"));
    EXPECT_EQ(fallback.words.first(), utf8("Hello"));
    EXPECT_FALSE(fallback.words.contains(utf8("\u2014")));
}

// The asset language decides the cache entry: British English reads the American files once,
// and a language without files is asked for once and then stays empty. The placement
// diagnostic's own file follows the reading texts.
TEST(ScriptAssets, SharedAndMissingAssetsAreReadOnce) {
    QStringList asked;
    const AssetLoader loader = [&](const QString& path) -> QByteArray {
        asked << path;
        if (path.endsWith(QLatin1String(".xx-XX.json"))) throw std::runtime_error("no such asset");
        if (path.contains(QLatin1String("/diagnostic/")))
            return QByteArray(
                R"({"version":1,"scripts":[{"id":"en-placement-diagnostic","body":"Three four.",)"
                R"("type":"diagnostic"}]})");
        return QByteArray(R"({"version":1,"scripts":[{"id":"s1","body":"One two."}]})");
    };
    EXPECT_TRUE(ScriptRepository::loadForLanguage(utf8("xx-XX"), loader).result().isEmpty());
    EXPECT_TRUE(ScriptRepository::loadForLanguage(utf8("xx-XX"), loader).result().isEmpty());
    EXPECT_EQ(asked, (QStringList{utf8("assets/scripts/scripts.xx-XX.json"),
                                  utf8("assets/diagnostic/diagnostic.xx-XX.json")}));

    const auto british = ScriptRepository::loadForLanguage(utf8("en-GB"), loader).result();
    const qsizetype afterBritish = asked.size();
    EXPECT_EQ(ScriptRepository::loadForLanguage(utf8("en-US"), loader).result(), british);
    EXPECT_EQ(asked.size(), afterBritish);
    EXPECT_LE(afterBritish, 4);

    // A language nobody has read yet: its texts, then its diagnostic.
    const auto both = ScriptRepository::loadForLanguage(utf8("yy-YY"), loader).result();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].script.id, utf8("s1"));
    EXPECT_EQ(both[1].type, utf8("diagnostic"));
}

}  // namespace
}  // namespace tarvello::app
