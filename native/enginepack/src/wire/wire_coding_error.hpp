#pragma once
// The one error of reading and writing wire records: its kind and the path of
// keys and array indices from the document's root to the failing value.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvello::engine {

using CodingKey = std::variant<std::string, std::size_t>;  // object key or array index
using CodingPath = std::vector<CodingKey>;

class WireCodingError : public std::runtime_error {
  public:
    enum class Kind { missingKey, nullValue, wrongType, badValue, unencodableNumber };

    WireCodingError(Kind kind, std::string detail, CodingPath path = {});

    Kind kind() const { return kind_; }
    const CodingPath& path() const { return path_; }
    const std::string& detail() const { return detail_; }
    // The path as text, e.g. "phonemes[3].frame_end"; empty at the root.
    std::string pathText() const;

    // This error one level further out: `key` put in front of the path.
    WireCodingError within(CodingKey key) const;

  private:
    Kind kind_;
    std::string detail_;
    CodingPath path_;
};

std::string_view kindName(WireCodingError::Kind kind);

}  // namespace tarvello::engine
