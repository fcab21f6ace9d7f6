#pragma once
// Speaking pace of a take in progress, in words per minute.

#include <optional>

#include "data/prosody/records/live_result.hpp"

namespace tarvello::app {

// Whole words per minute of a take in progress: over the script cursor in script
// mode, over the last 30 seconds of timeline words in free speech; none while there
// is too little to judge.
std::optional<int> livePaceWpm(const StitchedResult& result, bool scriptMode);

// The score of a speaking pace: 92 inside 110..160 wpm, 70 within 80..200, 40 slower, 45
// faster; none without a pace.
std::optional<int> paceScoreForWpm(std::optional<int> wpm);

}  // namespace tarvello::app
