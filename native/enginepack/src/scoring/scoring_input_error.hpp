#pragma once
// Raised when the phoneme recogniser's vocabulary, blank id, frame scores or
// recognised ids contradict each other. They come from another process, so a
// mismatch is reported rather than read past the end of a row.

#include <stdexcept>

namespace tarvello::engine {

class ScoringInputError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace tarvello::engine
