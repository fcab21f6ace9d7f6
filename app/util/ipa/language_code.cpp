#include "util/ipa/language_code.hpp"

namespace tarvello::app {

QString baseLanguageCode(const std::optional<QString>& code, const QString& fallback) {
    if (!code) {
        return fallback;
    }
    const QString trimmed = code->trimmed();
    if (trimmed.isEmpty()) {
        return fallback;
    }
    // The part before the first "-" or "_": scanned, not split by a pattern, as every word
    // of a history row asks it.
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed[end] != u'-' && trimmed[end] != u'_') ++end;
    return trimmed.left(end).toLower();
}

}  // namespace tarvello::app
