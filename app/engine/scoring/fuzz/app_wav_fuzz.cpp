// Any bytes as a recorded take for the App's own WAV readers: the RIFF walk, the layout
// and its sample reads, the level statistics and the recording-quality verdict. A layout
// that stays inside the bytes or none, never a crash or a read past the buffer.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/scoring/recording_quality.hpp"
#include "util/wav/wav_utils.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::app;
    // A deep copy: the readers get a buffer of exactly the input's length.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)probeWavHeader(bytes);
    if (const auto layout = parseWavLayout(bytes)) {
        if (layout->dataStart < 0 || layout->dataStart > layout->dataEnd || layout->dataEnd > bytes.size() ||
            layout->blockAlign < 1 || layout->channels < 1)
            std::abort();  // a layout outside the bytes it was read from
        const qsizetype frames = layout->frameCount();
        for (qsizetype i = 0; i < frames; ++i) {
            // The channels the frame has room for: a header may claim more than it holds.
            for (int channel = 0;
                 channel < layout->channels && channel * layout->bytesPerSample < layout->blockAlign;
                 ++channel)
                (void)layout->sampleAt(
                    bytes, layout->dataStart + i * layout->blockAlign + channel * layout->bytesPerSample);
        }
    }
    (void)wavLevelStats(bytes);
    (void)classifyRecordingQuality(bytes);
    return 0;
}
