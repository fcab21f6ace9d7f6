#include <benchmark/benchmark.h>

#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/wait/settled.hpp"
#include "util/capture_log/capture_log.hpp"

using namespace tarvello::app;

namespace {

// The caller's cost of one entry with a typical data map, the file append included
// (it runs on the writer thread; the loop waits for it every 1000 entries).
void BM_LogWithData(benchmark::State& state) {
    const tarvello::testsupport::ScopedDataHome dir;
    CaptureLog log;
    int n = 0;
    for (auto _ : state) {
        log.log(QStringLiteral("mic.chunk"), {{"bytes", 3200}, {"level", 0.25}, {"device_id", "default"}});
        if (++n % 1000 == 0) settled(log.flush());
    }
    settled(log.flush());
}
BENCHMARK(BM_LogWithData);

}  // namespace
