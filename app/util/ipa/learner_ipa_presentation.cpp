#include "util/ipa/learner_ipa_presentation.hpp"

#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {

namespace {
QString toneLetters(int tone) {
    switch (tone) {
        case 1:
            return QStringLiteral("˥˥");
        case 2:
            return QStringLiteral("˧˥");
        case 3:
            return QStringLiteral("˨˩˦");
        case 4:
            return QStringLiteral("˥˩");
        default:
            return {};
    }
}
}  // namespace

QString MandarinTargetNotation::mapping() const {
    QStringList labels;
    for (const auto& syllable : syllables) {
        labels.append(syllable.surfaceLabel);
    }
    return labels.join(QLatin1Char(' ')) + QStringLiteral(" → [") + ipa + QLatin1Char(']');
}

QString learnerBroadIpa(const QString& pinyin, int tone, const MandarinSyllableIpa& syllableIpa) {
    QString text = syllableIpa(pinyin, tone);
    text.remove(QLatin1Char(' '));
    const QString letters = toneLetters(tone);
    if (letters.isEmpty() || text.isEmpty()) {
        return text;
    }
    const QString tail = tone == 1 ? QStringLiteral("˥") : letters;
    if (text.endsWith(tail)) {
        text.chop(tail.size());
        text += letters;
    }
    return text;
}

std::optional<MandarinTargetNotation> MandarinTargetNotation::fromSyllables(
    const QList<MandarinSyllableRecord>& records, const MandarinSyllableIpa& syllableIpa) {
    MandarinTargetNotation notation;
    QStringList ipas;
    for (const auto& record : records) {
        if (record.pinyin.trimmed().isEmpty() || record.surfaceTone < 1 || record.surfaceTone > 4) {
            return std::nullopt;
        }
        const QString ipa = learnerBroadIpa(record.pinyin, record.surfaceTone, syllableIpa);
        if (ipa.isEmpty()) {
            return std::nullopt;
        }
        notation.syllables.append({record.surfaceLabel, ipa});
        ipas.append(ipa);
    }
    notation.ipa = ipas.join(QLatin1Char(' '));
    return notation;
}

LearnerIpaPresentation LearnerIpaPresentation::forWord(
    const QString& languageCode, const QString& expectedIpa, const QString& heardIpa,
    std::optional<MandarinTargetNotation> mandarinNotation) {
    return {ipaForLearnerDisplay(expectedIpa, languageCode), ipaForLearnerDisplay(heardIpa, languageCode),
            std::move(mandarinNotation)};
}

}  // namespace tarvello::app
