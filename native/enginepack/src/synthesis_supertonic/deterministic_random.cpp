#include "synthesis_supertonic/deterministic_random.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::engine::SupertonicTts {

DeterministicRandom::DeterministicRandom(std::string_view seed) : state_(0xcbf29ce484222325ULL) {
    for (const char c : seed) {
        state_ ^= static_cast<uint64_t>(static_cast<unsigned char>(c));
        state_ *= 0x100000001b3ULL;
    }
}

uint64_t DeterministicRandom::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
}

float DeterministicRandom::uniform() {
    const float u = static_cast<float>(next() & 0xFFFFFFULL) / 16777216.0f;
    return std::max(u, 0.0001f);
}

float DeterministicRandom::normal() {
    const float u1 = uniform();
    const float u2 = uniform();
    // 6.283185 as written, not the float nearest 2 pi: the noise of a seed never changes.
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.283185f * u2);
}

}  // namespace tarvello::engine::SupertonicTts
