#pragma once

// The waveform review's player over recorded audio: one WAV file (or a stretch of it from a
// base offset) played through a history audio player, and a window of such a clip shown
// on a timeline of its own that starts at zero. Neither disposes the player it wraps.

#include "tv_viz/viz/waveform_player.hpp"
#include "widgets/take_review/history_audio_player.hpp"

#include <optional>

namespace tarvello::app {

class HistoryToWaveformPlayer final : public viz::WaveformPlayer {
  public:
    struct Options {
        viz::Micros baseOffset{0};
        bool clipToDurationByDefault = false;
        // Several adapters may share one history player, each for its own lane.
        bool ignoreExternalPositionUpdates = false;
    };

    HistoryToWaveformPlayer(HistoryAudioPlayer& player, std::optional<QString> filePath, viz::Micros duration,
                            Options options);
    HistoryToWaveformPlayer(HistoryAudioPlayer& player, std::optional<QString> filePath, viz::Micros duration)
        : HistoryToWaveformPlayer(player, std::move(filePath), duration, Options{}) {}
    ~HistoryToWaveformPlayer() override;

    void play(viz::Micros from, std::optional<viz::Micros> to = std::nullopt, bool loop = false) override;
    void pause() override;
    void seek(viz::Micros position) override;
    void setSpeed(double speed) override;
    // Ignored unless longer than zero and different.
    void updateDuration(viz::Micros duration);
    void dispose();

    HistoryAudioPlayer& historyPlayer() const { return *player_; }
    const std::optional<QString>& filePath() const { return path_; }
    viz::Micros duration() const { return duration_; }
    bool active() const { return active_; }

  private:
    viz::Micros clamp(viz::Micros t) const;
    void onPosition(double seconds);

    HistoryAudioPlayer* player_;
    std::optional<QString> path_;
    viz::Micros duration_;
    Options options_;
    std::optional<viz::Micros> segmentStart_;
    std::optional<viz::Micros> segmentEnd_;
    bool stopAtEnd_ = false;
    bool active_ = false;
    bool seekingBack_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription positionSub_;
    Subscription playingSub_;
};

class TrimmedWaveformPlayer final : public viz::WaveformPlayer {
  public:
    TrimmedWaveformPlayer(HistoryToWaveformPlayer& inner, viz::Micros fullDuration, double startFraction,
                          double endFraction);
    ~TrimmedWaveformPlayer() override;

    void play(viz::Micros from, std::optional<viz::Micros> to = std::nullopt, bool loop = false) override;
    void pause() override;
    void seek(viz::Micros position) override;
    void setSpeed(double speed) override;
    void dispose();

    viz::Micros trimmedDuration() const { return trimmed_; }
    viz::Micros rawOffset() const { return offset_; }
    HistoryToWaveformPlayer& inner() const { return *inner_; }
    viz::Micros toClip(viz::Micros windowTime) const;
    viz::Micros toWindow(viz::Micros clipTime) const;

  private:
    void onInnerPosition(viz::Micros clipTime);

    HistoryToWaveformPlayer* inner_;
    viz::Micros offset_;
    viz::Micros trimmed_;
    viz::Micros windowEnd_;
    std::optional<viz::Micros> stopBound_;
    bool stopping_ = false;
    bool disposed_ = false;
    Subscription positionSub_;
    Subscription playingSub_;
    Subscription speedSub_;
};

}  // namespace tarvello::app
