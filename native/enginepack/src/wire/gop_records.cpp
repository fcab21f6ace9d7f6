#include "wire/gop_records_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(ScoreableReason)
TV_WIRE_INSTANTIATE_CODING(PronunciationLabel)
TV_WIRE_INSTANTIATE_CODING(PhonemeAlignment)
TV_WIRE_INSTANTIATE_CODING(WordAlignment)
TV_WIRE_INSTANTIATE_CODING(PhonemeGop)
TV_WIRE_INSTANTIATE_CODING(WordGop)
TV_WIRE_INSTANTIATE_CODING(UtteranceGop)

}  // namespace tarvello::engine
