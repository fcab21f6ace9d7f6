/*
 * Checks the way from WAV bytes to the drawn waveform: RMS buckets and a duration are computed
 * from the samples, scaled for display, cached, cut to the stretch of speech and resampled into
 * bars. The pure steps are called directly with small inputs whose results can be worked out by
 * hand. Loads and the review widget finish through the event loop, so those tests spin it before
 * they read a result. The envelope from speechInTheMiddle feeds both the view computation and the
 * widget, which is why 5400 ms turns up in both. The cache and its capacity are reached through
 * free functions and outlive a test, so the cache test clears them first and sets the capacity
 * again at its end.
 */
#include "widgets/take_review/wav_envelope.hpp"
#include "widgets/take_review/waveform_host.hpp"

#include "widgets/take_review/tests/fake_audio_backend.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/tests/wav_fixtures.hpp"

#include "util/wav/wav_utils.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace tarvello::app {
namespace {

using viz::FractionRange;
using viz::Micros;
using viz::PhoSeg;
using viz::PhoSegKind;

TEST(WavEnvelope, DisplayNormalisationIgnoresTheLoudestTwentiethAndBadValues) {
    // No values give no values; there is no reference to divide by.
    EXPECT_TRUE(normalizeRmsEnvelopeForDisplay({}).empty());
    // Zeros count when the reference is picked. Sorted, the values are 0, 0, 0.4 and the index is
    // floor(2 × 0.95) = 1, so the reference is 0 and the whole envelope is shown as silence
    // instead of being divided by zero.
    EXPECT_EQ(normalizeRmsEnvelopeForDisplay({0, 0.4, 0}), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(normalizeRmsEnvelopeForDisplay(std::vector<double>(100, 0.3)), std::vector<double>(100, 1.0));

    // The ramp holds 1 to 100, so the value at sorted index i is i + 1 and the reference can be
    // read off: index 94 holds 95. The three bad values come last to keep the indexes of the good
    // ones simple.
    std::vector<double> ramp;
    for (int i = 1; i <= 100; ++i) ramp.push_back(i);
    ramp.push_back(std::nan(""));
    ramp.push_back(-1);
    ramp.push_back(INFINITY);
    const auto out = normalizeRmsEnvelopeForDisplay(ramp);
    EXPECT_DOUBLE_EQ(out[49], 50.0 / 95.0) << "the reference is the value at index floor(99 × 0.95)";
    EXPECT_DOUBLE_EQ(out[94], 1.0);
    // 100 / 95 is above 1 and is cut to 1, as are the other values over the reference.
    EXPECT_DOUBLE_EQ(out[99], 1.0) << "a click does not flatten the rest";
    // Bad values keep their place in the output as 0 but take no part in choosing the reference.
    // Were they counted, the index would be floor(102 × 0.95) = 96 and the two quotients above
    // would change.
    EXPECT_EQ((std::vector<double>{out[100], out[101], out[102]}), (std::vector<double>{0, 0, 0}));
}

TEST(WavEnvelope, BucketsAreTheRmsOfTheirFramesAndTheDurationComesFromTheData) {
    // 250 ms silence, 500 ms tone, 250 ms silence: the outer quarters are empty buckets.
    const WavAudioInfo info = computeWavAudioInfo(testing::toneWav(250, 500, 250), 8);
    // One second at 16 kHz is 16000 samples, so each of the 8 buckets covers 2000 samples or 125
    // ms. Buckets 2 to 5 hold the tone.
    EXPECT_EQ(info.duration, 1s);
    ASSERT_EQ(info.envelope.size(), 8u);
    EXPECT_EQ(info.envelope[0], 0.0);
    EXPECT_EQ(info.envelope[1], 0.0);
    // A tone bucket spans 55 whole periods of 440 Hz, so the four tone buckets have practically
    // the same RMS. The sorted index floor(7 × 0.95) = 6 falls on one of them, which makes the
    // scaled value 1 whatever the tone's amplitude.
    EXPECT_NEAR(info.envelope[4], 1.0, 1e-9);
    EXPECT_EQ(info.envelope[7], 0.0);

    // Input without usable samples: nothing at all, 44 and 200 bytes that are no WAV header, and a
    // well-formed WAV with an empty data part.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray(44, 'x'), QByteArray(200, 'R'), wrapPcmAsWav({})}) {
        // The caller still gets as many buckets as it asked for, as zeros, so it can draw a flat
        // line without a special case for a failed read.
        const WavAudioInfo zero = computeWavAudioInfo(bad, 4);
        EXPECT_EQ(zero.envelope, std::vector<double>(4, 0.0));
        EXPECT_EQ(zero.duration, Micros{0});
    }
}

// The mono sum of squares runs eight samples at a time: full-scale negative samples (whose pair
// sums overflow a signed 32-bit lane) and buckets that are no multiple of eight stay exact.
TEST(WavEnvelope, FullScaleSamplesAndOddBucketLengthsAreSummedExactly) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        int buckets;
    };
    // Every fifth sample is the most negative value and the others are spread over the 16-bit
    // range, so large and small squares of both signs meet within one group of eight. The largest
    // product, 1002 × 7919, fits an int.
    std::vector<std::int16_t> mixed;
    for (int i = 0; i < 1003; ++i)
        mixed.push_back(i % 5 == 0 ? std::int16_t(-32768) : std::int16_t((i * 7919) % 65536 - 32768));
    const Case cases[] = {
        {"full scale, negative", std::vector<std::int16_t>(4096, std::int16_t(-32768)), 4},
        {"full scale, positive, a tail of three", std::vector<std::int16_t>(83, std::int16_t(32767)), 2},
        {"mixed, buckets of 143", mixed, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wav = wrapPcmAsWav(
            QByteArrayView(reinterpret_cast<const char*>(c.samples.data()), qsizetype(c.samples.size() * 2)));
        // Integer division drops the remainder: 1003 samples in 7 buckets give 143 each, and the
        // last two samples belong to no bucket. Likewise 83 samples in 2 buckets give 41 each and
        // leave one over.
        const std::int64_t step = std::int64_t(c.samples.size()) / c.buckets;
        std::vector<double> rms;
        for (int b = 0; b < c.buckets; ++b) {
            // A plain one-sample-at-a-time sum serves as the expected value. It needs 64 bits: one
            // bucket of 1024 samples at -32768 adds up to 1024 × 2^30 = 2^40.
            std::int64_t acc = 0;
            for (std::int64_t f = step * b; f < step * (b + 1); ++f)
                acc += std::int64_t(c.samples[std::size_t(f)]) * c.samples[std::size_t(f)];
            // Dividing by 32768² maps full scale to 1 before the mean is taken. The order of these
            // floating-point steps matters, because the result is compared with == below and a
            // different order could round differently.
            rms.push_back(std::sqrt(double(acc) / (32768.0 * 32768.0) / double(step)));
        }
        // computeWavAudioInfo returns the envelope already scaled for display, so the plain RMS
        // values go through the same scaling before the comparison.
        EXPECT_EQ(computeWavAudioInfo(wav, c.buckets).envelope, normalizeRmsEnvelopeForDisplay(rms));
    }
}

