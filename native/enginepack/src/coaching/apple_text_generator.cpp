/*
 * Wraps two kinds of request around one shared path to the model. summarise and
 * generatePracticeText each build a list of instruction sentences and a prompt, then call reply,
 * which filters blank input, checks availability, runs the session and trims the result. A
 * practice text is returned as it comes from there, while a title also goes through cleanTitle,
 * which strips quotes and enforces the length. Availability questions are passed on to
 * AppleCoachGenerator, so both generators report the same state.
 */
#include "coaching/apple_text_generator.hpp"

#include <vector>

#include "coaching/apple_coach_generator.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::AppleTextGenerator {
namespace {

constexpr std::string_view kSameLanguage = "the same language as the transcript";

// The space goes in before a sentence once there is text, so none trails at the end: {"A.", "B."}
// gives "A. B.".
std::string joinSentences(const std::vector<std::string>& sentences) {
    std::string out;
    for (const auto& sentence : sentences) {
        if (!out.empty()) out += ' ';
        out += sentence;
    }
    return out;
}

std::string languageOf(const std::optional<std::string>& label) {
    return label ? *label : std::string(kSameLanguage);
}

// The trimmed reply, or nothing for a blank input, an unavailable model, a
// failed request or a blank reply.
std::optional<std::string> reply(std::string_view input, const std::vector<std::string>& instructionSentences,
                                 const std::string& prompt, const SystemLanguageModel& model) {
    // The cheap test runs first, so a blank input never reaches the model.
    if (unicode::trimWhiteSpace(input).empty()) return std::nullopt;
    if (!model.availability().available) return std::nullopt;
    std::string text;
    try {
        auto session = model.makeSession(joinSentences(instructionSentences));
        text = unicode::trimWhiteSpace(session->respond(prompt, GenerationOptions{}));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// Takes a whole character as text because a grapheme cluster can span several bytes.
bool isSpaceOrTab(std::string_view character) {
    return character == " " || character == "\t";
}

// Works on grapheme clusters instead of bytes, so a cut cannot split an accented letter or an
// emoji. Quotes go before measuring: "Lunch" in quotes has 7 characters, but 5 remain and fit a
// maxLen of 5 uncut.
std::string cleanTitle(const std::string& text, int maxLen) {
    auto characters = unicode::graphemeClusters(text);
    if (!characters.empty() && characters.front() == "\"" && characters.back() == "\"") {
        characters.erase(characters.begin());
        // A lone quote is both front and back, so the erase above may already have emptied the
        // list, and pop_back on an empty vector is undefined.
        if (!characters.empty()) characters.pop_back();
    }
    const auto limit = static_cast<std::size_t>(maxLen < 0 ? 0 : maxLen);
    std::string out;
    if (characters.size() <= limit) {
        for (const auto& character : characters) out += character;
        return out;
    }
    // Blanks at the edges of the cut are dropped so the ellipsis follows a word: with maxLen 5,
    // "Trip to Rome" is cut to "Trip " and becomes "Trip…". The ellipsis is not counted in the
    // limit, so a limit of 0 leaves it alone.
    std::size_t begin = 0, end = limit;
    while (end > begin && isSpaceOrTab(characters[end - 1])) --end;
    while (begin < end && isSpaceOrTab(characters[begin])) ++begin;
    for (std::size_t i = begin; i < end; ++i) out += characters[i];
    return out + "\u2026";
}

}  // namespace

bool isAvailable(const SystemLanguageModel& model) {
    return AppleCoachGenerator::isAvailable(model);
}

std::string availabilityReason(const SystemLanguageModel& model) {
    return AppleCoachGenerator::availabilityReason(model);
}

// The limit is used twice: as a request in the instructions, and then in cleanTitle, because the
// model may not keep to it.
std::optional<std::string> summarise(std::string_view text, int maxLen,
                                     const std::optional<std::string>& targetLanguageLabel,
                                     const SystemLanguageModel& model) {
    std::vector<std::string> instructions{
        "You write short labels (titles) for short voice memos.",
        "Write the title in " + languageOf(targetLanguageLabel) + ", matching the transcript language.",
        "Do not translate the title into English unless the transcript is English.",
        "Respond with ONLY the title, no quotes, no trailing punctuation.",
        "Keep it under " + std::to_string(maxLen) + " characters.",
        "If the memo has no clear topic, summarise the FIRST idea concisely.",
    };
    auto title =
        reply(text, instructions, "Voice memo transcript:\n\n" + unicode::trimWhiteSpace(text), model);
    if (!title) return std::nullopt;
    return cleanTitle(*title, maxLen);
}

std::optional<std::string> generatePracticeText(std::string_view prompt,
                                                const std::optional<std::string>& targetLanguageLabel,
                                                const SystemLanguageModel& model) {
    std::vector<std::string> instructions{
        "You write learner reading passages for pronunciation practice.",
        "Write in " + languageOf(targetLanguageLabel) + ", matching the requested target language.",
        "Use natural modern language and the requested CEFR level.",
        "Return only the passage text. No title, markdown, bullet list, or commentary.",
    };
    // The raw prompt serves only for the blank test; the model gets the trimmed one. No length
    // limit is applied to the passage.
    return reply(prompt, instructions, unicode::trimWhiteSpace(prompt), model);
}

}  // namespace tarvello::engine::AppleTextGenerator
