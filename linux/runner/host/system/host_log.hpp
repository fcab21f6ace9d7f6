#pragma once
// The host's diagnostic lines: "[QuindleEnginePlugin] " + text, one write each,
// to stderr (or to a sink that tests install).
#include <QString>
#include <functional>

namespace tarvello::host {

using LogSink = std::function<void(const QString& line)>;

void hostLog(const QString& text);
// tts.fallback lines of the synthesis and stretch runs.
void logTtsFallback(const QString& message);
// Tests capture the lines; an empty sink restores stderr. Not for concurrent use
// with running logs.
void setHostLogSink(LogSink sink);

}  // namespace tarvello::host
