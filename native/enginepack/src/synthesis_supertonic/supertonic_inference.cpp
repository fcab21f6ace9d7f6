#include "synthesis_supertonic/supertonic_inference.hpp"

#include <cmath>

#include "synthesis/neural_tts_error.hpp"
#include "synthesis_supertonic/deterministic_random.hpp"
#include "synthesis_supertonic/supertonic_text.hpp"

namespace tarvello::engine::SupertonicTts {

namespace {

using ort::OrtRuntime;
using Inputs = std::vector<OrtRuntime::InputSpec>;
using Outputs = std::vector<OrtRuntime::Output>;

Outputs run(OrtRuntime& runtime, const std::string& graph, const Inputs& inputs) {
    try {
        return runtime.run(graph, inputs);
    } catch (const ort::OrtError& error) {
        if (error.kind() == ort::OrtError::Kind::runtimeUnavailable)
            throw NeuralTtsError::runtimeUnavailable(error.what());
        throw NeuralTtsError::inferenceFailed(error.what());
    }
}

// The first output of that name with any values.
const OrtRuntime::Output* output(const Outputs& outputs, const std::string& name) {
    for (const auto& out : outputs)
        if (out.name == name) return out.floats.empty() ? nullptr : &out;
    return nullptr;
}

}  // namespace

std::vector<float> infer(const std::string& text, const std::string& language,
                         const std::vector<int64_t>& indexer, const SupertonicFolder::Style& style,
                         const SupertonicFolder::Config& config, const SupertonicFolder::Graphs& graphs,
                         float speed, const std::string& seedIdentity, OrtRuntime& runtime) {
    const std::vector<int64_t> ids = SupertonicText::ids(text, language, indexer);
    const auto n = static_cast<int64_t>(ids.size());
    const auto textIds = OrtRuntime::InputSpec::int64("text_ids", {1, n}, ids);
    const auto textMask =
        OrtRuntime::InputSpec::float32("text_mask", {1, 1, n}, std::vector<float>(ids.size(), 1.0f));
    const auto styleTtl = OrtRuntime::InputSpec::float32("style_ttl", style.ttlDims, style.ttlValues);
    const auto styleDp = OrtRuntime::InputSpec::float32("style_dp", style.dpDims, style.dpValues);

    const Outputs predicted = run(runtime, graphs.duration, {textIds, styleDp, textMask});
    const OrtRuntime::Output* duration = output(predicted, "duration");
    if (duration == nullptr) throw NeuralTtsError::inferenceFailed("duration_predictor returned no duration");
    const float seconds = duration->floats.front() / speed;
    // The cap keeps a damaged model from sizing the latent and the audio without bound.
    if (!std::isfinite(seconds) || !(seconds > 0.0f) || seconds > maxSentenceSeconds)
        throw NeuralTtsError::inferenceFailed("duration_predictor returned invalid duration");

    const Outputs encoded = run(runtime, graphs.textEncoder, {textIds, styleTtl, textMask});
    const OrtRuntime::Output* embedding = output(encoded, "text_emb");
    if (embedding == nullptr) throw NeuralTtsError::inferenceFailed("text_encoder returned no text_emb");
    const auto textEmb = OrtRuntime::InputSpec::float32("text_emb", embedding->dims, embedding->floats);

    const auto wave = static_cast<int64_t>(seconds * static_cast<float>(config.sampleRate));
    const int64_t frame = config.baseChunkSize * config.chunkCompressFactor;
    const int64_t frames = std::max<int64_t>(1, (wave + frame - 1) / frame);
    const int64_t channels = config.latentDim * config.chunkCompressFactor;
    const std::vector<int64_t> latentDims = {1, channels, frames};
    const auto latentMask = OrtRuntime::InputSpec::float32(
        "latent_mask", {1, 1, frames}, std::vector<float>(static_cast<size_t>(frames), 1.0f));

    std::vector<float> latent(static_cast<size_t>(channels * frames));
    DeterministicRandom random(seedIdentity);
    for (float& value : latent) value = random.normal();

    const auto totalStep =
        OrtRuntime::InputSpec::float32("total_step", {1}, {static_cast<float>(denoisingSteps)});
    for (int step = 0; step < denoisingSteps; ++step) {
        const Outputs denoised =
            run(runtime, graphs.vectorEstimator,
                {OrtRuntime::InputSpec::float32("noisy_latent", latentDims, latent), textEmb, styleTtl,
                 latentMask, textMask,
                 OrtRuntime::InputSpec::float32("current_step", {1}, {static_cast<float>(step)}), totalStep});
        const OrtRuntime::Output* next = output(denoised, "denoised_latent");
        if (next == nullptr || next->floats.size() != latent.size())
            throw NeuralTtsError::inferenceFailed("vector_estimator returned invalid denoised_latent");
        latent = next->floats;
    }

    Outputs voiced =
        run(runtime, graphs.vocoder, {OrtRuntime::InputSpec::float32("latent", latentDims, latent)});
    const OrtRuntime::Output* wav = output(voiced, "wav_tts");
    if (wav == nullptr) throw NeuralTtsError::emptyAudio();
    std::vector<float> samples(
        wav->floats.begin(),
        wav->floats.begin() + std::min<int64_t>(wave, static_cast<int64_t>(wav->floats.size())));
    // A non-finite sample would spread through the fades, the stretch and the resampler.
    for (float& sample : samples)
        if (!std::isfinite(sample)) sample = std::isnan(sample) ? 0.0f : (sample > 0 ? 1.0f : -1.0f);
    return samples;
}

}  // namespace tarvello::engine::SupertonicTts
