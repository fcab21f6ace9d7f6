#pragma once
// The operating system's on-device language model, as the coaching and text
// generators use it: its availability, one session per request made from
// instructions (no tools), plain-text replies and guided replies shaped by a
// schema. Linux has no such model: the default model always reports itself
// unavailable (device not eligible). Tests drive the generators through their
// own implementation of this interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvello::engine {

enum class LanguageModelUnavailableReason {
    deviceNotEligible,
    appleIntelligenceNotEnabled,
    modelNotReady,
    other
};

struct LanguageModelAvailability {
    bool available = false;
    LanguageModelUnavailableReason reason =
        LanguageModelUnavailableReason::deviceNotEligible;  // when unavailable
    bool operator==(const LanguageModelAvailability&) const = default;

    static LanguageModelAvailability isAvailable() { return {true, LanguageModelUnavailableReason::other}; }
    static LanguageModelAvailability unavailable(LanguageModelUnavailableReason reason) {
        return {false, reason};
    }
};

// Every setting left unset lets the model choose.
struct GenerationOptions {
    std::optional<std::string> samplingMode{};
    std::optional<double> temperature{};
    std::optional<std::int64_t> maximumResponseTokens{};
    bool operator==(const GenerationOptions&) const = default;
};

struct GenerationSchemaProperty {
    std::string name{};
    std::string type{};  // "string" or "array of string"
    std::string description{};
    bool operator==(const GenerationSchemaProperty&) const = default;
};

struct GenerationSchema {
    std::optional<std::string> description{};
    std::vector<GenerationSchemaProperty> properties{};  // in the order the model should write them
    bool operator==(const GenerationSchema&) const = default;
};

// A guided reply: an object holding the schema's properties by name.
using GeneratedContent = nlohmann::json;

// A request the model failed or refused.
class LanguageModelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LanguageModelSession {
  public:
    virtual ~LanguageModelSession() = default;
    // Both block until the reply is complete; throw LanguageModelError.
    virtual std::string respond(const std::string& prompt, const GenerationOptions& options) = 0;
    virtual GeneratedContent respond(const std::string& prompt, const GenerationSchema& schema,
                                     bool includeSchemaInPrompt, const GenerationOptions& options) = 0;
};

class SystemLanguageModel {
  public:
    virtual ~SystemLanguageModel() = default;
    virtual LanguageModelAvailability availability() const = 0;
    // A new session with no tools; throws LanguageModelError when none can be made.
    virtual std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) const = 0;

    // The platform's default model; on Linux never available.
    static const SystemLanguageModel& defaultModel();
};

}  // namespace tarvello::engine
