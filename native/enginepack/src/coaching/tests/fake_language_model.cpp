/*
 * Hands out sessions that log each request in the model that made them, then return its canned
 * reply or throw. The log and the session count are shared by all sessions of a model and guarded
 * by its mutex.
 */
#include "fake_language_model.hpp"

namespace tarvello::engine::testing {

class FakeSession : public LanguageModelSession {
  public:
    FakeSession(const FakeLanguageModel& model, std::string instructions)
        : model_(model), instructions_(std::move(instructions)) {}

    std::string respond(const std::string& prompt, const GenerationOptions& options) override {
        record({instructions_, prompt, std::nullopt, false, options});
        return model_.textReply;
    }

    GeneratedContent respond(const std::string& prompt, const GenerationSchema& schema,
                             bool includeSchemaInPrompt, const GenerationOptions& options) override {
        record({instructions_, prompt, schema, includeSchemaInPrompt, options});
        return model_.contentReply;
    }

  private:
    // Logs before it throws, so refused requests also appear in requests(). The lock covers just
    // the append; replies and failRequests are read outside it, so set them before concurrent use.
    void record(RecordedRequest request) {
        {
            std::lock_guard lock(model_.mutex_);
            model_.requests_.push_back(std::move(request));
        }
        if (model_.failRequests) throw LanguageModelError("the model refused");
    }
    // Held by reference: the model must outlive its sessions.
    const FakeLanguageModel& model_;
    std::string instructions_;
};

std::unique_ptr<LanguageModelSession> FakeLanguageModel::makeSession(const std::string& instructions) const {
    std::lock_guard lock(mutex_);
    ++sessions_;
    return std::make_unique<FakeSession>(*this, instructions);
}

std::vector<RecordedRequest> FakeLanguageModel::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeLanguageModel::sessionsMade() const {
    std::lock_guard lock(mutex_);
    return sessions_;
}

}  // namespace tarvello::engine::testing
