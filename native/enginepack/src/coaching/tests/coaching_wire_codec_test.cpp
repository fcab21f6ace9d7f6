/*
 * Pins the JSON that carries coaching evidence and content: the exact text written, the key
 * spellings accepted on reading, and the inputs that must end in WireCodingError. Evidence cases
 * start either from kEvidenceJson, parsed, edited and dumped again, or from the frenchREvidence
 * fixture, which is encoded and decoded back.
 */
#include "coaching/coaching_wire_codec.hpp"

#include <gtest/gtest.h>

#include "coaching_fixtures.hpp"

namespace tarvello::engine {
namespace {

using testing::frenchREvidence;

// This text must decode as it stands, since other tests edit a parsed copy and blame the edit for
// what follows. The null l1, the absent current_word, the whole-number confidence and the unknown
// key surprise are there on purpose: the optional and unknown-key test depends on them.
const char* kEvidenceJson = R"({
  "target_language": "fr", "l1": null, "target_phone": "ʁ",
  "observed_candidates": ["ʀ"], "example_words": ["rue"], "confidence": 1, "recurrence": 3,
  "severity": "high", "is_elision": false,
  "minimal_pairs": [{"expected_word": "rue", "confusable_word": "lu", "expected_ipa": "ʁy", "confusable_ipa": "ly"}],
  "allowed_claims": [], "do_not_claim": ["cured"], "surprise": 7
})";

TEST(CoachingWireCodec, UnavailableContentIsOneSortedCompactLine) {
    // The whole string is compared, so key order, spacing and the writing of empty lists and empty
    // text are all fixed.
    EXPECT_EQ(CoachingWireCodec::encodeContent(CoachingContentWire::unavailable()),
              R"({"available":false,"drill_sentences":[],"drill_words":[],"explanation":"",)"
              R"("minimal_pairs":[],"referenced_phones":[]})");
}

TEST(CoachingWireCodec, ContentPairsAreWrittenWithSortedSnakeCaseKeys) {
    // Filled by position: explanation, phones, pairs, drill words, then drill sentences. The
    // output order differs because keys are sorted, so moving a field breaks this initialiser but
    // not the expected text.
    CoachingContentWire content{true,    "Round your lips.", {"ʁ"}, {{"rue", "lu", "ʁy", "ly"}},
                                {"rue"}, {"La rue."}};
    EXPECT_EQ(
        CoachingWireCodec::encodeContent(content),
        R"({"available":true,"drill_sentences":["La rue."],"drill_words":["rue"],)"
        R"("explanation":"Round your lips.","minimal_pairs":[{"confusable_ipa":"ly","confusable_word":"lu",)"
        R"("expected_ipa":"ʁy","expected_word":"rue"}],"referenced_phones":["ʁ"]})");
    EXPECT_EQ(CoachingWireCodec::decodeContent(CoachingWireCodec::encodeContent(content)), content);
}

TEST(CoachingWireCodec, EvidenceReadsOptionalsAsAbsentAndIgnoresUnknownKeys) {
    auto evidence = CoachingWireCodec::decodeEvidence(kEvidenceJson);
    EXPECT_EQ(evidence.targetLanguage, "fr");
    EXPECT_FALSE(evidence.l1.has_value());           // null
    EXPECT_FALSE(evidence.currentWord.has_value());  // missing
    EXPECT_EQ(evidence.confidence, 1.0);             // a whole number is a valid float
    EXPECT_EQ(evidence.recurrence, 3);
    // Stops the test here if the list is empty, before the next line indexes it.
    ASSERT_EQ(evidence.minimalPairs.size(), 1u);
    EXPECT_EQ(evidence.minimalPairs[0].confusableIpa, "ly");
    EXPECT_EQ(evidence.doNotClaim, std::vector<std::string>{"cured"});
}

TEST(CoachingWireCodec, FieldNamesAreAcceptedAsKeysToo) {
    auto json = nlohmann::json::parse(kEvidenceJson);
    json["targetLanguage"] = json["target_language"];
    json.erase("target_language");
    // A new value, rues, shows that the text was read through the renamed key, and that renaming
    // also reaches objects inside lists.
    json["minimal_pairs"][0]["expectedWord"] = "rues";
    json["minimal_pairs"][0].erase("expected_word");
    auto evidence = CoachingWireCodec::decodeEvidence(json.dump());
    EXPECT_EQ(evidence.targetLanguage, "fr");
    EXPECT_EQ(evidence.minimalPairs[0].expectedWord, "rues");
}

