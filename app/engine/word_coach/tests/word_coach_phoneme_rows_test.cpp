#include <gtest/gtest.h>

#include <QStringList>

#include "engine/word_coach/word_coach_phoneme_rows.hpp"

namespace tarvello::app {
namespace {

// "expected|heard:kind" per row, with "=" for a diff match, "≠" for a diff mismatch and nothing
// when the row carries no diff verdict; "@score" when the row has an alignment with a score.
QString rowsText(const QList<WordCoachPhoneme>& rows) {
    QStringList out;
    for (const WordCoachPhoneme& r : rows) {
        QString s =
            r.expected + QLatin1Char('|') + r.heard + QLatin1Char(':') + QString::fromUtf8(kindName(r.kind));
        if (r.diffMatched) s += *r.diffMatched ? QStringLiteral("=") : QStringLiteral("≠");
        if (r.alignment && r.alignment->score) s += QStringLiteral("@%1").arg(*r.alignment->score);
        if (r.alignment && r.alignment->reason) s += QStringLiteral("(%1)").arg(*r.alignment->reason);
        if (r.stressed) s.prepend(QStringLiteral("ˈ"));
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

QList<PhonemeAlignment> scored(std::initializer_list<std::pair<const char*, std::optional<int>>> rows,
                               bool scoreable = true) {
    QList<PhonemeAlignment> out;
    int t = 0;
    for (const auto& [ipa, score] : rows) {
        out.append({0, QString::fromUtf8(ipa), t, t + 80, score, scoreable, {}, {}});
        t += 80;
    }
    return out;
}

TEST(WordCoachPhonemeRows, RowsFollowTheDiffWithTrustedScoresOverridingIt) {
    struct Case {
        const char* name;
        const char* heard;
        const char* expected;
        QList<PhonemeAlignment> alignments;
        PhonemeRowOptions options;
        const char* rows;
    };
    PhonemeRowOptions untrusted;
    untrusted.allEvidenceUntrusted = true;
    PhonemeRowOptions targetScores;
    targetScores.targetPhonemeScores = {{QStringLiteral("t"), 120}, {QStringLiteral("k"), -5}};
    PhonemeRowOptions lengths;
    lengths.preserveLength = true;
    const Case cases[] = {
        {"a differing phone confirmed at the good threshold is shown as said",
         "k ɛ t",
         "k æ t",
         scored({{"k", 90}, {"æ", 85}, {"t", 90}}),
         {},
         "k|k:match=@90 æ|æ:match@85 t|t:match=@90"},
        {"one point below the threshold the heard phone stands",
         "k ɛ t",
         "k æ t",
         scored({{"k", 90}, {"æ", 84}, {"t", 90}}),
         {},
         "k|k:match=@90 æ|ɛ:differ≠@84 t|t:match=@90"},
        {"the heard sound's row is not the expected phone's: it scores as a wrong sound",
         "k ɛ t",
         "k æ t",
         scored({{"k", 90}, {"ɛ", 95}, {"t", 90}}),
         {},
         "k|k:match=@90 æ|ɛ:differ≠@54 t|t:match=@90"},
        {"a vowel substituted without a row of its own: the sounds after it keep theirs",
         "k ɛ t s",
         "k æ t s",
         scored({{"k", 99}, {"t", 99}, {"s", 99}}),
         {},
         "k|k:match=@99 æ|ɛ:differ≠@54 t|t:match=@99 s|s:match=@99"},
        {"a consonant substituted without a row of its own",
         "k æ p s",
         "k æ t s",
         scored({{"k", 99}, {"æ", 99}, {"s", 99}}),
         {},
         "k|k:match=@99 æ|æ:match=@99 t|p:differ≠@54 s|s:match=@99"},
        {"a substituted phone's own low row is its score",
         "k ɛ t s",
         "k æ t s",
         scored({{"k", 99}, {"æ", 31}, {"t", 99}, {"s", 99}}),
         {},
         "k|k:match=@99 æ|ɛ:differ≠@31 t|t:match=@99 s|s:match=@99"},
        {"a phone left out shows as missed and the next keeps its row",
         "k æ s",
         "k æ t s",
         scored({{"k", 99}, {"æ", 99}, {"s", 99}}),
         {},
         "k|k:match=@99 æ|æ:match=@99 t|:extra≠(absent) s|s:match=@99"},
        {"a model's rows: a phone split over two labels, scores jittered",
         "k æ t s",
         "k æ t s",
         scored({{"k", 95}, {"æ", 88}, {"æ", 71}, {"t", 92}, {"s", 90}}),
         {},
         "k|k:match=@95 æ|æ:match=@88 t|t:match=@92 s|s:match=@90"},
        {"a row in another notation between two named ones stands for the phone between them",
         "k æ t",
         "k æ t",
         scored({{"k", 90}, {"a", 80}, {"t", 90}}),
         {},
         "k|k:match=@90 æ|æ:extra=@80 t|t:match=@90"},
        {"rows naming no sound of the word pair by position",
         "k æ t",
         "k æ t",
         scored({{"K", 90}, {"A", 80}, {"T", 70}}),
         {},
         "k|k:match=@90 æ|æ:extra=@80 t|t:extra=@70"},
        {"matched phones take the band of a trusted score",
         "k æ t",
         "k æ t",
         scored({{"k", 90}, {"æ", 75}, {"t", 60}}),
         {},
         "k|k:match=@90 æ|æ:extra=@75 t|t:differ=@60"},
        {"an unscoreable row is no trusted score",
         "k æ t",
         "k æ t",
         scored({{"k", 20}}, false),
         {},
         "k|k:match=@20 æ|æ:match= t|t:match="},
        {"an expected phone not heard", "k æ", "k æ t", {}, {}, "k|k:match= æ|æ:match= t|:extra≠"},
        {"a heard insertion sits between the expected phones around it",
         "k æ s t",
         "k æ t",
         {},
         {},
         "k|k:match= æ|æ:match= |s:extra t|t:match="},
        {"insertions after the last expected phone come last",
         "k æ t s ə",
         "k æ t",
         {},
         {},
         "k|k:match= æ|æ:match= t|t:match= |s:extra |ə:extra"},
        {"a substitution the decoder cannot name is withheld",
         "k a t",
         "k æ t",
         {},
         {},
         "k|k:match= æ|:match t|t:match="},
        {"a withheld substitution keeps its trusted verdict",
         "k a t",
         "k æ t",
         scored({{"k", 90}, {"æ", 40}}),
         {},
         "k|k:match=@90 æ|:differ@40 t|t:match="},
        {"untrusted evidence: every expected phone matches, nothing heard", "b æ s", "k æ t",
         scored({{"k", 10}}), untrusted, "k|:match@10 æ|:match t|:match"},
        {"without expected phones the alignment rows are repeated",
         "ə",
         "",
         scored({{"ə", 70}, {"m", 50}}),
         {},
         "ə|ə:match@70 m|m:match@50"},
        {"target phoneme scores stand in for missing rows, clamped",
         "k æ t",
         "k æ t",
         {},
         targetScores,
         "k|k:differ=@0 æ|æ:match= t|t:match=@100"},
        {"a length-only difference is not confirmed away", "k i", "k iː", scored({{"k", 90}, {"iː", 95}}),
         lengths, "k|k:match=@90 iː|i:differ≠@95"},
        {"stress follows the expected token",
         "ˈk æ t",
         "k ˈæ t",
         {},
         {},
         "k|k:match= ˈæ|æ:match= t|t:match="},
    };
    for (const Case& c : cases) {
        const auto rows = _phonemesFor(QString::fromUtf8(c.heard), c.alignments,
                                       QString::fromUtf8(c.expected), QStringLiteral("en-US"), c.options);
        EXPECT_EQ(rowsText(rows).toStdString(), c.rows) << c.name;
    }
}

TEST(WordCoachPhonemeRows, TrustedKindsFollowTheThresholdsGiven) {
    PronunciationScoreThresholds loose;
    loose.goodScore = 70;
    loose.nearScore = 50;
    const auto at = [](int score, bool scoreable = true) {
        return std::optional<PhonemeAlignment>(
            PhonemeAlignment{0, QStringLiteral("a"), 0, 0, score, scoreable});
    };
    EXPECT_EQ(_kindForTrustedScore(at(75), {}), PhonemeKind::extra);
    EXPECT_EQ(_kindForTrustedScore(at(75), loose), PhonemeKind::match);
    EXPECT_EQ(_kindForTrustedScore(at(55), loose), PhonemeKind::extra);
    EXPECT_EQ(_kindForTrustedScore(at(45), loose), PhonemeKind::differ);
    EXPECT_EQ(_kindForTrustedScore(at(95, false), {}), std::nullopt);
    EXPECT_EQ(_kindForTrustedScore(std::nullopt, {}), std::nullopt);

    const PhonemeAlignment only = _scoreOnlyAlignment(QStringLiteral("ʃ"), 120);
    EXPECT_EQ(only, (PhonemeAlignment{0, QStringLiteral("ʃ"), 0, 0, 100, true, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace tarvello::app
