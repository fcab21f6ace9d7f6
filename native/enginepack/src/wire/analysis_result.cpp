#include "wire/analysis_result_json.hpp"

namespace tarvello::engine {

TV_WIRE_INSTANTIATE_CODING(Severity)
TV_WIRE_INSTANTIATE_CODING(AccentMarker)
TV_WIRE_INSTANTIATE_CODING(GrammarError)
TV_WIRE_INSTANTIATE_CODING(RecordingQuality)
TV_WIRE_INSTANTIATE_CODING(HeardAnalysis)
TV_WIRE_INSTANTIATE_CODING(AnalyzeResult)

std::string joinExpectedIpa(const std::vector<std::string>& expectedWordIpas) {
    std::string out;
    for (std::size_t i = 0; i < expectedWordIpas.size(); ++i) {
        if (i) out += " | ";
        out += expectedWordIpas[i];
    }
    return out;
}

}  // namespace tarvello::engine
