/*
 * Carries one JSON request through synthesis to one JSON reply. The request is decoded, its accent
 * target resolved and the audio made or fetched by the Synthesizer; then a timeline is chosen from
 * the cache, the aligner or an estimate, in that order. The audio result supplies the cache folder
 * and key under which an aligned timeline is kept. Exceptions become a status and an error text
 * and do not leave run.
 */
#include "synthesis_front/synthesize_json_mode.hpp"

#include "foundation/json_writers.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "scoring/review_timeline_builder.hpp"
#include "synthesis/model_registry.hpp"
#include "synthesis_front/reference_timeline_cache.hpp"
#include "wire/synthesis_records_json.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine::SynthesizeJsonMode {

namespace {

ReviewTimeline estimate(const SynthesizedAudio& audio, const std::string& text,
                        const PronunciationTarget& target) {
    // Segments mean the audio was stitched from parts, so the estimate follows their layout.
    // Without them, as with system voice results, the whole text is spread over the duration.
    if (!audio.segments.empty()) {
        return ReviewTimelineBuilder::stitchedTtsEstimate(
            audio.segments, audio.durationMs, [&](const std::vector<std::string>& words) {
                std::string joined;
                for (const auto& word : words) joined += (joined.empty() ? "" : " ") + word;
                return Espeak::textToWordIpas(joined, target);
            });
    }
    return ReviewTimelineBuilder::estimatedTtsTimeline(text, Espeak::textToWordIpas(text, target),
                                                       audio.durationMs);
}

}  // namespace

Outcome run(const std::string& stdinText, const Flags& flags, const Aligner& aligner,
            const std::optional<Synthesizer>& synthesizer) {
    SynthesizeRequest request;
    try {
        request = fromJsonText<SynthesizeRequest>(stdinText);
    } catch (const std::exception& error) {
        // Status 2 marks input that could not be decoded, and status 1 a failure after that; both
        // leave stdout empty.
        return {2, "", std::string("engined --synthesize-json bad request: ") + error.what() + "\n"};
    }
    try {
        const PronunciationTarget target =
            PronunciationTargetResolver::resolve(request.locale, request.accent);
        SynthesisOptions options;
        options.requestedModelId = request.ttsModelId;
        options.ttsModelDir = request.ttsModelDir;
        options.ttsArtifactId = request.ttsArtifactId;
        // The TTS-specific voice id wins over the general one when both are given.
        options.voiceId = request.ttsVoiceId ? request.ttsVoiceId : request.voiceId;
        options.rate = request.rate;
        options.paceScale = request.paceScale;
        options.authoredPhonemes = request.authoredPhonemes;
        options.personaId = request.personaId;
        // Without the audit flag a style in the request is dropped silently, and the request runs
        // as an ordinary one.
        options.ttsAuditStyleId = flags.audit ? request.ttsAuditStyleId : std::nullopt;
        options.allowExperimentalAccentRoutes = flags.allowExperimentalAccentRoutes;
        options.outPath = request.outPath;
        const Synthesizer engine = synthesizer ? *synthesizer : Synthesizer();
        const SynthesizedAudio audio = engine.synthesize(request.text, target, options);

        std::optional<ReviewTimeline> timeline;
        if (request.align.value_or(false)) {
            // The cache is asked first because alignment analyses the audio again. An absent align
            // field counts as false and skips both.
            timeline = TargetAlignment::loadCachedTimeline(audio.cacheDirectory, audio.cacheKey);
            if (!timeline && aligner) {
                timeline = aligner(audio.wavPath, request.text, target.locale);
                // Only an aligner's timeline is stored. An estimate is not, since a later aligned
                // request would load it as a hit and never reach the aligner. The result of the
                // store is ignored: a failed write costs a repeat analysis, not the reply.
                if (timeline)
                    TargetAlignment::storeCachedTimeline(*timeline, audio.cacheDirectory, audio.cacheKey);
            }
        }
        // Covers requests without alignment as well as an aligner that is missing or gave nothing,
        // so the reply carries a timeline in each case.
        if (!timeline) timeline = estimate(audio, request.text, target);

        SynthesizeResponse reply;
        reply.wavPath = audio.wavPath;
        reply.durationMs = audio.durationMs;
        // Both voice fields report the voice the synthesis returned, which can differ from the one
        // requested.
        reply.voiceId = audio.voiceId;
        reply.ttsVoiceId = audio.voiceId;
        reply.locale = audio.locale;
        reply.pronunciationTarget = target;
        reply.g2pProfileId = target.g2pProfileId;
        reply.ttsModelId = audio.ttsModelId;
        reply.ttsArtifactId = audio.ttsArtifactId;
        reply.fallbackReason = audio.fallbackReason;
        reply.inputMode = TtsInputModes::rawValue(audio.inputMode);
        reply.nativeBackend = TtsBackends::rawValue(audio.nativeBackend);
        reply.personaId = audio.personaId;
        reply.systemVoiceQuality = audio.systemVoiceQuality;
        reply.ttsRouteId = audio.ttsRouteId;
        reply.ttsRouteVersion = audio.ttsRouteVersion;
        reply.ttsCertificationVersion = audio.ttsCertificationVersion;
        reply.resolvedStyleId = audio.resolvedStyleId;
        reply.styleSha256 = audio.styleSha256;
        reply.reviewTimeline = timeline;
        reply.modelBundle = ModelRegistry::snapshot(GrammarProvider::none, "ANE", "ANE", audio.ttsModelId,
                                                    audio.voiceId, audio.fallbackReason);
        // Encoding happens inside the try, so a reply that cannot be written as JSON ends in
        // status 1 and not in partial output.
        return {0, writePrettySortedJson(toJson(reply)) + "\n", ""};
    } catch (const std::exception& error) {
        return {1, "", std::string("engined --synthesize-json failed: ") + error.what() + "\n"};
    }
}

}  // namespace tarvello::engine::SynthesizeJsonMode
