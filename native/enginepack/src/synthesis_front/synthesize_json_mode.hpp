#pragma once
// engined --synthesize-json: one SynthesizeRequest on stdin, one reply on
// stdout. The front end passes the text it read and prints what comes back.
#include <functional>
#include <optional>
#include <string>

#include "synthesis_front/synthesizer.hpp"
#include "wire/review_timeline.hpp"

namespace tarvello::engine::SynthesizeJsonMode {

struct Flags {
    bool audit = false;  // --audit: the request's audit style applies
    bool allowExperimentalAccentRoutes = false;
};

struct Outcome {
    int status = 0;
    std::string stdoutText;  // the reply and "\n" when status is 0
    std::string stderrText;
};

// Forced alignment of the reference WAV against its text, as a reference
// timeline; none when the analysis gives none (it reports its own failures).
using Aligner = std::function<std::optional<ReviewTimeline>(
    const std::string& wavPath, const std::string& text, const std::string& languageCode)>;

// Without an aligner, aligned requests get the estimate. Without a synthesizer,
// the engine's own with its default cache folder.
Outcome run(const std::string& stdinText, const Flags& flags, const Aligner& aligner = nullptr,
            const std::optional<Synthesizer>& synthesizer = std::nullopt);

}  // namespace tarvello::engine::SynthesizeJsonMode
