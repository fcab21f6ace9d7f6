#pragma once

// The enumerated settings the learner picks, with the texts they are stored under.

#include <QString>

#include "tv_design_tokens/theme_mode.hpp"

namespace tarvello::app {

// How word intonation is drawn, in this order.
enum class IntonationDisplayMode {
    off,
    dots,
    stylized,
    pattern7,
    arrows,
    peak,
    contour,
    wave,
    continuous,
    hat
};
QString wireName(IntonationDisplayMode mode);
// The mode of a stored name; an unknown name gives `stylized`.
IntonationDisplayMode intonationDisplayModeFromWire(const QString& wire);

enum class ReadingViewMode { overlay, sideBySide };
QString wireName(ReadingViewMode mode);

// How strictly feedback is judged.
enum class FeedbackTolerance { strict, balanced, relaxed };
QString wireName(FeedbackTolerance tolerance);

// How a take's transcript spells sounds.
enum class TranscriptPhoneticType { ipa, transcript };
QString wireName(TranscriptPhoneticType type);

// Whether texts are read by the system voice or a downloaded (enhanced) one.
enum class ReadingVoiceMode { system, enhanced };
QString wireName(ReadingVoiceMode mode);
// The trimmed text "enhanced" gives enhanced, anything else system.
ReadingVoiceMode readingVoiceModeParse(const QString& text);

// The design tokens' own choice of look, so the theme and the setting are one type.
using ThemeMode = tokens::ThemeMode;
QString wireName(ThemeMode mode);

}  // namespace tarvello::app
