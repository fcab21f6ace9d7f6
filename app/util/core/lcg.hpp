#pragma once

// The minimal standard generator of Park and Miller (multiplier 48271, modulus 2^31 - 1):
// small, seeded and the same on every machine, for reproducible shuffles of exercises.

#include <cstdint>

namespace tarvello::app {

class Lcg {
  public:
    static constexpr std::int64_t kModulus = 2'147'483'647;
    static constexpr std::int64_t kMultiplier = 48'271;

    // The state is kept in 1 .. M - 1: 0 is a fixed point of the generator, so a seed
    // may never lead there. The magnitude is taken in 64 bits (no overflow for INT_MIN).
    explicit Lcg(std::int64_t seed) {
        const std::int64_t m = seed % (kModulus - 1);
        state_ = (m < 0 ? -m : m) + 1;
    }

    // A value in 0 .. max - 1; a bound of 1 or less yields 0 and leaves the state alone.
    int next(int max) {
        if (max <= 1) return 0;
        state_ = state_ * kMultiplier % kModulus;
        return static_cast<int>(state_ % max);
    }

    std::int64_t state() const { return state_; }

  private:
    std::int64_t state_;
};

}  // namespace tarvello::app
