#include "core/language_registry.hpp"

#include "core/resource_folder.hpp"
#include "core/unicode_text.hpp"
#include "core/word_timing.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>

namespace tarvello::asrd::AsrdLanguageRegistry {

std::string normalize(std::string_view tag) {
    std::string n = toLowerCase(trimWhitespace(tag));
    for (char& c : n) {
        if (c == '_') c = '-';
    }
    return n;
}

Table loadTable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Table{};
    try {
        const auto j = nlohmann::json::parse(in);
        Table t;
        t.fallbackAsr = j.at("fallback").at("asr").get<std::string>();
        for (const auto& e : j.at("languages")) {
            t.languages.push_back({e.at("canonical").get<std::string>(), e.at("asr").get<std::string>(),
                                   e.at("aliases").get<std::vector<std::string>>()});
        }
        return t;
    } catch (const nlohmann::json::exception&) {
        return Table{};
    }
}

const Table& table() {
    static Table loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto folder = asrdResourceFolder()) loaded = loadTable(*folder / "languages.json");
    });
    return loaded;
}

std::string asrCode(std::string_view tag, const Table& t) {
    std::string n = normalize(tag);
    if (n.empty()) n = "en-us";
    for (const auto& entry : t.languages) {
        if (toLowerCase(entry.canonical) == n) return entry.asr;
        for (const auto& alias : entry.aliases) {
            if (alias == n) return entry.asr;
        }
    }
    size_t start = 0;
    while (start < n.size()) {
        const size_t dash = n.find('-', start);
        const size_t end = dash == std::string::npos ? n.size() : dash;
        if (end > start) return n.substr(start, end - start);
        start = end + 1;
    }
    return t.fallbackAsr;
}

std::string asrCode(std::string_view tag) {
    return asrCode(tag, table());
}

}  // namespace tarvello::asrd::AsrdLanguageRegistry

namespace tarvello::asrd {
std::string asrLanguageCode(std::string_view tag) {
    return AsrdLanguageRegistry::asrCode(tag);
}
}  // namespace tarvello::asrd
