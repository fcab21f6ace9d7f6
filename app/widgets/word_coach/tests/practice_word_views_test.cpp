// The practised word's views on real widgets: the result card's score, gaps and mood by window
// width and threshold; the recording notices; the example controls' busy, speaking and voice
// rules and their handling of a failing play; the take waveform's segment and adapter; the
// summary row's colours; the My words toggle with a host callback; the header's line fitting;
// the progress dots and the length bars.
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "services/audio/mic_input_status.hpp"
#include "tv_viz/atoms/score_chip.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/notice/snack_bar.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/practice_progress_marks.hpp"
#include "widgets/practice/tests/practice_fixture.hpp"
#include "widgets/scopes/app_scopes.hpp"
#include "widgets/take_review/tests/fake_history_player.hpp"
#include "widgets/take_review/waveform_host.hpp"
#include "widgets/take_review/waveform_player_adapters.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/voice/voice_avatars.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/practice_example_controls.hpp"
#include "widgets/word_coach/practice_ipa_lines.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_coach/practice_take_views.hpp"
#include "widgets/word_coach/practice_word_header.hpp"
#include "widgets/word_coach/practice_word_result.hpp"

namespace tarvello::app {
namespace {

using practice_testing::flushEvents;
using practice_testing::PracticeAccount;
using practice_testing::PracticeWindow;
using practice_testing::spinFor;

// Three sounds that are all of kind match and have the same IPA in both text fields, so they
// differ only in score: 92, 61 and 88. The alignment repeats the expected IPA next to the score.
QList<WordCoachPhoneme> chatPhonemes() {
    QList<WordCoachPhoneme> list;
    const std::pair<const char*, int> sounds[] = {{"tʃ", 92}, {"æ", 61}, {"t", 88}};
    for (const auto& [ipa, score] : sounds) {
        WordCoachPhoneme p{QString::fromUtf8(ipa), QString::fromUtf8(ipa), PhonemeKind::match};
        p.alignment = PhonemeAlignment{.ipa = p.expected, .score = score};
        list << p;
    }
    return list;
}

// The shared starting config, which tests change before they build a card. A missing score changes
// the verdict to "Not scored" but leaves the three phonemes with their own scores, so a test that
// wants no sounds has to clear them itself. There is no footer, comparison or "Play yours" action
// until a test adds one.
PracticeWordResult::Config chatCard(std::optional<int> score, FeedbackTolerance tolerance) {
    PracticeWordResult::Config c;
    c.word = QStringLiteral("chat");
    c.expectedIpa = QStringLiteral("tʃ æ t");
    c.heardIpa = QStringLiteral("tʃ ɛ t");
    c.languageCode = QStringLiteral("en-US");
    c.profile = FeedbackDisplayProfile::forLanguage("en-US", tolerance);
    c.onPlayExample = [] { return doneFuture(); };
    c.score = score;
    c.verdict = score ? QStringLiteral("Clear") : QStringLiteral("Not scored");
    c.phonemes = chatPhonemes();
    return c;
}

// --- result card ----------------------------------------------------------------------------------

TEST(PracticeWordResultCard, ScoreChipGapsSideChipAndMoodFollowWidthAndThreshold) {
    // Pins the threshold that the rows with 85 and 84 stand on either side of. If the strict
    // profile changes, the test stops here instead of failing later with a puzzling mood.
    ASSERT_EQ(FeedbackDisplayProfile::forLanguage("en-US", FeedbackTolerance::strict).thresholds.goodScore,
              85);
    // One window width and score with all that should follow from them. chipSize and sideChip are
    // separate because a narrow card still has a score chip but no chip at the side.
    struct Case {
        const char* name;
        int width;
        std::optional<int> score;
        FeedbackTolerance tolerance;
        std::optional<int> chipSize;  // none: no score chip
        bool sideChip;
        int small, large;
        MascotMood mood;
    };
    // Width and score act independently. 839 is below 840, so the card is dense, with a chip of 68
    // and gaps of 8 and 8; at 840 the chip is 88 and the gaps are 12 and 16. Without a score the
    // wide gaps stay, but both chips go and the mood turns gentle. With the threshold at 85, a
    // score of 85 is still happy and 84 is not.
    const Case cases[] = {
        {"dense at 839", 839, 90, FeedbackTolerance::strict, 68, false, 8, 8, MascotMood::happy},
        {"wide at 840", 840, 90, FeedbackTolerance::strict, 88, true, 12, 16, MascotMood::happy},
        {"no score", 840, std::nullopt, FeedbackTolerance::strict, std::nullopt, false, 12, 16,
         MascotMood::gentle},
        {"at the good threshold", 840, 85, FeedbackTolerance::strict, 88, true, 12, 16, MascotMood::happy},
        {"one below it", 840, 84, FeedbackTolerance::strict, 88, true, 12, 16, MascotMood::gentle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so the card is built at its width and nothing is left over
        // from a resize.
        PracticeWindow window({c.width, 900});
        auto* card = window.add(new PracticeWordResult(chatCard(c.score, c.tolerance)));
        EXPECT_EQ(card->dense(), c.width < 840);
        EXPECT_EQ(card->smallGap(), c.small);
        EXPECT_EQ(card->largeGap(), c.large);
        auto* chip = card->findChild<viz::ScoreChip*>(QStringLiteral("practice-score"));
        EXPECT_EQ(chip != nullptr, c.chipSize.has_value());
        if (chip && c.chipSize) {
            EXPECT_EQ(chip->sizeHint().width(), *c.chipSize);
        }
        // The caption depends on the score alone, so the dense card at 839 has it too.
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("practice-score-caption")) != nullptr,
                  c.score.has_value());
        // The side chip needs both a wide card and a score: it is missing at 839 with a score of
        // 90 and at 840 with none.
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("practice-side-score")) != nullptr, c.sideChip);
        EXPECT_EQ(card->exampleMood(), c.mood);
        ASSERT_NE(card->exampleControls(), nullptr);
        // The card must hand its mood on to the controls it contains; otherwise the character
        // could show another one than the card reports.
        EXPECT_EQ(card->exampleControls()->config().mood, c.mood);
    }
}