TEST(CoachingWireCodec, MalformedEvidenceFails) {
    struct Case {
        const char* name;
        // Takes the document by reference so that an edit can replace it whole, as the array case
        // does.
        void (*edit)(nlohmann::json&);
    };
    // Each case breaks one rule of a document that otherwise decodes. Compare recurrence 2.5,
    // which fails, with 3 in the baseline, which reads. An optional key may be missing, yet still
    // fails when present with the wrong type, as the slipped flag shows.
    const Case cases[] = {
        {"missing allowed_claims", [](nlohmann::json& j) { j.erase("allowed_claims"); }},
        {"is_elision as a number", [](nlohmann::json& j) { j["is_elision"] = 1; }},
        {"fractional recurrence", [](nlohmann::json& j) { j["recurrence"] = 2.5; }},
        {"null required text", [](nlohmann::json& j) { j["target_phone"] = nullptr; }},
        {"pair without confusable ipa",
         [](nlohmann::json& j) { j["minimal_pairs"][0].erase("confusable_ipa"); }},
        {"slipped flag as text", [](nlohmann::json& j) { j["current_word_target_slipped"] = "yes"; }},
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }},
    };
    for (const auto& c : cases) {
        // Parsed afresh for each case, so edits don't pile up.
        auto json = nlohmann::json::parse(kEvidenceJson);
        c.edit(json);
        EXPECT_THROW(CoachingWireCodec::decodeEvidence(json.dump()), WireCodingError) << c.name;
    }
    // Text that isn't JSON at all, cut short or empty, must raise the same error type as a wrong
    // shape.
    EXPECT_THROW(CoachingWireCodec::decodeEvidence("{\"target_language\": "), WireCodingError);
    EXPECT_THROW(CoachingWireCodec::decodeEvidence(""), WireCodingError);
}

// Key rewriting recurses once per level: deep nesting in an unknown key must fail as a
// coding error, not overflow the stack.
TEST(CoachingWireCodec, DeepNestingFailsAsACodingError) {
    // 201 brackets go just past the limit of 200; 100000 is a depth at which unchecked recursion
    // could exhaust the stack. The brackets are spliced in as text, so the test never dumps a
    // deeply nested value itself.
    for (int depth : {AnyCodable::kMaxNestingDepth + 1, 100000}) {
        auto json = nlohmann::json::parse(kEvidenceJson);
        std::string text = json.dump();
        text.pop_back();  // reopen the object for one more key
        text += R"(,"deep":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        try {
            CoachingWireCodec::decodeEvidence(text);
            ADD_FAILURE() << depth << " levels accepted";
        } catch (const WireCodingError& error) {
            // The message is checked because other malformed input raises the same type; a slip in
            // the spliced text would otherwise pass as a depth failure.
            EXPECT_NE(std::string(error.what()).find("nested deeper than"), std::string::npos)
                << error.what();
        }
    }
}

TEST(CoachingWireCodec, EvidenceSurvivesARoundTrip) {
    auto evidence = frenchREvidence();
    evidence.l1 = "en";
    evidence.isElision = true;
    evidence.currentWord = "rouge";
    evidence.currentWordExpectedIpa = "ʁuʒ";
    evidence.currentWordActualIpa = "ʀuʒ";
    // A present false must come back as false, not as absent.
    evidence.currentWordTargetSlipped = false;
    evidence.instructions = "Keep it short.";
    auto text = CoachingWireCodec::encodeEvidence(evidence);
    // The phonetic letters must appear as plain UTF-8, not as escapes, with no space after the
    // colon.
    EXPECT_NE(text.find("\"current_word_expected_ipa\":\"ʁuʒ\""), std::string::npos);
    EXPECT_EQ(CoachingWireCodec::decodeEvidence(text), evidence);

    auto bare = frenchREvidence();
    auto bareText = CoachingWireCodec::encodeEvidence(bare);
    EXPECT_EQ(bareText.find("null"), std::string::npos);  // absent optionals are left out
    EXPECT_EQ(CoachingWireCodec::decodeEvidence(bareText), bare);
}

TEST(CoachingWireCodec, KeyConversion) {
    const std::pair<const char*, const char*> toSnake[] = {
        {"currentWordExpectedIpa", "current_word_expected_ipa"},
        {"l1", "l1"},
        {"doNotClaim", "do_not_claim"}};
    for (const auto& [name, key] : toSnake) EXPECT_EQ(CoachingWireCodec::convertToSnakeCase(name), key);
    // Underscores at either end are kept, while a run between words counts as one break, so a__b
    // and a_b both give aB and the conversion can't be undone exactly. A key of nothing but
    // underscores, or one already in camel case, is unchanged.
    const std::pair<const char*, const char*> fromSnake[] = {
        {"do_not_claim", "doNotClaim"},    {"l1", "l1"},   {"targetLanguage", "targetLanguage"},
        {"_private_key_", "_privateKey_"}, {"a__b", "aB"}, {"___", "___"}};
    for (const auto& [key, name] : fromSnake)
        EXPECT_EQ(CoachingWireCodec::convertFromSnakeCase(key), name) << key;
}

}  // namespace
}  // namespace tarvello::engine
