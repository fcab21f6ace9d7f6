/*
 * Resolves the compiled-in accent rows into profiles with finished phoneme sets, then answers
 * lookups over that one shared list. A language code is first turned into its canonical form,
 * which selects the rows, and a requested accent is then matched among those rows by id or alias.
 * The list and the Mexican Spanish set are function-local statics, built on first use and constant
 * afterwards, so references to them stay valid until program exit.
 */
#include "data/target_accent.hpp"

#include "data/phoneme_definition.hpp"
#include "data/target_accent_rows.hpp"

namespace tarvello::app {

const QStringList& mexicanSpanishSymbols() {
    static const QStringList symbols = [] {
        QStringList spanish = phonemeSymbolsForLanguage(QStringLiteral("es"));
        spanish.removeAll(QStringLiteral("θ"));
        return spanish;
    }();
    return symbols;
}

const QList<TargetAccentProfile>& targetAccentProfiles() {
    static const QList<TargetAccentProfile> profiles = [] {
        QList<TargetAccentProfile> built;
        for (const TargetAccentRowSource& row : targetAccentRowSources()) {
            // Declared inside the loop so that each row starts with an empty set and cannot
            // inherit the symbols of the row before it.
            QStringList phonemes;
            switch (row.kind) {
                case TargetAccentRowSource::Kind::explicitSet:
                    phonemes = row.phonemes;
                    break;
                case TargetAccentRowSource::Kind::tableSet:
                    phonemes = phonemeSymbolsForLanguage(row.tableLanguage);
                    break;
                case TargetAccentRowSource::Kind::mexicanSpanish:
                    phonemes = mexicanSpanishSymbols();
                    break;
            }
            built.append({row.id, row.languageCode, row.displayName, phonemes, row.aliases});
        }
        return built;
    }();
    return profiles;
}

QList<TargetAccentProfile> targetAccentProfilesForLanguage(const LanguageRegistry& registry,
                                                           const QString& languageCode) {
    const QString canonical = canonicalTargetLanguageCode(registry, languageCode);
    QList<TargetAccentProfile> rows;
    for (const TargetAccentProfile& profile : targetAccentProfiles()) {
        // The comparison is exact and case-sensitive, so a row is found when its code is spelled
        // just as the canonical form. With no match the result is an empty list, which callers
        // treat as a language without accents.
        if (profile.languageCode == canonical) {
            rows.append(profile);
        }
    }
    return rows;
}

QList<TargetAccentProfile> targetAccentProfilesForLanguage(const QString& languageCode) {
    return targetAccentProfilesForLanguage(LanguageRegistry::instance(), languageCode);
}

QString defaultAccentForLanguage(const LanguageRegistry& registry, const QString& languageCode) {
    if (auto entry = registry.lookup(languageCode)) {
        return entry->defaultAccent;
    }
    return QStringLiteral("standard");
}

QString defaultAccentForLanguage(const QString& languageCode) {
    return defaultAccentForLanguage(LanguageRegistry::instance(), languageCode);
}

// Picks a profile in three steps: the requested accent, then the language's default, then the
// first row. For "en-US", " business " is trimmed and matches an alias of "business-us". "GenAm"
// matches nothing, since case is kept, and falls through to the default. An unknown accent
// therefore never gives nullopt; a language without rows does.
std::optional<TargetAccentProfile> targetAccentProfileFor(const LanguageRegistry& registry,
                                                          const QString& languageCode,
                                                          const std::optional<QString>& accent) {
    const QString canonical = canonicalTargetLanguageCode(registry, languageCode);
    const QList<TargetAccentProfile> rows = targetAccentProfilesForLanguage(registry, canonical);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const QString defaultAccent = defaultAccentForLanguage(registry, canonical);
    const QString requested = accent ? accent->trimmed() : QString();
    const QString wanted = requested.isEmpty() ? defaultAccent : requested;
    for (const TargetAccentProfile& row : rows) {
        if (row.id == wanted || row.aliases.contains(wanted)) {
            return row;
        }
    }
    for (const TargetAccentProfile& row : rows) {
        if (row.id == defaultAccent) {
            return row;
        }
    }
    // Reached when the registry's default names no row here. The early return above guarantees
    // that first() has an element.
    return rows.first();
}

std::optional<TargetAccentProfile> targetAccentProfileFor(const QString& languageCode,
                                                          const std::optional<QString>& accent) {
    return targetAccentProfileFor(LanguageRegistry::instance(), languageCode, accent);
}

// Stricter than targetAccentProfileFor: the accent is neither trimmed nor replaced by a default,
// so an unknown one gives false. A language without rows accepts just "standard", the same name
// defaultAccentForLanguage falls back to.
bool isAccentAvailableForLanguage(const LanguageRegistry& registry, const QString& languageCode,
                                  const QString& accent) {
    const QList<TargetAccentProfile> rows = targetAccentProfilesForLanguage(registry, languageCode);
    if (rows.isEmpty()) {
        return accent == QStringLiteral("standard");
    }
    for (const TargetAccentProfile& row : rows) {
        if (row.id == accent || row.aliases.contains(accent)) {
            return true;
        }
    }
    return false;
}

bool isAccentAvailableForLanguage(const QString& languageCode, const QString& accent) {
    return isAccentAvailableForLanguage(LanguageRegistry::instance(), languageCode, accent);
}

}  // namespace tarvello::app
