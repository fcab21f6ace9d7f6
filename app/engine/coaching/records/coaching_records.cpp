/*
 * Builds the evidence for one slipped sound from a prioritized pattern and a spoken word, writes
 * that evidence as wire JSON, converts coaching content to and from JSON, and derives cache keys.
 * Control starts in fromPrioritized, which reduces language codes to their base and cleans word
 * and IPA; coachingEvidenceToWireJson and CoachingCacheKey::fromEvidence both read its result. The
 * two JSON forms are separate: evidence is written with snake_case keys, content is written and
 * read with camelCase keys. Source names link the parts, since content JSON, key text and key hash
 * use them. No state is kept between calls.
 */
#include "engine/coaching/records/coaching_records.hpp"

#include <QLocale>
#include <QString>

#include <algorithm>

#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/takes/word_normalization.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {
namespace {

std::string trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed().toStdString();
}

// Turns an empty string into nullopt, so an absent word or IPA reaches the wire JSON as null and
// not as "".
std::optional<std::string> presentOrNone(std::string s) {
    if (s.empty()) return std::nullopt;
    return s;
}

std::string baseCode(const std::string& code) {
    return baseLanguageCode(QString::fromStdString(code), QString()).toStdString();
}

// The model writes the explanation in the language the learner reads; the practice sentences stay
// in the target language. Its English name is for the model only, never shown.
std::string readingLanguageInstruction(const std::string& readerLanguage) {
    // Without a reader language nothing is appended and the fixed instructions stand alone.
    if (readerLanguage.empty()) return {};
    const QLocale locale(QString::fromStdString(readerLanguage));
    // QLocale falls back to the C locale for a code it does not know; the code itself is then used
    // as the name. For "de" the name is "German".
    const QString name = locale.language() == QLocale::C ? QString::fromStdString(readerLanguage)
                                                         : QLocale::languageToString(locale.language());
    return " Write the explanation in " + name.toStdString() + " (language code \"" + readerLanguage +
           "\"); keep any practice sentences in the target language.";
}

// The word without the punctuation around it; an apostrophe between letters stays.
std::optional<std::string> displayWord(const std::string& word) {
    // UTF-32 gives one element per code point, so the edge test sees whole characters and the cut
    // cannot split a surrogate pair.
    std::u32string cps = QString::fromStdString(word).trimmed().toStdU32String();
    auto edge = [](char32_t c) { return QChar::isSpace(c) || isTokenPunctuation(c); };
    std::size_t begin = 0, end = cps.size();
    while (begin < end && edge(cps[begin])) ++begin;
    while (end > begin && edge(cps[end - 1])) --end;
    // For "?!…" the first loop runs to the end, the substring is empty and the result is nullopt.
    // For "«think»," the cut leaves "think".
    return presentOrNone(QString::fromStdU32String(cps.substr(begin, end - begin)).toStdString());
}

// Says whether the phone was missed at least once in this word. One unmatched occurrence is
// enough, even if the same phone matched elsewhere in the word.
bool targetPhoneSlipped(const std::string& heard, const std::string& expected,
                        const std::string& targetLanguage, const std::string& phone) {
    // With one side missing there is nothing to compare; without this check an unheard word could
    // count as a slip.
    if (heard.empty() || expected.empty()) return false;
    const PhonemeDiff diff = decoderWitnessIpaEvidence(heard, expected, targetLanguage).diff;
    // Searches the expected side of the diff. For heard "sɪŋk" against "θɪŋk", the expected θ has
    // no match, so θ slipped.
    return std::any_of(diff.expected.begin(), diff.expected.end(), [&](const PhonemeToken& t) {
        return t.symbol == phone && t.kind != PhonemeKind::match;
    });
}

std::string severityWire(PatternSeverity s) {
    switch (s) {
        case PatternSeverity::high:
            return "high";
        case PatternSeverity::medium:
            return "medium";
        case PatternSeverity::low:
            break;
    }
    // Low is returned after the switch so that each path returns a value. With no default label,
    // compilers can warn when an enumerator is added.
    return "low";
}

// A list member: missing gives empty; elements that are not `keep` are skipped.
template <class F>
void eachListElement(const nlohmann::ordered_json& json, const char* key, F&& use) {
    // A missing key and an explicit null both mean an empty list. A value of another kind, such as
    // a string, makes get_ref throw, which is how coachingContentFromJson rejects it.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    for (const auto& element : it->get_ref<const nlohmann::ordered_json::array_t&>()) use(element);
}

