#include <gtest/gtest.h>

#include "widgets/take_history/engine_debug_card.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

TEST(EngineDebugCard, LinesInOrderWithAbsentValuesAsNull) {
    EXPECT_TRUE(engineDebugLines(json::object()).isEmpty());
    const json debug = {
        {"preprocessing_version", 3},
        {"recording_quality", {{"quality", "good"}, {"snr_db", 23.456}, {"clipped", true}}},
        {"gop",
         {{"gop_calibration_source", "bundled"},
          {"non_blank_coverage_ratio", 0.8765},
          {"gop_scoreable_phone_count", 12},
          {"gop_unscoreable_phone_count", 2}}},
    };
    EXPECT_EQ(
        engineDebugLines(debug),
        (QStringList{"preprocessing: 3", "recording: good · snr 23.5 dB · CLIPPED", "calibration: null",
                     "cal source: bundled", "alignment coverage: 0.88", "phones: 12 scored / 2 gated "}));
    EXPECT_EQ(engineDebugLines({{"recording_quality", {{"snr_db", "loud"}}}}),
              QStringList{"recording: null"});
}

TEST(EngineDebugCard, MarginsPutGatedPhonesFirstAndCapTheList) {
    json margins = json::array({"not an entry"});
    for (int i = 0; i < 30; ++i) {
        json e = {{"ipa", QStringLiteral("p%1").arg(i).toStdString()}, {"m", 1.0 - i * 0.01}, {"s", 80}};
        if (i % 10 == 0) e["r"] = "low_coverage";
        margins.push_back(e);
    }
    margins.push_back({{"ipa", "x"}, {"m", "n/a"}});
    const QStringList lines = engineDebugLines({{"phoneme_margins", margins}});
    ASSERT_EQ(lines.size(), 2 + 24 + 1);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("phone · margin · score · reason"));
    // The three gated phones by rising margin, then the rest from the least certain.
    EXPECT_EQ(lines[2], QStringLiteral("p20  0.80  80  low_coverage"));
    EXPECT_EQ(lines[4], QStringLiteral("p0  1.00  80  low_coverage"));
    EXPECT_EQ(lines[5], QStringLiteral("x  —  —  "));  // a non-numeric margin counts as 0
    EXPECT_EQ(lines[6], QStringLiteral("p29  0.71  80  "));
    EXPECT_EQ(lines.last(), QStringLiteral("… +7 more"));
}

}  // namespace
}  // namespace tarvello::app
