#pragma once

// How long the App's own waits on a learner's pauses last, relative to their defaults:
// "TARVELLO_WAIT_SCALE", a factor in (0, 1] read once when first asked, 1 when unset or not
// such a number. Whole-application tests set it so that the silence the App waits out after
// speech does not dominate their run; a learner's App never has it.

#include <chrono>

namespace tarvello::app {

// `wait` scaled by "TARVELLO_WAIT_SCALE", in whole microseconds.
std::chrono::microseconds scaledWait(std::chrono::microseconds wait);

}  // namespace tarvello::app
