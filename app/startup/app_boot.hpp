#pragma once

// The App's composition root: the process-wide services, the start-up sequence over the
// real ones, and the root view put into the host's window once the sequence is done.

#include <QWidget>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

struct ExerciseLaunchers;

// The launchers of the exercise kinds the App runs, one table for the whole process: filled as
// each kind's launcher exists; a kind without one is unavailable. The training destination and
// the curriculum's steps run their exercises through it.
ExerciseLaunchers& appExerciseLaunchers();

// Runs the start-up and fills `content` with the root view; returns at once.
void bootTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);
// What the App library's entry does: the App's fonts (a missing family falls back and is
// only reported), then the boot.
void startTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);

}  // namespace tarvello::app
