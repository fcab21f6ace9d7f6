#include "wire/model_bundle_json.hpp"
#include "wire_test_support.hpp"

namespace tarvello::engine {
namespace {

using Kind = WireCodingError::Kind;
using testing::keysOf;
using testing::roundTrip;

TEST(ModelBundle, ReadsHandWrittenJson) {
    auto bundle = fromJson<ModelBundleInfo>(nlohmann::json::parse(R"({
        "brand": "PemberwickVantor", "version": "0.1",
        "models": [
            {"id": "whisper-small", "name": "Whisper", "display_name": "Whisper small", "source": "ggml",
             "version": "1", "kind": "asr", "runtime": "whisper.cpp", "status": "active",
             "artifact_id": "ggml-small", "languages": ["en", "de"], "license": "MIT", "size_mb": 466.0,
             "added_later": {"x": 1}},
            {"name": "espeak", "version": "1.51", "kind": "tts", "runtime": "espeak-ng", "status": "inactive",
             "voice_id": "en-us", "fallback_reason": "model_missing"}]})"));
    EXPECT_EQ(bundle.brand, "PemberwickVantor");
    ASSERT_EQ(bundle.models.size(), 2u);
    const auto& asr = bundle.models[0];
    EXPECT_EQ(asr.id, "whisper-small");
    EXPECT_EQ(asr.displayName, "Whisper small");
    EXPECT_EQ(asr.languages, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(asr.sizeMb, 466);
    EXPECT_EQ(bundle.models[1].voiceId, "en-us");
    EXPECT_EQ(bundle.models[1].fallbackReason, "model_missing");
    EXPECT_FALSE(bundle.models[1].languages);
    EXPECT_EQ(roundTrip(bundle), bundle);
}

TEST(ModelBundle, WritesOnlyWhatIsPresent) {
    ModelInfo minimal{
        .name = "n", .version = "v", .kind = "pronun", .runtime = "onnxruntime", .status = "active"};
    EXPECT_EQ(keysOf(toJson(minimal)),
              (std::set<std::string>{"name", "version", "kind", "runtime", "status"}));
    auto withEmpty = minimal;
    withEmpty.languages = std::vector<std::string>{};
    EXPECT_EQ(toJson(withEmpty)["languages"], nlohmann::json::array());
    EXPECT_EQ(roundTrip(withEmpty).languages, std::vector<std::string>{});
    EXPECT_FALSE(roundTrip(minimal).languages);
    auto emptyText = minimal;
    emptyText.license = "";
    EXPECT_NE(emptyText, minimal);
    EXPECT_EQ(toJson(ModelBundleInfo{"b", "0.1", {}})["models"], nlohmann::json::array());
}

TEST(ModelBundle, ReadingFailsWithoutModelsOrWithAFractionalSize) {
    testing::expectDecodeError<ModelBundleInfo>(R"({"brand":"b","version":"v"})", Kind::missingKey, "models");
    testing::expectDecodeError<ModelBundleInfo>(
        R"({"brand":"b","version":"v","models":[{"name":"n","version":"v","kind":"k","runtime":"r",
            "status":"s","size_mb":1.5}]})",
        Kind::badValue, "models[0].size_mb");
}

}  // namespace
}  // namespace tarvello::engine
