#pragma once
// A scripted on-device language model: chosen availability, one canned reply
// (or failure) for every request, and a record of what each request carried.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "coaching/system_language_model.hpp"

namespace tarvello::engine::testing {

struct RecordedRequest {
    std::string instructions;
    std::string prompt;
    std::optional<GenerationSchema> schema;  // guided requests only
    bool includeSchemaInPrompt = false;
    GenerationOptions options;
};

class FakeLanguageModel : public SystemLanguageModel {
  public:
    LanguageModelAvailability availabilityValue = LanguageModelAvailability::isAvailable();
    std::string textReply;          // for plain requests
    GeneratedContent contentReply;  // for guided requests
    bool failRequests = false;      // every request throws LanguageModelError

    LanguageModelAvailability availability() const override { return availabilityValue; }
    std::unique_ptr<LanguageModelSession> makeSession(const std::string& instructions) const override;

    std::vector<RecordedRequest> requests() const;
    int sessionsMade() const;

  private:
    friend class FakeSession;
    mutable std::mutex mutex_;
    mutable std::vector<RecordedRequest> requests_;
    mutable int sessions_ = 0;
};

}  // namespace tarvello::engine::testing
