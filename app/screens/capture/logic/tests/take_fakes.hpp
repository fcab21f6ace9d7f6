#pragma once

// Peers of the live take for its unit tests: a microphone whose permission, listing and
// open the test answers, an engine link whose open and chunk answers it may hold back,
// and a settings store of a private account. Everything runs on a FakeClock.

#include "../../../../services/settings/tests/settings_fixture.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "screens/capture/logic/live_take_controller.hpp"
#include "services/prefs/preference_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/event_wait.hpp"

#include <QCoreApplication>
#include <QPromise>
#include <QtEndian>

#include <memory>
#include <vector>

namespace tarvello::app::take_testing {

inline void spin() {
    test_wait::deliverPendingEvents();  // each step of a chain comes back in a turn of its own
}

// Advances the fake clock in steps, letting continuations run between them.
inline void advance(FakeClock& clock, std::int64_t ms, std::int64_t step = 50) {
    for (std::int64_t done = 0; done < ms; done += step) {
        clock.advance(std::min(step, ms - done));
        spin();
    }
}

// `ms` of 16 kHz PCM whose every sample is `value`.
inline QByteArray constantPcm(int ms, qint16 value) {
    QByteArray out(ms * 32, '\0');
    for (qsizetype i = 0; i < out.size() / 2; ++i) qToLittleEndian<qint16>(value, out.data() + 2 * i);
    return out;
}

struct FakeMicrophone final : TakeMicrophone {
    struct Shared {
        bool permission = true;
        bool holdPermission = false;
        bool holdOpen = false;
        std::optional<QList<AudioInputDevice>> devices = QList<AudioInputDevice>{};  // none: fails
        std::vector<std::shared_ptr<QPromise<bool>>> heldPermissions;
        std::vector<std::shared_ptr<QPromise<AudioStreamHandle>>> heldOpens;
        std::vector<std::optional<AudioInputDevice>> opened;
        ChunkStream::Emitter emitter;
        int opens = 0, stops = 0;
    };
    std::shared_ptr<Shared> s;
    explicit FakeMicrophone(std::shared_ptr<Shared> shared) : s(std::move(shared)) {}

    QFuture<bool> hasPermission() override {
        auto p = std::make_shared<QPromise<bool>>();
        p->start();
        if (s->holdPermission) {
            s->heldPermissions.push_back(p);
        } else {
            p->addResult(s->permission);
            p->finish();
        }
        return p->future();
    }
    QFuture<QList<AudioInputDevice>> listInputDevices() override {
        if (!s->devices)
            return QtFuture::makeExceptionalFuture<QList<AudioInputDevice>>(
                std::make_exception_ptr(std::runtime_error("listing failed")));
        return QtFuture::makeReadyFuture(*s->devices);
    }
    QFuture<AudioStreamHandle> open(const std::optional<AudioInputDevice>& device) override {
        ++s->opens;
        s->opened.push_back(device);
        auto p = std::make_shared<QPromise<AudioStreamHandle>>();
        p->start();
        if (s->holdOpen) {
            s->heldOpens.push_back(p);
        } else {
            p->addResult(handle());
            p->finish();
        }
        return p->future();
    }
    AudioStreamHandle handle() {
        std::shared_ptr<Shared> shared = s;
        return {ChunkStream::fedBy(&s->emitter), [shared] {
                    ++shared->stops;
                    return doneFuture();
                }};
    }
};

struct FakeTransport final : StreamTransport {
    bool running = true;
    QFuture<void> start() override { return doneFuture(); }
    bool isRunning() const override { return running; }
    Subscription listenResponses(ResponseListener) override { return {}; }
    void send(const StreamRequest&) override {}
    QFuture<StreamResponse> ping() override { return QtFuture::makeReadyFuture(StreamResponse{}); }
    QFuture<StreamResponse> warmup(const QString&, const std::optional<QString>&) override {
        return QtFuture::makeReadyFuture(StreamResponse{});
    }
    QFuture<nlohmann::json> analyzeOneShot(const StreamRequest&) override {
        return QtFuture::makeReadyFuture(nlohmann::json::object());
    }
    QFuture<int> stop() override { return QtFuture::makeReadyFuture(0); }
};

struct FakeEngine {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    EngineState state;
    bool holdOpen = false;
    bool holdAnswers = false;
    bool failOpen = false;
    std::vector<std::shared_ptr<QPromise<std::shared_ptr<SidecarStreamSession>>>> heldOpens;
    std::vector<StreamRequest> requests;
    std::vector<std::shared_ptr<QPromise<StreamResponse>>> heldAnswers;
    int acquires = 0, releases = 0, opens = 0;

    TakeEngineLink link(Clock& clock) {
        TakeEngineLink l;
        l.acquire = [this] {
            ++acquires;
            return std::static_pointer_cast<StreamTransport>(transport);
        };
        l.release = [this](const std::shared_ptr<StreamTransport>&) {
            ++releases;
            return doneFuture();
        };
        l.openStream = [this, &clock](const std::shared_ptr<StreamTransport>& t) {
            ++opens;
            auto p = std::make_shared<QPromise<std::shared_ptr<SidecarStreamSession>>>();
            p->start();
            if (failOpen) {
                p->setException(
                    std::make_exception_ptr(std::runtime_error("ENGINE_MISSING engined not found")));
                p->finish();
            } else if (holdOpen) {
                heldOpens.push_back(p);
            } else {
                p->addResult(std::make_shared<SidecarStreamSession>(t, state, clock));
                p->finish();
            }
            return p->future();
        };
        l.analyzer = [this](const std::shared_ptr<SidecarStreamSession>&) -> ChunkAnalyzer {
            return [this](const StreamRequest& request) {
                requests.push_back(request);
                auto p = std::make_shared<QPromise<StreamResponse>>();
                p->start();
                if (holdAnswers) {
                    heldAnswers.push_back(p);
                } else {
                    StreamResponse answer;
                    answer.chunkId = request.chunkId;
                    answer.result = AnalyzeResponse{};
                    p->addResult(answer);
                    p->finish();
                }
                return p->future();
            };
        };
        return l;
    }
    void releaseOpens(Clock& clock) {
        for (auto& p : std::exchange(heldOpens, {})) {
            p->addResult(std::make_shared<SidecarStreamSession>(transport, state, clock));
            p->finish();
        }
    }
};

// A settings store of an account in a private folder.
struct TestSettings {
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    CaptureLog log{[] { return std::int64_t{0}; }};
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<SettingsStore> store;
    TestSettings() {
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store =
            testing_support::await(SettingsStore::load(*prefs, account, testing_support::noLibrary(), log));
    }
    ~TestSettings() { store.reset(); }
};

// The chunk lengths of the active model configuration.
inline void useChunkLengths(int minMs, int hardCapMs, int maxMs, int overlapMs) {
    ModelConfig config;
    config.id = "take-tests";
    config.phoneme.chunkMinMs = minMs;
    config.phoneme.chunkHardCapMs = hardCapMs;
    config.phoneme.chunkMaxMs = maxMs;
    config.phoneme.overlapMs = overlapMs;
    ModelConfig::setActive(config);
}

// Chunks short enough for a few seconds of audio to make several.
inline void useShortChunks() {
    useChunkLengths(600, 900, 1200, 100);
}

inline QStringList events(const CaptureLog& log) {
    QStringList out;
    const QList<CaptureLogEntry> entries = log.snapshot();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) out << it->event;
    return out;
}

}  // namespace tarvello::app::take_testing
