#pragma once

// Folding chunk analyses, in chunk order, into one growing result of the take: free speech
// (seams between overlapping chunks), practice-script chunks (placed on script positions),
// and a whole-take analysis read as one result.

#include <QString>

#include "data/prosody/records/live_result.hpp"
#include "engine/records/analyze_response.hpp"
#include "engine/records/stream_records.hpp"

namespace tarvello::app {

// The take so far with one chunk's answer after it; `chunkMs` is the new audio the chunk
// added. `scriptMode`: a script session's chunk that had no window.
StitchedResult stitchChunk(StitchedResult prior, const StreamResponse& response, int chunkMs,
                           const QString& languageCode, bool scriptMode);

// The take without its last `n` words and everything indexed to them; times, contours
// and silent ranges stay.
StitchedResult trimPriorTail(StitchedResult result, int n);

// A chunk sent with a script window starting at script word `windowStart`, whose first
// unread word was window word `cursorOffset` at send time.
StitchedResult stitchScriptChunk(const StitchedResult& prior, const StreamResponse& response, int chunkMs,
                                 const QString& languageCode, int cursorOffset, int windowStart);

// One whole-take analysis of `audioDurationMs` of audio as a result.
StitchedResult stitchedResultFromAnalyzeResponse(const AnalyzeResponse& analysis, double audioDurationMs,
                                                 const QString& languageCode);

}  // namespace tarvello::app
