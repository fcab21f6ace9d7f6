// Any line as an asrd request over a stand-in recogniser: exactly one answer line and
// no staged audio left behind. The stand-in decodes staged base64 audio with asrd's
// real reader, and reads no other path, so the fuzzer never opens the machine's files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "core/base64_staging.hpp"
#include "engine/audio_input.hpp"
#include "main/daemon_protocol.hpp"
#include "testsupport/fuzz_support.hpp"

namespace {

using namespace tarvello::asrd;
namespace fs = std::filesystem;

class StagedAudioTranscriber : public Transcribing {
  public:
    explicit StagedAudioTranscriber(fs::path staging) : staging_(std::move(staging)) {}
    TranscriberOutput transcribe(const fs::path& audioPath, const std::string&) override {
        if (audioPath.parent_path() == staging_) (void)readAudio16kMono(audioPath);
        return {"hello", {{"hello", 0.0, 0.5}}};
    }
    std::optional<std::pair<std::string, double>> detectLanguage(const fs::path&) override {
        return std::make_pair("en", 0.5);
    }

  private:
    fs::path staging_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tarvello::testing::TempFolder runtime("tv-fuzz-asrd");
    static const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtime.path().string()}};
    static StagedAudioTranscriber transcriber(stagingFolder(environment));
    int answers = 0;
    handleDaemonRequest(
        transcriber, tarvello::testing::fuzzText(data, size), [&](std::string_view) { ++answers; },
        environment);
    if (answers != 1) std::abort();
    const fs::path staged = stagingFolder(environment);
    if (fs::exists(staged) && !fs::is_empty(staged)) std::abort();
    return 0;
}
