#pragma once
// The JSON coding of review timeline: include this where they are read or written.

#include "wire/gop_records_json.hpp"
#include "wire/review_timeline.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(ReviewTimelineSource)
TV_WIRE_EXTERN_CODING(ReviewTimelinePhoneme)
TV_WIRE_EXTERN_CODING(ReviewTimelineWord)
TV_WIRE_EXTERN_CODING(ReviewTimeline)

}  // namespace tarvello::engine