// The caption under the score is a word of the interface language.
TEST(PracticeWordResultCard, TheScoreCaptionSpeaksTheInterfaceLanguage) {
    for (const auto& [locale, caption] :
         {std::pair{u"de", "Wort"}, std::pair{u"ja", "単語"}, std::pair{u"en", "word"}}) {
        // Built from a plain widget and its own scopes because the language changes with every
        // pass.
        QWidget window;
        window.resize(900, 900);
        AppScopes scopes(&window, AppLocale::fromTag(locale), {.mode = tokens::ThemeMode::light});
        // The card is created after the scopes and as a child of the same window, so the language
        // is already in place when its texts are made.
        auto* card = new PracticeWordResult(chatCard(90, FeedbackTolerance::balanced), &window);
        // The cast of a null pointer is null again, so a missing caption and a caption of another
        // widget type both end at the assertion below.
        auto* shown =
            dynamic_cast<TvText*>(card->findChild<QWidget*>(QStringLiteral("practice-score-caption")));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->config().text, QString::fromUtf8(caption));
    }
}

// Crossing the width of 840 rebuilds the card's layout. Widgets that the host handed in must be
// carried over as the same objects, and the host's callbacks must still have their buttons
// afterwards.
TEST(PracticeWordResultCard, ResizingAcrossTheBreakpointKeepsTheHostsViews) {
    PracticeWindow window({900, 900});
    PracticeWordResult::Config c = chatCard(90, FeedbackTolerance::balanced);
    auto* footer = new QLabel(QStringLiteral("take"));
    c.footer = footer;
    c.onPlayYours = [] { return doneFuture(); };
    auto* card = window.add(new PracticeWordResult(std::move(c)));
    EXPECT_FALSE(card->dense());
    // 700 is below the breakpoint. The resize takes effect through events, so they are flushed
    // before the card is asked whether it is dense.
    window.resize(700, 900);
    flushEvents();
    EXPECT_TRUE(card->dense());
    // Searches for any label without a name and compares pointers: a copy of the footer would
    // fail, and so would another QLabel found ahead of it.
    EXPECT_EQ(card->findChild<QLabel*>(), footer) << "the footer survives the rebuild";
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("practice-side-score")), nullptr);
    // The "Play yours" action came in with the first config, so finding its button shows that the
    // rebuild still works from that config.
    EXPECT_NE(practice_testing::buttonKeyed(card, QStringLiteral("practice-play-yours")), nullptr);
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("practice-autoplay-mine-inline")), nullptr);
}

TEST(PracticeWordResultCard, WithoutSoundsTheComparisonShowsAndNothingWithoutEither) {
    PracticeWindow window({700, 900});
    // Passed by copy to both cards, so it can be extended between them. The comparison is set only
    // for the second card, which is therefore the only one to receive that widget.
    PracticeWordResult::Config bare = chatCard(std::nullopt, FeedbackTolerance::balanced);
    bare.phonemes.clear();
    auto* card = window.add(new PracticeWordResult(bare));
    // With neither sounds nor a comparison the card must leave both places empty rather than show
    // an empty frame.
    EXPECT_EQ(card->phonemeChips(), nullptr);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("practice-ipa-compare")), nullptr);
    bare.comparison = new PracticeIpaCompare({QStringLiteral("tʃ æ t"), QString(), QStringLiteral("en-US")});
    auto* compared = window.add(new PracticeWordResult(bare));
    auto* compare = childOfType<PracticeIpaCompare>(compared, QStringLiteral("practice-ipa-compare"));
    ASSERT_NE(compare, nullptr);
    // The comparison was given an empty heard IPA, which appears as a dash so that the row does
    // not look cut off.
    EXPECT_EQ(compare->heardText(), QStringLiteral("—")) << "a blank heard IPA";
}

