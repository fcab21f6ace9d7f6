#include "synthesis_front/self_test.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "ort/ort_runtime.hpp"

namespace tarvello::engine::SelfTest {
namespace {

ort::OrtRuntime missingRuntime() {
    // Mimics a loader that fails: it writes its message into the caller's buffer and returns null.
    // strncpy fills the space after the text with zeros.
    return ort::OrtRuntime([](char* message, int32_t size) -> TvOrt* {
        std::strncpy(message, "libonnxruntime.so.1: not found", static_cast<size_t>(size) - 1);
        return nullptr;
    });
}

TEST(SelfTest, ReportsEachCheck) {
    // eSpeak NG and ONNX Runtime of this machine; no voice folder (or only spaces): tts is null.
    for (const auto& folder : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        const Result result = run(folder);
        EXPECT_TRUE(result.espeak);
        EXPECT_FALSE(result.tts.has_value());
        // The null voice check does not count against the result, so with eSpeak passing, the
        // runtime alone decides.
        EXPECT_EQ(result.ok(), result.onnxruntime);
    }
    Result passing{true, true, true, std::nullopt};
    EXPECT_EQ(json(passing), R"({"checks":{"espeak":true,"onnxruntime":true,"tts":true},"ok":true})");
    Result none{true, true, std::nullopt, std::nullopt};
    EXPECT_EQ(json(none), R"({"checks":{"espeak":true,"onnxruntime":true,"tts":null},"ok":true})");
}

TEST(SelfTest, AMissingRuntimeAndEmptyPhonemesFail) {
    auto runtime = missingRuntime();
    // All three checks fail in one run, which shows that the first failure does not stop the later
    // ones. The phonemizer returns a list that is not empty but holds only a space, and that still
    // counts as empty.
    const Result result =
        run(std::string("/no/such/voice"), &runtime,
            [](std::string_view, std::string_view) { return std::vector<std::string>{" "}; });
    EXPECT_FALSE(result.onnxruntime);
    EXPECT_FALSE(result.espeak);
    EXPECT_EQ(result.tts, false);
    EXPECT_FALSE(result.ok());
    ASSERT_TRUE(result.error.has_value());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(result.error->rfind("onnxruntime: ", 0), 0u) << *result.error;
    EXPECT_NE(
        result.error->find("; espeak: phonemize returned empty (espeak-ng-data / phontab not found?); tts: "),
        std::string::npos)
        << *result.error;
    EXPECT_NE(json(result).find("\"ok\":false"), std::string::npos);
}

}  // namespace
}  // namespace tarvello::engine::SelfTest
