#pragma once
// Whole-take intonation: the terminal pitch movement, the intended sentence type and why
// no verdict could be given, with their stored wire names.

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tarvello::app {

enum class ProsodyUnavailableReason { noContour, tooShort, lowVoicedCoverage, poorRecordingQuality };
enum class TerminalMovement { rising, falling, level, unavailable };
enum class IntonationIntent { statement, question, exclamation };

QString toWire(ProsodyUnavailableReason reason);
QString toWire(TerminalMovement movement);
QString toWire(IntonationIntent intent);
// Exact, case-sensitive matches of the wire strings.
std::optional<ProsodyUnavailableReason> prosodyUnavailableReasonFromWire(const QString& wire);
std::optional<IntonationIntent> intonationIntentFromWire(const QString& wire);
TerminalMovement terminalMovementFromWire(const QString& wire);  // unknown → unavailable

// The melody of a whole take, stored under "prosody" in its transcript JSON.
struct ProsodyAnalysis {
    int version = 1;
    std::optional<ProsodyUnavailableReason> unavailableReason;
    double voicedCoverage = 0.0;
    double rangeSemitones = 0.0;
    TerminalMovement terminal = TerminalMovement::unavailable;
    std::optional<IntonationIntent> declaredIntent;

    bool isAvailable() const { return !unavailableReason.has_value(); }
    nlohmann::ordered_json toJson() const;
    // None when the value is no readable prosody object; JsonTypeError when a member
    // holds a value of the wrong JSON type.
    static std::optional<ProsodyAnalysis> fromJson(const nlohmann::json& value);
    bool operator==(const ProsodyAnalysis&) const = default;
};

// The take's melody: coverage, range and terminal movement, or the reason it cannot
// be judged. `family` is the language family of the take ("zh" has no terminal).
ProsodyAnalysis analyzeProsody(int durationMs, const QList<double>& f0Hz, int f0HopMs,
                               const std::optional<QString>& family,
                               std::optional<IntonationIntent> declaredIntent = std::nullopt,
                               const std::optional<QString>& recordingQualityLabel = std::nullopt);

// True for the families whose pitch carries lexical tone ("zh", "vi", "th").
bool isLexicalPitchFamily(const QString& family);

}  // namespace tarvello::app
