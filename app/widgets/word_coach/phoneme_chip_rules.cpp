#include "widgets/word_coach/phoneme_chip_rules.hpp"

#include <algorithm>
#include <cmath>

#include "data/ipa_transliteration.hpp"
#include "util/ipa/ipa_display.hpp"

namespace tarvello::app {

PhonemeChipLayout phonemeChipLayout(int count, double available, bool compact, bool hasUtility) {
    PhonemeChipLayout l;
    l.gap = compact ? 4 : 8;
    const double largest = compact ? 56 : 84;
    l.utilityWidth = hasUtility ? (compact ? 44 : 48) : 0;
    const int n = std::max(count, 1);
    if (available < 0) {
        l.chipWidth = largest;
        return l;
    }
    l.chipWidth =
        std::clamp((available - l.utilityWidth - (n - 1) * l.gap) / n, kPhonemeChipMinWidth, largest);
    l.overflows = n * l.chipWidth + (n - 1) * l.gap + l.utilityWidth > available + 0.5;
    return l;
}

bool phonemeChipIsDense(double chipWidth, bool compact) {
    return compact || chipWidth < kPhonemeChipDenseBelow;
}

QString phonemeChipHeardSign(const WordCoachPhoneme& phoneme, PhonemeEvidence evidence, bool useTranscript,
                             const QString& nativeLanguage, const QString& languageCode,
                             const QString& displayLanguage) {
    if (phoneme.heard.isEmpty())
        return evidence == PhonemeEvidence::uncertain ? QStringLiteral("?") : QStringLiteral("—");
    const QString display = ipaForLearnerDisplay(phoneme.heard, displayLanguage);
    const QString sign =
        useTranscript ? transliterateIpa(display, nativeLanguage, languageCode, QString()) : display;
    return sign.isEmpty() ? QStringLiteral("?") : sign;
}

QString phonemeEvidenceTooltip(const AppLocalizations& t, PhonemeEvidence evidence) {
    switch (evidence) {
        case PhonemeEvidence::recognized:
            return t.wordCoachEvidenceRecognized();
        case PhonemeEvidence::differs:
            return t.wordCoachEvidenceDiffers();
        case PhonemeEvidence::uncertain:
            return t.wordCoachEvidenceUncertain();
        case PhonemeEvidence::absent:
            return t.wordCoachEvidenceAbsent();
        case PhonemeEvidence::extra:
            return t.wordCoachEvidenceExtra();
    }
    return {};
}

int firstFlaggedPhoneme(const QList<WordCoachPhoneme>& phonemes) {
    for (qsizetype i = 0; i < phonemes.size(); ++i)
        if (phonemes[i].kind != PhonemeKind::match) return int(i);
    return 0;
}

bool _sameTargets(const QList<WordCoachPhoneme>& a, const QList<WordCoachPhoneme>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].expected != b[i].expected) return false;
    return true;
}

double anchorAlignmentFor(int count, int selected, double width) {
    if (width <= 18 || selected < 0 || count < 1) return 0;
    // One column is an 84-wide chip and its 8 gap; the pointer aims at the column's centre.
    const int perLine = std::clamp(int(std::floor((width + 8) / 92)), 1, count);
    const int column = std::clamp(selected, 0, count - 1) % perLine;
    const double x = std::clamp(column * 92.0 + 42.0, 9.0, width - 9.0);
    return x / width * 2 - 1;
}

}  // namespace tarvello::app
