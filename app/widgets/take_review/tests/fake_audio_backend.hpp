#pragma once

// An audio backend the test drives: it records every call, can hold loads and plays until
// the test lets them finish, and sends position and state events on request.

#include "testsupport/wait/event_wait.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvello::app::testing {

inline bool spinUntil(const std::function<bool()>& done, int ms = 3000) {
    return test_wait::waitUntil(done, ms);
}

inline void spin(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

struct FakeAudio {
    QStringList calls;  // "load:<path>", "asset:<path>", "playlist:<n>", "play", "stop", …
    bool holdLoads = false;
    std::vector<Completer<void>> heldLoads;
    std::vector<Completer<void>> plays;
    std::optional<std::exception_ptr> playFailure;
    BackendProcessing processing = BackendProcessing::idle;
    bool isPlaying = false;
    int disposals = 0;
    std::vector<double> volumes;
    std::vector<std::function<void(PlayerMicros)>> positionListeners;
    std::vector<std::function<void(BackendPlayerState)>> stateListeners;

    int count(const QString& call) const { return int(calls.count(call)); }
    QStringList loads() const { return calls.filter(QStringLiteral("load:")); }
    void emitPosition(PlayerMicros p) {
        const auto copy = positionListeners;
        for (const auto& l : copy)
            if (l) l(p);
    }
    void setPlaying(bool on) {
        isPlaying = on;
        const auto copy = stateListeners;
        for (const auto& l : copy)
            if (l) l({on, processing});
    }
    void releaseLoads() {
        for (const auto& c : std::exchange(heldLoads, {})) c.complete();
    }
    void finishPlays() {
        for (const auto& c : std::exchange(plays, {})) c.complete();
    }
    QFuture<void> load(const QString& call) {
        calls << call;
        if (!holdLoads) return doneFuture();
        Completer<void> c;
        heldLoads.push_back(c);
        return c.future();
    }
};

class FakeAudioBackend final : public AudioBackend {
  public:
    explicit FakeAudioBackend(std::shared_ptr<FakeAudio> audio) : a_(std::move(audio)) {}
    QFuture<void> play() override {
        a_->calls << QStringLiteral("play");
        if (a_->playFailure) return failedFuture<void>(*a_->playFailure);
        Completer<void> c;
        a_->plays.push_back(c);
        a_->setPlaying(true);
        return c.future();
    }
    QFuture<void> pause() override {
        a_->calls << QStringLiteral("pause");
        return doneFuture();
    }
    QFuture<void> stop() override {
        a_->calls << QStringLiteral("stop");
        a_->finishPlays();
        if (a_->isPlaying) a_->setPlaying(false);
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros p) override {
        a_->calls << QStringLiteral("seek:%1").arg(p.count() / 1000);
        return doneFuture();
    }
    QFuture<void> setSpeed(double f) override {
        a_->calls << QStringLiteral("speed:%1").arg(f);
        return doneFuture();
    }
    QFuture<void> setVolume(double v) override {
        a_->volumes.push_back(v);
        return doneFuture();
    }
    void dispose() override { ++a_->disposals; }
    QFuture<void> setFilePath(const QString& path) override {
        return a_->load(QStringLiteral("load:") + path);
    }
    QFuture<void> setAsset(const QString& path) override { return a_->load(QStringLiteral("asset:") + path); }
    QFuture<void> setAssetPlaylist(const QStringList& paths) override {
        return a_->load(QStringLiteral("playlist:") + paths.join(QLatin1Char(',')));
    }
    BackendProcessing processingState() const override { return a_->processing; }
    bool playing() const override { return a_->isPlaying; }
    Subscription listenPosition(std::function<void(PlayerMicros)> listener) override {
        a_->positionListeners.push_back(std::move(listener));
        const std::size_t at = a_->positionListeners.size() - 1;
        std::weak_ptr<FakeAudio> weak = a_;
        return Subscription([weak, at] {
            if (auto a = weak.lock()) a->positionListeners[at] = nullptr;
        });
    }
    Subscription listenState(std::function<void(BackendPlayerState)> listener) override {
        a_->stateListeners.push_back(std::move(listener));
        const std::size_t at = a_->stateListeners.size() - 1;
        std::weak_ptr<FakeAudio> weak = a_;
        return Subscription([weak, at] {
            if (auto a = weak.lock()) a->stateListeners[at] = nullptr;
        });
    }

  private:
    std::shared_ptr<FakeAudio> a_;
};

inline std::unique_ptr<AudioBackend> makeFakeBackend(const std::shared_ptr<FakeAudio>& audio) {
    return std::make_unique<FakeAudioBackend>(audio);
}

}  // namespace tarvello::app::testing
