#include <gtest/gtest.h>

#include "data/phoneme_sound_cards.hpp"
#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "engine/coaching/coaching_validator.hpp"
#include "engine/coaching/templated_coaching.hpp"

namespace tarvello::app {
namespace {

using Strings = std::vector<std::string>;

const PhonemeCoachingAsset kNoAsset;

PhonemeCoachingAsset asset(const char* json) {
    return PhonemeCoachingAsset::parse(QByteArray(json));
}

// θ slipping in "think" for a Russian speaker reading Russian, with the seeds think/sink and thin/sin.
CoachingEvidence thinkEvidence() {
    CoachingEvidence e;
    e.targetLanguage = "en";
    e.l1 = "ru";
    e.readerLanguage = "ru";
    e.targetPhone = "θ";
    e.observedCandidates = {"s", "f"};
    e.exampleWords = {"three", "bath"};
    e.minimalPairs = {{"think", "sink", "θ ɪ ŋ k", "s ɪ ŋ k"}, {"thin", "sin", "θɪn", "sɪn"}};
    e.currentWord = "think";
    e.currentWordExpectedIpa = "θɪŋk";
    e.currentWordTargetSlipped = true;
    return e;
}

TEST(PhonemeCoachingAsset, ParsesBlocksWithTheirDefaults) {
    const auto a = asset(R"({
      "languages": {
        "fr": {"phones": {"θ": {"name": "le th", "hint": ""}, "ð": 3, "ʃ": {"hint": "Arrondissez."}},
               "genericName": "  ", "genericHint": "Lentement.",
               "framing": {"slipPrefix": "Quand ce son glisse, ", "slipPair": " ", "currentWordFocus": 4}},
        "de": "not a block",
        "en": {"framing": "not an object"}
      },
      "graphemes": {"θ": ["th", "", 4], "ʃ": [], "s": "s"}
    })");
    ASSERT_EQ(a.languages.size(), 2u);
    const auto& fr = a.forLanguage("fr-FR");
    EXPECT_EQ(fr.nameFor("θ"), "le th");
    EXPECT_EQ(fr.hintFor("θ"), "Lentement.");  // an empty hint is not kept
    EXPECT_EQ(fr.hintFor("ʃ"), "Arrondissez.");
    EXPECT_EQ(fr.nameFor("ʃ"), "this sound");  // a blank generic name keeps the default
    EXPECT_EQ(fr.framing.slipPrefix, "Quand ce son glisse, ");
    EXPECT_EQ(fr.framing.slipPair, CoachingFraming{}.slipPair);
    EXPECT_EQ(fr.framing.currentWordFocus, CoachingFraming{}.currentWordFocus);
    EXPECT_EQ(a.forLanguage("en").framing, CoachingFraming{});
    EXPECT_EQ(a.graphemes, (std::map<std::string, Strings>{{"θ", {"th"}}}));
}

TEST(PhonemeCoachingAsset, ALanguageFallsBackToEnglishThenToTheDefaults) {
    const auto a = asset(R"({"languages": {"en": {"genericName": "that sound"}, "es": {}}})");
    EXPECT_EQ(a.forLanguage("ES_mx").genericName, "this sound");
    EXPECT_EQ(a.forLanguage("ru-RU").genericName, "that sound");
    EXPECT_EQ(a.forLanguage("").genericName, "that sound");
    const auto noEnglish = asset(R"({"languages": {"es": {"genericName": "este sonido"}}})");
    EXPECT_EQ(noEnglish.forLanguage("ru"), PhonemeCoachingContent{});
    for (const char* bad : {"", "not json", "[1]"}) EXPECT_EQ(asset(bad), PhonemeCoachingAsset{}) << bad;
}

TEST(CoachingExplanation, FramesTheCurrentWordOrTheFirstPair) {
    const auto withHint = asset(R"({"languages": {"en": {"phones": {"θ": {"name": "the th sound",
                                      "hint": "Tongue between the teeth."}}}}})");
    struct Case {
        const char* name;
        std::optional<std::string> word;
        bool slipped;
        bool elision;
        const PhonemeCoachingAsset* asset;
        std::string expected;
    };
    const Case cases[] = {
        {"no asset, slipped", "think", true, false, &kNoAsset, "In \"think\", this sound slipped. "},
        {"slipped", "think", true, false, &withHint,
         "In \"think\", the th sound slipped. Tongue between the teeth."},
        {"dropped", "think", true, true, &withHint,
         "In \"think\", the th sound got dropped. Tongue between the teeth."},
        {"not slipped here", "think", false, false, &withHint,
         "In \"think\", focus on the th sound. Tongue between the teeth."},
        {"first pair", std::nullopt, false, false, &kNoAsset,
         "When this sound slips, \"think\" can come out like \"sink\". "},
        {"first pair, dropped", "  ", false, true, &kNoAsset,
         "When you drop this sound, \"think\" can come out like \"sink\". "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            buildCoachingExplanation(c.word, c.slipped, "en", c.elision, "think", "θ", "sink", *c.asset),
            c.expected)
            << c.name;
    EXPECT_EQ(buildCoachingExplanation(std::nullopt, false, "en", false, std::nullopt, "θ", "sink", withHint),
              "Tongue between the teeth.");
}

