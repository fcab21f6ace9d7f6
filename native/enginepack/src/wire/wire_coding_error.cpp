#include "wire/wire_coding_error.hpp"

namespace tarvello::engine {
namespace {

std::string describe(WireCodingError::Kind kind, const std::string& detail, const std::string& path) {
    std::string text(kindName(kind));
    if (!path.empty()) text += " at " + path;
    if (!detail.empty()) text += ": " + detail;
    return text;
}

std::string render(const CodingPath& path) {
    std::string text;
    for (const auto& key : path) {
        if (const auto* name = std::get_if<std::string>(&key)) {
            if (!text.empty()) text += '.';
            text += *name;
        } else {
            text += '[' + std::to_string(std::get<std::size_t>(key)) + ']';
        }
    }
    return text;
}

}  // namespace

WireCodingError::WireCodingError(Kind kind, std::string detail, CodingPath path)
    : std::runtime_error(describe(kind, detail, render(path))),
      kind_(kind),
      detail_(std::move(detail)),
      path_(std::move(path)) {}

std::string WireCodingError::pathText() const {
    return render(path_);
}

WireCodingError WireCodingError::within(CodingKey key) const {
    CodingPath outer;
    outer.reserve(path_.size() + 1);
    outer.push_back(std::move(key));
    outer.insert(outer.end(), path_.begin(), path_.end());
    return WireCodingError(kind_, detail_, std::move(outer));
}

std::string_view kindName(WireCodingError::Kind kind) {
    switch (kind) {
        case WireCodingError::Kind::missingKey:
            return "missingKey";
        case WireCodingError::Kind::nullValue:
            return "nullValue";
        case WireCodingError::Kind::wrongType:
            return "wrongType";
        case WireCodingError::Kind::badValue:
            return "badValue";
        case WireCodingError::Kind::unencodableNumber:
            return "unencodableNumber";
    }
    return "unknown";
}

}  // namespace tarvello::engine
