#include "service/front_end.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>

#include "common/huge_pages.hpp"
#include "phonetics/espeak.hpp"
#include "phonetics/unicode_text.hpp"
#include "service/analysis_helpers.hpp"
#include "service/sidecar_error.hpp"

namespace tarvello::engine {

namespace {

constexpr std::size_t quietSearchMax = 16000;  // 1 s at 16 kHz
constexpr std::size_t quietWindow = 320;       // 20 ms
constexpr std::size_t quietCutInto = 160;
constexpr double quietRatio = 0.5;

// The prepared samples' pages, given back to the system (they read as zeros after) once
// both readers, the contours and the recogniser, have passed them: on a long take the
// scores grow while the samples are still read, and a slower recogniser than the
// contours would otherwise hold both whole at its last piece.
// Samples of less than a megabyte (a stream's chunk) are left alone: the allocator keeps
// such a buffer for the next, which would only fault the pages back in.
class PagesBehindReaders {
  public:
    enum Reader { contours, recogniser };
    explicit PagesBehindReaders(std::vector<float>& samples)
        : samples_(samples.data()),
          count_(samples.size()),
          worthIt_(samples.size() * sizeof(float) >= (std::size_t{1} << 20)) {}

    void passed(Reader reader, std::size_t index) {
        if (!worthIt_) return;
        const std::lock_guard guard(lock_);
        std::size_t& at = passed_[reader];
        at = std::max(at, std::min(index, count_));
        const std::size_t behind = std::min(passed_[contours], passed_[recogniser]);
        if (behind <= given_) return;
        giveBack(given_, behind);
        given_ = behind;
    }

  private:
    // The whole pages inside [from, to) of the samples; a part page stays.
    void giveBack(std::size_t from, std::size_t to) const {
        static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto first = reinterpret_cast<std::uintptr_t>(samples_ + from);
        const auto end = reinterpret_cast<std::uintptr_t>(samples_ + to);
        const std::uintptr_t a = (first + page - 1) / page * page, b = end / page * page;
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
    }

