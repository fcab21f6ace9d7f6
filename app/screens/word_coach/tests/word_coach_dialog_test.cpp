// The word coach dialog on its real widgets: the queue and how it moves, the compositions by
// width, the header, the view menu without a settings store, the practice page and the shell's
// navigation suppression, phoneme sounds and the trip to the sound card and back. The recorder,
// the players and the sound card are the test's own.
#include "screens/word_coach/word_coach_dialog.hpp"
#include "../../../services/settings/tests/settings_fixture.hpp"
#include "data/content/sound_bank.hpp"
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "screens/home/modal_route.hpp"
#include "screens/home/nav_items.hpp"
#include "services/prefs/preference_store.hpp"
#include "shortcuts/key_chord.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/word_coach/personal_training_toggle.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"
#include "widgets/word_coach/practice_recording_notices.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace tarvello::app {
namespace {

using repair_testing::FakeTakeRecorder;

// The word "word" of take `take` at `index`, its first of `n` sounds slipped.
WordCoachDataPtr word(const QString& text, int index, std::optional<std::int64_t> take = 1, int n = 3,
                      const QString& language = QStringLiteral("en-US")) {
    // The sounds do not follow the text: word("red", 0) and word("blue", 3) both expect "ɹ æ æ"
    // and hear "w æ æ". With n = 0 the word has no phonemes and an empty expectedIpa, which the
    // tests use for a word without sounds.
    auto w = std::make_shared<WordCoachData>();
    w->word = text;
    w->wordIndex = index;
    w->captureId = take;
    w->language = language;
    // The score chip test looks for this 60 in the tooltip, so the two change together.
    w->score = 60;
    QStringList ipa;
    for (int i = 0; i < n; ++i) {
        WordCoachPhoneme p;
        p.expected = i == 0 ? QStringLiteral("ɹ") : QStringLiteral("æ");
        p.heard = i == 0 ? QStringLiteral("w") : p.expected;
        p.kind = i == 0 ? PhonemeKind::differ : PhonemeKind::match;
        w->phonemes.push_back(p);
        ipa << p.expected;
    }
    w->expectedIpa = ipa.join(QLatin1Char(' '));
    // The object is made non-const, which is what lets a test cast the const away and adjust a
    // word it has just made, before a dialog holds it.
    return w;
}

// Records what it was asked to play.
class AssetPlayer final : public HistoryAudioPlayer {
  public:
    // Single assets and sequences go into the one list in the order of the calls, so a sound
    // played alone followed by a sequence of two reads as three entries.
    QStringList played;
    int stops = 0;
    // Playback of a file returns a finished future and leaves no trace in played, so only asset
    // playback can be checked through this player.
    QFuture<void> play(const QString&) override { return doneFuture(); }
    QFuture<void> playFrom(const QString&, std::optional<PlayerMicros>,
                           std::optional<PlayerMicros>) override {
        return doneFuture();
    }
    QFuture<void> playAsset(const QString& a) override {
        played << a;
        return doneFuture();
    }
    QFuture<void> playAssetSequence(const QStringList& a) override {
        played << a;
        return doneFuture();
    }
    QFuture<void> preload(const QString&) override { return doneFuture(); }
    QFuture<void> preloadAsset(const QString&) override { return doneFuture(); }
    QFuture<void> stop() override {
        ++stops;
        return doneFuture();
    }
    QFuture<void> seek(PlayerMicros) override { return doneFuture(); }
    QFuture<void> setSpeed(double) override { return doneFuture(); }
    QFuture<void> setVolume(double) override { return doneFuture(); }
    void dispose() override {}
};

// Finds a widget by object name that is of type T and would be visible if root were shown. Hidden
// widgets and those of another type are passed over, so a null result means "not on view as a T",
// not that no such object exists. Where several qualify, the first one found is returned.
template <typename T = QWidget>
T* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisibleTo(root))
            if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// The order of the members matters: dialog is declared after window and so is destroyed first. The
// other way round the window would delete the dialog as its child and the unique_ptr would delete
// it again.
struct Host {
    QWidget window;
    std::unique_ptr<WordCoachDialog> dialog;
    Host() {
        // The English texts and the theme are set on the window before a dialog is built under it.
        // The tests compare literal English labels, so they depend on this locale.
        new LocalizationScope(&window, AppLocale::fromTag(u"en"));
        tokens::TvThemeScope::install(&window, tokens::tvTheme());
    }
    // Replaces the open dialog with a new one of the given size. References and widget pointers
    // from an earlier open() are dangling after the call, so a test must finish with one dialog
    // before it opens the next.
    WordCoachDialog& open(WordCoachDialogInputs in, int w = 900, int h = 800) {
        // The old dialog is ended before the new one is built; without this line the assignment
        // would build the second while the first still lives, and both would hang under the window
        // for a while.
        dialog.reset();
        dialog = std::make_unique<WordCoachDialog>(std::move(in), &window);
        window.resize(w, h);
        dialog->resize(w, h);
        window.show();
        dialog->show();
        // Delivers what building and showing the dialog has posted, so that a test can look at the
        // widgets straight after open().
        QCoreApplication::processEvents();
        return *dialog;
    }
};

// a3 and b3 share word index 3 and differ only in take and text, so a lookup by index alone would
// open the mixed queue on place 0 in place of 1. A word whose text is in the list under another
// index is taken to be that item, and the list keeps its 2 items. A word found neither way is put
// in front, which grows the list from 2 to 3.
TEST(WordCoachDialogQueue, TheQueueOpensOnTheWordOfItsOwnTake) {
    const auto a3 = word("red", 3, 10);
    const auto b3 = word("blue", 3, 20);
    const auto b5 = word("rose", 5, 20);
    struct Case {
        const char* name;
        WordCoachDataPtr open;
        QList<WordCoachDataPtr> items;
        int index;
        int size;
    } cases[] = {
        {"empty list: the word alone", b3, {}, 0, 1},
        {"a mixed queue opens on the same take's word", b3, {a3, b3, b5}, 1, 3},
        {"same take, same index, earlier item", word("blue", 3, 20), {a3, b3}, 1, 2},
        {"a word not in the list goes first", word("green", 9, 30), {a3, b5}, 0, 3},
        {"same text of another index is found", word("rose", 7, 20), {a3, b5}, 1, 2},
    };
    for (const Case& c : cases) {
        const auto items = normalizeWordCoachReviewItems(c.open, c.items);
        // The size is checked beside the index because a word wrongly put in front as a duplicate
        // would show up as one item too many.
        EXPECT_EQ(items.size(), c.size) << c.name;
        EXPECT_EQ(wordCoachIndexForData(items, *c.open), c.index) << c.name;
    }
}

