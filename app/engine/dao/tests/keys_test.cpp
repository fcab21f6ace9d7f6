#include <gtest/gtest.h>

#include <QTimeZone>

#include <regex>

#include "engine/dao/sync_ids.hpp"
#include "engine/dao/workspace_keys.hpp"

namespace tarvello::app {
namespace {

TEST(SyncIds, StableIdsAreTheSharedFnvForm) {
    EXPECT_EQ(stableSyncId("preference:x"), "tvl063-5db7fe332953695e");
    // A negative hash is written with its sign, giving two dashes in a row.
    EXPECT_EQ(stableSyncId("abc"), "tvl063--18e05de6fabea8b5");
    EXPECT_EQ(stableSyncId("abc"), stableSyncId("abc"));
    EXPECT_EQ(stableSyncId(""), "tvl063--340d631b7bdddcdb");
    // Short hashes are padded to 16 characters, in front of the minus sign too.
    EXPECT_EQ(stableSyncId("k4100"), "tvl063-0-dec1a6f29b8847");
    EXPECT_EQ(stableSyncId("p6500"), "tvl063-00d4d0185f34cc9a");
}

TEST(SyncIds, NewIdsStartWithTheirTimeInBase36) {
    const std::regex shape("^[0-9a-z]{9}-[0-9a-z]{16}$");
    const std::string id = newSyncId(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    EXPECT_EQ(id.substr(0, 10), "0loyw3v28-");
    EXPECT_EQ(newSyncIdAtMs(0).substr(0, 10), "000000000-");
    EXPECT_NE(newSyncIdAtMs(5), newSyncIdAtMs(5));
    EXPECT_LT(newSyncIdAtMs(1'000), newSyncIdAtMs(2'000'000));
}

TEST(WorkspaceKeys, SegmentTable) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {" Pt_BR ", "pt-br"}, {"zh-Hans-CN", "zh-hans-cn"}, {"", ""}, {"en--US!", "en-us-"}, {"-fr", "-fr"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(workspaceSegment(in), out) << in;
}

TEST(WorkspaceKeys, AggregateKeysAndPersonalWordKeys) {
    EXPECT_EQ(aggregateMarkKey("a", ""), std::string("a\0", 2));
    EXPECT_EQ(aggregateMarkKey("hi", "haɪ"), std::string("hi\0haɪ", 7));
    EXPECT_EQ(personalTrainingWordsPreferenceKey("fr-fr", "fr-FR"), "training.personal_words.v1:fr-fr:fr-FR");
    EXPECT_EQ(personalTrainingWordsPreferenceKey("a b:c", "é(!)"),
              "training.personal_words.v1:a%20b%3Ac:%C3%A9(!)");
}

}  // namespace
}  // namespace tarvello::app
