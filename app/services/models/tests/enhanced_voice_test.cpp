#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "services/models/enhanced_voice.hpp"
#include "services/models/tests/await.hpp"

namespace tarvello::app {
namespace {

using State = EnhancedVoiceQueueState;
using Policy = EnhancedVoiceNetworkPolicy;
using Outcome = EnhancedVoiceAcquisitionOutcome;
using Net = VoiceNetworkEligibility;

TEST(EnhancedVoiceQueue, StoredFormRoundTrips) {
    EnhancedVoiceQueueEntry e;
    e.artifactId = "tts.a";
    e.reason = EnhancedVoiceAcquisitionReason::languageChange;
    e.currentLocalePriority = true;
    e.networkPolicy = Policy::unmeteredOnly;
    e.attemptCount = 2;
    e.state = State::failed;
    e.nextRetryAt = QDateTime::fromMSecsSinceEpoch(1'700'000'300'000, Qt::UTC);
    EnhancedVoiceQueueEntry b;
    b.artifactId = "tts.b";
    const QString text = encodeEnhancedVoiceQueue({e, b});
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(
        R"([{"artifactId":"tts.a","reason":"languageChange","currentLocalePriority":true,"networkPolicy":"unmeteredOnly","attemptCount":2,"state":"failed","nextRetryAt":"2023-11-14T22:18:20.000Z"},)")))
        << text.toStdString();
    const auto back = decodeEnhancedVoiceQueue(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], e);
    EXPECT_FALSE(back[1].nextRetryAt);
}

TEST(EnhancedVoiceQueue, ReadingRules) {
    const auto read = [](const char* text) { return decodeEnhancedVoiceQueue(QString::fromUtf8(text)); };
    const auto lenient = read(R"([1, {"artifactId":"a","attemptCount":1.9,"nextRetryAt":"soon"}])");
    ASSERT_EQ(lenient.size(), 1);
    EXPECT_EQ(lenient[0].reason, EnhancedVoiceAcquisitionReason::settings);
    EXPECT_EQ(lenient[0].attemptCount, 1);
    EXPECT_EQ(lenient[0].state, State::idle);
    EXPECT_FALSE(lenient[0].nextRetryAt);
    // A damaged queue reads as empty, whatever else it holds.
    for (const char* damaged :
         {"not json", "{}", R"([{"state":"queued"}])", R"([{"artifactId":"a","state":"paused"}])",
          R"([{"artifactId":"a","attemptCount":"2"}])", R"([{"artifactId":"a"},{"artifactId":7}])",
          R"([{"artifactId":"a","currentLocalePriority":"yes"}])"})
        EXPECT_TRUE(read(damaged).isEmpty()) << damaged;
}

