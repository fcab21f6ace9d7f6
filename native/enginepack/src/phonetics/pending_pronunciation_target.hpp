#pragma once
// Stand-in for the wire record PronunciationTarget until the wire library lands;
// only its members, no JSON.

#include <optional>
#include <string>

namespace tarvello::engine {

struct PronunciationTarget {
    std::string locale;
    std::optional<std::string> accent;
    std::string g2pProfileId;
    bool operator==(const PronunciationTarget&) const = default;
};

}  // namespace tarvello::engine
