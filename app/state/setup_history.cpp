#include "state/setup_history.hpp"

#include <exception>

#include "state/app_version.hpp"

namespace tarvello::app {

namespace {
const QString kKey = QStringLiteral("setup.lastCompletedVersion.v1");
}

void SetupHistory::load() {
    if (loaded_) return;
    try {
        lastCompletedVersion.set(prefs_->text(kKey));
        loaded_ = true;
    } catch (const std::exception&) {
        // an unreadable store leaves the history unloaded for the next try
    }
}

void SetupHistory::markCompleted() {
    const QString tag = AppVersion::current().diaryTag();
    if (lastCompletedVersion.value() == tag) return;
    lastCompletedVersion.set(tag);
    (void)prefs_->setText(kKey, tag);  // a failed write only loses the memory of this run
}

WarmupContext SetupHistory::contextFor(const std::optional<QString>& tag) {
    if (!tag) return WarmupContext::firstInstall;
    return *tag == AppVersion::current().diaryTag() ? WarmupContext::returning : WarmupContext::afterUpdate;
}

}  // namespace tarvello::app
