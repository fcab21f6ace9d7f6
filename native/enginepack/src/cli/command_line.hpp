#pragma once
// engined's argument vector read by one grammar: element 1 is the mode, then the
// mode's operands, then options in any order. A value option consumes the element
// after it, so an option's value (a target text such as "--skip-asr") is never
// taken for a flag.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine {

class CommandLine {
  public:
    // `args` is the whole vector, the program path at index 0. `operandCount` is
    // how many elements after the mode are operands (a WAV path, a folder).
    CommandLine(std::vector<std::string> args, std::size_t operandCount);

    const std::vector<std::string>& args() const { return args_; }
    // Element `index` of the vector; empty when there is none.
    const std::string& at(std::size_t index) const;

    // The value after the first occurrence of a value option, as it stands;
    // `fallback` when the option is absent or is the last element.
    std::optional<std::string> optionValue(std::string_view name,
                                           std::optional<std::string> fallback = std::nullopt) const;
    // Whether a flag occurs as an option (not as an operand or an option's value).
    bool flag(std::string_view name) const;

    // The options engined knows that take a value.
    static bool isValueOption(std::string_view name);

    // The first option-like element ("-" and more) that is none of `known`.
    std::optional<std::string> unknownOption(std::span<const std::string_view> known) const;

  private:
    struct Occurrence {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<std::string> args_;
    std::vector<Occurrence> options_;
};

// "--denoise-level": a decimal integer with an optional sign; anything else,
// empty text or overflow reads as 0.
int parseDenoiseLevel(std::string_view text);
// "--high-pass-hz": a floating-point number filling the whole text with no
// leading white space; otherwise absent.
std::optional<double> parseHighPassHz(std::string_view text);

}  // namespace tarvello::engine
