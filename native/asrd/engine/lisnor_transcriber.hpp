#pragma once
// asrd's recogniser: a Whisper model in whisper.cpp's ggml format, loaded once,
// transcribing one file at a time with fixed decoding settings.

#include "core/transcribing.hpp"
#include "core/word_timing.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

struct whisper_context;
struct whisper_state;

namespace tarvello::asrd {

// Decoder threads for a process that may run on `cores` cores (common::usableCores(): sized by
// the whole machine's, four spinning decoder threads on two cores made a short transcription
// take thirty times as long).
int decodingThreadsFor(unsigned cores);

// True for the text of a segment that holds no speech: whisper.cpp's "[BLANK_AUDIO]" on silence,
// or one caption wholly in brackets or parentheses ("(upbeat music)" on a hum), as the model
// writes what it hears that is not words. Such a segment is no part of the transcript.
bool isNonSpeechSegment(std::string_view text);

class LisnorTranscriber final : public Transcribing {
  public:
    using StageCallback = std::function<void(std::string_view stage)>;

    // Finds the variant's folder (environment, then the hub cache) and loads it.
    // Throws TranscriberLoadError: code 2 when no folder is found (no stage
    // reported), code 4 for every later failure.
    static std::unique_ptr<LisnorTranscriber> load(std::string_view variant, const StageCallback& onStage);

    // Loads <modelFolder>/ggml-model.bin (or modelFolder itself when it is a file),
    // reporting "loading" before the file is read, "optimizing" while the decoding
    // state is created and "ready" at the end. The variant picks the DTW
    // alignment heads.
    static std::unique_ptr<LisnorTranscriber> load(const std::filesystem::path& modelFolder,
                                                   std::string_view variant, const StageCallback& onStage);

    ~LisnorTranscriber() override;
    LisnorTranscriber(const LisnorTranscriber&) = delete;
    LisnorTranscriber& operator=(const LisnorTranscriber&) = delete;

    TranscriberOutput transcribe(const std::filesystem::path& audioPath,
                                 const std::string& languageCode) override;
    std::optional<std::pair<std::string, double>> detectLanguage(
        const std::filesystem::path& audioPath) override;

    // True when token times come from DTW over the alignment heads, false for
    // whisper.cpp's plain token timestamps.
    bool usesDtwTimestamps() const { return dtw_; }

  private:
    LisnorTranscriber(whisper_context* ctx, whisper_state* state, bool dtw);
    std::vector<RecognitionResult> collectResults() const;

    whisper_context* ctx_;
    whisper_state* state_;
    bool dtw_;
    int threads_;
};

}  // namespace tarvello::asrd
