#include "tv_viz/viz/waveform_review_state.hpp"

#include <qnamespace.h>

#include <algorithm>
#include <cmath>

namespace tarvello::viz {

namespace {

// The review treats a playhead this close to an end as at the end.
constexpr Micros kNearEnd{80'000};
// A drag narrower than this share of the take is a tap.
constexpr double kTapWidth = 0.005;

}  // namespace

WaveformShortcutConfig WaveformShortcutConfig::defaults() {
    WaveformShortcutConfig c;
    const auto key = [](int k, bool shift = false) { return KeyActivator{k, false, shift, false, false}; };
    c[ShortcutSlot::playPause] = key(Qt::Key_Space);
    c[ShortcutSlot::stepLeft] = key(Qt::Key_Left);
    c[ShortcutSlot::stepRight] = key(Qt::Key_Right);
    c[ShortcutSlot::wordLeft] = key(Qt::Key_Left, true);
    c[ShortcutSlot::wordRight] = key(Qt::Key_Right, true);
    c[ShortcutSlot::zoomIn] = key(Qt::Key_Z);
    c[ShortcutSlot::zoomOut] = key(Qt::Key_Z, true);
    c[ShortcutSlot::zoomFit] = key(Qt::Key_0);
    c[ShortcutSlot::toggleWords] = key(Qt::Key_W);
    c[ShortcutSlot::togglePhonemes] = key(Qt::Key_P);
    c[ShortcutSlot::toggleTarget] = key(Qt::Key_T);
    c[ShortcutSlot::toggleLoop] = key(Qt::Key_L);
    c[ShortcutSlot::clearSelection] = key(Qt::Key_Escape);
    c[ShortcutSlot::speedDown] = key(Qt::Key_Comma);
    c[ShortcutSlot::speedUp] = key(Qt::Key_Period);
    return c;
}

WaveformShortcutConfig WaveformShortcutConfig::playOnly() {
    WaveformShortcutConfig c;
    c[ShortcutSlot::playPause] = KeyActivator{Qt::Key_Space};
    return c;
}

ChromeDensity resolveDensity(ChromeDensity density, double width) {
    if (density != ChromeDensity::automatic) return density;
    if (std::isnan(width)) return ChromeDensity::wide;
    if (width < 280) return ChromeDensity::micro;
    if (width < 480) return ChromeDensity::mini;
    if (width < 720) return ChromeDensity::standard;
    return ChromeDensity::wide;
}

std::vector<KeyBinding> reviewBindings(const WaveformShortcutConfig& shortcuts, ChromeDensity density,
                                       WaveformPresentation presentation) {
    const bool navigation = density != ChromeDensity::micro && presentation != WaveformPresentation::minimal;
    const bool detailed = navigation && presentation == WaveformPresentation::detailed;
    // Slot order and action order are the same.
    std::vector<KeyBinding> out;
    for (int i = 0; i < kShortcutSlotCount; ++i) {
        const auto& activator = shortcuts.activators[static_cast<std::size_t>(i)];
        if (!activator) continue;
        const auto slot = static_cast<ShortcutSlot>(i);
        const bool allowed = slot == ShortcutSlot::playPause ? true
                             : slot <= ShortcutSlot::zoomFit ? navigation
                                                             : detailed;
        if (!allowed) continue;
        std::erase_if(out, [&](const KeyBinding& b) { return b.activator == *activator; });
        out.push_back({*activator, static_cast<ReviewAction>(i)});
    }
    return out;
}

double normaliseZoom(double factor) {
    if (!std::isfinite(factor)) return 1;
    double best = kZoomLevels[0];
    for (const double level : kZoomLevels) {
        if (std::abs(level - factor) < std::abs(best - factor)) best = level;
    }
    return best;
}

WaveformReviewState::WaveformReviewState(WaveformReviewConfig config, app::Clock& clock)
    : config_(std::move(config)), clock_(clock) {
    if (!config_.source) config_.source = std::make_shared<PhonemesSource>();
    attachPlayer(config_.player);
    applyInitial();
}

WaveformReviewState::~WaveformReviewState() {
    positionSub_.reset();
    owned_.reset();
}

void WaveformReviewState::attachPlayer(WaveformPlayer* given) {
    positionSub_.reset();
    owned_.reset();
    if (given) {
        player_ = given;
    } else {
        owned_ = std::make_unique<FakeWaveformPlayer>(config_.source->duration, clock_);
        player_ = owned_.get();
    }
    positionSub_ = player_->position().listen([this](const Micros&) { onPosition(); });
}

void WaveformReviewState::updateConfig(WaveformReviewConfig config) {
    if (!config.source) config.source = std::make_shared<PhonemesSource>();
    const bool playerChanged = config.player != config_.player;
    const bool resetView = config.source != config_.source || config.initialZoom != config_.initialZoom ||
                           config.initialView != config_.initialView ||
                           config.initialSelection != config_.initialSelection;
    config_ = std::move(config);
    if (playerChanged) attachPlayer(config_.player);
    if (resetView) applyInitial();
    changed();
}

void WaveformReviewState::applyInitial() {
    zoom = normaliseZoom(config_.initialZoom);
    viewStart = 0;
    viewEnd = 1 / zoom;
    if (const auto& v = config_.initialView) {
        const double s = std::clamp(v->start, 0.0, 1.0);
        const double e = std::clamp(v->end, 0.0, 1.0);
        if (s < e) {
            viewStart = s;
            viewEnd = e;
            zoom = 1 / (e - s);
        }
    }
    selStart.reset();
    selEnd.reset();
    looping = false;
    const auto duration = source().duration;
    if (const auto& sel = config_.initialSelection; sel && duration.count() > 0) {
        const double a = static_cast<double>(sel->start.count()) / static_cast<double>(duration.count());
        const double b = static_cast<double>(sel->end.count()) / static_cast<double>(duration.count());
        const double lo = std::clamp(std::min(a, b), 0.0, 1.0);
        const double hi = std::clamp(std::max(a, b), 0.0, 1.0);
        if (lo < hi) {
            selStart = lo;
            selEnd = hi;
            player_->seek(positionOf(lo));
        }
    }
}

void WaveformReviewState::changed() {
    if (onChanged) onChanged();
}

void WaveformReviewState::onPosition() {
    const auto duration = source().duration;
    if (player_->playing().value() && zoom > 1 && duration.count() > 0) {
        ensureVisible(playheadFraction());
    }
    if (onPositionChanged) onPositionChanged();
}

Micros WaveformReviewState::positionOf(double fraction) const {
    const double x = std::clamp(fraction, 0.0, 1.0);
    return Micros{std::llround(x * static_cast<double>(source().duration.count()))};
}

double WaveformReviewState::durationForDivision() const {
    return static_cast<double>(std::max<std::int64_t>(source().duration.count(), 1));
}

double WaveformReviewState::playheadFraction() const {
    const auto duration = source().duration;
    if (duration.count() <= 0) return 0;
    return static_cast<double>(player_->position().value().count()) / static_cast<double>(duration.count());
}

bool WaveformReviewState::atOrNearEnd(Micros p, Micros end) const {
    return p >= std::max(end - kNearEnd, Micros{0});
}

Micros WaveformReviewState::nonLoopPlaybackStart() const {
    const Micros p = player_->position().value();
    if (hasSelection()) {
        const Micros lo = positionOf(std::min(*selStart, *selEnd));
        const Micros hi = positionOf(std::max(*selStart, *selEnd));
        return (p >= lo && !atOrNearEnd(p, hi)) ? p : lo;
    }
    return atOrNearEnd(p, source().duration) ? Micros{0} : p;
}

void WaveformReviewState::togglePlay() {
    if (player_->playing().value()) {
        player_->pause();
    } else if (looping && hasSelection()) {
        player_->play(positionOf(*selStart), positionOf(*selEnd), true);
    } else if (hasSelection()) {
        player_->play(nonLoopPlaybackStart(), positionOf(std::max(*selStart, *selEnd)), false);
    } else {
        player_->play(nonLoopPlaybackStart(), std::nullopt, false);
    }
}

void WaveformReviewState::restartPlayback() {
    const bool ranged = looping && hasSelection();
    const double start = ranged ? *selStart : 0.0;
    if (!player_->playing().value()) {
        player_->seek(positionOf(start));
    } else if (ranged) {
        player_->play(positionOf(start), positionOf(*selEnd), true);
    } else {
        player_->play(positionOf(start), std::nullopt, false);
    }
    ensureVisible(start);
}

void WaveformReviewState::toggleCyclePlayback() {
    if (looping) {
        looping = false;
        changed();
        if (player_->playing().value()) player_->play(player_->position().value(), std::nullopt, false);
        return;
    }
    double lo = 0, hi = 1;
    if (hasSelection()) {
        lo = std::min(*selStart, *selEnd);
        hi = std::max(*selStart, *selEnd);
    }
    selStart = lo;
    selEnd = hi;
    looping = true;
    changed();
    player_->play(positionOf(lo), positionOf(hi), true);
    ensureVisible(lo);
}

void WaveformReviewState::clearSelection() {
    selStart.reset();
    selEnd.reset();
    dragging = false;
    looping = false;
    changed();
    if (player_->playing().value()) player_->pause();
}

void WaveformReviewState::setZoom(double factor, std::optional<double> around) {
    const double z = normaliseZoom(factor);
    const double c =
        around ? *around : static_cast<double>(player_->position().value().count()) / durationForDivision();
    const double span = 1 / z;
    double start = c - span / 2;
    double end = start + span;
    if (start < 0) {
        start = 0;
        end = span;
    }
    if (end > 1) {
        end = 1;
        start = 1 - span;
    }
    zoom = z;
    viewStart = start;
    viewEnd = end;
    changed();
    if (config_.onZoomChanged) config_.onZoomChanged(z);
}

void WaveformReviewState::zoomIn() {
    const auto it = std::find(kZoomLevels.begin(), kZoomLevels.end(), zoom);
    if (it == kZoomLevels.end()) return setZoom(2);
    setZoom(it + 1 == kZoomLevels.end() ? *it : *(it + 1));
}

void WaveformReviewState::zoomOut() {
    const auto it = std::find(kZoomLevels.begin(), kZoomLevels.end(), zoom);
    if (it == kZoomLevels.end()) return setZoom(1);
    setZoom(it == kZoomLevels.begin() ? *it : *(it - 1));
}

void WaveformReviewState::zoomMax() {
    setZoom(16);
}

void WaveformReviewState::zoomFit() {
    setZoom(1, 0.5);
}

void WaveformReviewState::setSpeed(int step) {
    const double current = player_->speed().value();
    const auto it = std::find(kSpeedLadder.begin(), kSpeedLadder.end(), current);
    double next = 1.0;
    if (it != kSpeedLadder.end()) {
        const auto index = std::clamp<std::ptrdiff_t>((it - kSpeedLadder.begin()) + step, 0,
                                                      static_cast<std::ptrdiff_t>(kSpeedLadder.size()) - 1);
        next = kSpeedLadder[static_cast<std::size_t>(index)];
    }
    player_->setSpeed(next);
}

void WaveformReviewState::stepBy(int step, bool word) {
    const auto& segs = source().segments;
    if (segs.empty()) return;
    const double p = static_cast<double>(player_->position().value().count()) / durationForDivision();
    const auto n = static_cast<std::ptrdiff_t>(segs.size());
    std::ptrdiff_t c = -2;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (segs[i].start <= p && p < segs[i].end) {
            c = i;
            break;
        }
    }
    if (c == -2) c = step > 0 ? -1 : n;
    c += step;
    if (word) {
        while (c >= 0 && c < n && !segs[static_cast<std::size_t>(c)].wordStart) c += step;
    }
    c = std::clamp<std::ptrdiff_t>(c, 0, n - 1);
    const auto& seg = segs[static_cast<std::size_t>(c)];
    const double x = (seg.start + seg.end) / 2;
    player_->seek(positionOf(x));
    clearSelectionIfOutside(x);
    ensureVisible(x);
}

void WaveformReviewState::seekSimple(double fraction) {
    const double x = std::clamp(fraction, 0.0, 1.0);
    const bool hadRange = selStart || selEnd || looping;
    if (hadRange || dragging) {
        selStart.reset();
        selEnd.reset();
        dragging = false;
        looping = false;
        changed();
    }
    if (hadRange && player_->playing().value()) {
        player_->play(positionOf(x), std::nullopt, false);
    } else {
        player_->seek(positionOf(x));
    }
}

void WaveformReviewState::ensureVisible(double x) {
    if (viewStart <= x && x <= viewEnd) return;
    const double s = viewEnd - viewStart;
    double start = x - s / 2;
    if (start < 0) start = 0;
    if (start + s > 1) start = 1 - s;
    viewStart = start;
    viewEnd = start + s;
    changed();
}

void WaveformReviewState::clearSelectionIfOutside(double x) {
    if (!hasSelection()) return;
    const double lo = std::min(*selStart, *selEnd);
    const double hi = std::max(*selStart, *selEnd);
    if (x < lo || x > hi) {
        selStart.reset();
        selEnd.reset();
        looping = false;
        changed();
    }
}

void WaveformReviewState::bodyDown(double fraction) {
    if (looping && hasSelection() && player_->playing().value()) player_->pause();
    const double x = std::clamp(fraction, 0.0, 1.0);
    selStart = x;
    selEnd = x;
    dragging = true;
    looping = false;
    changed();
}

void WaveformReviewState::bodyMove(double fraction) {
    if (!dragging) return;
    selEnd = std::clamp(fraction, 0.0, 1.0);
    changed();
}

void WaveformReviewState::bodyUp() {
    if (!dragging) return;
    dragging = false;
    std::optional<double> seekTarget;
    std::optional<double> tapPoint;
    if (hasSelection()) {
        if (*selEnd < *selStart) std::swap(selStart, selEnd);
        if (std::abs(*selEnd - *selStart) < kTapWidth) {
            tapPoint = *selStart;
            selStart.reset();
            selEnd.reset();
        } else {
            looping = false;
            seekTarget = *selStart;
        }
    }
    changed();
    if (seekTarget) player_->seek(positionOf(*seekTarget));
    if (tapPoint) {
        player_->seek(positionOf(*tapPoint));
        ensureVisible(*tapPoint);
    }
}

void WaveformReviewState::scrubberSeek(double fraction) {
    player_->seek(positionOf(fraction));
    clearSelectionIfOutside(fraction);
    ensureVisible(fraction);
}

void WaveformReviewState::speedChip(double speed) {
    player_->setSpeed(speed);
}

void WaveformReviewState::toggleWords() {
    showWords = !showWords;
    changed();
}

void WaveformReviewState::togglePhonemes() {
    showPhonemes = !showPhonemes;
    changed();
}

void WaveformReviewState::perform(ReviewAction action) {
    switch (action) {
        case ReviewAction::playPause:
            return togglePlay();
        case ReviewAction::stepLeft:
            return stepBy(-1);
        case ReviewAction::stepRight:
            return stepBy(1);
        case ReviewAction::wordLeft:
            return stepBy(-1, true);
        case ReviewAction::wordRight:
            return stepBy(1, true);
        case ReviewAction::zoomIn:
            return zoomIn();
        case ReviewAction::zoomOut:
            return zoomOut();
        case ReviewAction::zoomFit:
            return zoomFit();
        case ReviewAction::toggleWords:
            return toggleWords();
        case ReviewAction::togglePhonemes:
            return togglePhonemes();
        case ReviewAction::toggleTarget:
            return;  // bound but without effect: no target lane is shown
        case ReviewAction::toggleLoop:
            return toggleCyclePlayback();
        case ReviewAction::clearSelection:
            return clearSelection();
        case ReviewAction::speedDown:
            return setSpeed(-1);
        case ReviewAction::speedUp:
            return setSpeed(1);
    }
}

}  // namespace tarvello::viz
