#include "engine/scoring/recording_quality.hpp"

#include <QFile>

#include "engine/records/analyze_response.hpp"
#include "util/wav/wav_utils.hpp"

namespace tarvello::app {

std::string_view wireText(RecordingQuality quality) {
    switch (quality) {
        case RecordingQuality::ok:
            return "ok";
        case RecordingQuality::clipped:
            return "clipped";
        case RecordingQuality::tooQuiet:
            return "too_quiet";
        case RecordingQuality::silent:
            return "silent";
        case RecordingQuality::unreadable:
            return "unreadable";
    }
    return "ok";
}

RecordingQuality classifyRecordingQuality(const QByteArray& bytes) {
    const auto layout = parseWavLayout(bytes);
    if (!layout || layout->blockAlign < 1 || layout->frameCount() == 0) {
        // A well-formed WAV that holds no whole frame recorded nothing.
        const WavHeaderProbe probe = probeWavHeader(bytes);
        return probe.riffWave && probe.formatChunk ? RecordingQuality::silent : RecordingQuality::unreadable;
    }
    const auto [clippedShare, peak] = wavLevelStats(bytes);
    // In this order, so a near-silent file is never reported as clipped.
    if (peak < 0.01) return RecordingQuality::silent;
    if (clippedShare >= 0.005) return RecordingQuality::clipped;
    if (peak < 0.05) return RecordingQuality::tooQuiet;
    return RecordingQuality::ok;
}

bool engineHeardNoSpeech(const AnalyzeResponse& response) {
    if (!response.recordingQuality || !response.recordingQuality->is_object()) return false;
    const auto reason = response.recordingQuality->find("reason");
    return reason != response.recordingQuality->end() && reason->is_string() && *reason == "too_quiet";
}

RecordingQuality readRecordingQuality(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return RecordingQuality::unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return RecordingQuality::unreadable;
    return classifyRecordingQuality(bytes);
}

}  // namespace tarvello::app
