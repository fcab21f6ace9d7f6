#pragma once

// The placement diagnostic: the phoneme alignments of the diagnostic script's take turned into
// one result per sound of the language's inventory, and the learner's starting sound mastery.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/prosody/records/phoneme_alignment.hpp"

namespace tarvello::app {

// `unknown`: a stored sound without a known level.
enum class SoundMasteryLevel { focus, improving, good, unknown };
std::string_view wireText(SoundMasteryLevel level);
SoundMasteryLevel soundMasteryLevelFromWire(const std::string& text);

struct SoundMastery {
    QString language;
    QString phoneme;
    SoundMasteryLevel level = SoundMasteryLevel::unknown;
    std::optional<int> score;
    QDateTime updatedAt;  // UTC
    bool operator==(const SoundMastery&) const = default;

    nlohmann::ordered_json toJson() const;
    // Throws nlohmann::json::type_error for a member of the wrong type.
    static SoundMastery fromJson(const nlohmann::json& value);
};

struct DiagnosticThresholds {
    int goodMin = 85;
    int improvingMin = 70;
    int minSamples = 1;
};

struct DiagnosticSoundResult {
    QString phoneme;
    int averageScore = 0;  // 0 without samples
    int sampleCount = 0;
    SoundMasteryLevel level = SoundMasteryLevel::unknown;
    bool operator==(const DiagnosticSoundResult&) const = default;
};

struct DiagnosticResult {
    QString language;
    QList<DiagnosticSoundResult> sounds;  // in inventory order
    std::optional<int> overallScore;

    QList<DiagnosticSoundResult> goodSounds() const;
    // Improving and focus sounds together, in order.
    QList<DiagnosticSoundResult> focusSounds() const;
};

DiagnosticResult aggregateDiagnosticAlignments(const QList<PhonemeAlignment>& alignments,
                                               const QStringList& inventorySymbols, const QString& language,
                                               const DiagnosticThresholds& thresholds);

// Only the sounds that had samples: a sound the take did not exercise says nothing new about
// the learner, so it must not overwrite what earlier practice earned.
std::map<QString, SoundMastery> masteryFromDiagnostic(const DiagnosticResult& result,
                                                      const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace tarvello::app
