#include "service/live_evidence_cache.hpp"

#include "common/vocab_tokens.hpp"

#include <cmath>

#include "phonetics/phonemization_rules.hpp"
#include "wire/wire_coding_error.hpp"

namespace tarvello::engine {

namespace {

bool isValid(const PhonemeRecognizeResponse& response, const LiveContext& context, std::int64_t offset,
             std::int64_t duration, std::int64_t start, const std::vector<std::string>& expected,
             const std::vector<std::string>& vocab) {
    const auto frames = response.logits.frameCount();
    return !context.session.empty() && context.windowStart >= 0 && context.windowStart <= 1'000'000 &&
           offset >= 0 && offset <= 86'400'000 && duration >= 1 && duration <= 3'600 && frames >= 1 &&
           frames <= 256 && response.logits.vocabSize() <= 512 &&
           response.logits.vocabSize() == static_cast<std::int64_t>(vocab.size()) &&
           static_cast<std::int64_t>(response.predictedIds.size()) == frames &&
           std::isfinite(response.frameRate) && response.frameRate > 0 && start >= 0 &&
           start <= static_cast<std::int64_t>(expected.size());
}

PhonemeRecognizeResponse responseOf(std::vector<std::int32_t> ids, std::vector<float> values,
                                    std::size_t vocabSize, double frameRate, JsonObject raw,
                                    const std::vector<std::string>& vocab, std::int64_t blank) {
    PhonemeRecognizeResponse response;
    response.ipa = LiveEvidenceCache::decode(ids, vocab, blank);
    response.logits = LogitsBuffer(static_cast<std::int64_t>(ids.size()),
                                   static_cast<std::int64_t>(vocabSize), std::move(values));
    response.predictedIds = std::move(ids);
    response.frameRate = frameRate;
    response.raw = std::move(raw);
    return response;
}

}  // namespace

LiveContext liveContextFromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw WireCodingError(WireCodingError::Kind::wrongType, "expected an object");
    auto session = json.find("session");
    if (session == json.end())
        throw WireCodingError(WireCodingError::Kind::missingKey, "session", {"session"});
    if (!session->is_string())
        throw WireCodingError(WireCodingError::Kind::wrongType, "expected a string", {"session"});
    auto window = json.find("window_start");
    if (window == json.end())
        throw WireCodingError(WireCodingError::Kind::missingKey, "window_start", {"window_start"});
    if (!window->is_number_integer())
        throw WireCodingError(WireCodingError::Kind::wrongType, "expected an integer", {"window_start"});
    return {session->get<std::string>(), window->get<std::int64_t>()};
}

nlohmann::json toJson(const LiveContext& context) {
    return {{"session", context.session}, {"window_start", context.windowStart}};
}

LiveEvidenceCache::Result LiveEvidenceCache::reconcile(
    const PhonemeRecognizeResponse& response, const LiveContext& context, const std::string& signature,
    std::int64_t offset, std::int64_t duration, std::int64_t start, const std::vector<std::string>& expected,
    const std::vector<std::string>& vocab, std::int64_t blank, bool final) {
    std::optional<Entry> p = std::move(previous_);
    previous_.reset();
    const bool valid = isValid(response, context, offset, duration, start, expected, vocab);

    Result result{response, offset, duration, start, 0, 0};
    if (valid && !final) {
        previous_ = Entry{response, context, signature, offset, duration, start, expected, vocab};
        result.storedFrames = response.logits.frameCount();
    }
    if (!valid || !p) return result;

    const std::int64_t overlap = p->offset + p->duration - offset;
    const std::int64_t shifted = p->start + p->context.windowStart - context.windowStart;
    bool reuse = p->context.session == context.session && p->signature == signature && p->vocab == vocab &&
                 std::abs(p->response.frameRate - response.frameRate) <= 2.0 && p->offset < offset &&
                 overlap >= 0 && overlap <= 300 && shifted >= 0 && shifted <= start &&
                 shifted < static_cast<std::int64_t>(expected.size());
    for (std::int64_t i = p->start; reuse && i < static_cast<std::int64_t>(p->expected.size()); ++i) {
        const std::int64_t n = p->context.windowStart + i - context.windowStart;
        if (n < 0 || n >= static_cast<std::int64_t>(expected.size())) continue;
        reuse = removeStressMarks(p->expected[static_cast<std::size_t>(i)]) ==
                removeStressMarks(expected[static_cast<std::size_t>(n)]);
    }
    if (!reuse) return result;

    const std::int64_t d = offset - p->offset;
    const std::int64_t previousFrames = p->response.logits.frameCount();
    const std::int64_t keep = std::min(previousFrames, (d * previousFrames + p->duration / 2) / p->duration);
    if (keep < 1) return result;

    const std::size_t vocabSize = vocab.size();
    std::vector<std::int32_t> ids(p->response.predictedIds.begin(), p->response.predictedIds.begin() + keep);
    ids.insert(ids.end(), response.predictedIds.begin(), response.predictedIds.end());
    const auto& previousValues = p->response.logits.values();
    std::vector<float> values(previousValues.begin(),
                              previousValues.begin() + static_cast<std::ptrdiff_t>(keep * vocabSize));
    values.insert(values.end(), response.logits.values().begin(), response.logits.values().end());
    const double rate = static_cast<double>(ids.size()) * 1000.0 / static_cast<double>(duration + d);
    result.response =
        responseOf(std::move(ids), std::move(values), vocabSize, rate, response.raw, vocab, blank);
    result.offset = p->offset;
    result.duration = duration + d;
    result.start = shifted;
    result.reusedFrames = keep;
    return result;
}

