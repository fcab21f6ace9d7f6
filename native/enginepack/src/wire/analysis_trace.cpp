#include "wire/analysis_trace_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(AnalysisTraceSeverity)
TV_WIRE_INSTANTIATE_CODING(AnalysisTraceViolation)
TV_WIRE_INSTANTIATE_CODING(AnalysisTraceAudio)
TV_WIRE_INSTANTIATE_CODING(AnalysisTraceAsr)
TV_WIRE_INSTANTIATE_CODING(AnalysisTracePhoneme)
TV_WIRE_INSTANTIATE_CODING(AnalysisTraceTimeline)
TV_WIRE_INSTANTIATE_CODING(AnalysisTrace)

}  // namespace tarvello::engine
