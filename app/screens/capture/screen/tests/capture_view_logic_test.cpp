/*
 * Checks the functions that decide what the capture screen shows, without building a widget or a
 * settings store. They cover the layout for a given size, header and footer texts, analysis steps,
 * reading scroll, karaoke states, drill targets, waveform docking and the language mismatch
 * notice. Most tests walk a table of inputs and expected results, with rows on both sides of a
 * limit. The functions take their localization as an argument, so the same call can be compared in
 * English, German or Japanese. BusyHysteresis is the exception to plain input and output: it
 * remembers its last answer, so its rows depend on their order.
 */
#include "screens/capture/screen/capture_view_logic.hpp"

#include "l10n/localization.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tarvello::app {
namespace {

// The default distance of 1 serves tests in which the distance plays no part; only the ranking of
// several markers reads it.
AccentMarker marker(const char* expected, const char* heard, int distance = 1) {
    AccentMarker m;
    m.expectedIpa = expected;
    m.actualIpa = heard;
    m.editDistance = distance;
    return m;
}

// The first expected value is true below a width of 720 or a height of 600, the second below a
// width of 980. The number depends on the stage alone: 880 for ready and analyzing, 1450 for
// recording and paused. The fourth value turns on at a window width of 2200, and the last is on at
// 599 but off at 719.
TEST(CaptureLayout, TheEdgesBetweenFocusRailHeaderMenuAndCompactActions) {
    struct Case {
        QSize size;
        int window;  // the window's width, the content's plus the sidebar's
        CaptureStage stage;
        CaptureLayout want;
    };
    // In the two sidebar rows the content is 260 narrower than the window. Content of 1940 in a
    // window of 2200 turns the fourth value on, while 1939 in 2199 does not, although both
    // contents are well under 2200.
    const Case cases[] = {
        {{719, 900}, 719, CaptureStage::ready, {true, true, 880, false, false}},
        {{720, 599}, 720, CaptureStage::ready, {true, true, 880, false, false}},
        {{720, 600}, 720, CaptureStage::recording, {false, true, 1450, false, false}},
        {{979, 800}, 979, CaptureStage::paused, {false, true, 1450, false, false}},
        {{980, 800}, 980, CaptureStage::analyzing, {false, false, 880, false, false}},
        {{2199, 1200}, 2199, CaptureStage::recording, {false, false, 1450, false, false}},
        {{2200, 1200}, 2200, CaptureStage::recording, {false, false, 1450, true, false}},
        // The view controls follow the window: beside a sidebar the content is narrower.
        {{1940, 1200}, 2200, CaptureStage::recording, {false, false, 1450, true, false}},
        {{1939, 1200}, 2199, CaptureStage::recording, {false, false, 1450, false, false}},
        {{599, 800}, 599, CaptureStage::recording, {true, true, 1450, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureLayoutFor(c.size, c.window, c.stage), c.want)
            << c.size.width() << "x" << c.size.height() << " in " << c.window;
}

TEST(CaptureHeader, EyebrowAndTitlePerStage) {
    AppLocalizationsEn l10n;
    const Script script(QStringLiteral("s1"), QStringLiteral("Bonjour à tous."), QStringLiteral("Greeting"));
    struct Case {
        CaptureScreenMode mode;
        CaptureStage stage;
        const char* eyebrow;
        const char* title;
    };
    // Ready, count-in and recording use the title of the mode, which for a script is the script's
    // own title. Paused and analyzing replace it with a title for the stage, so the paused script
    // row doesn't say "Greeting".
    const Case cases[] = {
        {CaptureScreenMode::freeSpeech, CaptureStage::ready, "CAPTURE · TAKE 1 · FREE SPEECH · READY",
         "Free speech"},
        {CaptureScreenMode::freeSpeech, CaptureStage::countIn, "CAPTURE · TAKE 1 · FREE SPEECH · COUNT-IN",
         "Free speech"},
        {CaptureScreenMode::script, CaptureStage::recording, "CAPTURE · TAKE 1 · SCRIPT · REC", "Greeting"},
        {CaptureScreenMode::script, CaptureStage::paused, "CAPTURE · TAKE 1 · SCRIPT · PAUSED",
         "Paused · scrub to review"},
        {CaptureScreenMode::freeSpeech, CaptureStage::analyzing, "CAPTURE · TAKE 1 · FREE SPEECH · ANALYZING",
         "Analyzing your take"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(captureEyebrow(l10n, c.mode, c.stage), QString::fromUtf8(c.eyebrow));
        EXPECT_EQ(captureTitle(l10n, c.mode, c.stage, script), QString::fromUtf8(c.title));
    }
}

TEST(CaptureFooterText, ElapsedTimeAndSampleRate) {
    // Tenths are cut off, not rounded: 59'990 ms reads 00:59.9 and doesn't jump to a minute.
    // Minutes wrap at the hour, so 3'723'400 ms, which is 62 minutes and 3.4 seconds, reads
    // 02:03.4. Negative times read as zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {65'370, "01:05.3"}, {59'990, "00:59.9"}, {3'723'400, "02:03.4"}, {0, "00:00.0"}, {-20, "00:00.0"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(formatCaptureElapsed(ms), text) << ms;
    EXPECT_EQ(sampleRateLabel(16000), "16.0 kHz");
    EXPECT_EQ(sampleRateLabel(44100), "44.1 kHz");
}

TEST(AnalyzingSteps, StepsUpToTheStageAndTheTitle) {
    AppLocalizationsEn l10n;
    // With no progress there are no steps, and the card title falls back to the text passed in.
    EXPECT_TRUE(composeAnalyzingSteps(l10n, {}).isEmpty());
    EXPECT_EQ(analyzingCardTitle({}, "Analyzing your take"), "Analyzing your take");
    EngineAnalyzeProgress progress;
    progress.stage = EngineAnalyzeStage::scoring;
    const auto steps = composeAnalyzingSteps(l10n, progress);
    // The two flags mean finished and running. Steps before the current stage are finished, the
    // stage itself is running, and later ones have neither flag, so at most one step can supply
    // the card title.
    const QList<AnalyzingProgressStep> want{{"Decoding audio", true, false},
                                            {"Aligning phonemes", true, false},
                                            {"Scoring", false, true},
                                            {"Cross-ref errors", false, false},
                                            {"Training suggestions", false, false}};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(analyzingCardTitle(steps, "Analyzing your take"), "Scoring");
    // In German the steps and the title they give are German.
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    const auto germanSteps = composeAnalyzingSteps(*german, progress);
    ASSERT_EQ(germanSteps.size(), 5);
    EXPECT_EQ(germanSteps[0].label, QStringLiteral("Audio wird dekodiert"));
    // The fallback passed in is English, so a German title can only have come from the running
    // step.
    EXPECT_EQ(analyzingCardTitle(germanSteps, "Analyzing your take"), QStringLiteral("Bewertung"));
}

TEST(RecordingBodyTexts, PlaceholderOrderFirstMatchWins) {
    AppLocalizationsEn l10n;
    struct Case {
        bool paused, previewReady, starting;
        AppHealth health;
        bool voice;
        const char* want;
    };
    // Each row leaves lower-ranked conditions set to show which one wins. Paused with a preview
    // beats starting, starting beats an engine error, and the error and warming texts beat the
    // voice check. Voice decides only when the engine is ready and nothing else applies.
    const Case cases[] = {
        {true, true, true, AppHealth::error, true, "Audio recorded — waiting for labels."},
        {false, true, true, AppHealth::error, true, "Warming up the engine…"},
        {false, false, false, AppHealth::error, true, "Engine isn't responding — see the banner above."},
        {false, false, false, AppHealth::warming, true, "Engine warming up — text will appear soon."},
        {false, false, false, AppHealth::ready, false, "Now speak…"},
        {false, false, false, AppHealth::ready, true, "Analyzing… text will appear soon."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordingPlaceholderText(l10n, c.paused, c.previewReady, c.starting, c.health, c.voice),
                  QString::fromUtf8(c.want));
    EXPECT_EQ(recordingHeadline(l10n, true, false), "LIVE");
    EXPECT_EQ(recordingHeadline(l10n, false, true), "PAUSED · SCRUB TO REVIEW");
}

TEST(RecordingBodyTexts, QualityPillOnlyForFairOrPoor) {
    using J = nlohmann::json;
    // A missing value, JSON that isn't an object and a good quality give no pill. The quality is
    // trimmed and compared without case, so " FAIR " counts as fair. An unknown reason becomes
    // "needs review", while an empty one adds nothing after the quality.
    const std::pair<std::optional<J>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {J::array(), std::nullopt},
        {J{{"quality", "good"}}, std::nullopt},
        {J{{"quality", " FAIR "}}, "Mic quality: Fair"},
        {J{{"quality", "poor"}, {"reason", "clipped"}}, "Mic quality: Poor · input is clipping"},
        {J{{"quality", "fair"}, {"reason", "too_quiet"}}, "Mic quality: Fair · speak a little louder"},
        {J{{"quality", "fair"}, {"reason", "something"}}, "Mic quality: Fair · needs review"},
        {J{{"quality", "fair"}, {"reason", ""}}, "Mic quality: Fair"},
    };
    const AppLocalizationsEn l10n;
    for (const auto& [quality, want] : cases) EXPECT_EQ(recordingQualityText(l10n, quality), want);
}

TEST(RecordingBodyTexts, SilentRangesHintCountsAndFormats) {
    // Below ten seconds one decimal is kept, from ten on whole seconds are used. The unrounded
    // value makes the choice: 9960 ms is still under ten, so it is rounded with its decimal to
    // "10.0", while 12500 ms becomes "13".
    EXPECT_EQ(formatRangeSeconds(2300), "2.3");
    EXPECT_EQ(formatRangeSeconds(12500), "13");
    EXPECT_EQ(formatRangeSeconds(9960), "10.0");
    const AppLocalizationsEn l10n;
    EXPECT_EQ(silentRangesHint(l10n, {{0, 1200}}),
              "No speech detected in 1 region: 0.0–1.2s. Audio was captured but the engine could not "
              "transcribe it.");
    // Only the first three ranges are written out; the other two are folded into "+2 more", while
    // the region count still says 5.
    EXPECT_EQ(silentRangesHint(l10n, {{0, 1000}, {2000, 2300}, {4000, 5000}, {11000, 12500}, {20000, 21000}}),
              "No speech detected in 5 regions: 0.0–1.0s, 2.0–2.3s, 4.0–5.0s (+2 more). Audio was "
              "captured but the engine could not transcribe it.");
    // The seconds and the list as the interface language writes them, not "0.0–1.2s, …" everywhere.
    const std::pair<const char*, const char*> others[] = {{"de", "0,0–1,0 Sek., 11–13 Sek. Der Ton"},
                                                          {"ja", "0.0～1.0s 11～13s。"}};
    // Only part of the sentence is compared. The German sample runs on into "Der Ton", which also
    // pins that the full stop of "Sek." isn't doubled at the end of the sentence.
    for (const auto& [locale, ranges] : others) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(locale)));
        EXPECT_TRUE(silentRangesHint(*texts, {{0, 1000}, {11000, 12500}}).contains(QString::fromUtf8(ranges)))
            << locale << ": " << silentRangesHint(*texts, {{0, 1000}, {11000, 12500}}).toStdString();
    }
}

TEST(ReadingScroll, PlanKeepsTheHead40PercentDownAndItsSentenceEndInView) {
    struct Case {
        // By position: the top of the head's line comes first, the fourth value is how far along
        // its line the head is, the fifth is the bottom of the sentence end, then come the
        // viewport height and the largest scroll offset.
        ReadingScrollGeometry g;
        double want;
    };
    // The base offset is the head's position minus 0.4 of the viewport. Halfway along a line of 40
    // that is 500 + 20 − 160 = 360. In the first row the sentence end needs only 540 − 400 = 140,
    // less than 340, so it doesn't move the plan. With an extent of −5 the lower limit wins and
    // the result is 0, so the two limits can't be handed to std::clamp unchecked, as it requires
    // low ≤ high.
    const Case cases[] = {
        // 500 − 0.4·400 = 340.
        {{500, 40, 40, 0, 540, 400, 2000}, 340},
        // The sentence ends far below: 1000 − 400 = 600, but the head keeps its margin (500 − 40).
        {{500, 40, 40, 0, 1000, 400, 2000}, 460},
        // Half along its line the head sits half a line lower.
        {{500, 40, 40, 0.5, 540, 400, 2000}, 360},
        // Clamped to the extent and to 0.
        {{500, 40, 40, 0, 540, 400, 100}, 100},
        {{50, 40, 40, 0, 90, 400, 2000}, 0},
        {{500, 40, 40, 0, 540, 400, -5}, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(planReadingScroll(c.g), c.want) << c.g.headTop;
}

TEST(ReadingScroll, SentenceEnds) {
    // Closing quotes and brackets are passed over before the last mark is judged, so "fin.»" ends
    // a sentence. A lone quote leaves nothing to judge and doesn't, nor does a comma.
    const std::pair<const char*, bool> words[] = {{"fin.»", true},    {"vraiment?)", true}, {"です。", true},
                                                  {"bonjour", false}, {"", false},          {"\"", false},
                                                  {"wow!", true},     {"so…", true},        {"a,", false}};
    for (const auto& [w, want] : words) EXPECT_EQ(endsSentence(QString::fromUtf8(w)), want) << w;
    const QStringList script{"Un", "deux.", "Trois", "quatre"};
    // The search starts at the given word and runs forward to "deux.". With no end mark ahead it
    // settles on the last word, as it does for an index past the list. An empty script gives 0,
    // which isn't a valid index into it, so callers must check for that themselves.
    EXPECT_EQ(sentenceEndIndexFor(script, 0), 1);
    EXPECT_EQ(sentenceEndIndexFor(script, 2), 3);
    EXPECT_EQ(sentenceEndIndexFor(script, 99), 3);
    EXPECT_EQ(sentenceEndIndexFor({}, 3), 0);
}

TEST(Karaoke, StatesAroundTheCursor) {
    using S = TranscriptKaraokeState;
    // The last argument switches the states off, which gives an empty list instead of one state
    // per word.
    EXPECT_TRUE(karaokeStates(5, 2, 2, false).isEmpty());
    // Cursor 3, furthest 2, 12 words: 0,1 spoken/upcoming by furthest; 2,3 current; the window runs to 11.
    const auto states = karaokeStates(12, 3, 1, true);
    // Word 0 lies before the third argument, 1, and is spoken; word 1 does not, so it stays
    // upcoming even though the cursor has passed it. The cursor word and the one before it are
    // current, the next seven are the window, and word 11 lies beyond it.
    const QList<S> want{S::spoken, S::upcoming, S::current, S::current, S::window, S::window,
                        S::window, S::window,   S::window,  S::window,  S::window, S::upcoming};
    EXPECT_EQ(states, want);
    // At cursor 0 there is no word before it to mark, and the window is cut short by the end of
    // the list.
    EXPECT_EQ(karaokeStates(2, 0, 0, true), (QList<S>{S::current, S::window}));
}

TEST(Karaoke, BusyNoteHasHysteresisAndNeedsRecentChanges) {
    BusyHysteresis busy;
    const std::tuple<std::int64_t, bool, bool> steps[] = {
        {4000, true, false}, {4001, false, false}, {5000, true, true},  {2000, true, true},
        {1499, true, false}, {5000, true, true},   {3000, false, false}};
    // One object runs through all rows, so their order matters. A lag of 4000 doesn't switch the
    // note on but 5000 does; once on, it holds at 2000 and clears at 1499. Without recent changes
    // it goes off whatever the lag, as 3000 shows in the last row.
    for (const auto& [lag, recent, want] : steps) EXPECT_EQ(busy.update(lag, recent), want) << lag;
}

TEST(DrillTarget, TokensAndTheFirstDifference) {
    // Stress marks are dropped. Text with spaces is split at the spaces, other text into single
    // sounds.
    EXPECT_EQ(drillIpaTokens(QString::fromUtf8("ˈbɛd")), QStringList({"b", "ɛ", "d"}));
    EXPECT_EQ(drillIpaTokens(QString::fromUtf8("ˈsi ˈtɛst")), QStringList({"si", "tɛst"}));
    // The target is the first expected sound that the heard text doesn't match. "kat" heard as
    // "ka" gives the missing t, and heard as nothing gives k. When both are equal the first sound
    // is used, and without an expected text there is no target.
    const std::pair<AccentMarker, std::optional<QString>> cases[] = {
        {marker("ˈbɛd", "bæd"), QString::fromUtf8("ɛ")},
        {marker("kat", "ka"), "t"},
        {marker("kat", ""), "k"},
        {marker("kat", "kat"), "k"},
        {marker("", "kat"), std::nullopt},
    };
    for (const auto& [m, want] : cases) EXPECT_EQ(drillTargetForMarker(m), want) << m.expectedIpa;
}

TEST(DrillTarget, LargestDistanceThenTheMoreFrequentTarget) {
    // The marker with distance 9 has no expected text and drops out despite its rank. ð and θ then
    // tie at 3, and θ wins because the marker with distance 1 also targets it, making two against
    // one.
    EXPECT_EQ(pickDrillTargetFromMarkers({marker("ðə", "də", 3), marker("θɪŋ", "tɪŋ", 3),
                                          marker("θɪn", "sɪn", 1), marker("", "x", 9)}),
              QString::fromUtf8("θ"));
    EXPECT_EQ(pickDrillTargetFromMarkers({marker("", "x", 2)}), std::nullopt);
    const AppLocalizationsEn l10n;
    EXPECT_EQ(drillStubMessage(l10n, 1), "Training queue: 1 error — drill content unavailable.");
    EXPECT_EQ(drillStubMessage(l10n, 3), "Training queue: 3 errors — drill content unavailable.");
}

TEST(CaptureReview, WaveformsDockFrom360WithTwoSegments) {
    EXPECT_TRUE(captureReviewDocksWaveforms(2, 360));
    EXPECT_FALSE(captureReviewDocksWaveforms(2, 359));
    EXPECT_FALSE(captureReviewDocksWaveforms(1, 2000));
    EXPECT_FALSE(captureReviewDocksWaveforms(2, std::nullopt));
    // Infinity would pass a plain comparison with 360, so an unbounded width has to be refused
    // separately, like an unknown one.
    EXPECT_FALSE(captureReviewDocksWaveforms(2, std::numeric_limits<double>::infinity()));
}

TEST(LanguageMismatch, OnlyRegistryEntriesAreOffered) {
    LanguageEntry es;
    es.canonical = "es-ES";
    es.asr = "es";
    es.displayName = "Spanish";
    const QList<LanguageEntry> entries{es};
    // The code is trimmed and compared without case, while a blank code matches no entry.
    EXPECT_EQ(entryForAsrCode(entries, " ES ")->canonical, "es-ES");
    EXPECT_EQ(entryForAsrCode(entries, "xx"), std::nullopt);
    EXPECT_EQ(entryForAsrCode(entries, "  "), std::nullopt);

    AppLocalizationsEn l10n;
    LanguageEntry fr;
    fr.canonical = "fr-FR";
    fr.asr = "fr";
    fr.displayName = "French";
    // The heard language comes as a short speech code and the practised one as a full tag. The
    // switch target is the full tag of the matching entry, the same form as the practised
    // language.
    const auto known = languageMismatchTexts(l10n, {es, fr}, "es", "fr-FR");
    EXPECT_EQ(known.body, "Sounds like Spanish, but you're practicing French.");
    EXPECT_EQ(known.switchLabel, "Switch to Spanish");
    EXPECT_EQ(known.switchTarget, "es-ES");
    EXPECT_EQ(known.keepLabel, "Keep French");
    // An unregistered code is named in upper case and never offered as the practice language.
    const auto unknown = languageMismatchTexts(l10n, {es, fr}, "xq", "fr-FR");
    EXPECT_EQ(unknown.body, "Sounds like XQ, but you're practicing French.");
    // Label and target are empty together, so a switch is never offered without a language to
    // switch to.
    EXPECT_EQ(unknown.switchLabel, std::nullopt);
    EXPECT_EQ(unknown.switchTarget, std::nullopt);
}

}  // namespace
}  // namespace tarvello::app