// Elements that are not strings are dropped without an error, and duplicates stay: ["θ", 3, "θ"]
// gives "θ" twice.
std::vector<std::string> textList(const nlohmann::ordered_json& json, const char* key) {
    std::vector<std::string> out;
    eachListElement(json, key, [&](const nlohmann::ordered_json& e) {
        if (e.is_string()) out.push_back(e.get<std::string>());
    });
    return out;
}

// The fallback covers a missing or null member; a value that is not a string throws from get.
std::string textOr(const nlohmann::ordered_json& json, const char* key, std::string fallback = {}) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return fallback;
    return it->get<std::string>();
}

}  // namespace

// These names are written into content JSON and read back by coachingSourceFromName, so both
// functions must change together. A name known on one side only would come back as builtIn.
std::string coachingSourceName(CoachingSource source) {
    switch (source) {
        case CoachingSource::appleIntelligence:
            return "appleIntelligence";
        case CoachingSource::onnxWindows:
            return "onnxWindows";
        case CoachingSource::builtIn:
            break;
    }
    return "builtIn";
}

CoachingSource coachingSourceFromName(const std::string& name) {
    if (name == "appleIntelligence") return CoachingSource::appleIntelligence;
    if (name == "onnxWindows") return CoachingSource::onnxWindows;
    return CoachingSource::builtIn;
}

