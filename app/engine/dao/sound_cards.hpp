#pragma once

// The sound card of one sound (recent errors, per day, in which words) and the per-sound counts and
// weekly trends of the sounds catalogue. Pure functions over decoded accent rows, newest first.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dao/error_rows.hpp"

namespace tarvello::app {

struct SoundCardWord {
    std::string token;
    std::string expectedIpa;  // the IPA the sound was found in, from the token's newest entry
    std::int64_t count = 0;
    bool operator==(const SoundCardWord&) const = default;
};

struct SoundCardStats {
    std::int64_t total = 0;
    std::vector<std::int64_t> dailyCounts;  // seven UTC days, oldest first, today last
    std::vector<SoundCardWord> words;       // at most 6, highest count first
    bool operator==(const SoundCardStats&) const = default;
};

// Symbol → seven UTC day counts, symbols in order of first appearance.
using PhonemeTrends = std::vector<std::pair<std::string, std::vector<std::int64_t>>>;

inline constexpr std::chrono::seconds kSoundCardWindow{2'592'000};  // 30 days
inline constexpr std::chrono::seconds kAccentTrendWindow{604'800};  // 7 days

SoundCardStats soundCardStats(const std::vector<AggregateRow>& rows, const std::string& phoneme,
                              const std::optional<std::string>& languageCode, std::int64_t nowMs);
PhonemeTrends accentTrendsByPhoneme(const std::vector<AggregateRow>& rows,
                                    const std::optional<std::string>& languageCode, std::int64_t nowMs);
std::map<std::string, std::int64_t> accentCountsByPhoneme(const std::vector<AggregateRow>& rows,
                                                          const std::optional<std::string>& languageCode);

}  // namespace tarvello::app
