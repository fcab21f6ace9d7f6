#pragma once

// Before an enhanced voice is fetched for a target language: on which connections the
// download may run. Answers at once when nothing needs asking (no enhanced voice for the
// language, already downloaded, an unmetered connection) and otherwise asks in a small
// modal dialog. None means: start no download now.

#include "services/models/enhanced_voice.hpp"
#include "services/models/runtime_speech_models.hpp"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarvello::app {

// What the choice reads of the acquisition coordinator and the machine.
struct EnhancedVoicePromptEnv {
    bool hasCoordinator = false;
    // Read only without a coordinator.
    std::function<EnhancedVoiceCapability()> deviceCapability;
    std::function<bool(const QString&locale)> supportsLocale, isReadyForLocale;
    std::function<QFuture<VoiceNetworkEligibility>()> networkEligibility;
    // The approximate download size of the locale's voice ("63 MB"), empty without one.
    std::function<QString(const QString& locale)> sizeLabel;

    // Over the process's coordinator, or a fresh runtime model manager without one.
    static EnhancedVoicePromptEnv live();
};

using OptionalVoicePolicy = std::optional<EnhancedVoiceNetworkPolicy>;

QFuture<OptionalVoicePolicy> chooseEnhancedVoiceDownloadPolicy(
    QWidget* context, const QString& locale, const std::optional<QString>& languageLabel = std::nullopt,
    EnhancedVoicePromptEnv env = EnhancedVoicePromptEnv::live());

}  // namespace tarvello::app