// The linear search keeps first-seen order, which a set would lose. Target "θ" with candidates
// "d", "d" gives "θ", "d".
std::vector<std::string> CoachingEvidence::allowedPhones() const {
    std::vector<std::string> out;
    auto add = [&](const std::string& p) {
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    add(targetPhone);
    for (const auto& c : observedCandidates) add(c);
    return out;
}

// Fills the evidence in one pass. Stored language codes are reduced to their base, but the IPA
// comparisons get targetLanguage as the caller passed it.
CoachingEvidence CoachingEvidence::fromPrioritized(
    const PrioritizedPattern& prioritized, const std::string& currentWord, const std::string& heardIpa,
    const std::string& expectedIpa, const std::string& nativeLanguage, const std::string& targetLanguage,
    const std::string& readerLanguage) {
    const PronunciationPattern& p = prioritized.pattern;
    CoachingEvidence e;
    e.targetLanguage = baseCode(targetLanguage);
    e.l1 = baseCode(nativeLanguage);
    e.readerLanguage = baseCode(readerLanguage);
    e.targetPhone = p.phone;
    // A pattern without a confusion entry leaves candidates and minimal pairs empty and isElision
    // false.
    if (prioritized.confusion) {
        for (const auto& s : prioritized.confusion->substitutes) {
            // "∅" stands for a dropped sound, so it sets the flag and is kept out of the
            // candidates, where it would be offered as a phone. Both can apply: {"∅", "d", "d"}
            // gives isElision and the candidates "d", "d".
            if (s == "∅")
                e.isElision = true;
            else
                e.observedCandidates.push_back(s);
        }
        e.minimalPairs = prioritized.confusion->seeds;
    }
    e.exampleWords = p.exampleWords;
    e.confidence = p.confidence;
    e.recurrence = p.distinctWordCount;
    e.severity = p.severity;
    e.allowedClaims = {"how to position the mouth", "which everyday words it slips in",
                       "a minimal pair to hear the contrast"};
    e.doNotClaim = {"clarity risk", "guaranteed", "native speaker", "perfectly", "cured", "fluent"};
    // Below high severity the alarming words are ruled out too, which makes eleven entries where
    // high has six.
    if (p.severity != PatternSeverity::high)
        for (const char* c : {"serious problem", "severe", "critical", "urgent", "major problem"})
            e.doNotClaim.push_back(c);
    e.currentWord = displayWord(currentWord);
    // Trimming comes before the emptiness checks, so IPA made of spaces counts as absent.
    const std::string expected = trimmed(expectedIpa);
    const std::string heard = trimmed(heardIpa);
    e.currentWordExpectedIpa = presentOrNone(expected);
    // The heard IPA is passed on when it is present and the comparison did not withhold the
    // substitution; otherwise it stays nullopt and is sent as null.
    if (!heard.empty() && !decoderWitnessIpaEvidence(heard, expected, targetLanguage).withheldSubstitution)
        e.currentWordActualIpa = heard;
    e.currentWordTargetSlipped = targetPhoneSlipped(heard, expected, targetLanguage, p.phone);
    return e;
}

// The text refers to wire keys such as current_word_actual_ipa and observed_candidates, so
// renaming a key in coachingEvidenceToWireJson means changing it here as well. Adjacent literals
// are joined without a separator, so each piece must carry its own space. The extern declaration
// in the header gives this const pointer external linkage.
const char* const kCoachingInstructions =
    "Explain the learner's pronunciation of THIS word (current_word) and THIS sound only, and explain the "
    "SPECIFIC "
    "error they actually made \u2014 never generic pronunciation advice. To find that error, compare "
    "current_word_expected_ipa (how the word should sound) with current_word_actual_ipa (how the learner "
    "said it) "
    "and look at target_phone and observed_candidates: say what they did wrong on the target sound (e.g. "
    "they used "
    "one sound in place of another, or dropped it) and how to fix it. When current_word_target_slipped is "
    "true, "
    "lead by naming the sound that slipped in current_word, in plain everyday words (e.g. \"the r sound\"), "
    "never "
    "phonetic symbols or technical terms \u2014 the IPA fields are for your reasoning only and must never "
    "appear in "
    "your answer. The example_words and minimal_pairs are OTHER words that share the same sound \u2014 they "
    "are "
    "optional extra practice ONLY. Never describe one of them as the word the learner said or got wrong; the "
    "slip "
    "is always about current_word. Never present the same word as both the correct and the mispronounced "
    "form. If "
    "you mention practice words, only use words that actually contain the target sound. Do not name any "
    "model or "
    "technology, and do not promise perfection or native-level results.";

// ordered_json keeps insertion order, so the order of the assignments below is the order of the
// output. The reader language has no key of its own; it appears in the instructions.
nlohmann::ordered_json coachingEvidenceToWireJson(const CoachingEvidence& e) {
    // An absent value is written as null, so the key is still present.
    auto optional = [](const std::optional<std::string>& v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // value would be null.
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const MinimalPairSeed& s : e.minimalPairs)
        pairs.push_back({{"expected_word", s.word},
                         {"confusable_word", s.contrastWord},
                         {"expected_ipa", s.wordIpa},
                         {"confusable_ipa", s.contrastIpa}});
    nlohmann::ordered_json j;
    j["target_language"] = e.targetLanguage;
    j["l1"] = e.l1;
    j["target_phone"] = e.targetPhone;
    j["observed_candidates"] = e.observedCandidates;
    j["example_words"] = e.exampleWords;
    j["confidence"] = e.confidence;
    j["recurrence"] = e.recurrence;
    j["severity"] = severityWire(e.severity);
    j["is_elision"] = e.isElision;
    j["current_word"] = optional(e.currentWord);
    j["current_word_expected_ipa"] = optional(e.currentWordExpectedIpa);
    j["current_word_actual_ipa"] = optional(e.currentWordActualIpa);
    j["current_word_target_slipped"] = e.currentWordTargetSlipped;
    j["instructions"] = std::string(kCoachingInstructions) + readingLanguageInstruction(e.readerLanguage);
    j["minimal_pairs"] = pairs;
    j["allowed_claims"] = e.allowedClaims;
    j["do_not_claim"] = e.doNotClaim;
    return j;
}

nlohmann::ordered_json toJson(const CoachingMinimalPair& p) {
    return {{"expectedWord", p.expectedWord},
            {"confusableWord", p.confusableWord},
            {"expectedIpa", p.expectedIpa},
            {"confusableIpa", p.confusableIpa}};
}

// The struct is filled by position. All four members are strings, so reordering them in the header
// would still compile and swap the values.
CoachingMinimalPair coachingMinimalPairFromJson(const nlohmann::ordered_json& j) {
    return {textOr(j, "expectedWord"), textOr(j, "confusableWord"), textOr(j, "expectedIpa"),
            textOr(j, "confusableIpa")};
}

nlohmann::ordered_json toJson(const CoachingContent& c) {
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& p : c.minimalPairs) pairs.push_back(toJson(p));
    nlohmann::ordered_json j;
    j["explanation"] = c.explanation;
    j["source"] = coachingSourceName(c.source);
    j["modelName"] = c.modelName ? nlohmann::ordered_json(*c.modelName) : nlohmann::ordered_json(nullptr);
    j["referencedPhones"] = c.referencedPhones;
    j["minimalPairs"] = pairs;
    j["drillWords"] = c.drillWords;
    j["drillSentences"] = c.drillSentences;
    return j;
}

