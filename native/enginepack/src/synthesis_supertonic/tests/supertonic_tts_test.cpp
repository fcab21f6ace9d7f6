/*
 * Renders real audio from toy graphs whose length is predictable, so sample counts show which
 * text, speed and stretch reached the model. The tests go from pace and noise on their own to
 * whole renders, then to damaged model folders and refused requests. Tests on the shared fixture
 * use one model folder, while tests that alter F1 or damage files build their own. Expected
 * lengths come from the id count of the tagged text, the seconds per id in the style and the model
 * speed.
 */
#include "synthesis_supertonic/supertonic_tts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "ort/ort_runtime.hpp"
#include "synthesis_supertonic/deterministic_random.hpp"
#include "synthesis_supertonic/supertonic_inference.hpp"
#include "toy_models.hpp"
#include "toy_supertonic.hpp"

namespace tarvello::engine::SupertonicTts {
namespace {

namespace fs = std::filesystem;
using engine::testing::errorOf;
using engine::testing::supertonicFolder;

const PronunciationTarget english{"en-US", std::nullopt, "p"};

// Samples of one sentence of `ids` ids on the toy model at 0.01 s per id.
std::size_t toyLength(int ids, float modelSpeed) {
    // For 15 ids at speed 0.7752 this is 0.15 s / 0.7752 x 16000 = 3095.97, cut to 3095. Callers
    // allow a few samples of difference, since rounding may fall differently in the renderer.
    return static_cast<std::size_t>(static_cast<float>(ids) * 0.01f / modelSpeed *
                                    static_cast<float>(engine::testing::toySupertonicRate));
}

TEST(SupertonicPace, SlowPacesRunTheModelAtItsSlowestAndStretch) {
    struct Case {
        std::optional<float> pace;
        float speed, modelSpeed, stretch;
    };
    // Pace 0.25 asks for 0.25 x 0.7752 = 0.1938. The model stops at 0.7, so the stretch makes up
    // 0.7 / 0.1938 = 3.6119. Pace 0.903 lands just above 0.7 and needs no stretch, while 0.9 lands
    // just below and does.
    const Case cases[] = {
        {std::nullopt, 0.7752f, 0.7752f, 1.0f}, {2.0f, 1.5504f, 1.5504f, 1.0f},
        {0.25f, 0.1938f, 0.7f, 3.6119f},        {0.9f, 0.69768f, 0.7f, 1.0033f},
        {0.903f, 0.70001f, 0.70001f, 1.0f},
    };
    for (const auto& c : cases) {
        const Pace p = pace(c.pace);
        EXPECT_NEAR(p.speed, c.speed, 1e-4) << c.pace.value_or(-1);
        EXPECT_NEAR(p.modelSpeed, c.modelSpeed, 1e-4) << c.pace.value_or(-1);
        EXPECT_NEAR(p.stretchFactor, c.stretch, 1e-4) << c.pace.value_or(-1);
    }
    // NaN compares false with everything, so a plain "below minimum or above maximum" test would
    // let it through; it has its own place in this list for that reason.
    for (const float bad : {2.5f, 0.2f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(errorOf([&] { pace(bad); }).kind(), NeuralTtsError::Case::invalidPace) << bad;
}

TEST(SupertonicNoise, SeededByFnv1aAndNormallyDistributed) {
    // The state before the first draw is the hash of the seed string. Changing the hash would
    // change the noise, and with it the audio of existing requests.
    EXPECT_EQ(DeterministicRandom("").state(), 0xcbf29ce484222325ULL);
    EXPECT_EQ(DeterministicRandom("a").state(), 0xaf63dc4c8601ec8cULL);
    DeterministicRandom random("tts.supertonic.3|en-US|F1|Hello.");
    double sum = 0, squares = 0;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
        const double v = random.normal();
        sum += v;
        squares += v * v;
    }
    // Over 20000 draws the standard error is about 0.007 for the mean and 0.01 for the mean
    // square, so both limits are several errors wide. The seed is fixed, so the result does not
    // vary between runs.
    EXPECT_NEAR(sum / count, 0.0, 0.03);
    EXPECT_NEAR(squares / count, 1.0, 0.05);
}

// Keeps one toy folder for the whole suite. It and render are static so that the capture-free
// lambdas given to errorOf can use them. Files a test adds stay for the tests after it, so F1 must
// not be changed here.
class SupertonicTtsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { folder_ = new std::string(supertonicFolder()); }
    static void TearDownTestSuite() { delete folder_; }
    static NeuralPcm render(std::string_view text, std::optional<float> paceScale = std::nullopt,
                            const PronunciationTarget& target = english, const std::string& style = "F1") {
        return synthesize(text, target, *folder_, style, paceScale);
    }
    static std::string* folder_;
};
std::string* SupertonicTtsTest::folder_ = nullptr;

TEST_F(SupertonicTtsTest, TheGraphsReadThePreprocessedTaggedText) {
    struct Case {
        const char* text;
        const char* locale;
        int ids;  // scalars of the preprocessed, tagged text
    };
    // The tags count as ids: "<en>" is 4, "Hello." is 6 and "</en>" is 5, which makes 15.
    const Case cases[] = {
        {"Hello", "en-US", 15},      // <en>Hello.</en>
        {"Hello!", "en-US", 15},     // <en>Hello!</en>
        {"a , b", "en-US", 14},      // <en>a, b.</en>
        {"\uFB01ne", "en-US", 14},   // <en>fine.</en>
        {"Hi", "zh-CN", 12},         // <na>Hi.</na>
        {"\U0001F600", "en-US", 9},  // <en></en>: only the tags are left to speak
    };
    for (const auto& c : cases) {
        const NeuralPcm pcm = render(c.text, std::nullopt, {c.locale, std::nullopt, "p"});
        EXPECT_NEAR(static_cast<double>(pcm.samples.size()), static_cast<double>(toyLength(c.ids, 0.7752f)),
                    2)
            << c.text;
        EXPECT_EQ(pcm.sampleRate, engine::testing::toySupertonicRate);
        EXPECT_EQ(pcm.voiceId, "supertonic-3:F1");
        ASSERT_EQ(pcm.segments.size(), 1u) << c.text;
    }
    // U+00F8 is the one scalar the toy indexer maps to -1. The next case, U+20000, lies past the
    // end of the 65536-entry table; both must give the same kind of error.
    const auto unmapped = errorOf([] { render("S\u00F8ren is fine"); });
    EXPECT_EQ(unmapped.kind(), NeuralTtsError::Case::phonemeCoverageIncomplete);
    EXPECT_EQ(unmapped.message(), "supertonic unicode indexer cannot represent input");
    EXPECT_EQ(errorOf([] { render("Fine. \U00020000"); }).kind(),
              NeuralTtsError::Case::phonemeCoverageIncomplete);
    // Whitespace alone produces no chunk, so there is nothing to render. The emoji above differs:
    // it forms a chunk first and loses its content only in preprocessing.
    EXPECT_EQ(errorOf([] { render(" \n\t "); }).kind(), NeuralTtsError::Case::phonemizationEmpty);
}

TEST_F(SupertonicTtsTest, ARepeatGivesIdenticalAudioAndTheSeedFollowsTheRequest) {
    const NeuralPcm first = render("Hello there. See you soon.");
    const NeuralPcm again = render("Hello there. See you soon.");
    ASSERT_FALSE(first.samples.empty());
    EXPECT_EQ(first.samples.size(), again.samples.size());
    // Compares the bytes, which is stricter than comparing floats, where 0.0 and -0.0 count as
    // equal.
    EXPECT_EQ(std::memcmp(first.samples.data(), again.samples.data(), first.samples.size() * sizeof(float)),
              0);
    EXPECT_EQ(first, again);

    // The locale enters the seed as written: its letter case alone changes the noise.
    const NeuralPcm lower = render("Hello there. See you soon.", std::nullopt, {"en-us", std::nullopt, "p"});
    // The noise does not affect the predicted duration, so the lengths must match. Asserting that
    // first means the inequality below can only come from the sample values.
    ASSERT_EQ(lower.samples.size(), first.samples.size());
    EXPECT_NE(lower.samples, first.samples);
    // F2 is written with the same values as F1, so only the style id in the seed can make the
    // audio differ.
    engine::testing::writeSupertonicStyle(*folder_, "F2", 0.01f);
    EXPECT_NE(render("Hello there. See you soon.", std::nullopt, english, "F2").samples, first.samples);
}

TEST_F(SupertonicTtsTest, SentencesAreGappedAndChunksJoinWithoutGap) {
    const NeuralPcm three = render("One two. Three four. Five six.");
    ASSERT_EQ(three.segments.size(), 3u);
    EXPECT_EQ(three.segments[0].leadingGapMs, 0);
    EXPECT_EQ(three.segments[1].leadingGapMs, 200);
    EXPECT_EQ(three.segments[2].leadingGapMs, 200);
    EXPECT_EQ(three.segments[1].words, (std::vector<std::string>{"Three", "four."}));
    EXPECT_NEAR(three.segments[1].startMs, three.segments[0].startMs + three.segments[0].durationMs + 200, 1);
    // 200 ms at 16000 samples per second.
    const std::size_t gap = 3200;
    // Each sentence is tagged separately: "One two." is 8 + 9 = 17 ids and "Three four." is 11 + 9
    // = 20. Probing the middle of each gap leaves 1600 samples on either side for rounding.
    for (const std::size_t at :
         {toyLength(17, 0.7752f) + gap / 2, toyLength(17, 0.7752f) + toyLength(20, 0.7752f) + gap + gap / 2})
        EXPECT_EQ(three.samples.at(at), 0.0f) << at;  // inside the 200 ms of silence

    // Three sentences of 141 characters: the first two share a 283-character chunk,
    // the third starts the next chunk right after the previous audio.
    const std::string sentence = std::string(140, 'a') + ".";
    // Two sentences and a space take 141 + 1 + 141 = 283 of the 300 characters allowed; a third
    // would need 425.
    const NeuralPcm chunked = render(sentence + " " + sentence + " " + sentence);
    ASSERT_EQ(chunked.segments.size(), 3u);
    EXPECT_EQ(chunked.segments[1].leadingGapMs, 200);
    EXPECT_EQ(chunked.segments[2].leadingGapMs, 0);
    EXPECT_NEAR(chunked.segments[2].startMs, chunked.segments[1].startMs + chunked.segments[1].durationMs, 1);
    const std::size_t each = toyLength(150, 0.7752f);  // <en> + 141 + </en>
    // Three sentences but a single gap, because the chunk border adds none.
    EXPECT_NEAR(static_cast<double>(chunked.samples.size()), static_cast<double>(3 * each + gap), 3);
}

TEST_F(SupertonicTtsTest, SlowPacesAreStretchedWithTheirSegments) {
    const std::string text = "Good morning. Nice day.";
    // Both renders run the model at practically 0.7, so the ratio of their lengths is the stretch
    // factor alone.
    const NeuralPcm plain = render(text, 0.903f);  // the slowest pace the model speaks itself
    const NeuralPcm slow = render(text, 0.25f);
    const double factor = pace(0.25f).stretchFactor;
    ASSERT_EQ(plain.segments.size(), 2u);
    ASSERT_EQ(slow.segments.size(), 2u);
    EXPECT_NEAR(static_cast<double>(slow.samples.size()) / static_cast<double>(plain.samples.size()), factor,
                0.002);
    EXPECT_NEAR(slow.segments[1].startMs, factor * static_cast<double>(plain.segments[1].startMs), 3);
    EXPECT_NEAR(slow.segments[1].durationMs, factor * static_cast<double>(plain.segments[1].durationMs), 3);
    // The silence is stretched with the speech: 200 ms x 3.6119 is about 722 ms.
    EXPECT_NEAR(slow.segments[1].leadingGapMs, std::round(factor * 200), 1);

    // The stretch keeps the level of the unstretched audio.
    const auto rms = [](const std::vector<float>& samples) {
        double sum = 0;
        for (const float s : samples) sum += static_cast<double>(s) * s;
        return std::sqrt(sum / static_cast<double>(samples.size()));
    };
    EXPECT_NEAR(rms(slow.samples), rms(plain.samples), 0.05 * rms(plain.samples));

    // Pace 2 is reached by speaking faster, not by stretching.
    const NeuralPcm fast = render("Hello", 2.0f);
    EXPECT_NEAR(static_cast<double>(fast.samples.size()), static_cast<double>(toyLength(15, 1.5504f)), 2);
}

TEST(SupertonicDuration, APredictionOutsideZeroToTheSentenceCapFails) {
    struct Case {
        // At 0.5 s per id, "Hello" lasts 15 x 0.5 / 0.7752 = 9.7 s and is accepted. 1e30 is still
        // a finite float but gives far more samples than a 64-bit count can hold, so the check has
        // to come before any conversion to a length.
        float secondsPerId;
        bool renders;
    };
    // "Hello" is 15 ids at the base speed 0.7752: 7 s per id would be 135 s of speech.
    const Case cases[] = {{0.5f, true}, {0.0f, false}, {-0.01f, false}, {7.0f, false}, {1e30f, false}};
    const std::string folder = supertonicFolder();
    for (const auto& c : cases) {
        // Rewrites F1 in the same folder on each round, which works only as long as a render reads
        // the style file anew.
        engine::testing::writeSupertonicStyle(folder, "F1", c.secondsPerId);
        if (c.renders) {
            EXPECT_FALSE(synthesize("Hello", english, folder, "F1", std::nullopt).samples.empty());
            continue;
        }
        const auto error = errorOf([&] { synthesize("Hello", english, folder, "F1", std::nullopt); });
        EXPECT_EQ(error.kind(), NeuralTtsError::Case::inferenceFailed) << c.secondsPerId;
        EXPECT_EQ(error.message(), "duration_predictor returned invalid duration") << c.secondsPerId;
    }
}

TEST(SupertonicModelFolder, MissingOrDamagedFilesFailWithTheirCase) {
    using Case_ = NeuralTtsError::Case;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        Case_ kind;
        std::string message;  // a prefix of the error's message
    };
    // Returns the damage as a function to be run later. The inner lambda copies the path pointer,
    // which stays valid because the callers pass string literals.
    const auto remove = [](const char* path) {
        return [=](const std::string& f) { fs::remove(f + "/" + path); };
    };
    const auto write = [](const char* path, std::string bytes) {
        return [=](const std::string& f) { engine::testing::writeFile(f + "/" + path, bytes); };
    };
    const Case cases[] = {
        {"no configuration", remove("onnx/tts.json"), Case_::modelFileMissing, "supertonic onnx/tts.json"},
        {"zero sample rate",
         write(
             "onnx/tts.json",
             R"({"ae":{"sample_rate":0,"base_chunk_size":4},"ttl":{"chunk_compress_factor":2,"latent_dim":3}})"),
         Case_::modelFileMissing, "supertonic onnx/tts.json: ae.sample_rate out of range"},
        {"no style", remove("voice_styles/F1.json"), Case_::styleUnavailable, "F1"},
        {"short indexer", write("onnx/unicode_indexer.json", "[1,2,3]"), Case_::modelFileMissing,
         "supertonic unicode_indexer.json"},
        {"no text encoder", remove("onnx/text_encoder.onnx"), Case_::modelFileMissing,
         "supertonic text_encoder.onnx"},
        {"garbage vocoder", write("onnx/vocoder.onnx", "not a model"), Case_::inferenceFailed, ""},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case keeps one case's damage out of the next.
        const std::string folder = supertonicFolder();
        c.damage(folder);
        const auto error = errorOf([&] { synthesize("Hello", english, folder, "F1", std::nullopt); });
        EXPECT_EQ(error.kind(), c.kind) << c.what;
        // Only the start of the message is compared, so a case can leave the detail after it open.
        EXPECT_EQ(error.message().substr(0, c.message.size()), c.message)
            << c.what << ": " << error.message();
    }

