// The WSOLA stretch against its earlier form on generated takes: the same
// samples to the bit, at the rates that search every offset and those that
// search a coarse grid first.
#include <gtest/gtest.h>

#include "audio/tests/reference_time_stretch.hpp"
#include "audio/time_stretch.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

TEST(WsolaEquivalence, GeneratedTakesStretchAsBefore) {
    struct Case {
        double seconds;
        int rate;
        float factor;
    };
    for (const Case c :
         {Case{10, 16000, 1.5f}, Case{60, 16000, 1.5f}, Case{300, 16000, 1.5f}, Case{10, 16000, 2.0f},
          Case{10, 44100, 1.5f}, Case{10, 48000, 1.25f}, Case{0.01, 16000, 3.0f}}) {
        // The five-minute take only where the reference form is not instrumented.
        if (c.seconds > 60 && ::tarvello::testing::kSanitizedBuild) continue;
        SCOPED_TRACE(::testing::Message() << c.seconds << " s at " << c.rate << " Hz x" << c.factor);
        auto take = testing::speechLikeTake(c.seconds, c.rate, 21);
        // Digital silence inside: segments below the energy floor score zero.
        std::fill(take.begin() + static_cast<long>(take.size() / 3),
                  take.begin() + static_cast<long>(take.size() / 2), 0.0f);
        const auto stretched = TimeStretch::wsola(take, c.rate, c.factor);
        const auto before = TimeStretch::reference::referenceWsola(take, c.rate, c.factor);
        ASSERT_EQ(stretched.size(), before.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < before.size(); ++i) differing += stretched[i] != before[i];
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
}  // namespace tarvello::engine
