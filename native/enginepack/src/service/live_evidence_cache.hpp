#pragma once
// Per stream session, the phoneme evidence of the previous live chunk, so the
// next chunk can put those frames in front of its own and score the word that
// straddles the cut on its whole sound. Holds at most one entry; not locked
// (one stream session analyses one chunk at a time).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/recognizers.hpp"

namespace tarvello::engine {

struct LiveContext {
    std::string session;
    std::int64_t windowStart = 0;  // index in the whole script of the window's first word
    bool operator==(const LiveContext&) const = default;
};

// Both keys required; throws WireCodingError.
LiveContext liveContextFromJson(const nlohmann::json& json);
nlohmann::json toJson(const LiveContext& context);

class LiveEvidenceCache {
  public:
    struct Entry {
        PhonemeRecognizeResponse response;
        LiveContext context;
        std::string signature;
        std::int64_t offset = 0;    // ms into the take
        std::int64_t duration = 0;  // ms
        std::int64_t start = 0;     // first word of `expected` scored from this evidence
        std::vector<std::string> expected;
        std::vector<std::string> vocab;
    };

    struct Result {
        PhonemeRecognizeResponse response;
        std::int64_t offset = 0;
        std::int64_t duration = 0;
        std::int64_t start = 0;
        std::int64_t reusedFrames = 0;
        std::int64_t storedFrames = 0;
    };

    struct Boundary {
        std::int64_t word = 0;  // index in the whole script
        std::int64_t ms = 0;    // where the word starts in the take
    };

    LiveEvidenceCache() = default;

    const std::optional<Entry>& previous() const { return previous_; }
    void reset() { previous_.reset(); }

    // Always replaces the cached entry: with this chunk's evidence when it is
    // valid and not final, else with nothing.
    Result reconcile(const PhonemeRecognizeResponse& response, const LiveContext& context,
                     const std::string& signature, std::int64_t offset, std::int64_t duration,
                     std::int64_t start, const std::vector<std::string>& expected,
                     const std::vector<std::string>& vocab, std::int64_t blank, bool final);

    // Shrinks the entry to the tail from one of the last two word starts;
    // returns the frames kept (0 empties the cache).
    std::int64_t retainTail(const std::vector<Boundary>& boundaries, std::int64_t blank);

    static std::string decode(const std::vector<std::int32_t>& ids, const std::vector<std::string>& vocab,
                              std::int64_t blank);

  private:
    std::optional<Entry> previous_;
};

}  // namespace tarvello::engine
