#pragma once
// A stitched take result in the form the stored take analysis and the error entries are built
// from.

#include <vector>

#include "data/prosody/records/live_result.hpp"
#include "engine/takes/stored_take_analysis.hpp"
#include "wire/analysis_findings.hpp"

namespace tarvello::app {

TakeAnalysisFields takeAnalysisFieldsOf(const StitchedResult& result);
std::vector<engine::GrammarError> engineGrammarErrorsOf(const QList<GrammarError>& errors);

}  // namespace tarvello::app
