#include "wire/recognition_records_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(TranscriptWord)
TV_WIRE_INSTANTIATE_CODING(Transcription)

}  // namespace tarvello::engine
