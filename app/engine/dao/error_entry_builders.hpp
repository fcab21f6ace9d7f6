#pragma once
// Turns the findings of a take's analysis (accent markers, grammar errors) into the error
// entries the error library stores.

#include <QDateTime>

#include <optional>

#include "engine/takes/take_records.hpp"
#include "wire/analysis_findings.hpp"

namespace tarvello::app {

// Between the expected and the heard form in an entry's summary ("θ → s").
inline constexpr const char* kErrorSummaryArrow = " \u2192 ";

// The error entry of one accent marker of a take's analysis.
ErrorEntry accentMarkerToEntry(const engine::AccentMarker& marker, const QDateTime& createdAt,
                               std::optional<std::int64_t> captureId, const PersistedCaptureContext& context);
// The error entry of one grammar finding of a take's analysis.
ErrorEntry grammarErrorToEntry(const engine::GrammarError& error, const QDateTime& createdAt,
                               std::optional<std::int64_t> captureId, const PersistedCaptureContext& context);

// "low" up to an edit distance of 1, "medium" for 2 or 3, "high" beyond.
std::string accentSeverity(std::int64_t editDistance);

}  // namespace tarvello::app
