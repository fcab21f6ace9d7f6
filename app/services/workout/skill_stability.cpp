#include "services/workout/skill_stability.hpp"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <array>

#include "engine/dao/error_library.hpp"
#include "services/workout/workout_composer.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

constexpr std::array kConfidenceWire{"unavailable", "low", "usable", "high"};
constexpr std::array kStabilityWire{"unobserved", "introduced", "forming", "reliable", "stable"};

constexpr qint64 kDelayedAfterSeconds = 20 * 3600;
constexpr qint64 kRefreshAfterSeconds = 14 * 24 * 3600;

SkillStabilityState demotedOnce(SkillStabilityState state) {
    switch (state) {
        case SkillStabilityState::stable:
            return SkillStabilityState::reliable;
        case SkillStabilityState::reliable:
            return SkillStabilityState::forming;
        case SkillStabilityState::forming:
            return SkillStabilityState::introduced;
        default:
            return state;
    }
}

}  // namespace

const char* measurementConfidenceWire(MeasurementConfidence confidence) {
    return kConfidenceWire[static_cast<std::size_t>(confidence)];
}

MeasurementConfidence measurementConfidenceFromWire(const std::string& text) {
    for (std::size_t i = 0; i < kConfidenceWire.size(); ++i)
        if (text == kConfidenceWire[i]) return static_cast<MeasurementConfidence>(i);
    return MeasurementConfidence::unavailable;
}

const char* skillStabilityStateWire(SkillStabilityState state) {
    return kStabilityWire[static_cast<std::size_t>(state)];
}

SkillStabilityState skillStabilityStateFromWire(const std::string& text) {
    for (std::size_t i = 0; i < kStabilityWire.size(); ++i)
        if (text == kStabilityWire[i]) return static_cast<SkillStabilityState>(i);
    return SkillStabilityState::unobserved;
}

SkillEvidence SkillEvidence::fromRow(const SkillEvidenceRow& row) {
    return {row.at,
            measurementConfidenceFromWire(row.confidence),
            row.success,
            QString::fromStdString(row.contextKey),
            QString::fromStdString(row.sessionKey),
            row.delayedCheck};
}

SkillStabilitySnapshot SkillStabilitySnapshot::fromRow(const SkillStateRow& row) {
    return {skillStabilityStateFromWire(row.state),  row.refreshDue,
            static_cast<int>(row.trustedSessions),   static_cast<int>(row.trustedContexts),
            static_cast<int>(row.consecutiveMisses), row.lastTrustedAt,
            static_cast<int>(row.policyVersion)};
}

SkillStateRow SkillStabilitySnapshot::toRow(const QString& skillId, const QString& workspaceId,
                                            const QString& languageCode) const {
    return {skillId.toStdString(),
            workspaceId.toStdString(),
            languageCode.toStdString(),
            skillStabilityStateWire(state),
            refreshDue,
            trustedSessions,
            trustedContexts,
            consecutiveMisses,
            lastTrustedAt,
            1};
}

SkillStabilitySnapshot deriveSkillSnapshot(QList<SkillEvidence> evidence, const QDateTime& now) {
    std::stable_sort(evidence.begin(), evidence.end(),
                     [](const SkillEvidence& a, const SkillEvidence& b) { return a.at < b.at; });
    const qsizetype all = evidence.size();
    int successes = 0, misses = 0, lapses = 0;
    QSet<QString> sessions, contexts;
    std::optional<QDateTime> firstSuccess, lastSuccess;
    bool strongDelayedSuccess = false;
    for (const SkillEvidence& e : evidence) {
        if (!e.trusted()) continue;
        if (!e.success) {
            if (++misses == 2) {
                ++lapses;
                misses = 0;
            }
        } else {
            sessions.insert(e.sessionKey);
            contexts.insert(e.contextKey);
            if (!firstSuccess) firstSuccess = e.at;
            lastSuccess = e.at;
            misses = 0;
            ++successes;
        }
        // Measured against the first success, which may be this very piece.
        const bool delayed =
            e.delayedCheck || (firstSuccess && firstSuccess->secsTo(e.at) >= kDelayedAfterSeconds);
        if (e.success && delayed && e.confidence == MeasurementConfidence::high) strongDelayedSuccess = true;
    }
    SkillStabilityState state;
    if (successes < 2) {
        state = all >= 1 ? SkillStabilityState::introduced : SkillStabilityState::unobserved;
    } else {
        state = SkillStabilityState::forming;
        if (successes >= 3 && sessions.size() >= 2 && contexts.size() >= 2) {
            state = SkillStabilityState::reliable;
            if (strongDelayedSuccess && contexts.size() >= 3) state = SkillStabilityState::stable;
        }
    }
    for (int i = 0; i < lapses; ++i) state = demotedOnce(state);
    SkillStabilitySnapshot s;
    s.state = state;
    s.refreshDue = lastSuccess && lastSuccess->secsTo(now) >= kRefreshAfterSeconds &&
                   state >= SkillStabilityState::forming;
    s.trustedSessions = static_cast<int>(sessions.size());
    s.trustedContexts = static_cast<int>(contexts.size());
    s.consecutiveMisses = misses;
    s.lastTrustedAt = lastSuccess;
    return s;
}

