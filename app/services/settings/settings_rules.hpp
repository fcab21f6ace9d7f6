#pragma once

// How stored settings read back: the clamps, snapping and fall-backs shared by the settings
// store's load and its setters, so that a value read back equals the value shown.

#include <QString>

#include <optional>

#include "data/display_modes/display_modes.hpp"

namespace tarvello::app {

namespace SettingsRules {
// Absent or not finite: 1.0; else clamped to 0.6..1.8 and rounded to one decimal.
double readingTextScale(std::optional<double> value);
// Absent, not finite or exactly 1.0: 1.5; else clamped to 0..5.
double countInSeconds(std::optional<double> value);
// The nearest of 1, 2, 4, 8, 16 (a tie goes to the smaller); absent or not finite: 1.
double waveformZoom(std::optional<double> value);
// Absent or not finite: 0.6; else clamped to 0.2..0.85.
double debriefSplit(std::optional<double> value);
// Absent: 15; below 5: 5.
int dailyLoopTargetMinutes(std::optional<long long> value);
// Clamped to [max(25, daily + 1 when daily >= 25), max(120, that lower bound)]; absent: 25.
int ambitionTargetMinutes(std::optional<long long> ambition, std::optional<long long> daily);
int keepCapturesDays(std::optional<long long> value);  // absent: 180; negative: 0
int denoiseLevel(std::optional<long long> value);      // absent: 1; clamped to 0..2
int practiceHour(std::optional<long long> value);      // absent: 18; clamped to 13..20
// Stored wire name (absent: "off"); contour and wave read as continuous.
IntonationDisplayMode intonationDisplayMode(const std::optional<QString>& wire);
bool isPitchMode(IntonationDisplayMode mode);  // contour or wave
ThemeMode themeMode(const std::optional<QString>& value);
FeedbackTolerance feedbackTolerance(const std::optional<QString>& value);
TranscriptPhoneticType transcriptPhoneticType(const std::optional<QString>& value);
ReadingViewMode readingViewMode(const std::optional<QString>& value);
// The stored speech model id (not its default): a system voice id gives system, anything
// else (absent too) enhanced.
ReadingVoiceMode derivedReadingVoiceMode(const std::optional<QString>& storedTtsModelId);
}  // namespace SettingsRules

namespace TtsModelIds {
inline constexpr const char* kDefault = "piper";
// Empty (trimmed), "automatic", "apple.avspeech" or "windows.speech": the platform's voice.
bool isSystem(const QString& id);
}  // namespace TtsModelIds

}  // namespace tarvello::app
