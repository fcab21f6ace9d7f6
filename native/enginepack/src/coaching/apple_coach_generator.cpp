/*
 * Builds a coaching record from two sources: free text written by the model, and fields copied or
 * computed from the evidence. generate hands over to generateWithModel, which checks availability,
 * opens a session and sends the prompt together with the draft's schema. fromGeneratedContent
 * decodes the reply with helpers that throw on a wrong shape, and the catch block gives that the
 * same result as a failed request. The availability functions map the model's state to fixed
 * texts. No state is kept here between calls.
 */
#include "coaching/apple_coach_generator.hpp"

#include "coaching/coaching_assembly.hpp"
#include "coaching/coaching_prompt.hpp"
#include "phonetics/unicode_text.hpp"

namespace tarvello::engine::AppleCoachGenerator {
namespace {

std::string readText(const GeneratedContent& content, const char* name) {
    auto found = content.find(name);
    // The kind is tested before the conversion, so the error can name the property that broke the
    // shape.
    if (found == content.end() || !found->is_string())
        throw LanguageModelError(std::string("generated content lacks the text \"") + name + "\"");
    return found->get<std::string>();
}

std::vector<std::string> readTextList(const GeneratedContent& content, const char* name) {
    auto found = content.find(name);
    if (found == content.end() || !found->is_array())
        throw LanguageModelError(std::string("generated content lacks the list \"") + name + "\"");
    std::vector<std::string> texts;
    // One entry of the wrong kind rejects the whole list, while an empty list is valid and gives
    // no texts.
    for (const auto& element : *found) {
        if (!element.is_string())
            throw LanguageModelError(std::string("generated content has a non-text entry in \"") + name +
                                     "\"");
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

CoachingContentWire generateWithModel(const CoachingEvidenceWire& evidence,
                                      const SystemLanguageModel& model) {
    if (!model.availability().available) return CoachingContentWire::unavailable();
    CoachingDraft draft;
    try {
        auto session = model.makeSession(CoachingPrompt::instructions());
        auto content =
            session->respond(CoachingPrompt::userPrompt(evidence), CoachingDraft::generationSchema(),
                             /*includeSchemaInPrompt=*/true, GenerationOptions{});
        // Decoding stays inside the try block so that a reply of the wrong shape ends as
        // unavailable instead of leaving generate as an exception.
        draft = CoachingDraft::fromGeneratedContent(content);
    } catch (const std::exception&) {
        // The reply does not tell failures apart; nothing is logged.
        return CoachingContentWire::unavailable();
    }

    auto explanation = unicode::trimWhiteSpace(draft.explanation);
    // Tested after trimming, so an explanation of spaces alone counts as empty. Drill sentences
    // cannot make up for it.
    if (explanation.empty()) return CoachingContentWire::unavailable();
    std::vector<std::string> sentences;
    for (const auto& sentence : draft.drillSentences) {
        auto trimmed = unicode::trimWhiteSpace(sentence);
        // Blank entries are dropped and the rest keep their order: {" Go home. ", "  "} becomes
        // {"Go home."}. An empty list still gives an available result.
        if (!trimmed.empty()) sentences.push_back(std::move(trimmed));
    }
    return CoachingContentWire{
        .available = true,
        .explanation = std::move(explanation),
        .referencedPhones = CoachingAssembly::referencedPhones(evidence),
        .minimalPairs = evidence.minimalPairs,
        .drillWords = CoachingAssembly::drillWords(evidence),
        .drillSentences = std::move(sentences),
    };
}

}  // namespace

// The property names must match the keys that fromGeneratedContent reads and generatedContent
// writes; renaming one here alone makes decoding throw.
GenerationSchema CoachingDraft::generationSchema() {
    return GenerationSchema{
        .description = std::nullopt,
        .properties =
            {
                {"explanation", "string",
                 "1\u20132 sentence, plain-language coaching explanation. No phonetic symbols, no jargon."},
                {"drillSentences", "array of string",
                 "Zero to two short, natural practice sentences in the target language. May be empty."},
            },
    };
}

// The record check comes first because the helpers look properties up by name. Braced initialisers
// run left to right, so when both properties are bad the error names explanation.
CoachingDraft CoachingDraft::fromGeneratedContent(const GeneratedContent& content) {
    if (!content.is_object()) throw LanguageModelError("generated content is not a record");
    return CoachingDraft{readText(content, "explanation"), readTextList(content, "drillSentences")};
}

GeneratedContent CoachingDraft::generatedContent() const {
    return GeneratedContent{{"explanation", explanation}, {"drillSentences", drillSentences}};
}

std::string availabilityReason(const SystemLanguageModel& model) {
    // Asked once, so the flag and the reason come from the same answer.
    auto availability = model.availability();
    if (availability.available) return std::string(Availability::available);
    switch (availability.reason) {
        case LanguageModelUnavailableReason::appleIntelligenceNotEnabled:
            return std::string(Availability::notEnabled);
        case LanguageModelUnavailableReason::modelNotReady:
            return std::string(Availability::modelNotReady);
        // Both cases leave the switch for the shared return below, as does a value that matches no
        // case.
        case LanguageModelUnavailableReason::deviceNotEligible:
        case LanguageModelUnavailableReason::other:
            break;
    }
    return std::string(Availability::deviceNotEligible);
}

bool isAvailable(const SystemLanguageModel& model) {
    return availabilityReason(model) == Availability::available;
}

CoachingContentWire generate(const CoachingEvidenceWire& evidence, const SystemLanguageModel& model) {
    return generateWithModel(evidence, model);
}

}  // namespace tarvello::engine::AppleCoachGenerator
