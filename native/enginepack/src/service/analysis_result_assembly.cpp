#include <atomic>
#include <cmath>
#include <span>

#include "audio/f0_tracker.hpp"
#include "audio/frame_levels.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/language_registry.hpp"
#include "scoring/analysis_trace_builder.hpp"
#include "scoring/review_timeline_builder.hpp"
#include "scoring/word_scoring.hpp"
#include "service/analysis_evidence.hpp"
#include "service/analysis_helpers.hpp"
#include "service/front_end.hpp"

namespace tarvello::engine {

namespace {

constexpr int rmsWindowMs = 40;
constexpr int rmsHopMs = 20;
constexpr int f0HopMs = 20;
// From this long a take, work that reads only what is final is run beside the rest.
constexpr int kApartSeconds = 10;
constexpr std::int64_t traceToleranceMs = 120;

double ms(double from, double to) {
    return (to - from) * 1000.0;
}

AnyCodable qualityMap(const RecordingQuality& quality) {
    return AnyCodable(AnyCodable::Object{{"quality", AnyCodable(quality.quality)},
                                         {"clipped", AnyCodable(quality.clipped)},
                                         {"snr_db", AnyCodable(quality.snrDb)},
                                         {"reason", AnyCodable(quality.reason)}});
}

std::int64_t tokenCount(const std::string& ipa) {
    std::int64_t count = 0;
    bool inToken = false;
    for (char c : ipa) {
        if (c == ' ') {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++count;
        }
    }
    return count;
}

std::optional<double> frameRateOf(const AnalysisEvidence& e) {
    return e.evidence.frameRate > 0 ? std::optional<double>(e.evidence.frameRate) : std::nullopt;
}

std::int64_t roundedDurationMs(const AudioPrep::PreparedAudio& prepared) {
    return static_cast<std::int64_t>(
        std::round(static_cast<double>(prepared.samples.size()) * 1000.0 / prepared.sampleRate));
}

// What was heard, when it is the take's own words: the take's alignment and scores, which
// aligning and scoring it again would give.
HeardAnalysis heardAsTheTake(const AnalysisEvidence& e) {
    const auto& text = e.front.transcription.text;
    HeardAnalysis heard;
    heard.words = Espeak::wordSplit(text);
    heard.wordExpectedIpas = e.front.expectedWordIpas;
    heard.wordActualIpas = AnalysisHelpers::padToWords(e.actualWordIpas, heard.words.size());
    if (e.modelKey) {
        Transcription spoken{text, {}, {}, {}};
        for (const auto& word : heard.words) spoken.words.push_back(TranscriptWord{word, {}, {}});
        const std::vector<WordGop> noScores;
        heard.reviewTimeline = ReviewTimelineBuilder::forcedAlignmentTimeline(
            spoken, heard.wordExpectedIpas, heard.wordActualIpas, e.wordGops ? *e.wordGops : noScores,
            frameRateOf(e), roundedDurationMs(e.front.prepared));
    }
    return heard;
}

std::optional<HeardAnalysis> heardAnalysis(const AnalysisEvidence& e, const CalibrationConfig& calibration,
                                           const std::shared_future<void>& logProbs) {
    const auto& text = e.front.transcription.text;
    if (!e.front.usedTargetText || text.empty()) return std::nullopt;
    HeardAnalysis heard;
    heard.words = Espeak::wordSplit(text);
    std::vector<std::string> ipas;
    if (e.heardPhonemised) {
        if (!e.heardWordIpas) return std::nullopt;  // as below
        ipas = *e.heardWordIpas;
    } else {
        try {
            ipas = Espeak::textToWordIpasOrThrow(text, e.languageCode);
        } catch (const std::exception&) {
            return std::nullopt;  // what was heard cannot be described; the take's own scores stand
        }
    }
    heard.wordExpectedIpas = AnalysisHelpers::padToWords(std::move(ipas), heard.words.size());
    std::vector<std::string> actual;
    for (auto& word : Scoring::assignActualToWords(heard.wordExpectedIpas, e.evidence.ipa, e.languageCode))
        actual.push_back(std::move(word.actual));
    heard.wordActualIpas = AnalysisHelpers::padToWords(std::move(actual), heard.words.size());
    if (e.modelKey) {
        if (logProbs.valid()) logProbs.get();
        auto scored = scoreWords(e, heard.wordExpectedIpas, calibration);
        Transcription spoken{text, {}, {}, {}};
        for (const auto& word : heard.words) spoken.words.push_back(TranscriptWord{word, {}, {}});
        heard.reviewTimeline = ReviewTimelineBuilder::forcedAlignmentTimeline(
            spoken, heard.wordExpectedIpas, heard.wordActualIpas, scored.wordGops, frameRateOf(e),
            roundedDurationMs(e.front.prepared));
    }
    return heard;
}

}  // namespace

bool heardWordsAreTheTakes(const AnalysisEvidence& e) {
    const auto& text = e.front.transcription.text;
    if (!e.front.usedTargetText || text.empty() || !e.heardPhonemised || !e.heardWordIpas) return false;
    const auto words = Espeak::wordSplit(text).size();
    return words == e.front.expectedWordIpas.size() &&
           AnalysisHelpers::padToWords(*e.heardWordIpas, words) == e.front.expectedWordIpas;
}

bool workedOutApart(const AudioPrep::PreparedAudio& prepared) {
    return prepared.samples.size() >=
           static_cast<std::size_t>(kApartSeconds) * static_cast<std::size_t>(prepared.sampleRate);
}

std::future<TakeContours> startTakeContours(const AudioPrep::PreparedAudio& prepared,
                                            RecognitionFrontEnd::ReadNoMoreBefore readNoMoreBefore) {
    const std::span<const float> samples(prepared.samples);
    const bool apart = workedOutApart(prepared);
    const auto contoursOf = [samples, rate = prepared.sampleRate, apart,
                             readNoMoreBefore = std::move(readNoMoreBefore)] {
        // On a long take the loudness is found beside the pitch; how far the pitch has read is
        // how far both have once the loudness is done. A short one's is found after it.
        const auto frames = AudioPrep::rmsFrameCount(samples.size(), rate, rmsWindowMs, rmsHopMs);
        std::atomic<bool> loudnessRead{false};
        auto loudness = std::async(apart ? std::launch::async : std::launch::deferred, [&] {
            auto rms = AnalysisHelpers::rmsContour(samples, rate, rmsWindowMs, rmsHopMs);
            loudnessRead = true;
            return rms;
        });
        TakeContours out;
        try {
            out.f0 = F0Tracker::f0Contour(samples, rate, static_cast<int>(frames), f0HopMs, {},
                                          [&](std::size_t index) {
                                              if (readNoMoreBefore && loudnessRead) readNoMoreBefore(index);
                                          });
        } catch (...) {
            loudness.wait();
            throw;
        }
        out.rms = loudness.get();
        if (readNoMoreBefore) readNoMoreBefore(samples.size());
        return out;
    };
    // A thread pays for itself on a long take; a stream's chunk of a few seconds is
    // worked out when it is read, on the analysis's own thread.
    return std::async(apart ? std::launch::async : std::launch::deferred, contoursOf);
}

std::future<std::optional<HeardAnalysis>> startHeardAnalysis(const AnalysisEvidence& evidence,
                                                             const CalibrationConfig& calibration,
                                                             std::shared_future<void> logProbs) {
    const bool apart = evidence.front.usedTargetText && !evidence.front.transcription.text.empty() &&
                       workedOutApart(evidence.front.prepared);
    return std::async(apart ? std::launch::async : std::launch::deferred,
                      [&evidence, &calibration, logProbs = std::move(logProbs)] {
                          return heardAnalysis(evidence, calibration, logProbs);
                      });
}

AnalyzeResult assembleAnalyzeResult(AnalysisEvidence& e, const ModelBundleInfo& modelBundle) {
    const auto& front = e.front;
    const auto& prepared = front.prepared;
    auto& debug = e.debug;

    if (e.hasLiveContext) {
        debug["live_revision_version"] = AnyCodable(1);
        debug["live_scored_start_word"] = AnyCodable(e.rangeStart);
        debug["live_audio_offset_ms"] = AnyCodable(e.offset);
        debug["live_reused_frames"] = AnyCodable(e.reusedFrames);
        debug["live_cached_frames"] = AnyCodable(e.cachedFrames);
    }
    debug["language_code"] = AnyCodable(e.languageCode);
    debug["espeak_voice"] = AnyCodable(LanguageRegistry::espeakVoice(e.languageCode));
    if (front.transcription.detectedLanguage) {
        debug["detected_language"] = AnyCodable(*front.transcription.detectedLanguage);
        debug["detected_language_prob"] = AnyCodable(front.transcription.detectedLanguageProb);
    }
    if (front.usedTargetText) {
        debug["expected_text_source"] = AnyCodable("target_text");
        debug["asr_transcript"] = AnyCodable(front.transcription.text);
    }
    debug["timing_ms"] = AnyCodable(AnyCodable::Object{
        {"asr", AnyCodable(ms(e.t0, front.asrFinishedAt))},
        {"phoneme", AnyCodable(ms(e.t0, front.phonemeFinishedAt))},
        {"ipa_reference", AnyCodable(ms(front.asrFinishedAt, front.ipaFinishedAt))},
        {"front_end_wall", AnyCodable(ms(e.t0, front.dependenciesReadyAt))},
        {"front_end_parallel_wait",
         AnyCodable(std::max(0.0, ms(front.ipaFinishedAt, front.dependenciesReadyAt)))},
        {"align_and_markers", AnyCodable(ms(front.dependenciesReadyAt, e.markersAt))},
        {"gop", AnyCodable(ms(e.markersAt, e.gopAt))},
        {"grammar", AnyCodable(ms(e.gopAt, e.endAt))},
        {"total", AnyCodable(ms(e.t0, e.endAt))},
    });
    debug["phoneme_ipa"] = AnyCodable(e.evidence.ipa);
    debug["phoneme_frame_rate"] = AnyCodable(e.evidence.frameRate);
    debug["audio_source_sample_rate"] = AnyCodable(prepared.sourceSampleRate);
    debug["audio_source_channels"] = AnyCodable(prepared.sourceChannels);
    debug["audio_source_frames"] = AnyCodable(prepared.sourceFrames);
    debug["audio_resampled_frames"] = AnyCodable(static_cast<std::int64_t>(prepared.samples.size()));
    debug["high_pass_hz"] = AnyCodable(prepared.highPassHz);
    debug["preprocessing_version"] = AnyCodable(prepared.preprocessingVersion);
    debug["calibration_model_key"] = AnyCodable(e.modelKey);
    debug["recording_quality"] = qualityMap(prepared.recordingQuality);

    const std::optional<double> frameRate = frameRateOf(e);
    const std::vector<WordGop> noScores;
    auto timeline = ReviewTimelineBuilder::forcedAlignmentTimeline(
        e.display, front.expectedWordIpas, e.actualWordIpas, e.wordGops ? *e.wordGops : noScores, frameRate,
        e.duration);
    auto trace = AnalysisTraceBuilder::build(prepared, e.display, frameRate, e.evidence.logits.frameCount(),
                                             timeline, traceToleranceMs);
    auto heard = e.heardIsTheTake ? std::optional<HeardAnalysis>(heardAsTheTake(e)) : e.heard.get();

    const TakeContours contours = e.front.contours.get();
    const auto& rms = contours.rms;
    const auto& f0 = contours.f0;
    AnyCodable::Array rmsValues(rms.begin(), rms.end());
    debug["rms_contour"] = AnyCodable(rmsValues);
    debug["rms_hop_ms"] = AnyCodable(rmsHopMs);
    debug["rms_window_ms"] = AnyCodable(rmsWindowMs);

    std::string recognized = front.transcription.text;
    if (e.scriptFollowing) {
        const auto displayCount = static_cast<std::int64_t>(e.display.words.size());
        const std::int64_t reached = std::min(displayCount, e.wordsReached);
        recognized.clear();
        for (std::int64_t i = 0; i < reached; ++i)
            recognized += (i ? " " : "") + e.display.words[static_cast<std::size_t>(i)].word;
        debug["script_words_reached"] = AnyCodable(reached);
        debug["script_confidence"] = AnyCodable(e.confidence);
        debug["script_actual_phone_count"] = AnyCodable(tokenCount(e.evidence.ipa));
        debug["live_input_frames"] = AnyCodable(e.inputFrames);
        debug["live_alignment_frames"] = AnyCodable(e.evidence.logits.frameCount());
        debug["live_timing_ms"] = AnyCodable(AnyCodable::Object{
            {"phoneme", AnyCodable(ms(e.t0, front.phonemeFinishedAt))},
            {"alignment", AnyCodable(ms(front.dependenciesReadyAt, e.gopAt))},
            {"total", AnyCodable(ms(e.t0, RecognitionFrontEnd::uptime()))},
        });
    }

    // Nothing reads the evidence after this: what the result takes whole is moved, not copied
    // (the debug entries hold the loudness contour, the scores every phone of the take).
    AnalyzeResult result;
    result.transcript = e.display.text;
    result.recognizedTranscript = std::move(recognized);
    result.actualIpa = e.evidence.ipa;
    result.actualWordIpas = std::move(e.actualWordIpas);
    result.expectedIpa = joinExpectedIpa(front.expectedWordIpas);
    result.expectedWordIpas = front.expectedWordIpas;
    result.accentMarkers = std::move(e.markers);
    result.grammarErrors = e.grammarErrors;
    result.gopScores = std::move(e.wordGops);
    result.utteranceGop = e.utterance;
    result.phonemeDebug = std::move(debug);
    result.recordingQuality = prepared.recordingQuality;
    result.preprocessingVersion = prepared.preprocessingVersion;
    result.phonemeFrameRateHz = frameRate;
    if (!rms.empty()) {
        result.rmsContour = rms;
        result.rmsHopMs = rmsHopMs;
        result.rmsWindowMs = rmsWindowMs;
    }
    if (!f0.empty()) {
        result.f0Contour = f0;
        result.f0HopMs = f0HopMs;
    }
    result.reviewTimeline = std::move(timeline);
    result.analysisTrace = std::move(trace);
    result.modelBundle = modelBundle;
    result.heard = std::move(heard);
    return result;
}

}  // namespace tarvello::engine
