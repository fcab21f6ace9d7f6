// The small atoms: level curve and bars, score inks and rings, phoneme tiles, the
// history bars with their resampling, the phoneme wave's classes and bars.
#include "tv_viz/atoms/audio_level_scale.hpp"
#include "tv_viz/atoms/audio_waveform.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "tv_viz/atoms/snail_icon.hpp"
#include "tv_viz/viz/pho_wave.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarvello::viz {
namespace {

// The curve is flat at both ends: levels from 0.1 up give full height 1, and tiny ones such as
// 1e-5 give the floor of 0.04. Negative, NaN and infinite levels also land on the floor, so a
// broken reading shows as silence, not as a full bar.
TEST(LevelScale, TheCurveAndItsFloor) {
    struct Case {
        double level, height;
    };
    for (const auto& c : {Case{0, 0.04}, Case{-1, 0.04}, Case{NAN, 0.04}, Case{INFINITY, 0.04}, Case{0.1, 1},
                          Case{1, 1}, Case{7, 1}, Case{1e-5, 0.04}}) {
        EXPECT_DOUBLE_EQ(speechLevelToVisualHeight(c.level), c.height) << c.level;
    }
    // Between the plateaus the height rises by a curve, so these two points are checked with a
    // tolerance of 0.01 where the plateaus must match exactly.
    EXPECT_NEAR(speechLevelToVisualHeight(0.01), 0.72, 0.01);
    EXPECT_NEAR(speechLevelToVisualHeight(0.001), 0.20, 0.01);
}

TEST(LiveBars, ALevelOfZeroStillDrawsTwoPixels) {
    const auto bars = liveWaveformBars(std::vector<double>(28, 0.0), 28, 300, 36);
    ASSERT_EQ(bars.size(), 28u);
    EXPECT_DOUBLE_EQ(bars[0].height(), 2);  // 0.04 × 36 = 1.44, raised
    // The bar is centred on the strip's height: (36 − 2) / 2 = 17.
    EXPECT_DOUBLE_EQ(bars[0].top(), 17);
    // Too narrow for its bars: 1 wide at a pitch of 3, the newest past the right edge.
    const auto narrow = liveWaveformBars(std::vector<double>(48, 1.0), 48, 100, 40);
    EXPECT_DOUBLE_EQ(narrow[0].width(), 1);
    // The pitch is not squeezed to fit: 47 steps of 3 put the last bar's left edge at 141, though
    // the strip is 100 wide.
    EXPECT_DOUBLE_EQ(narrow[47].left(), 141);
    EXPECT_DOUBLE_EQ(narrow[47].height(), 40);
}

// The history keeps its length: each push drops the oldest value and appends the new one. After
// three pushes onto four zeros one zero is left, followed by 0.5, then 3 cut to 1, then NaN stored
// as 0.
TEST(LiveBars, NewestLevelsEnterOnTheRightClampedToOne) {
    std::vector<double> history(4, 0.0);
    pushLevel(history, 0.5);
    pushLevel(history, 3);
    pushLevel(history, NAN);
    EXPECT_EQ(history, (std::vector<double>{0, 0.5, 1, 0}));
    // The vector's length is the number of bars, so a push onto an empty history must not make it
    // grow.
    std::vector<double> none;
    pushLevel(none, 1);
    EXPECT_TRUE(none.empty());
}

// All 32 levels are 1, so any difference between the bars comes from their position. The width
// works out as 32 bars of 8 plus 31 gaps of 2, which is 256 + 62 = 318.
TEST(LiveBars, TheMetersNewestBarsAreFadedAndRed) {
    const auto bars = levelMeterBars(std::vector<double>(32, 1.0), 318, 42);
    ASSERT_EQ(bars.size(), 32u);
    EXPECT_DOUBLE_EQ(bars[0].rect.width(), 8);
    for (int i = 0; i < 32; ++i) {
        const auto& b = bars[static_cast<std::size_t>(i)];
        // The fade and the colour change at different bars: 22 and 23 already have colour 1 at
        // full opacity, 24 to 27 have colour 1 faded, and 28 to 31 have colour 2 faded.
        EXPECT_EQ(b.opacity, i >= 24 ? 0.35 : 1.0) << i;
        EXPECT_EQ(b.colour, i >= 28 ? 2 : i >= 22 ? 1 : 0) << i;
        // Meter bars stand on the bottom edge, unlike those of the live strip, which are centred.
        EXPECT_DOUBLE_EQ(b.rect.bottom(), 42);
    }
}

TEST(LiveWidgets, HistoriesFollowTheirLevelAndBarCount) {
    // The notifiers are declared before the widgets that listen to them, so they are destroyed
    // after them.
    app::Notifier<double> a(0), b(0);
    auto strip = std::make_unique<Waveform>(WaveformConfig{4, 36, {}}, a);
    a.set(0.3);
    EXPECT_EQ(strip->history().back(), 0.3);
    strip->setInputs({4, 36, {}}, a);
    EXPECT_EQ(strip->history().back(), 0.3);  // same count keeps it
    // Bar count and source change together here. The new count starts a fresh history of six
    // zeros, so the earlier 0.3 is gone.
    strip->setInputs({6, 36, {}}, b);
    EXPECT_EQ(strip->history(), std::vector<double>(6, 0.0));
    a.set(0.9);  // the old source is no longer heard
    EXPECT_EQ(strip->history().back(), 0);
    b.set(0.2);
    EXPECT_EQ(strip->history().back(), 0.2);
    // Destroying the strip must take its listener off b; otherwise the next set would call into a
    // deleted widget.
    strip.reset();
    b.set(0.4);  // after removal nothing listens
    EXPECT_EQ(b.listenerCount(), 0u);
    LevelMeter meter(a);
    // The meter clamps as pushLevel does: 1.5 is stored as 1.0.
    a.set(1.5);
    EXPECT_EQ(meter.history().back(), 1.0);
}

// The bands start at their thresholds: 80 is already good and 60 already near, while 59 falls into
// the lowest band. The ring colour is the same in both themes. The ink varies with the band in the
// light theme but is one pale colour in the dark one. A missing score has its own ring.
TEST(ScoreAtoms, ChipInksInBothThemes) {
    struct Case {
        std::optional<int> score;
        bool dark;
        QRgb ring, ink;
    };
    for (const auto& c : {Case{80, false, 0xFF16D488, 0xFF0A3A2A}, Case{80, true, 0xFF16D488, 0xFFF4F2EC},
                          Case{60, true, 0xFFF0B429, 0xFFF4F2EC}, Case{60, false, 0xFFF0B429, 0xFF24221D},
                          Case{59, true, 0xFFFF5B5B, 0xFFF4F2EC}, Case{59, false, 0xFFFF5B5B, 0xFF5A1B16},
                          Case{std::nullopt, true, 0xFFB5B1A3, 0xFFF4F2EC},
                          Case{std::nullopt, false, 0xFFB5B1A3, 0xFF5E5A4F}}) {
        EXPECT_EQ(scoreRingFor(c.score, c.dark, 80, 60), (RingPalette{c.ring, c.ink}))
            << c.score.value_or(-1) << (c.dark ? " dark" : " light");
    }
    // The chip is unfilled: its digits must read on the theme's surface in every band.
    auto luminance = [](QRgb c) {
        // Each channel is turned from its stored sRGB value into linear light, since the weights
        // for red, green and blue hold only for linear values.
        auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    for (const auto brightness : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QRgb surface = tokens::tvTheme(brightness).scheme.surface;
        // One score from each band for the limits 80 and 60, plus the missing score.
        for (const std::optional<int> score :
             {std::optional<int>(95), std::optional<int>(70), std::optional<int>(20), std::optional<int>()}) {
            const double a =
                luminance(scoreRingFor(score, brightness == tokens::Brightness::dark, 80, 60).ink);
            const double b = luminance(surface);
            // The lighter of the two goes on top of the fraction, so one formula serves dark ink
            // on a light surface and light ink on a dark one. The ratio starts at 1 for equal
            // colours, and 4.5 is the usual minimum for normal text.
            EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5)
                << score.value_or(-1) << (brightness == tokens::Brightness::dark ? " dark" : " light");
        }
    }
    QWidget root;
    tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::dark));
    // The chip takes its theme from the scope installed on its parent, so root must have the scope
    // before the ink is read. The limits are left at their defaults, which does not affect the
    // result, because the dark ink is the same in each band.
    ScoreChip chip({.score = 70, .size = 48, .tooltip = QString()}, &root);
    EXPECT_EQ(chip.palette().ink, 0xFFF4F2EC);
    EXPECT_TRUE(chip.toolTip().isEmpty());
    EXPECT_EQ(ScoreChip({.score = std::nullopt}).text(), QStringLiteral("—"));
}

