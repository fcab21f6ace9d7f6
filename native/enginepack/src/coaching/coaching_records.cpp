#include "coaching/coaching_records.hpp"

namespace tarvello::engine {

CoachingContentWire CoachingContentWire::unavailable() {
    // Built once (thread-safe static initialisation), handed out as a copy.
    static const CoachingContentWire value{};
    return value;
}

TV_WIRE_INSTANTIATE_CODING(CoachingMinimalPairWire)
TV_WIRE_INSTANTIATE_CODING(CoachingEvidenceWire)
TV_WIRE_INSTANTIATE_CODING(CoachingContentWire)

}  // namespace tarvello::engine
