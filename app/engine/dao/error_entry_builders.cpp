#include "engine/dao/error_entry_builders.hpp"

namespace tarvello::app {
namespace {

ErrorEntry entryBase(ErrorKind kind, const QDateTime& createdAt, std::optional<std::int64_t> captureId,
                     const PersistedCaptureContext& context) {
    ErrorEntry e;
    e.kind = kind;
    e.createdAt = createdAt;
    e.captureId = captureId;
    e.workspaceId = context.workspaceId;
    e.l1Code = context.l1Code;
    e.l2Code = context.l2Code;
    e.captureMode = context.captureMode;
    e.sourceMode = context.sourceMode;
    return e;
}

}  // namespace

std::string accentSeverity(std::int64_t editDistance) {
    if (editDistance <= 1) return "low";
    if (editDistance <= 3) return "medium";
    return "high";
}

ErrorEntry accentMarkerToEntry(const engine::AccentMarker& marker, const QDateTime& createdAt,
                               std::optional<std::int64_t> captureId,
                               const PersistedCaptureContext& context) {
    ErrorEntry e = entryBase(ErrorKind::accent, createdAt, captureId, context);
    e.token = marker.word;
    e.severity = accentSeverity(marker.editDistance);
    e.summary = marker.expectedIpa + kErrorSummaryArrow + marker.actualIpa;
    e.targetNotationStamp = context.targetNotationStamp;
    e.details = {{"word_index", marker.wordIndex},
                 {"expected_ipa", marker.expectedIpa},
                 {"actual_ipa", marker.actualIpa},
                 {"edit_distance", marker.editDistance}};
    return e;
}

ErrorEntry grammarErrorToEntry(const engine::GrammarError& error, const QDateTime& createdAt,
                               std::optional<std::int64_t> captureId,
                               const PersistedCaptureContext& context) {
    ErrorEntry e = entryBase(ErrorKind::grammar, createdAt, captureId, context);
    e.token = error.original.empty() ? error.span : error.original;
    e.severity = std::string(engine::rawValue(error.severity));
    e.summary =
        error.corrected.empty() ? error.explanation : error.original + kErrorSummaryArrow + error.corrected;
    e.details = {{"span", error.span},
                 {"original", error.original},
                 {"corrected", error.corrected},
                 {"explanation", error.explanation}};
    return e;
}

}  // namespace tarvello::app