TEST(VoiceNetworkEligibility, Parsing) {
    const std::pair<QVariant, Net> cases[] = {{QVariantMap{{"status", " unmetered "}}, Net::unmetered},
                                              {QString("metered"), Net::metered},
                                              {QString("constrained"), Net::constrained},
                                              {QString("offline"), Net::offline},
                                              {QString("Offline"), Net::unknown},
                                              {QVariant(), Net::unknown}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(VoiceNetworkEligibilityService::parse(value), expected) << value.toString().toStdString();
}

struct VoiceRig : ::testing::Test {
    QTemporaryDir home;
    FakeClock clock;
    ReadingVoiceMode mode = ReadingVoiceMode::enhanced;
    QString language = "de-DE";
    QString stored = "[]";
    bool setUpDone = true;
    Net network = Net::unmetered;
    QByteArray body = "voice-model-bytes";
    int downloads = 0;
    int failDownloads = 0;  // the next n downloads fail
    bool corruptDownloads = false;
    QStringList logged;
    std::shared_ptr<RuntimeSpeechModelManager> manager;
    std::unique_ptr<EnhancedVoiceAcquisitionCoordinator> coordinator;

    static constexpr const char* kVoiceA = "tts.voice.de";
    static constexpr const char* kVoiceB = "tts.voice.fr";

    void SetUp() override {
        const std::string digest =
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString();
        nlohmann::json artifacts = nlohmann::json::array();
        for (const char* id : {kVoiceA, kVoiceB})
            artifacts.push_back({{"id", id},
                                 {"kind", "tts"},
                                 {"cacheRoot", "~/voices"},
                                 {"cacheBundleDir", id},
                                 {"files", {{{"path", "model.onnx"}, {"sha256", digest}}}}});
        ModelDistributionConfig::install(ModelDistributionConfig::parse(
            QByteArray::fromStdString(nlohmann::json{{"artifacts", artifacts}}.dump())));
        RuntimeSpeechModelManager::Options o;
        o.activePack = ModelConfig{};
        o.source = std::make_shared<DownloadedModelSource>(QHash<QString, QString>{{"HOME", home.path()}});
        manager = std::make_shared<RuntimeSpeechModelManager>(o);

        EnhancedVoiceSettings s;
        s.readingVoiceMode = [this] { return mode; };
        s.targetLanguage = [this] { return language; };
        s.storedQueue = [this] { return stored; };
        s.writeQueue = [this](const QString& json) {
            stored = json;
            return doneFuture();
        };
        s.setUpDone = [this] { return setUpDone; };
        coordinator = std::make_unique<EnhancedVoiceAcquisitionCoordinator>(s, manager, nullptr, clock);
        coordinator->eligibilityRefresher = [this] {
            Completer<Net> c;
            c.complete(network);
            return c.future();
        };
        coordinator->routeForLocale = [](const QString& locale, ReadingVoiceMode m) {
            TtsVoiceProfile p;
            p.id = "voice";
            p.backend = "piper";
            if (locale.startsWith("de")) p.artifactId = QString(kVoiceA);
            if (locale.startsWith("fr")) p.artifactId = QString(kVoiceB);
            return ReadingVoiceProfileRoute{p, m};
        };
        coordinator->downloadArtifact = [this](const RuntimeModelArtifact& a) {
            ++downloads;
            if (failDownloads > 0) {
                --failDownloads;
                return failedFuture<void>(
                    std::make_exception_ptr(ArtifactDownloadException("Failed to download")));
            }
            const QString dir = manager->artifactDir(a);
            QDir().mkpath(dir);
            QFile f(dir + "/model.onnx");
            f.open(QIODevice::WriteOnly);
            f.write(corruptDownloads ? QByteArray(body.size(), 'x') : body);
            return doneFuture();
        };
        coordinator->log = [this](const QString& e, const CaptureLogData& d) {
            logged << e + ":" + captureLogValueText(d.value(1).second);
        };
    }
    void TearDown() override {
        coordinator.reset();
        ModelDistributionConfig::reset();
    }

    Outcome reconcile(std::optional<Policy> policy = std::nullopt) {
        auto f = coordinator->reconcile(EnhancedVoiceAcquisitionReason::settings, policy);
        EXPECT_TRUE(testing::settle(f));
        return f.result();
    }
    EnhancedVoiceQueueEntry entry(const char* id = kVoiceA) const {
        for (const auto& e : coordinator->queue.value())
            if (e.artifactId == id) return e;
        return {};
    }
};

// Who reads a locale in the enhanced mode: the system voice until the voice is on disk, while
// it waits for a network or is on its way, and for a language without a voice of its own.
TEST_F(VoiceRig, AvailabilityFollowsTheVoiceOnDisk) {
    using A = EnhancedVoiceAvailability;
    EXPECT_EQ(coordinator->availabilityForLocale("ja-JP"), A::none);
    EXPECT_EQ(coordinator->availabilityForLocale("de-DE"), A::missing);
    network = Net::metered;
    reconcile();  // unmetered only: it waits
    EXPECT_EQ(coordinator->availabilityForLocale("de-DE"), A::missing);
    network = Net::unmetered;
    reconcile();
    EXPECT_EQ(coordinator->availabilityForLocale("de-DE"), A::ready);
    EXPECT_EQ(coordinator->availabilityForLocale("fr-FR"), A::missing);
}

TEST_F(VoiceRig, NetworkPolicyAndState) {
    struct Case {
        const char* name;
        Net network;
        std::optional<Policy> requested;
        Outcome outcome;
        Policy policy;
        State state;
        int downloads;
    };
    const Case cases[] = {
        {"unmetered downloads", Net::unmetered, std::nullopt, Outcome::queued, Policy::any, State::ready, 1},
        {"metered waits", Net::metered, std::nullopt, Outcome::queued, Policy::unmeteredOnly,
         State::waitingForConnection, 0},
        {"constrained with any", Net::constrained, Policy::any, Outcome::queued, Policy::any, State::ready,
         1},
        {"offline waits", Net::offline, Policy::any, Outcome::queued, Policy::any,
         State::waitingForConnection, 0},
        {"unknown waits", Net::unknown, std::nullopt, Outcome::queued, Policy::unmeteredOnly,
         State::waitingForConnection, 0},
        // A host that cannot tell the network's kind: "Download now" downloads, as on a metered one.
        {"unknown with any", Net::unknown, Policy::any, Outcome::queued, Policy::any, State::ready, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        QDir(home.filePath("voices")).removeRecursively();
        downloads = 0;
        stored = "[]";
        SetUp();
        network = c.network;
        EXPECT_EQ(reconcile(c.requested), c.outcome);
        EXPECT_EQ(entry().networkPolicy, c.policy);
        EXPECT_EQ(entry().state, c.state);
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_EQ(decodeEnhancedVoiceQueue(stored), coordinator->queue.value());
    }
    // The waiting entry starts once the network becomes unmetered.
    network = Net::unmetered;
    ASSERT_TRUE(testing::settle(coordinator->resumeEligible()));
    EXPECT_EQ(entry().state, State::ready);
    EXPECT_EQ(entry().attemptCount, 1);
    // Already on disk: ready at once.
    EXPECT_EQ(reconcile(), Outcome::ready);
}

// A first run (and one after "Reset all local data") reads with the defaults' enhanced voice, but
// fetches nothing before set-up: no automatic request queues a voice for a language the learner
// has not chosen; the set-up's own request, which carries their answer, does.
TEST_F(VoiceRig, NothingIsQueuedBeforeSetUpUnlessTheLearnerAnswered) {
    setUpDone = false;
    network = Net::unmetered;
    for (auto reason : {EnhancedVoiceAcquisitionReason::onboarding, EnhancedVoiceAcquisitionReason::settings,
                        EnhancedVoiceAcquisitionReason::languageChange}) {
        auto f = coordinator->reconcile(reason, std::nullopt);
        ASSERT_TRUE(testing::settle(f));
        EXPECT_EQ(f.result(), Outcome::noAction);
    }
    EXPECT_TRUE(coordinator->queue.value().isEmpty());
    EXPECT_EQ(stored, "[]");
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(reconcile(Policy::unmeteredOnly), Outcome::queued) << "the voice question answered";
    EXPECT_EQ(entry().networkPolicy, Policy::unmeteredOnly);
    setUpDone = true;
    language = "fr-FR";
    EXPECT_EQ(reconcile(), Outcome::queued) << "after set-up the reading voice follows the settings";
}

TEST_F(VoiceRig, NoActionAndUnsupported) {
    mode = ReadingVoiceMode::system;
    EXPECT_EQ(reconcile(), Outcome::noAction);
    EXPECT_TRUE(coordinator->queue.value().isEmpty());
    mode = ReadingVoiceMode::enhanced;
    language = "ja-JP";
    EXPECT_EQ(reconcile(), Outcome::deviceUnsupported);
    EXPECT_EQ(logged, (QStringList{"voice.acquisition.denied:device_unsupported"}));
    EXPECT_FALSE(coordinator->isReadyForLocale("ja-JP"));
    EXPECT_FALSE(coordinator->isReadyForLocale("de-DE"));
}

TEST_F(VoiceRig, RetriesFiveMinutesApartThreeAttemptsInAll) {
    failDownloads = 3;
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(entry().state, State::failed);
    EXPECT_EQ(entry().attemptCount, 1);
    EXPECT_EQ(entry().nextRetryAt, clock.now().addSecs(300));

    clock.advance(299'000);
    // Asserts that nothing happens (a retry before its time would download again): a fixed wait.
    testing::spinUntil([] { return false; }, 20);
    EXPECT_EQ(downloads, 1);
    clock.advance(1'000);
    ASSERT_TRUE(testing::spinUntil([&] { return entry().attemptCount == 2; }));
    EXPECT_EQ(entry().nextRetryAt, clock.now().addSecs(300));

    clock.advance(300'000);
    ASSERT_TRUE(testing::spinUntil([&] { return entry().attemptCount == 3; }));
    EXPECT_EQ(entry().state, State::failed);
    EXPECT_FALSE(entry().nextRetryAt);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(logged.count("voice.acquisition.failed:download_failed"), 3);

    // No more work on it; a new request of the same voice allows one further attempt.
    ASSERT_TRUE(testing::settle(coordinator->resumeEligible()));
    EXPECT_EQ(downloads, 3);
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(downloads, 4);
    EXPECT_EQ(entry().state, State::ready);
    EXPECT_EQ(entry().attemptCount, 4);
}

TEST_F(VoiceRig, VerificationFailure) {
    corruptDownloads = true;
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(entry().state, State::failed);
    EXPECT_EQ(entry().attemptCount, 1);
    EXPECT_EQ(entry().nextRetryAt, clock.now().addSecs(300));
    EXPECT_TRUE(logged.contains("voice.acquisition.failed:verification_failed"));
}

TEST_F(VoiceRig, PriorityFollowsTheLatestRequest) {
    EXPECT_EQ(reconcile(), Outcome::queued);
    language = "fr-FR";
    failDownloads = 1;
    EXPECT_EQ(reconcile(), Outcome::queued);
    // The voice of the language left is no longer wanted: its entry goes, its files stay.
    ASSERT_EQ(coordinator->queue.value().size(), 1);
    EXPECT_TRUE(entry(kVoiceB).currentLocalePriority);
    EXPECT_EQ(coordinator->availabilityForLocale("fr-FR"), EnhancedVoiceAvailability::failed);
    EXPECT_EQ(coordinator->availabilityForLocale("de-DE"), EnhancedVoiceAvailability::ready);
    // A failed entry whose retry lies ahead keeps its state when asked for again.
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(entry(kVoiceB).state, State::failed);
    EXPECT_EQ(downloads, 2);
}

// The queue holds only what the learner still wants read: a voice left for the system voice or
// for another language is dropped, before it downloads, also from a pass.
TEST_F(VoiceRig, AVoiceNoLongerReadingIsDroppedFromTheQueue) {
    network = Net::metered;
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(entry().state, State::waitingForConnection);
    mode = ReadingVoiceMode::system;  // "Not now"
    EXPECT_EQ(reconcile(), Outcome::noAction);
    EXPECT_TRUE(coordinator->queue.value().isEmpty());
    EXPECT_EQ(stored, "[]");

    mode = ReadingVoiceMode::enhanced;
    network = Net::unmetered;
    EXPECT_EQ(reconcile(), Outcome::queued);  // de on disk
    language = "fr-FR";
    network = Net::metered;
    EXPECT_EQ(reconcile(), Outcome::queued);  // fr waits
    language = "de-DE";
    network = Net::unmetered;
    ASSERT_TRUE(testing::settle(coordinator->resumeEligible()));
    EXPECT_EQ(downloads, 1) << "the French voice is no longer wanted";
    EXPECT_TRUE(coordinator->queue.value().isEmpty());
    // A voice on disk leaves the queue as well once the system voice is chosen.
    EXPECT_EQ(reconcile(), Outcome::ready);
    mode = ReadingVoiceMode::system;
    ASSERT_TRUE(testing::settle(coordinator->resumeEligible()));
    EXPECT_EQ(stored, "[]");
}

// A reconcile that names no policy (the settings' listener) keeps the one the learner chose.
TEST_F(VoiceRig, AListenersReconcileKeepsTheChosenPolicy) {
    network = Net::metered;
    failDownloads = 1;
    EXPECT_EQ(reconcile(Policy::any), Outcome::queued);
    EXPECT_EQ(entry().state, State::failed);
    EXPECT_EQ(reconcile(), Outcome::queued);
    EXPECT_EQ(entry().networkPolicy, Policy::any);
}

// Stopped, it writes nothing more: not from a download that ends after it, nor from a listener.
TEST_F(VoiceRig, AStoppedCoordinatorWritesNothing) {
    Completer<void> slow;
    coordinator->downloadArtifact = [&](const RuntimeModelArtifact&) { return slow.future(); };
    coordinator->start();
    ASSERT_TRUE(testing::spinUntil([&] { return entry().state == State::downloading; }));
    coordinator->stop();
    EXPECT_EQ(EnhancedVoiceAcquisitionCoordinator::instance(), nullptr);
    stored = "cleared";
    slow.complete();
    EXPECT_EQ(reconcile(), Outcome::noAction);
    ASSERT_TRUE(testing::settle(coordinator->resumeEligible()));
    clock.advance(600'000);
    ASSERT_TRUE(testing::spinUntil([&] { return stored == "cleared"; }));
    EXPECT_EQ(stored, "cleared");
}

TEST_F(VoiceRig, StartReadsTheStoredQueueAndADamagedOneAsEmpty) {
    stored = "[{\"artifactId\": 3}]";
    mode = ReadingVoiceMode::system;
    coordinator->start();
    EXPECT_TRUE(coordinator->queue.value().isEmpty());
    EXPECT_EQ(EnhancedVoiceAcquisitionCoordinator::instance(), coordinator.get());
}

}  // namespace
}  // namespace tarvello::app
