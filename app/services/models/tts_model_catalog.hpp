#pragma once

// The selectable speech-synthesis models with the languages each speaks, the local
// neural (Piper) voice of each locale, and the reading voice route of a locale.

#include <QSet>
#include <QString>
#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "services/models/model_catalog.hpp"

namespace tarvello::app {

struct TtsModelOption {
    QString id;
    QString label;
    std::optional<QString> artifactId;
    QSet<QString> languages;  // primary subtags; empty: any
    QSet<QString> locales;    // normalised locale keys; when set they decide alone

    bool supportsLocale(const QString& locale) const;
    bool operator==(const TtsModelOption&) const = default;
};

struct ReadingVoiceProfileRoute {
    TtsVoiceProfile profile;
    ReadingVoiceMode mode = ReadingVoiceMode::system;
    bool isSystem() const { return mode == ReadingVoiceMode::system || profile.isSystem(); }
    bool operator==(const ReadingVoiceProfileRoute&) const = default;
};

class TtsModelCatalog {
  public:
    static const QList<TtsModelOption>& options();
    static TtsVoiceProfile systemProfile();

    static QString normalizeLocale(const std::optional<QString>& locale);
    static QString primaryLanguage(const QString& locale);
    static std::optional<QString> piperLocaleKey(const QString& locale);
    static std::optional<QString> piperArtifactIdForLocale(const QString& locale);
    static std::optional<QString> piperVoiceLabelForLocale(const QString& locale);
    // The language the locale's Piper voice speaks, as a tag to name it by: with its region
    // where voices differ by region ("fr-FR", "pt-BR"), else the language alone ("de").
    static std::optional<QString> piperVoiceLanguageForLocale(const QString& locale);
    static TtsModelOption byId(const QString& modelId);
    static QString resolveModelIdForLocale(const QString& modelId, const QString& locale);
    static ReadingVoiceProfileRoute readingVoiceRouteForLocale(const QString& locale, ReadingVoiceMode mode);
};

}  // namespace tarvello::app
