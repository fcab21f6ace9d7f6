#pragma once

// The App's composition root: the process-wide services, the start-up sequence over the
// real ones, and the root view put into the host's window once the sequence is done.

#include <QWidget>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

struct ExerciseLaunchers;
struct ExerciseBankChecks;

// The launcher of each exercise kind that exists in this build, filled as the kinds' screens
// arrive; the catalogue pages read it whenever a kind is started.
ExerciseLaunchers& appExerciseLaunchers();
// The content checks behind the catalogue's availability: the banks that ship, joined by a
// kind's own bank as it arrives; read at each lookup.
ExerciseBankChecks& appExerciseBankChecks();

// Runs the start-up and fills `content` with the root view; returns at once.
void bootTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);
// What the App library's entry does: the App's fonts (a missing family falls back and is
// only reported), then the boot.
void startTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);

}  // namespace tarvello::app