TEST(CoachingExplanation, FillingIsSequential) {
    EXPECT_EQ(fillCoachingTemplate("{a} and {a}, {b}", {{"a", "{b}"}, {"b", "x"}}), "x and x, x");
    EXPECT_EQ(fillCoachingTemplate("{word}", {{"word", "{word}"}}), "{word}");
}

TEST(IpaContainsPhone, SpacedPiecesOrSegments) {
    const struct {
        const char* ipa;
        const char* phone;
        bool contains;
    } cases[] = {
        {"θ ɪ ŋ k", "θ", true},        {"tʃɪp", "tʃ", false},    {"tʃ ɪ p", "tʃ", true},
        {"bɔ\u0303", "ɔ\u0303", true}, {"bɔ\u0303", "ɔ", false}, {"", "θ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ipaContainsPhone(c.ipa, c.phone), c.contains) << c.ipa;
    EXPECT_EQ(ipaSegmentsOf("tʃiː"), (Strings{"t", "ʃ", "i", "ː"}));
}

// The learner reads the explanation in the interface language, whatever their native one; a change
// of interface language gives the next explanation in the new one.
TEST(TemplatedCoaching, TheExplanationIsWrittenInTheInterfaceLanguage) {
    const auto texts = asset(R"({"languages": {
        "ru": {"phones": {"θ": {"name": "звук th", "hint": "Язык между зубами."}},
               "framing": {"currentWordSoundSlip": "В «{word}» сбился {soundName}."}},
        "de": {"phones": {"θ": {"name": "der th-Laut", "hint": "Zunge zwischen die Zähne."}},
               "framing": {"currentWordSoundSlip": "In „{word}“ ist {soundName} verrutscht."}},
        "ja": {"phones": {"θ": {"name": "th の音", "hint": "舌を歯の間に。"}},
               "framing": {"currentWordSoundSlip": "「{word}」で{soundName}がずれました。"}}}})");
    const struct {
        const char* reader;
        const char* explanation;
    } cases[] = {
        {"de-DE", "In „think“ ist der th-Laut verrutscht. Zunge zwischen die Zähne."},
        {"ja", "「think」でth の音がずれました。 舌を歯の間に。"},
        {"ru", "В «think» сбился звук th. Язык между зубами."},
    };
    for (const auto& c : cases) {
        CoachingEvidence e = thinkEvidence();
        e.l1 = "ru";
        e.readerLanguage = c.reader;
        EXPECT_EQ(TemplatedCoachingGenerator(true, texts).generate(e).explanation, c.explanation) << c.reader;
    }
}

TEST(TemplatedCoaching, BuildsPairsPhonesAndOnTargetDrillWords) {
    const auto graphemes = asset(R"({"graphemes": {"θ": ["th"]}})");
    const auto content = TemplatedCoachingGenerator(true, graphemes).generate(thinkEvidence());
    EXPECT_EQ(content.explanation, "In \"think\", this sound slipped. ");
    EXPECT_EQ(content.source, CoachingSource::builtIn);
    EXPECT_EQ(content.modelName, std::nullopt);
    // f is heard in no pair, so it is not named.
    EXPECT_EQ(content.referencedPhones, (Strings{"θ", "s"}));
    ASSERT_EQ(content.minimalPairs.size(), 2u);
    EXPECT_EQ(content.minimalPairs[0], (CoachingMinimalPair{"think", "sink", "θ ɪ ŋ k", "s ɪ ŋ k"}));
    // The current word first, then the seeds and the example words spelt with th, each once.
    EXPECT_EQ(content.drillWords, (Strings{"think", "thin", "three", "bath"}));
    EXPECT_TRUE(content.drillSentences.empty());
    EXPECT_TRUE(CoachingOutputValidator{}.isValid(content, thinkEvidence()));
}

TEST(TemplatedCoaching, DrillWordsFilterDeduplicateAndStopAtFive) {
    auto e = thinkEvidence();
    e.currentWord = "sink";
    e.currentWordExpectedIpa = "sɪŋk";
    e.minimalPairs = {{"think", "sink", "θɪŋk", "sɪŋk"}, {"tick", "sick", "tɪk", "sɪk"}};
    e.exampleWords = {"THINK", "3", "moth", "cat", "teeth", "thud", "path", "both"};
    const auto graphemes = asset(R"({"graphemes": {"θ": ["th"]}})");
    // The current word and "tick" lack the sound; "3" is junk; "THINK" repeats "think".
    EXPECT_EQ(TemplatedCoachingGenerator(true, graphemes).generate(e).drillWords,
              (Strings{"think", "moth", "teeth", "thud", "path"}));
    EXPECT_EQ(TemplatedCoachingGenerator(false, graphemes).generate(e).drillWords,
              (Strings{"sink", "think", "tick", "moth", "cat"}));

    // Nothing on target: the seeds' words stand in, unfiltered.
    e.exampleWords = {"cat"};
    e.minimalPairs = {{"tick", "sick", "tɪk", "sɪk"}};
    EXPECT_EQ(TemplatedCoachingGenerator(true, graphemes).generate(e).drillWords, (Strings{"tick"}));
}

