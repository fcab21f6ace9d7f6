#include <gtest/gtest.h>

#include "data/prosody/japanese/japanese_readings.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "data/prosody/scripts/bundled_script.hpp"

namespace tarvello::app {
namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

class ScriptRepositoryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LanguageRegistry::ensureLoaded().waitForFinished(); }
};

QList<BundledScript> parse(const char* json, const char* language = "en-US") {
    return ScriptRepository::parseScripts(QByteArray(json), QString::fromLatin1(language));
}

TEST_F(ScriptRepositoryTest, OnlyAnIdGivesTheDefaults) {
    const QList<BundledScript> scripts = parse(R"({"version":1,"scripts":[{"id":"s1"},3,"x"]})");
    ASSERT_EQ(scripts.size(), 1);
    const BundledScript& s = scripts.first();
    EXPECT_EQ(s.script.id, u("s1"));
    EXPECT_EQ(s.script.title, u("s1"));
    EXPECT_EQ(s.script.text, QString());
    EXPECT_TRUE(s.script.words.isEmpty());
    EXPECT_FALSE(s.script.intonationIntent);
    EXPECT_EQ(s.language, u("en-US"));
    EXPECT_EQ(s.type, u("reading"));
    EXPECT_EQ(s.level, u("B2"));
    EXPECT_EQ(s.durationSecTarget, 60);
    EXPECT_EQ(s.status, u("production"));
    EXPECT_EQ(s.source, u("Tarvello library"));
    EXPECT_EQ(s.license, u("Proprietary app content"));
    EXPECT_EQ(s.provenance, u("founder"));
    EXPECT_FALSE(s.exerciseSafe);
    EXPECT_TRUE(s.phonemeHits.isEmpty());
    EXPECT_EQ(parse(R"({"version":1,"scripts":[{}]})").first().script.id, u("unknown"));
}

TEST_F(ScriptRepositoryTest, FileLevelFallbacks) {
    for (const char* text : {"", "   ", "{nope", "[1]", R"({"version":1,"scripts":{}})",
                             R"({"version":0,"scripts":[{"id":"a"}]})",
                             R"({"version":-2,"scripts":[{"id":"a"}]})", R"({"scripts":[{"id":"a"}]})"}) {
        EXPECT_TRUE(parse(text).isEmpty()) << text;
    }
    EXPECT_EQ(
        parse(R"({"version":1.5,"language":"fr-FR","scripts":[{"id":"a"},{"id":"b","language":"fr-CA"}]})")
            .last()
            .language,
        u("fr-CA"));
    EXPECT_THROW(parse(R"({"version":"1","scripts":[]})"), JsonTypeError);
    EXPECT_THROW(parse(R"({"version":1,"scripts":[{"id":5}]})"), JsonTypeError);
    EXPECT_THROW(parse(R"({"version":1,"scripts":[{"duration_sec_target":"60"}]})"), JsonTypeError);
}

TEST_F(ScriptRepositoryTest, FieldsHitsIntentAndWords) {
    const BundledScript s =
        parse(R"({"version":1,"scripts":[{"id":"a","title":"A","body":"Well-known words, here.",)"
              R"("intonation_intent":"command","exercise_safe":"true","duration_sec_target":42.9,)"
              R"("phoneme_hits":{"/ʃ/":2,"ʃ":1.8,"ʃː":4,"ˈʃ":1,"  ":3,"θ":"x"}}]})")
            .first();
    EXPECT_FALSE(s.script.intonationIntent);
    EXPECT_FALSE(s.exerciseSafe);
    EXPECT_EQ(s.durationSecTarget, 42);
    EXPECT_EQ(s.phonemeHits, (QMap<QString, int>{{u("ʃ"), 3}, {u("ʃː"), 4}, {u("ˈʃ"), 1}}));
    EXPECT_EQ(s.script.words, (QStringList{u("Well"), u("known"), u("words,"), u("here.")}));
    EXPECT_EQ(parse(R"({"version":1,"scripts":[{"intonation_intent":"question","exercise_safe":true}]})")
                  .first()
                  .script.intonationIntent,
              u("question"));
    EXPECT_EQ(scriptWordTokens(u("我爱你。 hello—world")),
              (QStringList{u("我"), u("爱"), u("你。"), u("hello"), u("world")}));
}

TEST_F(ScriptRepositoryTest, ShippedScriptsAndJapaneseAnalysis) {
    const QList<BundledScript> english = ScriptRepository::loadForLanguage(u("en-GB")).result();
    EXPECT_FALSE(english.isEmpty());
    EXPECT_TRUE(ScriptRepository::loadForLanguage(u("lt-LT")).result().isEmpty());

    const QList<BundledScript> japanese = ScriptRepository::loadForLanguage(u("ja")).result();
    ASSERT_FALSE(japanese.isEmpty());
    const BundledScript& curated = japanese.first();
    EXPECT_EQ(curated.script.words.join(QString()), curated.script.text);
    EXPECT_EQ(curated.script.words.size(), curated.script.pronunciationWords.size());
    EXPECT_EQ(curated.script.pronunciationWords.at(2), u("わ"));  // the curated reading of the particle は

    // The same id with an edited body falls back to the dictionary.
    const QByteArray edited = QStringLiteral(R"({"version":1,"scripts":[{"id":"%1","body":"%2"}]})")
                                  .arg(curated.script.id, curated.script.text + u("よ"))
                                  .toUtf8();
    const BundledScript changed = ScriptRepository::parseScripts(edited, u("ja-JP")).first();
    EXPECT_EQ(curated.script.words.first(), u("はじめまして。"));
    EXPECT_EQ(changed.script.words.first(), u("は"));
    EXPECT_EQ(changed.script.words.last(), u("よ"));
    EXPECT_EQ(changed.script.words.size(), changed.script.pronunciationWords.size());
}

}  // namespace
}  // namespace tarvello::app
