// The progress store and the position reporter on a real database file: levelled rows and the
// adoption of older rows, completions and merges, the snapshots of the sync, and the
// "path_progress" usage event read back from usage_events.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "../../exercises/tests/settle.hpp"
#include "catalog_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "engine/db/connection.hpp"
#include "services/curriculum/curriculum_path.hpp"
#include "services/curriculum/curriculum_progress.hpp"
#include "services/curriculum/curriculum_scenarios.hpp"

namespace tarvello::app {
namespace {

using nlohmann::ordered_json;
using testing::settle;

class ProgressOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        library_ = settle(AppDatabase::openAt(dir_.filePath(AppDatabase::fileName()))
                              .then([](std::shared_ptr<AppDatabase> db) {
                                  return ErrorLibrary::openOn(std::move(db), NotationServices{});
                              })
                              .unwrap());
        CurriculumScenarioRepository::reset();
        CurriculumProgressHooks::remove();
    }
    void TearDown() override {
        CurriculumProgressHooks::remove();
        CurriculumScenarioRepository::reset();
        settle(library_->close());
        settle(AppDatabase::closeAllShared());
    }

    void store(const std::string& key, const ordered_json& value) {
        settle(library_->setAppPreference(key, value));
    }
    std::optional<ordered_json> row(const std::string& key) {
        const auto r = settle(library_->queryAppPreference(key));
        return r ? r->value : std::nullopt;
    }
    std::int64_t updatedAt(const std::string& key) {
        return settle(library_->database().run<std::int64_t>([key](Connection& c) {
            const auto rows = c.selectRows(AppPreferences{}, "SELECT * FROM app_preferences WHERE key = ?",
                                           {SqlValue(key)});
            return rows.empty() ? std::int64_t{-1} : rows.front().updatedAt;
        }));
    }
    static void installFrenchScenario() {
        testsupport::installCatalog({testsupport::scenarioOf("fr-core", "fr-FR")});
    }

    QTemporaryDir dir_{QDir::tempPath() + "/tv-curriculum-XXXXXX"};
    std::shared_ptr<ErrorLibrary> library_;
};

TEST_F(ProgressOnDisk, KeysNameLanguageScenarioAndLevel) {
    EXPECT_EQ(CurriculumProgressStore::keyForLanguage(" en_US ", "c1"),
              "curriculum_progress.en.generated-base-v1.C1");
    EXPECT_EQ(CurriculumProgressStore::keyForLanguage("fr-FR", "C2", QStringLiteral("cafe")),
              "curriculum_progress.fr.cafe.B1");
    installFrenchScenario();
    EXPECT_EQ(CurriculumProgressStore::unleveledKeyForLanguage("fr-CA"), "curriculum_progress.fr.fr-core");
    EXPECT_EQ(CurriculumProgressStore::adoptedLevelKeyForLanguage("fr-FR"),
              "curriculum_progress.fr.fr-core.adopted_level");
    EXPECT_EQ(CurriculumProgressStore::legacyKeyForLanguage("fr-FR"), "curriculum_progress.fr");
    EXPECT_EQ(PathProgressReporter::signatureKey("fr-FR", "a2"),
              "curriculum_progress.fr.fr-core.A2.reported");
}

TEST_F(ProgressOnDisk, UnlevelledIdsBelongToTheFirstLevelThatAsks) {
    CurriculumProgressStore progress(*library_);
    store("curriculum_progress.fr.generated-base-v1", ordered_json{"b", "a"});
    EXPECT_EQ(settle(progress.completedStepIds("fr-FR", QStringLiteral("b2"))), (QSet<QString>{"a", "b"}));
    EXPECT_EQ(row("curriculum_progress.fr.generated-base-v1.adopted_level"), ordered_json("B2"));
    EXPECT_TRUE(settle(progress.completedStepIds("fr-FR", QStringLiteral("B1"))).isEmpty());
    EXPECT_EQ(settle(progress.completedStepIds("fr-FR", QStringLiteral("B2"))), (QSet<QString>{"a", "b"}))
        << "until a levelled B2 row exists";
    store("curriculum_progress.fr.generated-base-v1.B2", ordered_json{"c"});
    EXPECT_EQ(settle(progress.completedStepIds("fr-FR", QStringLiteral("B2"))), QSet<QString>{"c"});

    // Without a level asked for, the learner's own level of the language is used.
    store("settings.targetProficiencyLevel.fr", ordered_json("b2"));
    EXPECT_EQ(settle(progress.resolvedLevelFor("fr-CA")), "B2");
    EXPECT_EQ(settle(progress.completedStepIds("fr-FR")), QSet<QString>{"c"});
    store("settings.targetProficiencyLevel.fr", ordered_json(3));
    EXPECT_EQ(settle(progress.resolvedLevelFor("fr-FR")), "B1");
}

