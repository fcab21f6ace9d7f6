/*
 * Gives callers a shared, stateless model that reports itself unavailable. Asking it for a session
 * anyway throws LanguageModelError, so callers check availability first or catch.
 */
#include "coaching/system_language_model.hpp"

namespace tarvello::engine {
namespace {

// No on-device language model exists on this platform.
class NoSystemLanguageModel final : public SystemLanguageModel {
  public:
    LanguageModelAvailability availability() const override {
        return LanguageModelAvailability::unavailable(LanguageModelUnavailableReason::deviceNotEligible);
    }
    std::unique_ptr<LanguageModelSession> makeSession(const std::string&) const override {
        throw LanguageModelError("no on-device language model on this platform");
    }
};

}  // namespace

const SystemLanguageModel& SystemLanguageModel::defaultModel() {
    // Built on the first call, then shared; initialisation is thread-safe.
    static const NoSystemLanguageModel model;
    return model;
}

}  // namespace tarvello::engine
