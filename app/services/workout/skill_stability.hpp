#pragma once
// How well a skill holds: every trustworthy measurement of a block that targets a skill is one
// piece of evidence, and the skill's state is derived again from all of it. It climbs from
// unobserved to stable only with trusted successes over several sessions and practice contexts,
// one of them a strong success on a later day; two misses in a row pull it back a level.

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "engine/dao/skill_dao.hpp"
#include "engine/db/db_row_types.hpp"
#include "services/workout/workout_plan.hpp"

namespace tarvello::app {

class ErrorLibrary;

enum class MeasurementConfidence { unavailable, low, usable, high };
enum class SkillStabilityState { unobserved, introduced, forming, reliable, stable };

const char* measurementConfidenceWire(MeasurementConfidence confidence);
MeasurementConfidence measurementConfidenceFromWire(const std::string& text);  // unknown: unavailable
const char* skillStabilityStateWire(SkillStabilityState state);
SkillStabilityState skillStabilityStateFromWire(const std::string& text);  // unknown: unobserved

struct SkillEvidence {
    QDateTime at;
    MeasurementConfidence confidence = MeasurementConfidence::unavailable;
    bool success = false;
    QString contextKey;  // what kind of practice produced it
    QString sessionKey;  // the workout day's key
    bool delayedCheck = false;
    bool operator==(const SkillEvidence&) const = default;

    bool trusted() const {
        return confidence == MeasurementConfidence::usable || confidence == MeasurementConfidence::high;
    }
    static SkillEvidence fromRow(const SkillEvidenceRow& row);
};

struct SkillStabilitySnapshot {
    SkillStabilityState state = SkillStabilityState::unobserved;
    bool refreshDue = false;
    int trustedSessions = 0;
    int trustedContexts = 0;
    int consecutiveMisses = 0;
    std::optional<QDateTime> lastTrustedAt;
    int policyVersion = 1;
    bool operator==(const SkillStabilitySnapshot&) const = default;

    // The previous snapshot as stored; a state name not known reads as unobserved.
    static SkillStabilitySnapshot fromRow(const SkillStateRow& row);
    SkillStateRow toRow(const QString& skillId, const QString& workspaceId,
                        const QString& languageCode) const;
};

struct SkillStabilityUpdate {
    SkillStabilitySnapshot snapshot;
    bool promoted = false;
    bool demoted = false;
    bool recovered = false;  // was refresh due and a new trusted success lifted that
};

// A skill whose state changed, for the message after a workout.
struct SkillChange {
    std::optional<QString> unitId;  // the curriculum unit that targets the skill
    SkillStabilityState state = SkillStabilityState::unobserved;
    bool promoted = false;
    bool recovered = false;
    bool operator==(const SkillChange&) const = default;
};

// A block's measurement, as far as skill evidence reads it.
struct SkillMeasurement {
    MeasurementConfidence confidence = MeasurementConfidence::unavailable;
    std::optional<double> averageScore;
};

SkillStabilitySnapshot deriveSkillSnapshot(QList<SkillEvidence> evidence, const QDateTime& now);
SkillStabilityUpdate applySkillEvidence(const QList<SkillEvidence>& added,
                                        const QList<SkillEvidence>& previous, const QDateTime& now,
                                        const SkillStabilitySnapshot& previousSnapshot);

// One piece of evidence ready to store with the skill's rewritten state row, and the change it
// makes; nothing when the measurement is not evidence (see recordSkillEvidence).
struct PreparedSkillEvidence {
    NewSkillEvidence row;
    SkillStateRow state;
    QList<SkillChange> changes;
};
QFuture<std::optional<PreparedSkillEvidence>> prepareSkillEvidence(
    std::shared_ptr<ErrorLibrary> library, const QString& workspaceId, const QString& languageCode,
    const QDateTime& at, const WorkoutBlock& block, const SkillMeasurement& measurement,
    const QString& sessionKey);

// Records one piece of evidence for the block's target skill in the workspace and rewrites the
// skill's state row; answers the change when the state moved (empty or one element). Nothing is
// recorded unless the block targets a skill, counts for stability and was measured with trust.
QFuture<QList<SkillChange>> recordSkillEvidence(std::shared_ptr<ErrorLibrary> library,
                                                const QString& workspaceId, const QString& languageCode,
                                                const QDateTime& at, const WorkoutBlock& block,
                                                const SkillMeasurement& measurement,
                                                const QString& sessionKey);

}  // namespace tarvello::app
