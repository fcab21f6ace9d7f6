#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/bundle.hpp"
#include "core/ctc_decode.hpp"
#include "core/records.hpp"
#include "test_bundles.hpp"

namespace tarvello::phonemed {
namespace {

using testing::envWith;
using testing::freshFolder;
using testing::writeFile;

FileExists existsIn(std::set<std::string> paths) {
    return [paths = std::move(paths)](const std::string& p) { return paths.count(p) > 0; };
}

TEST(ResolveBundleDir, CandidatesFollowTheVariableOrTheHomeCache) {
    const std::string home = "/home/u";
    const std::string defaultDir = "/home/u/.cache/quindle/phoneme/wav2vec2-lv-60-espeak-cv-ft";
    struct Case {
        const char* label;
        Environment env;
        std::set<std::string> files;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"default location, flexible model", {}, {defaultDir + "/model.onnx"}, defaultDir},
        {"default location, marker model", {}, {defaultDir + "/model-5s.onnx"}, defaultDir},
        {"variable names the bundle",
         envWith({{"QUINDLE_PHONEME_COREML_DIR", "/b"}}),
         {"/b/model.onnx"},
         "/b"},
        {"variable names its parent",
         envWith({{"QUINDLE_PHONEME_COREML_DIR", "/p"}}),
         {"/p/wav2vec2-lv-60-espeak-cv-ft/model-5s.onnx"},
         "/p/wav2vec2-lv-60-espeak-cv-ft"},
        {"empty variable behaves as unset",
         envWith({{"QUINDLE_PHONEME_COREML_DIR", ""}}),
         {defaultDir + "/model.onnx"},
         defaultDir},
        {"set variable never falls back to the default",
         envWith({{"QUINDLE_PHONEME_COREML_DIR", "/empty"}}),
         {defaultDir + "/model.onnx"},
         std::nullopt},
        {"manifest and other window names only",
         envWith({{"QUINDLE_PHONEME_COREML_DIR", "/m"}}),
         {"/m/manifest.json", "/m/model-10s.onnx"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveBundleDir(c.env, home, existsIn(c.files)), c.expected) << c.label;
    }
}

TEST(DetectLayout, ManifestWindowsOrFlexibleFallback) {
    const std::string window =
        R"({"label":"%L","samples":%S,"duration_s":1.0,"mlmodelc":"%L.onnx","mlpackage":"p"})";
    auto win = [&](const std::string& label, int samples) {
        std::string w = window;
        w.replace(w.find("%L"), 2, label);
        w.replace(w.find("%S"), 2, std::to_string(samples));
        w.replace(w.find("%L"), 2, label);
        return w;
    };
    struct Case {
        const char* label;
        std::string manifest;  // "" for none
        std::vector<std::string> files;
        std::string expected;  // "flex", "none" or the kept labels joined by ","
    };
    const std::string good = R"({"mode":"fixed-int8","windows":[)" + win("c", 300) + "," + win("a", 100) +
                             "," + win("gone", 50) + "," + win("b", 100) + "]}";
    const Case cases[] = {
        {"missing windows dropped, sorted stably", good, {"c.onnx", "a.onnx", "b.onnx"}, "a,b,c"},
        {"mode differs in case",
         R"({"mode":"Fixed-fp16","windows":[)" + win("a", 1) + "]}",
         {"a.onnx", "model.onnx"},
         "flex"},
        {"window lacks mlpackage",
         R"({"mode":"fixed-fp16","windows":[{"label":"a","samples":1,"duration_s":1,"mlmodelc":"a.onnx"}]})",
         {"a.onnx", "model.onnx"},
         "flex"},
        {"no window model exists", good, {"model.onnx"}, "flex"},
        {"malformed manifest, no flexible model", "{", {"a.onnx"}, "none"},
        {"no manifest", "", {"model.onnx"}, "flex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dir = freshFolder("layout");
        if (!c.manifest.empty()) writeFile(dir + "/manifest.json", c.manifest);
        for (const auto& f : c.files) writeFile(dir + "/" + f, "x");
        const auto layout = detectLayout(dir);
        if (c.expected == "none") {
            EXPECT_FALSE(layout.has_value());
        } else if (c.expected == "flex") {
            ASSERT_TRUE(layout.has_value());
            EXPECT_EQ(std::get<BundleLayout::LegacyFlexibleFp16>(layout->value).mlmodelcPath,
                      dir + "/model.onnx");
        } else {
            ASSERT_TRUE(layout.has_value());
            const auto& fixed = std::get<BundleLayout::FixedWindows>(layout->value);
            EXPECT_EQ(fixed.mode, "fixed-int8");
            std::string labels;
            for (const auto& w : fixed.windowsByLabel) labels += (labels.empty() ? "" : ",") + w.label;
            EXPECT_EQ(labels, c.expected);
            EXPECT_EQ(fixed.windowsByLabel[0].mlmodelcPath, dir + "/a.onnx");
        }
    }
}

TEST(FixedWindowFilterLabel, TrimsAndTreatsAllAsNoFilter) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"  \n", std::nullopt},
        {" ALL ", std::nullopt},      {" 10s\t", "10s"},  {"10S", "10S"},
    };
    for (const auto& [value, expected] : cases) {
        Environment env;
        if (value) env["QUINDLE_PHONEME_WINDOW"] = *value;
        EXPECT_EQ(fixedWindowFilterLabel(env), expected) << value.value_or("(unset)");
    }
}

