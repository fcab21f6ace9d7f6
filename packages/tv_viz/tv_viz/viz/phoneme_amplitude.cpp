/*
 * Sorts a phoneme label into a wave class, then turns that class, a position and a seed into a
 * repeatable amplitude. Both functions keep no state, so a repaint gives the same wave again.
 */
#include "tv_viz/viz/phoneme_amplitude.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvello::viz {

PhonemeWaveClass classifyPhonemeForWave(const QString& label) {
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty() || label == QStringLiteral("·") || label == QStringLiteral("—")) {
        return PhonemeWaveClass::silence;
    }
    // toUcs4 joins surrogate pairs, so a symbol is compared as a whole code point. The rest of the
    // label does not count: "tʃ" is a stop because of its t.
    const char32_t first = label.toUcs4().value(0);
    const auto in = [first](std::u32string_view set) { return set.find(first) != std::u32string_view::npos; };
    if (in(U"θðʃʒszfvhxɣʁɕʂ")) return PhonemeWaveClass::fricative;
    if (in(U"tdkgpbqʔ")) return PhonemeWaveClass::stop;
    if (in(U"mnŋɲ")) return PhonemeWaveClass::nasal;
    if (in(U"lɫɹrɾwj")) return PhonemeWaveClass::liquid;
    return PhonemeWaveClass::vowel;
}

double syntheticPhonemeAmplitude(PhonemeWaveClass cls, double position, double seed) {
    const double u = std::clamp(position, 0.0, 1.0);
    const double env = std::sin(std::numbers::pi * u);
    const double a = 0.45 * std::sin(47 * u + 11 * seed);
    const double b = 0.55 * std::sin(19 * u + 3.3 * seed);
    const double c = 0.25 * std::cos(91 * u + 7 * seed);
    double v = 0;
    switch (cls) {
        case PhonemeWaveClass::fricative:
            v = std::abs(0.4 * a + 0.7 * b + c) * 0.55 * (0.6 * env + 0.4) + 0.35;
            break;
        case PhonemeWaveClass::stop:
            // Three stretches: at position 0.1 the falling start gives 0.15 * 3.4 = 0.51, from
            // 0.25 to 0.55 the value is a flat 0.05, and after that a wobble of at most 0.22.
            v = u < 0.25 ? (0.25 - u) * 0.85 * 4 : u > 0.55 ? std::abs(b) * 0.4 : 0.05;
            break;
        case PhonemeWaveClass::vowel:
            v = std::abs(a + b) * 0.55 * env + 0.45;
            break;
        case PhonemeWaveClass::nasal:
            v = std::abs(b) * 0.32 * env + 0.32;
            break;
        case PhonemeWaveClass::silence:
            v = std::abs(c) * 0.04 + 0.04;
            break;
        case PhonemeWaveClass::liquid:
            v = std::abs(a + b + c) * env;
            break;
    }
    // The lower bound catches a liquid's two ends, where env is 0.
    return std::clamp(v, 0.02, 1.0);
}

}  // namespace tarvello::viz
