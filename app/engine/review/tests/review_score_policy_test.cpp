/*
 * Checks how a score policy catalogue is read from JSON and turned into a policy for one language.
 * Most cases start from a valid catalogue, edit it, parse it and ask for the policy of a language
 * tag. They separate faults that reject the whole catalogue from values that are clamped, dropped
 * or replaced by defaults, and then cover the merging of language overrides. The last cases go
 * through an asset loader, where a failed load must end as a missing catalogue.
 */
#include <gtest/gtest.h>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "engine/review/review_score_policy.hpp"

namespace tarvello::app {
namespace {

using json = nlohmann::ordered_json;

// Weight, coverage and pillars are taken as JSON rather than as numbers, so a case can pass a
// value of the wrong type through the same helper.
json metricJson(const char* mode = "scored", json weight = 10, json coverage = 0.5,
                json pillars = json{{"meaning", 1}}) {
    return {{"mode", mode}, {"weight", weight}, {"min_coverage", coverage}, {"pillars", pillars}};
}

// A valid catalogue with all six metrics.
json catalogJson() {
    json metrics = json::object();
    // Keys come from the shared list of metric ids, because a catalogue lacking one of the metrics
    // is rejected. The formula may be empty but has to be present.
    for (const auto id : kReviewMetricIds) metrics[reviewMetricKey(id)] = metricJson();
    return {
        {"version", 1}, {"id", "test"}, {"defaults", {{"metrics", metrics}, {"formula", json::object()}}}};
}

// Uses a non-fatal check because the fatal gtest macros need a function returning void. After a
// failure the caller goes on with a default catalogue instead of reading an empty optional.
ReviewScorePolicyCatalog parsed(const json& value) {
    const auto catalog = ReviewScorePolicyCatalog::fromJson(value);
    EXPECT_TRUE(catalog.has_value()) << value.dump();
    return catalog.value_or(ReviewScorePolicyCatalog{});
}

// One such fault discards everything, with no partial result. Mode names are case-sensitive, so
// "Scored" is unknown, and a number written as text is not converted.
TEST(ReviewScorePolicyCatalog, StructuralFaultsRejectTheWholeCatalogue) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
    };
    const std::vector<Case> cases = {
        {"not an object", [](json& j) { j = json::array(); }},
        {"version 2", [](json& j) { j["version"] = 2; }},
        {"version missing", [](json& j) { j.erase("version"); }},
        {"version as text", [](json& j) { j["version"] = "1"; }},
        {"empty id", [](json& j) { j["id"] = ""; }},
        {"id not text", [](json& j) { j["id"] = 7; }},
        {"defaults missing", [](json& j) { j.erase("defaults"); }},
        {"formula missing", [](json& j) { j["defaults"].erase("formula"); }},
        {"metrics not an object", [](json& j) { j["defaults"]["metrics"] = json::array(); }},
        {"weight as text", [](json& j) { j["defaults"]["metrics"]["fluency"]["weight"] = "5"; }},
        {"mode unknown", [](json& j) { j["defaults"]["metrics"]["fluency"]["mode"] = "Scored"; }},
        {"coverage missing", [](json& j) { j["defaults"]["metrics"]["fluency"].erase("min_coverage"); }},
        {"pillars not an object", [](json& j) { j["defaults"]["metrics"]["fluency"]["pillars"] = 1; }},
        {"only five metrics", [](json& j) { j["defaults"]["metrics"].erase("lexical_stress"); }},
        {"a metric that is not an object", [](json& j) { j["defaults"]["metrics"]["lexical_stress"] = 3; }},
        {"pause limits equal after rounding",
         [](json& j) {
             // The raw limits are in order, but both round to 900, and the check is made on the
             // rounded values. In the next case the minimum of 1000 exceeds the default maximum of
             // 900, so a limit left out of the file still takes part.
             j["defaults"]["formula"]["comma_pause_min_ms"] = 899.6;
             j["defaults"]["formula"]["comma_pause_max_ms"] = 900.4;
         }},
        {"pause minimum above maximum",
         [](json& j) { j["defaults"]["formula"]["comma_pause_min_ms"] = 1000; }},
    };
    // Shows that the starting catalogue parses, so each rejection below comes from its edit. Every
    // case edits a fresh copy, which keeps the faults from adding up.
    ASSERT_TRUE(ReviewScorePolicyCatalog::fromJson(catalogJson()).has_value());
    for (const auto& c : cases) {
        json j = catalogJson();
        c.edit(j);
        EXPECT_FALSE(ReviewScorePolicyCatalog::fromJson(j).has_value()) << c.name;
    }
}

