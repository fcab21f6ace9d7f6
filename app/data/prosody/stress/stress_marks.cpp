#include "data/prosody/stress/stress_marks.hpp"

#include <QRegularExpression>

#include "util/ipa/ipa_vowels.hpp"

namespace tarvello::app {

namespace {
bool isMark(char32_t c) {
    return c == kPrimaryStress || c == kSecondaryStress || c == kLengthMark;
}

int vowelAfterMark(const QString& ipa, char32_t mark) {
    bool seen = false;
    int position = 0;
    for (char32_t c : ipa.toUcs4()) {
        if (isMark(c)) {
            seen = seen || c == mark;
            continue;
        }
        if (seen && isIpaVowelRune(c)) {
            return position;
        }
        ++position;
    }
    return -1;
}
}  // namespace

QString stripStressAndLength(const QString& ipa) {
    QString stripped = ipa;
    stripped.remove(QChar(kPrimaryStress)).remove(QChar(kSecondaryStress)).remove(QChar(kLengthMark));
    return stripped;
}

StressedVowel findStressedVowelIndex(const QString& ipa) {
    if (ipa.isEmpty()) {
        return {};
    }
    const int primary = vowelAfterMark(ipa, kPrimaryStress);
    return {primary >= 0 ? primary : vowelAfterMark(ipa, kSecondaryStress)};
}

bool containsIpaVowel(const QString& text) {
    const auto codePoints = text.toUcs4();
    return std::any_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return isIpaVowelRune(c); });
}

bool isIpaVowel(const QString& text) {
    return isIpaVowelSymbol(stripStressAndLength(text));
}

QStringList ipaTokens(const QString& ipa) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return ipa.split(whitespace, Qt::SkipEmptyParts);
}

}  // namespace tarvello::app
