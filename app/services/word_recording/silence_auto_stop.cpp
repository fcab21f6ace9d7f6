#include "services/word_recording/silence_auto_stop.hpp"

#include "data/prosody/scripts/script.hpp"
#include "util/core/wait_scale.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tarvello::app {

SilenceAutoStop SilenceAutoStop::forUtterance(const QString& text) {
    const int units = countReadingUnits(text);
    if (units <= 1) return kOneWordAutoStop;
    SilenceAutoStop c = kOneWordAutoStop;
    c.maxDuration = std::clamp<microseconds>(milliseconds(5000) + milliseconds(2000) * units,
                                             milliseconds(5000), milliseconds(45000));
    c.hangover = milliseconds(2800);
    return c;
}

const char* autoStopReasonName(AutoStopReason reason) {
    switch (reason) {
        case AutoStopReason::silenceAfterSpeech:
            return "silenceAfterSpeech";
        case AutoStopReason::noOnset:
            return "noOnset";
        case AutoStopReason::maxDuration:
            return "maxDuration";
    }
    return "";
}

void SilenceAutoStopController::fire(AutoStopReason reason) {
    if (fired_) return;
    fired_ = true;
    if (onFire_) onFire_(reason);
}

void SilenceAutoStopController::add(microseconds elapsed, double level) {
    if (fired_) return;
    if (elapsed >= config_.maxDuration) {
        fire(AutoStopReason::maxDuration);
        return;
    }
    // A level that is not a number is never voiced and never moves the floor.
    const bool finite = std::isfinite(level);
    if (!floor_ && finite) {
        floor_ = level;  // the first sample only sets the floor: it cannot be an onset
    }
    if (!speaking_) {
        if (finite && level >= *floor_ + config_.onsetDelta) {
            speaking_ = true;
            onset_ = elapsed;
            lastVoiced_ = elapsed;
            return;
        }
        if (finite) floor_ = *floor_ + (level - *floor_) * config_.floorFactor;
        if (elapsed >= config_.noOnsetTimeout) fire(AutoStopReason::noOnset);
        return;
    }
    if (finite && level >= *floor_ + config_.continueDelta) {
        lastVoiced_ = elapsed;
        return;
    }
    if (elapsed >= config_.minSpeech && lastVoiced_ - onset_ >= config_.minVoicedSpan &&
        elapsed - lastVoiced_ >= config_.effectiveHangover())
        fire(AutoStopReason::silenceAfterSpeech);
}

std::function<void()> armPracticeAutoStop(const LevelStream& amplitude, const SilenceAutoStop& config,
                                          std::function<void()> onStop, Clock& clock) {
    struct Hook {
        bool disarmed = false;
        std::optional<std::int64_t> armedAtMs;  // the first level's time: the take runs from its first sound
        Subscription subscription;
        std::unique_ptr<SilenceAutoStopController> controller;
        std::function<void()> onStop;
        void disarm() {
            if (disarmed) return;
            disarmed = true;
            subscription.reset();  // the stopwatch is the subscription's: nothing reads it after this
        }
    };
    auto hook = std::make_shared<Hook>();
    hook->onStop = std::move(onStop);
    std::weak_ptr<Hook> weak = hook;
    // Only the quiet waited out after speech is scaled: the other limits bound a take that
    // went wrong and a run that goes right never reaches them.
    SilenceAutoStop scaled = config;
    scaled.hangover = scaledWait(config.hangover);
    scaled.hangoverExtra = scaledWait(config.hangoverExtra);
    hook->controller = std::make_unique<SilenceAutoStopController>(scaled, [weak](AutoStopReason) {
        const auto h = weak.lock();
        if (!h || h->disarmed) return;
        h->disarm();
        if (auto stop = std::exchange(h->onStop, nullptr)) stop();
    });
    hook->subscription = amplitude.listen({[weak, &clock](double level) {
                                               const auto h = weak.lock();
                                               if (!h || h->disarmed) return;
                                               const std::int64_t now = clock.monotonicMs();
                                               if (!h->armedAtMs) h->armedAtMs = now;
                                               h->controller->add(milliseconds(now - *h->armedAtMs), level);
                                           },
                                           [weak](const QString&) {
                                               if (const auto h = weak.lock()) h->disarm();
                                           }});
    return [hook] { hook->disarm(); };
}

}  // namespace tarvello::app
