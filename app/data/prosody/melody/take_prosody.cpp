/*
 * Measures the intonation of a whole take from its pitch track: how much is voiced, how wide the
 * pitch ranges and which way it moves at the end. analyzeProsody first rejects takes that cannot
 * be measured, then converts the voiced frames to semitones and passes them to terminalMovement. A
 * result holds either a reason for having no measurements or the measurements themselves, and
 * toJson writes just one of the two. The toWire names are the stored form, which the FromWire
 * functions read back.
 */
#include "data/prosody/melody/take_prosody.hpp"

#include <algorithm>

#include "data/prosody/melody/pitch_statistics.hpp"
#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {

namespace {
// The first three decide whether a take is measured at all, the last three how its ending is
// named. A take with exactly 15 voiced frames can be measured, but its ending stays unavailable,
// as that needs 8 frames on each side, 16 in all.
constexpr int kMinDurationMs = 1200;
constexpr int kMinVoicedFrames = 15;
constexpr double kMinVoicedCoverage = 0.2;
constexpr int kTerminalWindowMs = 700;
constexpr int kMinTerminalFrames = 8;
constexpr double kTerminalSemitones = 1.5;

ProsodyAnalysis unavailable(ProsodyUnavailableReason reason, std::optional<IntonationIntent> intent) {
    ProsodyAnalysis analysis;
    analysis.unavailableReason = reason;
    analysis.declaredIntent = intent;
    return analysis;
}

// Compares the median pitch of the last stretch with that of everything before it. The two lists
// must run in parallel and not be empty, and hopMs must be at least 1; analyzeProsody sees to this
// before calling.
TerminalMovement terminalMovement(const QList<int>& voicedIndices, const QList<double>& semitones, int hopMs,
                                  const std::optional<QString>& family) {
    if (family && isLexicalPitchFamily(family->toLower())) {
        return TerminalMovement::unavailable;
    }
    // The window counts back from the last voiced frame, so silence at the end does not use it up.
    // With a 10 ms hop it is 70 frames; if the last voiced frame is 200, the threshold is 130 and
    // the tail covers 131 to 200.
    const int window = kTerminalWindowMs / hopMs;
    const int threshold = voicedIndices.last() - window;
    QList<double> head;
    QList<double> tail;
    for (qsizetype i = 0; i < voicedIndices.size(); ++i) {
        (voicedIndices.at(i) > threshold ? tail : head).append(semitones.at(i));
    }
    if (tail.size() < kMinTerminalFrames || head.size() < kMinTerminalFrames) {
        return TerminalMovement::unavailable;
    }
    const double delta = medianOf(tail) - medianOf(head);
    // Both limits are inclusive: a delta of 1.5 is rising, -1.5 is falling and 1.4 is level.
    if (delta >= kTerminalSemitones) {
        return TerminalMovement::rising;
    }
    if (delta > -kTerminalSemitones) {
        return TerminalMovement::level;
    }
    return TerminalMovement::falling;
}
}  // namespace

QString toWire(ProsodyUnavailableReason reason) {
    switch (reason) {
        case ProsodyUnavailableReason::noContour:
            return QStringLiteral("no_contour");
        case ProsodyUnavailableReason::tooShort:
            return QStringLiteral("too_short");
        case ProsodyUnavailableReason::lowVoicedCoverage:
            return QStringLiteral("low_voiced_coverage");
        case ProsodyUnavailableReason::poorRecordingQuality:
            return QStringLiteral("poor_recording_quality");
    }
    return {};
}

QString toWire(TerminalMovement movement) {
    switch (movement) {
        case TerminalMovement::rising:
            return QStringLiteral("rising");
        case TerminalMovement::falling:
            return QStringLiteral("falling");
        case TerminalMovement::level:
            return QStringLiteral("level");
        case TerminalMovement::unavailable:
            return QStringLiteral("unavailable");
    }
    return {};
}

QString toWire(IntonationIntent intent) {
    switch (intent) {
        case IntonationIntent::statement:
            return QStringLiteral("statement");
        case IntonationIntent::question:
            return QStringLiteral("question");
        case IntonationIntent::exclamation:
            return QStringLiteral("exclamation");
    }
    return {};
}

// Searches through toWire, so each spelling is kept in one place. A new enumerator must also join
// the list here, or its text will not be read back.
std::optional<ProsodyUnavailableReason> prosodyUnavailableReasonFromWire(const QString& wire) {
    for (auto reason :
         {ProsodyUnavailableReason::noContour, ProsodyUnavailableReason::tooShort,
          ProsodyUnavailableReason::lowVoicedCoverage, ProsodyUnavailableReason::poorRecordingQuality}) {
        if (toWire(reason) == wire) {
            return reason;
        }
    }
    return std::nullopt;
}

std::optional<IntonationIntent> intonationIntentFromWire(const QString& wire) {
    for (auto intent :
         {IntonationIntent::statement, IntonationIntent::question, IntonationIntent::exclamation}) {
        if (toWire(intent) == wire) {
            return intent;
        }
    }
    return std::nullopt;
}

