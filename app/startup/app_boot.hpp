#pragma once

// The App's composition root: the process-wide services, the start-up sequence over the
// real ones, and the root view put into the host's window once the sequence is done.

#include <QWidget>

#include <QFuture>

namespace tarvello::channels {
class BinaryMessenger;
}

namespace tarvello::app {

struct ExerciseLaunchers;
struct ExerciseBankChecks;

// The launcher of each exercise kind that exists in this build, filled as the kinds' screens
// arrive; the catalogue pages read it whenever a kind is started.
ExerciseLaunchers& appExerciseLaunchers();
// Keeps the launchers already in the table when the App fills it (a test build's stand-ins).
void pinExerciseLaunchers();
// The content checks behind the catalogue's availability: the banks that ship, joined by a
// kind's own bank as it arrives; read at each lookup.
ExerciseBankChecks& appExerciseBankChecks();

// "Erase everything": signs the learner out, then erases every account's and the guest's local
// data and the stored session (what the account settings call). Completes when done; never fails.
QFuture<void> appFactoryReset();

// Runs the start-up and fills `content` with the root view; returns at once.
void bootTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);
// What the App library's entry does: the App's fonts (a missing family falls back and is
// only reported), then the boot.
void startTarvelloApp(channels::BinaryMessenger* messenger, QWidget* content);

}  // namespace tarvello::app
