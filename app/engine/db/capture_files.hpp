#pragma once
// Deletion of a take's audio file, confined to the account's captures folder because stored
// paths may come from sync.

#include <QString>
#include <QStringList>

namespace tarvello::app {

// Deletes a take's audio file named by a stored path, but only when that path lies inside the
// account's own captures folder: stored paths can arrive from sync and must not reach other files.
// Returns true when a file was deleted; a path outside the folder, a folder or a missing file is left alone.
bool deleteCaptureFile(const QString& capturesFolder, const QString& storedPath);

// Whether `storedPath`, with every link resolved, names a regular file inside `capturesFolder`.
bool isInsideCapturesFolder(const QString& capturesFolder, const QString& storedPath);

// As deleteCaptureFile, for the several folders an account's recordings live in (its captures,
// the drill and the word-repair takes): the file goes only when it lies inside one of them.
bool deleteAudioFile(const QStringList& audioRoots, const QString& storedPath);

// The folder of one kind of practice take ("drills", "word-repair"): "quindle/<kind>" in the
// App's data folder, shared by every account. Empty when the user has no data folder.
QString practiceTakeFolder(const QString& kind);

}  // namespace tarvello::app