    // The graph here is a valid model that loads and runs; its output is what gets rejected, and
    // the error names both the graph and the output.
    const auto wrongLatent = errorOf([] {
        synthesize("Hello", english, supertonicFolder(0.01f, "vector_estimator_short"), "F1", std::nullopt);
    });
    EXPECT_EQ(wrongLatent.message(), "vector_estimator returned invalid denoised_latent");

    // Text that is not JSON surfaces as the parser's own exception, not as a NeuralTtsError, so
    // callers have to handle both.
    const std::string broken = supertonicFolder();
    engine::testing::writeFile(broken + "/onnx/tts.json", "{");
    EXPECT_THROW(synthesize("Hello", english, broken, "F1", std::nullopt), nlohmann::json::exception);

    // Request errors come before any file is read.
    EXPECT_EQ(errorOf([] { synthesize("Hi", english, "/nowhere", "F1", 2.5f); }).kind(), Case_::invalidPace);
    EXPECT_EQ(errorOf([] { synthesize("Hi", english, "/nowhere", std::nullopt, 1.0f); }).message(),
              "missing");

    // A loader that fails the way a missing library does: it puts the reason in the buffer and
    // returns null. Passing this runtime in the environment reaches the failure without changing
    // the machine.
    ort::OrtRuntime absent([](char* message, int32_t size) -> TvOrt* {
        std::strncpy(message, "libonnxruntime.so.1: cannot open shared object file",
                     static_cast<std::size_t>(size));
        return nullptr;
    });
    const auto noRuntime = errorOf([&] {
        synthesize("Hello", english, supertonicFolder(), "F1", std::nullopt, {&absent, nullptr});
    });
    EXPECT_EQ(noRuntime.kind(), Case_::runtimeUnavailable);
}

}  // namespace
}  // namespace tarvello::engine::SupertonicTts
