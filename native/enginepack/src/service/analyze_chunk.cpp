#include <cmath>

#include "audio/audio_prep.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "phonetics/unicode_text.hpp"
#include "scoring/gop.hpp"
#include "scoring/scoring_input_error.hpp"
#include "scoring/word_scoring.hpp"
#include "service/analysis_evidence.hpp"
#include "service/error_text.hpp"
#include "service/sidecar_service.hpp"

namespace tarvello::engine {

namespace {

constexpr double acceptedHighPassHz = 80;
constexpr double minLiveScriptConfidence = 0.15;

void progress(const SidecarService::AnalyzeChunkParams& p, const char* stage) {
    if (p.onProgress) p.onProgress(stage);
}

std::string normalizedLanguage(const std::string& code) {
    std::string text = unicode::toLower(unicode::trimWhiteSpace(code));
    for (char& c : text)
        if (c == '_') c = '-';
    return text.empty() ? "en" : text;
}

std::int64_t roundHalfAway(double value) {
    return static_cast<std::int64_t>(std::round(value));
}

}  // namespace

ScoredWords scoreWords(const AnalysisEvidence& e, const std::vector<std::string>& expectedWordIpas,
                       const CalibrationConfig& calibration) {
    try {
        Gop::Thresholds thresholds;
        thresholds.edgeFrameStart = e.edgeStart;
        thresholds.edgeFrameEnd = e.edgeEnd;
        auto result =
            Gop::compute(e.vocab, e.blank, expectedWordIpas, e.evidence.logits, e.evidence.predictedIds,
                         calibration, e.languageCode, e.modelKey, thresholds);
        return {std::move(result.wordGops), std::move(result.utterance), std::move(result.debug)};
    } catch (const ScoringInputError& error) {
        throw SidecarError::phonemeFailed(error.what());
    }
}

AnalyzeResult SidecarService::analyzeChunk(const AnalyzeChunkParams& p) const {
    AnalysisEvidence e;
    e.languageCode = p.languageCode;
    // 1. Script-following: scored as a reading of the script, from phonemes alone.
    e.scriptFollowing = p.skipAsr && p.targetText && !unicode::trimWhiteSpace(*p.targetText).empty();

    // 2-4. Checks before any work.
    std::error_code ec;
    if (!std::filesystem::exists(p.audioPath, ec)) throw SidecarError::audioFileMissing(p.audioPath);
    // Both sidecars and the decoder would wait for ever on a FIFO or read a device without end.
    if (!std::filesystem::is_regular_file(p.audioPath, ec))
        throw SidecarError::audioFileNotRegular(p.audioPath);
    if (p.highPassHz && *p.highPassHz > 0 && std::fabs(*p.highPassHz - acceptedHighPassHz) > 0.001)
        throw SidecarError::unsupportedPreprocessing(
            "native preprocessing only supports the calibrated hp80 high-pass variant");
    std::optional<std::vector<std::string>> targetWords;
    if (p.targetPronunciations) {
        const std::string trimmed = p.targetText ? unicode::trimWhiteSpace(*p.targetText) : std::string();
        auto spine = pronunciationSpineWords(trimmed);
        if (!p.targetText || trimmed.empty() || spine.size() != p.targetPronunciations->size())
            throw SidecarError::invalidTargetPronunciations(
                static_cast<std::int64_t>(spine.size()),
                static_cast<std::int64_t>(p.targetPronunciations->size()));
        targetWords = std::move(spine);
    }

    // 5-6. The front end.
    e.t0 = uptime();
    progress(p, stageDecodingAudio);
    progress(p, stageAligningPhonemes);
    const bool scriptFollowing = e.scriptFollowing;
    e.front = runFrontEndBranches(
        p.audioPath, p.languageCode, p.targetText, targetWords, phonemeChunkSamples, uptime,
        [&](const std::filesystem::path& audio, const std::string& language) {
            if (scriptFollowing) return Transcription{};
            return asr_->transcribe(audio, language, p.detectLanguage);
        },
        [&](const std::filesystem::path& audio) {
            return AudioPrep::prepare(audio, p.highPassHz, p.denoiseLevel);
        },
        [&](const std::vector<float>& samples) { return phoneme_->recognize(samples); },
        [&] { return phoneme_->readyPayload(); },
        [&](const std::string& text, const std::string& language) {
            auto phonemise = [&] {
                const auto target = PronunciationTargetResolver::resolve(language);
                if (p.targetPronunciations)
                    return Espeak::pronunciationsToWordIpasOrThrow(*p.targetPronunciations, target);
                return Espeak::textToWordIpasOrThrow(text, target);
            };
            if (!p.scriptIpas) return phonemise();
            return p.scriptIpas->wordIpas(text, language, p.targetPronunciations, phonemise);
        });
    const auto& front = e.front;

    // 7. The display transcription.
    if (front.usedTargetText && p.displayTargetText) {
        e.display.text = front.expectedText;
        for (const auto& word : front.expectedWords) e.display.words.push_back(TranscriptWord{word, {}, {}});
    } else {
        e.display = front.transcription;
    }

    // 8. Vocabulary and blank.
    if (front.ready) {
        e.vocab = front.ready->vocab;
        e.blank = front.ready->blankTokenId;
    }

    // 9. Live reconciliation.
    e.evidence = front.phonemeResp;
    e.offset = p.audioOffsetMs;
    e.duration = static_cast<std::int64_t>(front.prepared.samples.size() / 16);
    std::int64_t scoredStart = p.targetScoredStartWord;
    e.inputFrames = front.phonemeResp.logits.frameCount();
    const bool live = e.scriptFollowing && !p.isOneShot && p.liveCache && p.liveContext;
    e.hasLiveContext = e.scriptFollowing && p.liveContext.has_value();
    if (live) {
        const std::string signature = p.languageCode + "|" + std::to_string(p.denoiseLevel) + "|" +
                                      error_text::shortestDouble(p.highPassHz.value_or(0.0)) + "|" +
                                      std::to_string(e.blank);
        auto reconciled =
            p.liveCache->reconcile(front.phonemeResp, *p.liveContext, signature, e.offset, e.duration,
                                   scoredStart, front.expectedWordIpas, e.vocab, e.blank, p.isFinal);
        e.evidence = std::move(reconciled.response);
        e.offset = reconciled.offset;
        e.duration = reconciled.duration;
        scoredStart = reconciled.start;
        e.reusedFrames = reconciled.reusedFrames;
        e.cachedFrames = reconciled.storedFrames;
    } else if (p.liveCache) {
        p.liveCache->reset();
    }

    // 10-11. The scored word range.
    progress(p, stageScoring);
    const auto n = static_cast<std::int64_t>(front.expectedWordIpas.size());
    e.rangeStart = 0;
    e.rangeEnd = n;
    if (e.scriptFollowing) {
        const auto coverage = scriptCoverageFromActualPrefix(e.evidence.ipa, front.expectedWordIpas);
        e.wordsReached = coverage.wordsReached;
        e.confidence = coverage.confidence;
        if (!p.isOneShot) {
            e.rangeStart = std::clamp<std::int64_t>(scoredStart, 0, n);
            e.rangeEnd = std::min(n, std::max(e.rangeStart, e.wordsReached));
        }
    }

    // 12. Span scoring.
    std::vector<std::string> displayWords;
    for (const auto& word : e.display.words) displayWords.push_back(word.word);
    auto span = Scoring::scoreSpan(displayWords, front.expectedWordIpas, e.evidence.ipa,
                                   Scoring::WordRange{e.rangeStart, e.rangeEnd}, p.languageCode);
    e.actualWordIpas = std::move(span.actualWordIpas);
    e.markers = std::move(span.markers);
    e.markersAt = uptime();

    // 13. Edge frames; the first chunk of a take has no leading edge.
    const double fr = e.evidence.frameRate;
    if (fr > 0) {
        e.edgeStart = e.offset != 0 ? roundHalfAway(fr * p.edgeLeadingMs / 1000) : 0;
        e.edgeEnd = roundHalfAway(fr * p.edgeTrailingMs / 1000);
    }

    // 14. Calibration and scores.
    e.modelKey = calibrationModelKey(config_.calibrationModelKey, front.prepared.preprocessingVersion,
                                     config_.calibration);
    if (e.modelKey) {
        const std::vector<std::string> slice(front.expectedWordIpas.begin() + e.rangeStart,
                                             front.expectedWordIpas.begin() + e.rangeEnd);
        auto scored = scoreWords(e, slice, config_.calibration);
        for (auto& word : scored.wordGops) word.wordIndex += e.rangeStart;
        e.wordGops = std::move(scored.wordGops);
        e.utterance = std::move(scored.utterance);
        e.debug = std::move(scored.debug);
        if (e.rangeStart != 0 || e.rangeEnd != n)
            e.debug["gop_scored_word_range"] =
                AnyCodable(AnyCodable::Array{AnyCodable(e.rangeStart), AnyCodable(e.rangeEnd)});
        if (front.prepared.preprocessingVersion == "hp80.spectral")
            e.debug["calibration_preprocessing_note"] = AnyCodable(
                "scores_may_shift: " + front.prepared.preprocessingVersion + " scored with the hp80 curve");
    } else {
        e.debug["status"] = AnyCodable("skipped");
        e.debug["reason"] = AnyCodable("missing_preprocessing_calibration");
        e.debug["required_model_key"] = AnyCodable(hp80CalibrationModelKey(config_.calibrationModelKey));
    }

    // 15. Live tail retention: where each scored word began in the take.
    if (live) {
        std::vector<LiveEvidenceCache::Boundary> boundaries;
        const std::int64_t frames = e.evidence.logits.frameCount();
        if (e.confidence >= minLiveScriptConfidence && e.wordGops && frames > 0) {
            for (const auto& word : *e.wordGops) {
                std::optional<std::int64_t> first;
                for (const auto& phoneme : word.phonemes)
                    if (phoneme.frameStart < phoneme.frameEnd && (!first || phoneme.frameStart < *first))
                        first = phoneme.frameStart;
                if (!first) continue;
                boundaries.push_back({p.liveContext->windowStart + word.wordIndex,
                                      e.offset + (*first * e.duration + frames / 2) / frames});
            }
        }
        e.cachedFrames = p.liveCache->retainTail(boundaries, e.blank);
    }
    e.gopAt = uptime();
    progress(p, stageCrossRefErrors);

    // 17. Grammar, English only, on what the recogniser heard.
    if (p.includeGrammar && normalizedLanguage(p.languageCode).rfind("en", 0) == 0) {
        e.grammarErrors = Grammar::analyzeIfAvailable(front.transcription.text, config_.grammarProvider);
    }

    // 18.
    e.endAt = uptime();
    progress(p, stageTrainingSuggestions);
    return assembleAnalyzeResult(e, config_.calibration, modelInfo());
}

}  // namespace tarvello::engine
