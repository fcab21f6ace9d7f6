// A hostile sidecar: the memory the supervisor holds while the child floods its
// stderr or sends a reply line with no end, and the time to a failed request.
// Needs TV_FAKE_SIDECAR (the scriptable fake the service tests build).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "service/sidecar_process.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

long peakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

SidecarProcess::Options optionsFor(const char* binary) {
    SidecarProcess::Options options;
    options.binaryPath = binary;
    options.stderrLabel = "asrd";
    options.readyTimeoutS = 60;
    options.requestTimeoutS = 60;
    options.shutdownGraceS = 0.2;
    return options;
}

// Range 0: MB of stderr before the banner; range 1: MB of reply line without a line feed.
void BM_HostileSidecar(benchmark::State& state) {
    const char* fake = std::getenv("TV_FAKE_SIDECAR");
    if (!fake) {
        state.SkipWithError("TV_FAKE_SIDECAR is not set");
        return;
    }
    const tarvello::testing::TempFolder dir("tv-sidecar-bench");
    const auto script = dir / "script";
    const long stderrMb = state.range(0), replyMb = state.range(1);
    std::ofstream(script) << "stderr-flood " << stderrMb * 1000000 << "\nbanner\n"
                          << (replyMb > 0 ? "read\nstdout-flood " + std::to_string(replyMb * 1000000)
                                          : std::string("reply {\"req_id\":\"$ID\"}"))
                          << "\nhang\n";
    tarvello::testing::ScopedEnv scriptEnv("TV_FAKE_SIDECAR_SCRIPT", script.string());
    tarvello::testing::ScopedEnv teeEnv("QUINDLE_DAEMON_STDERR_TEE", "0");
    const long before = peakRssKb();
    for (auto _ : state) {
        SidecarProcess process(optionsFor(fake));
        auto guard = process.lock();
        process.ensureAlive();
        try {
            process.exchange({{"op", "transcribe"}});
        } catch (const DaemonError&) {
        }
        process.kill();
    }
    state.counters["peak_rss_growth_mb"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}
BENCHMARK(BM_HostileSidecar)->Args({300, 0})->Args({0, 100})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvello::engine
