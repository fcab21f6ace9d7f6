/*
 * Reduces a phone string to a comparable symbol in a fixed order: stress marks, artefacts,
 * optional palatal mark, locale rule, general rule, then English r-colouring. englishRhoticParts
 * shares the first cleaning steps but skips the rule table, and returns the r part that
 * canonicalPhone drops.
 */
#include "data/phone_canonical.hpp"

#include <QRegularExpression>

#include "util/ipa/language_code.hpp"
#include "util/ipa/notation_rule_table.hpp"

namespace tarvello::app {

namespace {

QString withoutStress(const QString& phone) {
    QString text = phone;
    text.remove(QChar(0x02C8));
    text.remove(QChar(0x02CC));
    return text;
}

bool isEnglish(const QString& locale) {
    return baseLanguageCode(locale, locale) == QStringLiteral("en");
}

}  // namespace

QString stripArtifacts(const QString& text) {
    static const QRegularExpression artifacts(QStringLiteral("[\\x{0361}\"^0-9\\x{02E5}-\\x{02E9}]"));
    static const QRegularExpression edgeHyphens(QStringLiteral("^-+|-+$"));
    QString out = text;
    out.remove(artifacts);
    // Runs after the artefacts are gone, because deleting them can expose a hyphen: "a-1" becomes
    // "a-" and then "a".
    out.remove(edgeHyphens);
    return out;
}

QString canonicalPhone(const QString& phone, const QString& locale, bool stripPalatal) {
    QString text = stripArtifacts(withoutStress(phone));
    if (stripPalatal && text.endsWith(QChar(0x02B2))) {
        text.chop(1);
    }
    const auto& table = notationRuleTable();
    if (auto entry = table.constFind(locale); entry != table.cend()) {
        // A locale rule returns at once, so neither the "*" rule nor the r-colouring step touches
        // its result.
        if (auto rule = entry->constFind(text); rule != entry->cend()) {
            return *rule;
        }
    }
    const QString text2 = table.value(QStringLiteral("*")).value(text, text);
    // The length test keeps a bare "ɹ" whole; with no rule in the way, English "ɑɹ" becomes "ɑ".
    if (isEnglish(locale) && text2.size() >= 2) {
        if (text2.endsWith(QStringLiteral("ɹ")) || text2.endsWith(QLatin1Char('r')) ||
            text2.endsWith(QStringLiteral("ɚ"))) {
            return text2.chopped(1);
        }
    }
    return text2;
}

std::optional<QPair<QString, QString>> englishRhoticParts(const QString& phone, const QString& locale) {
    if (!isEnglish(locale)) {
        return std::nullopt;
    }
    const QString text = stripArtifacts(withoutStress(phone));
    if (text.size() < 2) {
        return std::nullopt;
    }
    if (text.endsWith(QStringLiteral("ɹ")) || text.endsWith(QLatin1Char('r'))) {
        return qMakePair(text.chopped(1), QStringLiteral("ɹ"));
    }
    if (text.endsWith(QStringLiteral("ɚ"))) {
        return qMakePair(text.chopped(1), QStringLiteral("ɚ"));
    }
    return std::nullopt;
}

}  // namespace tarvello::app
