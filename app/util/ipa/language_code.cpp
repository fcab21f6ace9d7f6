#include "util/ipa/language_code.hpp"

#include <QRegularExpression>

namespace tarvello::app {

QString baseLanguageCode(const std::optional<QString>& code, const QString& fallback) {
    if (!code) {
        return fallback;
    }
    const QString trimmed = code->trimmed();
    if (trimmed.isEmpty()) {
        return fallback;
    }
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    return trimmed.split(separators).first().toLower();
}

}  // namespace tarvello::app
