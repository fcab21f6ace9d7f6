#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/content/minimal_pairs.hpp"
#include "data/tests/registry_fixture.hpp"

namespace tarvello::app {
namespace minimal_pairs_test {

using nlohmann::json;

QByteArray bytes(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

json pair(const char* left, const char* right, const char* leftIpa = "ʃɪp", const char* rightIpa = "ʃiːp") {
    return {{"left", left}, {"right", right}, {"leftIpa", leftIpa}, {"rightIpa", rightIpa}};
}

json set(const char* id, json pairs, json extra = json::object()) {
    json s = {{"id", id},         {"axis", "vowel"},  {"contrast", {"ɪ", "iː"}}, {"level", "A1"},
              {"source", "test"}, {"license", "CC0"}, {"status", "production"},  {"pairs", pairs}};
    for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
    return s;
}

// A list of sets, never one JSON value: a braced list of one value is that value to Clang.
json catalog(std::vector<json> sets) {
    return {{"version", 1}, {"language", "en-US"}, {"sets", sets}};
}

json members(std::initializer_list<const char*> texts) {
    json out = json::array();
    for (const char* t : texts) out.push_back({{"text", t}, {"ipa", "kɑt"}});
    return {{"members", out}};
}

class MinimalPairs : public testsupport::RegistryTest {};

struct Broken {
    const char* what;
    json root;
    const char* message;
};

TEST_F(MinimalPairs, EachBrokenRuleFailsWithItsMessage) {
    const std::vector<Broken> cases = {
        {"root a list", json::array(), "Minimal-pair root must be an object."},
        {"no version", {{"sets", json::array()}}, "Minimal-pair catalog requires version >= 1."},
        {"version below one",
         {{"version", 0.5}, {"sets", json::array()}},
         "Minimal-pair catalog requires version >= 1."},
        {"sets not a list",
         {{"version", 1}, {"sets", json::object()}},
         "Minimal-pair catalog requires sets."},
        {"set not an object", catalog({1}), "Minimal-pair set must be an object."},
        {"pairs not a list", catalog({set("s", json::object())}),
         "Minimal-pair set \"s\" has a non-list \"pairs\"."},
        {"groups not a list", catalog({set("s", json::array(), {{"groups", 3}})}),
         "Minimal-pair set \"s\" has a non-list \"groups\"."},
        {"empty axis", catalog({set("s", json::array(), {{"axis", ""}})}), "Invalid minimal-pair set \"s\"."},
        {"one contrast string", catalog({set("s", json::array(), {{"contrast", {"ɪ", 4}}})}),
         "Invalid minimal-pair set \"s\"."},
        {"neither pairs nor groups", catalog({[] {
             json s = set("s", json::array());
             s.erase("pairs");
             return s;
         }()}),
         "Invalid minimal-pair set \"s\"."},
        {"item not an object", catalog({set("s", {"ship"})}), "Minimal-pair item must be an object."},
        {"item missing IPA", catalog({set("s", json::array({pair("ship", "sheep", "", "ʃiːp")}))}),
         "Minimal-pair item is missing text or IPA."},
        {"item IPA not English", catalog({set("s", json::array({pair("ship", "sheep", "ʃɪp", "ʃяp")}))}),
         "Unsupported minimal-pair IPA for \"ship/sheep\"."},
        {"group not an object", catalog({set("s", json::array(), {{"groups", {"x"}}})}),
         "Minimal-pair group must be an object."},
        {"group of one", catalog({set("s", json::array(), {{"groups", {members({"cot"})}}})}),
         "Minimal-pair group needs at least two members."},
        {"member not an object", catalog({set("s", json::array(), {{"groups", {{{"members", {1, 2}}}}}})}),
         "Minimal-pair member must be an object."},
        {"member without text", catalog({set("s", json::array(), {{"groups", {members({"cot", ""})}}})}),
         "Minimal-pair member is missing text or IPA."},
        {"member IPA not English",
         catalog({set(
             "s", json::array(),
             {{"groups",
               {{{"members", {{{"text", "cot"}, {"ipa", "kɑt"}}, {{"text", "cut"}, {"ipa", "kяt"}}}}}}}})}),
         "Unsupported minimal-pair IPA for \"cut\" (kяt)."},
        {"repeated word",
         catalog({set("s", json::array(), {{"groups", {members({"ship", "sheep", "ship"})}}})}),
         "Minimal-pair group repeats a word: ship, sheep."},
    };
    for (const Broken& c : cases) {
        try {
            parseMinimalPairCatalog(bytes(c.root), "en-US");
            ADD_FAILURE() << c.what << ": parsed";
        } catch (const MinimalPairFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST_F(MinimalPairs, AStringKeyOfAnotherKindFailsTheLoadAndAnyKindButLengthIsASegment) {
    EXPECT_ANY_THROW(
        parseMinimalPairCatalog(bytes(catalog({set("s", json::array(), {{"level", 2}})})), "en-US"));
    const auto parsed = parseMinimalPairCatalog(bytes(catalog({set("a", json::array(), {{"kind", "length"}}),
                                                               set("b", json::array(), {{"kind", 7}})})),
                                                "en-US");
    EXPECT_EQ(parsed.sets[0].kind, "length");
    EXPECT_EQ(parsed.sets[1].kind, "segment");
    EXPECT_EQ(parsed.sets[1].language, "en-US") << "a set without a language takes the catalogue's";
}

MinimalPairCatalog threePairsAndAnEmptySet() {
    return parseMinimalPairCatalog(
        bytes(catalog({set("v", {pair("ship", "sheep"), pair("bit", "beat"), pair("fill", "feel")}),
                       set("empty", json::array())})),
        "en-US");
}

TEST_F(MinimalPairs, ListedPairsAreLeftOutAndSetsLeftWithoutPairsDisappearUnlessTheyHaveGroups) {
    const MinimalPairCatalog all = threePairsAndAnEmptySet();
    EXPECT_EQ(all.withoutUnavailablePairs({}, false), all) << "nothing listed: unchanged, empty set too";

    const MinimalPairCatalog kept = all.withoutUnavailablePairs({"v#1"}, false);
    ASSERT_EQ(kept.sets.size(), 1) << "once a key is listed a set without pairs goes";
    ASSERT_EQ(kept.sets[0].pairs.size(), 2);
    EXPECT_EQ(kept.sets[0].pairs[0].left, "ship");
    EXPECT_EQ(kept.sets[0].pairs[1].left, "fill");

    EXPECT_TRUE(all.withoutUnavailablePairs({"v#0", "v#1", "v#2"}, false).sets.isEmpty());
    MinimalPairCatalog grouped = all;
    grouped.sets[0].groups = {{{{"cot", "kɑt"}, {"cut", "kʌt"}}}};
    const auto withGroup = grouped.withoutUnavailablePairs({"v#0", "v#1", "v#2"}, false);
    ASSERT_EQ(withGroup.sets.size(), 1) << "its group keeps the set";
    EXPECT_TRUE(withGroup.sets[0].pairs.isEmpty());
    EXPECT_TRUE(all.withoutUnavailablePairs({}, true).sets.isEmpty()) << "unrenderable drops every set";
}

TEST_F(MinimalPairs, TheManifestNamesUnavailablePairsAndUnrenderableLanguagesByTheMappedLanguage) {
    const QByteArray manifest = bytes({{"unrenderable", {{"fr-FR", true}}},
                                       {"unavailablePairs", {{"en-US", {{"v#1", true}, {"w#0", true}}}}}});
    EXPECT_EQ(teachingAudioAvailability(manifest, "en-AU"),
              (TeachingAudioAvailability{false, {"v#1", "w#0"}}));
    EXPECT_EQ(teachingAudioAvailability(manifest, "fr-FR"), (TeachingAudioAvailability{true, {}}));
    EXPECT_EQ(teachingAudioAvailability("[]", "en-US"), (TeachingAudioAvailability{true, {}}));
}

TEST_F(MinimalPairs, RepositoryKeepsAvailablePairsAndAManifestThatCannotBeReadEmptiesTheCatalogue) {
    const QByteArray pairs = bytes(catalog({set("v", {pair("ship", "sheep"), pair("bit", "beat")})}));
    QStringList read;
    QByteArray manifest = bytes({{"unavailablePairs", {{"en-US", {{"v#0", true}}}}}});
    AssetLoader loader = [&](const QString& path) -> QByteArray {
        read << path;
        if (path.endsWith("manifest.json")) {
            if (manifest.isEmpty()) throw std::runtime_error("missing");
            return manifest;
        }
        return pairs;
    };
    const MinimalPairCatalog loaded = MinimalPairRepository("en-GB", loader).load().result();
    EXPECT_EQ(read.first(), "assets/minimal_pairs.en-US.json");
    ASSERT_EQ(loaded.sets.size(), 1);
    ASSERT_EQ(loaded.sets[0].pairs.size(), 1);
    EXPECT_EQ(loaded.sets[0].pairs[0].left, "bit");

    manifest.clear();
    EXPECT_TRUE(MinimalPairRepository("en-US", loader).load().result().sets.isEmpty());
    AssetLoader missing = [](const QString&) -> QByteArray { throw std::runtime_error("no asset"); };
    EXPECT_ANY_THROW(MinimalPairRepository("en-US", missing).load().waitForFinished());
}

TEST_F(MinimalPairs, DerivedViewsOfASet) {
    MinimalPairSet s;
    s.pairs = {{"ship", "sheep", "ʃɪp", "ʃiːp"}};
    s.groups = {{{{"cot", "kɑt"}, {"caught", "kɔt"}, {"cut", "kʌt"}}}};
    QStringList pairs;
    for (const auto& p : s.everyPair()) pairs << p.left + "/" + p.right;
    EXPECT_EQ(pairs, QStringList({"ship/sheep", "cot/caught", "cot/cut", "caught/cut"}));
    const auto groups = s.contrastGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].members, (QList<MinimalPairMember>{{"ship", "ʃɪp"}, {"sheep", "ʃiːp"}}));

    struct Length {
        QStringList contrast;
        QString kind;
        bool length;
    };
    for (const Length& c : {Length{{"a", "aː"}, "segment", true}, Length{{"aː", "a"}, "segment", true},
                            Length{{"a", "a", "aː"}, "segment", false}, Length{{"ɪ", "iː"}, "segment", false},
                            Length{{"ɪ", "iː"}, "length", true}}) {
        MinimalPairSet l;
        l.contrast = c.contrast;
        l.kind = c.kind;
        EXPECT_EQ(l.isLengthContrast(), c.length) << c.contrast.join(",").toStdString();
    }
}

TEST_F(MinimalPairs, FocusSoundsMatchContrastTextsExactly) {
    MinimalPairCatalog c;
    MinimalPairSet slashed, plain;
    slashed.id = "slashed";
    slashed.contrast = {"/θ/", "s"};
    plain.id = "plain";
    plain.contrast = {"θ", "f"};
    c.sets = {slashed, plain};
    EXPECT_EQ(c.setsForFocusSounds({}).size(), 2);
    const auto found = c.setsForFocusSounds({"θ"});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, "plain");
}

TEST(OnboardingExamples, ClipsAreReadPerLanguageAndEnglishVariantsReadTheAmericanClips) {
    const auto audio = OnboardingExampleAudio::fromManifestJson(
        bytes({{"entries",
                {{"en-US", {{"ship", {{"file", "en-US/ship.wav"}}}, {"bad", {{"file", ""}}}, {"odd", 3}}},
                 {"fr-FR", {{"x", {{"file", 4}}}}}}}}));
    EXPECT_EQ(audio.assetFor("en-AU", "ship"), "assets/onboarding_examples/en-US/ship.wav");
    EXPECT_EQ(audio.assetFor("en-GB", "ship"), audio.assetFor("en-US", "ship"));
    EXPECT_EQ(audio.assetFor("en", "ship"), std::nullopt);
    EXPECT_EQ(audio.assetFor("en-US", "bad"), std::nullopt);
    EXPECT_FALSE(audio.clips.contains("fr-FR")) << "a language without a usable clip is skipped";
    EXPECT_TRUE(OnboardingExampleAudio::fromManifestJson("not json").clips.isEmpty());
}

}  // namespace minimal_pairs_test
}  // namespace tarvello::app
