#pragma once
// The error family of neural speech synthesis (also raised by the WAV stretch
// when the time-stretch yields nothing).
#include <stdexcept>
#include <string>

namespace tarvello::engine {

class NeuralTtsError : public std::runtime_error {
  public:
    enum class Case { inferenceFailed };

    static NeuralTtsError inferenceFailed(std::string message) {
        return NeuralTtsError(Case::inferenceFailed, std::move(message));
    }

    Case kind() const { return kind_; }
    const std::string& message() const { return message_; }

  private:
    NeuralTtsError(Case kind, std::string message)
        : std::runtime_error(message), kind_(kind), message_(std::move(message)) {}
    Case kind_;
    std::string message_;
};

}  // namespace tarvello::engine
