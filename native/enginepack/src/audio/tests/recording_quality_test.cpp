/*
 * Feeds synthetic takes to recordingQualityFromFrames and checks the verdict, its reason and
 * whether an SNR came back. The builders make signals of known level, so a threshold can be
 * approached from both sides. judge fixes the rate and framing for nearly all calls, and
 * expectVerdict compares the result under a label that tells table rows apart. Square waves pin
 * the limits, while a tone in noise checks the estimate on a less regular signal.
 */
#include "audio/recording_quality.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

using AudioPrep::recordingQualityFromFrames;

// Alternating +-level: every whole frame has exactly that RMS.
std::vector<float> square(float level, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = i % 2 == 0 ? level : -level;
    return out;
}

// 30 frames at the noise level, then 40 frames at the speech level.
std::vector<float> noiseThenSpeech(float noiseLevel, float speechLevel) {
    auto take = square(noiseLevel, 30 * 320);
    // With 640-sample frames starting every 320 samples, the extra 320 samples complete the last
    // speech frame: the take holds 22720 samples and its 70th frame covers 22080 to 22719. The
    // frame starting at 9280 straddles the change of level.
    const auto speech = square(speechLevel, 40 * 320 + 320);
    take.insert(take.end(), speech.begin(), speech.end());
    return take;
}

RecordingQuality judge(const std::vector<float>& take) {
    // At 16000 Hz a 40 ms frame is 640 samples, which is why the table below uses lengths of 639
    // and 640.
    return recordingQualityFromFrames(take, 16000, 40, 20);
}

struct Verdict {
    std::string quality;
    std::optional<std::string> reason;
    bool hasSnr;
};

void expectVerdict(const RecordingQuality& got, const Verdict& want, const std::string& label) {
    EXPECT_EQ(got.quality, want.quality) << label;
    EXPECT_EQ(got.reason, want.reason) << label;
    EXPECT_EQ(got.snrDb.has_value(), want.hasSnr) << label;
}

TEST(RecordingQuality, VerdictsOfTypicalTakes) {
    struct Case {
        std::string label;
        std::vector<float> take;
        Verdict want;
    };
    auto clippedQuiet = square(0.001f, 16000);
    // One negative sample is enough: clipping goes by magnitude and outranks the low level around
    // it.
    clippedQuiet[100] = -0.98f;
    auto nearlyClipped = noiseThenSpeech(0.0005f, 0.1f);
    // Sample 15000 lies in the speech part, which starts at 9600.
    nearlyClipped[15000] = 0.979f;
    const std::vector<Case> cases{
        {"empty", {}, {"poor", "too_quiet", false}},
        {"clipped whatever its level", clippedQuiet, {"poor", "clipped", false}},
        {"just below clipping", nearlyClipped, {"good", std::nullopt, true}},
        {"all zero", std::vector<float>(640, 0.0f), {"poor", "too_quiet", true}},
        {"loud without pauses", testing::sine(200, 1, 16000, 0.5f), {"fair", "snr_unavailable", false}},
        {"steady low level without pauses", square(0.005f, 16000), {"fair", "low_level", false}},
        {"between noise and speech", square(0.0015f, 16000), {"poor", "too_quiet", false}},
        {"clean speech over a quiet floor", noiseThenSpeech(0.0005f, 0.1f), {"good", std::nullopt, true}},
        {"shorter than one frame", square(0.1f, 639), {"fair", "snr_unavailable", false}},
    };
    for (const Case& c : cases) expectVerdict(judge(c.take), c.want, c.label);
    EXPECT_TRUE(judge(clippedQuiet).clipped);
    EXPECT_EQ(judge(std::vector<float>(640, 0.0f)).snrDb, 0.0);
    // A sample rate of zero must still end in a verdict, although these samples are loud.
    EXPECT_EQ(recordingQualityFromFrames(square(0.1f, 1000), 0, 40, 20).reason, "too_quiet");
}

TEST(RecordingQuality, SnrBoundaries) {
    // 0.001f itself lies just above the noise ceiling of 0.001 in double precision.
    const float noise = 0.0009f;
    const auto atSnr = [&](double db) {
        // 20 dB is a factor of 10 in amplitude. At 24 dB the speech is about 0.0143 and the whole
        // take, pauses included, about 0.0109 RMS, just enough for good.
        return noiseThenSpeech(noise, noise * static_cast<float>(std::pow(10.0, db / 20)));
    };
    struct Case {
        double db;
        Verdict want;
    };
    // Speech below 0.01 over noise at 0.0009 is low level once it is no longer noisy;
    // good needs the whole take (pauses included) at 0.01 too.
    for (const Case& c :
         {Case{9.99, {"poor", "noisy", true}}, Case{10.01, {"fair", "noisy", true}},
          Case{17.99, {"fair", "noisy", true}}, Case{18.01, {"fair", "low_level", true}},
          Case{20.9, {"fair", "low_level", true}}, Case{24.0, {"good", std::nullopt, true}}}) {
        const RecordingQuality got = judge(atSnr(c.db));
        expectVerdict(got, c.want, std::to_string(c.db));
        // Stops the test here when there is no SNR, since the next line dereferences it.
        ASSERT_TRUE(got.snrDb);
        EXPECT_NEAR(*got.snrDb, c.db, 0.001);
    }
}

TEST(RecordingQuality, ToneInNoiseAtChosenSnrs) {
    // Noise throughout at 0.0009 RMS, a tone over the last three quarters.
    const float noiseRms = 0.0009f;
    struct Case {
        double db;
        Verdict want;
    };
    for (const Case& c : {Case{9, {"poor", "noisy", true}}, Case{14, {"fair", "noisy", true}},
                          Case{30, {"good", std::nullopt, true}}}) {
        const double speechRms = noiseRms * std::pow(10.0, c.db / 20);
        // Powers add, and a sine of amplitude A has power A²/2, so the tone supplies only what the
        // noise lacks. For 9 dB, speechRms is about 0.00254 and the amplitude about 0.00335.
        const double amplitude = std::sqrt(2 * (speechRms * speechRms - noiseRms * noiseRms));
        auto tone = testing::sine(220, 1.5, 16000, static_cast<float>(amplitude));
        std::vector<float> take(32000, 0.0f);
        // The 24000 tone samples fill the take from 8000 to its end, leaving half a second of
        // noise alone.
        std::copy(tone.begin(), tone.end(), take.begin() + 8000);
        take = testing::mix(take, testing::noise(take.size(), noiseRms, 11));
        const RecordingQuality got = judge(take);
        expectVerdict(got, c.want, std::to_string(c.db));
        ASSERT_TRUE(got.snrDb);
        EXPECT_NEAR(*got.snrDb, c.db, 0.5);
    }
}

}  // namespace
}  // namespace tarvello::engine
