#include "data/ipa_validation.hpp"

#include "data/phoneme_inventory.hpp"

#include <map>
#include <mutex>

namespace tarvello::app {

QString normalizePhonemeSymbol(const QString& text) {
    QString s = text.trimmed();
    while (s.startsWith(QLatin1Char('/')) && s.endsWith(QLatin1Char('/')) && s.size() >= 3) {
        s = s.mid(1, s.size() - 2).trimmed();
    }
    return s;
}

QString phonemeDisplayLabel(const QString& symbol) {
    const QString n = normalizePhonemeSymbol(symbol);
    return n.isEmpty() ? QStringLiteral("//") : QLatin1Char('/') + n + QLatin1Char('/');
}

QString phonemeHitDisplayLabel(const QString& symbol, int count) {
    return phonemeDisplayLabel(symbol) + QChar(0x00D7) + QString::number(count);
}

QSet<QString> allowedIpaCharactersFor(const QString& languageCode) {
    QSet<QString> allowed;
    for (const char* base : {" ", ".", ",", ";", ":", "'", "-", "/", "[", "]", "(", ")",
                             "ˈ", "ˌ", "ː", "ʲ", "˥", "˦", "˧", "˨", "˩", "ɑ", "ɡ", "ɚ"}) {
        allowed.insert(QString::fromUtf8(base));
    }
    for (const PhonemeInventoryEntry& entry : canonicalPhonemeInventoryFor(languageCode).entries) {
        for (char32_t codePoint : entry.symbol.toUcs4()) {
            allowed.insert(QString::fromUcs4(&codePoint, 1));
        }
    }
    return allowed;
}

namespace {

// The language's characters, built once per language: the stored takes' words ask for the same
// few languages thousands of times on the load thread.
QSet<QString> allowedIpaCharactersOnce(const QString& languageCode) {
    static std::mutex guard;
    static std::map<QString, QSet<QString>> built;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (const auto it = built.find(languageCode); it != built.end()) return it->second;
    }
    QSet<QString> allowed = allowedIpaCharactersFor(languageCode);  // an unknown language throws
    const std::lock_guard<std::mutex> lock(guard);
    return built.emplace(languageCode, std::move(allowed)).first->second;
}

}  // namespace

bool isIpaTextForLanguage(const QString& text, const QString& languageCode) {
    if (text.trimmed().isEmpty()) {
        return false;
    }
    const QSet<QString> allowed = allowedIpaCharactersOnce(languageCode);
    for (char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (allowed.contains(character)) {
            continue;
        }
        const bool asciiLetter =
            (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z');
        if (!asciiLetter || !allowed.contains(character.toLower())) {
            return false;
        }
    }
    return true;
}

}  // namespace tarvello::app