TEST_F(ProgressOnDisk, TheOldestRowsBelongToTheDefaultScenarioOnly) {
    installFrenchScenario();
    CurriculumProgressStore progress(*library_);
    store("curriculum_progress.fr", ordered_json{"old"});
    const struct {
        std::optional<QString> scenario;
        bool seesLegacy;
    } cases[] = {
        {std::nullopt, true},
        {QStringLiteral("fr-core"), true},
        {QStringLiteral("generated-base-v1"), false},  // the catalogue has a French default
        {QStringLiteral("cafe"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            settle(progress.completedStepIds("fr-FR", QStringLiteral("A1"), c.scenario)).contains("old"),
            c.seesLegacy)
            << c.scenario.value_or("none").toStdString();
    CurriculumScenarioRepository::reset();
    EXPECT_TRUE(
        settle(progress.completedStepIds("fr-FR", QStringLiteral("A2"), QStringLiteral("generated-base-v1")))
            .contains("old"))
        << "no catalogue: the generated path is the default";
}

TEST_F(ProgressOnDisk, MarkingAddsOnceAndTellsTheSyncTheWholeSet) {
    QList<CurriculumProgressSnapshot> told;
    CurriculumProgressHooks::install({[&told](const CurriculumProgressSnapshot& s) { told << s; }, {}});
    store("settings.targetProficiencyLevel.de", ordered_json("A2"));
    CurriculumProgressStore progress(*library_);
    const std::string key = "curriculum_progress.de.generated-base-v1.A2";

    EXPECT_TRUE(settle(progress.markStepCompleted("de-DE", "z-step")));
    EXPECT_TRUE(settle(progress.markStepCompleted("de-DE", "Ä-step")));
    EXPECT_TRUE(settle(progress.markStepCompleted("de-DE", "a-step")));
    EXPECT_EQ(row(key), (ordered_json{"a-step", "z-step", "Ä-step"})) << "sorted by code unit";
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told.last(),
              (CurriculumProgressSnapshot{"de", "generated-base-v1", "A2", {"a-step", "z-step", "Ä-step"}}));

    const std::int64_t before = updatedAt(key);
    QThread::msleep(5);
    EXPECT_FALSE(settle(progress.markStepCompleted("de-DE", "a-step")));
    EXPECT_EQ(updatedAt(key), before) << "nothing written";
    EXPECT_EQ(told.size(), 3) << "and nobody told";
}

TEST_F(ProgressOnDisk, ACompletionAndAPulledMergeOfOneRowBothSurvive) {
    CurriculumProgressStore progress(*library_);
    store("curriculum_progress.en.generated-base-v1.B1", ordered_json{"stored"});
    // Both read-modify-writes are queued on the worker before either has finished.
    QFuture<bool> completion = progress.markStepCompleted("en-US", "local");
    QFuture<bool> merge = progress.mergeSnapshot({"en", "generated-base-v1", "B1", {"pulled", "stored"}});
    QFuture<bool> second = progress.markStepCompleted("en-US", "local-2");
    EXPECT_TRUE(settle(completion));
    EXPECT_TRUE(settle(merge));
    EXPECT_TRUE(settle(second));
    EXPECT_EQ(row("curriculum_progress.en.generated-base-v1.B1"),
              (ordered_json{"local", "local-2", "pulled", "stored"}));
    EXPECT_FALSE(settle(progress.mergeSnapshot({"en", "generated-base-v1", "B1", {"pulled"}})))
        << "nothing new";
}

TEST_F(ProgressOnDisk, SnapshotsListEveryStoredProgress) {
    store("curriculum_progress.fr", ordered_json{"legacy"});
    store("settings.targetProficiencyLevel.fr", ordered_json("a2"));
    store("curriculum_progress.en.en-core", ordered_json{"u"});
    store("curriculum_progress.en.en-core.adopted_level", ordered_json("C1"));
    store("curriculum_progress.en.en-core.C1", ordered_json{"v", "u"});
    store("curriculum_progress.en.en-core.C1.plan", ordered_json{{"version", 1}});
    store("curriculum_progress.en.en-core.C1.reported", ordered_json("1/3@2"));
    store("curriculum_progress.de.cafe.B2", ordered_json::array());
    store("curriculum_progress..x.B1", ordered_json{"no language"});
    const auto snapshots = settle(CurriculumProgressStore(*library_).snapshots());
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0], (CurriculumProgressSnapshot{"en", "en-core", "C1", {"u", "v"}}))
        << "the unlevelled row of its adopted level merged into the levelled one";
    EXPECT_EQ(snapshots[1], (CurriculumProgressSnapshot{"fr", "generated-base-v1", "A2", {"legacy"}}));
}