// The sweep is in radians, with 100 points for a full turn. It is limited at both ends: 130 gives
// 2π rather than more than one turn, and −5 gives 0 rather than an arc running backwards.
TEST(ScoreAtoms, MiniRingSweepAndColour) {
    EXPECT_DOUBLE_EQ(miniRingSweep(0), 0);
    EXPECT_DOUBLE_EQ(miniRingSweep(50), std::numbers::pi);
    EXPECT_DOUBLE_EQ(miniRingSweep(130), 2 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(miniRingSweep(-5), 0);
    EXPECT_EQ(miniRingColor(130, 80, 60), 0xFF16D488u);
    // Painted: a score over 100 closes the ring in the band colour.
    QImage img(36, 36, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    MiniRing ring({.score = 130, .size = 36});
    ring.render(&img);
    // The point lies on the vertical centre line, 3 px from the bottom edge, where the ring's
    // stroke passes. The limits are looser than the band colour's own green of 212 and red of 22,
    // which leaves room for smoothed edges.
    const QColor bottom = img.pixelColor(18, 33);
    EXPECT_GT(bottom.green(), 150);
    EXPECT_LT(bottom.red(), 80);
    img.fill(Qt::transparent);
    // A score of 50 sweeps π. The arc runs clockwise from the top, so it covers the right half and
    // leaves the left half to the track.
    MiniRing half({.score = 50, .size = 36, .goodThreshold = 80, .nearThreshold = 60});
    half.render(&img);
    EXPECT_GT(img.pixelColor(33, 18).red(), 200);  // right side: the red arc of an off score
    EXPECT_LT(img.pixelColor(33, 18).green(), 120);
    // The mask drops the alpha byte, so just red, green and blue are compared with the track
    // colour.
    EXPECT_EQ(img.pixelColor(3, 18).rgb() & 0xFFFFFF, 0xEBE8DFu);  // left side: track only
}

TEST(ScoreAtoms, PhonemeTilesShrinkLongSymbols) {
    EXPECT_EQ(phonemePaletteFor(PhonemeKind::off), (PhonemePalette{0xFFFFE0DC, 0xFFFF5B5B, 0xFF5A1B16}));
    Phoneme single(QStringLiteral("a"), PhonemeKind::ok, 30);
    // A symbol that fits keeps the full size of 0.6 of the tile: 0.6 × 30 = 18.
    EXPECT_DOUBLE_EQ(single.fittedTextSize(), 18);
    Phoneme cluster(QStringLiteral("t͡ʃʰːʷ"), PhonemeKind::near, 24);
    // A cluster too wide for its tile gets a smaller font than the 14.4 that a 24 px tile would
    // otherwise allow.
    EXPECT_LT(cluster.fittedTextSize(), 0.6 * 24);
}

TEST(HistoryBars, RmsResamplingNormalisesToTheLoudest) {
    EXPECT_TRUE(resampleEnvelope({}, 4).empty());
    EXPECT_TRUE(resampleEnvelope({1, 2}, 0).empty());
    const std::vector<double> same{0.1, 0.5, 2.0};
    EXPECT_EQ(resampleEnvelope(same, 3), same);  // unchanged, not normalised
    // The buckets are {3, 4} and {0, 0}, with RMS values √12.5 and 0. Dividing by the loudest
    // gives 1 and 0.
    const auto two = resampleEnvelope({3, 4, 0, 0}, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0], 1);
    EXPECT_DOUBLE_EQ(two[1], 0);
    // Buckets overlap where L / n is fractional: 3 values into 2 buckets are [0,2) and [1,3).
    const auto odd = resampleEnvelope({0, 3, 4}, 2);
    // The buckets {0, 3} and {3, 4} share the 3. Their RMS values are √4.5 and √12.5, so the first
    // bar is √0.36 = 0.6 of the second.
    EXPECT_DOUBLE_EQ(odd[0], std::sqrt(4.5) / std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(odd[1], 1);
    // For silence the loudest bucket is 0; the result must be zeros, not the NaN of a division by
    // it.
    EXPECT_EQ(resampleEnvelope({0, 0, 0}, 2), (std::vector<double>{0, 0}));
}

TEST(HistoryBars, BarsSpreadAcrossTheWidthAndNeverVanish) {
    auto r = historyBarRects({0.5}, 100, 24);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0].left(), 0);
    EXPECT_DOUBLE_EQ(r[0].width(), 1.5);
    // Values are limited to 0..1 before scaling: −1 ends up at the minimum height of 2, and 2 at
    // 0.95 of 24. The last of several bars ends exactly at the right edge.
    r = historyBarRects({-1, 2, 0}, 100, 24);
    EXPECT_DOUBLE_EQ(r[0].height(), 2);
    EXPECT_DOUBLE_EQ(r[1].height(), 0.95 * 24);
    EXPECT_DOUBLE_EQ(r[2].right(), 100);
    // Fitting 100 bars of 1.5 into 100 would take a pitch of 98.5 / 99, just under 1, and they
    // would overlap. The pitch stops at the bar width instead, so the row runs past the right
    // edge.
    r = historyBarRects(std::vector<double>(100, 0.0), 100, 1);
    EXPECT_DOUBLE_EQ(r[1].left(), 1.5);  // touching
    // The minimum height of 2 holds even in a box 1 high, so the centred bar starts at (1 − 2) / 2
    // = −0.5.
    EXPECT_DOUBLE_EQ(r[0].top(), -0.5);
    EXPECT_TRUE(historyBarRects({0.5}, 0, 24).empty());
    WaveformBars empty({});
    // Without an envelope the bars are zeros. Their number stays finite for an unbounded width,
    // and a width of 10 still gets 8.
    EXPECT_EQ(empty.barsFor(INFINITY), std::vector<double>(106, 0.0));
    EXPECT_EQ(empty.barsFor(10).size(), 8u);
}

