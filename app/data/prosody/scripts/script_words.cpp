#include "data/prosody/scripts/script_words.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::app {

bool isWordCharacter(char32_t c) {
    const auto category = U_GET_GC_MASK(static_cast<UChar32>(c));
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
           (category & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

QStringList writtenWords(const QString& text) {
    const QList<uint> points = text.toUcs4();
    QString kept;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const auto c = static_cast<char32_t>(points[i]);
        const bool apostrophe = (c == U'\'' || c == U'\u2019') && i > 0 && i + 1 < points.size() &&
                                isWordCharacter(points[i - 1]) && isWordCharacter(points[i + 1]);
        if (isWordCharacter(c) || apostrophe || c == U'-' || u_isUWhiteSpace(static_cast<UChar32>(c)))
            kept += QString::fromUcs4(&c, 1);
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return kept.split(blanks, Qt::SkipEmptyParts);
}

QString lowerCaseIn(const QString& text, const QString& languageCode) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    const QString language = languageCode.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    s.toLower(language.isEmpty() ? icu::Locale::getRoot() : icu::Locale(language.toLatin1().constData()));
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

QString normalizeScriptWord(const QString& word) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{M}\\p{N}]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return mandarin::foldHanScript(foldOrthographicVariants(word.toLower().remove(nonWord)));
}

QString foldOrthographicVariants(const QString& text) {
    const auto folded = [](char16_t c) -> std::optional<QString> {
        switch (c) {
            case u'\u0451':
                return QString(QChar(u'\u0435'));
            case u'\u0219':
                return QString(QChar(u'\u015F'));
            case u'\u021B':
                return QString(QChar(u'\u0163'));
            case u'\u0153':
                return QStringLiteral("oe");
            case u'\u0623':
            case u'\u0625':
            case u'\u0622':
            case u'\u0671':
                return QString(QChar(u'\u0627'));
            case u'\u0629':
                return QString(QChar(u'\u0647'));
            case u'\u0649':
            case u'\u0626':
                return QString(QChar(u'\u064A'));
            case u'\u0624':
                return QString(QChar(u'\u0648'));
            case u'\u0640':
                return QString();
            default:
                return std::nullopt;
        }
    };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return folded(c.unicode()).has_value(); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (const auto replacement = folded(c.unicode())) {
            out += *replacement;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tarvello::app