TEST(WavEnvelope, LoadsAreSharedBoundedAndRedoneWhenTheFileChanges) {
    // The load count is checked as an absolute 1 further down, so it has to start at zero here.
    clearWavEnvelopeCache();
    setWavEnvelopeCacheCapacity(2);
    QTemporaryDir dir;
    const QString a = testing::writeFile(dir.filePath("a.wav"), testing::toneWav(0, 400));
    // Spins the event loop until the load is done and then takes the result. It uses EXPECT
    // because the ASSERT macros return without a value and cannot stand in a lambda that returns
    // one.
    auto await = [](QFuture<WavAudioInfo> f) {
        EXPECT_TRUE(testing::spinUntil([&] { return f.isFinished(); }));
        return f.result();
    };
    // Both requests are made before the loop is spun, so the second has to share the first one's
    // load, whether that is still running or already done.
    auto first = loadWavAudioInfo(a, 16);
    auto second = loadWavAudioInfo(a, 16);
    EXPECT_EQ(await(first).duration, 400ms);
    EXPECT_EQ(await(second).duration, 400ms);
    EXPECT_EQ(wavEnvelopeCacheStats().loads, 1);

    // Another bucket count is another cache entry, even for the same file. readyWavEnvelope
    // answers without waiting and finds the row-sized envelope, which has 512 buckets.
    await(loadWavAudioInfo(a, kRowEnvelopeBuckets));
    EXPECT_EQ(readyWavEnvelope(a)->size(), 512u);
    // The pause sets the two writes apart in time, so that the rewritten file differs in its
    // modification time as well as in its length.
    QThread::msleep(15);
    testing::writeFile(a, testing::toneWav(0, 800));
    EXPECT_FALSE(readyWavEnvelope(a).has_value()) << "a rewritten file is not served from the cache";
    EXPECT_EQ(await(loadWavAudioInfo(a, 16)).duration, 800ms);

    // Capacity 2: a third key pushes out the least recently used.
    const int before = wavEnvelopeCacheStats().loads;
    // A missing file takes a cache entry and counts as a load like any other. This load and the
    // row-sized one after it make the two that are added to `before`.
    await(loadWavAudioInfo(dir.filePath("missing.wav"), 4));
    EXPECT_EQ(wavEnvelopeCacheStats().entries, 2u);
    await(loadWavAudioInfo(a, kRowEnvelopeBuckets));
    EXPECT_EQ(wavEnvelopeCacheStats().loads, before + 2);
    // A failed read ends as a finished future with zeros, not as an exception from result().
    EXPECT_EQ(await(loadWavAudioInfo(dir.filePath("missing.wav"), 4)).envelope, std::vector<double>(4, 0.0));
    setWavEnvelopeCacheCapacity(256);
}

