#pragma once

// The rules that keep the learner's native language (L1) and target language (L2) apart.

#include <QString>

#include <optional>

namespace tarvello::app {

struct LanguagePair {
    QString l1 = QStringLiteral("en");
    QString l2 = QStringLiteral("fr-FR");
    bool operator==(const LanguagePair&) const = default;
};

// Trimmed, cut before the first "-" or "_", lower-cased; "" for a missing or blank code.
QString primaryLanguageSubtag(const std::optional<QString>& code);
// The primary subtags are equal and not empty: two blank codes are not the same language.
bool isSameLanguage(const QString& a, const QString& b);
// The default pair when both are the same language.
LanguagePair sanitizeLanguagePair(const LanguagePair& pair);
// A new L2; choosing one's own native language swaps the roles.
LanguagePair resolveL2Selection(const LanguagePair& current, const QString& newL2);
// A new L1; choosing the target language as native moves L2 to a practice locale of the old L1.
LanguagePair resolveL1Selection(const LanguagePair& current, const QString& newL1);
// The first active practice language whose language is that of `code`; none without a
// loaded language registry.
std::optional<QString> defaultLocaleForLanguage(const QString& code);

}  // namespace tarvello::app
