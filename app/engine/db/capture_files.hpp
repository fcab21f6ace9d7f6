#pragma once
// Deletion of a take's audio file, confined to the account's captures folder because stored
// paths may come from sync.

#include <QString>

namespace tarvello::app {

// Deletes a take's audio file named by a stored path, but only when that path lies inside the
// account's own captures folder: stored paths can arrive from sync and must not reach other files.
// Returns true when a file was deleted; a path outside the folder, a folder or a missing file is left alone.
bool deleteCaptureFile(const QString& capturesFolder, const QString& storedPath);

// Whether `storedPath`, with every link resolved, names a regular file inside `capturesFolder`.
bool isInsideCapturesFolder(const QString& capturesFolder, const QString& storedPath);

}  // namespace tarvello::app
