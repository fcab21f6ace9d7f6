#pragma once

// Whole-file replacement that a crash or power loss can never leave half-written: the
// bytes go to a temporary file beside the target, are synced, and the temporary file is
// renamed over the target. Files are private to the user (0600).

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tarvello::app {

class AtomicFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Replaces `path` by `bytes`; throws AtomicFileError and leaves the old file in place on
// any failure. The folder must exist.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Creates `path` and its missing parents with mode 0700 (existing folders keep theirs).
// Throws AtomicFileError when a folder cannot be made.
void makePrivateDirs(const QString& path);

// Removes the temporary files an interrupted writeFileAtomically of `path` left behind.
void removeStaleTemporaries(const QString& path);

}  // namespace tarvello::app
