/*
 * Keeps a learner's own language (l1) and practised language (l2) from being the same one. Codes
 * are compared by their primary subtag alone, so regional variants count as one language. When a
 * new choice collides with the other side, the two selection functions try to swap the old value
 * across, and return an empty pair if that cannot work.
 */
#include "services/settings/language_pair.hpp"

#include "data/app_languages.hpp"
#include "data/language_registry.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

// "pt_BR" and " PT-br " both give "pt"; a code without a separator is kept whole, and no code
// gives an empty string.
QString primaryLanguageSubtag(const std::optional<QString>& code) {
    if (!code) return {};
    const QString trimmed = code->trimmed();
    qsizetype cut = trimmed.size();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('_')) {
            cut = i;
            break;
        }
    }
    return trimmed.left(cut).toLower();
}

// Two empty codes are not the same language, so an unset pair is no collision.
bool isSameLanguage(const QString& a, const QString& b) {
    const QString pa = primaryLanguageSubtag(a);
    return !pa.isEmpty() && pa == primaryLanguageSubtag(b);
}

LanguagePair sanitizeLanguagePair(const LanguagePair& pair) {
    return isSameLanguage(pair.l1, pair.l2) ? LanguagePair{} : pair;
}

LanguagePair resolveL2Selection(const LanguagePair& current, const QString& newL2) {
    if (!isSameLanguage(newL2, current.l1)) return {current.l1, newL2};
    // From en and fr-FR, choosing en-GB to practise gives fr and en-GB.
    const QString swapped = primaryLanguageSubtag(current.l2);
    if (swapped.isEmpty() || isSameLanguage(swapped, newL2)) return {};
    return {swapped, newL2};
}

LanguagePair resolveL1Selection(const LanguagePair& current, const QString& newL1) {
    if (!isSameLanguage(newL1, current.l2)) return {newL1, current.l2};
    // The old l1 may be a bare language, but l2 needs a practice locale, so one is looked up.
    const std::optional<QString> locale = defaultLocaleForLanguage(current.l1);
    if (!locale || isSameLanguage(*locale, newL1)) return {};
    return {newL1, *locale};
}

// The first option in list order wins. Before the registry is loaded there is no answer, and a
// colliding l1 choice then clears the pair.
std::optional<QString> defaultLocaleForLanguage(const QString& code) {
    const QString subtag = primaryLanguageSubtag(code);
    if (subtag.isEmpty() || !LanguageRegistry::isLoaded()) return std::nullopt;
    for (const PracticeLanguageOption& option : activePracticeLanguageOptions()) {
        const QString language =
            targetLanguageShortCodeForAccent(option.code).value_or(baseLanguageCode(option.code, QString()));
        if (language == subtag) return option.code;
    }
    return std::nullopt;
}

}  // namespace tarvello::app
