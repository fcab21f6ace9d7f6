// The scenario catalogue's strict loader: one small fixture per format message, the lenient
// readings it allows, the content check against a manifest, and the shipped asset.

#include <QCoreApplication>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../exercises/tests/settle.hpp"
#include "data/content/content_assets.hpp"
#include "data/content/training_manifest.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

json validLesson(const QString& id, const char* kind = "sounds", json targets = {"θ"}) {
    json lesson{{"id", id.toStdString()},
                {"kind", kind},
                {"evidencePolicyId", "segment-production-v1"},
                {"content", json::object()},
                {"skillTargetId", "sound.th"}};
    if (!targets.is_null()) lesson["content"]["targetPhonemes"] = targets;
    return lesson;
}

json validStage(const QString& id) {
    return {{"id", id.toStdString()},
            {"titleKey", "curriculumUnitEnTh"},
            {"lessons", {validLesson(id + "-a")}},
            {"milestone", {{"id", (id + "-m").toStdString()}, {"rewardBundleId", "path-stage-standard-v1"}}}};
}

json validScenario(const char* id, const char* language, bool isDefault, const QString& stage) {
    return {{"schemaVersion", 1},
            {"scenarioId", id},
            {"language", language},
            {"default", isDefault},
            {"stages", {validStage(stage)}},
            {"revision", 1},
            {"economyVersion", 1}};
}

json validCatalog() {
    return {{"scenarios", {validScenario("en-core", "en-US", true, "en-u1")}}};
}

