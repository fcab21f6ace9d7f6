#pragma once

// The playback contract of the waveform review, and the player without audio that
// the review uses when its host gives none. UI thread only.

#include "tv_viz/viz/waveform_source.hpp"
#include "util/core/clock.hpp"
#include "util/core/notifier.hpp"

#include <optional>

namespace tarvello::viz {

class WaveformPlayer {
  public:
    virtual ~WaveformPlayer() = default;

    app::Notifier<Micros>& position() { return position_; }
    app::Notifier<bool>& playing() { return playing_; }
    app::Notifier<double>& speed() { return speed_; }
    const app::Notifier<Micros>& position() const { return position_; }
    const app::Notifier<bool>& playing() const { return playing_; }
    const app::Notifier<double>& speed() const { return speed_; }

    // Plays from `from` to `to` (the end of the clip when absent); with `loop` it starts
    // again at `from` each time it reaches the bound. Replaces a running play.
    virtual void play(Micros from, std::optional<Micros> to = std::nullopt, bool loop = false) = 0;
    virtual void pause() = 0;
    // Moves the position; leaves `playing` unchanged.
    virtual void seek(Micros position) = 0;
    virtual void setSpeed(double speed) = 0;

  protected:
    app::Notifier<Micros> position_{Micros{0}};
    app::Notifier<bool> playing_{false};
    app::Notifier<double> speed_{1.0};
};

// Advances its position on a 33 ms timer of the given clock, scaled by the speed.
class FakeWaveformPlayer final : public WaveformPlayer {
  public:
    static constexpr std::int64_t kTickMs = 33;

    FakeWaveformPlayer(Micros duration, app::Clock& clock = app::Clock::system());
    ~FakeWaveformPlayer() override;

    void play(Micros from, std::optional<Micros> to = std::nullopt, bool loop = false) override;
    void pause() override;
    void seek(Micros position) override;
    void setSpeed(double speed) override;

    Micros duration() const { return duration_; }
    bool timerRunning() const { return timer_.active(); }

  private:
    void tick();

    Micros duration_;
    app::Clock& clock_;
    std::optional<Micros> bound_;
    bool loop_ = false;
    Micros playFrom_{0};
    app::Subscription timer_;
};

}  // namespace tarvello::viz
