#include <gtest/gtest.h>

#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "engine/word_coach/word_coach_data.hpp"

namespace tarvello::app {
namespace {

using std::chrono::milliseconds;
using OptMs = std::optional<milliseconds>;

// Loads a model configuration with `padMs` for the scope of a test.
class PadConfig {
  public:
    explicit PadConfig(int padMs) {
        ModelConfig c;
        c.id = QStringLiteral("pad-test");
        c.review.wordClipPadMs = padMs;
        ModelConfig::setActive(c);
    }
    ~PadConfig() { ModelConfig::setActive(std::nullopt); }
};

WordCoachPhoneme dataRow(const char* expected, PhonemeKind kind, bool stressed = false) {
    WordCoachPhoneme p;
    p.expected = QString::fromUtf8(expected);
    p.heard = p.expected;
    p.kind = kind;
    p.stressed = stressed;
    return p;
}

TEST(WordCoachData, PlaybackWindowIsTheWordWidenedByThePadAndClampedToTheFile) {
    struct Case {
        const char* name;
        OptMs start, end, clip;
        OptMs playStart, playEnd;
        milliseconds playDuration;
    };
    const Case cases[] = {
        {"start clamps at zero",
         milliseconds(100),
         milliseconds(600),
         {},
         milliseconds(0),
         milliseconds(750),
         milliseconds(750)},
        {"end clamps at the clip", milliseconds(2500), milliseconds(2900), milliseconds(3000),
         milliseconds(2350), milliseconds(3000), milliseconds(650)},
        {"a zero clip does not clamp", milliseconds(2500), milliseconds(2900), milliseconds(0),
         milliseconds(2350), milliseconds(3050), milliseconds(700)},
        {"no clip",
         milliseconds(2500),
         milliseconds(2900),
         {},
         milliseconds(2350),
         milliseconds(3050),
         milliseconds(700)},
        {"bounds out of order fall back to 900 ms",
         milliseconds(2000),
         milliseconds(1500),
         {},
         milliseconds(1850),
         milliseconds(1650),
         milliseconds(900)},
    };
    const PadConfig pad(150);
    for (const Case& c : cases) {
        WordCoachData d;
        d.wordStart = c.start;
        d.wordEnd = c.end;
        d.clipDuration = c.clip;
        EXPECT_EQ(d.playbackWordStart(), c.playStart) << c.name;
        EXPECT_EQ(d.playbackWordEnd(), c.playEnd) << c.name;
        EXPECT_EQ(d.playbackWordDuration(), c.playDuration) << c.name;
    }
}

TEST(WordCoachData, WithoutBoundsTheWordLastsNineHundredMillisecondsAndNeedsNoConfiguration) {
    ModelConfig::setActive(std::nullopt);
    WordCoachData d;
    d.wordStart = milliseconds(400);  // one bound alone
    EXPECT_EQ(d.wordDuration(), milliseconds(900));
    EXPECT_EQ(d.playbackWordDuration(), milliseconds(900));
    EXPECT_EQ(d.playbackWordEnd(), std::nullopt);
    // With a bound the pad is read, and before a configuration is loaded that is an error.
    EXPECT_THROW((void)WordCoachData::_halfPad(), StateError);
    EXPECT_THROW((void)d.playbackWordStart(), StateError);
    d.wordEnd = milliseconds(700);
    EXPECT_EQ(d.wordDuration(), milliseconds(300));
    EXPECT_THROW((void)d.playbackWordDuration(), StateError);
}

TEST(WordCoachData, OnlyARepairRecordingWithAudioAndNoBoundsIsAWholeClipTake) {
    struct Case {
        bool allow;
        std::optional<QString> path;
        OptMs start;
        bool whole;
    };
    const Case cases[] = {
        {true, QStringLiteral("/t/repair.wav"), {}, true},
        {false, QStringLiteral("/t/repair.wav"), {}, false},
        {true, QString(), {}, false},
        {true, std::nullopt, {}, false},
        {true, QStringLiteral("/t/repair.wav"), milliseconds(10), false},
    };
    for (const Case& c : cases) {
        WordCoachData d;
        d.allowWholeClipPlayback = c.allow;
        d.audioPath = c.path;
        d.wordStart = c.start;
        EXPECT_EQ(d.isWholeClipTake(), c.whole) << c.allow << " " << c.path.value_or("<none>").toStdString();
    }
}

TEST(WordCoachData, AnyMarkerOrAnyRowThatIsNoMatchFlagsTheWord) {
    WordCoachData d;
    d.phonemes = {dataRow("k", PhonemeKind::match), dataRow("æ", PhonemeKind::match)};
    EXPECT_FALSE(d.hasFlaggedIssue());
    d.phonemes.append(dataRow("t", PhonemeKind::extra));
    EXPECT_TRUE(d.hasFlaggedIssue());
    d.phonemes.removeLast();
    d.stressMarker = StressMarker{0, QStringLiteral("cat"), QStringLiteral("k æ t"), 1, 0, 1, 0};
    EXPECT_TRUE(d.hasFlaggedIssue());
}

TEST(WordCoachData, EnumTextFormsNameTheirType) {
    EXPECT_EQ(toString(PhonemeKind::differ), "PhonemeKind.differ");
    EXPECT_EQ(toString(PhonemeKind::extra), "PhonemeKind.extra");
    EXPECT_EQ(toString(PhonemeEvidence::recognized), "PhonemeEvidence.recognized");
    EXPECT_EQ(toString(PhonemeEvidence::uncertain), "PhonemeEvidence.uncertain");
    EXPECT_EQ(toString(PhonemeEvidence::absent), "PhonemeEvidence.absent");
}

TEST(WordCoachData, MandarinRowsReachTheLearnerWithoutStressWhileTheStoredRowKeepsIt) {
    for (const char* language : {"zh-CN", "cmn", "en-US"}) {
        WordCoachData d;
        d.language = QString::fromLatin1(language);
        d.phonemes = {dataRow("n", PhonemeKind::match, true), dataRow("i", PhonemeKind::differ)};
        const bool mandarin = QString::fromLatin1(language) != "en-US";
        const WordCoachPhoneme shown = d.phonemeForLearner(0);
        EXPECT_EQ(shown.stressed, !mandarin) << language;
        EXPECT_EQ(shown.kind, PhonemeKind::match);
        EXPECT_EQ(shown.expected, "n");
        EXPECT_TRUE(d.phonemes[0].stressed) << language;
        EXPECT_EQ(d.phonemeForLearner(1).kind, PhonemeKind::differ);
    }
}

TEST(WordCoachData, TheSemanticKeyNamesTakeIndexAndExpectedIpaButNotTheWord) {
    WordCoachData d;
    d.word = QStringLiteral("chat");
    d.wordIndex = 3;
    d.expectedIpa = QStringLiteral("ʃ a");
    EXPECT_EQ(wordCoachTargetSemanticKey(d), "error-review:local:3:ʃ a");
    d.captureId = 42;
    d.word = QStringLiteral("Chat,");
    EXPECT_EQ(wordCoachTargetSemanticKey(d), "error-review:42:3:ʃ a");
}

TEST(WordCoachData, RescoringKeepsAnEngineOnlyScoreAsTheBaseAndRescoresFromIpaOtherwise) {
    PronunciationScoreThresholds strict;
    strict.stressMistakeCap = 60;

    // No alignments, the engine's score, no mismatches: the engine stays the base, caps re-apply.
    WordCoachData engineOnly;
    engineOnly.word = QStringLiteral("cat");
    engineOnly.expectedIpa = QStringLiteral("k æ t");
    engineOnly.heardIpa = QStringLiteral("k æ t");
    engineOnly.language = QStringLiteral("en-US");
    engineOnly.phonemes = {dataRow("k", PhonemeKind::match), dataRow("æ", PhonemeKind::match),
                           dataRow("t", PhonemeKind::match)};
    engineOnly.scoreBreakdown = deriveWordPronunciationScore({}, 88, 0, 3, {});
    engineOnly.score = engineOnly.scoreBreakdown->score;
    ASSERT_EQ(engineOnly.score, 88);
    const WordCoachDataPtr same = engineOnly.withScoreThresholds(strict, {});
    EXPECT_EQ(same->score, 88);
    EXPECT_EQ(same->scoreBreakdown->source, WordPronunciationScoreSource::engineWordScore);
    EXPECT_EQ(same->scoreBreakdown->engineWordScore, 88);

    // With alignments the IPA is scored again: the stress marker now counts under the new cap,
    // and the rows keep the kinds they were given.
    WordCoachData aligned = engineOnly;
    aligned.alignments = {{0, QStringLiteral("k"), 0, 80, 95, true, {}, {}},
                          {0, QStringLiteral("æ"), 80, 200, 93, true, {}, {}},
                          {0, QStringLiteral("t"), 200, 260, 91, true, {}, {}}};
    aligned.stressMarker = StressMarker{0, QStringLiteral("cat"), QStringLiteral("k æ t"), 1, 0, 1, 0};
    aligned.phonemes[2].kind = PhonemeKind::extra;
    const WordCoachDataPtr rescored = aligned.withScoreThresholds(strict, {});
    EXPECT_EQ(rescored->scoreBreakdown->source, WordPronunciationScoreSource::phonemeAverage);
    EXPECT_EQ(rescored->score, 60);
    EXPECT_EQ(rescored->score, rescored->scoreBreakdown->score);
    EXPECT_EQ(rescored->phonemes[2].kind, PhonemeKind::extra);
    EXPECT_EQ(rescored->word, "cat");
    EXPECT_NE(rescored.get(), &aligned);
    EXPECT_EQ(aligned.score, 88);  // the original stays as it was
}

}  // namespace
}  // namespace tarvello::app
