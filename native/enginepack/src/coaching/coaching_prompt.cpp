/*
 * Builds the two texts that steer the language model. instructions yields the same rules on every
 * call, while userPrompt collects one entry per fact found in the evidence and joins them with
 * line breaks, so an absent fact leaves no gap. Optional texts other than l1 pass through given,
 * which treats a blank text like a missing one.
 */
#include "coaching/coaching_prompt.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::CoachingPrompt {
namespace {

// The separator goes before every entry but the first, so there is none at the end, and an empty
// list gives an empty text. With ", " the entries "ship" and "sheep" become "ship, sheep".
std::string joinLines(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

// The field trimmed, when it is present and something is left.
std::optional<std::string> given(const std::optional<std::string>& field) {
    if (!field) return std::nullopt;
    auto trimmed = unicode::trimWhiteSpace(*field);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Attached to both internal pronunciations, because they put phonetic symbols in front of a model
// whose instructions forbid using them in the reply.
constexpr std::string_view kReasoningOnly = "Use this for reasoning only; never quote it.";

}  // namespace

std::string instructions() {
    return joinLines(
        {
            "You are a warm, concise pronunciation coach. You are given ONE specific sound a learner is "
            "slipping "
            "on, plus the everyday words it slips in and an authored minimal pair. Your job is to PHRASE "
            "coaching, never to decide what to coach \u2014 coach only the single item you are given.",
            "",
            "Hard rules:",
            "- Write for a language learner. Plain, encouraging, second person.",
            "- NEVER use phonetic symbols (IPA), slashes, or technical/phonetics jargon. Describe slips as "
            "the "
            "everyday WORDS given to you below (the word the learner said vs. the word they meant), never as "
            "symbols.",
            "- Do not name model names, \"AI\", or how you were generated.",
            "- Do not over-promise: never say \"guaranteed\", \"perfectly\", \"fluent\", \"native speaker\", "
            "\"cured\", or call a mild slip \"severe/critical/urgent\".",
            "- Describe HOW to position the mouth and WHICH everyday words it slips in. Keep the explanation "
            "to "
            "1\u20132 short sentences.",
        },
        "\n");
}

// The order is fixed: language facts first, then the current word, the contrast examples, the
// app's constraints and finally the task itself. The language line and the task are present for
// any evidence.
std::string userPrompt(const CoachingEvidenceWire& evidence) {
    std::vector<std::string> lines;
    lines.push_back("Target language: " + evidence.targetLanguage);
    if (evidence.l1 && !evidence.l1->empty()) lines.push_back("Learner's first language: " + *evidence.l1);
    if (evidence.isElision)
        lines.push_back(
            "The learner is DROPPING this sound entirely (it disappears), rather than swapping it for "
            "another "
            "sound.");
    // The slip note and both pronunciations are nested here because they speak of "this current
    // word"; without a word they are left out even when their fields are filled.
    if (auto word = given(evidence.currentWord)) {
        lines.push_back("Current word being practised: \"" + *word + "\".");
        // An absent flag counts as not slipped, so the claim is made only when the evidence states
        // it.
        if (evidence.currentWordTargetSlipped.value_or(false))
            lines.push_back(
                "The target sound slipped in this current word. Explain this word first; do not present an "
                "example word or minimal pair as the word the learner just said.");
        if (auto ipa = given(evidence.currentWordExpectedIpa))
            lines.push_back("Internal expected pronunciation for the current word: " + *ipa + ". " +
                            std::string(kReasoningOnly));
        if (auto ipa = given(evidence.currentWordActualIpa))
            lines.push_back("Internal heard pronunciation for the current word: " + *ipa + ". " +
                            std::string(kReasoningOnly));
    }
    if (!evidence.minimalPairs.empty()) {
        // Further pairs are ignored here; the guard above makes front() valid.
        const auto& pair = evidence.minimalPairs.front();
        lines.push_back("Minimal-pair example for hearing the contrast: \"" + pair.expectedWord +
                        "\" versus \"" + pair.confusableWord +
                        "\". Do not describe this pair as the current word unless it is.");
    }
    // Without this guard an empty list would produce a sentence that names no words.
    if (!evidence.exampleWords.empty())
        lines.push_back("Everyday words it has slipped in: " + joinLines(evidence.exampleWords, ", ") + ".");
    // These constraints come before the closing task and add to the fixed instructions rather than
    // replace them.
    if (auto constraints = given(evidence.instructions))
        lines.push_back("Additional app constraints: " + *constraints);
    lines.push_back(
        "Write a 1\u20132 sentence explanation that names how to position the mouth and which everyday words "
        "it "
        "slips in. Optionally add up to two short, natural practice sentences in the target language that "
        "use "
        "those words. Do not use any phonetic symbols.");
    return joinLines(lines, "\n");
}

}  // namespace tarvello::engine::CoachingPrompt
