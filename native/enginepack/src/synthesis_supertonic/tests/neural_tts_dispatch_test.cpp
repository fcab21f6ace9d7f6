/*
 * Checks the one neural synthesis entry from outside. A table of model folders, each broken in a
 * single way, pins the kind, exact text and fallback reason of the resulting error. A second test
 * sends a Supertonic request through the same entry and requires the result to equal a direct call
 * to the Supertonic voice. Everything is built on disk first, because the entry is given only a
 * folder path.
 */
#include "synthesis_supertonic/neural_tts_dispatch.hpp"

#include <gtest/gtest.h>

#include "synthesis_supertonic/supertonic_tts.hpp"
#include "toy_models.hpp"
#include "toy_supertonic.hpp"

namespace tarvello::engine {
namespace {

using testing::errorOf;
using testing::freshFolder;
using testing::supertonicFolder;
using testing::writeFile;

PronunciationTarget target(std::string locale) {
    return {std::move(locale), std::nullopt, "espeak"};
}

// Every folder and model error, with its exact text.
TEST(NeuralTtsDispatch, FolderAndModelErrors) {
    const auto en = target("en-US");
    const std::string empty = freshFolder("empty");
    const std::string configOnly = freshFolder("config-only");
    writeFile(configOnly + "/a.onnx.json", "{}");
    // The only configuration here belongs to another model name. The lookup appends ".json" to the
    // full file name, so b.onnx needs b.onnx.json and must not borrow a.onnx.json.
    const std::string noConfig = freshFolder("no-config");
    writeFile(noConfig + "/b.onnx", "x");
    writeFile(noConfig + "/a.onnx.json", "{}");
    const std::string badConfig = freshFolder("bad-config");
    writeFile(badConfig + "/v.onnx", "x");
    // This parses as JSON but is an array, so the error names the configuration file just as it
    // does when the file is absent.
    writeFile(badConfig + "/v.onnx.json", "[1, 2]");
    const std::string noMap = freshFolder("no-map");
    writeFile(noMap + "/v.onnx", "x");
    writeFile(noMap + "/v.onnx.json", R"({"phoneme_id_map": {"a": "x"}})");
    const std::string noVocab = freshFolder("no-vocab");
    // Kokoro takes its vocabulary from tokenizer.json. An array in place of the vocab object gives
    // the same error as having no tokenizer.json at all, which is how the noMap folder serves a
    // Kokoro case too.
    writeFile(noVocab + "/k.onnx", "x");
    writeFile(noVocab + "/tokenizer.json", R"({"model": {"vocab": []}})");

    const struct {
        NeuralTtsModel model;
        std::string folder;
        std::string text;
    } cases[] = {
        {NeuralTtsModel::piper, empty + "/absent", "piper .onnx not in " + empty + "/absent"},
        {NeuralTtsModel::piper, empty, "piper .onnx not in " + empty},
        {NeuralTtsModel::piper, configOnly, "piper .onnx not in " + configOnly},
        {NeuralTtsModel::piper, noConfig, "piper config " + noConfig + "/b.onnx.json"},
        {NeuralTtsModel::piper, badConfig, "piper config " + badConfig + "/v.onnx.json"},
        {NeuralTtsModel::piper, noMap, "piper phoneme_id_map"},
        {NeuralTtsModel::kokoro, empty, "kokoro .onnx not in " + empty},
        {NeuralTtsModel::kokoro, noMap, "kokoro tokenizer.json vocab"},
        {NeuralTtsModel::kokoro, noVocab, "kokoro tokenizer.json vocab"},
    };
    for (const auto& c : cases) {
        const auto error = errorOf([&] {
            NeuralTts::synthesize(c.model, "Hello.", en, c.folder, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, testing::spellingEnvironment());
        });
        EXPECT_EQ(error.kind(), NeuralTtsError::Case::modelFileMissing) << c.text;
        EXPECT_EQ(error.message(), c.text);
        EXPECT_STREQ(error.fallbackReason(), "model_files_missing");
    }
}

TEST(NeuralTtsDispatch, SupertonicRendersThroughTheOneEntry) {
    // A style without the last argument is refused before the folder is looked at: "/nowhere"
    // would otherwise give a file error.
    const auto persona = errorOf([] {
        NeuralTts::synthesize(NeuralTtsModel::supertonic, "Hi.", target("en-US"), "/nowhere", std::nullopt,
                              std::nullopt, "style", std::nullopt);
    });
    EXPECT_EQ(persona.kind(), NeuralTtsError::Case::personaStyleMismatch);
    EXPECT_STREQ(persona.what(), "personaStyleMismatch: missing");

    // The same render as the Supertonic voice itself: the style and pace go in, the
    // authored phonemes do not.
    const std::string folder = supertonicFolder();
    const NeuralPcm pcm = NeuralTts::synthesize(NeuralTtsModel::supertonic, "Hello there. See you.",
                                                target("en-US"), folder, 1.5f, "zz", "F1", "female-1");
    EXPECT_EQ(pcm.voiceId, "supertonic-3:F1");
    EXPECT_EQ(pcm.segments.size(), 2u);
    EXPECT_EQ(pcm, SupertonicTts::synthesize("Hello there. See you.", target("en-US"), folder, "F1", 1.5f));
    // The toy folder is complete but holds only F1, so the unknown style is the one thing that can
    // fail.
    EXPECT_EQ(errorOf([&] {
                  NeuralTts::synthesize(NeuralTtsModel::supertonic, "Hi.", target("en-US"), folder,
                                        std::nullopt, std::nullopt, "F9", "female-9");
              }).kind(),
              NeuralTtsError::Case::styleUnavailable);
}

}  // namespace
}  // namespace tarvello::engine