TEST(WordCoachDialogQueue, OneWordHasNoProgressAndShiftArrowsMoveThroughAQueue) {
    Host host;
    WordCoachDialogInputs one;
    one.data = word("red", 0);
    WordCoachDialog& d1 = host.open(one);
    // A single word has no place worth naming, so the progress text is left out rather than shown
    // as one of one.
    EXPECT_FALSE(named(&d1, "word-coach-queue-progress"));

    WordCoachDialogInputs in;
    // The word opened and the queue's first item are two separate objects with the same take,
    // index and text. They are matched by those values, so the queue keeps three items and starts
    // at 0.
    in.data = word("red", 0);
    in.reviewItems = {word("red", 0), word("rose", 1), word("rain", 2)};
    WordCoachDialog& d = host.open(in);
    ASSERT_TRUE(named(&d, "word-coach-queue-progress"));
    EXPECT_FALSE(named<TvButton>(&d, "word-coach-prev")->isEnabled());
    // Only the separator and the start of the chord are compared, which leaves open how the arrow
    // key is written.
    EXPECT_NE(named(&d, "word-coach-prev")->toolTip().indexOf(QStringLiteral("  ·  Shift+")), -1)
        << "the default chord of the scheme without a store";
    d.setFocus();
    QTest::keyClick(&d, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.queue().index(), 1);
    QTest::keyClick(&d, Qt::Key_Right, Qt::ShiftModifier);
    // The third press in all. The index goes from 0 to 1 to 2, and this press finds no further
    // word, so it must neither wrap to 0 nor run past the end.
    QTest::keyClick(&d, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.queue().index(), 2) << "the queue stops at its end";
    EXPECT_FALSE(named<TvButton>(&d, "word-coach-next")->isEnabled());
    QTest::keyClick(&d, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.queue().index(), 1);
}

TEST(WordCoachDialogQueue, AfterTwoQuickWordChangesTheSecondWordsHistoryIsShown) {
    Host host;
    // The completers are kept by the word's text, so the test decides when and in which order the
    // loads of the three words are answered.
    std::map<QString, Completer<WordCoachLaunch::History>> pending;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->loadHistoryForWord = [&pending](const WordCoachData& w) {
        pending[w.word] = Completer<WordCoachLaunch::History>();
        return pending[w.word].future();
    };
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.reviewItems = {word("red", 0), word("rose", 1), word("rain", 2)};
    in.history = std::vector<WordOccurrenceRow>{};
    in.launch = launch;
    WordCoachDialog& d = host.open(in);
    // Two moves without a turn of the event loop between them: the load for rose is still open
    // when the one for rain starts.
    d.goToReviewOffset(1);
    d.goToReviewOffset(1);
    // The number of rows marks whose answer it is: 2 for rain, 7 for rose and 9 for red.
    const auto rows = [](int n) {
        WordCoachLaunch::History h;
        h.occurrences.resize(n);
        return h;
    };
    // The current word's answer comes first and the outdated ones after it. A dialog that took
    // whatever arrived last would end with 7 or 9 rows and not with rain's 2.
    pending["rain"].complete(rows(2));
    pending["rose"].complete(rows(7));
    // If opening never asked for red's history, the map makes a completer here that nobody listens
    // to, so this line works whether or not red was loaded.
    pending["red"].complete(rows(9));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.historyOccurrences().size(), 2u);
}

