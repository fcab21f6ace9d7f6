#pragma once

// The phoneme classes of the stylised waves and the synthetic amplitude each class
// gets where a take has no measured envelope. Pure functions: the same inputs always
// give the same amplitude.

#include <QList>
#include <QString>

namespace tarvello::viz {

enum class PhonemeWaveClass { vowel, fricative, stop, nasal, liquid, silence };

// By the label's first code point; an empty label, "·" and "—" are silence, anything
// not listed (diphthongs, vowels with diacritics) a vowel.
PhonemeWaveClass classifyPhonemeForWave(const QString& label);

// Amplitude 0.02..1 at `position` (0..1) within a phoneme of `cls`; `seed` makes each
// symbol wobble in its own repeatable way.
double syntheticPhonemeAmplitude(PhonemeWaveClass cls, double position, double seed);

// The seed of a label: its first UTF-16 code unit, a blank's for an empty label.
inline double phonemeSeed(const QString& label) {
    return label.isEmpty() ? 32.0 : static_cast<double>(label.at(0).unicode());
}

}  // namespace tarvello::viz
