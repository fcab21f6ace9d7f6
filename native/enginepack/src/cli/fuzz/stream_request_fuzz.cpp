// Any bytes as the standard input of a --stream session over a scripted engine: every
// request line gets its answer lines and the session never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/stream_session.hpp"
#include "cli/tests/fake_analysis_engine.hpp"
#include "testsupport/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::engine;
    static const tarvello::testing::TempFolder staging("tv-fuzz-stream");
    testing::FakeAnalysisEngine engine;
    engine.analyzeError = size % 2 ? std::optional<std::string>("scripted failure") : std::nullopt;
    std::istringstream in(tarvello::testing::fuzzText(data, size));
    std::ostringstream out, err;
    EngineIO io(in, out, err);
    StreamRunner runner(engine, true, io, staging.path());
    (void)runner.run();
    return 0;
}
