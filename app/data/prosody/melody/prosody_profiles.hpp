#pragma once
// Per-language rules for sentence melody: which ending each kind of sentence is expected
// to have and whether it is judged or only shown, read from the shipped profile asset.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/language_registry.hpp"

namespace tarvello::app {

enum class ProsodyQuestionType { none, polar, wh, alternative, echo, unknown };
enum class ExpectedPitchEvent { boundaryFall, boundaryRise, nuclearRiseFall, salientDelivery, unknown };
enum class ProsodyVerdictMode { observe, compare };

// The rules by which one language's sentence endings are expected and judged.
struct SentenceProsodyProfile {
    QString id;
    QString language;  // base language code: "en-GB" is held as "en"
    ExpectedPitchEvent statementEvent = ExpectedPitchEvent::unknown;
    ProsodyVerdictMode statementVerdict = ProsodyVerdictMode::observe;
    ProsodyQuestionType questionDefaultType = ProsodyQuestionType::unknown;
    QMap<ProsodyQuestionType, ExpectedPitchEvent> questionEvents;
    QMap<ProsodyQuestionType, ProsodyVerdictMode> questionVerdicts;
    QSet<QString> whWords;
    QSet<QString> polarStarters;
    QSet<QString> polarMarkers;
    QSet<QString> polarPhrases;
    QSet<QString> alternativeWords;

    ExpectedPitchEvent questionEventFor(ProsodyQuestionType type) const;    // unknown when missing
    ProsodyVerdictMode questionVerdictFor(ProsodyQuestionType type) const;  // observe when missing

    // None when the value is not an object or a required member is missing or bad;
    // JsonTypeError when "id" or "language" holds a non-text.
    static std::optional<SentenceProsodyProfile> fromJson(const nlohmann::json& value);
    bool operator==(const SentenceProsodyProfile&) const = default;
};

struct SentenceProsodyProfileCatalog {
    int version = 1;
    QList<SentenceProsodyProfile> profiles;  // asset order, never empty

    // The first profile whose language is the code's base language.
    std::optional<SentenceProsodyProfile> profileFor(const QString& languageCode) const;

    // All or nothing; JsonTypeError for a non-number "version" or a non-text profile id or language.
    static std::optional<SentenceProsodyProfileCatalog> fromJson(const nlohmann::json& value);
    bool operator==(const SentenceProsodyProfileCatalog&) const = default;
};

inline constexpr const char* kProsodyProfilesAsset = "assets/prosody/prosody_profiles.v1.json";

// Reads and decodes the profiles asset; none on any failure (missing asset, bad JSON,
// wrong types), in which case no sentence review is made.
std::optional<SentenceProsodyProfileCatalog> loadSentenceProsodyProfileCatalog(const AssetLoader& loader);

}  // namespace tarvello::app

namespace tarvello::app {

// The shipped profiles, read once for the process on first use.
const std::optional<SentenceProsodyProfileCatalog>& bundledSentenceProsodyProfiles();

}  // namespace tarvello::app
