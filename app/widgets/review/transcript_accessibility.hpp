#pragma once

// Lets assistive technology reach the cue marks a transcript block paints; installed once
// per process by the first block.

namespace tarvello::app {

void installTranscriptAccessibility();

}  // namespace tarvello::app