TEST(WordCoachDialogLayout, CompositionsFollowTheWidthAndTheHistory) {
    // Both limits are tried from each side: 839 is compact and 840 standard, 999 standard and 1000
    // wide. Width alone does not make the wide composition, since 1600 stays standard without a
    // history or with the compact input.
    struct Case {
        int width;
        bool history;
        bool compactInput;
        WordCoachComposition expected;
    } cases[] = {
        {839, true, false, WordCoachComposition::compact},
        {840, true, false, WordCoachComposition::standard},
        {999, true, false, WordCoachComposition::standard},
        {1000, true, false, WordCoachComposition::wide},
        {1600, false, false, WordCoachComposition::standard},
        {1600, true, true, WordCoachComposition::standard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordCoachComposition(c.width, true, c.compactInput, true, c.history), c.expected)
            << c.width;
    // The second argument says whether the height is bounded. With it false even 1600 with a
    // history stays standard.
    EXPECT_EQ(wordCoachComposition(1600, false, false, true, true), WordCoachComposition::standard)
        << "an unbounded height has no rail";

    // The same limits on the real widgets: the rail is there at 1000 and gone at 999, which ties
    // the function checked above to what the dialog builds.
    Host host;
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    // An empty history differs from no history. This empty list still brings the rail and the
    // History button; after the reset further down the optional holds nothing, and even 1600 has
    // no rail.
    in.history = std::vector<WordOccurrenceRow>{};
    WordCoachDialog& wide = host.open(in, 1000, 800);
    EXPECT_TRUE(named(&wide, "word-coach-right-rail"));
    ASSERT_TRUE(named(&wide, "word-coach-history-button"));
    EXPECT_EQ(named<TvButton>(&wide, "word-coach-history-button")->config().label, QStringLiteral("History"));
    WordCoachDialog& narrow = host.open(in, 999, 800);
    EXPECT_FALSE(named(&narrow, "word-coach-right-rail"));
    in.history.reset();
    WordCoachDialog& none = host.open(in, 1600, 800);
    EXPECT_FALSE(named(&none, "word-coach-right-rail"));
}

// The coach holds the launch's coaching card only for a word the launch has coaching for.
TEST(WordCoachDialogLayout, TheCoachShowsTheLaunchsCoachingCardForTheWordsItCoaches) {
    Host host;
    const WordCoachDataPtr red = word("red", 0);
    const WordCoachDataPtr rat = word("rat", 1);
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->coachingContentAt = [red](const WordCoachData& w,
                                      const QString&) -> std::optional<CoachingContent> {
        // Red is recognised by address, not by text or index, so this also requires the queue to
        // hand on the very object it was given. A copy of red would get no coaching here.
        if (&w != red.get()) return std::nullopt;
        CoachingContent c;
        c.explanation = "Round the lips for the r.";
        return c;
    };
    WordCoachDialogInputs in;
    in.data = red;
    in.reviewItems = {red, rat};
    in.history = std::vector<WordOccurrenceRow>{};
    in.launch = launch;
    // Wide: the coach stands open in the right rail.
    WordCoachDialog& d = host.open(in, 1600, 800);
    EXPECT_TRUE(named(&d, "coaching-card-view"));
    // Moving to rat has to take red's card away while the coach itself stays, since rat has a
    // slipped sound of its own to talk about.
    d.goToReviewOffset(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(named(&d, "word-coach-coach-view"));
    EXPECT_FALSE(named(&d, "coaching-card-view"));
}

// A word whose only slip is an added sound ("Cats" said /k æ t ə s/) has nothing for the coach to
// say: no coach section, never an empty box. Coaching with nothing in it makes no card either.
TEST(WordCoachDialogLayout, TheCoachIsOfferedOnlyWithSomethingToSay) {
    Host host;
    // A changeable copy, so that the sounds can be replaced one by one; the text, score and take
    // still come from word().
    auto cats = std::make_shared<WordCoachData>(*word("Cats", 0));
    cats->phonemes.clear();
    // An added sound has an empty expected symbol and the kind extra. The four others match, so
    // the ə is the only slip, and there is no expected sound that the coach could explain.
    for (const auto& [expected, heard, kind] :
         {std::tuple{"k", "k", PhonemeKind::match}, std::tuple{"æ", "æ", PhonemeKind::match},
          std::tuple{"t", "t", PhonemeKind::match}, std::tuple{"", "ə", PhonemeKind::extra},
          std::tuple{"s", "s", PhonemeKind::match}}) {
        WordCoachPhoneme p;
        p.expected = QString::fromUtf8(expected);
        p.heard = QString::fromUtf8(heard);
        p.kind = kind;
        cats->phonemes.push_back(p);
    }
    auto launch = std::make_shared<WordCoachLaunch>();
    // Returns a coaching object with nothing in it rather than no object. The dialog must look at
    // what the content holds and not only at whether there is some.
    launch->coachingContentAt = [](const WordCoachData&, const QString&) -> std::optional<CoachingContent> {
        return CoachingContent{};
    };
    WordCoachDialogInputs in;
    in.data = cats;
    in.history = std::vector<WordOccurrenceRow>{};
    in.launch = launch;
    // One width gives the compact composition and the other is wide enough for the rail, so an
    // empty coach is looked for in both arrangements.
    for (int w : {390, 1600}) {
        WordCoachDialog& d = host.open(in, w, 800);
        EXPECT_FALSE(named(&d, "word-coach-coach-section")) << w;
        EXPECT_FALSE(named(&d, "word-coach-coach-view")) << w;
    }
    // A slipped sound is coached, the empty coaching left out.
    in.data = word("red", 0);
    WordCoachDialog& red = host.open(in, 1600, 800);
    EXPECT_TRUE(named(&red, "word-coach-coach-view"));
    EXPECT_FALSE(named(&red, "coaching-card-view"));
    EXPECT_FALSE(named(&red, "word-coach-coach-llm-slot"));
}

TEST(WordCoachDialogLayout, TheCompactInputHidesFooterRailReportSoundCardAndCoach) {
    Host host;
    auto launch = std::make_shared<WordCoachLaunch>();
    // The opener only returns a finished future: these checks look at whether the button is there,
    // not at what it does.
    launch->openSoundCard = [](QWidget*, const QString&, const QString&, std::function<void()>) {
        return doneFuture();
    };
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.history = std::vector<WordOccurrenceRow>{};
    in.launch = launch;
    // The full dialog comes first as the control. It shows that these inputs do bring a footer, a
    // sound card button and a coach, so their absence below is due to the compact flag alone.
    WordCoachDialog& full = host.open(in, 1600, 800);
    EXPECT_TRUE(named(&full, "word-coach-footer-row"));
    EXPECT_TRUE(named(&full, "word-coach-sound-card"));
    EXPECT_TRUE(named(&full, "word-coach-coach-section"));
    // The inputs are copied into each dialog, so changing one field here gives the next ones the
    // same word, history and launch with only the compact flag different.
    in.compact = true;
    // The two larger widths matter most: with a history they would be wide enough for the rail,
    // and the compact input must win over the width.
    for (int w : {600, 1000, 1600}) {
        WordCoachDialog& d = host.open(in, w, 800);
        for (const char* key : {"word-coach-footer-row", "word-coach-right-rail", "word-coach-sound-card",
                                "word-coach-coach-section", "word-coach-queue-progress"})
            EXPECT_FALSE(named(&d, key)) << key << " at " << w;
    }
}

TEST(WordCoachDialogLayout, ALongWordStacksItsScoreChipOnlyInANarrowCompactRow) {
    // Both conditions have to hold, enough sounds and too little room. Six sounds stay in one row
    // at 388 and stack at 387; five stay in one row even at 200, and eight do so at 2000.
    struct Case {
        int phonemes, width;
        bool stacks;
    } cases[] = {{6, 388, false}, {6, 387, true}, {5, 200, false}, {8, 2000, false}};
    for (const Case& c : cases)
        EXPECT_EQ(wordCoachScoreRowStacks(true, c.phonemes, c.width), c.stacks)
            << c.phonemes << "@" << c.width;
    EXPECT_FALSE(wordCoachScoreRowStacks(false, 6, 100)) << "only the compact composition stacks";
}

TEST(WordCoachDialogHeader, NarrowHeaderSourceLinkAndInspectNote) {
    // 600 is the first width with the full header, so 599 is the last narrow one.
    EXPECT_TRUE(wordCoachHeaderIsNarrow(599));
    EXPECT_FALSE(wordCoachHeaderIsNarrow(600));
    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& t = *catalogue;
    // Titles and details are trimmed before use, and a blank one counts as missing. So "   " falls
    // back to the general text, " Walk " with a blank detail becomes "from Walk", and a detail
    // without a title is joined to the general text with a dot.
    EXPECT_EQ(wordCoachSourceLinkText(t, QStringLiteral("   "), std::nullopt),
              QStringLiteral("Source recording"));
    EXPECT_EQ(wordCoachSourceLinkText(t, QStringLiteral(" Walk "), QStringLiteral("  ")),
              QStringLiteral("from Walk"));
    EXPECT_EQ(wordCoachSourceLinkText(t, std::nullopt, QStringLiteral("take 2 · Mar 3")),
              QStringLiteral("Source recording · take 2 · Mar 3"));

    // Each case changes only the slipped first sound. Unscoreable without a reason asks for
    // inspection; a score of 40, however low, does not, and neither does a word without sounds.
    // The reason "absent" overrides the missing score, because a sound left out is a finding in
    // itself.
    auto unsure = std::const_pointer_cast<WordCoachData>(word("red", 0));
    unsure->phonemes[0].alignment = PhonemeAlignment{.ipa = QStringLiteral("w"), .scoreable = false};
    EXPECT_TRUE(wordCoachNeedsInspection(*unsure));
    auto sure = std::const_pointer_cast<WordCoachData>(word("red", 0));
    sure->phonemes[0].alignment = PhonemeAlignment{.ipa = QStringLiteral("w"), .score = 40};
    EXPECT_FALSE(wordCoachNeedsInspection(*sure));
    EXPECT_FALSE(wordCoachNeedsInspection(*word("ok", 0, 1, 0)));
    auto missed = std::const_pointer_cast<WordCoachData>(word("red", 0));
    missed->phonemes[0].alignment =
        PhonemeAlignment{.ipa = QStringLiteral("ɹ"), .scoreable = false, .reason = QStringLiteral("absent")};
    EXPECT_FALSE(wordCoachNeedsInspection(*missed)) << "a sound left out is judged, not left to inspect";

    Host host;
    WordCoachDialogInputs in;
    in.data = unsure;
    WordCoachDialog& d = host.open(in, 900, 700);
    auto* note = named(&d, "needs-review-inspect-note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->accessibleName(),
              QStringLiteral("We couldn't score this one clearly — it's here to inspect, not to score."));
    EXPECT_FALSE(named(&d, "word-coach-compact-word-fit"));
    // 560 is below both the 840 of the compact composition and the 600 of the narrow header. The
    // word then moves into its fitted compact form, and the score leaves the header.
    WordCoachDialog& small = host.open(in, 560, 700);
    EXPECT_TRUE(named(&small, "word-coach-compact-word-fit"));
    EXPECT_FALSE(named(&small, "word-coach-header-score"));
}

// A queue's position is shown only for a word the queue did not place for an error pattern.
TEST(WordCoachDialogQueue, AWordPlacedForAPatternShowsNoPosition) {
    Host host;
    const auto red = word("red", 0);
    const auto rose = word("rose", 1);
    auto launch = std::make_shared<WordCoachLaunch>();
    // Answers by address for red alone. Having a context at all is what hides the position: the
    // rank and the word count keep their default 0 here.
    launch->queuePatternAt = [red](const WordCoachData& w) -> std::optional<QueuePatternContext> {
        if (&w != red.get()) return std::nullopt;
        QueuePatternContext c;
        c.patternId = "ɹ";
        return c;
    };
    WordCoachDialogInputs in;
    in.data = red;
    in.reviewItems = {red, rose};
    in.launch = launch;
    WordCoachDialog& d = host.open(in);
    EXPECT_FALSE(named(&d, "word-coach-queue-progress")) << "red was placed for its pattern";
    // The same dialog moves on to rose, so the position has to be decided again for each word and
    // not once for the whole queue. The text counts from 1, so index 1 of two words reads "2 / 2".
    d.goToReviewOffset(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(named(&d, "word-coach-queue-progress")) << "rose was not";
    EXPECT_EQ(named(&d, "word-coach-queue-progress")->accessibleName(), QStringLiteral("2 / 2 — rose"));
}

// The chips carry the detail card of the selected sound: it opens on the slipped sound, follows
// the chip tapped, names the sound card's sound and closes with its own button.
TEST(WordCoachDialogLayout, TheSelectedSoundOpensItsDetailCard) {
    Host host;
    WordCoachDialogInputs in;
    // A copy of the helper's word with its third sound made a t. Expected and heard are both
    // changed because its kind stays a match. The first sound keeps its slip from ɹ to w.
    auto w = std::make_shared<WordCoachData>(*word("rat", 0));
    w->phonemes[1].expected = QStringLiteral("æ");
    w->phonemes[2].expected = QStringLiteral("t");
    w->phonemes[2].heard = QStringLiteral("t");
    in.data = w;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->openSoundCard = [](QWidget*, const QString&, const QString&, std::function<void()>) {
        return doneFuture();
    };
    in.launch = launch;
    WordCoachDialog& d = host.open(in, 1200, 900);
    // Chips, total score and detail card are looked up inside this one widget or under the dialog,
    // so the first two checks also pin where the chips and the score sit.
    auto* detail = named<PhonemeChipsWithDetail>(&d, "word-coach-phoneme-detail");
    ASSERT_TRUE(detail);
    ASSERT_TRUE(named(detail, "word-coach-phoneme-chips")) << "the chips sit in the score row";
    ASSERT_TRUE(named(detail, "word-coach-total-score"));
    auto* card = named<PhonemeShortCard>(&d, "phoneme-short-card");
    ASSERT_TRUE(card) << "the slipped sound is selected first";
    EXPECT_EQ(card->config().phoneme.expected, QStringLiteral("ɹ"));
    EXPECT_TRUE(named<TvButton>(&d, "word-coach-sound-card"));

    QTest::mouseClick(named(&d, "phoneme-chip-2"), Qt::LeftButton);
    // A few turns, so that a rebuild posted by the tap, and what that rebuild posts in turn, are
    // done before the selection is read.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(d.selectedPhoneme(), 2);
    // The card is looked up again because the one found before the tap may have been replaced by
    // the card of the new sound.
    card = named<PhonemeShortCard>(&d, "phoneme-short-card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->config().phoneme.expected, QStringLiteral("t"));
    EXPECT_FALSE(card->sectionTexts().isEmpty()) << "what the sound is and how to make it";

    ASSERT_TRUE(card->config().onClose);
    // Calls the close callback the card was given. The card may be gone afterwards, so only the
    // dialog is asked from here on; -1 is its index for no selected sound.
    card->config().onClose();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(d.selectedPhoneme(), -1);
    EXPECT_FALSE(named(&d, "phoneme-short-card"));
    EXPECT_FALSE(named(&d, "word-coach-sound-card")) << "no sound selected, no sound card";
}

// The header names a take's recording issue, and both score chips explain the score.
TEST(WordCoachDialogHeader, RecordingIssueChipAndScoreTooltips) {
    Host host;
    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& t = *catalogue;
    for (const RecordingQuality q :
         {RecordingQuality::ok, RecordingQuality::clipped, RecordingQuality::tooQuiet}) {
        // 1200 and 500 lie on either side of the 600 at which the header turns narrow. The issue
        // chip must appear in both for a clipped and a too quiet take, and in neither for a good
        // one.
        for (const int width : {1200, 500}) {
            auto w = std::make_shared<WordCoachData>(*word("red", 0));
            w->recordingQuality = q;
            WordCoachDialogInputs in;
            in.data = w;
            WordCoachDialog& d = host.open(in, width, 800);
            auto* chip = named<RecordingIssueChip>(&d, "word-coach-recording-issue");
            EXPECT_EQ(chip != nullptr, q != RecordingQuality::ok)
                << recordingQualityName(q).toStdString() << width;
            if (chip) {
                // The chip's accessible name must be the same words as its visible text, so a
                // screen reader tells of the issue too.
                EXPECT_EQ(chip->accessibleName(), chip->text());
            }
            // The word as the dialog scores it explains its 60.
            ASSERT_TRUE(named(&d, "word-coach-total-score-chip"));
            const QString tip = named(&d, "word-coach-total-score-chip")->toolTip();
            EXPECT_TRUE(tip.contains(QLatin1String("60"))) << tip.toStdString();
            // The header has its own score chip only when it is not narrow. Where both chips exist
            // they must give the same explanation.
            if (width == 1200) {
                ASSERT_TRUE(named(&d, "word-coach-header-score"));
                EXPECT_EQ(named(&d, "word-coach-header-score")->toolTip(), tip);
            }
        }
    }

    // Without a score the tooltip names why; a breakdown explains itself.
    auto unscored = std::make_shared<WordCoachData>(*word("red", 0));
    // With the score gone the reason comes from the word's own alignments, not from those of its
    // phonemes: one unscoreable entry marked "clipped" is enough to name clipping in the tooltip.
    unscored->score.reset();
    PhonemeAlignment clipped;
    clipped.scoreable = false;
    clipped.reason = QStringLiteral("clipped");
    unscored->alignments = {clipped};
    EXPECT_EQ(wordCoachTotalScoreTooltip(t, *unscored), t.scoreChipNoScore(t.scoreReasonClipped()));
    auto explained = std::make_shared<WordCoachData>(*word("red", 0));
    // With a breakdown present the tooltip is the breakdown's own short explanation, even though
    // the word has a plain score of 60 as well.
    explained->scoreBreakdown = WordPronunciationScoreBreakdown{};
    explained->scoreBreakdown->score = 60;
    EXPECT_EQ(wordCoachTotalScoreTooltip(t, *explained),
              QString::fromStdString(explained->scoreBreakdown->conciseExplanation()));
}

TEST(WordCoachDialogViewMenu, WithoutAStoreTogglesWorkForTheOpenDialogAndTheToleranceStaysBalanced) {
    Host host;
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    // An empty history is still a history, so the section and its caption exist and there is
    // something to toggle.
    in.history = std::vector<WordOccurrenceRow>{};
    WordCoachDialog& d = host.open(in, 900, 800);
    EXPECT_TRUE(d.soundsOn());
    QTest::mouseClick(named(&d, "word-coach-view-menu"), Qt::LeftButton);
    ASSERT_TRUE(d.viewMenu());
    // Searched under the menu itself and without asking for visibility, so this only says that the
    // menu has the entry.
    EXPECT_TRUE(d.viewMenu()->findChild<QWidget*>(QStringLiteral("word-coach-pad-toggle")));
    // The history section is settings-backed outside the compact composition: its fallback flips.
    ASSERT_TRUE(named(&d, "word-coach-history-caption"));
    d.toggleHistory();
    QCoreApplication::processEvents();
    EXPECT_FALSE(named(&d, "word-coach-history-caption"));
    EXPECT_EQ(d.tolerance(), FeedbackTolerance::balanced);
    // A second dialog starts from the defaults again: nothing was kept.
    WordCoachDialog& again = host.open(in, 900, 800);
    EXPECT_TRUE(named(&again, "word-coach-history-caption"));
}

TEST(WordCoachDialogRepair, PracticePageSkipPassedMarkAndTheSuppressionReleasedOnce) {
    // The suppression count is shared by the whole process. A count left over from another test
    // would shift the 1 and the 0 expected below.
    ShellNavSuppression::instance().reset();
    Host host;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    auto launch = std::make_shared<WordCoachLaunch>();
    // The recorder is what brings the practice button; the dialog opened without a launch at the
    // end of this test has none.
    launch->repairRecorder = recorder;
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.launch = launch;
    WordCoachDialog& d = host.open(in, 900, 800);
    ASSERT_TRUE(named(&d, "word-coach-practice-cta"));
    QTest::mouseClick(named(&d, "word-coach-practice-cta"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.practicePageShown());
    ASSERT_TRUE(d.repairPanel());
    EXPECT_EQ(ShellNavSuppression::instance().count(), 1);
    d.closePracticePage();
    // The second close finds the page already closed. If it released again, the count would no
    // longer match the one hold that opening took.
    d.closePracticePage();
    EXPECT_EQ(ShellNavSuppression::instance().count(), 0) << "released exactly once";
    d.openPracticePage();
    // The dialog ends with its practice page open, so here the release has to come from its
    // destruction and not from closePracticePage(). The reference d is not used after this.
    host.dialog.reset();
    EXPECT_EQ(ShellNavSuppression::instance().count(), 0) << "the dialog's end releases it";

    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& t = *catalogue;
    // The label depends on the next word: none gives "Close", one with a blank text gives "Skip",
    // and " rose " is trimmed and named.
    EXPECT_EQ(wordCoachSkipLabel(t, {word("red", 0)}, 0), QStringLiteral("Close"));
    EXPECT_EQ(wordCoachSkipLabel(t, {word("red", 0), word("  ", 1)}, 0), QStringLiteral("Skip"));
    EXPECT_EQ(wordCoachSkipLabel(t, {word("red", 0), word(" rose ", 1)}, 0), t.wordCoachNextWord("rose"));

    WordCoachDialogInputs bare;
    bare.data = word("red", 0);
    WordCoachDialog& none = host.open(bare);
    EXPECT_FALSE(named(&none, "word-coach-practice-cta")) << "no recorder, no practice";
}

// With the workbench on the footer offers the drill of the selected sound, or of the word when
// it has no sounds; without it there is no drill button.
TEST(WordCoachDialogFooter, TheDrillButtonDrillsTheSelectedSoundOnlyWithTheWorkbench) {
    Host host;
    QStringList drilled;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->drillSound = [&drilled](QWidget*, const QString& sound) { drilled << sound; };
    WordCoachDialogInputs in;
    in.launch = launch;
    // The first word drills its slipped ɹ. The second has n = 0 and therefore no sound to select,
    // so its text "red" is drilled in its place. Label and drilled value are checked together, so
    // that the button does what it says.
    for (const auto& [data, label, sound] : {std::tuple{word("red", 0), "Drill /ɹ/ ↑", "ɹ"},
                                             std::tuple{word("red", 0, 1, 0), "Drill /red/ ↑", "red"}}) {
        in.data = data;
        WordCoachDialog& d = host.open(in, 900, 800);
        auto* drill = dynamic_cast<TvButton*>(named(&d, "word-coach-drill"));
        ASSERT_TRUE(drill) << label;
        EXPECT_EQ(drill->config().label, QString::fromUtf8(label));
        QTest::mouseClick(drill, Qt::LeftButton);
        QCoreApplication::processEvents();
        // value() returns an empty string when the list is empty, so a click that drills nothing
        // fails the comparison rather than reading past the end.
        EXPECT_EQ(drilled.value(drilled.size() - 1), QString::fromUtf8(sound));
    }
    EXPECT_EQ(drilled.size(), 2);
    WordCoachDialogInputs bare;
    bare.data = word("red", 0);
    // A launch without a drill callback leaves the button out. It is the callback that counts, not
    // the presence of a launch.
    bare.launch = std::make_shared<WordCoachLaunch>();
    WordCoachDialog& none = host.open(bare, 900, 800);
    EXPECT_FALSE(named(&none, "word-coach-drill"));
}

// On its route over a page of the shell the coach sits outside the screen stack: its drill
// closes the coach and starts the drill where the stack takes the drill's screen.
TEST(WordCoachDialogFooter, TheDrillStartsOnTheScreenStackUnderTheCoachsRoute) {
    Host host;
    host.window.resize(1200, 800);
    // The navigator is a child of the window and the page is pushed onto it, so of() can find it
    // from the page by walking up the parents. The coach on its route is outside that stack.
    auto* nav = new ShellNavigator(std::make_shared<ShellEnv>(), &host.window);
    nav->setGeometry(host.window.rect());
    auto* page = new QWidget;
    (void)nav->push(page);
    host.window.show();
    QCoreApplication::processEvents();
    ShellNavigator* reached = nullptr;
    QString drilled;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->drillSound = [&](QWidget* context, const QString& sound) {
        // Records which navigator can be reached from the context the coach passes on. If it
        // passed its own widget, which sits outside the stack, the drill would have no place to
        // put its screen.
        reached = ShellNavigator::of(context);
        drilled = sound;
    };
    // The dialog needs onClose before the route exists, so the closure refers to this pointer,
    // which is filled afterwards. A QPointer turns null when the route is deleted, and the closure
    // checks for that.
    QPointer<ModalRoute> route;
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.launch = launch;
    in.onClose = [&route] {
        if (route) route->close();
    };
    auto* dialog = new WordCoachDialog(std::move(in), page);
    route = ModalRoute::open(page, dialog);
    ASSERT_TRUE(route);
    QCoreApplication::processEvents();
    QTest::mouseClick(named(dialog, "word-coach-drill"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(drilled, QStringLiteral("ɹ"));
    EXPECT_EQ(reached, nav) << "the drill's context reaches the shell's navigator";
    // Both outcomes count: the route may already be deleted, which nulls the pointer, or still be
    // on its way out.
    EXPECT_TRUE(!route || route->isClosing()) << "the coach made way for the drill";
}

TEST(WordCoachDialogRepair, APassedWordStaysPractisedAndMarksNoOtherTakesWordOfTheSameIndex) {
    Host host;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    QTemporaryDir dir;
    // The prepared take has the very sounds that word() expects, "ɹ æ æ", all heard right and
    // scored 98, so it passes. Its WAV lies in the temporary directory, which has to exist for as
    // long as the take is in use.
    recorder->takes.push_back(repair_testing::takeOf(QStringLiteral("ɹ æ æ"), QStringLiteral("ɹ æ æ"), 98,
                                                     repair_testing::takeWav(dir.path(), "pass")));
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->repairRecorder = recorder;
    const auto a3 = word("red", 3, 10);
    const auto b3 = word("blue", 3, 20);
    WordCoachDialogInputs in;
    in.data = b3;
    in.reviewItems = {a3, b3};
    // Practised words are kept by a key made from the word, not by its index. a3 and b3 are both
    // at index 3, so a mark by index alone would show b3 as practised before it was tried.
    in.practicedWords = {wordCoachWordKey(*a3)};
    in.launch = launch;
    WordCoachDialog& d = host.open(in, 900, 800);
    EXPECT_EQ(d.queue().index(), 1) << "opens on the word of its own take";
    EXPECT_FALSE(d.isPracticed(*b3)) << "index 3 of the other take was practised, not this one";
    d.openPracticePage();
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.repairPanel());
    d.repairPanel()->startRecording();
    QCoreApplication::processEvents();
    d.repairPanel()->stopAndScore();
    // Twenty turns give the stop, the scoring and the passed mark time to follow one another. It
    // is a fixed allowance, not a wait for a condition.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(d.isPracticed(*b3));
    // Away to a3 and back to b3: the mark belongs to the dialog and not to the panel, which moving
    // may replace.
    d.goToReviewOffset(-1);
    d.goToReviewOffset(1);
    EXPECT_TRUE(d.isPracticed(*b3)) << "kept when moving away and back";
    // One recording in all, so the mark came from that single take, and moving between the words
    // started no second one.
    EXPECT_EQ(recorder->starts.size(), 1u);
}

TEST(WordCoachDialogAudio, PhonemeSoundsUseTheBaseLanguageAndPlayEveryAssetInOrder) {
    Host host;
    auto player = std::make_shared<AssetPlayer>();
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->makePlayer = [player] { return player; };
    launch->loadSoundBank = [] {
        // The bank files its sounds under "en" and not "en-US", so they are found only if the
        // lookup cuts the language down to its base.
        return QtFuture::makeReadyFuture(
            SoundBank({{QStringLiteral("ɹ"), QStringLiteral("en"), QStringLiteral("default"),
                        QStringLiteral("sounds/r.wav")},
                       {QStringLiteral("æ"), QStringLiteral("en"), QStringLiteral("default"),
                        QStringLiteral("sounds/ae.wav")}}));
    };
    QString cardLanguage;
    launch->openSoundCard = [&cardLanguage](QWidget*, const QString& language, const QString&,
                                            std::function<void()>) {
        cardLanguage = language;
        return doneFuture();
    };
    // A word with an empty language; its second sound is r-coloured.
    auto w = std::const_pointer_cast<WordCoachData>(word("red", 0, 1, 3, QString()));
    // "æɹ" has no entry of its own in the bank. It has to be split into æ and ɹ, which are then
    // played one after the other.
    w->phonemes[1].expected = QStringLiteral("æɹ");
    WordCoachDialogInputs in;
    in.data = w;
    in.launch = launch;
    WordCoachDialog& d = host.open(in);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.hasPhonemeSound(0));
    EXPECT_TRUE(d.hasPhonemeSound(1));
    // The word has three sounds, so index 7 is out of range and must give a plain no.
    EXPECT_FALSE(d.hasPhonemeSound(7));
    EXPECT_FALSE(named(&d, "word-coach-example-voice")) << "no store, no example-voice chip";
    (void)d.playPhonemeSound(0);
    (void)d.playPhonemeSound(1);
    // Sound 0 adds r.wav; sound 1 adds ae.wav and then r.wav. The order within the sequence
    // matters, as the reverse would be a different sound.
    EXPECT_EQ(player->played, (QStringList{"sounds/r.wav", "sounds/ae.wav", "sounds/r.wav"}));
    (void)d.openSoundCard();
    // The word has no language, so the card gets the full fallback tag en-US, while the sound
    // lookup above used only its base.
    EXPECT_EQ(cardLanguage, QStringLiteral("en-US"));

    // Without players a sequence has nothing to play it.
    launch->makePlayer = nullptr;
    WordCoachDialog& silent = host.open(in);
    QCoreApplication::processEvents();
    EXPECT_TRUE(silent.hasPhonemeSound(0));
    EXPECT_FALSE(silent.hasPhonemeSound(1));
}

// The reopened dialog after a sound card records through the launch's recorder, which the
// first dialog's end must leave alone.
TEST(WordCoachDialogAudio, TheDialogReopenedFromTheSoundCardRecordsATake) {
    Host host;
    auto recorder = std::make_shared<FakeTakeRecorder>();
    // Watches the recorder without keeping it alive. Together with the move into the launch below,
    // this leaves the launch as its only owner.
    std::weak_ptr<FakeTakeRecorder> alive = recorder;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->repairRecorder = std::move(recorder);
    std::function<void()> back;
    launch->openSoundCard = [&back](QWidget*, const QString&, const QString&,
                                    std::function<void()> returnTo) {
        back = std::move(returnTo);
        return doneFuture();
    };
    // Declared after host and so destroyed before it, while the window the reopened dialog was
    // built under still exists.
    std::unique_ptr<WordCoachDialog> reopened;
    launch->show = [&reopened](QWidget* context, WordCoachDialogInputs in) {
        reopened = std::make_unique<WordCoachDialog>(std::move(in), context);
        reopened->resize(900, 800);
        reopened->show();
    };
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.reviewItems = {word("red", 0), word("rose", 1)};
    in.launch = launch;
    // Drops the test's own hold on the launch; clearing the inputs further down drops the last
    // one. From then on the launch and its recorder live only through the return callback, which
    // is what the check on alive proves.
    launch.reset();
    host.open(in);
    (void)host.dialog->openSoundCard();
    // The first dialog is gone before the way back is taken, so the callback must not depend on
    // it.
    host.dialog.reset();
    in = {};
    ASSERT_TRUE(back);
    back();
    ASSERT_TRUE(reopened);
    // The whole queue travels through the return, not just the word the sound card was opened
    // from.
    EXPECT_EQ(reopened->queue().entries().size(), 2u);
    ASSERT_FALSE(alive.expired()) << "the recorder outlives the first dialog";
    reopened->openPracticePage();
    test_wait::deliverPendingEvents();  // each step of the page's start has a turn of its own
    ASSERT_TRUE(reopened->repairPanel());
    reopened->repairPanel()->startRecording();
    test_wait::deliverPendingEvents();
    EXPECT_EQ(alive.lock()->starts.size(), 1u);
}

// Over a route the card leaves the barrier around it (and fills a phone's window); the sound card
// opens over the screen under the route, where back opens the coach again.
TEST(WordCoachDialogRoute, TheBarrierShowsAroundTheCardAndTheSoundCardReturnsOverTheScreenUnderIt) {
    // A wide window, where the card leaves room around it, and a phone's, where it fills
    // everything. Each size runs with a host and a route of its own.
    for (const QSize size : {QSize(1600, 900), QSize(390, 844)}) {
        Host host;
        host.window.resize(size);
        auto* screen = new QWidget(&host.window);
        // A plain white screen under the route gives the pixel check below a known colour to start
        // from.
        screen->setAutoFillBackground(true);
        QPalette white = screen->palette();
        white.setColor(QPalette::Window, Qt::white);
        screen->setPalette(white);
        screen->setGeometry(host.window.rect());
        host.window.show();
        QWidget* cardOver = nullptr;
        QWidget* reopenedOver = nullptr;
        std::function<void()> back;
        auto launch = std::make_shared<WordCoachLaunch>();
        launch->openSoundCard = [&](QWidget* context, const QString&, const QString&,
                                    std::function<void()> r) {
            cardOver = context;
            back = std::move(r);
            return doneFuture();
        };
        // Only notes where the coach would reopen and builds nothing, which is all this test needs
        // from the return.
        launch->show = [&reopenedOver](QWidget* context, WordCoachDialogInputs) { reopenedOver = context; };
        QPointer<ModalRoute> route;
        WordCoachDialogInputs in;
        in.data = word("red", 0);
        in.launch = launch;
        in.onClose = [&route] {
            if (route) route->close();
        };
        auto* dialog = new WordCoachDialog(std::move(in), screen);
        route = ModalRoute::open(screen, dialog);
        ASSERT_TRUE(route);
        // Jumps to the end of the fade. A pixel taken halfway would show a barrier that is not yet
        // at full strength.
        route->fade()->setCurrentTime(route->fade()->duration());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->size(), size) << "the dialog is given the whole window";
        const bool compact = size.width() < 840;
        EXPECT_EQ(dialog->composition() == WordCoachComposition::compact, compact);
        const QImage seen = host.window.grab().toImage();
        // A point 4 pixels from the left edge at half height: beside the card in the wide window,
        // on the card itself in the phone's.
        const QColor side = seen.pixelColor(4, size.height() / 2);
        // The barrier leaves 68% of the white: 255 × 0.68 = 173.4, so with the margin of 8 a red
        // value from 166 to 181 passes. On the phone the point lies on the coach's own light
        // surface and must be brighter than 200.
        if (compact)
            EXPECT_GT(side.lightness(), 200) << "a phone's coach fills its window";
        else
            EXPECT_NEAR(side.red(), 255 * 0.68, 8) << "the barrier dims the screen beside the card";

        (void)dialog->openSoundCard();
        QCoreApplication::processEvents();
        // The card gets the screen and not the dialog as its context, since the dialog is closing
        // and the card has to outlast it.
        EXPECT_EQ(cardOver, screen) << size.width();
        EXPECT_TRUE(!route || route->isClosing()) << "the coach closed before the card opened";
        ASSERT_TRUE(back);
        back();
        EXPECT_EQ(reopenedOver, screen);
    }
}

TEST(WordCoachDialogMyWords, AChangeIsConfirmedAndAFailureIsShownAndHandedToTheToggle) {
    Host host;
    std::set<QString> mine;
    bool fail = false;
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.isPersonalTrainingWord = [&mine](const WordCoachData& w) { return mine.count(w.word) > 0; };
    in.onPersonalTrainingWordChanged = [&](const WordCoachData& w, bool on) -> QFuture<void> {
        // The error comes through the returned future and not as a throw from the call. It returns
        // before the set is touched, which is why red is still in it afterwards.
        if (fail) return failedFuture<void>(std::make_exception_ptr(std::runtime_error("locked")));
        if (on)
            mine.insert(w.word);
        else
            mine.erase(w.word);
        return doneFuture();
    };
    WordCoachDialog& d = host.open(in);
    auto* toggle = named<PersonalTrainingToggle>(&d, "word-coach-my-words-toggle");
    ASSERT_TRUE(toggle);
    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.noticeMessage(), QStringLiteral("Added “red” to My words"));
    EXPECT_TRUE(mine.count("red"));
    fail = true;
    // Looked up again after each change, because the earlier pointer may belong to a toggle that
    // has been replaced.
    toggle = named<PersonalTrainingToggle>(&d, "word-coach-my-words-toggle");
    ASSERT_TRUE(toggle);
    // Red is in the set by now, so this click asks for its removal, and that is the request that
    // fails.
    toggle->click();
    // The failure reaches the dialog through a future and needs some turns before its notice is
    // up.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(d.noticeMessage(), QStringLiteral("Couldn’t update My words. Try again."));
    EXPECT_TRUE(mine.count("red")) << "a failed removal keeps the word";
    toggle = named<PersonalTrainingToggle>(&d, "word-coach-my-words-toggle");
    EXPECT_TRUE(toggle->shownEnabled());
}

TEST(WordCoachDialogRepair, ASkipMovesToTheNextWordsFreshPanelAndTheLastWordStays) {
    Host host;
    auto launch = std::make_shared<WordCoachLaunch>();
    launch->repairRecorder = std::make_shared<FakeTakeRecorder>();
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.reviewItems = {word("red", 0), word("rose", 1)};
    // Opens straight on the practice page, so a panel for red exists without a click.
    in.openOnPracticePage = true;
    in.launch = launch;
    WordCoachDialog& d = host.open(in);
    ASSERT_TRUE(d.repairPanel());
    // Kept to tell the two panels apart: a different session id on the next word shows that its
    // panel is new and carries nothing over from red's.
    const QString first = d.repairPanel()->sessionId();
    d.repairPanel()->skip();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.queue().index(), 1);
    // Outcomes are kept by place in the queue, so red's skip stays at 0 after the queue has moved
    // on.
    EXPECT_EQ(d.queue().outcomes()[0], WordRepairQueueOutcome::skipped);
    ASSERT_TRUE(d.practicePageShown()) << "the page stays open on the next word";
    ASSERT_TRUE(d.repairPanel());
    EXPECT_NE(d.repairPanel()->sessionId(), first);
    EXPECT_TRUE(d.repairPanel()->sessionId().endsWith(QStringLiteral("#1#1")));
    // There is no word after rose, so the index stays at 1; the skip must still be recorded for
    // it.
    d.repairPanel()->skip();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.queue().index(), 1) << "a skip on the last word stays there";
    EXPECT_EQ(d.queue().outcomes()[1], WordRepairQueueOutcome::skipped);
}

// With a store the section toggles and the tolerance are the learner's settings, kept across
// words and dialogs, and a rebound chord moves the queue in place of the default one.
TEST(WordCoachDialogSettings, SectionsToleranceAndARebindingFollowTheStore) {
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("p.json"));
    // The log gets a clock that stands at 0, so it does not depend on the time of the run.
    CaptureLog log{[] { return std::int64_t{0}; }};
    ActiveAccount guest;
    std::shared_ptr<SettingsStore> store =
        testing_support::await(SettingsStore::load(prefs, guest, testing_support::noLibrary(), log));
    Host host;
    auto launch = std::make_shared<WordCoachLaunch>();
    // The launch holds a bare pointer, so the store has to outlive each dialog opened with it. It
    // is declared ahead of host for that reason, and the last dialog is closed by hand at the end.
    launch->settings = store.get();
    launch->makePlayer = [] { return std::make_shared<AssetPlayer>(); };
    WordCoachDialogInputs in;
    in.data = word("red", 0);
    in.reviewItems = {word("red", 0), word("rose", 1), word("rain", 2)};
    in.history = std::vector<WordOccurrenceRow>{};
    in.launch = launch;
    WordCoachDialog& d = host.open(in, 900, 800);
    EXPECT_TRUE(named(&d, "word-coach-example-voice")) << "a store and both players name the example voice";
    ASSERT_TRUE(named(&d, "word-coach-history-caption"));
    // With a store the toggle writes the setting rather than a value of this dialog, so it is
    // checked in the store first and then on the next word and in the next dialog.
    d.toggleHistory();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(store->wordCoachHistoryExpanded.value());
    d.goToReviewOffset(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(named(&d, "word-coach-history-caption")) << "the setting keeps its value across words";
    WordCoachDialog& again = host.open(in, 900, 800);
    EXPECT_FALSE(named(&again, "word-coach-history-caption")) << "and across dialogs";

    // Changed in the store while the dialog is open: it has to follow at once, without being
    // reopened or told.
    testing_support::await(store->setFeedbackTolerance(FeedbackTolerance::strict));
    QCoreApplication::processEvents();
    EXPECT_EQ(again.tolerance(), FeedbackTolerance::strict);

    // Moves "next word" from Shift+Right to Shift+Down. The binding is replaced and not added to,
    // so the old chord must leave the index at 0 and the new one take it to 1.
    testing_support::await(store->rebindShortcut(ShortcutAction::reviewWordRight,
                                                 KeyChord{.key = LogicalKey::arrowDown, .shift = true}));
    QCoreApplication::processEvents();
    again.setFocus();
    QTest::keyClick(&again, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(again.queue().index(), 0) << "the default chord was unbound";
    QTest::keyClick(&again, Qt::Key_Down, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(again.queue().index(), 1);
    // Closes the last dialog while the store and the launch it reads from still exist.
    host.dialog.reset();
}

}  // namespace
}  // namespace tarvello::app
