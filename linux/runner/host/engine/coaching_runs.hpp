#pragma once
// The coaching runs: engined asked about the on-device language model under a
// time limit. They never fail with a channel error: every failure is a fixed
// negative answer. On this platform engined reports the model unavailable.
#include <QString>
#include <QVariant>
#include <chrono>

namespace tarvello::host {

struct CoachingLimits {
    // From launch, covering the write of the evidence, so a child that never
    // reads its stdin cannot hold the run past the limit.
    std::chrono::milliseconds timeLimit{6000};
    std::chrono::milliseconds killGrace{2000};
};

bool runCoachingAvailable(const CoachingLimits& limits = {});
QString runCoachingAvailability(const CoachingLimits& limits = {});
QString runGenerateCoaching(const QString& evidenceJson, const CoachingLimits& limits = {});

}  // namespace tarvello::host
