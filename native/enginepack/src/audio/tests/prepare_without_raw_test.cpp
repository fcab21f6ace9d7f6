// An analysis that lets the raw take go filters the take over itself: it must
// prepare exactly what the copying form prepares, on both of the high-pass's
// paths (whole spectrum for short takes, low band for long ones) and when no
// transform can be set up.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_prep.hpp"
#include "audio/fft_plan.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

TEST(PrepareWithoutRaw, PreparesWhatTheCopyingFormPrepares) {
    const testing::TempFolder dir("tv-prepare-without-raw");
    struct Case {
        const char* name;
        double seconds;
        bool refuseTransforms;
    };
    const std::vector<Case> cases = {
        {"short take, whole spectrum", 1.5, false},
        {"long take, low band", 12.0, false},
        {"no transform to be had", 12.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wav = dir / "take.wav";
        testing::writeAudioFile(wav, testing::speechLikeTake(c.seconds, 16000, 3), 16000, 1);
        std::optional<fft::ScopedPlanRefusal> refuse;
        if (c.refuseTransforms) refuse.emplace();
        for (const int denoise : {0, 2}) {
            const auto kept = AudioPrep::prepare(wav, 80.0, denoise);
            const auto dropped = AudioPrep::prepare(wav, 80.0, denoise, AudioPrep::RawSamples::dropped);
            EXPECT_FALSE(kept.rawSamples.empty());
            EXPECT_TRUE(dropped.rawSamples.empty());
            auto withoutRaw = kept;
            withoutRaw.rawSamples.clear();
            EXPECT_TRUE(dropped == withoutRaw) << "denoise " << denoise;
            // The high-pass ran (or, refused, is not claimed): the compared path is the one named.
            EXPECT_EQ(dropped.preprocessingVersion.substr(0, 4), c.refuseTransforms ? "raw" : "hp80");
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
