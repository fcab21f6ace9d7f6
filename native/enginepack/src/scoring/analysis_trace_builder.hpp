#pragma once
// Audits one finished analysis for consistency between its clocks (source
// audio, prepared audio, recogniser words, phoneme frames, review timeline)
// and reports every finding as a violation; it repairs nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/audio_prep.hpp"
#include "wire/analysis_trace.hpp"
#include "wire/recognition_records.hpp"
#include "wire/review_timeline.hpp"

namespace tarvello::engine::AnalysisTraceBuilder {

inline constexpr std::int64_t defaultDurationToleranceMs = 120;

// Never fails: a missing frame rate or timeline is itself a violation.
AnalysisTrace build(const AudioPrep::PreparedAudio& prepared, const Transcription& transcription,
                    std::optional<double> phonemeFrameRateHz, std::int64_t phonemeFrameCount,
                    const std::optional<ReviewTimeline>& reviewTimeline, std::int64_t durationToleranceMs);

std::vector<AnalysisTraceViolation> auditTimelineOnly(const ReviewTimeline& timeline, std::int64_t rawAudioMs,
                                                      std::int64_t durationToleranceMs);

// frames x 1000 / sampleRate, halves away from zero; 0 below one frame or 1 Hz.
std::int64_t durationMs(std::int64_t frames, double sampleRate);

}  // namespace tarvello::engine::AnalysisTraceBuilder
