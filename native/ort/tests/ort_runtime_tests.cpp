#include "ort/ort_runtime.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "test_support.hpp"

namespace tarvello::ort {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::model;

// Counts loads; the real runtime is created once for the whole test run.
struct CountingLoader {
    int* calls;
    TvOrt* operator()(char*, int32_t) {
        ++*calls;
        return testing::realRuntime();
    }
};

TEST(OrtRuntime, MissingLibraryIsReportedOnEveryCallAndLoadedOnlyOnce) {
    int calls = 0;
    OrtRuntime runtime([&calls](char* message, int32_t size) {
        ++calls;
        std::strncpy(message,
                     "libonnxruntime not found (set QUINDLE_ONNXRUNTIME_LIBRARY or install onnxruntime)",
                     static_cast<std::size_t>(size) - 1);
        return nullptr;
    });
    EXPECT_EQ(runtime.loadError(), "not attempted");
    for (int i = 0; i < 2; ++i) {
        try {
            runtime.session(model("mixed.onnx"));
            ADD_FAILURE() << "expected runtimeUnavailable";
        } catch (const OrtError& e) {
            EXPECT_EQ(e.kind(), OrtError::Kind::runtimeUnavailable);
            EXPECT_STREQ(e.what(),
                         "libonnxruntime not found (set QUINDLE_ONNXRUNTIME_LIBRARY or install onnxruntime)");
        }
    }
    EXPECT_EQ(calls, 1);
}

TEST(OrtRuntime, SessionsAreCachedByPathAndFailedPathsAreRetried) {
    int calls = 0;
    OrtRuntime runtime(CountingLoader{&calls});
    TvOrtSession* first = runtime.session(model("mixed.onnx"));
    EXPECT_EQ(runtime.session(model("mixed.onnx")), first);

    const std::string missing = testing::modelFolder() + "/later.onnx";
    for (int i = 0; i < 2; ++i) {
        try {
            runtime.run(missing, {});
            ADD_FAILURE() << "expected inferenceFailed";
        } catch (const OrtError& e) {
            EXPECT_EQ(e.kind(), OrtError::Kind::inferenceFailed);
            EXPECT_THAT(e.what(), HasSubstr("Load model from"));
        }
    }
    std::filesystem::copy_file(model("int_only.onnx"), missing);
    EXPECT_NO_THROW(runtime.session(missing));  // the failure was not remembered
    EXPECT_EQ(runtime.evictSessions(), 2u);
    EXPECT_EQ(runtime.evictSessions(), 0u);
    EXPECT_NO_THROW(runtime.session(model("mixed.onnx")));
    EXPECT_EQ(calls, 1);
}

TEST(OrtRuntime, RunKeepsFloatOutputsByDefaultAndMoreTypesOnRequest) {
    int calls = 0;
    OrtRuntime runtime(CountingLoader{&calls});
    const auto x = OrtRuntime::InputSpec::float32("x", {1, 2}, {1.0f, -0.5f});
    const auto floats = runtime.run(model("mixed.onnx"), {x});
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_EQ(floats[0].name, "doubled");
    EXPECT_THAT(floats[0].floats, ElementsAre(2.0f, -1.0f));
    EXPECT_THAT(floats[0].dims, ElementsAre(1, 2));
    EXPECT_EQ(floats[1].dims.size(), 8u);

    const auto all = runtime.run(model("mixed.onnx"), {x}, OrtRuntime::OutputTypes::all());
    ASSERT_EQ(all.size(), 5u);  // everything but the int32 output
    EXPECT_EQ(all[1].name, "as_int");
    EXPECT_EQ(all[1].type, ElementType::int64);
    EXPECT_THAT(all[1].ints, ElementsAre(1, 0));
    EXPECT_EQ(all[2].type, ElementType::float16);
    EXPECT_THAT(all[2].floats, ElementsAre(1.0f, -0.5f));
}

TEST(OrtRuntime, DescribesInputsOutputsAndRunsEveryInputType) {
    int calls = 0;
    OrtRuntime runtime(CountingLoader{&calls});
    TvOrtSession* s = runtime.session(model("typed_inputs.onnx"));
    const auto inputs = runtime.inputInfos(s);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "ids");
    EXPECT_TRUE(inputs[0].isInt64());
    EXPECT_EQ(inputs[1].type, ElementType::float16);
    EXPECT_THAT(inputs[2].dims, ElementsAre(1, 2, -1));
    EXPECT_EQ(runtime.outputInfos(s)[2].name, "cube_out");

    const auto out = runtime.run(model("typed_inputs.onnx"),
                                 {OrtRuntime::InputSpec::int64("ids", {1, 1}, {42}),
                                  OrtRuntime::InputSpec::float16("half", {1, 1}, {0xc000}),  // -2
                                  OrtRuntime::InputSpec::float32("cube", {1, 2, 1}, {3, 4})});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_THAT(out[0].floats, ElementsAre(42.0f));
    EXPECT_THAT(out[1].floats, ElementsAre(-2.0f));

    try {
        runtime.run(model("typed_inputs.onnx"),
                    {OrtRuntime::InputSpec::int64("ids", {1, 10}, std::vector<int64_t>(9))});
        ADD_FAILURE() << "expected inferenceFailed";
    } catch (const OrtError& e) {
        EXPECT_EQ(e.kind(), OrtError::Kind::inferenceFailed);
    }
}

}  // namespace
}  // namespace tarvello::ort
