#include "tv_viz/viz/waveform_player.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

FakeWaveformPlayer::FakeWaveformPlayer(Micros duration, app::Clock& clock)
    : duration_(duration), clock_(clock) {}

FakeWaveformPlayer::~FakeWaveformPlayer() {
    timer_.reset();
}

void FakeWaveformPlayer::play(Micros from, std::optional<Micros> to, bool loop) {
    // The start is taken as given: a start beyond the bound ends on the first tick.
    position_.set(from);
    bound_ = to;
    loop_ = loop;
    playFrom_ = from;
    playing_.set(true);
    timer_.reset();
    timer_ = clock_.startTimer(
        kTickMs, [this] { tick(); }, true);
}

void FakeWaveformPlayer::pause() {
    playing_.set(false);
    timer_.reset();
}

void FakeWaveformPlayer::seek(Micros position) {
    position_.set(std::clamp(position, Micros{0}, std::max(duration_, Micros{0})));
}

void FakeWaveformPlayer::setSpeed(double speed) {
    speed_.set(speed);
}

void FakeWaveformPlayer::tick() {
    const auto step = Micros{std::llround(static_cast<double>(kTickMs) * 1000.0 * speed_.value())};
    Micros next = position_.value() + step;
    const Micros bound = bound_.value_or(duration_);
    if (next >= bound) {
        if (loop_) {
            next = playFrom_;
        } else {
            playing_.set(false);
            timer_.reset();
            next = bound;
        }
    }
    // One notification per tick, also when the value did not move (speed 0).
    if (!position_.set(next)) position_.notify();
}

}  // namespace tarvello::viz