// Envelope of 100 buckets above the speech threshold only from 20 % to 70 %.
WavAudioInfo speechInTheMiddle() {
    // 100 buckets over 10 s make 100 ms each, so buckets 20 to 69 put the speech between 2 s and 7
    // s.
    WavAudioInfo info{std::vector<double>(100, 0.01), 10s};
    for (int i = 20; i < 70; ++i) info.envelope[std::size_t(i)] = 0.8;
    return info;
}

TEST(WaveformHostView, TrimsToTheSpeechWindowAndRescalesWhatIsInClipTime) {
    WaveformHostConfig config{.duration = 3s, .wavPath = QString("take.wav")};
    WaveformHostView v = computeWaveformHostView(config, speechInTheMiddle());
    EXPECT_NEAR(v.window.start, 0.18, 1e-12);
    EXPECT_NEAR(v.window.end, 0.72, 1e-12);
    EXPECT_TRUE(v.trimmed);
    EXPECT_EQ(v.fullDuration, 10s);
    EXPECT_EQ(v.duration, 5400ms);
    EXPECT_EQ(v.envelope.size(), 54u);

    // Pending: no envelope, the given duration, no trimming.
    v = computeWaveformHostView(config, std::nullopt);
    EXPECT_FALSE(v.trimmed);
    EXPECT_EQ(v.duration, 3s);

    // Segments in clip time give the window; selections are mapped into it.
    struct Case {
        FractionRange selection;
        std::optional<FractionRange> shown;
    };
    // The segments run from 0.3 to 0.6, which widens to 0.28 to 0.62. They outrank the envelope,
    // which alone would give 0.18 to 0.72.
    const std::vector<PhoSeg> segs{{"a", 0.3, 0.4, PhoSegKind::ok}, {"b", 0.4, 0.6, PhoSegKind::ok}};
    // The first selection ends before the window starts and is dropped. The second is cut at the
    // window's start, giving 0, and its end becomes (0.45 - 0.28) / 0.34 = 0.5.
    for (const Case& c : {Case{{0.05, 0.2}, std::nullopt}, Case{{0.2, 0.45}, FractionRange{0, 0.5}}}) {
        config.segmentsInClipTime = true;
        config.segments = segs;
        config.selection = c.selection;
        v = computeWaveformHostView(config, speechInTheMiddle());
        EXPECT_NEAR(v.window.start, 0.28, 1e-12);
        EXPECT_NEAR(v.window.end, 0.62, 1e-12);
        ASSERT_EQ(v.selection.has_value(), c.shown.has_value());
        if (c.shown) {
            EXPECT_NEAR(v.selection->start, c.shown->start, 1e-9);
            EXPECT_NEAR(v.selection->end, c.shown->end, 1e-9);
        }
        EXPECT_NEAR(v.segments[0].start, 0.02 / 0.34, 1e-9);
    }

    // A window of (almost exactly) the whole clip is no trimming.
    config.speechWindow = FractionRange{0.0000000001, 0.9999999999};
    // The config still carries the segments, so the speech window given outright outranks them.
    // Its ends are 1e-10 away from 0 and 1, which is treated as the whole clip.
    EXPECT_FALSE(computeWaveformHostView(config, speechInTheMiddle()).trimmed);
}