class ReporterOnDisk : public ProgressOnDisk {
  protected:
    std::vector<UsageEventRow> progressEvents() {
        std::vector<UsageEventRow> out;
        for (auto& e :
             settle(library_->queryUsageEvents(QDateTime::currentDateTimeUtc(), std::chrono::hours(1))))
            if (e.eventKind == "path_progress") out.push_back(e);
        return out;
    }
    PathProgressReporter reporter() {
        return PathProgressReporter(*library_, [this](const QString& kind, const ordered_json& payload) {
            return library_->insertUsageEvent(kind.toStdString(), QDateTime::currentDateTimeUtc(), "test",
                                              payload);
        });
    }
    static CurriculumPath pathWith(const QSet<QString>& completed,
                                   std::optional<QString> scenario = std::nullopt) {
        CurriculumPath path;
        path.language = "fr-FR";
        path.scenarioId = std::move(scenario);
        CurriculumUnit unit;
        unit.id = "fr-u1";
        for (const char* id : {"a", "b", "c"}) {
            CurriculumStep step;
            step.id = id;
            unit.steps << step;
        }
        path.units = {unit};
        return resolvedCurriculumForGenerated(path, completed);
    }
};

TEST_F(ReporterOnDisk, OnePositionIsReportedOnce) {
    int syncs = 0;
    CurriculumProgressHooks::install({{}, [&syncs] { ++syncs; }});
    settle(reporter().report("fr-FR", "B1", pathWith({"a"}, QStringLiteral("fr-core"))));
    settle(reporter().report("fr-FR", "B1", pathWith({"a"}, QStringLiteral("fr-core"))));
    auto events = progressEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto& payload = *events[0].payload;
    EXPECT_EQ(payload.at("l2_code"), "fr-FR");
    EXPECT_EQ(payload.at("level"), "B1");
    EXPECT_EQ(payload.at("scenario_id"), "fr-core");
    EXPECT_EQ(payload.at("completed_steps"), 1);
    EXPECT_EQ(payload.at("total_steps"), 3);
    EXPECT_EQ(payload.at("step_number"), 2);
    EXPECT_EQ(payload.at("unit_id"), "fr-u1");
    EXPECT_EQ(payload.at("step_id"), "b");
    EXPECT_EQ(row("curriculum_progress.fr.fr-core.B1.reported"), ordered_json("1/3@2"));
    EXPECT_EQ(syncs, 1);

    settle(reporter().report("fr-FR", "B1", pathWith({"a", "b"}, QStringLiteral("fr-core"))));
    EXPECT_EQ(progressEvents().size(), 2u) << "a completed step moves the position";
}

TEST_F(ReporterOnDisk, AFinishedPathReportsNoStepAndNothingIsNoPosition) {
    settle(reporter().report("fr-FR", "C1", pathWith({"a", "b", "c"})));
    settle(reporter().report("fr-FR", "C1", std::nullopt));
    settle(reporter().report("fr-FR", "C1", CurriculumPath{}));
    const auto events = progressEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto& payload = *events[0].payload;
    EXPECT_FALSE(payload.contains("scenario_id"));
    EXPECT_FALSE(payload.contains("step_number"));
    EXPECT_FALSE(payload.contains("step_id"));
    EXPECT_EQ(row("curriculum_progress.fr.generated-base-v1.C1.reported"), ordered_json("3/3@0"));
}

TEST_F(ReporterOnDisk, AFailedRecordIsSwallowedAndTriedAgainNextTime) {
    PathProgressReporter failing(*library_, [](const QString&, const ordered_json&) -> QFuture<void> {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("offline")));
    });
    EXPECT_NO_THROW(settle(failing.report("fr-FR", "B1", pathWith({}))));
    EXPECT_FALSE(row("curriculum_progress.fr.generated-base-v1.B1.reported"));
    settle(reporter().report("fr-FR", "B1", pathWith({})));
    EXPECT_EQ(progressEvents().size(), 1u);
}

}  // namespace
}  // namespace tarvello::app
