/*
 * Decodes the per-language melody rules from JSON into typed profiles and picks one by language.
 * Small readers turn enum names, word lists and question-type maps into values, the profile
 * decoder combines them, and the catalog decoder collects the profiles that succeed. Missing
 * required members reject a profile, whereas optional lists and maps become empty and unknown map
 * entries are dropped. The loader turns exceptions into an empty result, which the process-wide
 * accessor keeps like any other.
 */
#include "data/prosody/melody/prosody_profiles.hpp"

#include <array>
#include <utility>

#include "data/prosody/bundle/prosody_asset_loader.hpp"
#include "data/prosody/records/json_reading.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace {
// Searches the table in order for an exact, case-sensitive match; an unlisted name gives none,
// which callers must tell apart from the enum's own unknown member.
template <typename Enum, std::size_t N>
std::optional<Enum> memberFor(const nlohmann::json* value,
                              const std::array<std::pair<const char*, Enum>, N>& table) {
    // Enumerated values are compared by their text: a number or boolean never matches.
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    // The reference avoids copying the string and is valid only because the type was checked
    // first; get_ref throws on a mismatch.
    const std::string& text = value->get_ref<const std::string&>();
    for (const auto& [name, member] : table) {
        if (text == name) {
            return member;
        }
    }
    return std::nullopt;
}

// The array size must match the number of rows in these tables: a larger one would leave a null
// name, which memberFor cannot compare with a string.
constexpr std::array<std::pair<const char*, ProsodyQuestionType>, 6> kQuestionTypes{{
    {"none", ProsodyQuestionType::none},
    {"polar", ProsodyQuestionType::polar},
    {"wh", ProsodyQuestionType::wh},
    {"alternative", ProsodyQuestionType::alternative},
    {"echo", ProsodyQuestionType::echo},
    {"unknown", ProsodyQuestionType::unknown},
}};
constexpr std::array<std::pair<const char*, ExpectedPitchEvent>, 5> kEvents{{
    {"boundary_fall", ExpectedPitchEvent::boundaryFall},
    {"boundary_rise", ExpectedPitchEvent::boundaryRise},
    {"nuclear_rise_fall", ExpectedPitchEvent::nuclearRiseFall},
    {"salient_delivery", ExpectedPitchEvent::salientDelivery},
    {"unknown", ExpectedPitchEvent::unknown},
}};
constexpr std::array<std::pair<const char*, ProsodyVerdictMode>, 2> kVerdicts{{
    {"observe", ProsodyVerdictMode::observe},
    {"compare", ProsodyVerdictMode::compare},
}};

std::optional<ProsodyQuestionType> questionType(const nlohmann::json* value) {
    return memberFor(value, kQuestionTypes);
}
std::optional<ExpectedPitchEvent> expectedEvent(const nlohmann::json* value) {
    return memberFor(value, kEvents);
}
std::optional<ProsodyVerdictMode> verdictMode(const nlohmann::json* value) {
    return memberFor(value, kVerdicts);
}

// A missing member or one that is not an array gives an empty set. Entries are trimmed and
// lower-cased, so " Who " and "who" become one entry, and lookups must use lower-case words.
QSet<QString> stringSet(const nlohmann::json& object, const char* key) {
    QSet<QString> set;
    const nlohmann::json* array = jsonMember(object, key);
    if (array == nullptr || !array->is_array()) {
        return set;
    }
    for (const auto& element : *array) {
        if (!element.is_string()) {
            continue;
        }
        const QString word = QString::fromStdString(element.get<std::string>()).trimmed().toLower();
        if (!word.isEmpty()) {
            set.insert(word);
        }
    }
    return set;
}

// Keeps an entry only if both its key and its value are recognised. A misspelt question type or
// event therefore disappears quietly, and lookups for that type fall back to their defaults.
template <typename Value, typename Read>
QMap<ProsodyQuestionType, Value> typeMap(const nlohmann::json& object, const char* key, Read read) {
    QMap<ProsodyQuestionType, Value> map;
    const nlohmann::json* members = jsonMember(object, key);
    if (members == nullptr || !members->is_object()) {
        return map;
    }
    for (auto it = members->begin(); it != members->end(); ++it) {
        // The key is wrapped in a JSON value so that questionType can read it through the same
        // pointer interface as member values.
        const nlohmann::json keyText = it.key();
        const auto type = questionType(&keyText);
        const auto value = read(&it.value());
        if (type && value) {
            map.insert(*type, *value);
        }
    }
    return map;
}
}  // namespace

