#pragma once

// Engine bring-up failures that no retry or download can cure (the engine program or its
// channel missing, a native library that will not load, eSpeak NG's data missing),
// recognised from the first-launch set-up's error text and published as a health status
// that the dependency health gate shows.

#include <QString>

#include <functional>
#include <optional>

#include "util/core/notifier.hpp"
#include "util/core/subscription.hpp"

namespace tarvello::app {

enum class DependencyComponent { nativeRuntime, engineBinary, mandatoryAsset };
// "DependencyComponent.engineBinary" and so on.
QString toString(DependencyComponent component);

struct DependencyFailure {
    DependencyComponent component = DependencyComponent::nativeRuntime;
    QString detail;  // the error text it was recognised from
    bool operator==(const DependencyFailure&) const = default;
    // "DependencyFailure(engineBinary, <detail>)"
    QString toString() const;
};

struct DependencyHealthStatus {
    std::optional<DependencyFailure> failure;  // none: healthy
    bool healthy() const { return !failure; }
    bool operator==(const DependencyHealthStatus&) const = default;
};

// What the check reads of the first-launch set-up's status.
struct SetupStatusView {
    bool failed = false;         // the phase is `failed`
    bool modelsPresent = false;  // the models were on disk, so the failure came from the engine
    std::optional<QString> error;
    bool operator==(const SetupStatusView&) const = default;
};

class DependencyHealthCheck {
  public:
    using CurrentStatus = std::function<SetupStatusView()>;
    using ListenStatus = std::function<Subscription(std::function<void()>)>;

    DependencyHealthCheck(CurrentStatus current, ListenStatus listen);

    Notifier<DependencyHealthStatus> status;

    // Evaluates the set-up's status now; the first call also starts following it.
    void start();

    static std::optional<DependencyFailure> classify(const SetupStatusView& setup);
    static bool isHardDependencyFailure(const QString& text);
    static DependencyComponent componentForDetail(const QString& detail);

  private:
    void evaluate();

    CurrentStatus current_;
    ListenStatus listen_;
    Subscription subscription_;
    bool listening_ = false;
};

}  // namespace tarvello::app
