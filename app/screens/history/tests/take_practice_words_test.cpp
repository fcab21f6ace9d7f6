/*
 * Checks how the words of a take become practice candidates: one for a word, ranked from worst to
 * best, with junk and function words skipped but counted. A table of small transcripts goes
 * through buildReviewTakePracticeWords(), and summary() flattens the candidates to strings so that
 * order and fields are compared together. The last part switches between the transcript's own
 * lists and those of its heard stream.
 */
#include <gtest/gtest.h>

#include "l10n/localization.hpp"
#include "screens/history/take_practice_words.hpp"

namespace tarvello::app {
namespace {

using K = viz::PhoSegKind;

// The lists run in parallel by word position. Leaving kinds empty means that no word has a
// verdict.
DetailTranscript transcript(QStringList words, std::vector<std::optional<K>> kinds, QStringList expected = {},
                            QStringList heard = {}) {
    DetailTranscript t;
    t.words = std::move(words);
    t.wordKinds = std::move(kinds);
    t.expectedIpas = std::move(expected);
    t.heardIpas = std::move(heard);
    return t;
}

// Joins word, rank, count, first position and heard sounds with colons; without heard sounds the
// string ends in a colon, as in "marché:Close:1:4:".
QStringList summary(const ReviewTakePracticeWords& w) {
    static const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    QStringList out;
    for (const auto& c : w.candidates)
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(c.word, practiceRankLabel(*english, c.rank))
                   .arg(c.count)
                   .arg(c.firstIndex)
                   .arg(c.heardIpa);
    return out;
}

TEST(TakePracticeWords, OneCandidatePerWordWorstFirstWithoutJunkOrFunctionWords) {
    const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(9, 5), Qt::OffsetFromUTC, 3600);
    const struct {
        const char* name;
        DetailTranscript t;
        bool showHeard;
        QStringList expected;
        int skipped;
    } cases[] = {
        {"a word said three times keeps its worst occurrence, placed by its first position",
         transcript({"belles", "pommes", "Pommes!", "poires", "pommes"},
                    {K::ok, K::ok, K::off, K::off, K::ok}, {"bɛl", "pɔm", "pɔm", "pwaʁ", "pɔm"},
                    {"bɛl", "pɔm", "ʁaʃ", "pwa", "pɔm"}),
         false,
         {"Pommes!:Worst:3:1:ʁaʃ", "poires:Worst:1:3:pwa", "belles:Good:1:0:bɛl"},
         0},
        {"function words, digits and single letters are skipped and counted",
         transcript({"le", "42", "x", "  ", "marché", "et"},
                    {K::off, K::off, K::off, K::off, K::near, K::off}),
         false,
         {"marché:Close:1:4:"},
         5},
        {"no verdicts: every word unscored, in the order of the take",
         transcript({"deux", "belles", "poires", "kilo"}, {}),
         false,
         {"deux:Unscored:1:0:", "belles:Unscored:1:1:", "poires:Unscored:1:2:", "kilo:Unscored:1:3:"},
         0},
        {"heard words asked for without a heard stream: the transcript's own",
         transcript({"kilo", "pommes"}, {K::near, K::off}),
         true,
         {"pommes:Worst:1:1:", "kilo:Close:1:0:"},
         0},
    };
    for (const auto& c : cases) {
        // In the first case "pommes" occurs at 1, 2 and 4. The occurrence at 2 is the worst, so it
        // lends its spelling and heard sounds, while the count is 3 and the position stays 1.
        const auto words = buildReviewTakePracticeWords(c.t, QStringLiteral("fr"), at, c.showHeard);
        EXPECT_EQ(summary(words), c.expected) << c.name << ": " << summary(words).join(" | ").toStdString();
        EXPECT_EQ(words.skipped, c.skipped) << c.name;
        EXPECT_EQ(words.targetLanguage, QStringLiteral("fr"));
        for (const auto& candidate : words.candidates) EXPECT_EQ(candidate.lastSeen, at.toUTC()) << c.name;
    }

    // Shown, the heard stream's lists stand in where it has them.
    DetailTranscript t = transcript({"poires"}, {K::ok}, {"pwaʁ"}, {"pwaʁ"});
    t.heard = DetailHeardStream{};
    t.heard->words = {"poire", "marché"};
    t.heard->wordKinds = {K::ok, K::off};
    t.heard->heardIpas = {"pwa", "maʃe"};
    // The heard stream has its own words and positions, so "marché" at 1 is ranked first here
    // though the transcript itself lacks it. With the flag off, the same transcript gives "poires"
    // again.
    EXPECT_EQ(summary(buildReviewTakePracticeWords(t, "fr", at, true)),
              (QStringList{"marché:Worst:1:1:maʃe", "poire:Good:1:0:pwa"}));
    EXPECT_EQ(summary(buildReviewTakePracticeWords(t, "fr", at, false)), QStringList{"poires:Good:1:0:pwaʁ"});
}

}  // namespace
}  // namespace tarvello::app
