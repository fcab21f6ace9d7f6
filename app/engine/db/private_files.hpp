#pragma once
// The learner's files are the learner's alone: folders 0700, files 0600, whatever the umask.

#include <QString>

namespace tarvello::app {

// Creates `folder` and its missing parents, each new one 0700; the folder itself, when this
// user owns it, is narrowed to 0700. Throws std::runtime_error when it cannot be made.
void createPrivateFolders(const QString& folder);

// Creates `file` 0600 if it is missing (never following a link), or narrows a file of this user
// to 0600, so that SQLite, which gives its journal the database's mode, keeps both private.
// Throws std::runtime_error when it cannot be created.
void createPrivateFile(const QString& file);

}  // namespace tarvello::app
