#include "services/models/download_failure_text.hpp"

#include "l10n/app_localizations.hpp"
#include "services/models/artifact_download.hpp"

namespace tarvello::app {

std::optional<QString> modelDownloadFailureReason(const AppLocalizations& t,
                                                  const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ArtifactDownloadException& e) {
        return e.isInterrupted()      ? t.engineRuntimeModelDownloadInterrupted()
               : e.isNetworkFailure() ? t.engineRuntimeModelDownloadOffline()
                                      : t.engineRuntimeModelDownloadRefused();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace tarvello::app
