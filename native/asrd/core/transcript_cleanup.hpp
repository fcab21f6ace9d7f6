#pragma once
// Removes the music-note hallucination that Whisper writes at the end of
// near-silent recordings; loud recordings keep their transcript untouched.

#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd {

// Texts removed from the end of a quiet recording's transcript.
const std::vector<std::string>& bannedSilenceSuffixes();

// A recording is quiet when its peak is below this (full scale is 1.0).
inline constexpr float kSilencePeakThreshold = 0.1f;

std::string stripSilenceHallucination(std::string_view text, float peak);

}  // namespace tarvello::asrd
