#pragma once
// A batch of phonemisation requests as JSON lines ({"id","text","language_code"})
// answered with one line each: {"id","tokens"} or, when eSpeak NG fails,
// {"error","id"}; keys sorted, each line ending in "\n".

#include <exception>
#include <string>
#include <string_view>

#include "phonetics/espeak.hpp"

namespace tarvello::engine {

class EspeakJsonlProtocolError : public std::exception {
  public:
    enum class Case { malformed, nonUtf8 };
    static EspeakJsonlProtocolError malformed(long line);
    static EspeakJsonlProtocolError nonUtf8();

    Case kind() const { return kind_; }
    long line() const { return line_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    EspeakJsonlProtocolError(Case kind, long line, std::string description)
        : kind_(kind), line_(line), description_(std::move(description)) {}
    Case kind_;
    long line_;
    std::string description_;
};

class EspeakJsonl {
  public:
    using ProtocolError = EspeakJsonlProtocolError;
    // The whole output for the whole input; throws ProtocolError.
    static std::string respond(std::string_view input);
    static std::string respond(std::string_view input, const EspeakPhonemizer& phonemizer);
};

}  // namespace tarvello::engine