TEST(SlippedSoundExplanation, PrefersTheLanguageHintThenTheCardTip) {
    const auto card = soundCardFor("ʃ", "ru", "en-US", "en");
    ASSERT_TRUE(card && card->tip);
    const auto withHint =
        asset(R"({"languages": {"ru": {"phones": {"ʃ": {"name": "звук ш", "hint": "Губы вперёд."}}}}})");
    EXPECT_EQ(explainSlippedSound("ʃ", "ru", "en-US", "ru", withHint),
              (SoundExplanation{"ʃ", "звук ш", "Губы вперёд."}));
    // Without a coaching hint, the card's tip in the reader's language.
    EXPECT_EQ(explainSlippedSound("ʃ", "ru", "en-US", "en", kNoAsset),
              (SoundExplanation{"ʃ", "this sound", card->tip->toStdString()}));
    const auto generic = asset(R"({"languages": {"en": {"genericHint": "Go slowly."}}})");
    EXPECT_EQ(explainSlippedSound("qq", "en", "en-US", "en", generic),
              (SoundExplanation{"qq", "this sound", "Go slowly."}));
}

// The texts follow the language the learner reads, not the native language the card is for,
// and a reader of another language never gets the card's English tip.
TEST(SlippedSoundExplanation, SpeaksTheReadersLanguageAndNeverFallsBackToTheCardsEnglish) {
    const auto card = soundCardFor("ʃ", "ru", "en-US", "de");
    ASSERT_TRUE(card && card->tip);
    const auto german =
        asset(R"({"languages": {"de": {"genericName": "dieser Laut", "genericHint": "Langsam.",
                                  "phones": {"w": {"name": "der w-Laut", "hint": "Lippen rund."}}}}})");
    EXPECT_EQ(explainSlippedSound("w", "ru", "en-US", "de", german),
              (SoundExplanation{"w", "der w-Laut", "Lippen rund."}));
    EXPECT_EQ(explainSlippedSound("ʃ", "ru", "en-US", "de", german),
              (SoundExplanation{"ʃ", "dieser Laut", card->tip->toStdString()}));
    EXPECT_EQ(explainSlippedSound("θ", "ru", "en-US", "de", german),
              (SoundExplanation{"θ", "dieser Laut", "Langsam."}));
}

// A learner reads the coaching in the interface language: each of the thirteen has a name
// and a hint for every sound the English texts cover, its own general texts and framing.
TEST(ShippedCoachingAsset, EveryInterfaceLanguageNamesAndCoachesEverySound) {
    const auto shipped =
        PhonemeCoachingAsset::parse(prosodyAssetLoader()(QString::fromLatin1(kPhonemeCoachingAsset)));
    const PhonemeCoachingContent& english = shipped.forLanguage("en");
    ASSERT_GE(english.names.size(), 20u);
    for (const char* language : {"de", "es", "fr", "it", "ja", "ko", "lt", "nl", "pt", "ru", "tr", "zh"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(shipped.languages.count(language));
        const PhonemeCoachingContent& block = shipped.languages.at(language);
        EXPECT_NE(block.genericName, english.genericName);
        EXPECT_NE(block.genericHint, english.genericHint);
        EXPECT_NE(block.framing, CoachingFraming{});
        for (const auto& [phone, name] : english.names) {
            EXPECT_TRUE(block.names.count(phone) && block.names.at(phone) != name) << phone;
            EXPECT_TRUE(block.hints.count(phone) && block.hints.at(phone) != english.hints.at(phone))
                << phone;
        }
    }
}

TEST(ShippedCoachingAsset, EveryLanguageAndSoundPassesTheValidator) {
    const auto shipped =
        PhonemeCoachingAsset::parse(prosodyAssetLoader()(QString::fromLatin1(kPhonemeCoachingAsset)));
    ASSERT_FALSE(shipped.languages.empty());
    ASSERT_TRUE(shipped.languages.count("en"));
    ASSERT_FALSE(shipped.graphemes.empty());
    const CoachingOutputValidator validator;
    for (const auto& [language, block] : shipped.languages) {
        for (const auto& [phone, name] : shipped.languages.at("en").names) {
            for (const bool slipped : {true, false}) {
                for (const bool withWord : {true, false}) {
                    CoachingEvidence e;
                    e.targetLanguage = "en";
                    e.l1 = "ru";
                    e.readerLanguage = language;
                    e.targetPhone = phone;
                    e.minimalPairs = {{"word", "ward", phone + " a", "b a"}};
                    e.doNotClaim = {"clarity risk", "guaranteed", "native speaker",  "perfectly",
                                    "cured",        "fluent",     "serious problem", "severe",
                                    "critical",     "urgent",     "major problem"};
                    if (withWord) e.currentWord = "word";
                    e.currentWordTargetSlipped = slipped;
                    const auto content = TemplatedCoachingGenerator(true, shipped).generate(e);
                    EXPECT_EQ(validator.validate(content, e).violations, Strings{})
                        << language << " " << phone << " " << content.explanation;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarvello::app
