#include "audio/audio_file_reader.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/audio_limits.hpp"
#include "audio/audio_prep_error.hpp"
#include "common/huge_pages.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

constexpr sf_count_t kBlockFrames = 16384;

std::string tooLongMessage(int maxSeconds) {
    return "audio is longer than the limit of " + std::to_string(maxSeconds) + " s";
}

}  // namespace

struct AudioFileReader::Handle {
    SNDFILE* file = nullptr;
    ~Handle() {
        if (file != nullptr) sf_close(file);
    }
};

AudioFileReader::AudioFileReader(const std::filesystem::path& path) : handle_(std::make_unique<Handle>()) {
    // Opened without blocking and judged by the open descriptor: a FIFO or a device would hang
    // the reader for ever, so only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw AudioPrepError::readFailed(std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw AudioPrepError::readFailed("not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info{};
    handle_->file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (handle_->file == nullptr) {
        ::close(fd);  // sf_open_fd closes it only on success
        throw AudioPrepError::readFailed(sf_strerror(nullptr));
    }
    if (info.samplerate < 1) {
        throw AudioPrepError::readFailed("unsupported sample rate " + std::to_string(info.samplerate) +
                                         " Hz");
    }
    if (info.channels < 1) {
        throw AudioPrepError::readFailed("unsupported channel count " + std::to_string(info.channels));
    }
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    claimedFrames_ = info.frames < 0 ? 0 : static_cast<std::int64_t>(info.frames);
    fileBytes_ = static_cast<std::int64_t>(status.st_size);
}

AudioFileReader::~AudioFileReader() = default;

MonoAudio AudioFileReader::readMono(int maxSeconds) {
    const std::int64_t maxFrames = static_cast<std::int64_t>(maxSeconds) * sampleRate_;
    const auto channels = static_cast<std::size_t>(channels_);
    // The header's length is not trusted for allocation: the output grows only
    // with frames actually decoded.
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
    MonoAudio out{{}, sampleRate_, channels_};
    // Room for the claimed length at once, so a long take is not copied as it
    // grows; but never beyond the limit or a sample a byte of the file, so a
    // lying header costs nothing (a compressed file past that grows as before).
    out.samples.reserve(static_cast<std::size_t>(
        std::max<std::int64_t>(0, std::min({claimedFrames_, maxFrames, fileBytes_ / channels_}))));
    common::preferHugePages(out.samples.data(), out.samples.capacity() * sizeof(float));
    const float reciprocal = 1.0f / static_cast<float>(channels_);
    for (;;) {
        const sf_count_t got = sf_readf_float(handle_->file, block.data(), kBlockFrames);
        if (got < 0 || (got == 0 && sf_error(handle_->file) != SF_ERR_NO_ERROR)) {
            throw AudioPrepError::readFailed(sf_strerror(handle_->file));
        }
        if (got == 0) break;
        if (static_cast<std::int64_t>(out.samples.size()) + got > maxFrames) {
            throw AudioPrepError::readFailed(tooLongMessage(maxSeconds));
        }
        // A non-finite sample (a float file may hold NaN or infinity) reads as silence, as
        // the writer stores it, so one bad sample cannot poison every measure of the take.
        const auto frames = static_cast<std::size_t>(got);
        if (channels == 1) {
            // The block as it is, then its non-finite samples silenced, in vector lanes.
            const std::size_t from = out.samples.size();
            out.samples.insert(out.samples.end(), block.begin(),
                               block.begin() + static_cast<std::ptrdiff_t>(frames));
            float* const added = out.samples.data() + from;
            for (std::size_t i = 0; i < frames; ++i) added[i] = std::isfinite(added[i]) ? added[i] : 0.0f;
        } else {
            for (std::size_t frame = 0; frame < frames; ++frame) {
                const float* values = block.data() + frame * channels;
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c) sum += std::isfinite(values[c]) ? values[c] : 0.0f;
                out.samples.push_back(sum * reciprocal);
            }
        }
        if (got < kBlockFrames) {
            if (sf_error(handle_->file) != SF_ERR_NO_ERROR)
                throw AudioPrepError::readFailed(sf_strerror(handle_->file));
            break;
        }
    }
    // Growth may have left room for up to as many samples again, and the take is
    // kept for the whole of an analysis.
    if (out.samples.capacity() - out.samples.size() > out.samples.size() / 8) out.samples.shrink_to_fit();
    return out;
}

MonoAudio readMonoFloat32(const std::filesystem::path& audioPath) {
    AudioFileReader reader(audioPath);
    if (reader.claimedSeconds() > kMaxAudioSeconds) {
        throw AudioPrepError::readFailed(tooLongMessage(kMaxAudioSeconds));
    }
    return reader.readMono(kMaxAudioSeconds);
}

}  // namespace tarvello::engine::AudioPrep
