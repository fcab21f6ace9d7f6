#include "screens/model_upgrade/model_upgrade_recommendations.hpp"
#include "testsupport/wait/rest_wait.hpp"

#include "l10n/localization.hpp"
#include "services/account/prefixed_prefs.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "services/models/tests/await.hpp"
#include "services/prefs/preference_store.hpp"
#include "services/settings/settings_store.hpp"
#include "services/settings/tests/settings_fixture.hpp"
#include "testsupport/local_http_server.hpp"
#include "util/account/active_account.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

#include <QCryptographicHash>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvello::app {
namespace {

using nlohmann::json;
using testsupport::HttpRoute;

const QList<PhonemePrecisionOption> kOptions{
    {"int8", "pack-int8"}, {"fp16", "pack-fp16"}, {"fp32", "pack-fp32"}};

RuntimeModelArtifact phonemeArtifact(const QString& id, const QString& variant, qint64 total = 0) {
    RuntimeModelArtifact a;
    a.id = id;
    a.kind = RuntimeModelKind::phoneme;
    a.variant = variant;
    a.totalBytes = total;
    a.files = {{.path = "a.onnx", .bytes = 300}, {.path = "b.onnx", .bytes = 200}};
    return a;
}

TEST(ModelUpgradeSize, MegabytesBelowAGibibyteThenGigabytes) {
    const struct {
        qint64 bytes;
        const char* label;
    } cases[] = {{0, ""},
                 {1'048'576, "1 MB"},
                 {1'073'741'823, "1024 MB"},
                 {1'073'741'824, "1.0 GB"},
                 {qint64(10) << 30, "10 GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(UpgradeRecommendation{.bytes = c.bytes}.sizeLabel(QStringLiteral("en")), c.label)
            << c.bytes;
}

TEST(PrecisionRule, TheStandardPrecisionIsOfferedTheFirstHigherOneNotOnDisk) {
    const QList<RuntimeModelArtifact> artifacts{phonemeArtifact("ph-fp32", "fp32"),
                                                phonemeArtifact("ph-fp16", "fp16", 9000)};
    const struct {
        const char* name;
        QString precision;
        QSet<QString> onDisk;
        std::optional<QString> id;
    } cases[] = {
        {"standard", "int8", {}, "precision:ph-fp16"},
        {"unset", " ", {}, "precision:ph-fp16"},
        {"already higher", "fp16", {}, std::nullopt},
        {"already on disk", "int8", {"ph-fp16"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = precisionRecommendation(
            {.phonemePrecision = c.precision, .asrVariant = "large", .speechArtifactsOnDisk = c.onDisk},
            kOptions, artifacts);
        ASSERT_EQ(r.has_value(), c.id.has_value());
        if (!r) continue;
        EXPECT_EQ(r->id, *c.id);
        EXPECT_EQ(r->bytes, 9000);
        EXPECT_EQ(r->action.phonemePrecision, "fp16");
        EXPECT_EQ(r->action.asrVariant, "large");
        EXPECT_EQ(r->priority, 10);
    }
    // Without a total the files' sizes add up; without an artefact of the precision, nothing.
    EXPECT_EQ(precisionRecommendation({.phonemePrecision = "int8"}, kOptions, {phonemeArtifact("x", "fp16")})
                  ->bytes,
              500);
    EXPECT_FALSE(
        precisionRecommendation({.phonemePrecision = "int8"}, kOptions, {phonemeArtifact("x", "fp32")}));
    EXPECT_FALSE(precisionRecommendation({.phonemePrecision = "int8"}, {}, artifacts));
}

TEST(RecommendationCard, EachPhaseShowsItsStatusAndTrailingElement) {
    const UpgradeRecommendation r{.id = "precision:ph", .bytes = 5 << 20};
    const struct {
        const char* name;
        std::optional<AcceptPhase> phase;
        double fraction;
        const char* status;
        bool dismiss, accept, retry, ready, determinate, indeterminate;
    } cases[] = {
        {"offered", std::nullopt, 0, "Sharper scoring", true, true, false, false, false, false},
        {"at 0 %", AcceptPhase::downloading, 0, "Downloading 0% · then preparing…", false, false, false,
         false, false, true},
        {"at 42 %", AcceptPhase::downloading, 0.42, "Downloading 42% · then preparing…", false, false, false,
         false, true, false},
        {"preparing", AcceptPhase::preparing, 1, "Preparing…", false, false, false, false, false, true},
        {"ready", AcceptPhase::ready, 1, "Sharper scoring", true, false, false, true, false, false},
        {"failed", AcceptPhase::failed, 0.3, "Couldn't finish — click to retry", true, false, true, false,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int accepted = 0;
        RecommendationCard card(
            r, c.phase, c.fraction, [&] { ++accepted; }, [] {});
        EXPECT_EQ(card.objectName(), "model-upgrade-card-precision:ph");
        EXPECT_EQ(card.statusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(card.findChild<QWidget*>("model-upgrade-dismiss-precision:ph") != nullptr, c.dismiss);
        EXPECT_EQ(card.findChild<QWidget*>("model-upgrade-accept-precision:ph") != nullptr, c.accept);
        EXPECT_EQ(card.findChild<QWidget*>("model-upgrade-ready") != nullptr, c.ready);
        auto* retry = dynamic_cast<TvButton*>(card.findChild<QWidget*>("model-upgrade-retry-precision:ph"));
        ASSERT_EQ(retry != nullptr, c.retry);
        if (retry) {
            retry->click();
            EXPECT_EQ(accepted, 1);
        }
        QProgressBar* bar = card.progress();
        EXPECT_EQ(bar != nullptr, c.determinate || c.indeterminate);
        if (bar) {
            EXPECT_EQ(bar->maximum() == 0, c.indeterminate);
        }
        auto* title = dynamic_cast<TvText*>(card.findChild<QWidget*>("model-upgrade-title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->shownText(),
                  QString::fromUtf8("Sharper scoring — Precision model · 5 MB · free, on-device"));
    }
    // In German the model's name and the offer are German too, not "Precision model".
    QWidget german;
    LocalizationScope scope(&german, AppLocale::fromTag(u"de"));
    RecommendationCard card(
        r, std::nullopt, 0, [] {}, [] {}, &german);
    EXPECT_EQ(card.statusText(), QString::fromUtf8("Genauere Bewertung"));
    EXPECT_EQ(dynamic_cast<TvText*>(card.findChild<QWidget*>("model-upgrade-title"))->shownText(),
              QString::fromUtf8("Genauere Bewertung – Präzisionsmodell · 5 MB · kostenlos, auf dem Gerät"));
}

// A learner's store and preferences, a manifest with one sharper phoneme model served by the
// local HTTP server, and the download controller over it.
class UpgradeRig : public ::testing::Test {
  protected:
    QTemporaryDir home;
    testsupport::LocalHttpServer server;
    QByteArray model = QByteArray(200'000, 'm');
    std::unique_ptr<PreferenceStore> prefs;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::shared_ptr<SettingsStore> settings;
    std::unique_ptr<RuntimeSpeechModelDownloadController> controller;
    QList<UpgradeRecommendationAction> switched;

    void SetUp() override {
        ASSERT_TRUE(server.listen());
        const std::string digest =
            QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex().toStdString();
        const json manifest = {
            {"baseUrl", server.url("/m").toStdString()},
            {"artifacts",
             {{{"id", "ph-fp32"},
               {"kind", "phoneme"},
               {"variant", "fp32"},
               {"cacheRoot", "~/p"},
               {"cacheBundleDir", "fp32"},
               {"s3Prefix", "ph"},
               {"files", {{{"path", "model.onnx"}, {"bytes", model.size()}, {"sha256", digest}}}}}}}};
        ModelDistributionConfig::install(
            ModelDistributionConfig::parse(QByteArray::fromStdString(manifest.dump())));
        RuntimeSpeechModelManager::Options o;
        ModelConfig pack;
        pack.id = "pack";
        pack.phoneme.backend = "onnx";
        pack.phoneme.precision = "int8";
        o.activePack = pack;
        o.source = std::make_shared<DownloadedModelSource>(
            QHash<QString, QString>{{"HOME", home.path()}, {"HF_HUB_CACHE", home.filePath("hub")}});
        o.http.hubOrigin = server.url("");
        controller = std::make_unique<RuntimeSpeechModelDownloadController>(
            std::make_shared<RuntimeSpeechModelManager>(std::move(o)));
        openStore();
    }
    void TearDown() override { ModelDistributionConfig::reset(); }
    void openStore() {
        settings.reset();
        prefs = std::make_unique<PreferenceStore>(home.filePath("prefs.json"));
        auto loading = SettingsStore::load(*prefs, account, testing_support::noLibrary(), log);
        ASSERT_TRUE(testing::settle(loading));
        settings = loading.result();
    }
    ModelUpgradeEnv env() {
        ModelUpgradeEnv e;
        e.settings = settings.get();
        e.downloads = controller.get();
        auto store = std::make_shared<PrefsUpgradeDismissStore>(*prefs, account);
        e.readDismissed = [store] { return store->read(); };
        e.addDismissed = [store](const QString& id) { return store->add(id); };
        e.phonemeOptions = [] {
            return QList<PhonemePrecisionOption>{{"int8", "pack-int8"}, {"fp32", "pack-fp32"}};
        };
        e.phonemeArtifacts = [] {
            return ModelDistributionConfig::loaded().forKindPlatform(RuntimeModelKind::phoneme);
        };
        e.switchTo = [this](const UpgradeRecommendationAction& a) {
            switched << a;
            return settings->setPhonemePrecision(*a.phonemePrecision);
        };
        e.log = &log;
        return e;
    }
    static QAbstractButton* button(QWidget& root, const QString& name) {
        // Cards of earlier builds are gone once their deferred deletion has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dynamic_cast<QAbstractButton*>(root.findChild<QWidget*>(name));
    }
};

TEST_F(UpgradeRig, AcceptingDownloadsSwitchesAndKeepsTheCardMarkedReady) {
    ASSERT_TRUE(testing::settle(settings->setPhonemePrecision("int8")));
    ModelUpgradeRecommendations list(env());
    ASSERT_TRUE(testing::spinUntil([&] { return list.shown().size() == 1; }));
    EXPECT_EQ(list.shown()[0].id, "precision:ph-fp32");
    EXPECT_EQ(list.shown()[0].bytes, model.size());
    // More builds with the same settings and downloads start no second probe.
    list.rebuild();
    list.rebuild();
    EXPECT_EQ(list.probesStarted(), 1);

    HttpRoute slow = HttpRoute::answer(200, model);
    slow.chunkBytes = 16 * 1024;
    slow.chunkDelayMs = 5;
    server.setRoute("/m/ph/model.onnx", slow);
    button(list, "model-upgrade-accept-precision:ph-fp32")->click();
    EXPECT_EQ(list.phaseOf("precision:ph-fp32"), AcceptPhase::downloading);
    ASSERT_TRUE(testing::spinUntil([&] { return list.phaseOf("precision:ph-fp32") == AcceptPhase::ready; }));
    ASSERT_EQ(switched.size(), 1);
    EXPECT_EQ(switched[0].phonemePrecision, "fp32");
    EXPECT_EQ(settings->phonemePrecision.value(), "fp32");
    // The rule no longer offers it, but the accepted card stays, ready.
    ASSERT_TRUE(
        testing::spinUntil([&] { return list.findChild<QWidget*>("model-upgrade-ready") != nullptr; }));
    ASSERT_EQ(list.shown().size(), 1);
    EXPECT_FALSE(button(list, "model-upgrade-accept-precision:ph-fp32"));
}

TEST_F(UpgradeRig, ABrokenDownloadOffersRetryAndADismissalOutlivesTheStoreForItsAccountOnly) {
    server.setRoute("/m/ph/model.onnx",
                    HttpRoute::answer(200, QByteArray(model.size(), 'x')));  // wrong digest
    {
        ModelUpgradeRecommendations list(env());
        ASSERT_TRUE(testing::spinUntil([&] { return list.shown().size() == 1; }));
        button(list, "model-upgrade-accept-precision:ph-fp32")->click();
        ASSERT_TRUE(
            testing::spinUntil([&] { return list.phaseOf("precision:ph-fp32") == AcceptPhase::failed; }));
        EXPECT_TRUE(switched.isEmpty());
        ASSERT_TRUE(
            testing::spinUntil([&] { return button(list, "model-upgrade-retry-precision:ph-fp32"); }));
        bool logged = false;
        for (const auto& e : log.snapshot()) logged |= e.event == "modelUpgrade.accept.failed";
        EXPECT_TRUE(logged);

        // Retry runs the same accept again, now against a good answer.
        controller->clear("ph-fp32");
        server.setRoute("/m/ph/model.onnx", HttpRoute::answer(200, model));
        button(list, "model-upgrade-retry-precision:ph-fp32")->click();
        ASSERT_TRUE(
            testing::spinUntil([&] { return list.phaseOf("precision:ph-fp32") == AcceptPhase::ready; }));
        ASSERT_TRUE(
            testing::spinUntil([&] { return button(list, "model-upgrade-dismiss-precision:ph-fp32"); }));
        button(list, "model-upgrade-dismiss-precision:ph-fp32")->click();
        EXPECT_TRUE(list.shown().isEmpty());
        EXPECT_FALSE(list.isVisible());
    }
    // The store restarts: the guest's dismissal holds, another account sees the card.
    ASSERT_TRUE(testing::settle(settings->setPhonemePrecision("int8")));
    controller->clear("ph-fp32");
    ASSERT_TRUE(
        testing::settle(controller->manager().remove(*ModelDistributionConfig::loaded().byId("ph-fp32"))));
    ASSERT_TRUE(testing::settle(prefs->flush()));
    openStore();
    ModelUpgradeRecommendations again(env());
    test_wait::waitForRest();
    EXPECT_TRUE(again.shown().isEmpty());
    account.setKey("acct_other");
    openStore();
    ModelUpgradeRecommendations other(env());
    ASSERT_TRUE(testing::spinUntil([&] { return other.shown().size() == 1; }));
}

}  // namespace
}  // namespace tarvello::app
