#pragma once
// Mono float samples at the device's rate to 16-bit little-endian mono PCM at
// the requested rate (libsoxr). One resampler lives for a whole capture, so its
// filter state carries from one chunk to the next.
#include <QByteArray>
#include <memory>

struct soxr;

namespace tarvello::host {

class PcmResampler {
  public:
    // Null when the rates are not positive or the resampler cannot be made.
    static std::unique_ptr<PcmResampler> create(double inputRate, double outputRate);
    ~PcmResampler();
    PcmResampler(const PcmResampler&) = delete;
    PcmResampler& operator=(const PcmResampler&) = delete;

    // The bytes the resampler gives for these samples; may be empty while its
    // filter fills. Empty too for no samples or a resampler failure.
    QByteArray convert(const float* samples, std::size_t frames);
    // The end of the input: what the filter still holds back. The resampler takes no input after it.
    QByteArray flush();

  private:
    PcmResampler(soxr* s, double ratio) : soxr_(s), ratio_(ratio) {}
    soxr* soxr_;
    double ratio_;
};

}  // namespace tarvello::host
