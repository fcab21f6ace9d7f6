#pragma once
// The hyper-parameters at the start of a whisper.cpp ggml model file, checked
// before whisper.cpp reads the rest, so a damaged file is refused with a reason
// instead of driving the loader into huge allocations.

#include <filesystem>
#include <stdexcept>

namespace tarvello::asrd {

struct GgmlModelHeader {
    int n_vocab = 0;
    int n_audio_ctx = 0;
    int n_audio_state = 0;
    int n_audio_head = 0;
    int n_audio_layer = 0;
    int n_text_ctx = 0;
    int n_text_state = 0;
    int n_text_head = 0;
    int n_text_layer = 0;
    int n_mels = 0;
    int ftype = 0;
    bool multilingual() const { return n_vocab >= 51865; }
};

struct ModelFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ModelFileError naming what is wrong.
GgmlModelHeader readGgmlModelHeader(const std::filesystem::path& file);

}  // namespace tarvello::asrd
