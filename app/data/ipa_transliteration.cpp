#include "data/ipa_transliteration.hpp"

#include <QRegularExpression>
#include <algorithm>

#include "data/phone_canonical.hpp"
#include "data/phoneme_definition.hpp"

namespace tarvello::app {

namespace {

const QStringList& tableSymbolsLongestFirst() {
    static const QStringList symbols = [] {
        QStringList built;
        for (const PhonemeDef& row : phonemeDefinitions()) {
            built.append(row.symbol);
        }
        std::stable_sort(built.begin(), built.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return built;
    }();
    return symbols;
}

const QHash<QString, QString>& russianFallback() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> built;
        for (const auto& [letter, cyrillic] : russianLetterFallbackRows()) {
            built.insert(letter, cyrillic);
        }
        return built;
    }();
    return map;
}

QString labelOrFallback(const QString& canonical, const QString& l1, const QHash<QString, QString>& labels) {
    if (auto it = labels.constFind(canonical); it != labels.cend()) {
        return *it;
    }
    return fallbackTranscriptToken(canonical, l1);
}

}  // namespace

QString cardFirstLanguage(const QString& code) {
    return cardFirstLanguages().contains(code) ? code : QStringLiteral("en");
}

const QHash<QString, QString>& shortLabelsByFirstLanguage(const QString& firstLanguage) {
    static const std::array<QHash<QString, QString>, 4> byL1 = [] {
        std::array<QHash<QString, QString>, 4> built;
        for (const PhonemeDef& row : phonemeDefinitions()) {
            for (size_t i = 0; i < built.size(); ++i) {
                built[i].insert(row.symbol, row.transliterations[i].label);
            }
        }
        return built;
    }();
    return byL1.at(static_cast<size_t>(cardFirstLanguages().indexOf(cardFirstLanguage(firstLanguage))));
}

QString fallbackTranscriptToken(const QString& phone, const QString& firstLanguage) {
    if (firstLanguage != QStringLiteral("ru")) {
        return phone;
    }
    const auto& fallback = russianFallback();
    if (auto it = fallback.constFind(phone); it != fallback.cend()) {
        return *it;
    }
    QString out;
    for (char32_t codePoint : phone.toUcs4()) {
        const QString letter = QString::fromUcs4(&codePoint, 1);
        out += fallback.value(letter, QStringLiteral("?"));
    }
    return out;
}

QStringList tokenizeIpaForTranslit(const QString& ipa, const QHash<QString, QString>& labels) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString compact = ipa;
    compact.remove(whiteSpace);
    if (compact.isEmpty()) {
        return {};
    }
    if (compact.size() != ipa.size()) {
        return ipa.split(whiteSpace, Qt::SkipEmptyParts);
    }
    QStringList keys = tableSymbolsLongestFirst();
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        if (!keys.contains(it.key())) {
            keys.append(it.key());
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList tokens;
    qsizetype pos = 0;
    while (pos < compact.size()) {
        const QStringView rest = QStringView(compact).mid(pos);
        auto key =
            std::find_if(keys.cbegin(), keys.cend(), [&](const QString& k) { return rest.startsWith(k); });
        if (key != keys.cend()) {
            tokens.append(*key);
            pos += key->size();
        } else {
            tokens.append(compact.mid(pos, 1));
            ++pos;
        }
    }
    return tokens;
}

QString transliterateIpa(const QString& ipa, const QString& firstLanguage, const QString& targetLocale,
                         const QString& separator) {
    const QString trimmed = ipa.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QString l1 = cardFirstLanguage(firstLanguage);
    const auto& labels = shortLabelsByFirstLanguage(l1);
    QStringList pieces;
    for (const QString& token : tokenizeIpaForTranslit(trimmed, labels)) {
        QString sound = token;
        sound.remove(QChar(0x02C8));
        sound.remove(QChar(0x02CC));
        sound = stripArtifacts(sound);
        if (sound.isEmpty()) {
            continue;
        }
        const bool palatal = sound.endsWith(QChar(0x02B2));
        if (palatal) {
            sound.chop(1);
        }
        if (const auto parts = englishRhoticParts(sound, targetLocale)) {
            for (const QString& part : {parts->first, QStringLiteral("ɹ")}) {
                pieces.append(labelOrFallback(canonicalPhone(part, targetLocale), l1, labels));
            }
            continue;
        }
        QString out = labelOrFallback(canonicalPhone(sound, targetLocale), l1, labels);
        if (palatal && l1 == QStringLiteral("ru") && !out.endsWith(QStringLiteral("ь"))) {
            out += QStringLiteral("ь");
        }
        pieces.append(out);
    }
    return pieces.join(separator);
}

}  // namespace tarvello::app