TEST(LoadVocab, OptionalFieldsStayAbsentAndWrongTypesFail) {
    const std::string dir = freshFolder("vocab");
    testing::writeVocab(dir, R"({"vocab":["a","b"],"extra":1})");
    const VocabFile v = loadVocab(dir);
    EXPECT_EQ(v, (VocabFile{{"a", "b"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(toJson(v).dump(), R"({"vocab":["a","b"]})");

    for (const char* bad : {R"({"blank_token_id":0})", R"({"vocab":["a"],"blank_token_id":"0"})",
                            R"({"vocab":["a"],"sample_rate":1.5})", R"({"vocab":[1]})", "not json"}) {
        testing::writeVocab(dir, bad);
        EXPECT_THROW(loadVocab(dir), std::runtime_error) << bad;
    }
    EXPECT_THROW(loadVocab(freshFolder("no-vocab")), std::runtime_error);
}

TEST(CtcDecode, CollapsesRepeatsAndDropsBlanksDelimitersMarkersAndStrayIds) {
    const std::vector<std::string> vocab = {"<pad>", "|",    "a",     "|x", "t", "a",
                                            "<s>",   "</s>", "<unk>", "<",  "<>"};
    struct Case {
        std::vector<int32_t> ids;
        std::optional<int32_t> blank;
        std::optional<std::string> delimiter;
        std::string expected;
    };
    const Case cases[] = {
        {{2, 2, 0, 2, 1, 1, 4}, 0, std::nullopt, "a a t"},
        {{5, 5, 0, 5, 3, 3}, 0, "|x", "a a"},          // token 3 is the delimiter
        {{0, 0, 2}, std::nullopt, std::nullopt, "a"},  // no blank: "<pad>" is still no sound
        {{6, 2, 7}, 0, std::nullopt, "a"},
        {{2, 6, 2, 7, 4}, 0, std::nullopt, "a a t"},  // a marker parts repeats as a blank does
        {{8, 8, 4, 0, 8}, 0, std::nullopt, "t"},
        {{9, 10, 2}, 0, std::nullopt, "< <> a"},  // too short to be a marker: sounds as written
        {{-1, 99, 2, 2}, 0, std::nullopt, "a"},
        {{2, 5}, 0, std::nullopt, "a a"},
        {{}, 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ctcDecode(c.ids, vocab, c.blank, c.delimiter), c.expected);
    }
}

TEST(Records, LinesAreCompactSortedAndFallBackWhenNotUtf8) {
    DaemonReady ready;
    ready.req_id = "__vocab_dump__";
    ready.vocab = {"a"};
    ready.vocab_size = 1;
    ready.model_path = "/m/x";
    EXPECT_EQ(encodeLine(ready),
              R"({"frame_stride":320,"model_path":"/m/x","ready":true,"req_id":"__vocab_dump__",)"
              R"("sample_rate":16000,"vocab":["a"],"vocab_size":1})");
    EXPECT_EQ(encodeLine(DaemonErrorOut{"r", {"BAD_REQUEST", "m"}}),
              R"({"error":{"code":"BAD_REQUEST","message":"m"},"req_id":"r"})");
    EXPECT_EQ(encodeLine(DaemonErrorOut{"bad\xff", {"BAD_REQUEST", "m"}}), kFallbackLine);
    EXPECT_EQ(statusLine("optimizing"), R"({"req_id":"__supervisor_status__","stage":"optimizing"})");
}

TEST(Records, RequestDecodingAcceptsNullOptionalsAndRejectsWrongTypes) {
    EXPECT_EQ(decodeRequest(R"({"req_id":"a","input_values_b64":null,"n_samples":null,"x":[1]})"),
              (DaemonRequest{"a", std::nullopt, std::nullopt}));
    EXPECT_EQ(decodeRequest(R"({"req_id":"a","input_values_b64":"QQ==","n_samples":4})"),
              (DaemonRequest{"a", "QQ==", 4}));
    for (const char* bad : {"", "   ", "[1]", R"({"input_values_b64":"QQ=="})", R"({"req_id":5})",
                            R"({"req_id":"a","n_samples":"4"})", R"({"req_id":"a","n_samples":4.5})",
                            R"({"req_id":"a","input_values_b64":7})",
                            // beyond the double range: the parser fails, but not with a syntax error
                            R"({"req_id":"a","n_samples":1e400})"}) {
        EXPECT_THROW(decodeRequest(bad), DecodeError) << bad;
    }
}

}  // namespace
}  // namespace tarvello::phonemed
