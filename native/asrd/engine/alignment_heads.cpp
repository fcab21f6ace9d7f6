#include "engine/alignment_heads.hpp"

#include <whisper.h>

#include <map>
#include <string>

namespace tarvello::asrd {
namespace {

struct Preset {
    whisper_alignment_heads_preset preset;
    int textLayers;
    int textHeads;
};

}  // namespace

int alignmentHeadsPresetFor(std::string_view variant, const GgmlModelHeader& header) {
    // The v20240930 checkpoints are large-v3-turbo (4 decoder layers); the
    // distilled models have no preset.
    static const std::map<std::string, Preset, std::less<>> presets = {
        {"large-v3-turbo", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-v20240930-turbo", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-v20240930", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3-626mb", {WHISPER_AHEADS_LARGE_V3_TURBO, 4, 20}},
        {"large-v3", {WHISPER_AHEADS_LARGE_V3, 32, 20}},
        {"base", {WHISPER_AHEADS_BASE, 6, 8}},
        {"small-en", {WHISPER_AHEADS_SMALL_EN, 12, 12}},
        {"tiny-en", {WHISPER_AHEADS_TINY_EN, 4, 6}},
    };
    const auto it = presets.find(variant);
    if (it == presets.end()) return WHISPER_AHEADS_NONE;
    if (header.n_text_layer != it->second.textLayers || header.n_text_head != it->second.textHeads) {
        return WHISPER_AHEADS_NONE;
    }
    return it->second.preset;
}

}  // namespace tarvello::asrd
