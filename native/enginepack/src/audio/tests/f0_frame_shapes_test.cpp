// The pitch contour of other window, hop and range settings against the
// difference summed directly: the transforms a frame shares with its
// neighbours must give the same values whatever the frames' shape and
// wherever the take ends.
#include <gtest/gtest.h>

#include <vector>

#include "audio/f0_tracker.hpp"
#include "audio/fft_plan.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {

struct Shape {
    const char* name;
    int windowMs;
    int hopMs;
    double fMinHz;
};

TEST(F0FrameShapes, EveryShapeMatchesTheDirectDifference) {
    const std::vector<Shape> shapes = {
        {"a block a hop", 40, 10, 50.0},  // each frame brings one new block
        {"lags within a block", 50, 20, 100.0},
        {"short window, long lags", 25, 10, 50.0},
        {"hop longer than the window", 20, 40, 60.0},  // frames share nothing
        {"blocks of one millisecond", 33, 7, 50.0},    // too small to share: whole spans
    };
    // Whole blocks and none: the last frames reach past the last whole block.
    for (const std::size_t extra : {std::size_t{0}, std::size_t{77}}) {
        auto take = testing::speechLikeTake(4.0, 16000, 5);
        take.resize(take.size() + extra, 0.01f);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(::testing::Message()
                         << shape.name << ", " << extra << " samples past whole seconds");
            F0Tracker::Config config;
            config.windowMs = shape.windowMs;
            config.fMinHz = shape.fMinHz;
            const int frames = static_cast<int>(take.size() / (16 * shape.hopMs));
            const auto shared = F0Tracker::f0Contour(take, 16000, frames, shape.hopMs, config);
            std::vector<float> direct;
            {
                fft::ScopedPlanRefusal refuse;
                direct = F0Tracker::f0Contour(take, 16000, frames, shape.hopMs, config);
            }
            ASSERT_EQ(shared.size(), direct.size());
            std::size_t voiced = 0;
            for (std::size_t j = 0; j < shared.size(); ++j) {
                voiced += direct[j] > 0;
                EXPECT_EQ(shared[j], direct[j]) << "frame " << j;
            }
            EXPECT_GT(voiced, shared.size() / 3);  // the voiced path is what is compared
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