// Numbers out of range are brought to the nearest limit: weights to 0 to 100 and coverages to 0 to
// 1. A version of 1.0 counts as 1, unlike the text "1".
TEST(ReviewScorePolicyCatalog, SoftFaultsAreClampedDroppedOrIgnored) {
    json j = catalogJson();
    j["version"] = 1.0;
    j["id"] = "   ";  // not trimmed
    auto& m = j["defaults"]["metrics"];
    // The weight here would reject a known metric. Under an unknown key it is not looked at.
    m["tempo"] = metricJson("scored", "not a number");  // unknown key: ignored whole
    // The weight drops from 150 to 100 and the coverage from 1.4 to 1. The negative pillar share
    // and the unknown pillar "tone" are removed, which leaves meaning alone.
    m["pronunciation"] = metricJson("scored", 150, 1.4, {{"meaning", 1}, {"native", -0.5}, {"tone", 2}});
    m["fluency"] = metricJson("disabled", -3, -1, json::object());
    // Formula values are treated more gently than metric fields: text in place of a number falls
    // back to the default. The insertion penalty of 3 is kept, so penalties are not held to 1,
    // while the pause of 80.5 ms rounds up to 81.
    j["defaults"]["formula"] = {{"insertion_penalty", 3},
                                {"prosody_partial_score", 120},
                                {"comma_pause_min_ms", 80.5},
                                {"min_overall_weight_coverage", 2},
                                {"omission_penalty", "x"}};

    const auto c = parsed(j);
    EXPECT_EQ(c.id, "   ");
    const auto policy = c.policyFor(QString());
    EXPECT_EQ(policy.metric(ReviewMetricId::pronunciation),
              (ReviewMetricPolicy{ReviewMetricMode::scored, 100, 1, {{ReviewScorePillar::meaning, 1}}}));
    EXPECT_EQ(policy.metric(ReviewMetricId::fluency),
              (ReviewMetricPolicy{ReviewMetricMode::disabled, 0, 0, {}}));
    EXPECT_EQ(c.formula.insertionPenalty, 3);
    EXPECT_EQ(c.formula.prosodyPartialScore, 100);
    EXPECT_EQ(c.formula.commaPauseMinMs, 81);
    EXPECT_EQ(c.formula.commaPauseMaxMs, 900);
    EXPECT_EQ(c.formula.minOverallWeightCoverage, 1);
    EXPECT_EQ(c.formula.omissionPenalty, 1);  // default for a non-number
}

// Written as JSON text so that the repeated key really passes through the parser. Seven entries
// become six metrics: fluency keeps its first place in the order but takes the weight 7 and the
// mode of its last entry.
TEST(ReviewScorePolicyCatalog, MetricsKeepFileOrderAndALaterDuplicateWins) {
    const std::string text = R"({"version":1,"id":"x","defaults":{"formula":{},"metrics":{
        "fluency":{"mode":"scored","weight":1,"min_coverage":0,"pillars":{}},
        "lexical_stress":{"mode":"scored","weight":2,"min_coverage":0,"pillars":{}},
        "comma_pauses":{"mode":"scored","weight":3,"min_coverage":0,"pillars":{}},
        "sentence_melody":{"mode":"scored","weight":4,"min_coverage":0,"pillars":{}},
        "reading_accuracy":{"mode":"scored","weight":5,"min_coverage":0,"pillars":{}},
        "pronunciation":{"mode":"scored","weight":6,"min_coverage":0,"pillars":{}},
        "fluency":{"mode":"informational","weight":7,"min_coverage":0,"pillars":{}}}}})";
    // nlohmann's ordered_json keeps file order and duplicates collapse to the last.
    const auto c = parsed(json::parse(text));
    ASSERT_EQ(c.metrics.size(), 6u);
    EXPECT_EQ(c.metrics.front().first, ReviewMetricId::fluency);
    EXPECT_EQ(c.metrics.front().second.weight, 7);
    EXPECT_EQ(c.metrics.front().second.mode, ReviewMetricMode::informational);
    EXPECT_EQ(c.metrics.back().first, ReviewMetricId::pronunciation);
}

