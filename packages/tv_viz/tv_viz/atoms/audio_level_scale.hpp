#pragma once

// The one curve that turns a linear input level (0..1) into a bar height fraction
// (0.04..1): −64 dB and below show the 4 % minimum, −26 dB and above fill the bar,
// so quiet speech still moves the bars and normal speech fills them.

namespace tarvello::viz {

double speechLevelToVisualHeight(double level);

}  // namespace tarvello::viz
