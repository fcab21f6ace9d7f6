#pragma once

// Whether a recorded take is usable: fine, too loud (clipped), too quiet, silent, or not a
// recording that can be read at all.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace tarvello::app {

struct AnalyzeResponse;

// `unreadable`: missing, unreadable or not a WAV; the take views show it like the other issues.
enum class RecordingQuality { ok, clipped, tooQuiet, silent, unreadable };
std::string_view wireText(RecordingQuality quality);

// A WAV without a whole frame of audio is silent.
RecordingQuality classifyRecordingQuality(const QByteArray& wavBytes);
// The file's quality; `unreadable` when it is missing or cannot be read.
RecordingQuality readRecordingQuality(const QString& path);
// Whether the engine's verdict of the take found no speech in it (reason "too_quiet": its level,
// or that of every frame loud enough to be speech, stays under the speech floor). Such a take
// is never scored.
bool engineHeardNoSpeech(const AnalyzeResponse& response);

}  // namespace tarvello::app
