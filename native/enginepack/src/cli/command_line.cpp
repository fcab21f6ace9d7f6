#include "cli/command_line.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace tarvello::engine {

namespace {
constexpr std::array<std::string_view, 8> kValueOptions = {
    "--tts-model-dir",
    "--denoise-level",
    "--high-pass-hz",
    "--out",
    "--language-code",
    "--target-text",
    "--target-pronunciations-json",
    "--asr-variant",
};
const std::string kEmpty;
}  // namespace

bool CommandLine::isValueOption(std::string_view name) {
    for (auto option : kValueOptions)
        if (option == name) return true;
    return false;
}

CommandLine::CommandLine(std::vector<std::string> args, std::size_t operandCount) : args_(std::move(args)) {
    for (std::size_t i = 2 + operandCount; i < args_.size(); ++i) {
        const std::string& token = args_[i];
        if (isValueOption(token)) {
            std::optional<std::string> value;
            if (i + 1 < args_.size()) value = args_[++i];
            options_.push_back({token, std::move(value)});
        } else {
            options_.push_back({token, std::nullopt});
        }
    }
}

std::optional<std::string> CommandLine::unknownOption(std::span<const std::string_view> known) const {
    for (const auto& option : options_) {
        if (option.name.size() < 2 || option.name.front() != '-') continue;  // a stray word, as before
        bool listed = false;
        for (std::string_view name : known) listed = listed || name == option.name;
        if (!listed) return option.name;
    }
    return std::nullopt;
}

const std::string& CommandLine::at(std::size_t index) const {
    return index < args_.size() ? args_[index] : kEmpty;
}

std::optional<std::string> CommandLine::optionValue(std::string_view name,
                                                    std::optional<std::string> fallback) const {
    for (const auto& option : options_) {
        if (option.name != name) continue;
        return option.value ? option.value : fallback;
    }
    return fallback;
}

bool CommandLine::flag(std::string_view name) const {
    for (const auto& option : options_)
        if (!isValueOption(option.name) && option.name == name) return true;
    return false;
}

int parseDenoiseLevel(std::string_view text) {
    // One sign at most: from_chars takes "-" but not "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;
    }
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<double> parseHighPassHz(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace tarvello::engine