// A cluster that begins with a stop counts as a stop, so "tʃ" differs from "ʃ" alone. A combining
// mark does not change the class: "ɛ̃" stays a vowel. The dot, the dash and a blank are silence.
TEST(PhonemeWave, ClassesSeedsAndBars) {
    struct Case {
        const char* label;
        PhonemeWaveClass cls;
    };
    for (const auto& c : {Case{"tʃ", PhonemeWaveClass::stop}, Case{"aɪ", PhonemeWaveClass::vowel},
                          Case{"·", PhonemeWaveClass::silence}, Case{"—", PhonemeWaveClass::silence},
                          Case{" ", PhonemeWaveClass::silence}, Case{"ʃ", PhonemeWaveClass::fricative},
                          Case{"ŋ", PhonemeWaveClass::nasal}, Case{"ɹ", PhonemeWaveClass::liquid},
                          Case{"ɛ̃", PhonemeWaveClass::vowel}}) {
        EXPECT_EQ(classifyPhonemeForWave(QString::fromUtf8(c.label)), c.cls) << c.label;
    }
    // A stop is a burst: 0.85 at its start, down to 0.05 by 0.4 of its length.
    EXPECT_DOUBLE_EQ(syntheticPhonemeAmplitude(PhonemeWaveClass::stop, 0, 1), 0.85);
    EXPECT_DOUBLE_EQ(syntheticPhonemeAmplitude(PhonemeWaveClass::stop, 0.4, 1), 0.05);
    // The seed comes from the label, so two fricatives get different noise at the same point.
    EXPECT_NE(syntheticPhonemeAmplitude(PhonemeWaveClass::fricative, 0.3, phonemeSeed("s")),
              syntheticPhonemeAmplitude(PhonemeWaveClass::fricative, 0.3, phonemeSeed("z")));
    for (double u = 0; u <= 1; u += 0.05) {
        const double v = syntheticPhonemeAmplitude(PhonemeWaveClass::liquid, u, 7);
        EXPECT_GE(v, 0.02);
        EXPECT_LE(v, 1);
    }
    const auto empty = phoWaveBars({}, 90, 400, 110);
    ASSERT_EQ(empty.size(), 90u);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](const PhoWaveBar& b) { return b.dash; }));
    // Touching segments: the shared instant belongs to the earlier one.
    const std::vector<PhoSeg> touch{PhoSeg{"a", 0, 0.5, PhoSegKind::ok},
                                    PhoSeg{"s", 0.5, 1, PhoSegKind::off}};
    // The middle one of three bars falls on 0.5 exactly, the instant the two segments share.
    const auto bars = phoWaveBars(touch, 3, 400, 110);
    EXPECT_EQ(bars[1].kind, PhoSegKind::ok);
    EXPECT_EQ(bars[2].kind, PhoSegKind::off);
}

