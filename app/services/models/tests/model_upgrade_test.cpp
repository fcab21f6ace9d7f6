#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/client/engine_errors.hpp"
#include "services/models/model_upgrade.hpp"

namespace tarvello::app {
namespace model_upgrade_test {

using nlohmann::json;

// The bundled catalogue with its default pack at a standard "int8" and a second, more precise
// "fp32" pack, and a manifest whose precise phoneme artefact declares no total size.
class ModelUpgrade : public ::testing::Test {
  protected:
    void SetUp() override {
        ModelConfigs::reset();
        ASSERT_NO_THROW(ModelConfigs::ensureLoaded().waitForFinished());
        ModelCatalog catalog = *ModelConfigs::loaded();
        ModelConfig& standard = catalog.packs.front();
        standard.phoneme.precision = QStringLiteral("int8");
        ModelConfig precise = standard;
        precise.id = QStringLiteral("QuindlePreciseV1");
        precise.phoneme.precision = QStringLiteral("fp32");
        catalog.packs.append(precise);
        catalog.defaultPackId = standard.id;
        ModelConfigs::install(catalog);
        const json manifest = {
            {"artifacts",
             {{{"id", "phoneme.int8"},
               {"kind", "phoneme"},
               {"format", "onnx"},
               {"variant", "int8"},
               {"totalBytes", 10}},
              {{"id", "phoneme.fp32"},
               {"kind", "phoneme"},
               {"format", "onnx"},
               {"variant", "fp32"},
               {"totalBytes", 0},
               {"files",
                {{{"path", "model.onnx"}, {"bytes", 1200}}, {{"path", "vocab.json"}, {"bytes", 34}}}}},
              {{"id", "llm.a"}, {"kind", "llm"}, {"cacheBundleDir", "model-a"}}}}};
        ModelDistributionConfig::install(
            ModelDistributionConfig::parse(QByteArray::fromStdString(manifest.dump())));
    }
    void TearDown() override {
        ModelDistributionConfig::reset();
        ModelConfigs::reset();
    }

    static UpgradeRecommendationContext context(const QString& precision, QSet<QString> completed = {}) {
        UpgradeRecommendationContext c;
        c.phonemePrecision = precision;
        c.asrVariant = QStringLiteral("large-v3-turbo");
        c.completedSpeechArtifacts = std::move(completed);
        return c;
    }
};

TEST_F(ModelUpgrade, TheMorePrecisePhonemeModelIsSuggestedUntilChosenOrDownloaded) {
    const QList<UpgradeRecommendation> unset = recommend(context(QString()));
    ASSERT_EQ(unset.size(), 1);
    const UpgradeRecommendation& r = unset.front();
    EXPECT_EQ(r.id, QStringLiteral("precision:phoneme.fp32"));
    EXPECT_EQ(r.kind, UpgradeRecommendationKind::precision);
    EXPECT_EQ(r.bytes, 1234);  // total size 0: the sum of its files
    EXPECT_EQ(r.priority, 10);
    EXPECT_EQ(r.action, (UpgradeRecommendationAction{.downloadSpeechArtifactId = "phoneme.fp32",
                                                     .selectLanguageModelId = std::nullopt,
                                                     .selectPhonemePrecision = "fp32",
                                                     .keepAsrVariant = "large-v3-turbo"}));
    EXPECT_EQ(recommend(context(QStringLiteral(" int8 "))), unset);

    const struct {
        const char* name;
        UpgradeRecommendationContext context;
    } none[] = {
        {"precise one already chosen", context(QStringLiteral("fp32"))},
        {"another non-standard precision chosen", context(QStringLiteral("fp16"))},
        {"already downloaded", context(QString(), {QStringLiteral("phoneme.fp32")})},
    };
    for (const auto& c : none) EXPECT_TRUE(recommend(c.context).isEmpty()) << c.name;

    ModelConfigs::reset();  // no catalogue: no precision options
    EXPECT_TRUE(recommend(context(QString())).isEmpty());
}

TEST_F(ModelUpgrade, WithoutTheArtefactNothingIsSuggested) {
    ModelDistributionConfig::install(ModelDistributionConfig::parse(R"({"artifacts": []})"));
    EXPECT_TRUE(recommend(context(QString())).isEmpty());
}

TEST_F(ModelUpgrade, ResolverLookups) {
    EXPECT_EQ(UpgradeArtifactResolver::artifactById("phoneme.int8")->totalBytes, 10);
    EXPECT_EQ(UpgradeArtifactResolver::artifactById("nothing"), std::nullopt);
    EXPECT_EQ(UpgradeArtifactResolver::llmById("model-a"), std::nullopt);  // the bundled catalogue has none
    EXPECT_EQ(UpgradeArtifactResolver::llmArtifactForModelId("model-a"), std::nullopt);

    ModelCatalog catalog = *ModelConfigs::loaded();
    LlmModelOption model;
    model.id = "model-a";
    catalog.llm.models = {model};
    ModelConfigs::install(catalog);
    EXPECT_EQ(UpgradeArtifactResolver::llmById("model-a")->id, QStringLiteral("model-a"));
    EXPECT_EQ(UpgradeArtifactResolver::llmArtifactForModelId("model-a")->id, QStringLiteral("llm.a"));

    ModelConfigs::reset();
    EXPECT_EQ(UpgradeArtifactResolver::llmById("model-a"), std::nullopt);  // unloaded counts as empty
    ModelDistributionConfig::reset();
    try {
        (void)UpgradeArtifactResolver::artifactById("phoneme.int8");
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), kDistributionNotLoaded);
    }
}

}  // namespace model_upgrade_test
// The shipped catalogue has one phoneme pack: its precision is the standard, nothing is offered.
TEST(ModelUpgradeShipped, ASinglePackOffersNoPrecisionUpgrade) {
    ModelConfigs::reset();
    ASSERT_NO_THROW(ModelConfigs::ensureLoaded().waitForFinished());
    UpgradeRecommendationContext c;
    c.asrVariant = QStringLiteral("large-v3-626mb");
    for (const QString& precision : {QString(), ModelConfigs::defaultPhonemePrecisionForPlatform()}) {
        c.phonemePrecision = precision;
        for (const UpgradeRecommendation& r : recommend(c))
            EXPECT_NE(r.kind, UpgradeRecommendationKind::precision) << r.id.toStdString();
    }
    ModelConfigs::reset();
}

}  // namespace tarvello::app
