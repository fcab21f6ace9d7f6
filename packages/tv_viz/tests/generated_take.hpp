/*
 * Builds a random but repeatable phoneme source in two passes that share one random generator. The
 * first pass moves a time cursor through the take and lays down segments, with start and end
 * stored as fractions of the whole take. The second walks the frames and reads those segments to
 * decide where there is sound, so it must run after they are complete. All random values come from
 * one sequence, so an extra draw anywhere shifts everything after it.
 */
#pragma once

// A generated take for the gallery and the benchmarks: a phoneme every 60–110 ms
// with words, pauses, near misses and wrong phonemes, an envelope and a pitch track
// at 100 frames a second. The same seed always gives the same take.

#include "tv_viz/viz/waveform_source.hpp"

#include <QStringList>

#include <cmath>
#include <memory>
#include <random>

namespace tarvello::viz::testing {

inline std::shared_ptr<PhonemesSource> generatedTake(double seconds, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const QStringList words{"the",    "quick",    "brown",   "fox",     "jumps",  "over",  "a",
                            "lazy",   "dog",      "while",   "reading", "her",    "notes", "aloud",
                            "slowly", "thinking", "through", "every",   "single", "sound"};
    const QStringList phones{"ð", "ə",  "k", "w", "ɪ",  "b", "ɹ", "aʊ", "n", "f", "ɒ", "s", "dʒ", "ʌ", "m",
                             "p", "əʊ", "v", "l", "eɪ", "z", "i", "d",  "ɡ", "θ", "ʃ", "t", "æ",  "h", "ŋ"};
    std::vector<PhoSeg> segs;
    double t = 0.25;
    int wordIndex = 0;
    while (t < seconds - 0.5) {
        if (unit(rng) < 0.12) t += 0.2 + unit(rng) * 0.5;  // a pause between words
        const int n = 2 + static_cast<int>(unit(rng) * 5);
        for (int i = 0; i < n && t < seconds - 0.3; ++i) {
            const double len = 0.06 + unit(rng) * 0.05;
            PhoSeg s;
            s.label = phones[static_cast<int>(unit(rng) * phones.size()) % phones.size()];
            s.start = t / seconds;
            s.end = (t + len) / seconds;
            // One draw picks the kind: about 78% ok, 12% near, 7% off and 3% muted.
            const double r = unit(rng);
            s.kind = r < 0.78   ? PhoSegKind::ok
                     : r < 0.9  ? PhoSegKind::near
                     : r < 0.97 ? PhoSegKind::off
                                : PhoSegKind::muted;
            // A step of 3 in a list of 30 can never land on the label itself; "h" at index 28
            // wraps to (28 + 3) % 30 = 1, "ə".
            if (s.kind == PhoSegKind::off) s.expected = phones[(phones.indexOf(s.label) + 3) % phones.size()];
            if (i == 0) {
                s.wordStart = true;
                s.word = words[wordIndex++ % words.size()];
            }
            segs.push_back(std::move(s));
            t += len;
        }
    }
    const auto frames = static_cast<std::size_t>(seconds * 100);
    std::vector<double> env(frames, 0.0);
    std::vector<std::optional<double>> pitch(frames);
    // k only moves forward, which works because the segments are in time order and f grows; one
    // sweep serves all frames.
    std::size_t k = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(frames - 1);
        while (k < segs.size() && segs[k].end < f) ++k;
        const bool voiced = k < segs.size() && segs[k].start <= f;
        if (voiced) {
            env[i] = std::clamp(
                0.35 + 0.5 * unit(rng) * std::sin(f * 900) * std::sin(f * 900) + 0.1 * unit(rng), 0.0, 1.0);
            if (!segs[k].label.startsWith(QStringLiteral("s")) && segs[k].label != QStringLiteral("ʃ")) {
                // f * seconds is about the time in seconds, so the melody keeps its pace whatever
                // the length of the take, and it stays within ±5.5.
                pitch[i] = 4 * std::sin(f * seconds * 0.9) + 1.5 * std::sin(f * seconds * 4.1);
            }
        } else {
            env[i] = 0.02 * unit(rng);
        }
    }
    return std::make_shared<PhonemesSource>(std::move(segs), Micros{static_cast<std::int64_t>(seconds * 1e6)},
                                            std::move(env), std::move(pitch));
}

}  // namespace tarvello::viz::testing