    float* samples_;
    std::size_t count_;
    bool worthIt_;
    std::mutex lock_;
    std::size_t passed_[2] = {0, 0};
    std::size_t given_ = 0;
};

struct AsrBranch {
    Transcription transcription;
    double finishedAt = 0;
};

struct PhonemeBranch {
    AudioPrep::PreparedAudio prepared;
    std::future<TakeContours> contours;  // reads `prepared`: after it, so it ends first
    PhonemeRecognizeResponse response;
    std::optional<PhonemeReadyPayload> ready;
    double finishedAt = 0;
};

double meanAbs(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += std::fabs(static_cast<double>(samples[i]));
    return sum / static_cast<double>(to - from);
}

// The same mean summed in eight lanes rather than one chain of additions. Its terms are
// never negative, so it and the sum in order each lie within (to - from) * 2^-53 of the
// exact sum, relatively: where that could decide a cut, the cut reads meanAbs.
double meanAbsInLanes(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    constexpr std::size_t lanes = 8;
    std::array<double, lanes> sums{};
    std::size_t i = from;
    for (; i + lanes <= to; i += lanes)
        for (std::size_t k = 0; k < lanes; ++k) sums[k] += std::fabs(static_cast<double>(samples[i + k]));
    double sum = 0;
    for (; i < to; ++i) sum += std::fabs(static_cast<double>(samples[i]));
    for (const double lane : sums) sum += lane;
    return sum / static_cast<double>(to - from);
}

// The quiet point to cut [s, end) at, or `end` when no window is quiet enough.
std::size_t quietCut(const std::vector<float>& samples, std::size_t s, std::size_t end) {
    const std::size_t length = end - s;
    const std::size_t width = std::min(length / 2, quietSearchMax);
    const std::size_t a = end - width;
    if (a + quietWindow > end) return end;
    // A mean of no finite number is summed in order, as every doubtful one below; one of 0 is
    // 0 both ways (every sample silent).
    double mean = meanAbsInLanes(samples, s, end);
    if (!std::isfinite(mean)) mean = meanAbs(samples, s, end);
    if (!(mean > 0)) return end;
    double lowest = 0;
    std::size_t candidate = end;
    for (std::size_t w = a; w + quietWindow <= end; w += quietWindow) {
        const double level = meanAbs(samples, w, w + quietWindow);
        if (candidate == end || level <= lowest) {  // a later equal window wins
            lowest = level;
            candidate = w + quietCutInto;
        }
    }
    // The two means are within 2 * length * 2^-53 of each other, relatively: twice that
    // apart from the bar, the lanes' answer is the answer in order.
    const double doubt = (4.0 * static_cast<double>(length) + 16.0) * 0x1p-53;
    if (std::fabs(lowest - quietRatio * mean) <= doubt * mean) mean = meanAbs(samples, s, end);
    return lowest <= quietRatio * mean ? candidate : end;
}

}  // namespace

double RecognitionFrontEnd::uptime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::vector<std::pair<std::size_t, std::size_t>> RecognitionFrontEnd::phonemeChunkCuts(
    const std::vector<float>& samples, std::size_t maxChunkSamples) {
    const std::size_t n = samples.size();
    const std::size_t m = std::max<std::size_t>(maxChunkSamples, 1);
    if (n <= m) return {{0, n}};
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    std::size_t s = 0, e = m;
    for (;;) {
        std::size_t end = std::min(n, e);
        if (e < n) end = quietCut(samples, s, end);
        // A last piece shorter than the recogniser accepts would fail the whole
        // take: move this cut back so the rest is long enough.
        if (end < n && n - end < minPhonemeChunkSamples && n - minPhonemeChunkSamples > s)
            end = n - minPhonemeChunkSamples;
        cuts.emplace_back(s, end);
        if (end >= n) break;
        s = end;
        e = end + m;
    }
    return cuts;
}

PhonemeRecognizeResponse RecognitionFrontEnd::chunkedRecognize(const std::vector<float>& samples,
                                                               std::size_t maxChunkSamples,
                                                               const Recognize& recognize,
                                                               const ReadNoMoreBefore& readNoMoreBefore) {
    if (samples.size() <= maxChunkSamples) {
        auto whole = recognize(samples);
        if (readNoMoreBefore) readNoMoreBefore(samples.size());
        return whole;
    }
    PhonemeRecognizeResponse result;
    std::vector<float> values;
    std::vector<std::string> ipas;
    std::int64_t frames = 0;
    std::int64_t vocabSize = 0;
    bool first = true;
    const auto cuts = phonemeChunkCuts(samples, maxChunkSamples);
    // One buffer for every piece: freed, a 5 s piece (320 KB) goes back to the system, so a
    // buffer of its own each time would be mapped afresh, its pages faulted in anew.
    std::vector<float> piece;
    for (const auto& [from, to] : cuts) {
        piece.assign(samples.begin() + static_cast<std::ptrdiff_t>(from),
                     samples.begin() + static_cast<std::ptrdiff_t>(to));
        if (readNoMoreBefore) readNoMoreBefore(to);
        PhonemeRecognizeResponse part = recognize(piece);
        if (first) {
            vocabSize = part.logits.vocabSize();
            result.frameRate = part.frameRate;
            first = false;
            // Room for the whole take at the first piece's rate, so the scores (tens of MB on a
            // long take) are not copied as they grow.
            const double perSample = static_cast<double>(part.logits.frameCount()) /
                                     static_cast<double>(std::max<std::size_t>(to - from, 1));
            const auto expected =
                static_cast<std::size_t>(perSample * static_cast<double>(samples.size())) + cuts.size() + 1;
            values.reserve(std::min(expected, samples.size() / 80 + cuts.size() + 1) *
                           static_cast<std::size_t>(std::max<std::int64_t>(vocabSize, 0)));
            common::preferHugePages(values.data(), values.capacity() * sizeof(float));
        } else if (part.logits.vocabSize() != vocabSize) {
            throw SidecarError::phonemeFailed(
                "chunk vocabSize drift: chunk=" + std::to_string(part.logits.vocabSize()) +
                " first=" + std::to_string(vocabSize));
        }
        values.insert(values.end(), part.logits.values().begin(), part.logits.values().end());
        result.predictedIds.insert(result.predictedIds.end(), part.predictedIds.begin(),
                                   part.predictedIds.end());
        frames += part.logits.frameCount();
        if (!part.ipa.empty()) ipas.push_back(std::move(part.ipa));
        result.raw = std::move(part.raw);
    }
    for (std::size_t i = 0; i < ipas.size(); ++i) result.ipa += (i ? " " : "") + ipas[i];
    result.logits = LogitsBuffer(frames, vocabSize, std::move(values));
    return result;
}

AnalyzeFrontEndBranches RecognitionFrontEnd::runFrontEndBranches(
    const std::filesystem::path& audioPath, const std::string& languageCode,
    const std::optional<std::string>& targetText, const std::optional<std::vector<std::string>>& targetWords,
    std::size_t maxPhonemeChunkSamples, const Clock& clock, const Transcribe& transcribe,
    const Prepare& prepare, const Recognize& recognize, const ReadyPayload& readyPayload,
    const ExpectedIpas& expectedIpas, const StartContours& startContours) {
    auto speech = std::async(std::launch::async, [&] {
        AsrBranch branch;
        try {
            branch.transcription = transcribe(audioPath, languageCode);
        } catch (const std::exception& error) {
            throw SidecarError::asrFailed(error.what());
        }
        branch.finishedAt = clock();
        return branch;
    });
    auto phonemes = std::async(std::launch::async, [&] {
        PhonemeBranch branch;
        branch.prepared = prepare(audioPath);
        // Shared with the contours' future, which may outlive this branch's own frame.
        auto behind = std::make_shared<PagesBehindReaders>(branch.prepared.samples);
        if (startContours)
            branch.contours = startContours(branch.prepared, [behind](std::size_t index) {
                behind->passed(PagesBehindReaders::contours, index);
            });
        else
            behind->passed(PagesBehindReaders::contours, branch.prepared.samples.size());
        try {
            branch.response = chunkedRecognize(
                branch.prepared.samples, maxPhonemeChunkSamples, recognize,
                [&behind](std::size_t index) { behind->passed(PagesBehindReaders::recogniser, index); });
        } catch (const std::exception& error) {
            throw SidecarError::phonemeFailed(error.what());
        }
        branch.ready = readyPayload();
        branch.finishedAt = clock();
        return branch;
    });

    AsrBranch asr;
    try {
        asr = speech.get();
    } catch (...) {
        phonemes.wait();  // blocking work: it ends by itself, then its outcome is dropped
        throw;
    }

    AnalyzeFrontEndBranches out;
    const std::string trimmed = targetText ? unicode::trimWhiteSpace(*targetText) : std::string();
    if (!trimmed.empty()) {
        out.expectedText = trimmed;
        out.usedTargetText = true;
    } else {
        out.expectedText = asr.transcription.text;
    }
    out.expectedWords = targetWords ? *targetWords : Espeak::wordSplit(out.expectedText);
    std::vector<std::string> ipas;
    try {
        ipas = expectedIpas(out.expectedText, languageCode);
    } catch (...) {
        phonemes.wait();
        throw;
    }
    out.expectedWordIpas = AnalysisHelpers::padToWords(std::move(ipas), out.expectedWords.size());
    out.ipaFinishedAt = clock();

    PhonemeBranch phoneme = phonemes.get();
    out.transcription = std::move(asr.transcription);
    out.prepared = std::move(phoneme.prepared);
    out.contours = std::move(phoneme.contours);
    out.phonemeResp = std::move(phoneme.response);
    out.ready = std::move(phoneme.ready);
    out.asrFinishedAt = asr.finishedAt;
    out.phonemeFinishedAt = phoneme.finishedAt;
    out.dependenciesReadyAt = clock();
    return out;
}

}  // namespace tarvello::engine
