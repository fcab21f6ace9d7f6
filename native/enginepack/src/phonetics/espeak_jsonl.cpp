/*
 * Answers a batch of JSON-line requests in one pass: the input is checked as UTF-8, cut into
 * lines, and each line is parsed, phonemised and answered in input order. Bad encoding or a
 * malformed line throws and ends the whole batch without output, while an eSpeak NG load error
 * only turns that one reply into an error line.
 */
#include "phonetics/espeak_jsonl.hpp"

#include <nlohmann/json.hpp>

#include "foundation/json_writers.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine {
namespace {

bool isLineTerminator(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Non-empty lines; CR LF is one terminator (and an empty line between them never counts anyway).
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (char32_t c : unicode::toCodePoints(text)) {
        if (isLineTerminator(c)) {
            if (!current.empty()) lines.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next line
            // is collected.
            current.clear();
        } else {
            unicode::appendUtf8(current, c);
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

struct Request {
    std::string id, text, languageCode;
};

std::optional<Request> parseRequest(const std::string& line) {
    // With exceptions off, broken JSON comes back as a discarded value and ends in nullopt like a
    // missing key. An empty id or text is accepted; language_code must not be empty.
    const auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    const auto text = value.find("text");
    const auto code = value.find("language_code");
    if (id == value.end() || !id->is_string() || text == value.end() || !text->is_string() ||
        code == value.end() || !code->is_string() || code->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return Request{id->get<std::string>(), text->get<std::string>(), code->get<std::string>()};
}

}  // namespace

EspeakJsonlProtocolError EspeakJsonlProtocolError::malformed(long line) {
    return {Case::malformed, line,
            "line " + std::to_string(line) + " expected {\"id\":...,\"text\":...,\"language_code\":...}"};
}

EspeakJsonlProtocolError EspeakJsonlProtocolError::nonUtf8() {
    return {Case::nonUtf8, 0, "stdin must be UTF-8 JSONL"};
}

std::string EspeakJsonl::respond(std::string_view input) {
    return respond(input, EspeakPhonemizer(EspeakBinding::shared()));
}

std::string EspeakJsonl::respond(std::string_view input, const EspeakPhonemizer& phonemizer) {
    if (!unicode::isValidUtf8(input)) throw ProtocolError::nonUtf8();
    std::string output;
    long number = 0;
    for (const auto& line : nonEmptyLines(input)) {
        ++number;
        const auto request = parseRequest(line);
        if (!request) throw ProtocolError::malformed(number);
        nlohmann::json reply;  // sorted keys
        reply["id"] = request->id;
        try {
            // The right side is evaluated before the key is created, so a throw leaves no "tokens"
            // beside "error". Other exception types pass on to the caller.
            reply["tokens"] = phonemizer.textToWordIpasOrThrow(request->text, request->languageCode);
        } catch (const EspeakLoadError& error) {
            reply["error"] = error.text();
        }
        output += writeCompactSortedJson(reply);
        output += '\n';
    }
    return output;
}

}  // namespace tarvello::engine
