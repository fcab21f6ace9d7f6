#include "data/prosody/scripts/script_words.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include "tarvello_mandarin_readings/han_script.hpp"

namespace tarvello::app {

QString normalizeScriptWord(const QString& word) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"),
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
