#include "host/audio/pcm_resampler.hpp"

#include <soxr.h>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace tarvello::host {

namespace {

QByteArray pcmBytes(const std::vector<qint16>& samples) {
    QByteArray bytes(static_cast<qsizetype>(samples.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + i * 2);
    return bytes;
}

}  // namespace

std::unique_ptr<PcmResampler> PcmResampler::create(double inputRate, double outputRate) {
    if (!(inputRate > 0) || !(outputRate > 0) || !std::isfinite(inputRate) || !std::isfinite(outputRate))
        return nullptr;
    soxr_error_t error = nullptr;
    // No dither: silence stays exactly silent for the App's speech detection.
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t s = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
    if (error || !s) {
        if (s) soxr_delete(s);
        return nullptr;
    }
    return std::unique_ptr<PcmResampler>(new PcmResampler(s, outputRate / inputRate));
}

PcmResampler::~PcmResampler() {
    soxr_delete(soxr_);
}

QByteArray PcmResampler::convert(const float* samples, std::size_t frames) {
    if (frames == 0) return {};
    const auto capacity = static_cast<std::size_t>(std::ceil(double(frames) * ratio_)) + 16;
    std::vector<qint16> out;
    std::vector<qint16> block(capacity);
    std::size_t consumed = 0;
    // The filter may hold back output; go on while input is left or the block came back full.
    for (int rounds = 0; rounds < 64; ++rounds) {
        std::size_t used = 0;
        std::size_t made = 0;
        if (soxr_process(soxr_, samples + consumed, frames - consumed, &used, block.data(), capacity, &made))
            return {};
        consumed += used;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(made));
        if (consumed >= frames && made < capacity) break;
    }
    return pcmBytes(out);
}

QByteArray PcmResampler::flush() {
    std::vector<qint16> out;
    std::vector<qint16> block(1024);
    for (int rounds = 0; rounds < 64; ++rounds) {
        std::size_t made = 0;
        if (soxr_process(soxr_, nullptr, 0, nullptr, block.data(), block.size(), &made)) break;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(made));
        if (made < block.size()) break;
    }
    return pcmBytes(out);
}

}  // namespace tarvello::host
