#pragma once
// The word-level findings of an analysis that both the engine records and the stitched
// live result carry: accent markers (the engine's own record) and grammar errors.

#include <QString>
#include <nlohmann/json.hpp>

#include "wire/analysis_findings.hpp"

namespace tarvello::app {

// The engine's own record: the same five keys, all required.
using AccentMarker = engine::AccentMarker;

struct GrammarError {
    QString span;
    QString original;
    QString corrected;
    QString severity;  // "low", "med" or "high"
    QString explanation;

    // Defined with the engine records, which read and write the engine's JSON.
    static GrammarError fromJson(const nlohmann::json& object);
    nlohmann::ordered_json toJson() const;
    bool operator==(const GrammarError&) const = default;
};

}  // namespace tarvello::app
