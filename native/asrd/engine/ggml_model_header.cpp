/*
 * Reads the magic number and the eleven 32-bit integers that follow it, then range-checks the
 * dimensions before handing them back. Nothing past those 48 bytes is read.
 */
#include "engine/ggml_model_header.hpp"

#include <cstdint>
#include <fstream>
#include <string>

namespace tarvello::asrd {

GgmlModelHeader readGgmlModelHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelFileError("cannot open model file " + file.string());
    uint32_t magic = 0;
    int32_t v[11] = {};
    in.read(reinterpret_cast<char*>(&magic), sizeof magic);
    in.read(reinterpret_cast<char*>(v), sizeof v);
    // A failed stream stays failed, so this one test covers both reads.
    if (!in) throw ModelFileError("model file " + file.string() + " is too short to be a ggml model");
    if (magic != 0x67676D6Cu)
        throw ModelFileError("model file " + file.string() + " is not a ggml model (bad magic)");
    // The values fill the struct by position, so the field order in GgmlModelHeader has to match
    // the order in the file.
    GgmlModelHeader h{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
    auto within = [](int x, int lo, int hi) { return x >= lo && x <= hi; };
    // The head counts are tested to be at least 1 before the remainders below divide by them; &&
    // stops at the first failure. A width of 12 with 6 heads passes, 12 with 5 does not.
    const bool sane = within(h.n_vocab, 1, 1 << 20) && within(h.n_audio_ctx, 1, 1 << 16) &&
                      within(h.n_audio_state, 1, 1 << 14) && within(h.n_audio_head, 1, 1024) &&
                      within(h.n_audio_layer, 1, 256) && within(h.n_text_ctx, 1, 1 << 16) &&
                      within(h.n_text_state, 1, 1 << 14) && within(h.n_text_head, 1, 1024) &&
                      within(h.n_text_layer, 1, 256) && within(h.n_mels, 1, 1024) &&
                      h.n_audio_state % h.n_audio_head == 0 && h.n_text_state % h.n_text_head == 0 &&
                      h.n_text_state == h.n_audio_state;
    if (!sane) throw ModelFileError("model file " + file.string() + " has implausible dimensions");
    return h;
}

}  // namespace tarvello::asrd
