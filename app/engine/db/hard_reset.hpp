#pragma once
// The one-time reset of a database written in an older layout, guarded by a marker file so a
// current database is never reset.

#include <QString>

namespace tarvello::app {

// Appended to the database path to name the empty file that marks a database of the current layout.
// Never change it: a different suffix would reset every existing database once.
inline constexpr const char* kResetMarkerSuffix = ".layout-v7";

// The one-time reset of a database from before the current layout. It deletes the database, its
// journal files, the legacy "error_library.sqlite" and the "captures" folder only when the files
// are provably of the old layout (the legacy file exists, or the database predates every schema
// version we upgrade); a current database without its marker only gets the marker.
// Blocking file work: call it off the UI thread. Throws std::runtime_error on a failed file step.
void hardResetIfPreLayout(const QString& databasePath);

// Whether the file at `path` is an SQLite database older than the oldest version we upgrade:
// schema version 0 with tables in it. A file that cannot be read is not provably old.
bool isPreVersionedDatabase(const QString& path);

}  // namespace tarvello::app
