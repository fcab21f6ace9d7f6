#include <gtest/gtest.h>

#include "data/cefr_levels.hpp"
#include "data/language_registry.hpp"
#include "data/tests/registry_fixture.hpp"

using namespace tarvello::app;

namespace {

LanguageRegistry registryOf(const char* json) {
    return LanguageRegistry::parse(QByteArray(json));
}

const char* kSmall = R"({"version": 3, "languages": [
  {"canonical":"en-US","stage":"supported","family":"en","espeak":"en-us","asr":"en","displayName":"English",
   "defaultAccent":"ga","aliases":["american","en_us_alias","British-English","fr-fr"],"extra":1},
  {"canonical":"fr-FR","stage":"supported","family":"fr","espeak":"fr","asr":"fr","displayName":"French",
   "defaultAccent":"standard","aliases":[],"enhancedVoiceProfileId":null},
  {"canonical":"pt-BR","stage":"early","family":"pt","espeak":"pt-br","asr":"pt","displayName":"Portuguese",
   "defaultAccent":"brazilian","aliases":[],"enhancedVoiceProfileId":"voice.kokoro.pt"}]})";

}  // namespace

TEST(LanguageRegistryLookup, NormalisesSpacesCaseAndUnderscores) {
    const LanguageRegistry registry = registryOf(kSmall);
    for (const char* code : {"en_US", "en-us", "  EN-us  ", "en-US"}) {
        ASSERT_TRUE(registry.lookup(QString::fromLatin1(code))) << code;
        EXPECT_EQ(registry.lookup(QString::fromLatin1(code))->canonical, QStringLiteral("en-US")) << code;
    }
    EXPECT_FALSE(registry.lookup(QString()));
    EXPECT_FALSE(registry.lookup(QStringLiteral("   ")));
    EXPECT_FALSE(registry.lookup(QStringLiteral("xx-YY")));
}

TEST(LanguageRegistryLookup, AliasesMatchOnlyWhenWrittenLowerCaseWithHyphens) {
    const LanguageRegistry registry = registryOf(kSmall);
    for (const char* code : {"american", " AMERICAN ", "American"}) {
        EXPECT_EQ(registry.lookup(QString::fromLatin1(code))->canonical, QStringLiteral("en-US")) << code;
    }
    // Written with an underscore or capitals in the file: never matches.
    for (const char* code : {"en_us_alias", "en-us-alias", "british-english", "British-English"}) {
        EXPECT_FALSE(registry.lookup(QString::fromLatin1(code))) << code;
    }
    // fr-fr is an alias of the earlier entry and the canonical of a later one: the earlier wins.
    EXPECT_EQ(registry.lookup(QStringLiteral("fr_FR"))->canonical, QStringLiteral("en-US"));
}

TEST(LanguageRegistryParse, DefaultsAndIgnoredKeys) {
    const LanguageRegistry registry = registryOf(kSmall);
    ASSERT_EQ(registry.entries.size(), 3);
    EXPECT_EQ(registry.entries[0].enhancedVoiceProfileId, QStringLiteral("voice.system"));
    EXPECT_EQ(registry.entries[1].enhancedVoiceProfileId, QStringLiteral("voice.system"));
    EXPECT_EQ(registry.entries[2].enhancedVoiceProfileId, QStringLiteral("voice.kokoro.pt"));
    EXPECT_EQ(registry.entries[0].aliases.size(), 4);
}

TEST(LanguageRegistryParse, RejectsWrongShapesWithTypeErrorsAndBadJsonWithFormatErrors) {
    struct Case {
        const char* json;
        LanguageRegistryParseError::Kind kind;
    };
    const char* entry =
        R"("canonical":"en-US","stage":"s","family":"en","espeak":"e","asr":"a","displayName":"d","defaultAccent":"ga")";
    const QList<QPair<QByteArray, LanguageRegistryParseError::Kind>> cases{
        {"[]", LanguageRegistryParseError::Kind::type},
        {"{}", LanguageRegistryParseError::Kind::type},
        {R"({"languages":{}})", LanguageRegistryParseError::Kind::type},
        {R"({"languages":[1]})", LanguageRegistryParseError::Kind::type},
        {QByteArray(R"({"languages":[{)") + entry + R"(}]})",
         LanguageRegistryParseError::Kind::type},  // no aliases
        {QByteArray(R"({"languages":[{)") + entry + R"(,"aliases":[1]}]})",
         LanguageRegistryParseError::Kind::type},
        {QByteArray(R"({"languages":[{)") + entry + R"(,"aliases":[],"enhancedVoiceProfileId":3}]})",
         LanguageRegistryParseError::Kind::type},
        {R"({"languages":[{"canonical":5}]})", LanguageRegistryParseError::Kind::type},
        {R"({"languages":[)", LanguageRegistryParseError::Kind::format},
    };
    for (const auto& [json, kind] : cases) {
        try {
            LanguageRegistry::parse(json);
            ADD_FAILURE() << json.constData();
        } catch (const LanguageRegistryParseError& error) {
            EXPECT_EQ(error.kind(), kind) << json.constData();
        }
    }
    EXPECT_NO_THROW(
        LanguageRegistry::parse(QByteArray(R"({"languages":[{)") + entry + R"(,"aliases":[]}]})"));
}

class BundledRegistry : public testsupport::RegistryTest {};

TEST_F(BundledRegistry, CoversEveryAccentLanguageAndMapsCodes) {
    EXPECT_EQ(LanguageRegistry::instance().entries.size(), 37);
    EXPECT_EQ(canonicalTargetLanguageCode(QStringLiteral("  fr-fr ")), QStringLiteral("fr-FR"));
    EXPECT_EQ(canonicalTargetLanguageCode(QStringLiteral(" Xx-Yy ")), QStringLiteral("Xx-Yy"));
    EXPECT_EQ(targetLanguageShortCodeForAccent(QStringLiteral("zh_tw")), QStringLiteral("zh"));
    EXPECT_EQ(targetLanguageShortCodeForAccent(QStringLiteral("xx")), std::nullopt);
    EXPECT_EQ(LanguageRegistry::familyForCode(std::nullopt), std::nullopt);
    EXPECT_EQ(LanguageRegistry::familyForCode(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(LanguageRegistry::familyForCode(QStringLiteral("xx-YY")), QStringLiteral("xx"));
    EXPECT_EQ(LanguageRegistry::familyForCode(QStringLiteral("cmn")), QStringLiteral("zh"));
    // Loading again keeps the stored registry.
    const LanguageRegistry* before = &LanguageRegistry::instance();
    LanguageRegistry::ensureLoaded([](const QString&) -> QByteArray {
        throw std::runtime_error("not read");
    }).waitForFinished();
    EXPECT_EQ(before, &LanguageRegistry::instance());
}

TEST(PracticeLevel, NormalisesToFiveLevels) {
    EXPECT_EQ(normalizePracticeLevel(QStringLiteral(" b2 ")), QStringLiteral("B2"));
    EXPECT_EQ(normalizePracticeLevel(QStringLiteral("a1")), QStringLiteral("A1"));
    EXPECT_EQ(normalizePracticeLevel(QStringLiteral("C1")), QStringLiteral("C1"));
    EXPECT_EQ(normalizePracticeLevel(QStringLiteral("C2")), QStringLiteral("B1"));
    EXPECT_EQ(normalizePracticeLevel(QString()), QStringLiteral("B1"));
    EXPECT_EQ(normalizePracticeLevel(std::nullopt), QStringLiteral("B1"));
}
