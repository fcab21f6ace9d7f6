/*
 * Chooses a voice for a text and returns a WAV with an account of how it was made. An accent route
 * may first be resolved; it then decides the backend, the neural renderer is tried if one applies,
 * and the system voice takes over where the route allows it. A reason string travels along this
 * path and ends up as fallbackReason or in the error. The system voice path does its own caching,
 * while a neural render gets the cache folder and handles that itself.
 */
#include "synthesis_front/synthesizer.hpp"

#include <cmath>
#include <system_error>

#include "audio/atomic_file.hpp"
#include "audio/stretch_cache_entry.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "phonetics/unicode_text.hpp"
#include "synthesis/model_registry.hpp"
#include "synthesis_front/neural_render.hpp"
#include "synthesis_front/reference_cache.hpp"

namespace tarvello::engine {

namespace fs = std::filesystem;
using TtsAccentRouteRegistry::Route;

// An empty renderer or folder is replaced here, so the other methods can use both members without
// checking. The folder is not created until a render needs it.
Synthesizer::Synthesizer(std::optional<fs::path> cacheDirectory, NeuralRenderer neuralRenderer,
                         SystemVoiceSynthesizer systemVoice)
    : cacheDirectory_(cacheDirectory ? *cacheDirectory : ReferenceCache::defaultFolder()),
      neuralRenderer_(neuralRenderer ? std::move(neuralRenderer) : NeuralRender::renderer()),
      systemVoice_(systemVoice) {}

std::string Synthesizer::neuralFallbackReason(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for other exception types, which then share the
    // general reason.
    const auto* neural = dynamic_cast<const NeuralTtsError*>(&error);
    return neural ? neural->fallbackReason() : "model_load_failed";
}

SynthesizedAudio Synthesizer::synthesize(const std::string& text, const std::string& locale,
                                         const std::optional<std::string>& voiceId, std::optional<float> rate,
                                         std::optional<float> paceScale,
                                         const std::optional<std::string>& outPath) const {
    SynthesisOptions options;
    options.voiceId = voiceId;
    options.rate = rate;
    options.paceScale = paceScale;
    options.outPath = outPath;
    return synthesize(text, PronunciationTargetResolver::resolve(locale), options);
}

SynthesizedAudio Synthesizer::synthesize(const std::string& rawText, const PronunciationTarget& target,
                                         const SynthesisOptions& options) const {
    // Trimming comes before the key is built, so " bonjour " and "bonjour" share one cache entry.
    const std::string text = unicode::trimWhiteSpace(rawText);
    if (text.empty()) throw SynthesizerError::emptyAudio();
    // Both bounds are allowed: 0.25 and 2.0 pass. The isfinite test is needed because NaN compares
    // false with either bound and would slip through.
    if (options.paceScale &&
        (!std::isfinite(*options.paceScale) || *options.paceScale < 0.25f || *options.paceScale > 2.0f)) {
        throw NeuralTtsError::invalidPace();
    }
    std::optional<Route> route;
    // This starting reason survives only if a route exists but its backend is not the model
    // resolved below; the other paths overwrite or clear it.
    std::optional<std::string> pending = "accent_not_certified";
    // An audit names its style directly, so the persona is left out of the render.
    std::optional<std::string> renderPersona = options.ttsAuditStyleId ? std::nullopt : options.personaId;
    std::optional<std::string> modelName = options.requestedModelId;

    const bool enhanced = options.requestedModelId == std::string("enhanced");
    // "enhanced" goes through the route table in every case. A named neural model does so only
    // without an audit style, which lets an audit reach a model with no route.
    if (enhanced || (!options.ttsAuditStyleId && NeuralTtsModels::from(options.requestedModelId))) {
        const auto resolution = TtsAccentRouteRegistry::resolve(
            target.locale, options.personaId, nullptr, std::nullopt, options.allowExperimentalAccentRoutes);
        if (!resolution.mayRender()) {
            throw SynthesizerError::noVoiceForLocale(
                target.locale + ": " + resolution.fallbackReason.value_or("accent_not_certified"));
        }
        route = resolution.route;
        // From here the route's backend replaces the requested name, so "enhanced" does not reach
        // the model lookup. A system route clears the name.
        modelName = route->backend == "system" ? std::nullopt : std::optional<std::string>(route->backend);
    }

    const auto neuralRoute = NeuralTtsRoute::resolve(modelName, target, options.ttsModelDir);
    if (neuralRoute.kind == NeuralTtsRoute::Kind::fallback) {
        pending = neuralRoute.reason;
    } else if (neuralRoute.kind == NeuralTtsRoute::Kind::system) {
        // The system voice was the choice and not a substitute, so no reason is carried on.
        pending = std::nullopt;
    } else {
        const NeuralTtsModel model = *neuralRoute.model;
        const std::string modelDir = options.ttsModelDir.value_or("");
        std::optional<std::string> styleId = options.ttsAuditStyleId;
        bool render = true;
        if (route && route->backend != NeuralTtsModels::rawValue(model)) {
            render = false;  // pending stays "accent_not_certified"
        } else if (route && model == NeuralTtsModel::supertonic) {
            // The style file is verified before its id is used, and a mismatch skips the render.
            // When it passes, the route's style also replaces an audit style given with
            // "enhanced".
            if (!TtsAccentRouteRegistry::verifyStyleAsset(*route, modelDir)) {
                pending = "asset_corrupt";
                render = false;
            } else {
                styleId = route->styleId;
            }
        }
        if (render) {
            if (route && route->backend == "piper") renderPersona = std::nullopt;
            try {
                return neuralRenderer_({model, text, target, modelDir, options.ttsArtifactId, options.rate,
                                        options.paceScale, options.authoredPhonemes, renderPersona, styleId,
                                        route, options.outPath, cacheDirectory_});
            } catch (const std::exception& error) {
                // A failed neural render is not final: its reason is kept and the route rules
                // below decide between an error and the system voice.
                pending = neuralFallbackReason(error);
            }
        }
    }

    // Getting here with a neural route means it produced no audio. A specific accent then fails,
    // for example with "en-GB: asset_corrupt", because another voice would not have the accent
    // asked for. Only a language default may be replaced.
    if (route && route->backend != "system") {
        const std::string reason = pending.value_or("runtime_failure");
        if (!route->isLanguageDefault())
            throw SynthesizerError::noVoiceForLocale(target.locale + ": " + reason);
        // The route is dropped so that the substitute audio is neither keyed nor reported as the
        // route's, and so that systemVoice does not demand the route's voice.
        route.reset();
        return systemVoice(text, target, options, std::nullopt, modelName, reason);
    }
    return systemVoice(text, target, options, route, modelName, pending);
}

SynthesizedAudio Synthesizer::systemVoice(const std::string& text, const PronunciationTarget& target,
                                          const SynthesisOptions& options, const std::optional<Route>& route,
                                          const std::optional<std::string>& modelName,
                                          const std::optional<std::string>& carriedReason) const {
    const auto registry = TtsModelRegistry::resolve(modelName, target);
    const auto installed = systemVoice_.installedVoices();
    auto findVoice =
        [&](const std::optional<std::string>& id) -> std::optional<SystemVoiceChoice::SystemVoice> {
        if (!id) return std::nullopt;
        for (const auto& voice : installed) {
            if (voice.identifier == *id) return voice;
        }
        return std::nullopt;
    };
    // A missing id also finds nothing, so past this check a route has an installed voice, and that
    // voice overrides the one in the options.
    if (route && !findVoice(route->voiceId))
        throw SynthesizerError::noVoiceForLocale(target.locale + ": asset_missing");
    const std::optional<std::string> voiceId = route && route->voiceId ? route->voiceId : options.voiceId;

    // authoredPhonemes stays unset because the system render below is not given any; the key
    // covers what that render receives.
    ReferenceCache::KeyParts parts{.text = text,
                                   .target = target,
                                   .modelId = registry.modelId,
                                   .artifactId = registry.artifactId,
                                   .voiceId = voiceId,
                                   .rate = options.rate,
                                   .paceScale = options.paceScale};
    if (route) {
        parts.routeId = route->routeId;
        parts.routeVersion = route->routeVersion;
        parts.certificationVersion = route->certificationVersion;
        parts.backendRevision = route->backendRevision;
        parts.styleSha256 = route->styleSha256;
    }
    const std::string key = ReferenceCache::cacheKey(parts);
    const fs::path cachePath = stretch_cache::entryPath(cacheDirectory_, key);
    // outPath is not part of the key, so requests for different destinations share one entry and
    // differ only in the final copy. Without outPath the entry itself is the output.
    const std::string outputPath = options.outPath.value_or(cachePath.string());

    SynthesizedAudio result;
    result.wavPath = outputPath;
    result.locale = target.locale;
    result.ttsModelId = registry.modelId;
    result.ttsArtifactId = registry.artifactId;
    // A reason from the route or neural stage comes before the registry's, as it explains the
    // earlier decision.
    result.fallbackReason = carriedReason ? carriedReason : registry.fallbackReason;
    result.cacheKey = key;
    result.cacheDirectory = cacheDirectory_.string();
    result.personaId = route ? options.personaId : std::nullopt;
    if (route) {
        result.ttsRouteId = route->routeId;
        result.ttsRouteVersion = route->routeVersion;
        result.ttsCertificationVersion = route->certificationVersion;
        result.resolvedStyleId = route->styleId;
        result.styleSha256 = route->styleSha256;
    }

    ReferenceCache::preparePrivateFolder(cacheDirectory_);
    if (ReferenceCache::isTrustedEntry(cachePath)) {
        stretch_cache::copyIfNeeded(cachePath.string(), outputPath);
        // The WAV does not say which voice made it, so the voice is looked up again. Without a
        // route, an unknown or absent id falls back to the best voice for the locale, and the id
        // stays empty if there is none.
        auto voice = findVoice(voiceId);
        if (!voice && !route) voice = systemVoice_.bestVoice(target.locale);
        result.durationMs = ReferenceCache::durationMsForWav16k(outputPath).value_or(0);
        result.voiceId = voice ? voice->identifier : "";
        if (voice) result.systemVoiceQuality = voice->quality;
        return result;
    }

    // Rendering goes to a separate path and only install puts the file under the entry name, so a
    // render that fails midway does not leave a partial entry there.
    const fs::path renderPath = stretch_cache::renderPath(cacheDirectory_, key);
    // A voice id that is not installed is passed as none, which leaves the choice to the renderer.
    // Its exceptions are not wrapped as writeFailed, since the try starts after it.
    const auto rendered =
        systemVoice_.render({text, target.locale, findVoice(voiceId) ? voiceId : std::nullopt, options.rate,
                             options.paceScale, renderPath});
    try {
        stretch_cache::install(renderPath, cachePath);
        stretch_cache::copyIfNeeded(cachePath.string(), outputPath);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // The error_code overload does not throw on a file system error, so a failed cleanup
        // cannot hide the write error. Only the render file is removed; an entry already installed
        // stays usable when just the copy failed.
        fs::remove(renderPath, ignored);
        throw SynthesizerError::writeFailed(error.what());
    }
    result.durationMs = rendered.durationMs;
    // The renderer reports the voice it really used, so its id, language and quality replace the
    // values assumed from the request.
    result.voiceId = rendered.voice.identifier;
    result.locale = rendered.voice.language;
    result.systemVoiceQuality = rendered.voice.quality;
    return result;
}

}  // namespace tarvello::engine