QString parseFailure(const json& catalog) {
    try {
        parseCurriculumScenarioCatalog(QByteArray::fromStdString(catalog.dump()));
    } catch (const CurriculumFormatError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<parsed>");
}

json& firstScenario(json& c) {
    return c["scenarios"][0];
}
json& firstStage(json& c) {
    return c["scenarios"][0]["stages"][0];
}
json& firstLesson(json& c) {
    return c["scenarios"][0]["stages"][0]["lessons"][0];
}

TEST(CurriculumCatalogParsing, EachFaultStopsParsingWithItsMessage) {
    const struct {
        const char* name;
        std::function<void(json&)> spoil;
        const char* message;
    } cases[] = {
        {"root", [](json& c) { c = json::array(); }, "Curriculum scenario catalog must be an object."},
        {"no scenarios", [](json& c) { c["scenarios"] = json::array(); },
         "Curriculum scenario catalog needs scenarios."},
        {"scenario kind", [](json& c) { c["scenarios"][0] = 3; }, "Scenario must be an object."},
        {"schema 2", [](json& c) { firstScenario(c)["schemaVersion"] = 2; },
         "Unsupported curriculum schema 2."},
        {"blank id", [](json& c) { firstScenario(c)["scenarioId"] = "  "; },
         "\"scenarioId\" must be a non-empty string."},
        {"language", [](json& c) { firstScenario(c).erase("language"); },
         "\"language\" must be a non-empty string."},
        {"default", [](json& c) { firstScenario(c)["default"] = "true"; }, "\"default\" must be a boolean."},
        {"same scenario twice",
         [](json& c) { c["scenarios"].push_back(validScenario("en-core", "de-DE", true, "de-u1")); },
         "Duplicate scenario id \"en-core\"."},
        {"two French defaults",
         [](json& c) {
             c["scenarios"].push_back(validScenario("fr-a", "fr-FR", true, "fr-u1"));
             c["scenarios"].push_back(validScenario("fr-b", "fr-CA", true, "fr-u2"));
         },
         "Multiple default scenarios for \"fr-CA\"."},
        {"scenario named like a lesson",
         [](json& c) { c["scenarios"].push_back(validScenario("en-u1-a", "de-DE", true, "de-u1")); },
         "Duplicate scenario id \"en-u1-a\"."},
        {"no stages", [](json& c) { firstScenario(c)["stages"] = json::array(); },
         "Scenario \"en-core\" needs stages."},
        {"stage kind", [](json& c) { firstScenario(c)["stages"][0] = "x"; }, "Stage must be an object."},
        {"stage id", [](json& c) { firstStage(c)["id"] = 5; }, "\"id\" must be a non-empty string."},
        {"stage named like its scenario", [](json& c) { firstStage(c)["id"] = "en-core"; },
         "Duplicate stage id \"en-core\"."},
        {"title key", [](json& c) { firstStage(c)["titleKey"] = ""; },
         "\"titleKey\" must be a non-empty string."},
        {"unknown title", [](json& c) { firstStage(c)["titleKey"] = " curriculumUnitDeUmlauts "; },
         "Unknown curriculum title key \"curriculumUnitDeUmlauts\"."},
        {"no lessons", [](json& c) { firstStage(c)["lessons"] = json::object(); },
         "Stage \"en-u1\" needs lessons."},
        {"lesson kind", [](json& c) { firstStage(c)["lessons"][0] = json::array(); },
         "Lesson must be an object."},
        {"lesson id", [](json& c) { firstLesson(c).erase("id"); }, "\"id\" must be a non-empty string."},
        {"lesson twice", [](json& c) { firstStage(c)["lessons"].push_back(validLesson("en-u1-a")); },
         "Duplicate lesson id \"en-u1-a\"."},
        {"kind", [](json& c) { firstLesson(c)["kind"] = json(); }, "\"kind\" must be a non-empty string."},
        {"unknown kind", [](json& c) { firstLesson(c)["kind"] = "drill"; },
         "Unsupported lesson kind \"drill\"."},
        {"policy", [](json& c) { firstLesson(c)["evidencePolicyId"] = ""; },
         "\"evidencePolicyId\" must be a non-empty string."},
        {"unknown policy", [](json& c) { firstLesson(c)["evidencePolicyId"] = "any"; },
         "Unsupported evidence policy \"any\"."},
        {"content", [](json& c) { firstLesson(c)["content"] = json::array(); },
         "Lesson \"en-u1-a\" needs content."},
        {"targets",
         [](json& c) {
             firstLesson(c)["content"]["targetPhonemes"] = {"θ", 1};
         },
         "targetPhonemes must be strings."},
        {"blank targets",
         [](json& c) {
             firstLesson(c)["content"]["targetPhonemes"] = {" ", ""};
         },
         "Lesson \"en-u1-a\" needs target phonemes."},
        {"one pair target", [](json& c) { firstLesson(c) = validLesson("en-u1-a", "minimalPairs", {"s"}); },
         "Minimal pair \"en-u1-a\" needs exactly two distinct targets."},
        {"same pair targets",
         [](json& c) {
             firstLesson(c) = validLesson("en-u1-a", "minimalPairs", {"s", " s"});
         },
         "Minimal pair \"en-u1-a\" needs exactly two distinct targets."},
        {"skill", [](json& c) { firstLesson(c)["skillTargetId"] = {"x"}; },
         "\"skillTargetId\" must be a non-empty string."},
        {"milestone", [](json& c) { firstStage(c).erase("milestone"); },
         "Stage \"en-u1\" needs a milestone."},
        {"milestone id", [](json& c) { firstStage(c)["milestone"]["id"] = ""; },
         "\"id\" must be a non-empty string."},
        {"milestone named like a stage", [](json& c) { firstStage(c)["milestone"]["id"] = "en-u1"; },
         "Duplicate milestone id \"en-u1\"."},
        {"bundle", [](json& c) { firstStage(c)["milestone"].erase("rewardBundleId"); },
         "\"rewardBundleId\" must be a non-empty string."},
        {"unknown bundle", [](json& c) { firstStage(c)["milestone"]["rewardBundleId"] = "path-stage-gold"; },
         "Unknown reward bundle \"path-stage-gold\"."},
        {"revision", [](json& c) { firstScenario(c)["revision"] = 0; },
         "\"revision\" must be a positive integer."},
        {"economy", [](json& c) { firstScenario(c).erase("economyVersion"); },
         "\"economyVersion\" must be a positive integer."},
        {"no default",
         [](json& c) {
             c["scenarios"].push_back(validScenario("de-a", "de-DE", false, "de-u1"));
             c["scenarios"].push_back(validScenario("nl-a", "nl-NL", false, "nl-u1"));
         },
         "Missing default scenarios for: de, nl."},
    };
    for (const auto& c : cases) {
        json catalog = validCatalog();
        c.spoil(catalog);
        EXPECT_EQ(parseFailure(catalog), QString::fromUtf8(c.message)) << c.name;
    }
}

TEST(CurriculumCatalogParsing, SchemaVersionMustBeThePositiveIntegerOne) {
    const struct {
        json value;
        const char* message;
    } cases[] = {
        {1.0, "<parsed>"},
        {0, "\"schemaVersion\" must be a positive integer."},
        {-1, "\"schemaVersion\" must be a positive integer."},
        {1.5, "\"schemaVersion\" must be a positive integer."},
        {"1", "\"schemaVersion\" must be a positive integer."},
        {true, "\"schemaVersion\" must be a positive integer."},
        {2, "Unsupported curriculum schema 2."},
    };
    for (const auto& c : cases) {
        json catalog = validCatalog();
        firstScenario(catalog)["schemaVersion"] = c.value;
        EXPECT_EQ(parseFailure(catalog), QString::fromUtf8(c.message)) << c.value.dump();
    }
}

TEST(CurriculumCatalogParsing, TextsAreTrimmedAndBlankTargetsDropped) {
    json catalog = validCatalog();
    firstScenario(catalog)["scenarioId"] = " en-core ";
    firstScenario(catalog)["language"] = " en-US";
    firstScenario(catalog)["unknownKey"] = "ignored";
    firstLesson(catalog)["content"]["targetPhonemes"] = {" θ ", ""};
    firstStage(catalog)["lessons"].push_back(validLesson("en-u1-read", "passage", json()));
    const CurriculumScenarioCatalog parsed =
        parseCurriculumScenarioCatalog(QByteArray::fromStdString(catalog.dump()));
    const CurriculumScenario& scenario = parsed.scenarios.at(0);
    EXPECT_EQ(scenario.scenarioId, "en-core");
    EXPECT_EQ(scenario.language, "en-US");
    EXPECT_TRUE(scenario.isDefault);
    const auto& lessons = scenario.stages.at(0).lessons;
    EXPECT_EQ(lessons.at(0).targetPhonemes, QStringList{"θ"});
    EXPECT_TRUE(lessons.at(1).targetPhonemes.isEmpty()) << "a passage needs no targets";
    EXPECT_EQ(scenario.stages.at(0).milestone.rewardBundleId, "path-stage-standard-v1");
}

TEST(CurriculumCatalogLookup, DefaultScenarioByPrimarySubtagAndScenarioById) {
    json catalog = validCatalog();
    catalog["scenarios"].push_back(validScenario("en-extra", "en-GB", false, "en-x1"));
    catalog["scenarios"].push_back(validScenario("fr-core", "fr-FR", true, "fr-u1"));
    const auto parsed = parseCurriculumScenarioCatalog(QByteArray::fromStdString(catalog.dump()));
    ASSERT_NE(parsed.forLanguage("en_GB"), nullptr);
    EXPECT_EQ(parsed.forLanguage("en_GB")->scenarioId, "en-core") << "the default, not the en-GB one";
    EXPECT_EQ(parsed.forLanguage(" FR-ca ")->scenarioId, "fr-core");
    EXPECT_EQ(parsed.forLanguage("de-DE"), nullptr);
    EXPECT_EQ(parsed.byId("en-extra")->language, "en-GB");
    EXPECT_EQ(parsed.byId("en-Extra"), nullptr);
}

TrainingManifestItem item(TrainingContentType type, QStringList targets,
                          TrainingContentStatus status = TrainingContentStatus::candidate,
                          const QString& language = "EN-us") {
    return {type, language, std::move(targets), status};
}

TEST(CurriculumCatalogContent, EveryLessonNeedsContentTheManifestServes) {
    TrainingManifest manifest;
    manifest.items = {item(TrainingContentType::drill, {"θ"}),
                      item(TrainingContentType::drill, {"ð"}),
                      item(TrainingContentType::drill, {"ɹ"}, TrainingContentStatus::blocked),
                      item(TrainingContentType::drill, {"l"}, TrainingContentStatus::production, "en-GB"),
                      item(TrainingContentType::minimalPair, {"z", "s"}),
                      item(TrainingContentType::readingScript, {}, TrainingContentStatus::stub)};
    const struct {
        json lesson;
        const char* message;
    } cases[] = {
        {validLesson("l1", "sounds", {"θ", "ð"}), ""},
        {validLesson("l1", "sounds", {"ɹ", "θ", "l"}), "Lesson \"l1\" has unavailable drill targets: ɹ, l."},
        {validLesson("l1", "minimalPairs", {"s", "z"}), ""},
        {validLesson("l1", "minimalPairs", {"s", "ʃ"}), "Lesson \"l1\" has no matching minimal-pair set."},
        {validLesson("l1", "passage", json()), "Lesson \"l1\" has no shippable reading content."},
        {validLesson("l1", "checkpoint", json()), "Lesson \"l1\" has no shippable reading content."},
    };
    for (const auto& c : cases) {
        json catalog = validCatalog();
        firstLesson(catalog) = c.lesson;
        const auto parsed = parseCurriculumScenarioCatalog(QByteArray::fromStdString(catalog.dump()));
        QString failure;
        try {
            validateCurriculumScenarioContent(parsed, manifest);
        } catch (const CurriculumFormatError& e) {
            failure = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(failure, QString::fromUtf8(c.message)) << c.lesson.dump();
    }
    manifest.items.append(item(TrainingContentType::readingScript, {}, TrainingContentStatus::production));
    json catalog = validCatalog();
    firstLesson(catalog) = validLesson("l1", "passage", json());
    EXPECT_NO_THROW(validateCurriculumScenarioContent(
        parseCurriculumScenarioCatalog(QByteArray::fromStdString(catalog.dump())), manifest));
}

class ShippedCurriculum : public ::testing::Test {
  protected:
    void SetUp() override {
        CurriculumScenarioRepository::reset();
        TrainingManifestRepository::reset();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ShippedCurriculum, TheShippedCatalogueLoadsAgainstTheShippedManifest) {
    const auto catalog = testing::settle(CurriculumScenarioRepository::ensureLoaded());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(CurriculumScenarioRepository::loaded(), catalog);
    ASSERT_TRUE(TrainingManifestRepository::isLoaded()) << "the manifest is loaded when it was not";
    QStringList stageIds, titleKeys;
    for (const auto& scenario : catalog->scenarios)
        for (const auto& stage : scenario.stages) {
            stageIds << stage.id;
            titleKeys << stage.titleKey;
            EXPECT_FALSE(stage.lessons.isEmpty()) << stage.id.toStdString();
        }
    EXPECT_EQ(stageIds,
              (QStringList{"en-u1", "en-u2", "en-u3", "en-u4", "en-u5", "fr-u1", "fr-u2", "fr-u3", "fr-u4"}));
    EXPECT_EQ(titleKeys, curriculumStageTitleKeys());
    EXPECT_EQ(catalog->forLanguage("en-AU")->language, "en-US");
    EXPECT_EQ(catalog->forLanguage("fr-CA")->language, "fr-FR");
    EXPECT_EQ(testing::settle(CurriculumScenarioRepository::ensureLoaded()), catalog) << "loaded once";
}

TEST_F(ShippedCurriculum, AFailedLoadKeepsNothingAndTheNextLoadTriesAgain) {
    const auto broken = [](const QString&) { return QByteArray(R"({"scenarios": []})"); };
    EXPECT_THROW(testing::settle(CurriculumScenarioRepository::ensureLoaded(broken)), CurriculumFormatError);
    EXPECT_FALSE(CurriculumScenarioRepository::loaded());
    // A lesson the manifest cannot serve fails after parsing, and is not kept either.
    json catalog = validCatalog();
    firstLesson(catalog)["content"]["targetPhonemes"] = {"ʘ"};
    const QByteArray unservable = QByteArray::fromStdString(catalog.dump());
    EXPECT_THROW(testing::settle(
                     CurriculumScenarioRepository::ensureLoaded([&](const QString&) { return unservable; })),
                 CurriculumFormatError);
    EXPECT_FALSE(CurriculumScenarioRepository::loaded());
    EXPECT_TRUE(testing::settle(CurriculumScenarioRepository::ensureLoaded()));
}

}  // namespace
}  // namespace tarvello::app
