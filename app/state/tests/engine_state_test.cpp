/*
 * Feeds engine lines and progress records into the app's engine state and checks both the values
 * held and how often listeners hear of a change. A JSON line is first parsed into an optional
 * event and then applied; the result of applying tells a model's stage line (true) from a phase
 * line (false). The model bundle reader and the name conversions are checked on their own, without
 * any state.
 */
#include <gtest/gtest.h>

#include "data/prosody/records/json_reading.hpp"
#include "state/engine_state.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

TEST(EngineStateLines, PhaseAndPerModelStages) {
    EngineState state;
    int phaseChanges = 0;
    Subscription s = state.engineStatePhase.listen([&](const auto&) { ++phaseChanges; });
    // False can mean an unreadable line or a phase line; the expectation inside fails for the
    // first, so the callers' EXPECT_FALSE stands for a phase line.
    const auto apply = [&](const json& line) {
        const std::optional<EngineStateEvent> event = tryParseEngineState(line);
        EXPECT_TRUE(event) << line.dump();
        return event && state.applyEngineStateEvent(*event);
    };

    EXPECT_TRUE(apply(json{{"phase", "warming"}, {"model", "asr"}, {"stage", "loading"}}));
    EXPECT_EQ(state.engineWarmupModelStages.value().value("asr"), WarmupModelStage::loading);
    EXPECT_EQ(state.engineStatePhase.value(), EngineStatePhase::starting);  // a stage line leaves the phase

    // Unpacking comes before loading, so the stored stage stays, yet the line is still taken as a
    // stage line and gives true.
    EXPECT_TRUE(apply(json{{"phase", "warming"}, {"model", "asr"}, {"stage", "unpacking"}}));
    EXPECT_EQ(state.engineWarmupModelStages.value().value("asr"), WarmupModelStage::loading);  // never back
    EXPECT_TRUE(apply(json{{"phase", "warming"}, {"model", "asr"}, {"stage", "ready"}}));
    EXPECT_EQ(state.engineWarmupModelStages.value().value("asr"), WarmupModelStage::ready);

    EXPECT_FALSE(apply(json{{"phase", "analyzing"}, {"detail", "chunk c1"}}));
    EXPECT_FALSE(apply(json{{"phase", "ready"}}));
    EXPECT_EQ(state.engineStatePhase.value(), EngineStatePhase::ready);
    // The ready line carries no detail, and that clears "chunk c1" from the line before.
    EXPECT_EQ(state.engineStateDetail.value(), "");

    // An unknown stage makes the line a phase change.
    EXPECT_FALSE(apply(json{{"phase", "error"}, {"model", "asr"}, {"stage", "baking"}, {"detail", "d"}}));
    EXPECT_EQ(state.engineStatePhase.value(), EngineStatePhase::error);
    EXPECT_EQ(state.engineStateDetail.value(), "d");
    // Analyzing, ready and error make three. The stage lines add nothing, and subscribing does not
    // call the listener with the starting value.
    EXPECT_EQ(phaseChanges, 3);

    state.resetEngineWarmupStages();
    EXPECT_TRUE(state.engineWarmupModelStages.value().isEmpty());
}

TEST(EngineStateLines, NotEngineStateEvents) {
    // "unpacking" is a stage name, not a phase. A missing phase, a phase that is no string and
    // values that are no objects must also give an empty result without throwing.
    for (const json& value : {json{{"phase", "unpacking"}}, json{{"detail", "x"}}, json{{"phase", 3}},
                              json("ready"), json::array()})
        EXPECT_FALSE(tryParseEngineState(value)) << value.dump();
}

TEST(EngineStateProgress, NeverBackwardsWithinAChunk) {
    EngineState state;
    int notified = 0;
    Subscription s = state.engineAnalyzeProgress.listen([&](const auto&) { ++notified; });
    state.publishAnalyzeProgress({"c1", EngineAnalyzeStage::scoring, 3});
    // Ordinal 2 after 3 in the same chunk is dropped, so a late report cannot move the progress
    // back.
    state.publishAnalyzeProgress({"c1", EngineAnalyzeStage::decodingAudio, 2});
    EXPECT_EQ(state.engineAnalyzeProgress.value().ordinal, 3);
    // The comparison holds within one chunk: another id is taken even though its ordinal falls
    // from 3 to 0.
    state.publishAnalyzeProgress({"c2", EngineAnalyzeStage::decodingAudio, 0});
    EXPECT_EQ(state.engineAnalyzeProgress.value(),
              (EngineAnalyzeProgress{"c2", EngineAnalyzeStage::decodingAudio, 0}));
    state.publishAnalyzeProgress({"c2", EngineAnalyzeStage::decodingAudio, 0});  // equal: nobody hears it
    // Four were published and two heard, c1 at 3 and c2 at 0; the dropped and the equal record
    // stay silent.
    EXPECT_EQ(notified, 2);
}

TEST(EngineModelBundleRead, Cases) {
    const json good{{"name", "w"},       {"version", "1"}, {"kind", "asr"}, {"runtime", "whisper.cpp"},
                    {"status", "ready"}, {"source", "hub"}};
    // Entries that lack required fields or are no objects are skipped one by one, so of these
    // three the first survives and the bundle stays usable.
    const std::optional<EngineModelBundle> bundle = EngineModelBundle::tryParse(
        json{{"brand", "b"}, {"version", "1"}, {"models", json::array({good, json{{"name", "only"}}, 5})}});
    ASSERT_TRUE(bundle);
    ASSERT_EQ(bundle->models.size(), 1);
    // The fields have another order here than in the JSON, and their values all differ, so a
    // mix-up would show.
    EXPECT_EQ(bundle->models[0], (EngineModelInfo{"w", "hub", "asr", "whisper.cpp", "ready"}));

    // A missing brand or model list refuses the whole bundle, whereas an empty list is a valid
    // one.
    EXPECT_FALSE(EngineModelBundle::tryParse(json{{"version", "1"}, {"models", json::array()}}));
    EXPECT_FALSE(EngineModelBundle::tryParse(json{{"brand", "b"}, {"version", "1"}}));
    EXPECT_TRUE(
        EngineModelBundle::tryParse(json{{"brand", "b"}, {"version", "1"}, {"models", json::array()}}));

    // These fields may be absent, as `good` shows, but one that is present with the wrong type
    // throws instead of skipping the entry.
    for (const auto& [key, value] : {std::pair{"size_mb", json("big")}, std::pair{"languages", json("en")},
                                     std::pair{"license", json(1)}}) {
        json entry = good;
        entry[key] = value;
        EXPECT_THROW(EngineModelBundle::tryParse(json{{"brand", "b"}, {"version", "1"}, {"models", {entry}}}),
                     JsonTypeError)
            << key;
    }
}

TEST(EngineStateNames, TextFormsAndWireNames) {
    EXPECT_EQ(toString(EngineStatePhase::ready), "EngineStatePhase.ready");
    EXPECT_EQ(toString(EngineAnalyzeStage::crossRefErrors), "EngineAnalyzeStage.crossRefErrors");
    EXPECT_EQ(toString(WarmupContext::afterUpdate), "WarmupContext.afterUpdate");
    // The wire uses snake case, and the C++ spelling of the same stage is not accepted in its
    // place.
    EXPECT_EQ(engineAnalyzeStageFromWire("training_suggestions"), EngineAnalyzeStage::trainingSuggestions);
    EXPECT_FALSE(engineAnalyzeStageFromWire("trainingSuggestions"));
}

}  // namespace
}  // namespace tarvello::app
