// Loading the generated tiny model, and transcribing 10 s of audio with it.

#include "core/base64_staging.hpp"
#include "engine/lisnor_transcriber.hpp"
#include "testsupport/test_support.hpp"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tarvello::asrd {
namespace {
namespace fs = std::filesystem;

struct Fixture {
    tarvello::testing::TempFolder dir{"asrd-bench"};
    fs::path model = dir / "ggml-model.bin";
    fs::path audio = dir / "ten-seconds.wav";

    Fixture() {
        const std::string cmd = "'" TV_PYTHON "' '" TV_TINY_MODEL_SCRIPT "' '" + model.string() + "'";
        if (std::system(cmd.c_str()) != 0) std::abort();
        // A vowel-like tone with a slow envelope: loud enough to be "speech".
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        std::vector<float> samples(160000);
        for (size_t i = 0; i < samples.size(); ++i) {
            const float t = float(i) / 16000.0f;
            samples[i] =
                0.3f * std::sin(6.2831853f * 220.0f * t) * (0.5f + 0.5f * std::sin(6.2831853f * 2.0f * t));
        }
        SNDFILE* f = sf_open(audio.c_str(), SFM_WRITE, &info);
        sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(f);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_LoadTinyModel(benchmark::State& state) {
    for (auto _ : state) {
        auto t = LisnorTranscriber::load(fixture().model, "base", nullptr);
        benchmark::DoNotOptimize(t.get());
    }
}
BENCHMARK(BM_LoadTinyModel)->Unit(benchmark::kMillisecond);

void BM_TranscribeTenSeconds(benchmark::State& state) {
    auto t = LisnorTranscriber::load(fixture().model, "base", nullptr);
    for (auto _ : state) {
        auto out = t->transcribe(fixture().audio, "en");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TranscribeTenSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::asrd
