#pragma once
// The JSON coding of analysis trace: include this where they are read or written.

#include "wire/analysis_trace.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine {

TV_WIRE_EXTERN_CODING(AnalysisTraceSeverity)
TV_WIRE_EXTERN_CODING(AnalysisTraceViolation)
TV_WIRE_EXTERN_CODING(AnalysisTraceAudio)
TV_WIRE_EXTERN_CODING(AnalysisTraceAsr)
TV_WIRE_EXTERN_CODING(AnalysisTracePhoneme)
TV_WIRE_EXTERN_CODING(AnalysisTraceTimeline)
TV_WIRE_EXTERN_CODING(AnalysisTrace)

}  // namespace tarvello::engine
