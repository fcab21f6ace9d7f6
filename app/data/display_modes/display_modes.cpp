#include "data/display_modes/display_modes.hpp"

#include <array>

namespace tarvello::app {
namespace {
constexpr std::array kIntonationNames{"off",  "dots",    "stylized", "pattern7",   "arrows",
                                      "peak", "contour", "wave",     "continuous", "hat"};
}  // namespace

QString wireName(IntonationDisplayMode mode) {
    return QString::fromLatin1(kIntonationNames[static_cast<std::size_t>(mode)]);
}

IntonationDisplayMode intonationDisplayModeFromWire(const QString& wire) {
    for (std::size_t i = 0; i < kIntonationNames.size(); ++i)
        if (wire == QLatin1String(kIntonationNames[i])) return static_cast<IntonationDisplayMode>(i);
    return IntonationDisplayMode::stylized;
}

QString wireName(ReadingViewMode mode) {
    return mode == ReadingViewMode::overlay ? QStringLiteral("overlay") : QStringLiteral("sideBySide");
}

QString wireName(FeedbackTolerance tolerance) {
    switch (tolerance) {
        case FeedbackTolerance::strict:
            return QStringLiteral("strict");
        case FeedbackTolerance::relaxed:
            return QStringLiteral("relaxed");
        case FeedbackTolerance::balanced:
            break;
    }
    return QStringLiteral("balanced");
}

QString wireName(TranscriptPhoneticType type) {
    return type == TranscriptPhoneticType::transcript ? QStringLiteral("transcript") : QStringLiteral("ipa");
}

QString wireName(ReadingVoiceMode mode) {
    return mode == ReadingVoiceMode::enhanced ? QStringLiteral("enhanced") : QStringLiteral("system");
}

ReadingVoiceMode readingVoiceModeParse(const QString& text) {
    return text.trimmed() == QLatin1String("enhanced") ? ReadingVoiceMode::enhanced
                                                       : ReadingVoiceMode::system;
}

QString wireName(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return QStringLiteral("light");
        case ThemeMode::dark:
            return QStringLiteral("dark");
        case ThemeMode::system:
            break;
    }
    return QStringLiteral("system");
}

}  // namespace tarvello::app
