/*
 * Reduces words and expected pronunciations to the forms used as keys. Both functions walk the
 * text by code point and copy what they do not drop, so the order of the remaining characters is
 * unchanged.
 */
#include "engine/takes/word_normalization.hpp"

#include <QList>
#include <QString>

namespace tarvello::app {

bool isTokenPunctuation(char32_t c) {
    static const std::u32string marks =
        U".,!?;:\"'`\u2019\u2018\u201C\u201D\u00AB\u00BB\u2026()[]{}<>/\\|#$%^&*_+=~@";
    return marks.find(c) != std::u32string::npos;
}

std::string normalizeToken(const std::string& token) {
    QString out;
    for (char32_t c : QString::fromStdString(token).toLower().toUcs4()) {
        // Marks go wherever they stand, not just at the ends: "Don't!" becomes "dont".
        if (QChar::isSpace(c) || isTokenPunctuation(c)) continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out.toStdString();
}

std::string normalizeExpectedIpa(const std::string& ipa) {
    QString out;
    for (char32_t c : QString::fromStdString(ipa).toUcs4()) {
        switch (c) {
            case U'\t':
            case U' ':
            case U'-':
            case U'\u02C8':
            case U'\u02CC':
            case U'\u02D0':
            case U'\u02D1':
                // The continue belongs to the for loop, so the code point is skipped; others, such
                // as the tie bar U+0361, reach the default and are kept.
                continue;
            default:
                out.append(QString::fromUcs4(&c, 1));
        }
    }
    return out.toStdString();
}

}  // namespace tarvello::app
