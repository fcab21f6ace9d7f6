#pragma once
// The JSON coding of gop records: include this where they are read or written.

#include "wire/gop_records.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(ScoreableReason)
TV_WIRE_EXTERN_CODING(PronunciationLabel)
TV_WIRE_EXTERN_CODING(PhonemeAlignment)
TV_WIRE_EXTERN_CODING(WordAlignment)
TV_WIRE_EXTERN_CODING(PhonemeGop)
TV_WIRE_EXTERN_CODING(WordGop)
TV_WIRE_EXTERN_CODING(UtteranceGop)

}  // namespace tarvello::engine