// The line adds the slashes itself, so "tʃ æ t" reads "/tʃ æ t/". A side made only of spaces
// counts as empty: with "  " as the heard IPA there is no heard line at all. With both sides empty
// one row stays, holding a dash between the slashes.
TEST(PracticeIpaLinesTest, EmptySidesShowOneTargetRowOrThePlaceholder) {
    PracticeWindow window;
    auto* heard =
        window.add(new PracticeIpaLines({QStringLiteral("tʃ æ t"), QStringLiteral("tʃ ɛ t"), "en-US"}));
    ASSERT_NE(heard->heardLine(), nullptr);
    EXPECT_EQ(heard->expectedLine()->text(), QStringLiteral("/tʃ æ t/"));
    auto* targetOnly =
        window.add(new PracticeIpaLines({QStringLiteral("tʃ æ t"), QStringLiteral("  "), "en-US"}));
    EXPECT_EQ(targetOnly->heardLine(), nullptr);
    EXPECT_EQ(targetOnly->expectedLine()->text(), QStringLiteral("/tʃ æ t/"));
    auto* none = window.add(new PracticeIpaLines({QString(), QString(), "en-US"}));
    EXPECT_EQ(none->expectedLine()->text(), QStringLiteral("/—/"));
}

// A phrase's IPA at phone width: each line breaks between phonemes, fits its row, and together
// the lines say the whole target; a line that fits stays one line.
TEST(PracticeIpaLinesTest, ALongPhraseBreaksBetweenPhonemesAndNeverLosesItsEnd) {
    // 28 phonemes separated by single spaces, which are the only places where a line may break.
    // The nasal vowels carry a combining tilde that must stay with its letter.
    const QString phrase = QStringLiteral("l ə p ə t i p ʁ ɛ̃ s e l a ʁ o z d y ʒ a ʁ d ɛ̃ e l ə v ɑ̃");
    struct Case {
        const char* name;
        int width;
        QString heard;
        bool wraps;
    };
    // The same phrase has to wrap at 390, both alone and above a heard line, and has to stay on
    // one line at 1600. The wide case guards against breaking text that would have fitted.
    const Case cases[] = {
        {"target alone at 390", 390, QString(), true},
        {"target over heard at 390", 390, QStringLiteral("l ə p ə t i p ʁ ɛ s e l a ʁ o z d y ʒ a ʁ d ɛ"),
         true},
        {"target alone at 1600", 1600, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PracticeWindow window({c.width, 400});
        auto* lines = window.add(new PracticeIpaLines({phrase, c.heard, "fr-FR"}));
        // The widths read below are the ones the layout has assigned, so pending layout events
        // have to run first.
        flushEvents();
        PhoneticDiffLine* target = lines->expectedLine();
        ASSERT_NE(target, nullptr);
        // Asks for the lines at the width the widget really has, not at the window's width, so the
        // space lost around it is counted.
        const QStringList shown = target->linesAt(target->width());
        EXPECT_EQ(shown.size() > 1, c.wraps) << shown.join('|').toStdString();
        // A break replaces exactly one space, so joining the lines with spaces must give back the
        // full text. A phoneme that was dropped, doubled or split would make the two differ.
        EXPECT_EQ(shown.join(' '), target->text()) << "every phoneme, in order, once";
        // The slashes belong to the whole target, so one opens the first line and one closes the
        // last, however many lines lie between.
        EXPECT_TRUE(shown.first().startsWith('/') && shown.last().endsWith('/'));
        // Maps the right edge of the line into window coordinates, which also catches a line that
        // is narrow enough but starts too far to the right.
        EXPECT_LE(target->mapTo(&window, QPoint(target->width(), 0)).x(), window.width());
        // Wrapping makes the text taller, and the layout must have granted that height for the
        // width it chose.
        EXPECT_GE(target->height(), target->heightForWidth(target->width())) << "no line cut at the bottom";
        // A minimum wider than the assigned width would mean that the line cannot really shrink to
        // its row.
        EXPECT_LE(target->minimumSizeHint().width(), target->width());
        // The size hint is the width of the unwrapped text, so this shows that the wrapping came
        // from a lack of room.
        if (c.wraps) EXPECT_LT(target->width(), target->sizeHint().width()) << "narrower than its one line";
    }
}

// --- notices --------------------------------------------------------------------------------------

QString textOf(const QWidget* root, const QString& key) {
    // Gives an empty string both for a missing text widget and for one without text, so it suits
    // comparisons with a known text but cannot prove that a widget is absent.
    auto* t = childOfType<TvText>(root, key);
    return t ? t->config().text : QString();
}

TEST(PracticeRecordingNotices, SilentTakeNoticeIssueChipsAndOk) {
    // The microphone status is shared by the whole process, so it is cleared before the first look
    // and again after the USB Mic step.
    setMicInputStatus({});
    PracticeWindow window({600, 600});
    PracticeWordHeader::Config silent{.word = QStringLiteral("chat"),
                                      .targetIpa = QStringLiteral("tʃ æ t"),
                                      .recordingQuality = RecordingQuality::silent};
    // The silent config is the base for the later headers too; they copy it and change only the
    // quality.
    auto* header = window.add(new PracticeWordHeader(silent));
    auto* notice = childOfType<NoSoundNotice>(header, QStringLiteral("no-sound-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(textOf(notice, QStringLiteral("no-sound-title")),
              QStringLiteral("We heard nothing from your microphone"));
    EXPECT_EQ(notice->deviceLine(), nullptr) << "the status names no microphone";
    EXPECT_FALSE(notice->pickerButton()->isEnabled()) << "no settings scope";
    // The notice already on screen must follow the status: its device line appears when a
    // microphone is named and goes when the status is cleared, without the header being built
    // again.
    setMicInputOk(QStringLiteral("USB Mic"));
    flushEvents();
    ASSERT_NE(notice->deviceLine(), nullptr);
    EXPECT_EQ(notice->deviceLine()->config().text, QStringLiteral("Recorded from USB Mic"));
    setMicInputStatus({});
    flushEvents();
    EXPECT_EQ(notice->deviceLine(), nullptr);

    PracticeAccount account;
    // Built directly and with a settings store, which is what the notice inside the header lacked;
    // with it the picker button can be pressed.
    auto* withStore = window.add(new NoSoundNotice({account.store.get(), {}}));
    EXPECT_TRUE(withStore->pickerButton()->isEnabled());

    const std::pair<RecordingQuality, const char*> chips[] = {
        {RecordingQuality::clipped, "Too loud — move back or lower your input volume"},
        {RecordingQuality::tooQuiet, "Too quiet — move closer or raise your input volume"},
    };
    // The chip's key ends in the name of the quality, so every quality is found under its own key.
    // Clipped and too quiet takes do contain sound, so the notice for silent takes must not appear
    // beside the chip.
    for (const auto& [quality, text] : chips) {
        PracticeWordHeader::Config c = silent;
        c.recordingQuality = quality;
        auto* h = window.add(new PracticeWordHeader(c));
        auto* chip = childOfType<RecordingIssueChip>(
            h, QStringLiteral("recording-issue-") + recordingQualityName(quality));
        ASSERT_NE(chip, nullptr) << text;
        EXPECT_EQ(chip->text(), QString::fromUtf8(text));
        EXPECT_EQ(h->findChild<QWidget*>(QStringLiteral("no-sound-notice")), nullptr);
    }
    // A chip for a good recording asks for no space, so it leaves no gap if a layout holds it.
    RecordingIssueChip ok(RecordingQuality::ok);
    EXPECT_EQ(ok.sizeHint(), QSize(0, 0));
    PracticeWordHeader::Config clean = silent;
    clean.recordingQuality = RecordingQuality::ok;
    auto* h = window.add(new PracticeWordHeader(clean));
    // Checks by key prefix, so a chip for whichever quality would be noticed.
    EXPECT_TRUE(practice_testing::visibleKeys(h, QStringLiteral("recording-issue-")).isEmpty());
    EXPECT_EQ(h->findChild<QWidget*>(QStringLiteral("no-sound-notice")), nullptr);
}

// --- example controls -----------------------------------------------------------------------------

TEST(PracticeExampleControlsTest, WithoutNotifiersAPressStaysBusyUntilItsActionEndsAndASecondDoesNothing) {
    PracticeWindow window({480, 400});
    int calls = 0;
    // Stays open until the test completes it, which holds the first press in its running state for
    // as long as the checks need.
    Completer<void> pending;
    auto* controls = window.add(new PracticeExampleControls({.onPlayExample = [&] {
        ++calls;
        return pending.future();
    }}));
    QTest::mouseClick(controls->exampleButton(), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(controls->busy());
    EXPECT_TRUE(controls->running());
    EXPECT_TRUE(controls->exampleButton()->config().loading);
    (void)controls->run(controls->config().onPlayExample, PracticeHearIt::example);
    // Two ways to start again are tried while the first action is open, a direct call of run and a
    // second click. The counter staying at 1 shows that both are turned away before the action is
    // called.
    QTest::mouseClick(controls->exampleButton(), Qt::LeftButton);
    flushEvents();
    EXPECT_EQ(calls, 1) << "a second press while the first runs";
    pending.complete();
    // The end of the action reaches the controls through the event loop, so busy may still be set
    // right after complete.
    ASSERT_TRUE(spinFor([&] { return !controls->busy(); }));
    EXPECT_FALSE(controls->running());
    // The guard must be lifted again: this press calls the action a second time. Its future comes
    // from the completer that has already finished, so nothing is left pending.
    QTest::mouseClick(controls->exampleButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 2);
}

// An action can fail in two ways, by throwing before it returns a future or by returning one that
// fails. Both must end in the same state: idle, logged and pressable again. A click has no caller
// to take the exception, so it goes to the log, whereas a direct caller of run receives it.
TEST(PracticeExampleControlsTest, AFailingPlayLeavesTheControlsIdleAndTheAppRunning) {
    struct Case {
        const char* name;
        PracticeExampleControls::Action action;
    };
    const Case cases[] = {
        {"throws on the press", []() -> QFuture<void> { throw std::runtime_error("no audio device"); }},
        {"fails later",
         [] { return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no audio device"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PracticeWindow window({480, 400});
        auto* controls = window.add(new PracticeExampleControls({.onPlayExample = c.action}));
        QTest::mouseClick(controls->exampleButton(), Qt::LeftButton);
        ASSERT_TRUE(spinFor([&] { return !controls->running(); }));
        EXPECT_FALSE(controls->busy());
        // The log is shared by the process and grows with each case, so only the newest entry is
        // compared.
        const QList<CaptureLogEntry> entries = CaptureLog::instance().snapshot();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_EQ(entries.back().event, "practice.example.failed");
        // The caller of run gets the failure.
        QFuture<void> direct = controls->run(c.action, PracticeHearIt::example);
        // Waits by running events first, since blocking on the future would stop the loop that may
        // have to finish it. waitForFinished then throws the stored exception again.
        ASSERT_TRUE(spinFor([&] { return direct.isFinished(); }));
        EXPECT_THROW(direct.waitForFinished(), std::runtime_error);
        EXPECT_TRUE(controls->exampleButton()->isTappable()) << "pressable again";
    }
}

TEST(PracticeExampleControlsTest, TheCharacterIsSilentForTheLearnersOwnTakeAndAbsentForSystemVoices) {
    PracticeWindow window({520, 500});
    // One notifier serves both buttons, so "playing" alone does not say whose voice is heard. The
    // controls have to combine it with the button that was pressed last.
    Notifier<bool> playing{false};
    Completer<void> example, yours;
    auto* controls = window.add(new PracticeExampleControls(
        {.onPlayExample = [&] { return example.future(); },
         .onPlayYours = [&] { return yours.future(); },
         .voice = EffectiveVoice::forPersona(ReadingPersonaRegistry::all().front()),
         .targetPlaying = &playing}));
    ASSERT_NE(controls->character(), nullptr);
    EXPECT_EQ(controls->characterSize(), 88);
    // The playing flag is true here just as it is for the example below, yet the character must
    // stay still, because the sound is the learner's own recording.
    QTest::mouseClick(controls->yoursButton(), Qt::LeftButton);
    playing.set(true);
    EXPECT_FALSE(controls->speaking()) << "the learner's own take";
    // The action ends and the sound stops before the next press, and the flush lets the controls
    // settle; otherwise the example press could be ignored as a second one.
    yours.complete();
    playing.set(false);
    flushEvents();
    QTest::mouseClick(controls->exampleButton(), Qt::LeftButton);
    playing.set(true);
    EXPECT_TRUE(controls->speaking());
    example.complete();
    playing.set(false);
    flushEvents();

    PracticeAccount account;
    for (const auto& [mode, character] : {std::pair{ReadingVoiceMode::system, false}}) {
        // Set before the controls are built, so their first choice of voice already uses this
        // mode.
        account.store->readingVoiceMode.set(mode);
        auto* c =
            window.add(new PracticeExampleControls({.languageCode = QStringLiteral("en-US"),
                                                    .onPlayExample = [] { return doneFuture(); },
                                                    .exampleSemanticKey = QStringLiteral("practice:chat"),
                                                    .settings = account.store.get()}));
        // A system voice has no persona and so no character to draw. The controls still report a
        // shown voice, which keeps "no persona" apart from "no voice chosen".
        EXPECT_EQ(c->character() != nullptr, character);
        ASSERT_TRUE(c->shownVoice().has_value());
        EXPECT_FALSE(c->shownVoice()->persona.has_value());
    }
    // The mode is enhanced and the voices are ready, so the key of two spaces is the only reason
    // left for getting no voice.
    EXPECT_FALSE(practiceExampleVoiceFor(QStringLiteral("en-US"), QStringLiteral("  "),
                                         {ReadingVoiceMode::enhanced, EnhancedVoiceAvailability::ready}))
        << "a blank key gives no voice";
}

TEST(PracticeExampleControlsTest, CompactOrNarrowStacksAndAWideRowSitsBesideTheCharacter) {
    // Each row is compact, width, stacked. Compact stacks even at 480, where the ordinary controls
    // fit beside the character, and 340 stacks without compact. The exact width at which this
    // changes is not fixed here.
    const std::tuple<bool, int, bool> cases[] = {{true, 480, true}, {false, 340, true}, {false, 480, false}};
    for (const auto& [compact, width, stacked] : cases) {
        PracticeWindow window({width, 400});
        auto* c = window.add(
            new PracticeExampleControls({.compact = compact, .onPlayExample = [] { return doneFuture(); }}));
        // Gives the controls exactly the width of the case, whatever the window's layout had
        // assigned to them.
        c->resize(width, c->height());
        flushEvents();
        EXPECT_EQ(c->stacked(), stacked) << compact << " " << width;
    }
}

// --- take waveform and summary row -----------------------------------------------------------------

TEST(PracticeTakeWaveformTest, SegmentLabelKindAndOneAdapterPerPath) {
    // The label is trimmed first, so " chat " becomes "chat" and a label of spaces becomes "…".
    // The kind depends only on whether the take was scored, and the segment starts a word in
    // either case.
    EXPECT_EQ(practiceTakeSegment(QStringLiteral("  "), true).label, QStringLiteral("…"));
    EXPECT_EQ(practiceTakeSegment(QStringLiteral(" chat "), true).label, QStringLiteral("chat"));
    EXPECT_EQ(practiceTakeSegment(QStringLiteral("chat"), true).kind, viz::PhoSegKind::ok);
    EXPECT_EQ(practiceTakeSegment(QStringLiteral("chat"), false).kind, viz::PhoSegKind::muted);
    EXPECT_TRUE(practiceTakeSegment(QStringLiteral("chat"), false).wordStart);

    // The paths name no real recording; only the segment, the presentation and the adapters are
    // looked at, and none of them needs the audio.
    PracticeWindow window({600, 300});
    testing::FakeHistoryPlayer player;
    auto* wave = window.add(new PracticeTakeWaveform({.audioPath = QStringLiteral("/nowhere/a.wav"),
                                                      .label = QString(),
                                                      .scored = false,
                                                      .player = &player}));
    ASSERT_NE(wave->lane(), nullptr);
    // The null label goes through the same rule as a blank one, and the unscored take makes the
    // segment muted.
    EXPECT_EQ(wave->lane()->config().segments.front().label, QStringLiteral("…"));
    EXPECT_EQ(wave->lane()->config().segments.front().kind, viz::PhoSegKind::muted);
    EXPECT_EQ(wave->shownPresentation(), viz::WaveformPresentation::simple) << "no settings scope";
    HistoryToWaveformPlayer* first = wave->playerForPath(QStringLiteral("/nowhere/a.wav"));
    ASSERT_NE(first, nullptr);
    // Asking again for the same path must return the same adapter, since a new one would cut the
    // lane off from the player state it is showing. Another path gets an adapter that reports its
    // own file.
    EXPECT_EQ(wave->playerForPath(QStringLiteral("/nowhere/a.wav")), first);
    EXPECT_EQ(*first->filePath(), QStringLiteral("/nowhere/a.wav"));
    HistoryToWaveformPlayer* second = wave->playerForPath(QStringLiteral("/nowhere/b.wav"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->filePath(), QStringLiteral("/nowhere/b.wav"));
    PracticeTakeWaveform::Config noPlayer{.audioPath = QStringLiteral("/nowhere/a.wav")};
    auto* bare = window.add(new PracticeTakeWaveform(noPlayer));
    // Without a player there is nothing to adapt, so callers have to expect a null pointer here.
    EXPECT_EQ(bare->playerForPath(QStringLiteral("/nowhere/a.wav")), nullptr);
}

TEST(PracticeTakeWaveformTest, TheDetailedSettingTurnsTheLaneDetailedKeepingItsPlayer) {
    PracticeAccount account;
    // Set explicitly so that switching to true below is a real change, whatever the account's
    // default is.
    account.store->waveformDetailedView.set(false);
    PracticeWindow window({600, 300});
    testing::FakeHistoryPlayer player;
    auto* wave = window.add(new PracticeTakeWaveform({.audioPath = QStringLiteral("/nowhere/a.wav"),
                                                      .label = QStringLiteral("chat"),
                                                      .scored = true,
                                                      .player = &player,
                                                      .settings = account.store.get()}));
    // Fetched before the setting changes, to be compared with the lane's player afterwards.
    HistoryToWaveformPlayer* adapter = wave->playerForPath(QStringLiteral("/nowhere/a.wav"));
    account.store->waveformDetailedView.set(true);
    // No events are flushed in between: the lane must have changed by the time the setter returns.
    // The same adapter pointer shows that switching the view does not interrupt the take.
    EXPECT_EQ(wave->lane()->config().presentation, viz::WaveformPresentation::detailed);
    EXPECT_EQ(wave->lane()->config().player, adapter);
}

TEST(PracticeSummaryRowTest, ScoreColoursByBandAndATrailingIconInsteadOfTheScore) {
    // The scores sit on both sides of the two limits: 80 has the top colour, 79 and 60 share the
    // middle one, and 59 has the lowest. Moving either limit by one point breaks a row.
    const std::pair<int, QRgb> cases[] = {
        {80, 0xFF16D488}, {79, 0xFF8A5D00}, {60, 0xFF8A5D00}, {59, 0xFFFF5B5B}};
    for (const auto& [score, color] : cases) {
        PracticeSummaryRow row({.word = QStringLiteral("chat"), .score = score});
        EXPECT_EQ(row.scoreColor(), color) << score;
        EXPECT_EQ(row.scoreText(), QString::number(score));
    }
    // A row without a score shows a dash, which keeps "not scored" apart from a score of 0.
    EXPECT_EQ(PracticeSummaryRow({.word = QStringLiteral("chat")}).scoreText(), QStringLiteral("—"));
    // The score of 90 is given as well, to show that the trailing widget wins: the score text is
    // empty and its label is not even created.
    PracticeSummaryRow withIcon({.word = QStringLiteral("chat"), .score = 90, .trailing = new QWidget});
    EXPECT_TRUE(withIcon.scoreText().isEmpty());
    EXPECT_EQ(childOfType<TvText>(&withIcon, QStringLiteral("practice-summary-score")), nullptr);
}

// --- My words toggle ------------------------------------------------------------------------------

TEST(PersonalTrainingToggleTest, APressShowsTheNewStateAtOnceThenConfirmsFor2Seconds) {
    PracticeWindow window({600, 400});
    // Records each value the host is asked to store, so both the number of calls and their
    // direction can be checked.
    std::vector<bool> asked;
    // Left open to hold the toggle in its storing phase while the state, the label and further
    // presses are checked.
    Completer<void> storing;
    auto* toggle = window.add(
        new PersonalTrainingToggle({.enabled = false,
                                    .onChanged =
                                        [&](bool on) {
                                            asked.push_back(on);
                                            return storing.future();
                                        },
                                    .labelled = true,
                                    .word = QStringLiteral("chat"),
                                    .buttonKey = QStringLiteral("word-practice-my-words-toggle")}));
    EXPECT_EQ(toggle->label(), QStringLiteral("Add to My words"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The new state and label appear before the host has answered; the progress ring is what tells
    // the user that storing still goes on.
    EXPECT_TRUE(toggle->shownEnabled());
    EXPECT_TRUE(toggle->storing()) << "the progress ring";
    EXPECT_EQ(toggle->label(), QStringLiteral("In My words"));
    // A click and a direct toggle are both tried. If either got through, asked would hold a second
    // entry.
    QTest::mouseClick(toggle, Qt::LeftButton);
    toggle->toggle();
    EXPECT_EQ(asked, std::vector<bool>{true}) << "presses while storing are ignored";
    // The host has not caught up: its old value changes nothing yet.
    toggle->setConfig({.enabled = true,
                       .onChanged = toggle->config().onChanged,
                       .labelled = true,
                       .word = QStringLiteral("chat")});
    // A config that arrives in the middle of storing must neither end the storing nor change what
    // is shown.
    EXPECT_TRUE(toggle->shownEnabled());
    storing.complete();
    // The message is looked for only after storing has ended, because it confirms a result and not
    // the press.
    ASSERT_TRUE(spinFor([&] { return !toggle->storing(); }));
    TvSnackBar* bar = TvSnackBar::shownIn(toggle);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("viewKey").toString(), QStringLiteral("my-words-toast"));
    EXPECT_EQ(bar->text(), QStringLiteral("“chat” added to My words"));
    // The limit of 4000 leaves room beyond the two seconds. The bar is looked up afresh each time
    // instead of through the pointer above, because it may have been deleted by then; hidden and
    // deleted both count as gone.
    EXPECT_TRUE(spinFor(
        [&] { return TvSnackBar::shownIn(toggle) == nullptr || !TvSnackBar::shownIn(toggle)->isVisible(); },
        4000))
        << "gone after 2 s";
}

TEST(PersonalTrainingToggleTest, AFailingCallbackRestoresThePreviousStateWithoutAMessage) {
    PracticeWindow window({600, 400});
    // Clears a bar that may still be showing, so one found below could only come from this press.
    TvSnackBar::hideIn(&window);
    auto* toggle = window.add(new PersonalTrainingToggle(
        {.enabled = true,
         .onChanged =
             [](bool) {
                 return failedFuture<void>(std::make_exception_ptr(std::runtime_error("disk full")));
             },
         .word = QStringLiteral("chat")}));
    // The toggle starts on, so the press switches it off at once, and the failed future then has
    // to bring it back to on.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinFor([&] { return !toggle->storing(); }));
    EXPECT_TRUE(toggle->shownEnabled());
    TvSnackBar* bar = TvSnackBar::shownIn(toggle);
    // The check accepts a missing bar as well as a hidden one, since only a visible message would
    // be wrong after a failure.
    EXPECT_TRUE(bar == nullptr || !bar->isVisible());
    EXPECT_TRUE(toggle->isEnabled()) << "pressable again";
}

// --- header, dots and bars ------------------------------------------------------------------------

TEST(PracticeWordHeaderTest, AShortPhraseOnAMediumWindowShrinksOntoOneLineALongerOneWraps) {
    PracticeWindow window({700, 600});
    // The longer phrase is the shorter one plus a single letter, so the pair marks the limit
    // exactly: 32 characters still shrink onto one line and 33 wrap.
    const QString phrase32 = QStringLiteral("the quick brown fox jumps over a");
    const QString phrase33 = phrase32 + QStringLiteral("n");
    // Guards the wording itself, because an edit to the phrase would silently move both cases away
    // from the limit.
    ASSERT_EQ(phrase32.size(), 32);
    auto* short_ = window.add(new PracticeWordHeader({.word = phrase32, .targetIpa = QString()}));
    EXPECT_TRUE(short_->wordText()->config().scaleToOneLine);
    // A scaled text reports one line however narrow it gets; it is the scale that drops, to below
    // 1 at a width of 200.
    EXPECT_EQ(short_->wordText()->lineCountAt(300), 1);
    EXPECT_LT(short_->wordText()->scaleAt(200), 1.0);
    EXPECT_EQ(short_->fontSize(), 22);
    auto* long_ = window.add(new PracticeWordHeader({.word = phrase33, .targetIpa = QString()}));
    EXPECT_FALSE(long_->wordText()->config().scaleToOneLine);
    // The longer phrase keeps its size and may use up to four lines. At 200 it needs more than
    // one, and at 60, where it would need many, the limit still holds.
    EXPECT_EQ(long_->wordText()->config().maxLines, 4);
    EXPECT_GT(long_->wordText()->lineCountAt(200), 1);
    EXPECT_LE(long_->wordText()->lineCountAt(60), 4);
    // A size given by the host turns off the automatic fitting: the same 32 characters are no
    // longer scaled, and maxLines is 0 instead of 4.
    auto* fixed = window.add(new PracticeWordHeader({.word = phrase32, .fontSize = 30.0}));
    EXPECT_FALSE(fixed->wordText()->config().scaleToOneLine);
    EXPECT_EQ(fixed->wordText()->config().maxLines, 0);
    EXPECT_EQ(PracticeWordHeader::wordStyleFor(30).weight, 800);
    // The first flag raises the size for both texts, from 34 to 40 for the word and from 18 to 28
    // for the phrase.
    EXPECT_EQ(PracticeWordHeader::fontSizeFor(QStringLiteral("chat"), false, false), 34);
    EXPECT_EQ(PracticeWordHeader::fontSizeFor(QStringLiteral("chat"), true, false), 40);
    EXPECT_EQ(PracticeWordHeader::fontSizeFor(phrase32, true, true), 28);
    EXPECT_EQ(PracticeWordHeader::fontSizeFor(phrase32, false, true), 18);
    // Only the heard IPA is given. Without a target there is nothing to compare it with, so even a
    // filled heard side brings up no lines.
    auto* noIpa = window.add(
        new PracticeWordHeader({.word = QStringLiteral("chat"), .heardIpa = QStringLiteral("tʃ æ t")}));
    EXPECT_EQ(noIpa->ipaLines(), nullptr) << "a blank target shows no IPA lines";
}

// The two forms exclude each other: twelve items give dots and no text, thirteen give text and no
// dots. The position counts from 0 but is shown from 1, so 0 of 13 reads "1/13".
TEST(PracticeProgressDotsTest, TwelveItemsAreDotsThirteenACount) {
    PracticeProgressDots twelve(12, 0);
    EXPECT_EQ(twelve.dotCount(), 12);
    EXPECT_TRUE(twelve.countText().isEmpty());
    PracticeProgressDots thirteen(13, 0);
    EXPECT_EQ(thirteen.dotCount(), 0);
    EXPECT_EQ(thirteen.countText(), QStringLiteral("1/13"));
}

TEST(LengthDurationBarsTest, AZeroBarIsTwoPixelsOnAnEightyMillisecondScale) {
    // The scale is the longest bar plus 80, here 0 + 80, so a single bar of length zero still has
    // a scale that can be divided by.
    LengthDurationBars one({.bars = {{QStringLiteral("a"), 0, true}}});
    EXPECT_EQ(one.scaleMs(), 80);
    // On this scale 80 ms fill the whole track of 300 pixels. The bar of 0 ms is drawn 2 pixels
    // long so that it stays visible, and its band runs from the left edge over all 300 pixels.
    const LengthBarGeometry g = lengthBarGeometry(0, 80, 80, 300);
    EXPECT_DOUBLE_EQ(g.barEnd, 2);
    EXPECT_DOUBLE_EQ(g.bandStart, 0);
    EXPECT_DOUBLE_EQ(g.bandWidth, 300) << "the band reaches the track's end";
    ASSERT_NE(one.findChild<QWidget*>(QStringLiteral("length-bar-0")), nullptr);
    // 400 and 420 ms: their bands overlap.
    const std::vector<LengthDurationBar> two{{QStringLiteral("short"), 400, false},
                                             {QStringLiteral("long"), 420, true}};
    // The longer bar decides: 420 + 80 = 500. On a track of 500 pixels one millisecond is then one
    // pixel.
    const int scale = lengthBarsScaleMs(two, 80);
    EXPECT_EQ(scale, 500);
    const LengthBarGeometry a = lengthBarGeometry(400, 80, scale, 500);
    const LengthBarGeometry b = lengthBarGeometry(420, 80, scale, 500);
    // The second band starts before the first one ends, which is how the picture shows that a
    // difference of 20 ms is within the 80 ms of uncertainty.
    EXPECT_LT(b.bandStart, a.bandStart + a.bandWidth);
    // With no bars the widget takes no height, so a host can leave it in its layout.
    EXPECT_EQ(LengthDurationBars(LengthDurationBars::Config{}).height(), 0);
    PracticeWindow window;
    // The text takes the number as an argument, so the caveat can name the same 80 ms that the
    // bands are drawn with.
    EXPECT_EQ(AppLocalizations::of(&window).lengthMeasurementCaveat(80),
              QStringLiteral("Edges are only accurate to about 80 ms, so small differences mean nothing."));
}

}  // namespace
}  // namespace tarvello::app
