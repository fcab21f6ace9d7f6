#include "wire/review_timeline_json.hpp"

#include <limits>

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(ReviewTimelineSource)
TV_WIRE_INSTANTIATE_CODING(ReviewTimelinePhoneme)
TV_WIRE_INSTANTIATE_CODING(ReviewTimelineWord)
TV_WIRE_INSTANTIATE_CODING(ReviewTimeline)
namespace {

// Chunk offsets lie far inside the range; saturating keeps a corrupt offset
// from wrapping times around to the other end of the axis.
std::int64_t shifted(std::int64_t value, std::int64_t by) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(value, by, &sum)) return sum;
    return by > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

ReviewTimeline ReviewTimeline::offsetBy(std::int64_t audioOffsetMs) const {
    ReviewTimeline out = *this;
    if (audioOffsetMs == 0) return out;
    out.audioOffsetMs = shifted(this->audioOffsetMs, audioOffsetMs);
    for (auto& word : out.words) {
        word.startMs = shifted(word.startMs, audioOffsetMs);
        word.endMs = shifted(word.endMs, audioOffsetMs);
    }
    for (auto& phoneme : out.phonemes) {
        phoneme.startMs = shifted(phoneme.startMs, audioOffsetMs);
        phoneme.endMs = shifted(phoneme.endMs, audioOffsetMs);
    }
    return out;
}

}  // namespace tarvello::engine