ExpectedPitchEvent SentenceProsodyProfile::questionEventFor(ProsodyQuestionType type) const {
    return questionEvents.value(type, ExpectedPitchEvent::unknown);
}

ProsodyVerdictMode SentenceProsodyProfile::questionVerdictFor(ProsodyQuestionType type) const {
    return questionVerdicts.value(type, ProsodyVerdictMode::observe);
}

std::optional<SentenceProsodyProfile> SentenceProsodyProfile::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> id = readText(value, "id");
    const std::optional<QString> language = readText(value, "language");
    const auto statementEvent = expectedEvent(jsonMember(value, "statement_event"));
    const auto statementVerdict = verdictMode(jsonMember(value, "statement_verdict"));
    const auto defaultType = questionType(jsonMember(value, "question_default_type"));
    // These five members are required. The maps and word sets read below may be absent and are
    // then empty.
    if (!id || id->isEmpty() || !language || language->isEmpty() || !statementEvent || !statementVerdict ||
        !defaultType) {
        return std::nullopt;
    }
    SentenceProsodyProfile profile;
    profile.id = *id;
    // Storing only the base code is what lets profileFor find a profile by plain equality.
    profile.language = baseLanguageCode(*language, QString());
    profile.statementEvent = *statementEvent;
    profile.statementVerdict = *statementVerdict;
    profile.questionDefaultType = *defaultType;
    profile.questionEvents = typeMap<ExpectedPitchEvent>(value, "question_events", expectedEvent);
    profile.questionVerdicts = typeMap<ProsodyVerdictMode>(value, "question_verdicts", verdictMode);
    profile.whWords = stringSet(value, "wh_words");
    profile.polarStarters = stringSet(value, "polar_starters");
    profile.polarMarkers = stringSet(value, "polar_markers");
    profile.polarPhrases = stringSet(value, "polar_phrases");
    profile.alternativeWords = stringSet(value, "alternative_words");
    return profile;
}

std::optional<SentenceProsodyProfile> SentenceProsodyProfileCatalog::profileFor(
    const QString& languageCode) const {
    // The requested code is reduced in the same way as the stored one, so "en-US" finds a profile
    // written for "en-GB".
    const QString base = baseLanguageCode(languageCode, QString());
    for (const SentenceProsodyProfile& profile : profiles) {
        if (profile.language == base) {
            return profile;
        }
    }
    return std::nullopt;
}

std::optional<SentenceProsodyProfileCatalog> SentenceProsodyProfileCatalog::fromJson(
    const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::optional<int> version = readTruncatedInt(value, "version");
    const nlohmann::json* profiles = jsonMember(value, "profiles");
    // An absent version also fails here, since an empty optional is never equal to 1.
    if (version != 1 || profiles == nullptr || !profiles->is_array()) {
        return std::nullopt;
    }
    SentenceProsodyProfileCatalog catalog;
    for (const auto& element : *profiles) {
        // A profile that decodes to none is skipped and the others are kept, but an exception from
        // a wrongly typed id or language ends the whole decode.
        if (auto profile = SentenceProsodyProfile::fromJson(element)) {
            catalog.profiles.append(std::move(*profile));
        }
    }
    // A catalog without a usable profile is refused, so a decoded one has at least one entry.
    if (catalog.profiles.isEmpty()) {
        return std::nullopt;
    }
    return catalog;
}

std::optional<SentenceProsodyProfileCatalog> loadSentenceProsodyProfileCatalog(const AssetLoader& loader) {
    // Exceptions from the loader, the parser and the member readers all end here, so callers need
    // to handle only an empty optional.
    try {
        return SentenceProsodyProfileCatalog::fromJson(
            parseJsonOrDiscarded(loader(QString::fromLatin1(kProsodyProfilesAsset))));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tarvello::app

namespace tarvello::app {

const std::optional<SentenceProsodyProfileCatalog>& bundledSentenceProsodyProfiles() {
    // The function-local static is initialised once, even with concurrent first calls. An empty
    // result is kept too, so a failed load is not retried until the process restarts.
    static const std::optional<SentenceProsodyProfileCatalog> catalog =
        loadSentenceProsodyProfileCatalog(prosodyAssetLoader());
    return catalog;
}

}  // namespace tarvello::app
