#include "data/prosody/pace/text_language_guess.hpp"

#include <QSet>
#include <algorithm>

#include "data/app_languages.hpp"
#include "data/language_registry.hpp"
#include "data/prosody/pace/function_word_table.hpp"
#include "util/ipa/language_code.hpp"

namespace tarvello::app {

namespace {
constexpr int kMinSignalTokens = 8;
constexpr int kMinTopCount = 3;
constexpr int kMinLead = 2;

// The token punctuation class of the word filters.
bool isTokenPunctuation(char32_t c) {
    static const QString marks = QString::fromUtf8(".,!?;:\"'’‘“”«»…()[]{}<>/\\|#$%^&*_+=~`@");
    return QChar::isSpace(c) || (c <= 0xFFFF && marks.contains(QChar(static_cast<char16_t>(c))));
}

QString familyOfOption(const PracticeLanguageOption& option, const LanguageRegistry& registry) {
    if (const auto entry = registry.lookup(option.code)) {
        return entry->family;
    }
    return baseLanguageCode(option.code, QString());
}

QStringList detectableFamilies() {
    QStringList families;
    for (const QString& candidate : pitchLanguageCandidateFamilies()) {
        const QString family = candidate.trimmed().toLower();
        if (!families.contains(family) && functionWordsFor(family) != nullptr) {
            families.append(family);
        }
    }
    return families;
}

std::optional<PracticeLanguageOption> firstOptionOfFamily(const QString& key) {
    if (key.isEmpty() || !LanguageRegistry::isLoaded()) {
        return std::nullopt;
    }
    const LanguageRegistry& registry = LanguageRegistry::instance();
    for (const PracticeLanguageOption& option : activePracticeLanguageOptions()) {
        if (familyOfOption(option, registry) == key) {
            return option;
        }
    }
    return std::nullopt;
}
}  // namespace

QStringList pitchSignalTokens(const QString& text) {
    QStringList tokens;
    QString part;
    const auto flush = [&] {
        QString cleaned;
        for (char32_t c : part.toLower().toUcs4()) {
            if (!isTokenPunctuation(c)) {
                cleaned.append(QString::fromUcs4(&c, 1));
            }
        }
        const auto codePoints = cleaned.toUcs4();
        if (codePoints.size() >= 2 || (codePoints.size() == 1 && codePoints.first() > 127)) {
            tokens.append(cleaned);
        }
        part.clear();
    };
    // Non-letters separate words, and apostrophes split a word too, so the parts are
    // the runs of letters.
    for (char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c)) {
            part.append(QString::fromUcs4(&c, 1));
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

QStringList pitchLanguageCandidateFamilies() {
    QStringList families;
    if (!LanguageRegistry::isLoaded()) {
        for (const auto& row : functionWordTable()) {
            families.append(row.first);
        }
        return families;
    }
    const LanguageRegistry& registry = LanguageRegistry::instance();
    for (const PracticeLanguageOption& option : activePracticeLanguageOptions()) {
        const QString family = familyOfOption(option, registry);
        if (!families.contains(family) && functionWordsFor(family) != nullptr) {
            families.append(family);
        }
    }
    return families;
}

std::optional<QString> roughPitchLanguageFamily(const QString& text) {
    const QStringList tokens = pitchSignalTokens(text);
    if (tokens.size() < kMinSignalTokens) {
        return std::nullopt;
    }
    const QSet<QString> distinct(tokens.begin(), tokens.end());
    QList<QPair<int, QString>> counts;
    for (const QString& family : detectableFamilies()) {
        const QSet<QString>& words = *functionWordsFor(family);
        const auto count = std::count_if(distinct.begin(), distinct.end(),
                                         [&](const QString& t) { return words.contains(t); });
        counts.append({static_cast<int>(count), family});
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (counts.first().first < kMinTopCount) {
        return std::nullopt;
    }
    if (counts.size() >= 2 && counts.at(0).first - counts.at(1).first < kMinLead) {
        return std::nullopt;
    }
    return counts.first().second;
}

QString pitchLanguageLabelForFamily(const QString& family) {
    const QString key = family.trimmed().toLower();
    if (key.isEmpty()) {
        return family.toUpper();
    }
    if (LanguageRegistry::isLoaded()) {
        const LanguageRegistry& registry = LanguageRegistry::instance();
        if (const auto option = firstOptionOfFamily(key)) {
            const auto entry = registry.lookup(option->code);
            if (entry && !entry->displayName.isEmpty()) {
                return entry->displayName;
            }
            return option->label.section(QStringLiteral(" · "), 0, 0);
        }
        for (const LanguageEntry& entry : registry.entries) {
            if (entry.family == key) {
                return entry.displayName;
            }
        }
    }
    return key.toUpper();
}

std::optional<QString> pitchLanguageCodeForFamily(const QString& family) {
    const auto option = firstOptionOfFamily(family.trimmed().toLower());
    return option ? std::optional(option->code) : std::nullopt;
}

}  // namespace tarvello::app
