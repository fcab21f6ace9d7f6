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
    static const QRegularExpression kMarker(QStringLiteral("^\\([a-z]{2,3}(?:[-_][a-z0-9]+)?\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString t = QString::fromStdString(token).trimmed();
    return !t.isEmpty() && kMarker.match(t).hasMatch();
}

std::string stripIpaLanguageMarkers(const std::string& ipa) {
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    const QString text = QString::fromStdString(ipa);
    if (text.trimmed().isEmpty()) return {};
    QStringList kept;
    for (const QString& piece : text.split(kSpace, Qt::SkipEmptyParts))
        if (!isIpaLanguageMarker(piece.toStdString())) kept.append(piece);
    return kept.join(QLatin1Char(' ')).trimmed().toStdString();
}

}  // namespace tarvello::app