TerminalMovement terminalMovementFromWire(const QString& wire) {
    // unavailable is not in the list because it is the fallback, for its own text and for unknown
    // text alike.
    for (auto movement : {TerminalMovement::rising, TerminalMovement::falling, TerminalMovement::level}) {
        if (toWire(movement) == wire) {
            return movement;
        }
    }
    return TerminalMovement::unavailable;
}

// The comparison is exact and case-sensitive, so "ZH" or "zh-CN" would not match; callers
// normalise the code first.
bool isLexicalPitchFamily(const QString& family) {
    return family == QLatin1String("zh") || family == QLatin1String("vi") || family == QLatin1String("th");
}

// The first failed check names the reason, so a short take labelled poor is reported as
// poorRecordingQuality, not tooShort.
ProsodyAnalysis analyzeProsody(int durationMs, const QList<double>& f0Hz, int f0HopMs,
                               const std::optional<QString>& family,
                               std::optional<IntonationIntent> declaredIntent,
                               const std::optional<QString>& recordingQualityLabel) {
    // Also rules out a zero frame count and a zero hop, both of which are divided by further on.
    if (f0Hz.isEmpty() || f0HopMs < 1) {
        return unavailable(ProsodyUnavailableReason::noContour, declaredIntent);
    }
    if (recordingQualityLabel && recordingQualityLabel->toLower() == QLatin1String("poor")) {
        return unavailable(ProsodyUnavailableReason::poorRecordingQuality, declaredIntent);
    }
    if (durationMs < kMinDurationMs) {
        return unavailable(ProsodyUnavailableReason::tooShort, declaredIntent);
    }
    QList<int> voicedIndices;
    QList<double> voicedHz;
    for (qsizetype i = 0; i < f0Hz.size(); ++i) {
        if (isVoicedF0(f0Hz.at(i))) {
            voicedIndices.append(static_cast<int>(i));
            voicedHz.append(f0Hz.at(i));
        }
    }
    // This is the share of all frames: 60 voiced out of 400 gives 0.15, which fails although 60 is
    // well above the minimum count.
    const double coverage = static_cast<double>(voicedIndices.size()) / static_cast<double>(f0Hz.size());
    if (voicedIndices.size() < kMinVoicedFrames || coverage < kMinVoicedCoverage) {
        return unavailable(ProsodyUnavailableReason::lowVoicedCoverage, declaredIntent);
    }
    // Measuring against the take's own median lets high and low voices share the same semitone
    // limits.
    const double median = medianOf(voicedHz);
    QList<double> semitones;
    semitones.reserve(voicedHz.size());
    for (double hz : voicedHz) {
        semitones.append(semitonesFrom(hz, median));
    }
    ProsodyAnalysis analysis;
    analysis.voicedCoverage = coverage;
    analysis.rangeSemitones = robustRangeOf(semitones);
    analysis.terminal = terminalMovement(voicedIndices, semitones, f0HopMs, family);
    analysis.declaredIntent = declaredIntent;
    return analysis;
}

nlohmann::ordered_json ProsodyAnalysis::toJson() const {
    nlohmann::ordered_json json;
    json["version"] = version;
    if (unavailableReason) {
        json["unavailable_reason"] = toWire(*unavailableReason).toStdString();
    } else {
        json["voiced_coverage"] = roundedForStorage(voicedCoverage, 3);
        json["range_semitones"] = roundedForStorage(rangeSemitones, 2);
        json["terminal"] = toWire(terminal).toStdString();
    }
    if (declaredIntent) {
        json["declared_intent"] = toWire(*declaredIntent).toStdString();
    }
    return json;
}

// An unknown reason rejects the whole record, since dropping it would make an unmeasured take look
// like one measured at 0.0. Unknown terminal text only becomes unavailable, and unknown intent
// text leaves the intent unset.
std::optional<ProsodyAnalysis> ProsodyAnalysis::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<int> version = readTruncatedInt(value, "version");
    if (!version || *version < 1) {
        return std::nullopt;
    }
    ProsodyAnalysis analysis;
    analysis.version = *version;
    if (const auto reasonText = readText(value, "unavailable_reason")) {
        analysis.unavailableReason = prosodyUnavailableReasonFromWire(*reasonText);
        if (!analysis.unavailableReason) {
            return std::nullopt;
        }
    }
    analysis.voicedCoverage = readNumber(value, "voiced_coverage").value_or(0.0);
    analysis.rangeSemitones = readNumber(value, "range_semitones").value_or(0.0);
    const std::optional<QString> terminalText = readText(value, "terminal");
    if (!analysis.unavailableReason && terminalText) {
        analysis.terminal = terminalMovementFromWire(*terminalText);
    }
    if (const auto intentText = readText(value, "declared_intent")) {
        analysis.declaredIntent = intonationIntentFromWire(*intentText);
    }
    return analysis;
}

}  // namespace tarvello::app