TEST(SnailGlyph, ColourFallsBackToTheTextColour) {
    TvSnailIcon coloured(12, QColor(Qt::red));
    EXPECT_EQ(coloured.resolvedColor(), QColor(Qt::red));
    EXPECT_EQ(coloured.size(), QSize(12, 12));
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    paintSnail(p, QRectF(0, 0, 24, 24), Qt::black);
    // The painter is ended before the image's pixels are read.
    p.end();
    EXPECT_LT(img.pixelColor(22, 12).red(), 128);  // the eye
    // The glyph is painted without a background, so the corner keeps the white fill.
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::white));
}

}  // namespace
}  // namespace tarvello::viz

namespace tarvello::viz {
namespace {

// The opacity climbs from 0.45 to 1 in 900 ms and falls back in the next 900, a full cycle of 1800
// ms. The middle of each half is (0.45 + 1) / 2 = 0.725.
TEST(RecDotPulse, EasesBetweenAFifthAndFullEvery900Ms) {
    app::FakeClock clock;
    RecDot dot(QStringLiteral("REC"), 10, nullptr, clock);
    struct Case {
        std::int64_t at;
        double opacity;
    };
    std::int64_t now = 0;
    for (const auto& c :
         {Case{0, 0.45}, Case{450, 0.725}, Case{900, 1.0}, Case{1350, 0.725}, Case{1800, 0.45}}) {
        // The clock moves by steps while the cases hold absolute times, so the difference from the
        // last case is passed on.
        clock.advance(c.at - now);
        now = c.at;
        EXPECT_NEAR(dot.dotOpacity(), c.opacity, 0.005) << c.at;
    }
    // Eased: a quarter of the way in it has moved less than a quarter of the range.
    clock.advance(225);
    // The last case ended a cycle, so this is 225 of 900 ms into a new rise. A linear pulse would
    // stand at 0.45 + 0.1375 = 0.5875; the eased one must still be below it.
    EXPECT_LT(dot.dotOpacity(), 0.45 + 0.55 / 4);
}

}  // namespace
}  // namespace tarvello::viz
