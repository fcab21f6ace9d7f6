#pragma once
// How IPA is presented to a learner per language: broad IPA, or pinyin labels with tone
// letters for Mandarin, chosen by the learner's notation setting.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tarvello::app {

// Broad IPA of one Mandarin syllable (pinyin without tone mark, tone 0–5), with tone
// letters; supplied by the Mandarin readings package.
using MandarinSyllableIpa = std::function<QString(const QString& pinyin, int tone)>;

struct MandarinSyllableNotation {
    QString surfaceLabel;  // pinyin with the mark of its surface tone
    QString ipa;           // broad IPA with tone letters
    bool operator==(const MandarinSyllableNotation&) const = default;
};

// A syllable before notation.
struct MandarinSyllableRecord {
    QString pinyin;
    QString surfaceLabel;
    int surfaceTone = 0;
};

struct MandarinTargetNotation {
    QList<MandarinSyllableNotation> syllables;
    QString ipa;  // the syllables' IPA joined by single blanks

    // "nǐ hǎo → [...]": surface labels, then the IPA line in brackets.
    QString mapping() const;

    // All or nothing: none when any syllable is blank, toneless (neutral included) or has no IPA.
    static std::optional<MandarinTargetNotation> fromSyllables(const QList<MandarinSyllableRecord>& records,
                                                               const MandarinSyllableIpa& syllableIpa);
    bool operator==(const MandarinTargetNotation&) const = default;
};

// The learner's broad IPA of a syllable: blanks removed, a tone-1 "˥" doubled to "˥˥".
QString learnerBroadIpa(const QString& pinyin, int tone, const MandarinSyllableIpa& syllableIpa);

// Expected and heard IPA of one word in the learner notation of its language.
struct LearnerIpaPresentation {
    QString expectedIpa;
    QString heardIpa;
    std::optional<MandarinTargetNotation> mandarinNotation;

    // `mandarinNotation` is the word's resolved Mandarin line (Mandarin targets only).
    static LearnerIpaPresentation forWord(
        const QString& languageCode, const QString& expectedIpa, const QString& heardIpa,
        std::optional<MandarinTargetNotation> mandarinNotation = std::nullopt);
};

}  // namespace tarvello::app
