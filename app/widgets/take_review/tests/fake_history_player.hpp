#pragma once

// A history audio player the test drives: it records the calls the adapters make and
// reports whatever position and playing state the test sets.

#include "widgets/take_review/history_audio_player.hpp"

#include <vector>

namespace tarvello::app::testing {

class FakeHistoryPlayer final : public HistoryAudioPlayer {
  public:
    struct PlayFrom {
        QString path;
        std::optional<PlayerMicros> start, end;
    };
    std::vector<PlayFrom> playFroms;
    std::vector<PlayerMicros> seeks;
    std::vector<double> speeds;
    int stops = 0;
    bool holdSeeks = false;
    std::vector<Completer<void>> heldSeeks;

    // Moves the reported position (seconds) and says it plays.
    void report(double seconds) {
        playing_.set(true);
        position_.set(seconds);
    }
    void releaseSeeks() {
        for (const auto& c : std::exchange(heldSeeks, {})) c.complete();
    }

    QFuture<void> play(const QString& path) override { return playFrom(path, PlayerMicros{0}, std::nullopt); }
    QFuture<void> playFrom(const QString& path, std::optional<PlayerMicros> start,
                           std::optional<PlayerMicros> end) override {
        playFroms.push_back({path, start, end});
        return doneFuture();
    }
    QFuture<void> playAsset(const QString&) override { return doneFuture(); }
    QFuture<void> playAssetSequence(const QStringList&) override { return doneFuture(); }
    QFuture<void> preload(const QString&) override { return doneFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return doneFuture(); }
    QFuture<void> stop() override {
        ++stops;
        playing_.set(false);
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros p) override {
        seeks.push_back(p);
        if (!holdSeeks) return doneFuture();
        Completer<void> c;
        heldSeeks.push_back(c);
        return c.future();
    }
    QFuture<void> setSpeed(double f) override {
        speeds.push_back(f);
        return doneFuture();
    }
    QFuture<void> setVolume(double) override { return doneFuture(); }
    void dispose() override {}
};

}  // namespace tarvello::app::testing