TEST(WaveformHostView, NullableSeriesSlicesKeepAtLeastOneItem) {
    const std::vector<std::optional<double>> series{1.0, std::nullopt, 3.0, 4.0};
    // The fractions are scaled by the length: 0.25 × 4 = 1 and 0.75 × 4 = 3, with the end
    // exclusive, so items 1 and 2 stay and the missing value keeps its place.
    EXPECT_EQ(sliceNullableSeries(series, 0.25, 0.75),
              (std::vector<std::optional<double>>{std::nullopt, 3.0}));
    EXPECT_EQ(sliceNullableSeries(series, 1.0, 1.0), (std::vector<std::optional<double>>{}));
    // 0.99 × 4 = 3.96 still lies inside the last item, so that item is kept; a start of exactly
    // 1.0 lies past it and gives nothing.
    EXPECT_EQ(sliceNullableSeries(series, 0.99, 1.0), (std::vector<std::optional<double>>{4.0}));
    EXPECT_TRUE(sliceNullableSeries({}, 0, 1).empty());
}

TEST(WaveformReviewWithEnvelope, HandsTheReviewATrimmedPlayerThatSurvivesRebuilds) {
    // The host is declared after the history, the player and the load counter it refers to, so it
    // is destroyed before them.
    testing::FakeHistoryPlayer history;
    HistoryToWaveformPlayer player(history, QString("take.wav"), 1s);
    int loads = 0;
    WaveformHostConfig config{.duration = 1s,
                              .wavPath = QString("take.wav"),
                              .player = &player,
                              .audioInfoLoader = [&](const QString&) {
                                  ++loads;
                                  return QtFuture::makeReadyFuture(speechInTheMiddle());
                              }};
    WaveformReviewWithEnvelope host(config);
    ASSERT_TRUE(testing::spinUntil([&] { return !host.infoPending(); }));
    ASSERT_NE(host.trimmedPlayer(), nullptr);
    EXPECT_EQ(host.effectivePlayer(), host.trimmedPlayer());
    EXPECT_EQ(player.duration(), 10s) << "the file's duration replaces the given one";
    EXPECT_EQ(host.trimmedPlayer()->trimmedDuration(), 5400ms);
    EXPECT_EQ(host.review()->state().source().duration, 5400ms);

    // The same object has to survive, not just an equal one: whoever holds the pointer keeps a
    // valid player across setConfig.
    auto* kept = host.trimmedPlayer();
    config.presentation = viz::WaveformPresentation::simple;
    host.setConfig(config);
    EXPECT_EQ(host.trimmedPlayer(), kept);
    EXPECT_EQ(loads, 1) << "a rebuild neither reloads the file";

    // Without trimming there is no wrapper, and the review works on the owner's player directly.
    config.trimToSpeech = false;
    host.setConfig(config);
    EXPECT_EQ(host.trimmedPlayer(), nullptr);
    EXPECT_EQ(host.effectivePlayer(), &player);
}

