#include "engine/scoring/ipa_text.hpp"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tarvello::app {

int countIpaPhonemes(const std::string& ipa) {
    int count = 0;
    for (char32_t c : QString::fromStdString(ipa).toUcs4()) {
        if (QChar::isSpace(c)) continue;
        if (c == U'\u02C8' || c == U'\u02CC' || c == U'\u02D0' || c == U'\u02D1') continue;
        if (c >= 0x0300 && c <= 0x036F) continue;
        ++count;
    }
    return count;
}

bool isIpaLanguageMarker(const std::string& token) {
    // Nearly every token is a phone: reject those without the regular expression.
    const auto first = token.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos || token[first] != '(') return false;
    static const QRegularExpression kMarker(QStringLiteral("^\\([a-z]{2,3}(?:[-_][a-z0-9]+)?\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString t = QString::fromStdString(token).trimmed();
    return !t.isEmpty() && kMarker.match(t).hasMatch();
}

std::string stripIpaLanguageMarkers(const std::string& ipa) {
    static const QRegularExpression kSpace(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    if (ipa.find('(') == std::string::npos) {
        // No marker: only the white space is normalised. A text that may hold white space beyond
        // ASCII (lead bytes of U+0085, U+00A0, U+2000–U+205F, U+3000) takes the general path.
        bool asciiBlanksOnly = true;
        for (unsigned char c : ipa) asciiBlanksOnly = asciiBlanksOnly && c != 0xC2 && c != 0xE2 && c != 0xE3;
        if (asciiBlanksOnly) {
            std::string out;
            bool gap = false;
            for (char c : ipa) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                    gap = !out.empty();
                    continue;
                }
                if (gap) out.push_back(' ');
                gap = false;
                out.push_back(c);
            }
            return out;
        }
    }
    const QString text = QString::fromStdString(ipa);
    if (text.trimmed().isEmpty()) return {};
    QStringList kept;
    for (const QString& piece : text.split(kSpace, Qt::SkipEmptyParts))
        if (!isIpaLanguageMarker(piece.toStdString())) kept.append(piece);
    return kept.join(QLatin1Char(' ')).trimmed().toStdString();
}

}  // namespace tarvello::app
