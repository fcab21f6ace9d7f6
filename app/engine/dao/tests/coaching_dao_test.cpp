#include "engine/dao/coaching_dao.hpp"
#include "dao_fixture.hpp"

namespace tarvello::app::testing {
namespace {

class CoachingDaoTest : public DaoTest {
  protected:
    void SetUp() override {
        DaoTest::SetUp();
        dao().setClock([this] { return now_; });
    }
    CoachingDao& dao() { return db_->coachingDao(); }
    static CoachingCacheKey key(std::string l1 = "ru") {
        return {"en",
                std::move(l1),
                "de",
                "think",
                "θɪŋk",
                "θ",
                CoachingSource::appleIntelligence,
                kCoachingContentVersion};
    }
    static CoachingContent content(std::string explanation) {
        return {std::move(explanation),
                CoachingSource::appleIntelligence,
                "Apple Intelligence",
                {"θ"},
                {},
                {},
                {}};
    }
};

TEST_F(CoachingDaoTest, StoresAndReplacesContentPerKey) {
    await(dao().putCachedCoaching(key(), content("first")));
    await(dao().putCachedCoaching(key(), content("second")));
    EXPECT_EQ(await(dao().getCachedCoaching(key())), content("second"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM coaching_cache"), 1);
    EXPECT_EQ(scalar("SELECT created_at FROM coaching_cache"), now_);
}

TEST_F(CoachingDaoTest, AnyOtherKeyFieldMisses) {
    await(dao().putCachedCoaching(key(), content("for Russian speakers")));
    std::vector<CoachingCacheKey> others(7, key());
    others[0].l1Code = "fr";
    others[1].l2Code = "fr";
    others[2].tokenNorm = "thin";
    others[3].expectedIpaNorm = "θɪn";
    others[4].source = CoachingSource::builtIn;
    others[5].contentVersion = kCoachingContentVersion + 1;
    others[6].readerCode = "ja";
    for (const auto& other : others)
        EXPECT_FALSE(await(dao().getCachedCoaching(other)).has_value()) << other.toString();
}

TEST_F(CoachingDaoTest, KeyWithoutWordIsNeverStoredOrRead) {
    CoachingCacheKey noWord = key();
    noWord.tokenNorm = "";
    await(dao().putCachedCoaching(noWord, content("x")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM coaching_cache"), 0);
    EXPECT_FALSE(await(dao().getCachedCoaching(noWord)).has_value());
}

TEST_F(CoachingDaoTest, UnreadableStoredContentReadsAsNoEntry) {
    for (const char* stored : {"not json", "[1, 2]", R"({"explanation": 5})"}) {
        await(dao().putCachedCoaching(key(), content("x")));
        await(db_->run<void>([stored](Connection& c) {
            c.execute("UPDATE coaching_cache SET content_json = ?", {SqlValue(std::string(stored))});
        }));
        EXPECT_FALSE(await(dao().getCachedCoaching(key())).has_value()) << stored;
    }
}

}  // namespace
}  // namespace tarvello::app::testing
