#pragma once
// The unscaled complex discrete Fourier transform of any length.
#include <vector>

namespace tarvello::engine::AudioPrep {

// Replaces real/imaginary (equal lengths n) by their DFT, forward
// X[k] = sum_j x[j] e^(-2 pi i jk/n) or inverse (e^+...), with no scaling.
// Powers of two go straight to FFTW; other lengths through Bluestein's chirp-z.
// Returns false, leaving both lists unchanged, when no transform could be set
// up: callers must then not read the lists as a spectrum.
// Throws std::invalid_argument when the lengths differ.
[[nodiscard]] bool complexDft(std::vector<double>& real, std::vector<double>& imaginary, bool inverse);

}  // namespace tarvello::engine::AudioPrep
