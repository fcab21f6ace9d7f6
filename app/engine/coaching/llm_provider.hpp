#pragma once
// The on-device language model as the host offers it over the engine channel: whether it can
// phrase coaching, coaching for one evidence, short take titles and practice passages. Every
// call has a time limit; only the practice passage reports failures, the others answer none.

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "channels/binary_messenger.hpp"
#include "util/core/clock.hpp"

namespace tarvello::app {

enum class LlmEligibility { available, notEnabled, modelNotReady, deviceIneligible };

// A practice passage could not be generated; the message is for the learner.
class LlmGenerationException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::int64_t kLlmAvailabilityLimitMs = 5'000;
inline constexpr std::int64_t kLlmTitleLimitMs = 60'000;
inline constexpr std::int64_t kLlmPracticeTextLimitMs = 75'000;

// The engine's coaching answer read as an object; none when blank, not JSON or not an object.
std::optional<nlohmann::json> decodeCoachingAnswer(const std::optional<QString>& text);

class AppleIntelligenceLlmProvider {
  public:
    explicit AppleIntelligenceLlmProvider(channels::BinaryMessenger& messenger,
                                          Clock& clock = Clock::system())
        : messenger_(&messenger), clock_(&clock) {}

    // "coachingAvailable"; false on no answer, an error or the 5 s limit.
    QFuture<bool> available() const;
    // "coachingAvailability"; deviceIneligible for any other word, an error or the 5 s limit.
    QFuture<LlmEligibility> eligibility() const;
    // "generateCoaching" with the evidence as JSON text; none on any failure.
    QFuture<std::optional<nlohmann::json>> generateCoaching(std::int64_t limitMs,
                                                            const nlohmann::ordered_json& evidence) const;
    // "summariseText"; the trimmed answer, none when empty or on any failure.
    QFuture<std::optional<QString>> summariseTitle(int maxLength, const QString& targetLanguageCode,
                                                   const QString& targetLanguageLabel,
                                                   const QString& text) const;
    // "generatePracticeText"; fails with LlmGenerationException.
    QFuture<QString> generatePracticeText(const QString& languageCode, const QString& languageLabel,
                                          const QString& prompt) const;

  private:
    channels::BinaryMessenger* messenger_;
    Clock* clock_;
};

}  // namespace tarvello::app
