/*
 * Checks the microphone's status text, PCM level maths, live quality verdicts, their smoothing and
 * the hesitation ratio against exact expected values. The audio is synthetic: chunk() makes PCM of
 * a known level, the estimator takes it chunk by chunk, and the smoother gets ready-made snapshots
 * with explicit times, so no device or waiting is involved. The status and the published quality
 * are values shared across the process, so their tests count notifications through a subscription
 * held for the length of the test.
 */
#include "services/audio/hesitation_ratio.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_input_status.hpp"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

namespace tarvello::app {
namespace {

using Q = LiveMicQuality;

// One chunk of 320 samples (20 ms at 16 kHz) of a steady ±amplitude square wave: its RMS
// is the amplitude (to the nearest sample step).
QByteArray chunk(double amplitude, int samples = 320) {
    QByteArray out(samples * 2, '\0');
    // The amplitude must stay below 1: 1.0 would give 32768, one more than qint16 holds, while
    // 0.9999 gives 32765. Tests that need full scale write -32768 themselves.
    const auto v = qint16(std::lround(amplitude * 32768));
    for (int i = 0; i < samples; ++i) qToLittleEndian<qint16>(qint16(i % 2 ? -v : v), out.data() + i * 2);
    return out;
}

TEST(MicInputStatus, SettersAndTheirSnapshots) {
    int notified = 0;
    Subscription sub = micInputStatus().listen([&](const MicInputStatusSnapshot&) { ++notified; });
    setMicInputStale("USB Mic");
    EXPECT_EQ(micInputStatus().value(), (MicInputStatusSnapshot{MicInputStatus::stale, "USB Mic",
                                                                "USB Mic · disconnected", std::nullopt}));
    setMicInputPermissionDenied();
    EXPECT_EQ(micInputStatus().value().message, "Permission denied");

    const QString longError(200, 'e');
    // The limit of 80 covers the error text alone, not the prefix: 200 characters become 79 plus
    // the ellipsis, while exactly 80 pass unchanged.
    setMicInputOpenFailed(longError);
    EXPECT_EQ(micInputStatus().value().message, "Couldn't open · " + QString(79, 'e') + QChar(0x2026));
    EXPECT_EQ(truncateMicMessage(QString(80, 'x')), QString(80, 'x'));
    // Characters, not UTF-16 units: 81 emoji keep 79 whole.
    QString emoji;
    for (int i = 0; i < 81; ++i) emoji += QString::fromUcs4(U"\U0001F3A4", 1);
    // Each emoji is a surrogate pair, so the 79 that are kept take 158 UTF-16 units; cutting by
    // units would keep fewer and could split a pair.
    EXPECT_EQ(truncateMicMessage(emoji), emoji.left(79 * 2) + QChar(0x2026));

    setMicInputSystemDefault();
    // Cleared after the default state is set, so that only changes from that state count. The
    // empty device name leaves the value equal; "Sine" and then the switch to ok make the two
    // notifications expected at the end.
    notified = 0;
    setMicInputSystemDefault();
    EXPECT_EQ(notified, 0) << "an equal value notified";
    setMicInputOpenedDevice("");
    EXPECT_EQ(notified, 0);
    setMicInputOpenedDevice("Sine");
    EXPECT_EQ(micInputStatus().value(),
              (MicInputStatusSnapshot{MicInputStatus::systemDefault, std::nullopt, std::nullopt, "Sine"}));
    // Going to ok also drops the opened device name that the system default state carried.
    setMicInputOk("USB Mic");
    EXPECT_EQ(micInputStatus().value(),
              (MicInputStatusSnapshot{MicInputStatus::ok, "USB Mic", std::nullopt, std::nullopt}));
    EXPECT_EQ(notified, 2);

    EXPECT_FALSE(micRouteMonitor().isSupported());
    EXPECT_TRUE(audioRoute().prepare().isFinished());
}

TEST(Pcm16Stats, RmsAndPeakOfAChunk) {
    // One byte holds no whole sample, so there is no result at all rather than a level of zero.
    EXPECT_EQ(computePcm16FrameStats(QByteArray(1, '\x7f')), std::nullopt);
    QByteArray odd = chunk(0.5, 2) + '\x7f';  // the trailing odd byte is ignored
    EXPECT_EQ(computePcm16FrameStats(odd), (Pcm16FrameStats{0.5, 0.5}));
    QByteArray full(4, '\0');
    // The samples are -32768 and 0: the peak is 32768 / 32768 = 1 and the RMS is sqrt((1 + 0) /
    // 2). The magnitude 32768 does not fit in 16 bits, so it has to be taken in a wider type.
    qToLittleEndian<qint16>(-32768, full.data());
    const auto stats = computePcm16FrameStats(full);
    EXPECT_DOUBLE_EQ(stats->peak, 1.0);
    EXPECT_DOUBLE_EQ(stats->rms, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(*computePcm16Rms(chunk(0.25)), 0.25);
}

TEST(LiveMicQualityEstimator, VerdictTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> chunks;  // (count, amplitude), in order
        Q quality;
        std::optional<QString> reason;
        std::optional<double> snrDb;
    };
    // The ratios pin the verdicts from both sides: about 32 dB and 22.5 dB are good, 14.9 dB is
    // fair and noisy, 8.9 dB is poor and noisy. Rows without a ratio are decided by level,
    // clipping or missing contrast.
    const Case cases[] = {
        {"first chunk of silence", {{1, 0.0}}, Q::poor, "waiting_for_speech", std::nullopt},
        {"a full-scale sample", {{1, 0.9999}}, Q::poor, "clipped", std::nullopt},
        {"steady tone: no noise level", {{40, 0.05}}, Q::fair, "snr_unavailable", std::nullopt},
        {"quiet room and clear speech",
         {{8, 0.0005}, {8, 0.02}},
         Q::good,
         std::nullopt,
         20 * std::log10(0.02 / 0.0005)},
        {"speech over noise", {{8, 0.0009}, {8, 0.005}}, Q::fair, "noisy", 20 * std::log10(0.005 / 0.0009)},
        {"speech barely over noise",
         {{8, 0.0009}, {12, 0.0025}},
         Q::poor,
         "noisy",
         20 * std::log10(0.0025 / 0.0009)},
        {"whisper", {{30, 0.0015}, {2, 0.003}}, Q::poor, "too_quiet", std::nullopt},
        {"low but steady", {{30, 0.005}}, Q::fair, "low_level", std::nullopt},
        // Loud chunks spread over quiet ones: p80 over p20 stands in for speech over noise.
        {"spread without quiet chunks",
         {{10, 0.003}, {10, 0.04}},
         Q::good,
         std::nullopt,
         20 * std::log10(0.04 / 0.003)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new estimator for each row, since earlier chunks influence later verdicts. Only the
        // snapshot after the row's last chunk is compared.
        LiveMicQualityEstimator e;
        LiveMicQualitySnapshot s;
        for (const auto& [count, amplitude] : c.chunks)
            for (int i = 0; i < count; ++i) s = e.addFrame(chunk(amplitude));
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(s.reason, c.reason);
        // Must be an ASSERT: the next block dereferences both optionals.
        ASSERT_EQ(s.snrDb.has_value(), c.snrDb.has_value());
        if (c.snrDb) {
            // For example, 0.0005 is 16.4 steps and is stored as 16, and 0.02 is stored as 655,
            // which gives 32.2 dB instead of the computed 32.0.
            EXPECT_NEAR(*s.snrDb, *c.snrDb, 0.5);  // levels are whole sample steps
        }
        EXPECT_EQ(e.snapshot(), s);
    }
}

TEST(LiveMicQualityEstimator, LevelPeakDecayWindowsAndReset) {
    LiveMicQualityEstimator e;
    EXPECT_EQ(e.addFrame(QByteArray(1, '\0')), LiveMicQualitySnapshot{}) << "a 1-byte chunk changes nothing";
    EXPECT_EQ(e.addFrame(chunk(0.0)).level, 0.0);
    // The silent chunk before it left the level at 0, which does not count as a first level:
    // blending would give only 0.1 × 0.15 = 0.015.
    EXPECT_DOUBLE_EQ(e.addFrame(chunk(0.1)).level, *computePcm16Rms(chunk(0.1)))
        << "the first level is taken whole";
    const double first = e.snapshot().level;
    // 0.1 × 0.85 + 0.2 × 0.15 = 0.115; the tolerance absorbs the rounding of 0.2 to a whole sample
    // step.
    EXPECT_NEAR(e.addFrame(chunk(0.2)).level, first * 0.85 + 0.2 * 0.15, 1e-4);

    // Clipped until the peak has decayed below 0.98 by 0.96 a chunk.
    e.reset();
    EXPECT_EQ(e.snapshot(), LiveMicQualitySnapshot{});
    e.addFrame(chunk(0.9999));
    // Starts at 1 for the full-scale chunk just added; the loop counts the quieter chunks still
    // reported as clipped, and none is expected.
    int clippedChunks = 1;
    while (e.addFrame(chunk(0.05)).reason == "clipped") ++clippedChunks;
    EXPECT_EQ(clippedChunks, 1);  // 0.9999 × 0.96 < 0.98 already
    e.reset();
    QByteArray loud = chunk(0.05);
    qToLittleEndian<qint16>(-32768, loud.data());
    e.addFrame(loud);  // peak 1.0: 1.0 × 0.96 = 0.96 is below the edge too
    EXPECT_EQ(e.addFrame(chunk(0.05)).reason, "snr_unavailable");

    // The windows keep the newest 220 chunks: after 200 quiet and 120 loud chunks the
    // overall median is a loud one (unbounded it would be quiet, and "too_quiet").
    e.reset();
    for (int i = 0; i < 200; ++i) e.addFrame(chunk(0.0005));
    // Of the 320 chunks the newest 220 remain, 100 quiet and 120 loud, so the median is loud only
    // because the oldest 100 were dropped.
    for (int i = 0; i < 120; ++i) e.addFrame(chunk(0.02));
    EXPECT_EQ(e.snapshot().quality, Q::good);
    EXPECT_EQ(e.snapshot().reason, std::nullopt);
}

TEST(LiveMicQualitySmoother, HoldsANewStateFor500Ms) {
    const LiveMicQualitySnapshot good{Q::good, 0.05, 0.1, 30.0, std::nullopt};
    const LiveMicQualitySnapshot good2{Q::good, 0.06, 0.1, 31.0, std::nullopt};
    const LiveMicQualitySnapshot fair{Q::fair, 0.01, 0.1, 15.0, "noisy"};
    const LiveMicQualitySnapshot poorQuiet{Q::poor, 0.001, 0.01, std::nullopt, "too_quiet"};
    const LiveMicQualitySnapshot poorNoisy{Q::poor, 0.001, 0.01, 5.0, "noisy"};
    LiveMicQualitySmoother s;
    // The second argument is the time in milliseconds, supplied by the caller.
    EXPECT_EQ(s.smooth(good, 0), good) << "out of unknown at once";
    EXPECT_EQ(s.smooth(good2, 10), good2) << "values follow while the state holds";
    EXPECT_EQ(s.smooth(fair, 100), good2);
    EXPECT_EQ(s.smooth(good, 200), good) << "the pending fair is cleared";
    // The hold starts here, not at 100, because the good snapshot at 200 cancelled the first
    // attempt. 799 is 499 ms in and still held; 800 is exactly 500 and switches.
    EXPECT_EQ(s.smooth(fair, 300), good);
    EXPECT_EQ(s.smooth(fair, 799), good);
    EXPECT_EQ(s.smooth(fair, 800), fair);
    // Same quality, other reason, is another state; a change of pending restarts the hold.
    EXPECT_EQ(s.smooth(poorQuiet, 1000), fair);
    EXPECT_EQ(s.smooth(poorNoisy, 1400), fair);
    // 800 ms after the first poor snapshot but only 400 after the reason changed, so fair stays
    // until 1900.
    EXPECT_EQ(s.smooth(poorNoisy, 1800), fair);
    EXPECT_EQ(s.smooth(poorNoisy, 1900), poorNoisy);
    EXPECT_EQ(s.smooth(LiveMicQualitySnapshot{}, 1901), LiveMicQualitySnapshot{}) << "into unknown at once";
    s.smooth(good, 2000);
    s.smooth(fair, 2001);
    // Drops both the shown good and the pending fair, so the next snapshot is taken at once, as by
    // a new smoother.
    s.reset();
    EXPECT_EQ(s.smooth(fair, 2002), fair);
}

TEST(LiveMicQuality, DbfsAndThePublishedValue) {
    EXPECT_EQ((LiveMicQualitySnapshot{}).levelDbfs(), -INFINITY);
    EXPECT_NEAR((LiveMicQualitySnapshot{Q::good, 0.1, 0.1, std::nullopt, std::nullopt}).levelDbfs(), -20.0,
                1e-12);
    int notified = 0;
    Subscription sub = liveMicQuality().listen([&](const LiveMicQualitySnapshot&) { ++notified; });
    publishLiveMicQuality({Q::fair, 0.1, 0.2, std::nullopt, "low_level"});
    publishLiveMicQuality({Q::fair, 0.1, 0.2, std::nullopt, "low_level"});
    resetLiveMicQuality();
    // One for the first publish and one for the reset; the equal second publish is silent.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(liveMicQuality().value(), LiveMicQualitySnapshot{});
}

TEST(HesitationRatio, FromTheDebugMap) {
    using nlohmann::json;
    struct Case {
        json debug;
        std::optional<double> expected;
    };
    // Finite numbers are clamped to 0..1, integers included. An infinite value, text, a missing
    // key or a map that is not an object gives no ratio, not zero.
    const Case cases[] = {
        {{{"gop_competitor_blank_frame_ratio", 0.25}}, 0.25},
        {{{"gop_competitor_blank_frame_ratio", 1.7}}, 1.0},
        {{{"gop_competitor_blank_frame_ratio", -2}}, 0.0},
        {{{"gop_competitor_blank_frame_ratio", INFINITY}}, std::nullopt},
        {{{"gop_competitor_blank_frame_ratio", "0.2"}}, std::nullopt},
        {{{"other", 0.2}}, std::nullopt},
        {json::array({0.2}), std::nullopt},
    };
    for (const Case& c : cases) {
        // JSON has no infinity, so the infinite case appears as null in this trace.
        SCOPED_TRACE(c.debug.dump());
        EXPECT_EQ(hesitationRatioFromDebug(&c.debug), c.expected);
    }
    EXPECT_EQ(hesitationRatioFromDebug(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
