#include "widgets/take_review/waveform_player_adapters.hpp"

#include <QFuture>

#include <algorithm>
#include <cmath>

namespace tarvello::app {

using viz::Micros;

HistoryToWaveformPlayer::HistoryToWaveformPlayer(HistoryAudioPlayer& player, std::optional<QString> filePath,
                                                 Micros duration, Options options)
    : player_(&player), path_(std::move(filePath)), duration_(duration), options_(options) {
    playing_.set(player.playing().value());
    positionSub_ = player.position().listen([this](double seconds) { onPosition(seconds); });
    playingSub_ = player.playing().listen([this](bool on) { playing_.set(on); });
}

HistoryToWaveformPlayer::~HistoryToWaveformPlayer() {
    *alive_ = false;
}

Micros HistoryToWaveformPlayer::clamp(Micros t) const {
    return std::clamp(t, Micros{0}, std::max(duration_, Micros{0}));
}

void HistoryToWaveformPlayer::play(Micros from, std::optional<Micros> to, bool loop) {
    if (!path_ || disposed_) return;
    from = clamp(from);
    std::optional<Micros> end;
    if (to) {
        end = clamp(*to);
    } else if (options_.clipToDurationByDefault) {
        end = duration_;
    }
    stopAtEnd_ = end.has_value() && !loop;
    segmentEnd_ = end;
    segmentStart_ = end ? std::optional<Micros>(from) : std::nullopt;
    active_ = true;
    position_.set(from);
    // A looping segment is not bounded below: the adapter jumps back itself.
    (void)player_->playFrom(*path_, options_.baseOffset + from,
                            stopAtEnd_ ? std::optional<Micros>(options_.baseOffset + *end) : std::nullopt);
}

void HistoryToWaveformPlayer::pause() {
    active_ = false;
    (void)player_->stop();
}

void HistoryToWaveformPlayer::seek(Micros position) {
    const Micros t = clamp(position);
    if (!disposed_) position_.set(t);
    (void)player_->seek(options_.baseOffset + t);
}

void HistoryToWaveformPlayer::setSpeed(double speed) {
    if (!disposed_) speed_.set(speed);
    (void)player_->setSpeed(speed);
}

void HistoryToWaveformPlayer::updateDuration(Micros duration) {
    if (duration > Micros{0} && duration != duration_) duration_ = duration;
}

void HistoryToWaveformPlayer::dispose() {
    disposed_ = true;
    positionSub_.reset();
    playingSub_.reset();
}

void HistoryToWaveformPlayer::onPosition(double seconds) {
    if (!player_->playing().value()) return;
    if (options_.ignoreExternalPositionUpdates && !active_) return;
    const Micros clip = clamp(Micros(std::llround(seconds * 1000.0) * 1000) - options_.baseOffset);
    if (segmentEnd_ && clip >= *segmentEnd_ && !seekingBack_) {
        if (stopAtEnd_) {
            position_.set(*segmentEnd_);
            segmentStart_.reset();
            segmentEnd_.reset();
            active_ = false;
            (void)player_->stop();
        } else {
            seekingBack_ = true;
            const Micros start = segmentStart_.value_or(Micros{0});
            position_.set(start);
            std::weak_ptr<bool> alive = alive_;
            QFuture<void>(player_->seek(options_.baseOffset + start)).then([this, alive](QFuture<void>) {
                if (auto a = alive.lock(); a && *a) seekingBack_ = false;
            });
        }
        return;
    }
    position_.set(clip);
}

// ---------------------------------------------------------------------------------------

namespace {
Micros scaled(Micros full, double fraction) {
    return Micros(std::llround(double(full.count()) * fraction));
}
}  // namespace

TrimmedWaveformPlayer::TrimmedWaveformPlayer(HistoryToWaveformPlayer& inner, Micros fullDuration,
                                             double startFraction, double endFraction)
    : inner_(&inner),
      offset_(scaled(fullDuration, startFraction)),
      trimmed_(scaled(fullDuration, endFraction - startFraction)),
      windowEnd_(offset_ + trimmed_) {
    playing_.set(inner.playing().value());
    speed_.set(inner.speed().value());
    positionSub_ = inner.position().listen([this](Micros t) { onInnerPosition(t); });
    playingSub_ = inner.playing().listen([this](bool on) {
        if (!disposed_) playing_.set(on);
    });
    speedSub_ = inner.speed().listen([this](double s) {
        if (!disposed_) speed_.set(s);
    });
    onInnerPosition(inner.position().value());
}

TrimmedWaveformPlayer::~TrimmedWaveformPlayer() = default;

Micros TrimmedWaveformPlayer::toClip(Micros t) const {
    return offset_ + std::clamp(t, Micros{0}, std::max(trimmed_, Micros{0}));
}

Micros TrimmedWaveformPlayer::toWindow(Micros r) const {
    return std::clamp(r - offset_, Micros{0}, std::max(trimmed_, Micros{0}));
}

void TrimmedWaveformPlayer::play(Micros from, std::optional<Micros> to, bool loop) {
    if (to) {
        stopBound_.reset();
    } else {
        stopBound_ = windowEnd_;
    }
    inner_->play(toClip(from), to ? std::optional<Micros>(toClip(*to)) : std::nullopt, loop);
}

void TrimmedWaveformPlayer::pause() {
    stopBound_.reset();
    inner_->pause();
}

void TrimmedWaveformPlayer::seek(Micros position) {
    inner_->seek(toClip(position));
}

void TrimmedWaveformPlayer::setSpeed(double speed) {
    inner_->setSpeed(speed);
}

void TrimmedWaveformPlayer::dispose() {
    disposed_ = true;
    stopBound_.reset();
    positionSub_.reset();
    playingSub_.reset();
    speedSub_.reset();
}

void TrimmedWaveformPlayer::onInnerPosition(Micros clipTime) {
    if (disposed_) return;
    if (stopBound_ && inner_->playing().value() && clipTime >= *stopBound_ && !stopping_) {
        stopping_ = true;
        stopBound_.reset();
        position_.set(trimmed_);
        inner_->pause();
        stopping_ = false;  // the inner pause is a stop that is not awaited here
        return;
    }
    position_.set(toWindow(clipTime));
}

}  // namespace tarvello::app
