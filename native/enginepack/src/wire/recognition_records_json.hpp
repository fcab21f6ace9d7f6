#pragma once
// The JSON coding of recognition records: include this where they are read or written.

#include "wire/recognition_records.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(TranscriptWord)
TV_WIRE_EXTERN_CODING(Transcription)

}  // namespace tarvello::engine