// Every caption, chip and tooltip the review shows is in the interface language, unless the
// owner handed in its own label.
TEST(WaveformReviewWithEnvelope, SpeaksTheInterfaceLanguageWhereTheOwnerGaveNoLabel) {
    // `never` lists the English texts that must not show through in another language. Texts are
    // compared whole, so "Play" does not match a longer caption that contains it.
    struct Case {
        const char* locale;
        QStringList shown;
        QStringList never;
    };
    const Case cases[] = {
        {"de",
         {"ANZEIGEN", "Audio neu starten", "Wiedergabe wechseln", "Einpassen", "Audio abspielen"},
         {"SHOW", "Restart audio", "Cycle playback", "Fit", "Play"}},
        {"en", {"SHOW", "ZOOM", "Restart audio", "Cycle playback", "Fit", "Play audio"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QWidget window;
        window.resize(1200, 600);
        // The scopes set the locale for the window and are in place before the host is built
        // beneath it.
        AppScopes scopes(&window, AppLocale::fromTag(QString::fromLatin1(c.locale)),
                         {.mode = tokens::ThemeMode::light});
        testing::FakeHistoryPlayer history;
        HistoryToWaveformPlayer player(history, QString("take.wav"), 1s);
        auto* host = new WaveformReviewWithEnvelope(
            {.duration = 1s,
             .wavPath = QString("take.wav"),
             .player = &player,
             .audioInfoLoader =
                 [](const QString&) { return QtFuture::makeReadyFuture(speechInTheMiddle()); }},
            &window);
        host->resize(1200, 600);
        window.show();
        ASSERT_TRUE(testing::spinUntil([&] { return !host->infoPending(); }));
        QCoreApplication::processEvents();
        // A text can sit in a tooltip, an accessible name, a text widget or a button caption, so
        // all four are gathered; a button with only an icon would be missed by its caption alone.
        QStringList said;
        for (QWidget* w : host->findChildren<QWidget*>()) {
            said << w->toolTip() << w->accessibleName();
            if (auto* t = dynamic_cast<TvText*>(w)) said << t->config().text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) said << b->text();
        }
        for (const QString& text : c.shown) EXPECT_TRUE(said.contains(text)) << text.toStdString();
        for (const QString& text : c.never) EXPECT_FALSE(said.contains(text)) << text.toStdString();
    }
}

TEST(WaveformSegsForPhoneticMode, PlacesStressMarksAndHidesLabelsWithSoundsOff) {
    const std::vector<PhoSeg> segs{
        {"h", 0, 0.1, PhoSegKind::ok, {}, QString("hello"), true},
        {QString::fromUtf8("ˈə"), 0.1, 0.2, PhoSegKind::ok, QString::fromUtf8("ə"), QString("hello"), false},
        {"l", 0.2, 0.3, PhoSegKind::ok, QString("l"), QString("hello"), false},
        {"w", 0.5, 0.6, PhoSegKind::ok, {}, QString("world"), true},
    };
    // Phoneme indexes count within a word, and the displays are matched to the words in order.
    // Index 2 of "hello" is "l", and index 0 of "world" is the fourth segment, "w".
    StressDisplay hello;
    hello.expectedPhonemeIndex = 2;
    hello.spokenPhonemeIndex = 2;
    StressDisplay world;
    world.unmeasuredPhonemeIndex = 0;
    const auto shown = waveformSegsForPhoneticMode(segs, true, "en", "en-US", true, {hello, world},
                                                   TranscriptPhoneticType::ipa);
    EXPECT_EQ(shown[1].label, QString::fromUtf8("ə")) << "a mark on another phoneme is removed";
    EXPECT_EQ(shown[2].label, QString::fromUtf8("ˈl"));
    EXPECT_EQ(shown[2].expected, QString::fromUtf8("ˈl"));
    EXPECT_EQ(shown[3].label, QString::fromUtf8("˘w")) << "expected but not measured";

    // With sounds off, labels and expected sounds are cleared, also for "world", which has no
    // stress display in this call.
    for (const PhoSeg& s : waveformSegsForPhoneticMode(segs, true, "en", "en-US", false, {hello},
                                                       TranscriptPhoneticType::ipa)) {
        EXPECT_TRUE(s.label.isEmpty());
        EXPECT_FALSE(s.expected.has_value());
    }
}

TEST(WaveformBars, OneBarPerThreePixelsAndAtLeastEight) {
    // 12 / 3 would be 4 bars, so the minimum of 8 applies.
    EXPECT_EQ(WaveformBars::barCountFor(12), 8);
    EXPECT_EQ(WaveformBars::barCountFor(300), 100);
    // An envelope that already has the wanted length is passed through unscaled; scaling by its
    // peak would have given 0.5 and 1.
    EXPECT_EQ(WaveformBars::resample({0.2, 0.4}, 2), (std::vector<double>{0.2, 0.4}));
    // Pairs are merged to 0.5 and 0.1 and then divided by the largest, 0.5.
    const auto bars = WaveformBars::resample({0.5, 0.5, 0.1, 0.1}, 2);
    EXPECT_DOUBLE_EQ(bars[0], 1.0);
    EXPECT_DOUBLE_EQ(bars[1], 0.2);
    EXPECT_EQ(WaveformBars::resample({}, 3), (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace tarvello::app
