#pragma once
// The accent-route contract: which backend, artefact, system voice or voice
// style renders each pair of a locale and a voice persona, and the language
// defaults from which routes are built where no certified route exists. The
// engine ships it as the resource "tts-accent-routes.v1.json".
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello::engine::TtsAccentRouteRegistry {

// A document that is not a valid contract, or two routes under one key.
class ContractError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Route {
    struct Permissions {
        bool dynamicText = false;
        bool teachingAudio = false;
        bool operator==(const Permissions&) const = default;
    };

    static constexpr const char* languageDefaultStatus = "language_default";

    std::string key;
    std::string routeId;
    std::string routeVersion;
    std::string locale;
    std::string personaId;
    std::string backend;
    std::string backendRevision;
    std::optional<std::string> artifactId;
    std::optional<std::string> styleId;
    std::optional<std::string> styleSha256;
    std::optional<std::string> voiceId;
    std::string certificationStatus;
    std::string certificationVersion;
    std::optional<std::string> certificationReportId;
    Permissions permissions;

    bool isLanguageDefault() const { return certificationStatus == languageDefaultStatus; }
    bool operator==(const Route&) const = default;
};

struct LanguageDefaults {
    struct LocaleBackend {
        std::string backend;
        std::string artifactId;
        bool operator==(const LocaleBackend&) const = default;
    };
    std::string backend;
    std::string artifactId;
    std::map<std::string, std::string> personaStyles;
    std::vector<std::string> accentGatedLocales;
    std::map<std::string, LocaleBackend> localeBackends;
    bool operator==(const LanguageDefaults&) const = default;
};

struct Contract {
    std::vector<Route> routes;
    std::optional<LanguageDefaults> languageDefaults;
    bool operator==(const Contract&) const = default;
};

using RouteIndex = std::map<std::string, Route>;

// Throws ContractError.
Contract decodeContract(std::string_view json);
// Throws ContractError "duplicate TTS accent route key <key>".
RouteIndex index(const std::vector<Route>& routes);
// The index of a document's routes; its language defaults are checked, not returned.
RouteIndex decode(std::string_view json);

// The engine's own contract and its index, loaded once per process on first
// use. A missing or invalid resource ends the process with status 70 and the
// reason on stderr: the engine cannot render teaching audio without it.
const Contract& resourceContract();
const RouteIndex& resourceRouteIndex();

// The resource's contract from its bytes (none: the resource is missing);
// throws ContractError with the message the process ends with.
Contract loadResource(const std::optional<std::string>& bytes);
// loadResource, ending the process with status 70 and its message on stderr when it fails.
Contract loadResourceOrExit(const std::optional<std::string>& bytes);

}  // namespace tarvello::engine::TtsAccentRouteRegistry
