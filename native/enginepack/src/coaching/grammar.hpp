#pragma once
// Grammar findings on a take's transcript. The only working provider is the
// maker's outside `quindle` tool, run as a child process under a time limit;
// the language-model providers fail as not implemented here. Callers that must
// not fail use analyzeIfAvailable, which turns every failure into no findings.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire/analysis_result.hpp"
#include "wire/wire_fields.hpp"

namespace tarvello::engine {

enum class GrammarProvider { none, foundationModels, anthropic, pythonFallback };

template <>
struct StringEnumCases<GrammarProvider> {
    static constexpr std::array<std::pair<GrammarProvider, std::string_view>, 4> cases{{
        {GrammarProvider::none, "none"},
        {GrammarProvider::foundationModels, "foundation-models"},
        {GrammarProvider::anthropic, "anthropic"},
        {GrammarProvider::pythonFallback, "python-fallback"},
    }};
};

class Grammar {
  public:
    static constexpr std::chrono::seconds toolTimeLimit{60};

    // The providers' failures; what() is the case and its payload, e.g. "timedOut(60.0)".
    class GrammarError_Provider : public std::runtime_error {
      public:
        enum class Kind { binaryNotFound, nonZeroExit, malformedJSON, notImplementedOnPlatform, timedOut };

        static GrammarError_Provider binaryNotFound(std::string toolName);
        static GrammarError_Provider nonZeroExit(std::int32_t status, std::string standardError);
        static GrammarError_Provider malformedJSON(std::string standardOutput);
        static GrammarError_Provider notImplementedOnPlatform(std::string provider);
        static GrammarError_Provider timedOut(double seconds);

        Kind kind() const { return kind_; }
        // The tool name, standard error, standard output or provider name.
        const std::string& text() const { return text_; }
        std::int32_t status() const { return status_; }  // nonZeroExit
        double seconds() const { return seconds_; }      // timedOut

      private:
        GrammarError_Provider(Kind kind, std::string description, std::string text, std::int32_t status,
                              double seconds);
        Kind kind_;
        std::string text_;
        std::int32_t status_ = 0;
        double seconds_ = 0;
    };

    // Findings in the tool's order, punctuation-only ones dropped. A transcript
    // with nothing to check gives none and starts nothing. Blocks while the tool
    // runs; throws GrammarError_Provider.
    static std::vector<GrammarError> analyze(std::string_view transcript, GrammarProvider provider);
    static std::vector<GrammarError> analyze(std::string_view transcript, GrammarProvider provider,
                                             std::chrono::milliseconds timeLimit);
    // The same, with any failure giving no findings.
    static std::vector<GrammarError> analyzeIfAvailable(std::string_view transcript,
                                                        GrammarProvider provider);

    // Letters, numbers, "'" and white space kept, everything else a space; then
    // single spaces between words and none at the ends.
    static std::string preprocess(std::string_view text);
    // True when the two texts differ only in punctuation, case or spacing.
    static bool isPunctuationOnlyDiff(std::string_view original, std::string_view corrected);

    // The tool's program: QUINDLE_BIN when it is an absolute path, else the name
    // (QUINDLE_BIN or "quindle") found in an absolute directory of PATH.
    static std::optional<std::string> resolveTool();
};

}  // namespace tarvello::engine
