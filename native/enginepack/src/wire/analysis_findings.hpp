#pragma once
// The word-level findings of an analysis (accent markers, grammar errors): small records that
// the App's own headers carry, kept apart from the whole analysis answer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "wire/wire_fields.hpp"

namespace tarvello::engine {

struct AccentMarker {
    std::int64_t wordIndex = 0;
    std::string word{};
    std::string actualIpa{};
    std::string expectedIpa{};
    std::int64_t editDistance = 0;
    bool operator==(const AccentMarker&) const = default;
};

template <>
struct RecordFields<AccentMarker> {
    using R = AccentMarker;
    static constexpr auto fields = std::tuple{
        field("word_index", &R::wordIndex),       field("word", &R::word),
        field("actual_ipa", &R::actualIpa),       field("expected_ipa", &R::expectedIpa),
        field("edit_distance", &R::editDistance),
    };
};

enum class Severity { low, med, high };

template <>
struct StringEnumCases<Severity> {
    static constexpr std::array<std::pair<Severity, std::string_view>, 3> cases{{
        {Severity::low, "low"},
        {Severity::med, "med"},
        {Severity::high, "high"},
    }};
};

struct GrammarError {
    std::string span{};
    std::string original{};
    std::string corrected{};
    Severity severity = Severity::low;
    std::string explanation{};
    bool operator==(const GrammarError&) const = default;
};

template <>
struct RecordFields<GrammarError> {
    using R = GrammarError;
    static constexpr auto fields = std::tuple{
        field("span", &R::span),
        field("original", &R::original),
        field("corrected", &R::corrected),
        field("severity", &R::severity),
        field("explanation", &R::explanation),
    };
};

}  // namespace tarvello::engine
