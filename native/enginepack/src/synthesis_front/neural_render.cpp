#include "synthesis_front/neural_render.hpp"

#include "audio/stretch_cache_entry.hpp"
#include "audio/wav_writer.hpp"
#include "synthesis/neural_render_dispatch.hpp"
#include "synthesis_front/reference_cache.hpp"
#include "synthesis_supertonic/neural_tts_dispatch.hpp"

namespace tarvello::engine::NeuralRender {

namespace fs = std::filesystem;

namespace {

NeuralPcm renderWithEngine(const NeuralRenderCall& call, std::optional<float> paceScale) {
    return NeuralTts::synthesize(call.model, call.text, call.target, call.modelDir, paceScale,
                                 call.authoredPhonemes, call.styleId, call.personaId);
}

}  // namespace

PcmRenderer enginePcmRenderer() {
    return renderWithEngine;
}

SynthesizedAudio render(const NeuralRenderCall& call, const PcmRenderer& renderer) {
    const auto identity = NeuralRenderDispatch::identity(call.model);
    const NeuralPcm pcm = renderer(call, NeuralRenderDispatch::neuralPaceScale(call.rate, call.paceScale));

    const std::string artifactId = call.artifactId.value_or(identity.canonicalArtifactId);
    std::string keyVoice = pcm.voiceId;
    // Supertonic's voice is its style: personas sharing a style still get their own files.
    if (call.model == NeuralTtsModel::supertonic) keyVoice += "|persona:" + call.personaId.value_or("");
    ReferenceCache::KeyParts parts{.text = call.text,
                                   .target = call.target,
                                   .modelId = identity.modelId,
                                   .artifactId = artifactId,
                                   .voiceId = keyVoice,
                                   .rate = call.rate,
                                   .paceScale = call.paceScale,
                                   .authoredPhonemes = call.authoredPhonemes};
    if (call.route) {
        parts.routeId = call.route->routeId;
        parts.routeVersion = call.route->routeVersion;
        parts.certificationVersion = call.route->certificationVersion;
        parts.backendRevision = call.route->backendRevision;
        parts.styleSha256 = call.route->styleSha256;
    }
    const std::string key = ReferenceCache::cacheKey(parts);
    ReferenceCache::preparePrivateFolder(call.cacheDirectory);
    const fs::path cachePath = stretch_cache::entryPath(call.cacheDirectory, key);
    const std::string outputPath = call.outPath.value_or(cachePath.string());

    if (!ReferenceCache::isTrustedEntry(cachePath)) {
        // A rate of 0 or below has no meaning: take the samples as 16 kHz.
        const double rate = pcm.sampleRate > 0 ? pcm.sampleRate : 16000;
        const auto samples = NeuralRenderDispatch::resampleLinear(pcm.samples, rate, 16000);
        if (samples.empty()) throw NeuralTtsError::emptyAudio();
        const fs::path renderPath = stretch_cache::renderPath(call.cacheDirectory, key);
        AudioPrep::writePcm16Wav(samples, 16000, renderPath);
        stretch_cache::install(renderPath, cachePath);
    }
    stretch_cache::copyIfNeeded(cachePath.string(), outputPath);

    SynthesizedAudio result;
    result.wavPath = outputPath;
    result.durationMs = ReferenceCache::durationMsForWav16k(outputPath).value_or(0);
    result.voiceId = pcm.voiceId;
    result.locale = call.target.locale;
    result.ttsModelId = identity.modelId;
    result.ttsArtifactId = artifactId;
    result.cacheKey = key;
    result.cacheDirectory = call.cacheDirectory.string();
    result.segments = pcm.segments;
    result.nativeBackend = identity.backend;
    result.inputMode = TtsInputResolution::resolve(identity.backend, call.authoredPhonemes).mode;
    if (call.route) {
        result.personaId = call.personaId;
        result.ttsRouteId = call.route->routeId;
        result.ttsRouteVersion = call.route->routeVersion;
        result.ttsCertificationVersion = call.route->certificationVersion;
        result.styleSha256 = call.route->styleSha256;
    }
    result.resolvedStyleId = call.styleId;
    return result;
}

NeuralRenderer renderer(PcmRenderer pcmRenderer) {
    return [pcmRenderer = std::move(pcmRenderer)](const NeuralRenderCall& call) {
        return render(call, pcmRenderer);
    };
}

}  // namespace tarvello::engine::NeuralRender