std::int64_t LiveEvidenceCache::retainTail(const std::vector<Boundary>& boundaries, std::int64_t blank) {
    if (!previous_) return 0;
    Entry& cached = *previous_;
    const std::int64_t end = cached.offset + cached.duration;
    const std::size_t first = boundaries.size() >= 2 ? boundaries.size() - 2 : 0;
    for (std::size_t b = first; b < boundaries.size(); ++b) {
        const Boundary& boundary = boundaries[b];
        if (boundary.ms < cached.offset || boundary.ms >= end || end - boundary.ms > 1200 ||
            boundary.word < cached.context.windowStart + cached.start)
            continue;
        const std::int64_t frames = cached.response.logits.frameCount();
        const std::int64_t drop = std::min(
            frames, ((boundary.ms - cached.offset) * frames + cached.duration / 2) / cached.duration);
        if (drop >= frames) {
            previous_.reset();
            return 0;
        }
        const std::size_t vocabSize = cached.vocab.size();
        std::vector<std::int32_t> ids(cached.response.predictedIds.begin() + drop,
                                      cached.response.predictedIds.end());
        const auto& values = cached.response.logits.values();
        std::vector<float> tail(values.begin() + static_cast<std::ptrdiff_t>(drop * vocabSize), values.end());
        const auto kept = static_cast<std::int64_t>(ids.size());
        const double rate = static_cast<double>(kept) * 1000.0 / static_cast<double>(end - boundary.ms);
        Entry next{responseOf(std::move(ids), std::move(tail), vocabSize, rate, {}, cached.vocab, blank),
                   cached.context,
                   cached.signature,
                   boundary.ms,
                   end - boundary.ms,
                   boundary.word - cached.context.windowStart,
                   cached.expected,
                   cached.vocab};
        previous_ = std::move(next);
        return kept;
    }
    previous_.reset();
    return 0;
}

std::string LiveEvidenceCache::decode(const std::vector<std::int32_t>& ids,
                                      const std::vector<std::string>& vocab, std::int64_t blank) {
    std::string out;
    std::int64_t previous = -1;
    for (std::int32_t id : ids) {
        // The word delimiter and the vocabulary's markers ("</s>", "<unk>") are no sounds.
        if (id != previous && id >= 0 && id != blank && id < static_cast<std::int64_t>(vocab.size()) &&
            vocab[static_cast<std::size_t>(id)] != "|" &&
            !common::isSpecialToken(vocab[static_cast<std::size_t>(id)])) {
            if (!out.empty()) out += ' ';
            out += vocab[static_cast<std::size_t>(id)];
        }
        previous = id;
    }
    // Tokens themselves may carry spaces at their ends.
    const auto b = out.find_first_not_of(" \t\n\r");
    if (b == std::string::npos) return {};
    return out.substr(b, out.find_last_not_of(" \t\n\r") - b + 1);
}

}  // namespace tarvello::engine
