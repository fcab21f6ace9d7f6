#include <string>

#include "wire/recognition_records.hpp"

namespace tarvello::engine {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw LogitsBufferError("logits: " + message);
}

}  // namespace

LogitsBuffer::LogitsBuffer(std::int64_t frameCount, std::int64_t vocabSize, std::vector<float> values)
    : frameCount_(frameCount), vocabSize_(vocabSize), values_(std::move(values)) {
    if (frameCount < 0 || vocabSize < 0)
        fail("negative shape " + std::to_string(frameCount) + " x " + std::to_string(vocabSize));
    std::int64_t expected = 0;
    if (__builtin_mul_overflow(frameCount, vocabSize, &expected))
        fail("shape " + std::to_string(frameCount) + " x " + std::to_string(vocabSize) + " overflows");
    if (static_cast<std::uint64_t>(expected) != values_.size())
        fail(std::to_string(values_.size()) + " values for " + std::to_string(frameCount) + " frames x " +
             std::to_string(vocabSize) + " entries");
}

LogitsBuffer LogitsBuffer::fromReply(std::int64_t frameCount, std::int64_t vocabSize,
                                     std::vector<float> values, std::int64_t blankId,
                                     std::span<const std::int32_t> predictedIds) {
    LogitsBuffer buffer(frameCount, vocabSize, std::move(values));
    if (vocabSize < 1) fail("empty vocabulary");
    if (blankId < 0 || blankId >= vocabSize)
        fail("blank id " + std::to_string(blankId) + " outside the vocabulary of " +
             std::to_string(vocabSize));
    for (std::size_t i = 0; i < predictedIds.size(); ++i)
        if (predictedIds[i] < 0 || predictedIds[i] >= vocabSize)
            fail("predicted id " + std::to_string(predictedIds[i]) + " of frame " + std::to_string(i) +
                 " outside the vocabulary of " + std::to_string(vocabSize));
    return buffer;
}

void LogitsBuffer::setValues(std::vector<float> values) {
    if (values.size() != values_.size())
        fail("replacement of " + std::to_string(values.size()) + " values for " +
             std::to_string(values_.size()));
    values_ = std::move(values);
}

std::span<const float> LogitsBuffer::frame(std::int64_t t) const {
    if (t < 0 || t >= frameCount_)
        throw std::out_of_range("logits: frame " + std::to_string(t) + " of " + std::to_string(frameCount_));
    return std::span<const float>(values_).subspan(static_cast<std::size_t>(t * vocabSize_),
                                                   static_cast<std::size_t>(vocabSize_));
}

}  // namespace tarvello::engine
