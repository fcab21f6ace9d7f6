#pragma once
// The JSON coding of analysis result: include this where they are read or written.

#include "wire/analysis_result.hpp"
#include "wire/analysis_trace_json.hpp"
#include "wire/gop_records_json.hpp"
#include "wire/model_bundle_json.hpp"
#include "wire/review_timeline_json.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(Severity)
TV_WIRE_EXTERN_CODING(AccentMarker)
TV_WIRE_EXTERN_CODING(GrammarError)
TV_WIRE_EXTERN_CODING(RecordingQuality)
TV_WIRE_EXTERN_CODING(HeardAnalysis)
TV_WIRE_EXTERN_CODING(AnalyzeResult)

}  // namespace tarvello::engine
