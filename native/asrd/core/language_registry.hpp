#pragma once
// Maps a language tag of the learner's pair ("en-US", "pt_BR") to the recogniser's
// language code ("en", "pt") through the table languages.json shipped with asrd.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::asrd::AsrdLanguageRegistry {

struct Entry {
    std::string canonical;
    std::string asr;
    std::vector<std::string> aliases;
};
struct Table {
    std::string fallbackAsr = "en";
    std::vector<Entry> languages;
};

// Trimmed, lower-cased, "_" replaced by "-".
std::string normalize(std::string_view tag);

// The table in a file; a missing, unreadable or malformed file (one entry lacking
// a key is enough) gives the built-in fallback: asr "en" and no languages.
Table loadTable(const std::filesystem::path& file);

// The process's table, read once from the resource folder.
const Table& table();

std::string asrCode(std::string_view tag, const Table& table);
std::string asrCode(std::string_view tag);

}  // namespace tarvello::asrd::AsrdLanguageRegistry

namespace tarvello::asrd {
std::string asrLanguageCode(std::string_view tag);
}