// Missing or null members keep their defaults, so an empty object gives empty content from
// builtIn. Wrong kinds throw, with the exception of source and of single list elements.
CoachingContent coachingContentFromJson(const nlohmann::ordered_json& j) {
    CoachingContent c;
    c.explanation = textOr(j, "explanation");
    // A source that is not a string is ignored and the default builtIn stays; a modelName of the
    // wrong kind throws.
    if (const auto it = j.find("source"); it != j.end() && it->is_string())
        c.source = coachingSourceFromName(it->get<std::string>());
    if (const auto it = j.find("modelName"); it != j.end() && !it->is_null())
        c.modelName = it->get<std::string>();
    // Duplicates are removed on reading to keep the rule that each phone is listed once; toJson
    // writes the list as it finds it.
    for (const auto& p : textList(j, "referencedPhones"))
        if (std::find(c.referencedPhones.begin(), c.referencedPhones.end(), p) == c.referencedPhones.end())
            c.referencedPhones.push_back(p);
    // Elements that are not objects are skipped. An object with missing members is kept, with ""
    // for each of them.
    eachListElement(j, "minimalPairs", [&](const nlohmann::ordered_json& e) {
        if (e.is_object()) c.minimalPairs.push_back(coachingMinimalPairFromJson(e));
    });
    c.drillWords = textList(j, "drillWords");
    c.drillSentences = textList(j, "drillSentences");
    return c;
}

// A readable form of the key. Equality and hashing work on the fields, not on this text.
std::string CoachingCacheKey::toString() const {
    return "CoachingCacheKey(" + l2Code + "/" + l1Code + "/" + readerCode + "/" + tokenNorm + "/" +
           expectedIpaNorm + "/" + targetPhone + "/" + coachingSourceName(source) + "/" +
           std::to_string(contentVersion) + ")";
}

// Normalizes the parts so that differences in case or edge punctuation lead to the same entry.
// Candidates, severity and the heard IPA are not in the key, so evidence that differs in those
// alone gives equal keys.
CoachingCacheKey CoachingCacheKey::fromEvidence(const CoachingEvidence& e, CoachingSource source) {
    CoachingCacheKey key;
    key.l2Code = QString::fromStdString(e.targetLanguage).trimmed().toLower().toStdString();
    key.l1Code = QString::fromStdString(e.l1).trimmed().toLower().toStdString();
    key.readerCode = QString::fromStdString(e.readerLanguage).trimmed().toLower().toStdString();
    // Evidence without a current word or expected IPA is normalized from "", so absent and empty
    // share a key.
    key.tokenNorm = normalizeToken(e.currentWord.value_or(""));
    key.expectedIpaNorm = normalizeExpectedIpa(e.currentWordExpectedIpa.value_or(""));
    // The phone is trimmed but keeps its case, unlike the language codes.
    key.targetPhone = trimmed(e.targetPhone);
    key.source = source;
    key.contentVersion = kCoachingContentVersion;
    return key;
}

}  // namespace tarvello::app

// Covers the same fields as operator==, so equal keys hash equally. A field added to the key
// should be added here too, or keys differing in it alone will collide.
std::size_t std::hash<tarvello::app::CoachingCacheKey>::operator()(
    const tarvello::app::CoachingCacheKey& k) const noexcept {
    std::size_t h = 0;
    // Multiplication binds tighter than ^, so the running hash is scaled before the next part is
    // mixed in. This makes the result depend on order: swapping l2Code and l1Code normally changes
    // it. Overflow wraps, as size_t is unsigned.
    auto mix = [&h](const std::string& s) { h = h * 1'000'003u ^ std::hash<std::string>{}(s); };
    for (const std::string* s :
         {&k.l2Code, &k.l1Code, &k.readerCode, &k.tokenNorm, &k.expectedIpaNorm, &k.targetPhone})
        mix(*s);
    mix(tarvello::app::coachingSourceName(k.source));
    return h * 1'000'003u ^ std::hash<std::int64_t>{}(k.contentVersion);
}
