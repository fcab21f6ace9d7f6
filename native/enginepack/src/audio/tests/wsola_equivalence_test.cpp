// The WSOLA stretch against its earlier form on generated takes: the same
// samples to the bit, at the rates that search every offset and those that
// search a coarse grid first. The cost grows with the length, the paths do not.
#include <gtest/gtest.h>

#include "audio/tests/reference_time_stretch.hpp"
#include "audio/time_stretch.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

TEST(WsolaEquivalence, GeneratedTakesStretchAsBefore) {
    // Whole seconds and one sample more, a prime of 5 s (3 s at the rates whose
    // search, and cost, is several times wider), and a take shorter than one window.
    struct Case {
        std::size_t samples;
        int rate;
        float factor;
    };
    for (const Case c : {Case{160000, 16000, 1.5f}, Case{160001, 16000, 1.5f}, Case{80021, 16000, 1.5f},
                         Case{80000, 16000, 2.0f}, Case{132300, 44100, 1.5f}, Case{132313, 44100, 1.5f},
                         Case{144000, 48000, 1.25f}, Case{160, 16000, 3.0f}, Case{7, 16000, 3.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.samples << " samples at " << c.rate << " Hz x" << c.factor);
        auto take = testing::speechLikeTake(
            static_cast<double>(c.samples / static_cast<std::size_t>(c.rate) + 1), c.rate, 21);
        take.resize(c.samples);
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