// Override keys and requested tags are both reduced to a base language, so an entry for "de-DE"
// also serves "de-AT", "DE_ch" and a tag with spaces around it. The unknown metric "tempo" is
// ignored.
TEST(ReviewScorePolicyCatalog, AnOverrideChangesOnlyItsMetricForEveryTagOfTheLanguage) {
    json j = catalogJson();
    j["language_overrides"] = {
        {"de-DE", {{"fluency", {{"mode", "disabled"}}}, {"tempo", {{"mode", "disabled"}}}}},
        {"fr",
         {{"fluency", {{"mode", "Disabled"}, {"weight", 30}}},
          {"lexical_stress", {{"pillars", json::object()}}},
          {"pronunciation", 12}}},
        {"it", "not an object"},
    };
    const auto c = parsed(j);
    const auto defaults = c.policyFor(QString());
    for (const auto* tag : {"de", "de-AT", "DE_ch", " de-DE "}) {
        const auto p = c.policyFor(QString::fromLatin1(tag));
        EXPECT_EQ(p.language, QStringLiteral("de")) << tag;
        for (const auto& [id, metric] : p.metrics) {
            // The expected value starts from the default and changes fluency's mode alone, so any
            // other field or metric touched by the override would fail.
            auto expected = defaults.metric(id);
            if (id == ReviewMetricId::fluency) expected.mode = ReviewMetricMode::disabled;
            EXPECT_EQ(metric, expected) << tag << " " << reviewMetricKey(id);
        }
    }
    const auto fr = c.policyFor(QStringLiteral("fr-CA"));
    EXPECT_EQ(fr.metric(ReviewMetricId::fluency).mode,
              ReviewMetricMode::scored);  // bad mode keeps the default
    EXPECT_EQ(fr.metric(ReviewMetricId::fluency).weight, 30);
    // An empty pillar object is a real value: it clears the default pillars instead of being read
    // as unset.
    EXPECT_TRUE(fr.metric(ReviewMetricId::lexicalStress).pillars.empty());
    EXPECT_EQ(fr.metric(ReviewMetricId::pronunciation), defaults.metric(ReviewMetricId::pronunciation));
    EXPECT_EQ(fr.formula, defaults.formula);
    EXPECT_EQ(c.policyFor(QStringLiteral("it")).metrics, defaults.metrics);
}

// Both tags reduce to "pt", and the second entry replaces the first without merging. Pronunciation
// therefore returns to the default weight of 10, not the 41 of the first entry.
TEST(ReviewScorePolicyCatalog, TagsWithOneBaseCodeCollapseAndTheLaterWinsWhole) {
    const std::string text = R"({"pt-BR":{"fluency":{"weight":40},"pronunciation":{"weight":41}},
                                 "pt_PT":{"fluency":{"weight":50}}})";
    json j = catalogJson();
    j["language_overrides"] = json::parse(text);
    const auto c = parsed(j);
    const auto p = c.policyFor(QStringLiteral("pt"));
    EXPECT_EQ(p.metric(ReviewMetricId::fluency).weight, 50);
    EXPECT_EQ(p.metric(ReviewMetricId::pronunciation).weight, 10);
}

// A tag without an override still reports its base language, "xx" here, along with the default
// metrics. An empty or blank tag reports no language at all.
TEST(ReviewScorePolicyCatalog, UnknownOrEmptyTagsGiveTheDefaults) {
    json j = catalogJson();
    j["language_overrides"] = {{"de", {{"fluency", {{"mode", "disabled"}}}}}};
    const auto c = parsed(j);
    const auto empty = c.policyFor(QString());
    EXPECT_TRUE(empty.language.isEmpty());
    EXPECT_EQ(empty.id, "test");
    EXPECT_EQ(empty.metrics, c.metrics);
    const auto xx = c.policyFor(QStringLiteral("xx-YY"));
    EXPECT_EQ(xx.language, QStringLiteral("xx"));
    EXPECT_EQ(xx.metrics, c.metrics);
    EXPECT_TRUE(c.policyFor(QStringLiteral("   ")).language.isEmpty());
}

TEST(ReviewScorePolicyCatalog, NumbersTooLargeForADoubleAreNotNumbers) {
    json j = catalogJson();
    // Infinity has a JSON number type, so a type check alone would let it through and clamping
    // would turn it into 100. It has to be refused as a missing weight would be.
    j["defaults"]["metrics"]["fluency"]["weight"] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ReviewScorePolicyCatalog::fromJson(j).has_value());
}

// Ties the real asset to the parser: a fault in the asset that rejects the catalogue shows up
// here. It also pins that lexical stress is disabled for Chinese.
TEST(ReviewScorePolicyAsset, TheShippedAssetIsAValidCatalogue) {
    const auto c = loadReviewScorePolicyCatalog(prosodyAssetLoader());
    ASSERT_TRUE(c.has_value());
    EXPECT_FALSE(c->id.empty());
    EXPECT_EQ(c->metrics.size(), 6u);
    const auto zh = c->policyFor(QStringLiteral("zh-CN"));
    EXPECT_EQ(zh.metric(ReviewMetricId::lexicalStress).mode, ReviewMetricMode::disabled);
}

// Three failures end the same way: a loader that throws, text that does not parse, and valid JSON
// that is not an object. The exception must not reach the caller.
TEST(ReviewScorePolicyAsset, AMissingOrBrokenAssetGivesNoCatalogue) {
    // The return type is spelled out because the body only throws, and a deduced type would be
    // void.
    EXPECT_FALSE(loadReviewScorePolicyCatalog([](const QString&) -> QByteArray {
                     throw std::runtime_error("missing");
                 }).has_value());
    EXPECT_FALSE(
        loadReviewScorePolicyCatalog([](const QString&) { return QByteArray("{not json"); }).has_value());
    EXPECT_FALSE(loadReviewScorePolicyCatalog([](const QString&) { return QByteArray("null"); }).has_value());
}

}  // namespace
}  // namespace tarvello::app
