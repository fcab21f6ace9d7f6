// The recognition front end with recognisers passed in as plain functions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/front_end.hpp"
#include "service/sidecar_error.hpp"

namespace tarvello::engine {
namespace {

using FE = RecognitionFrontEnd;
using Cuts = std::vector<std::pair<std::size_t, std::size_t>>;

// One frame per 320 samples, vocabulary of 2, IPA "p<first sample index>".
PhonemeRecognizeResponse fakeResponse(const std::vector<float>& samples, std::int64_t vocab = 2) {
    PhonemeRecognizeResponse r;
    const auto frames = static_cast<std::int64_t>(samples.size() / 320);
    r.logits =
        LogitsBuffer(frames, vocab, std::vector<float>(static_cast<std::size_t>(frames * vocab), 0.5f));
    r.predictedIds.assign(static_cast<std::size_t>(frames), 1);
    r.frameRate = 50;
    r.ipa = "a";
    return r;
}

std::vector<float> loud(std::size_t n) {
    return std::vector<float>(n, 0.5f);
}

TEST(PhonemeChunkCuts, CutsAtQuietPointsOrFixedPlaces) {
    auto quietAt = loud(200000);
    // Windows [79040, 80000) are silent: three full 320-sample windows.
    for (std::size_t i = 79040; i < 80000; ++i) quietAt[i] = 0;
    auto shortTail = loud(160100);  // fixed cuts would leave 100 samples
    // The first piece's last window at exactly half the piece's mean level (every sum exact:
    // whole multiples of 2^-20), the bar a window must not pass to be cut at.
    std::vector<float> halfMean(200000, 159680 * 0x1p-20f);
    for (std::size_t i = 79680; i < 80000; ++i) halfMean[i] = 79680 * 0x1p-20f;
    struct Row {
        const char* name;
        std::vector<float> samples;
        Cuts cuts;
    } rows[] = {
        {"fits one piece", loud(80000), {{0, 80000}}},
        {"constant loud", loud(200000), {{0, 80000}, {80000, 160000}, {160000, 200000}}},
        {"silent", std::vector<float>(200000, 0.0f), {{0, 80000}, {80000, 160000}, {160000, 200000}}},
        {"quiet windows, the last one wins", quietAt, {{0, 79840}, {79840, 159840}, {159840, 200000}}},
        {"a window at half the mean is quiet enough",
         halfMean,
         {{0, 79840}, {79840, 159840}, {159840, 200000}}},
        {"short tail moved back",
         shortTail,
         {{0, 80000},
          {80000, 160100 - FE::minPhonemeChunkSamples},
          {160100 - FE::minPhonemeChunkSamples, 160100}}},
    };
    for (const auto& row : rows) EXPECT_EQ(FE::phonemeChunkCuts(row.samples, 80000), row.cuts) << row.name;
}

TEST(ChunkedRecognize, OnePieceIsReturnedUntouched) {
    PhonemeRecognizeResponse reply = fakeResponse(loud(640));
    reply.ipa = " a  b ";
    reply.raw["window"] = AnyCodable("w1");
    int calls = 0;
    auto out = FE::chunkedRecognize(loud(640), 80000, [&](const std::vector<float>&) {
        ++calls;
        return reply;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out.ipa, " a  b ");
    EXPECT_EQ(out.raw.at("window"), AnyCodable("w1"));
}

TEST(ChunkedRecognize, StitchesPiecesAndSkipsEmptyIpa) {
    int piece = 0;
    auto out = FE::chunkedRecognize(loud(200000), 80000, [&](const std::vector<float>& s) {
        auto r = fakeResponse(s);
        r.ipa = piece == 1 ? "" : "x" + std::to_string(piece);
        r.raw["piece"] = AnyCodable(piece++);
        return r;
    });
    EXPECT_EQ(out.ipa, "x0 x2");
    EXPECT_EQ(out.logits.frameCount(), 250 + 250 + 125);
    EXPECT_EQ(out.logits.values().size(), 625u * 2);
    EXPECT_EQ(out.predictedIds.size(), 625u);
    EXPECT_EQ(out.raw.at("piece"), AnyCodable(2));
}

// Each piece the recogniser hears is the take's samples between two cuts, whatever it heard
// before: a longer piece, then a shorter last one.
TEST(ChunkedRecognize, EachPieceIsTheTakeBetweenItsCuts) {
    auto take = loud(200000);
    for (std::size_t i = 0; i < take.size(); ++i) take[i] *= static_cast<float>(i % 997) / 997.0f;
    std::vector<std::vector<float>> heard;
    FE::chunkedRecognize(take, 80000, [&](const std::vector<float>& s) {
        heard.push_back(s);
        return fakeResponse(s);
    });
    const auto cuts = FE::phonemeChunkCuts(take, 80000);
    ASSERT_EQ(heard.size(), cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k)
        EXPECT_EQ(heard[k], std::vector<float>(take.begin() + static_cast<std::ptrdiff_t>(cuts[k].first),
                                               take.begin() + static_cast<std::ptrdiff_t>(cuts[k].second)))
            << "piece " << k;
}

TEST(ChunkedRecognize, VocabularyDriftFails) {
    int piece = 0;
    try {
        FE::chunkedRecognize(loud(200000), 80000, [&](const std::vector<float>& s) {
            return fakeResponse(s, piece++ == 0 ? 2 : 3);
        });
        FAIL();
    } catch (const SidecarError& error) {
        EXPECT_EQ(error.kind(), SidecarError::Case::phonemeFailed);
        EXPECT_EQ(error.text(), "chunk vocabSize drift: chunk=3 first=2");
    }
}

class FrontEndBranches : public ::testing::Test {
  protected:
    AnalyzeFrontEndBranches run(const std::optional<std::string>& target, FE::Transcribe transcribe) {
        return FE::runFrontEndBranches(
            "/take.wav", "en-US", target, std::nullopt, 80000, FE::uptime, transcribe,
            [](const std::filesystem::path&) {
                AudioPrep::PreparedAudio prepared;
                prepared.samples = loud(3200);
                return prepared;
            },
            [this](const std::vector<float>& s) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                phonemeDone = true;
                return fakeResponse(s);
            },
            [] {
                return std::optional<PhonemeReadyPayload>(PhonemeReadyPayload{{"<b>", "a"}, 0, {}});
            },
            [](const std::string& text, const std::string&) {
                return std::vector<std::string>{"ipa:" + text};
            });
    }
    std::atomic<bool> phonemeDone{false};
};

TEST_F(FrontEndBranches, UsesTheTargetTextWhenItIsNotBlank) {
    auto out = run("  Hello there \n", [](auto&&...) { return Transcription{"hallo", {}, {}, {}}; });
    EXPECT_TRUE(out.usedTargetText);
    EXPECT_EQ(out.expectedText, "Hello there");
    EXPECT_EQ(out.expectedWords, (std::vector<std::string>{"hello", "there"}));
    EXPECT_EQ(out.expectedWordIpas, (std::vector<std::string>{"ipa:Hello there", ""}));
    EXPECT_EQ(out.phonemeResp.logits.frameCount(), 10);
    ASSERT_TRUE(out.ready);
    EXPECT_LE(out.asrFinishedAt, out.ipaFinishedAt);
    EXPECT_LE(out.phonemeFinishedAt, out.dependenciesReadyAt);
}

TEST_F(FrontEndBranches, ABlankTargetFallsBackToTheRecognisedText) {
    auto out = run("   ", [](auto&&...) { return Transcription{" hi you", {}, {}, {}}; });
    EXPECT_FALSE(out.usedTargetText);
    EXPECT_EQ(out.expectedText, " hi you");
}

TEST_F(FrontEndBranches, ASpeechFailureWaitsForThePhonemeBranch) {
    try {
        run(std::nullopt, [](auto&&...) -> Transcription { throw std::runtime_error("readTimeout(30.0)"); });
        FAIL();
    } catch (const SidecarError& error) {
        EXPECT_STREQ(error.what(), "asrFailed(\"readTimeout(30.0)\")");
        EXPECT_TRUE(phonemeDone);
    }
}

}  // namespace
}  // namespace tarvello::engine
