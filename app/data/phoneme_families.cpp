#include "data/phoneme_families.hpp"

#include <QHash>

#include "data/keyed_rows.hpp"

#include "data/phoneme_family_rows.hpp"

namespace tarvello::app {

namespace {

const QHash<QString, PhonemeFamily>& familyTable() {
    static const QHash<QString, PhonemeFamily> table = indexRows(phonemeFamilyRows());
    return table;
}

}  // namespace

std::string debugText(PhonemeFamily family) {
    return "PhonemeFamily." + phonemeFamilyName(family).toStdString();
}

QString phonemeFamilyName(PhonemeFamily family) {
    switch (family) {
        case PhonemeFamily::dentalFricatives:
            return QStringLiteral("dentalFricatives");
        case PhonemeFamily::sibilants:
            return QStringLiteral("sibilants");
        case PhonemeFamily::rRhoticVowels:
            return QStringLiteral("rRhoticVowels");
        case PhonemeFamily::vowelLength:
            return QStringLiteral("vowelLength");
        case PhonemeFamily::finalConsonants:
            return QStringLiteral("finalConsonants");
        case PhonemeFamily::paceFiller:
            return QStringLiteral("paceFiller");
        case PhonemeFamily::other:
            return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

PhonemeFamily PhonemeFamilies::familyFor(const QString& symbol) {
    return familyTable().value(symbol, PhonemeFamily::other);
}

std::optional<QString> PhonemeFamilies::firstKnownPhoneme(const QString& ipa) {
    const auto& table = familyTable();
    for (qsizetype i = 0; i < ipa.size(); ++i) {
        if (i + 2 <= ipa.size() && table.contains(ipa.mid(i, 2))) {
            return ipa.mid(i, 2);
        }
        if (table.contains(ipa.mid(i, 1))) {
            return ipa.mid(i, 1);
        }
    }
    return std::nullopt;
}

std::optional<QString> PhonemeFamilies::hintFor(const QString& symbol) {
    static const QHash<QString, QString> hints = indexRows(phonemeHintRows());
    if (auto it = hints.constFind(symbol); it != hints.cend()) {
        return *it;
    }
    return std::nullopt;
}

PhonemeFamilyInfo familyForPhoneme(const QString& symbol, const QString& genericHint) {
    static const QHash<QString, PhonemeFamilyInfo> info = indexRows(phonemeFamilyInfoRows());
    if (auto it = info.constFind(symbol); it != info.cend()) {
        return *it;
    }
    return {QStringLiteral("general"),
            QStringLiteral("Focus sound /") + symbol + QLatin1Char('/'),
            genericHint,
            {QStringLiteral("not a substitute")},
            QStringLiteral("Do not rush through the contrast."),
            QStringLiteral("The target sound should feel stable before the next word.")};
}

}  // namespace tarvello::app
