/*
 * Checks the melody of a whole take, from the gates that refuse a verdict to the stored JSON,
 * together with the pitch helpers. A contour first has to pass the gates; only then are coverage,
 * range and terminal movement filled in. The synthetic contours place single frames just inside or
 * outside a limit, so a changed threshold or comparison fails a named case. The JSON tests
 * separate values that are replaced by a default, values that reject the object and types that
 * throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/prosody/melody/pitch_statistics.hpp"
#include "data/prosody/melody/semitone_contour.hpp"
#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/records/json_reading.hpp"

namespace tarvello::app {
namespace {

// `voiced` frames at 200 Hz, then `unvoiced` frames of 0 Hz.
QList<double> contour(int voiced, int unvoiced) {
    QList<double> f0(voiced, 200.0);
    f0.append(QList<double>(unvoiced, 0.0));
    return f0;
}

// A 10 ms contour: `head` frames at `headHz`, then a 700 ms tail at `tailHz`.
QList<double> headTail(int head, double headHz, double tailHz) {
    // At a 10 ms hop the 70 tail frames are exactly the 700 ms terminal window, so no head frame
    // falls into it.
    QList<double> f0(head, headHz);
    f0.append(QList<double>(70, tailHz));
    return f0;
}

// Twelve semitones double the frequency, so 200 Hz raised by 1.5 semitones is about 218.1 Hz.
double hzAbove(double hz, double semitones) {
    return hz * std::pow(2.0, semitones / 12.0);
}

// An empty reason means that the take passes the gates and is judged.
struct GateCase {
    const char* name;
    int durationMs;
    QList<double> f0;
    int hopMs;
    std::optional<QString> quality;
    std::optional<ProsodyUnavailableReason> reason;
};

TEST(TakeProsody, UnavailableGatesApplyInOrderAtTheirThresholds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two coverage rules apply together: at least 15 voiced frames and at least a fifth of all
    // frames. 14 of 20 is 70 percent but too few frames, 15 of 75 is exactly 0.2 and passes, and
    // 15 of 76 falls just below. In the last case one odd value counted as voiced would make 15
    // and let the take through.
    const QList<GateCase> cases{
        {"empty contour beats poor and short",
         100,
         {},
         10,
         QStringLiteral("poor"),
         ProsodyUnavailableReason::noContour},
        {"hop 0", 5000, contour(50, 0), 0, std::nullopt, ProsodyUnavailableReason::noContour},
        {"poor in capitals", 5000, contour(50, 0), 10, QStringLiteral("PoOr"),
         ProsodyUnavailableReason::poorRecordingQuality},
        {"fair passes", 5000, contour(50, 0), 10, QStringLiteral("fair"), std::nullopt},
        {"1199 ms", 1199, contour(50, 0), 10, std::nullopt, ProsodyUnavailableReason::tooShort},
        {"1200 ms", 1200, contour(50, 0), 10, std::nullopt, std::nullopt},
        {"14 of 20", 5000, contour(14, 6), 10, std::nullopt, ProsodyUnavailableReason::lowVoicedCoverage},
        {"15 of 75", 5000, contour(15, 60), 10, std::nullopt, std::nullopt},
        {"15 of 76", 5000, contour(15, 61), 10, std::nullopt, ProsodyUnavailableReason::lowVoicedCoverage},
        {"odd values unvoiced", 5000, QList<double>{-5, nan, inf, -inf, 0} + contour(14, 0), 10, std::nullopt,
         ProsodyUnavailableReason::lowVoicedCoverage},
    };
    for (const GateCase& c : cases) {
        const ProsodyAnalysis a = analyzeProsody(c.durationMs, c.f0, c.hopMs, QStringLiteral("en"),
                                                 IntonationIntent::question, c.quality);
        EXPECT_EQ(a.unavailableReason, c.reason) << c.name;
        // The declared intent does not depend on the pitch, so it is kept even when the take
        // cannot be judged.
        EXPECT_EQ(a.declaredIntent, IntonationIntent::question) << c.name;
        EXPECT_EQ(a.version, 1) << c.name;
        if (c.reason) {
            EXPECT_EQ(a.voicedCoverage, 0.0) << c.name;
            EXPECT_EQ(a.terminal, TerminalMovement::unavailable) << c.name;
        }
    }
}

TEST(TakeProsody, CoverageAndRangeCountOnlyVoicedFrames) {
    // 40 of the 80 frames are voiced. If the NaN frames were not left out before sorting, they
    // would spoil the percentiles as well as the coverage.
    QList<double> f0;
    for (int i = 0; i < 40; ++i) {
        f0.append(hzAbove(100.0, i % 10));  // 0..9 semitones
        f0.append(std::numeric_limits<double>::quiet_NaN());
    }
    const ProsodyAnalysis a = analyzeProsody(3000, f0, 10, std::nullopt);
    ASSERT_TRUE(a.isAvailable());
    EXPECT_DOUBLE_EQ(a.voicedCoverage, 0.5);
    // Each step 0..9 four times: the 90th percentile is 8.1 and the 10th 0.9.
    EXPECT_NEAR(a.rangeSemitones, 7.2, 1e-9);
}

struct TerminalCase {
    const char* name;
    double tailSemitones;
    TerminalMovement expected;
};

TEST(TakeProsody, TerminalMovementAtTheSemitoneLimits) {
    // Both limits are inclusive: a tail at exactly 1.5 semitones already counts as a movement, and
    // 1.49 stays level.
    const QList<TerminalCase> cases{
        {"exactly +1.5", 1.5, TerminalMovement::rising},
        {"just below +1.5", 1.49, TerminalMovement::level},
        {"just above -1.5", -1.49, TerminalMovement::level},
        {"exactly -1.5", -1.5, TerminalMovement::falling},
    };
    for (const TerminalCase& c : cases) {
        const QList<double> f0 = headTail(100, 200.0, hzAbove(200.0, c.tailSemitones));
        const ProsodyAnalysis a = analyzeProsody(2000, f0, 10, QStringLiteral("en"));
        EXPECT_EQ(a.terminal, c.expected) << c.name;
    }
}

TEST(TakeProsody, TerminalWindowAndLexicalPitchFamilies) {
    const QList<double> rise = headTail(100, 200.0, 300.0);
    EXPECT_EQ(analyzeProsody(2000, rise, 10, QStringLiteral("en")).terminal, TerminalMovement::rising);
    // The family is matched without regard to case. Only the terminal is withheld, because tone
    // would pass for intonation there; the take itself stays available.
    for (const char* family : {"zh", "VI", "th"}) {
        const ProsodyAnalysis a = analyzeProsody(2000, rise, 10, QString::fromLatin1(family));
        EXPECT_TRUE(a.isAvailable()) << family;
        EXPECT_EQ(a.terminal, TerminalMovement::unavailable) << family;
    }
    // A hop above 700 ms leaves the window empty.
    EXPECT_EQ(analyzeProsody(200000, rise, 701, QStringLiteral("en")).terminal,
              TerminalMovement::unavailable);
    // The 70-frame window ends at the last voiced frame: seven voiced frames in it are
    // too few, eight suffice.
    const QList<double> seven = QList<double>(100, 200.0) + QList<double>(63, 0.0) + QList<double>(7, 300.0);
    EXPECT_EQ(analyzeProsody(2000, seven, 10, QStringLiteral("en")).terminal, TerminalMovement::unavailable);
    // The window holds 62 unvoiced frames and these eight, all at 300 Hz. The rise therefore comes
    // from comparing them with pitch outside the window, not from movement within it.
    const QList<double> eight = QList<double>(100, 200.0) + QList<double>(62, 0.0) + QList<double>(8, 300.0);
    EXPECT_EQ(analyzeProsody(2000, eight, 10, QStringLiteral("en")).terminal, TerminalMovement::rising);
}

TEST(TakeProsodyJson, StoredFormWritesOnlyWhatApplies) {
    // With a reason set, coverage, range and terminal are left out of the JSON, so a reader cannot
    // take their defaults for measurements.
    ProsodyAnalysis unavailable;
    unavailable.unavailableReason = ProsodyUnavailableReason::tooShort;
    unavailable.declaredIntent = IntonationIntent::exclamation;
    EXPECT_EQ(unavailable.toJson().dump(),
              R"({"version":1,"unavailable_reason":"too_short","declared_intent":"exclamation"})");

    // Coverage is stored with three decimals and the range with two, so a value read back need not
    // equal the one written. An absent intent gets no key.
    ProsodyAnalysis available;
    available.voicedCoverage = 0.12345;
    available.rangeSemitones = 3.14159;
    available.terminal = TerminalMovement::falling;
    EXPECT_EQ(available.toJson().dump(),
              R"({"version":1,"voiced_coverage":0.123,"range_semitones":3.14,"terminal":"falling"})");
    EXPECT_EQ(ProsodyAnalysis::fromJson(nlohmann::json::parse(available.toJson().dump()))->terminal,
              TerminalMovement::falling);
}

TEST(TakeProsodyJson, ReadingStoredObjects) {
    const auto read = [](const char* text) { return ProsodyAnalysis::fromJson(nlohmann::json::parse(text)); };
    // A stored reason wins: the terminal beside it is ignored and stays unavailable.
    const auto withReason = read(R"({"version":1,"unavailable_reason":"too_short","terminal":"rising"})");
    ASSERT_TRUE(withReason);
    EXPECT_EQ(withReason->terminal, TerminalMovement::unavailable);
    // An unknown reason rejects the whole object, since dropping it would make the take look
    // available. An unknown terminal or intent only loses that one value.
    EXPECT_FALSE(read(R"({"version":1,"unavailable_reason":"Too_Short"})"));
    EXPECT_FALSE(read(R"({"version":0})"));
    EXPECT_FALSE(read(R"({"terminal":"rising"})"));
    EXPECT_FALSE(read(R"([1])"));
    // A higher version is accepted and cut to its whole part, 2.7 to 2, and the missing coverage
    // reads as 0.
    const auto newer = read(R"({"version":2.7,"terminal":"sideways","declared_intent":"command"})");
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->version, 2);
    EXPECT_TRUE(newer->isAvailable());
    EXPECT_EQ(newer->voicedCoverage, 0.0);
    EXPECT_EQ(newer->terminal, TerminalMovement::unavailable);
    EXPECT_FALSE(newer->declaredIntent);
    // A wrong JSON type is an error even for members that may be absent, unlike an unknown string,
    // which is tolerated for the terminal and the intent.
    for (const char* wrongType :
         {R"({"version":"1"})", R"({"version":1,"voiced_coverage":"0.5"})", R"({"version":1,"terminal":3})",
          R"({"version":1,"declared_intent":true})", R"({"version":1,"unavailable_reason":4})"}) {
        EXPECT_THROW(read(wrongType), JsonTypeError) << wrongType;
    }
}

TEST(TakeProsodyWire, FromWireIsExact) {
    EXPECT_EQ(prosodyUnavailableReasonFromWire(QStringLiteral("low_voiced_coverage")),
              ProsodyUnavailableReason::lowVoicedCoverage);
    EXPECT_FALSE(prosodyUnavailableReasonFromWire(QStringLiteral("NO_CONTOUR")));
    EXPECT_EQ(intonationIntentFromWire(QStringLiteral("question")), IntonationIntent::question);
    EXPECT_FALSE(intonationIntentFromWire(QStringLiteral("Question")));
    EXPECT_EQ(terminalMovementFromWire(QStringLiteral("level")), TerminalMovement::level);
    // The terminal has a member of its own for unavailable, so an unmatched string maps to that
    // and not to an empty optional.
    EXPECT_EQ(terminalMovementFromWire(QStringLiteral("Level")), TerminalMovement::unavailable);
}

TEST(PitchStatistics, MedianAndPercentile) {
    // An even count averages the two middle values, and the input need not be sorted.
    EXPECT_EQ(medianOf({1, 3}), 2.0);
    EXPECT_EQ(medianOf({3, 1, 2}), 2.0);
    EXPECT_EQ(percentileOf({}, 0.5), 0.0);
    EXPECT_EQ(percentileOf({4}, 0.9), 4.0);
    // The percentile interpolates between neighbours: a quarter of the way from 0 to 10 is 2.5. An
    // empty list gives 0 and not an error.
    EXPECT_DOUBLE_EQ(percentileOf({0, 10}, 0.25), 2.5);
}

TEST(SemitoneContour, AroundTheMedianVoicedPitchAndCachedPerList) {
    // Without a voiced frame there is no median to measure from, so the result keeps the length of
    // the input with all entries empty.
    const SemitoneContour none = semitoneContour(QList<double>{0, -1, 0});
    EXPECT_EQ(none, SemitoneContour(3));

    // The unvoiced frame is left out of the median, which is 200 Hz here, so 100 and 400 lie one
    // octave below and above it. It keeps its empty place so that indexes still match the frames.
    const SemitoneContour st = semitoneContour(QList<double>{100, 0, 200, 400});
    ASSERT_EQ(st.size(), 4);
    EXPECT_NEAR(*st[0], -12.0, 1e-9);
    EXPECT_FALSE(st[1]);
    EXPECT_NEAR(*st[2], 0.0, 1e-9);
    EXPECT_NEAR(*st[3], 12.0, 1e-9);

    // The cache goes by the list object and not by its contents. An equal copy gets a contour of
    // its own with the same values, while the same pointer returns the very same result.
    auto list = std::make_shared<const QList<double>>(QList<double>{100, 200, 400});
    const auto first = semitoneContour(list);
    EXPECT_EQ(semitoneContour(list).get(), first.get());
    auto sameContents = std::make_shared<const QList<double>>(*list);
    EXPECT_NE(semitoneContour(sameContents).get(), first.get());
    EXPECT_EQ(*semitoneContour(sameContents), *first);
}

}  // namespace
}  // namespace tarvello::app
