#pragma once
// A model configuration with the given word pad for the scope of a test: the playback window of
// a coached word is its bounds widened by it.

#include "engine/client/model_pack_environment.hpp"

namespace tarvello::app::testing_support {

class WordClipPadConfig {
  public:
    explicit WordClipPadConfig(int padMs = 0) {
        ModelConfig c;
        c.id = QStringLiteral("word-clip-pad-test");
        c.review.wordClipPadMs = padMs;
        ModelConfig::setActive(c);
    }
    ~WordClipPadConfig() { ModelConfig::setActive(std::nullopt); }
    WordClipPadConfig(const WordClipPadConfig&) = delete;
    WordClipPadConfig& operator=(const WordClipPadConfig&) = delete;
};

}  // namespace tarvello::app::testing_support
