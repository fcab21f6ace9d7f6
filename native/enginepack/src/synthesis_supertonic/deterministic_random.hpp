#pragma once
// Supertonic's sampling noise: a generator seeded from a text, so one request
// always starts its denoising from the same latent and renders the same audio.
#include <cstdint>
#include <string_view>

namespace tarvello::engine::SupertonicTts {

class DeterministicRandom {
  public:
    // FNV-1a (64-bit) over the seed's UTF-8 bytes.
    explicit DeterministicRandom(std::string_view seed);

    uint64_t state() const { return state_; }
    // xorshift64 (13, 7, 17); returns the new state.
    uint64_t next();
    // The low 24 bits of a draw over 2^24, at least 0.0001.
    float uniform();
    // Box-Muller, cosine branch, from two uniforms.
    float normal();

  private:
    uint64_t state_;
};

}  // namespace tarvello::engine::SupertonicTts
