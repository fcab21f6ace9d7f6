#pragma once

// What the learner reads of a failed model download: why, as one sentence of the interface
// language. The download's own words (an address, a status, a digest) are for the log.

#include <QString>

#include <exception>
#include <optional>

namespace tarvello::app {

class AppLocalizations;

// The reason of a download that failed (interrupted, unreachable, refused), or none when
// `error` is no download's failure.
std::optional<QString> modelDownloadFailureReason(const AppLocalizations& t, const std::exception_ptr& error);

}  // namespace tarvello::app
