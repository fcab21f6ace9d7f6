#include <gtest/gtest.h>

#include <QFuture>
#include <nlohmann/json.hpp>

#include "services/config/app_config.hpp"

using namespace tarvello::app;

namespace {

std::string failureText(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

class AppConfigTest : public testing::Test {
  protected:
    void TearDown() override { AppConfig::resetForTesting(); }
};

TEST_F(AppConfigTest, ParsesFlagsStagesAndTrimmedId) {
    const AppConfig c = AppConfig::parse(R"({"id":" standard ","languageStages":[" Early ","SUPPORTED",3],
        "features":{"a":true,"b":"true","c":1,"d":false,"a2":null,"dup":true,"dup":false}})",
                                         "standard");
    EXPECT_EQ(c.id, "standard");
    EXPECT_EQ(c.languageStages, (QSet<QString>{"early", "supported", "3"}));
    EXPECT_TRUE(c.isFeatureEnabled("a"));
    for (const char* off : {"b", "c", "d", "a2", "dup", "unnamed"})
        EXPECT_FALSE(c.isFeatureEnabled(off)) << off;
    EXPECT_TRUE(c.offersStage(" Early"));
    EXPECT_FALSE(c.offersStage("limited"));

    const AppConfig open =
        AppConfig::parse(R"({"id":"x","defaultFeatureState":true,"languageStages":[]})", "x");
    EXPECT_TRUE(open.isFeatureEnabled("anything"));
    EXPECT_TRUE(open.offersStage("limited"));
}

TEST_F(AppConfigTest, RejectsMalformedFilesWithTheirMessages) {
    struct Case {
        const char* json;
        std::string message;  // empty: any parse or type error
    };
    const Case cases[] = {
        {R"({"label":"x"})", "App config must declare a non-empty id."},
        {R"({"id":"  "})", "App config must declare a non-empty id."},
        {R"({"id":"pro"})", R"(App config id "pro" does not match requested "standard".)"},
        {R"({"id":"standard","features":[]})", R"(App config "features" must be an object.)"},
        {R"({"id":"standard","label":3})", R"(App config "label" must be text.)"},
        {R"({"id":"standard","description":{}})", R"(App config "description" must be text.)"},
        {R"({"id":"standard","defaultFeatureState":"yes"})",
         R"(App config "defaultFeatureState" must be a boolean.)"},
        {R"({"id":"standard","languageStages":"early"})", R"(App config "languageStages" must be a list.)"},
        {R"([1])", "App config must be a JSON object."},
        {R"({"id":5})", ""},
        {R"({"id":)", ""},
    };
    for (const Case& c : cases) {
        const std::string got = failureText([&] { AppConfig::parse(c.json, "standard"); });
        if (c.message.empty())
            EXPECT_NE(got, "<no failure>") << c.json;
        else
            EXPECT_EQ(got, c.message) << c.json;
    }
}

TEST_F(AppConfigTest, NormalisesTheBuildId) {
    EXPECT_EQ(AppConfig::normalizeConfigId("  "), "standard");
    EXPECT_EQ(AppConfig::normalizeConfigId(" pro_2-b "), "pro_2-b");
    EXPECT_EQ(failureText([] { AppConfig::normalizeConfigId("../etc"); }),
              R"(Invalid app config id "../etc".)");
}

TEST_F(AppConfigTest, LoadsOnceAndFailsWithoutLeavingAConfiguration) {
    EXPECT_EQ(AppConfig::effective(), AppConfig::builtInDefault());
    int reads = 0;
    const auto reader = [&reads](const QString& path) {
        ++reads;
        EXPECT_EQ(path, "assets/app_configs/kids.json");
        return QByteArray(R"({"id":"kids","features":{"library.workbench":true}})");
    };
    QFuture<void> first = AppConfig::ensureLoaded(reader, "kids");
    first.waitForFinished();
    AppConfig::ensureLoaded(reader, "kids").waitForFinished();
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(AppConfig::current());
    EXPECT_TRUE(AppConfig::effective().isFeatureEnabled("library.workbench"));
    EXPECT_FALSE(AppConfig::effective().isFeatureEnabled("library.myPitch"));

    AppConfig::resetForTesting();
    QFuture<void> missing = AppConfig::ensureLoaded(
        [](const QString& path) -> QByteArray {
            throw std::runtime_error("Asset not found: " + path.toStdString());
        },
        "standard");
    EXPECT_THROW(missing.waitForFinished(), std::runtime_error);
    EXPECT_FALSE(AppConfig::current());
    QFuture<void> badId = AppConfig::ensureLoaded(reader, "a b");
    EXPECT_THROW(badId.waitForFinished(), AppConfigFormatError);
    EXPECT_EQ(reads, 1);
}

// The shipped asset is the built-in default written down.
TEST_F(AppConfigTest, ShippedStandardAssetMatchesTheBuiltInDefault) {
    AppConfig::ensureLoaded().waitForFinished();
    ASSERT_TRUE(AppConfig::current());
    EXPECT_EQ(*AppConfig::current(), AppConfig::builtInDefault());
}

}  // namespace
