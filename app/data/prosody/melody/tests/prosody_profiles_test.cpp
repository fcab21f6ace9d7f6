/*
 * Checks how sentence profiles are read from JSON, found by language and loaded as an asset. The
 * helpers build a small valid profile and wrap it in a catalog, and the tests then spoil or extend
 * one part. Unusable content gives an empty optional, while some members of the wrong JSON type
 * throw JsonTypeError. The loader turns both into no catalog.
 */
#include <gtest/gtest.h>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "data/prosody/melody/prosody_profiles.hpp"
#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {
namespace {

// The extra text goes in just before the closing brace, so a non-empty value must start with a
// comma.
nlohmann::json profile(const char* extra = "") {
    return nlohmann::json::parse(
        std::string(R"({"id":"p","language":"en-GB","statement_event":"boundary_fall",)"
                    R"("statement_verdict":"compare","question_default_type":"polar")") +
        extra + "}");
}

nlohmann::json catalogOf(const nlohmann::json& version, const std::vector<nlohmann::json>& profiles) {
    return {{"version", version}, {"profiles", profiles}};
}

TEST(ProsodyProfiles, CatalogVersionAndValidity) {
    EXPECT_TRUE(SentenceProsodyProfileCatalog::fromJson(catalogOf(1, {profile()})));
    // A fractional version is cut to its whole part: 1.9 reads as 1 and passes, while 2 is
    // refused.
    EXPECT_TRUE(SentenceProsodyProfileCatalog::fromJson(catalogOf(1.9, {profile()})));
    EXPECT_FALSE(SentenceProsodyProfileCatalog::fromJson(catalogOf(2, {profile()})));
    EXPECT_THROW(SentenceProsodyProfileCatalog::fromJson(catalogOf("1", {profile()})), JsonTypeError);
    // Neither entry is a readable profile, and a catalog left with none is rejected. Beside a good
    // profile, the bad entry is only skipped.
    EXPECT_FALSE(
        SentenceProsodyProfileCatalog::fromJson(catalogOf(1, {nlohmann::json(3), nlohmann::json::object()})));
    const auto one = SentenceProsodyProfileCatalog::fromJson(catalogOf(1, {nlohmann::json(3), profile()}));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->profiles.size(), 1);
    EXPECT_FALSE(SentenceProsodyProfileCatalog::fromJson(nlohmann::json::array()));
}

TEST(ProsodyProfiles, ProfileFieldsSkipBadValues) {
    auto hyphen = profile();
    hyphen["statement_event"] = "boundary-fall";
    EXPECT_FALSE(SentenceProsodyProfile::fromJson(hyphen));
    auto number = profile();
    number["question_default_type"] = 1;
    EXPECT_FALSE(SentenceProsodyProfile::fromJson(number));
    auto emptyId = profile();
    emptyId["id"] = "";
    EXPECT_FALSE(SentenceProsodyProfile::fromJson(emptyId));
    auto numericId = profile();
    numericId["id"] = 7;
    EXPECT_THROW(SentenceProsodyProfile::fromJson(numericId), JsonTypeError);

    // Bad entries are dropped without losing the profile. "yesno" is no question type, so one
    // event remains; "Compare" fails the exact match and falls back to observe; the word list is
    // trimmed and lowercased, and loses its blank, its duplicate and the 5.
    const auto p = SentenceProsodyProfile::fromJson(
        profile(R"(,"question_events":{"polar":"boundary_rise","yesno":"boundary_rise"},)"
                R"("question_verdicts":{"polar":"Compare","wh":"compare"},)"
                R"("wh_words":["  What ","what","",5],"polar_phrases":"not an array")"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->language, QStringLiteral("en"));
    EXPECT_EQ(p->questionEvents.size(), 1);
    EXPECT_EQ(p->questionEventFor(ProsodyQuestionType::polar), ExpectedPitchEvent::boundaryRise);
    EXPECT_EQ(p->questionEventFor(ProsodyQuestionType::wh), ExpectedPitchEvent::unknown);
    EXPECT_EQ(p->questionVerdictFor(ProsodyQuestionType::polar), ProsodyVerdictMode::observe);
    EXPECT_EQ(p->questionVerdictFor(ProsodyQuestionType::wh), ProsodyVerdictMode::compare);
    EXPECT_EQ(p->whWords, QSet<QString>{QStringLiteral("what")});
    EXPECT_TRUE(p->polarPhrases.isEmpty());
}

TEST(ProsodyProfiles, ProfileForUsesTheBaseLanguageAndAssetOrder) {
    auto pt = profile();
    pt["id"] = "pt1";
    pt["language"] = "PT_br";
    auto pt2 = pt;
    pt2["id"] = "pt2";
    const auto catalog = SentenceProsodyProfileCatalog::fromJson(catalogOf(1, {pt, pt2}));
    ASSERT_TRUE(catalog);
    // "PT_br" is reduced to pt, so pt-PT finds it too. Both profiles match, and the first in the
    // list wins.
    EXPECT_EQ(catalog->profileFor(QStringLiteral("pt-PT"))->id, QStringLiteral("pt1"));
    EXPECT_EQ(catalog->profileFor(QStringLiteral("pt"))->id, QStringLiteral("pt1"));
    EXPECT_FALSE(catalog->profileFor(QStringLiteral("de-DE")));
}

TEST(ProsodyProfiles, LoaderFailuresGiveNoCatalog) {
    const auto fromBytes = [](QByteArray bytes) { return [bytes](const QString&) { return bytes; }; };
    // A throwing reader, unparsable text and a version of the wrong type must all end as no
    // catalog, with no exception reaching the caller.
    EXPECT_FALSE(loadSentenceProsodyProfileCatalog(
        [](const QString&) -> QByteArray { throw std::runtime_error("gone"); }));
    EXPECT_FALSE(loadSentenceProsodyProfileCatalog(fromBytes("{not json")));
    EXPECT_FALSE(loadSentenceProsodyProfileCatalog(fromBytes(R"({"version":"1","profiles":[]})")));
    // The shipped asset reads whole and serves English.
    const auto& shipped = bundledSentenceProsodyProfiles();
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(shipped->profileFor(QStringLiteral("en-US")));
    EXPECT_TRUE(shipped->profileFor(QStringLiteral("fr-FR")));
}

}  // namespace
}  // namespace tarvello::app
