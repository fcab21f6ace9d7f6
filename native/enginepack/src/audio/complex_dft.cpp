#include "audio/complex_dft.hpp"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "audio/fft_plan.hpp"

namespace tarvello::engine::AudioPrep {
namespace {

bool isPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t m = 1;
    while (m < n) m <<= 1;
    return m;
}

bool powerOfTwoDft(std::vector<double>& real, std::vector<double>& imaginary, bool inverse) {
    const std::size_t n = real.size();
    auto buffer = fft::Buffer::create(n);
    if (!buffer) return false;
    auto plan = fft::Plan::create(*buffer, inverse);
    if (!plan) return false;
    for (std::size_t i = 0; i < n; ++i) (*buffer)[i] = {real[i], imaginary[i]};
    plan->execute(*buffer);
    for (std::size_t i = 0; i < n; ++i) {
        real[i] = (*buffer)[i].real();
        imaginary[i] = (*buffer)[i].imag();
    }
    return true;
}

// The chirp angle reduces k^2 modulo 2n in whole numbers first, so large k keep
// their precision.
std::complex<double> chirp(std::size_t k, std::size_t n, double sign) {
    const std::uint64_t twoN = 2 * static_cast<std::uint64_t>(n);
    const std::uint64_t kk = static_cast<std::uint64_t>(k) % twoN;
    const std::uint64_t reduced =
        static_cast<std::uint64_t>((static_cast<unsigned __int128>(kk) * kk) % twoN);
    const double theta = sign * std::numbers::pi * static_cast<double>(reduced) / static_cast<double>(n);
    return {std::cos(theta), std::sin(theta)};
}

bool chirpZDft(std::vector<double>& real, std::vector<double>& imaginary, bool inverse) {
    const std::size_t n = real.size();
    const double sign = inverse ? 1.0 : -1.0;
    const std::size_t m = nextPowerOfTwo(2 * n - 1);
    auto a = fft::Buffer::create(m);
    auto b = fft::Buffer::create(m);
    if (!a || !b) return false;
    auto forward = fft::Plan::create(*a, false);
    auto backward = fft::Plan::create(*a, true);
    if (!forward || !backward) return false;

    std::vector<std::complex<double>> w(n);
    for (std::size_t k = 0; k < n; ++k) w[k] = chirp(k, n, sign);
    (*b)[0] = 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        (*a)[k] = std::complex<double>(real[k], imaginary[k]) * w[k];
        if (k > 0) {
            (*b)[k] = std::conj(w[k]);
            (*b)[m - k] = std::conj(w[k]);
        }
    }
    forward->execute(*a);
    forward->execute(*b);
    for (std::size_t k = 0; k < m; ++k) (*a)[k] *= (*b)[k];
    backward->execute(*a);

    const double scale = 1.0 / static_cast<double>(m);
    for (std::size_t k = 0; k < n; ++k) {
        const std::complex<double> x = scale * (*a)[k] * w[k];
        real[k] = x.real();
        imaginary[k] = x.imag();
    }
    return true;
}

}  // namespace

bool complexDft(std::vector<double>& real, std::vector<double>& imaginary, bool inverse) {
    if (real.size() != imaginary.size()) {
        throw std::invalid_argument("complexDft: real and imaginary parts differ in length");
    }
    const std::size_t n = real.size();
    if (n < 2) return true;
    // A power of two that FFTW refuses still has the chirp-z route.
    if (isPowerOfTwo(n) && powerOfTwoDft(real, imaginary, inverse)) return true;
    return chirpZDft(real, imaginary, inverse);
}

}  // namespace tarvello::engine::AudioPrep
