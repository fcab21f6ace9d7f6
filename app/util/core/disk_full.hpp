#pragma once

// A file that could not be written because its volume is full, told apart from any other failed
// write: what the learner can do about it, free some space, is not what they do for the others.

#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <string>

namespace tarvello::app {

class DiskFullError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// For a write of `bytes` to `path` that failed, once what it wrote is removed again: throws
// DiskFullError, with `why` (the write's own words), when the volume that holds `path` has less
// room than that; returns otherwise.
void throwIfNoRoomFor(const QString& path, qint64 bytes, const std::string& why);

}  // namespace tarvello::app
