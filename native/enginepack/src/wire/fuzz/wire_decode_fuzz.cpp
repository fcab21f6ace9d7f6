// Any text as each record the engine reads from outside (requests on stdin, cached
// timelines, sidecar and stored results): a WireCodingError or a record, and a record
// that was read can always be written again.

#include <cstddef>
#include <cstdint>

#include "testsupport/fuzz_support.hpp"
#include "wire/analysis_result_json.hpp"
#include "wire/analysis_trace_json.hpp"
#include "wire/model_bundle_json.hpp"
#include "wire/recognition_records_json.hpp"
#include "wire/review_timeline_json.hpp"
#include "wire/synthesis_records_json.hpp"

namespace {

using namespace tarvello::engine;

template <class T>
void decode(const std::string& text) {
    T value;
    try {
        value = fromJsonText<T>(text);
    } catch (const WireCodingError&) {
        return;
    }
    (void)toJson(value);  // throws (and so fails the run) only if reading let in what cannot be written
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = tarvello::testing::fuzzText(data, size);
    decode<StretchWavRequest>(text);
    decode<SynthesizeRequest>(text);
    decode<ReviewTimeline>(text);
    decode<AnalyzeResult>(text);
    decode<AnalysisTrace>(text);
    decode<ModelBundleInfo>(text);
    decode<Transcription>(text);
    return 0;
}
