/*
 * Builds the text keys for aggregates, workspaces and preferences from tokens, language codes and
 * ids.
 */
#include "engine/dao/workspace_keys.hpp"

#include <QString>

namespace tarvello::app {

std::string aggregateMarkKey(const std::string& token, const std::string& expectedIpa) {
    return token + kAggregateKeySeparator + expectedIpa;
}

// Each run of other characters becomes a single hyphen: " Fr__CA " gives "fr-ca". Letters outside
// a to z count as such characters too, and an empty code gives an empty segment.
std::string workspaceSegment(const std::string& languageCode) {
    const QString lowered = QString::fromStdString(languageCode).trimmed().toLower();
    std::string out;
    bool inRun = false;
    for (QChar ch : lowered) {
        const char16_t u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += static_cast<char>(u);
            inRun = false;
        } else if (!inRun) {
            out += '-';
            inRun = true;
        }
    }
    return out;
}

// Encodes a colon as %3A, so a colon inside an id cannot be taken for the separator in the
// preference key.
std::string uriComponent(const std::string& text) {
    return QString::fromStdString(text).toUtf8().toPercentEncoding("!~*'()").toStdString();
}

std::string personalTrainingWordsPreferenceKey(const std::string& workspaceId,
                                               const std::string& languageCode) {
    return "training.personal_words.v1:" + uriComponent(workspaceId) + ":" + uriComponent(languageCode);
}

}  // namespace tarvello::app
