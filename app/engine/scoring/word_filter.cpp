/*
 * Decides which tokens are noise and which are function words, working on the normalised form of a
 * token wherever letter case does not matter. The roman numeral test is the exception and needs
 * the raw token. The token-level function word check tries the whole token first and then its
 * pieces between apostrophes, where it accepts junk pieces too.
 */
#include "engine/scoring/word_filter.hpp"

#include <QRegularExpression>

#include "data/language_display.hpp"
#include "data/prosody/pace/function_word_table.hpp"
#include "engine/takes/word_normalization.hpp"

namespace tarvello::app {
namespace {

// Takes a whole code point, since the last range lies beyond what one UTF-16 unit can hold.
bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2EBEF);
}

QString normalized(const QString& token) {
    return QString::fromStdString(normalizeToken(token.toStdString()));
}

// The token without white space and punctuation, letters in their own case.
QString withoutPunctuation(const QString& text) {
    QString out;
    // Normalises one code point at a time to see whether anything is left of it, but keeps the
    // original, so case survives for the numeral test.
    for (char32_t c : text.toUcs4()) {
        const QString piece = QString::fromUcs4(&c, 1);
        if (!normalized(piece).isEmpty()) out.append(piece);
    }
    return out;
}

bool isUppercaseRomanNumeral(const QString& token) {
    // Every group may be empty, so the pattern also matches an empty string; the checks below rule
    // that out first. "XIV" matches as X and IV, while "IIII" does not.
    static const QRegularExpression kRoman(
        QStringLiteral("^M{0,3}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})$"));
    const QString t = token.trimmed();
    if (normalized(t).isEmpty()) return false;
    const QString s = withoutPunctuation(t);
    if (s.isEmpty()) return false;
    // The case test comes first: "iv" and "Iv" are words, "IV" is a numeral.
    return s == s.toUpper() && s != s.toLower() && kRoman.match(s).hasMatch();
}

}  // namespace

bool isJunkToken(const QString& token) {
    static const QRegularExpression kDigits(QStringLiteral("^\\d+$"));
    const QString n = normalized(token);
    if (n.isEmpty()) return true;
    const QList<uint> points = n.toUcs4();
    // A single Han character can be a word by itself, so it is kept where a lone letter is
    // dropped.
    if (points.size() <= 1 && !isHan(points.value(0))) return true;
    if (kDigits.match(n).hasMatch()) return true;
    return isUppercaseRomanNumeral(token);
}

bool isFunctionWord(const QString& word, const std::optional<QString>& languageCode) {
    if (word.isEmpty() || !languageCode) return false;
    const QSet<QString>* words = functionWordsFor(languageFamilyForDisplay(*languageCode));
    return words && words->contains(word);
}

bool isFunctionWordToken(const QString& token, const std::optional<QString>& languageCode) {
    if (isFunctionWord(normalized(token), languageCode)) return true;
    static const QRegularExpression kApostrophes(QStringLiteral("['\u2019\u2018`]+"));
    QStringList parts;
    for (const QString& piece : token.split(kApostrophes)) {
        const QString n = normalized(piece);
        if (!n.isEmpty()) parts.append(n);
    }
    // With fewer than two pieces left, as in "dogs'", the split adds nothing to the whole-token
    // check above.
    if (parts.size() < 2) return false;
    for (const QString& part : parts)
        if (!isJunkToken(part) && !isFunctionWord(part, languageCode)) return false;
    return true;
}

}  // namespace tarvello::app
