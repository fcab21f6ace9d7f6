#pragma once

// Ends a short take by itself: after the learner spoke and fell silent, when nobody spoke
// at all, or when the take ran too long. Works on the recorder's input levels (0..1, one
// every 80 ms); all times are durations since the take was armed, compared in whole
// microseconds.

#include "services/word_recording/level_stream.hpp"
#include "util/core/clock.hpp"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tarvello::app {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct SilenceAutoStop {
    microseconds minSpeech = milliseconds(350);      // no silence stop before this age
    microseconds minVoicedSpan = milliseconds(220);  // onset to the last voiced sample, at least
    microseconds maxDuration = milliseconds(5000);   // stopped at this age in any case
    microseconds hangover = milliseconds(700);       // quiet after the last voiced sample
    microseconds hangoverExtra = milliseconds(200);  // added to the hangover
    microseconds noOnsetTimeout = milliseconds(3000);
    double onsetDelta = 0.18;    // above the floor: speech starts
    double continueDelta = 0.1;  // above the floor: still speaking
    double floorFactor = 0.2;    // how far the floor moves towards each quiet sample

    microseconds effectiveHangover() const { return hangover + hangoverExtra; }

    // The one-word configuration for at most one reading unit; for more, a hangover of
    // 2800 ms and a limit of 5 s + 2 s per unit, at most 45 s.
    static SilenceAutoStop forUtterance(const QString& text);
    bool operator==(const SilenceAutoStop&) const = default;
};

// The one-word configuration every single-word take is armed with.
inline constexpr SilenceAutoStop kOneWordAutoStop{};

enum class AutoStopReason { silenceAfterSpeech, noOnset, maxDuration };
const char* autoStopReasonName(AutoStopReason reason);

class SilenceAutoStopController {
  public:
    SilenceAutoStopController(SilenceAutoStop config, std::function<void(AutoStopReason)> onFire)
        : config_(config), onFire_(std::move(onFire)) {}

    // One level sample; the callback is called at most once in the controller's life.
    void add(microseconds elapsed, double level);
    bool fired() const { return fired_; }
    bool speaking() const { return speaking_; }
    std::optional<double> floor() const { return floor_; }

  private:
    void fire(AutoStopReason reason);

    SilenceAutoStop config_;
    std::function<void(AutoStopReason)> onFire_;
    std::optional<double> floor_;
    bool speaking_ = false;
    bool fired_ = false;
    microseconds lastVoiced_{0};
    microseconds onset_{0};
};

// Arms the auto-stop on `amplitude` for one take: the controller is fed every level with
// the time since the first level (a microphone that comes ready late takes none of the
// learner's time), and its firing disarms and calls `onStop` once (the reason is not
// passed on). The returned disarm function is idempotent; after it `onStop` is never
// called. An error on the stream disarms without calling back.
std::function<void()> armPracticeAutoStop(const LevelStream& amplitude, const SilenceAutoStop& config,
                                          std::function<void()> onStop, Clock& clock = Clock::system());

}  // namespace tarvello::app
