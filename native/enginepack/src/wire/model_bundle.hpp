#pragma once
// The report of which models the engine has in force.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/wire_fields.hpp"

namespace tarvello::engine {

struct ModelInfo {
    std::optional<std::string> id{};
    std::string name{};
    std::optional<std::string> displayName{};
    std::optional<std::string> source{};
    std::string version{};
    std::string kind{};  // "asr", "pronun", "coach" or "tts"
    std::string runtime{};
    std::string status{};  // "active" or "inactive"
    std::optional<std::string> artifactId{};
    std::optional<std::string> voiceId{};
    std::optional<std::string> fallbackReason{};
    std::optional<std::vector<std::string>> languages{};
    std::optional<std::string> license{};
    std::optional<std::int64_t> sizeMb{};
    bool operator==(const ModelInfo&) const = default;
};

template <>
struct RecordFields<ModelInfo> {
    using R = ModelInfo;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("name", &R::name),
        field("display_name", &R::displayName),
        field("source", &R::source),
        field("version", &R::version),
        field("kind", &R::kind),
        field("runtime", &R::runtime),
        field("status", &R::status),
        field("artifact_id", &R::artifactId),
        field("voice_id", &R::voiceId),
        field("fallback_reason", &R::fallbackReason),
        field("languages", &R::languages),
        field("license", &R::license),
        field("size_mb", &R::sizeMb),
    };
};

struct ModelBundleInfo {
    std::string brand{};
    std::string version{};
    std::vector<ModelInfo> models{};
    bool operator==(const ModelBundleInfo&) const = default;
};

template <>
struct RecordFields<ModelBundleInfo> {
    using R = ModelBundleInfo;
    static constexpr auto fields = std::tuple{
        field("brand", &R::brand),
        field("version", &R::version),
        field("models", &R::models),
    };
};

}  // namespace tarvello::engine