SkillStabilityUpdate applySkillEvidence(const QList<SkillEvidence>& added,
                                        const QList<SkillEvidence>& previous, const QDateTime& now,
                                        const SkillStabilitySnapshot& previousSnapshot) {
    SkillStabilityUpdate u;
    u.snapshot = deriveSkillSnapshot(previous + added, now);
    u.promoted = u.snapshot.state > previousSnapshot.state;
    u.demoted = u.snapshot.state < previousSnapshot.state;
    const bool trustedSuccess = std::any_of(added.begin(), added.end(),
                                            [](const SkillEvidence& e) { return e.trusted() && e.success; });
    u.recovered = previousSnapshot.refreshDue && trustedSuccess && !u.snapshot.refreshDue;
    return u;
}

QFuture<std::optional<PreparedSkillEvidence>> prepareSkillEvidence(
    std::shared_ptr<ErrorLibrary> library, const QString& workspaceId, const QString& languageCode,
    const QDateTime& at, const WorkoutBlock& block, const SkillMeasurement& measurement,
    const QString& sessionKey) {
    const bool trusted = measurement.confidence == MeasurementConfidence::usable ||
                         measurement.confidence == MeasurementConfidence::high;
    if (!block.targetSkillId || !block.countsForStability || !trusted || !measurement.averageScore)
        return QtFuture::makeReadyFuture(std::optional<PreparedSkillEvidence>());
    const QString skillId = *block.targetSkillId;
    const SkillEvidence piece{at,
                              measurement.confidence,
                              *measurement.averageScore >= 70.0,
                              block.evidenceContextKey(),
                              sessionKey,
                              false};
    QObject* loop = QCoreApplication::instance();
    const std::string skill = skillId.toStdString(), workspace = workspaceId.toStdString();
    return chainFuture(
        library->querySkillEvidence(skill, workspace), loop, [=](std::vector<SkillEvidenceRow> rows) {
            QList<SkillEvidence> previous;
            for (const SkillEvidenceRow& r : rows) previous.append(SkillEvidence::fromRow(r));
            return chainFuture(
                library->querySkillState(skill, workspace), loop, [=](std::optional<SkillStateRow> stateRow) {
                    const SkillStabilitySnapshot before =
                        stateRow ? SkillStabilitySnapshot::fromRow(*stateRow) : SkillStabilitySnapshot{};
                    PreparedSkillEvidence prepared;
                    prepared.row = NewSkillEvidence{at,
                                                    measurementConfidenceWire(piece.confidence),
                                                    piece.contextKey.toStdString(),
                                                    languageCode.toStdString(),
                                                    sessionKey.toStdString(),
                                                    skill,
                                                    std::string("workout:") + nameOf(block.kind),
                                                    piece.success,
                                                    workspace};
                    const SkillStabilityUpdate update = applySkillEvidence({piece}, previous, at, before);
                    prepared.state = update.snapshot.toRow(skillId, workspaceId, languageCode);
                    if (update.promoted || update.demoted || update.recovered) {
                        std::optional<QString> unit;
                        for (const SkillTarget& t : skillCatalogFor(languageCode))
                            if (t.skillId == skillId) {
                                unit = t.unitId;
                                break;
                            }
                        prepared.changes.append(
                            {unit, update.snapshot.state, update.promoted, update.recovered});
                    }
                    return QtFuture::makeReadyFuture(
                        std::optional<PreparedSkillEvidence>(std::move(prepared)));
                });
        });
}

QFuture<QList<SkillChange>> recordSkillEvidence(std::shared_ptr<ErrorLibrary> library,
                                                const QString& workspaceId, const QString& languageCode,
                                                const QDateTime& at, const WorkoutBlock& block,
                                                const SkillMeasurement& measurement,
                                                const QString& sessionKey) {
    QObject* loop = QCoreApplication::instance();
    return chainFuture(
        prepareSkillEvidence(library, workspaceId, languageCode, at, block, measurement, sessionKey), loop,
        [library, at, loop](std::optional<PreparedSkillEvidence> prepared) {
            if (!prepared) return QtFuture::makeReadyFuture(QList<SkillChange>{});
            return chainFuture(
                library->insertSkillEvidence(prepared->row), loop,
                [library, at, loop, prepared](std::int64_t) {
                    return chainFuture(library->upsertSkillState(prepared->state, at), loop, [prepared] {
                        return QtFuture::makeReadyFuture(QList<SkillChange>(prepared->changes));
                    });
                });
        });
}

}  // namespace tarvello::app
