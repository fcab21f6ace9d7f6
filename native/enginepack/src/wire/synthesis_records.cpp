/*
 * Instantiates the JSON coding for the synthesis and stretch records, matching the header's extern
 * declarations.
 */
#include "wire/synthesis_records_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(PronunciationTarget)
TV_WIRE_INSTANTIATE_CODING(SynthesizeRequest)
TV_WIRE_INSTANTIATE_CODING(SynthesizeResponse)
TV_WIRE_INSTANTIATE_CODING(StretchWavRequest)
TV_WIRE_INSTANTIATE_CODING(StretchWavResponse)

}  // namespace tarvello::engine
