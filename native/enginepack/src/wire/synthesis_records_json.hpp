#pragma once
// The JSON coding of synthesis records: include this where they are read or written.

#include "wire/model_bundle_json.hpp"
#include "wire/review_timeline_json.hpp"
#include "wire/synthesis_records.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(PronunciationTarget)
TV_WIRE_EXTERN_CODING(SynthesizeRequest)
TV_WIRE_EXTERN_CODING(SynthesizeResponse)
TV_WIRE_EXTERN_CODING(StretchWavRequest)
TV_WIRE_EXTERN_CODING(StretchWavResponse)

}  // namespace tarvello::engine
