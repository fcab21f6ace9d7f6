#include "screens/capture/screen/app_refiner_environment.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "channels/local_messenger.hpp"
#include "engine/review/live_review_transcript.hpp"
#include "util/account/active_account.hpp"

namespace tarvello::app {
namespace {

// The App's own refiner environment reads stored takes, so a refined scripted take gets its
// live/final comparison (an empty reader leaves it out).
TEST(CaptureRefinerEnvironmentTest, TheAppsEnvironmentComparesTheLiveTakeWithTheRefinedOne) {
    channels::LocalMessengerPair messengers;
    ActiveAccount account;
    const CaptureRefinerEnvironment env = appCaptureRefinerEnvironment(account, messengers.app());
    ASSERT_TRUE(env.payloadReader);
    const std::string live = R"({"live_analysis":{"session":"s1"},"expected_text":"The cat",)"
                             R"("words":[{"text":"The","score":69},{"text":"cat","score":40}]})";
    const std::string final =
        R"({"words":[{"text":"The","score":70},{"text":"cat","score":90}],"refined":true})";
    const auto out =
        nlohmann::ordered_json::parse(attachLiveFinalMetrics(live, final, "en", env.payloadReader));
    ASSERT_TRUE(out.contains("live_final_comparison")) << out.dump();
    EXPECT_EQ(out["live_final_comparison"]["matched_positions"], 2);
}

}  // namespace
}  // namespace tarvello::app
