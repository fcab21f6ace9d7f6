// Renders the waveform review of a generated 5-minute take at every density, and
// the intonation views, the phoneme wave and the atoms, light and dark, into
// <build>/gallery/viz/<name>-<theme>-<width>.png.
#include "generated_take.hpp"

#include "tv_viz/atoms/audio_waveform.hpp"
#include "tv_viz/atoms/level_meter.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "tv_viz/atoms/snail_icon.hpp"
#include "tv_viz/viz/compact_waveform_lane.hpp"
#include "tv_viz/viz/intonation_chart.hpp"
#include "tv_viz/viz/intonation_marks.hpp"
#include "tv_viz/viz/pho_wave.hpp"
#include "tv_viz/viz/waveform_review.hpp"

#include "tv_design_tokens/theme_scope.hpp"

#include "tv_design_tokens/gallery_stage.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvello::viz {
namespace {

using namespace std::chrono_literals;
using tokens::Brightness;

using Stage = tokens::GalleryStage;

QString galleryDir() {
    return tokens::galleryDirFor(QStringLiteral("viz"));
}

// Builds one picture: the callback fills a stage of the given theme and width, the stage is sized
// to its content and shown, and the grab is saved under the name, theme and width. Two calls that
// share all three would overwrite each other's file.
void render(const QString& name, Brightness b, int width, const std::function<void(Stage&)>& build) {
    Stage stage(b, width);
    build(stage);
    // At least 40 high, so an almost empty stage still gives an image to sample.
    const int h = std::max(40, stage.layout_->totalHeightForWidth(width));
    stage.resize(width, h);
    stage.show();
    QCoreApplication::processEvents();
    // Showing the stage and running its events can change the height its widgets ask for, so it is
    // measured again and the events run once more before the grab.
    stage.resize(width, std::max(40, stage.layout_->totalHeightForWidth(width)));
    QCoreApplication::processEvents();
    // A focused widget may draw itself differently, so the focus is dropped to keep that out of
    // the picture.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // Name and theme are filled in by one call, and the width then takes the remaining marker, %3.
    const QString path =
        QDir(galleryDir())
            .filePath(QStringLiteral("%1-%2-%3.png")
                          .arg(name, b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                          .arg(width));
    const QImage img = stage.grab().toImage();
    // Saving does not create folders; it relies on SetUp having made the directory.
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    // Something was drawn besides the background.
    const QRgb bg = img.pixel(2, 2);
    int other = 0;
    for (int y = 0; y < img.height(); y += 3) {
        // One pixel in nine is looked at, and each one that differs from the background adds 1.
        for (int x = 0; x < img.width(); x += 3) other += img.pixel(x, y) != bg;
    }
    EXPECT_GT(other, 20) << path.toStdString();
}

// Generated on the first call and then shared, since several pictures use the same 300-second
// take.
std::shared_ptr<PhonemesSource> fiveMinuteTake() {
    static const auto take = testing::generatedTake(300);
    return take;
}

struct Density {
    const char* name;
    int width;
};
// The names go only into the file names. The review is told nothing but its width, so these widths
// decide which density it shows.
constexpr Density kDensities[] = {{"micro", 240}, {"mini", 400}, {"standard", 680}, {"wide", 1100}};

class GalleryFixture : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no picture is attempted without
    // its folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(galleryDir())); }
    // The widgets keep time by this clock, which moves only when told to, so pictures don't depend
    // on the moment of the grab. As a member it outlives the stages, which end inside render().
    app::FakeClock clock;
};

TEST_F(GalleryFixture, ReviewOfAFiveMinuteTakeAtEveryDensity) {
    for (const auto b : {Brightness::light, Brightness::dark}) {
        for (const auto& d : kDensities) {
            // The whole take, and six seconds of it with a selection.
            for (const bool zoomed : {false, true}) {
                render(
                    QStringLiteral("review-%1%2").arg(QString::fromLatin1(d.name), zoomed ? "-zoomed" : ""),
                    b, d.width, [&](Stage& s) {
                        WaveformReviewConfig c;
                        c.source = fiveMinuteTake();
                        c.lanesInMicro = true;
                        c.onPlaySlowly = [] {};
                        if (zoomed) {
                            // The ranges are made to overlap. Of 300 s the view shows 90 to 96 s,
                            // the selection covers 90.9 to 92.4 s and the highlight 91.5 to 94.5
                            // s. The playhead at 91.5 s stands where the highlight starts, inside
                            // the selection.
                            c.initialView = FractionRange{0.30, 0.32};
                            c.initialSelection = DurationRange{90'900ms, 92'400ms};
                            c.highlightRange = FractionRange{0.305, 0.315};
                        }
                        auto* r = new WaveformReview(std::move(c), &s, clock);
                        // The position is set through the review's own player after construction.
                        // In the unzoomed picture 120 s is 0.4 of the take.
                        r->state().player().seek(zoomed ? 91'500ms : 120s);
                        s.layout_->addWidget(r);
                    });
            }
        }
    }
}

TEST_F(GalleryFixture, SimpleAndMinimalPresentations) {
    const auto take = testing::generatedTake(8, 3);
    for (const auto b : {Brightness::light, Brightness::dark}) {
        // The three widgets share one stage, so each theme gives a single picture in which they
        // can be compared.
        render(QStringLiteral("review-presentations"), b, 640, [&](Stage& s) {
            for (const auto p : {WaveformPresentation::minimal, WaveformPresentation::simple}) {
                WaveformReviewConfig c;
                c.source = take;
                c.presentation = p;
                c.accentEnvelope = true;
                s.layout_->addWidget(new WaveformReview(c, &s, clock));
            }
            WaveformReviewConfig full;
            full.source = take;
            full.presentation = WaveformPresentation::simple;
            full.fullTransport = true;
            full.showSpeedChips = true;
            s.layout_->addWidget(
                new CompactWaveformLane(QStringLiteral("Your take"), full, nullptr, &s, clock));
        });
    }
}

// One mark per word of a short question, chosen to vary: rising and falling words, "like" without
// any pitch, and "more" as the only peak.
std::vector<IntonationWordMark> sentenceMarks() {
    const struct {
        const char* w;
        std::optional<double> s, e, m;
        double prom;
        bool peak;
    } rows[] = {{"Would", 1.0, 2.0, 1.5, 0.4, false},
                {"you", 2.0, 3.5, 2.5, 0.5, false},
                {"like", std::nullopt, std::nullopt, std::nullopt, 0, false},
                {"some", 0.0, -1.0, -0.5, 0.2, false},
                {"more", 3.0, 8.0, 5.0, 1.0, true},
                {"tea?", 4.0, -3.0, 0.0, 0.7, false}};
    std::vector<IntonationWordMark> out;
    for (const auto& r : rows) {
        IntonationWordMark m;
        m.word = QString::fromLatin1(r.w);
        m.startSemitones = r.s;
        m.endSemitones = r.e;
        m.medianSemitones = r.m;
        m.peakSemitones = r.e;
        m.prominence = r.prom;
        m.isPeak = r.peak;
        // Each word counts as aligned, "like" too, so its missing pitch is what sets it apart.
        m.aligned = true;
        out.push_back(m);
    }
    return out;
}

TEST_F(GalleryFixture, IntonationViews) {
    std::vector<F0Sample> samples;
    std::vector<double> env;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        // Two unvoiced stretches, samples 61 to 74 and 141 to 149, break the contour. The envelope
        // drops to 0.05 there, so both inputs agree on where the voice pauses.
        const bool gap = (i > 60 && i < 75) || (i > 140 && i < 150);
        // A sine of 6 semitones, raised by 9 after sample 180, so the chart also has to show a
        // sudden jump near the end.
        samples.push_back(
            {t, gap ? std::nullopt : std::optional<double>(6 * std::sin(t * 7) + (i > 180 ? 9 : 0))});
        env.push_back(gap ? 0.05 : 0.5 + 0.4 * std::sin(t * 31));
    }
    for (const auto b : {Brightness::light, Brightness::dark}) {
        render(QStringLiteral("intonation-chart"), b, 640, [&](Stage& s) {
            s.layout_->addWidget(new IntonationChart(
                {samples,
                 std::vector<F0Label>{
                     {"Would", 0.1, false}, {"you", 0.3, false}, {"like", 0.5, false}, {"tea?", 0.9, true}},
                 env, 200, 14, false}));
            s.layout_->addWidget(new IntonationChart({samples, std::nullopt, {}, 44, 10, true}));
            // A chart without samples shows how the empty state looks.
            s.layout_->addWidget(new IntonationChart({{}, std::nullopt, {}, 132, 14, false}));
        });
        render(QStringLiteral("intonation-marks"), b, 420, [&](Stage& s) {
            // The same marks in each mode, one below the other. Arrows and peak get 30 of height,
            // the rest 52.
            for (const auto mode :
                 {IntonationDisplayMode::dots, IntonationDisplayMode::stylized,
                  IntonationDisplayMode::pattern7, IntonationDisplayMode::arrows, IntonationDisplayMode::peak,
                  IntonationDisplayMode::continuous, IntonationDisplayMode::hat}) {
                const double h =
                    mode == IntonationDisplayMode::arrows || mode == IntonationDisplayMode::peak ? 30 : 52;
                s.layout_->addWidget(new IntonationMarks({sentenceMarks(), mode, 14, h, false}));
            }
            // The row is built without a parent. Adding it to the stage's layout hands over the
            // row and its widgets, so the stage deletes them.
            auto* row = new QHBoxLayout;
            const auto marks = sentenceMarks();
            for (const auto& m : marks)
                row->addWidget(new IntonationWordBand({m, IntonationDisplayMode::arrows, 40, 24}));
            // The stretch takes up the spare width, so the bands stay together on the left.
            row->addStretch(1);
            s.layout_->addLayout(row);
        });
    }
}

TEST_F(GalleryFixture, PhonemeWaveAndAtoms) {
    // Covers silence at the start and between the words, and an expected sound on "θ" alone. The
    // last segment ends at 0.95, which leaves the end of the wave without one.
    const std::vector<PhoSeg> segs{
        {"·", 0, 0.1, PhoSegKind::muted},
        {"θ", 0.1, 0.3, PhoSegKind::off, QStringLiteral("s"), QStringLiteral("think"), true},
        {"ɪ", 0.3, 0.45, PhoSegKind::ok},
        {"ŋ", 0.45, 0.55, PhoSegKind::near},
        {"k", 0.55, 0.7, PhoSegKind::ok},
        {"·", 0.7, 0.8, PhoSegKind::muted},
        {"s", 0.8, 0.95, PhoSegKind::ok, {}, QStringLiteral("so"), true}};
    // Declared outside the loop, so it outlives the strips and meters of both themes that listen
    // to it.
    app::Notifier<double> level(0);
    for (const auto b : {Brightness::light, Brightness::dark}) {
        render(QStringLiteral("pho-wave"), b, 480, [&](Stage& s) {
            s.layout_->addWidget(new PhoWave({segs, 110, 90, true}));
        });
        render(QStringLiteral("atoms"), b, 480, [&](Stage& s) {
            auto* chips = new QHBoxLayout;
            // With the limits 80 and 60 these scores fall into the good, near and lowest bands,
            // and the last is missing.
            for (const auto score : {std::optional<int>(92), std::optional<int>(68), std::optional<int>(31),
                                     std::optional<int>()}) {
                chips->addWidget(
                    new ScoreChip({.score = score, .size = 48, .goodThreshold = 80, .nearThreshold = 60}));
                chips->addWidget(
                    new MiniRing({.score = score, .size = 32, .goodThreshold = 80, .nearThreshold = 60}));
            }
            chips->addStretch(1);
            s.layout_->addLayout(chips);
            auto* tiles = new QHBoxLayout;
            tiles->addWidget(new Phoneme(QStringLiteral("θ"), PhonemeKind::ok, 30));
            tiles->addWidget(new Phoneme(QStringLiteral("ʒ"), PhonemeKind::near, 30));
            tiles->addWidget(new Phoneme(QStringLiteral("t͡ʃʰ"), PhonemeKind::off, 30));
            tiles->addWidget(new Phoneme(QStringLiteral("ə"), PhonemeKind::muted, 30));
            // The glyph gets its colour from the stage's scheme, so it follows the theme being
            // drawn.
            tiles->addWidget(new TvSnailIcon(24, tokens::color(tokens::schemeOf(&s).onSurface)));
            tiles->addWidget(new RecDot(QStringLiteral("REC"), 10, nullptr, clock));
            tiles->addStretch(1);
            s.layout_->addLayout(tiles);
            auto* strip = new Waveform({28, 36, QColor(0xFF16D488)}, level);
            auto* meter = new LevelMeter(level);
            // Strip and meter record levels only while they listen, so both must exist before this
            // loop. Forty values are more than the strip's 28 bars, so its initial zeros are all
            // pushed out. The levels run from 10^−3 = 0.001 to 10^−0.5, about 0.32, which spans
            // low bars up to full height.
            for (int i = 0; i < 40; ++i) level.set(std::pow(10.0, -3 + 2.5 * std::abs(std::sin(i * 0.4))));
            s.layout_->addWidget(strip);
            s.layout_->addWidget(meter);
            s.layout_->addWidget(new WaveformBars(fiveMinuteTake()->envelope));
        });
    }
}

}  // namespace
}  // namespace tarvello::viz
