#pragma once
// The front end's analysis engine over the real analysis service: the service
// with its two sidecar supervisors and, for the stream, the live evidence cache
// that lives as long as the session.

#include <memory>

#include "cli/analysis_engine.hpp"

namespace tarvello::engine {

std::unique_ptr<AnalysisEngine> makeSidecarAnalysisEngine(const SidecarSettings& settings);

}  // namespace tarvello::engine
