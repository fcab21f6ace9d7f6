#include "services/settings/settings_rules.hpp"

#include <algorithm>
#include <cmath>

namespace tarvello::app {

double SettingsRules::readingTextScale(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 1.0;
    return std::round(std::clamp(*value, 0.6, 1.8) * 10.0) / 10.0;  // std::round: half away from zero
}

double SettingsRules::countInSeconds(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value == 1.0) return 1.5;
    return std::clamp(*value, 0.0, 5.0);
}

double SettingsRules::waveformZoom(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 1.0;
    double best = 1.0;
    for (double step : {2.0, 4.0, 8.0, 16.0})
        if (std::fabs(*value - step) < std::fabs(*value - best)) best = step;
    return best;
}

double SettingsRules::debriefSplit(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 0.6;
    return std::clamp(*value, 0.2, 0.85);
}

int SettingsRules::dailyLoopTargetMinutes(std::optional<long long> value) {
    return static_cast<int>(std::max<long long>(value.value_or(15), 5));
}

int SettingsRules::ambitionTargetMinutes(std::optional<long long> ambition, std::optional<long long> daily) {
    const long long d = dailyLoopTargetMinutes(daily);
    const long long lower = d < 25 ? 25 : d + 1;
    const long long upper = std::max<long long>(120, lower);
    return static_cast<int>(std::clamp<long long>(ambition.value_or(25), lower, upper));
}

int SettingsRules::keepCapturesDays(std::optional<long long> value) {
    return static_cast<int>(std::max<long long>(value.value_or(180), 0));
}

int SettingsRules::denoiseLevel(std::optional<long long> value) {
    return static_cast<int>(std::clamp<long long>(value.value_or(1), 0, 2));
}

int SettingsRules::practiceHour(std::optional<long long> value) {
    return static_cast<int>(std::clamp<long long>(value.value_or(18), 13, 20));
}

IntonationDisplayMode SettingsRules::intonationDisplayMode(const std::optional<QString>& wire) {
    const IntonationDisplayMode mode = intonationDisplayModeFromWire(wire.value_or(QStringLiteral("off")));
    return isPitchMode(mode) ? IntonationDisplayMode::continuous : mode;
}

bool SettingsRules::isPitchMode(IntonationDisplayMode mode) {
    return mode == IntonationDisplayMode::contour || mode == IntonationDisplayMode::wave;
}

ThemeMode SettingsRules::themeMode(const std::optional<QString>& value) {
    if (value == QStringLiteral("light")) return ThemeMode::light;
    if (value == QStringLiteral("dark")) return ThemeMode::dark;
    return ThemeMode::system;
}

FeedbackTolerance SettingsRules::feedbackTolerance(const std::optional<QString>& value) {
    if (value == QStringLiteral("strict")) return FeedbackTolerance::strict;
    if (value == QStringLiteral("relaxed")) return FeedbackTolerance::relaxed;
    return FeedbackTolerance::balanced;
}

TranscriptPhoneticType SettingsRules::transcriptPhoneticType(const std::optional<QString>& value) {
    return value == QStringLiteral("transcript") ? TranscriptPhoneticType::transcript
                                                 : TranscriptPhoneticType::ipa;
}

ReadingViewMode SettingsRules::readingViewMode(const std::optional<QString>& value) {
    return !value || *value == QLatin1String("overlay") ? ReadingViewMode::overlay
                                                        : ReadingViewMode::sideBySide;
}

ReadingVoiceMode SettingsRules::derivedReadingVoiceMode(const std::optional<QString>& storedTtsModelId) {
    const QString id = storedTtsModelId.value_or(QString()).trimmed();
    return !id.isEmpty() && TtsModelIds::isSystem(id) ? ReadingVoiceMode::system : ReadingVoiceMode::enhanced;
}

bool TtsModelIds::isSystem(const QString& id) {
    const QString t = id.trimmed();
    return t.isEmpty() || t == QLatin1String("automatic") || t == QLatin1String("apple.avspeech") ||
           t == QLatin1String("windows.speech");
}

}  // namespace tarvello::app
