#pragma once
// The App's language registry, read once from "assets/languages.json": canonical tags, aliases,
// support stage, eSpeak voice and recognition code per language. ensureLoaded runs once at
// start-up, before other threads read it; from then on it is read-only and safe from any thread.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello::app {

// One language of "assets/languages.json".
struct LanguageEntry {
    QString canonical;
    QString stage;
    QString family;
    QString espeak;
    QString asr;
    QString displayName;
    QString defaultAccent;
    QStringList aliases;
    QString enhancedVoiceProfileId = QStringLiteral("voice.system");
    bool operator==(const LanguageEntry&) const = default;
};

// The registry was used before `ensureLoaded` succeeded.
class LanguageRegistryStateError : public std::logic_error {
  public:
    LanguageRegistryStateError();
};

// The languages file could not be decoded (`format`) or has a wrong shape (`type`).
class LanguageRegistryParseError : public std::runtime_error {
  public:
    enum class Kind { format, type };
    LanguageRegistryParseError(Kind kind, const QString& message);
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Reads an asset of the application package by its path ("assets/languages.json");
// throws std::runtime_error when the asset is missing.
using AssetLoader = std::function<QByteArray(const QString& path)>;

// The asset loader over the assets compiled into the App library.
AssetLoader bundledAssetLoader();

// The process-wide table that maps any form of a language tag to its language.
class LanguageRegistry {
  public:
    QList<LanguageEntry> entries;

    // Loads "assets/languages.json" once; a failure leaves the registry empty and
    // reaches the caller through the future.
    static QFuture<void> ensureLoaded(const AssetLoader& loader = bundledAssetLoader());
    static LanguageRegistry parse(const QByteArray& json);
    static const LanguageRegistry& instance();  // throws LanguageRegistryStateError
    static bool isLoaded();

    // Trimmed, lower-cased, "_" → "-".
    static QString normalize(const QString& code);
    // The family of a code; works without a loaded registry (falls back to the base code).
    static std::optional<QString> familyForCode(const std::optional<QString>& code);

    // First entry whose canonical (case-insensitively) or one of whose aliases (exactly)
    // equals the normalised code.
    std::optional<LanguageEntry> lookup(const QString& code) const;
};

// The registry's canonical spelling of a code, else the code trimmed.
QString canonicalTargetLanguageCode(const QString& code);
QString canonicalTargetLanguageCode(const LanguageRegistry& registry, const QString& code);

// The family of a code for accent look-ups; none when the registry lacks it.
std::optional<QString> targetLanguageShortCodeForAccent(const QString& code);

}  // namespace tarvello::app
