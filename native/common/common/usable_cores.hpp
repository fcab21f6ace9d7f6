#pragma once
// The cores this process may run on. std::thread::hardware_concurrency() counts the whole
// machine even when the process is confined to a few (taskset, a container's CPU set): work
// split by it starts more threads than can run, and they only take turns.

namespace tarvello::common {

// At least one.
unsigned usableCores();

}  // namespace tarvello::common
