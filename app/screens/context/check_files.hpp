#pragma once

// Scratch files of the App's own: a private folder (0700, this user's, not a link) under
// the user's runtime folder or else the cache, and files in it created exclusively (0600)
// under a name no one else can guess or plant beforehand.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tarvello::app {

class ScratchFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $XDG_RUNTIME_DIR/tarvello when the runtime folder is there, else <XDG cache>/tarvello/scratch.
// Created when missing; throws ScratchFileError when it cannot be made private.
QString privateScratchFolder();
// Makes `folder` (and its parents) and checks that it is a real folder of this user with
// mode 0700 (narrowing it when needed); throws ScratchFileError otherwise.
void ensurePrivateFolder(const QString& folder);

// Creates `<folder>/<prefix><random><suffix>` exclusively with mode 0600, writes `bytes`
// and closes it; returns its path. On any failure nothing is left behind and
// ScratchFileError says why.
QString writeScratchFile(const QString& folder, const QString& prefix, const QString& suffix,
                         const QByteArray& bytes);

}  // namespace tarvello::app
