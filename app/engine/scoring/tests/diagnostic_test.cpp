#include <gtest/gtest.h>

#include <QTimeZone>

#include "engine/scoring/diagnostic.hpp"

namespace tarvello::app {
namespace {

PhonemeAlignment scored(const char* ipa, std::optional<int> score, bool scoreable = true) {
    return {0, QString::fromUtf8(ipa), 0, 10, score, scoreable, std::nullopt, std::nullopt};
}

const QStringList kSymbols{QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("k"),
                           QStringLiteral("s")};

TEST(Diagnostic, LevelsPerSoundAndTheOverallScore) {
    const DiagnosticResult r = aggregateDiagnosticAlignments(
        {scored("p", 90), scored("p", 80), scored("t", 60), scored("s", 130, false), scored("s", 40),
         scored("k", std::nullopt), scored("ʃ", 10)},
        kSymbols, QStringLiteral("en-US"), {85, 70, 1});
    ASSERT_EQ(r.sounds.size(), 4);
    EXPECT_EQ(r.sounds[0], (DiagnosticSoundResult{QStringLiteral("p"), 85, 2, SoundMasteryLevel::good}));
    EXPECT_EQ(r.sounds[1], (DiagnosticSoundResult{QStringLiteral("t"), 60, 1, SoundMasteryLevel::focus}));
    EXPECT_EQ(r.sounds[2], (DiagnosticSoundResult{QStringLiteral("k"), 0, 0, SoundMasteryLevel::unknown}));
    // 130 counts as 100, scoreable or not: (100 + 40) / 2.
    EXPECT_EQ(r.sounds[3], (DiagnosticSoundResult{QStringLiteral("s"), 70, 2, SoundMasteryLevel::improving}));
    EXPECT_EQ(r.overallScore, 72);  // (85 + 60 + 70) / 3 = 71.67
    EXPECT_EQ(r.goodSounds().size(), 1);
    ASSERT_EQ(r.focusSounds().size(), 2);
    EXPECT_EQ(r.focusSounds()[0].phoneme, QStringLiteral("t"));
    EXPECT_EQ(r.focusSounds()[1].phoneme, QStringLiteral("s"));

    const DiagnosticResult halves = aggregateDiagnosticAlignments(
        {scored("p", 90), scored("p", 80), scored("t", 60)}, kSymbols, QStringLiteral("en-US"), {85, 70, 1});
    EXPECT_EQ(halves.overallScore, 73);  // 72.5 rounds up
    EXPECT_EQ(aggregateDiagnosticAlignments({}, kSymbols, QStringLiteral("en-US"), {}).overallScore,
              std::nullopt);
}

TEST(Diagnostic, MasteryOnlyForSoundsWithEvidence) {
    const DiagnosticResult r = aggregateDiagnosticAlignments(
        {scored("p", 90), scored("t", 60), scored("s", 75)}, kSymbols, QStringLiteral("en-US"), {85, 70, 2});
    // minSamples 2: one sample each is not enough for a level, so nothing is written.
    EXPECT_TRUE(masteryFromDiagnostic(r).empty());

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const auto mastery = masteryFromDiagnostic(
        aggregateDiagnosticAlignments({scored("p", 90)}, kSymbols, QStringLiteral("en-US"), {85, 70, 1}),
        now);
    ASSERT_EQ(mastery.size(), 1u);
    EXPECT_EQ(mastery.at(QStringLiteral("p")),
              (SoundMastery{QStringLiteral("en-US"), QStringLiteral("p"), SoundMasteryLevel::good, 90, now}));
}

TEST(Diagnostic, SoundMasteryJson) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const SoundMastery m{QStringLiteral("de-DE"), QStringLiteral("ʏ"), SoundMasteryLevel::improving, 77, at};
    const auto json = m.toJson();
    EXPECT_EQ(
        json.dump(),
        R"({"language":"de-DE","phoneme":"ʏ","level":"improving","score":77,"updatedAt":"2023-11-14T22:13:20.123Z"})");
    EXPECT_EQ(SoundMastery::fromJson(nlohmann::json::parse(json.dump())), m);
    const SoundMastery sparse =
        SoundMastery::fromJson({{"level", "great"}, {"score", 81.9}, {"updatedAt", "soon"}});
    EXPECT_EQ(sparse.level, SoundMasteryLevel::unknown);
    EXPECT_EQ(sparse.score, 81);
    EXPECT_EQ(sparse.updatedAt.toMSecsSinceEpoch(), 0);
    EXPECT_THROW(SoundMastery::fromJson({{"phoneme", 3}}), nlohmann::json::type_error);
    EXPECT_THROW(SoundMastery::fromJson({{"score", "high"}}), nlohmann::json::type_error);
}

}  // namespace
}  // namespace tarvello::app
