// The ways into the word coach over a real learner database file: what the dialog is handed
// (history, attempts, marks, recorder, queue order, coaching) and the openers of stored records.
// The dialog itself is stood in for by a plain widget that records its inputs.

#include "screens/word_coach/word_coach_entry.hpp"

#include "../../../engine/coaching/tests/take_fixture.hpp"
#include "engine/client/async.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/word_repair/tests/repair_test_support.hpp"

#include <QDateTime>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace tarvello::app::testing {
namespace {

using Ptr = WordCoachDataPtr;

// A word whose phonemes are `slips` (symbol, label, scoreable) after `matches` matched ones.
struct Slip {
    // The expected phoneme; word() also stores it as the alignment's ipa, while the heard side is
    // the fixed placeholder "x".
    QString symbol;
    QString label;  // empty: none
    // False marks a slip that cannot be judged. On its own, such a slip makes a word need review
    // and does not count as a likely issue.
    bool scoreable = true;
};
// Matched phonemes come first and carry no alignment; only the slips get one. The result has no
// score and no heard IPA, so tests that need more copy it and fill the fields in.
Ptr word(const QString& text, const QList<Slip>& slips, int matches = 1,
         std::optional<std::int64_t> take = {}, int index = 0) {
    auto w = std::make_shared<WordCoachData>();
    w->word = text;
    w->expectedIpa = text;
    w->language = QStringLiteral("en-US");
    w->captureId = take;
    w->wordIndex = index;
    for (int i = 0; i < matches; ++i) w->phonemes.push_back({QStringLiteral("a"), QStringLiteral("a")});
    for (const Slip& s : slips) {
        WordCoachPhoneme p{s.symbol, QStringLiteral("x"), PhonemeKind::differ};
        PhonemeAlignment a;
        a.ipa = s.symbol;
        a.scoreable = s.scoreable;
        // An empty label stays unset in the alignment, so a slip without a label is a different
        // input from one labelled with an empty string.
        if (!s.label.isEmpty()) a.label = s.label;
        p.alignment = a;
        w->phonemes.push_back(p);
    }
    return w;
}

// Sets just the two values these queue tests depend on, the phone that words are matched by and
// the priority; everything else keeps its default.
PrioritizedPattern pattern(const std::string& phone, double priority) {
    PrioritizedPattern p;
    p.pattern.phone = phone;
    p.priority = priority;
    return p;
}

// One slip that is scoreable and not marked needs_review is enough for likelyIssue. With slips but
// none of that kind the word needs review, and with no slips it is a target match. In the last
// case θ is unjudged but ð is judged, so the word is a likely issue.
TEST(RepairQueue, LabelsFollowTheSlipsThatCanBeJudged) {
    struct Case {
        const char* name;
        QList<Slip> slips;
        PronunciationLabel label;
    };
    const std::vector<Case> cases = {
        {"every sound matched", {}, PronunciationLabel::targetMatch},
        {"a scoreable slip without a label", {{"θ", ""}}, PronunciationLabel::likelyIssue},
        {"a slip labelled clarity risk", {{"θ", "clarity_risk"}}, PronunciationLabel::likelyIssue},
        {"only an unscoreable slip", {{"θ", "", false}}, PronunciationLabel::needsReview},
        {"only a slip needing review", {{"θ", "needs_review"}}, PronunciationLabel::needsReview},
        {"one judged slip among unjudged ones",
         {{"θ", "needs_review"}, {"ð", ""}},
         PronunciationLabel::likelyIssue},
    };
    for (const Case& c : cases) EXPECT_EQ(wordLabelFor(*word("w", c.slips)), c.label) << c.name;
    // The pattern keys are the expected symbols of the slips in phoneme order. The matched "a" in
    // front contributes none.
    EXPECT_EQ(repairCandidateFor(word("w", {{"θ", ""}, {"ð", ""}})).patternKeys,
              (std::vector<std::string>{"θ", "ð"}));
}

// Patterns are walked from the highest priority down, and each takes its words in the order given.
// A word already placed is not placed again, and words no pattern took follow at the end.
TEST(RepairQueue, WordsFollowThePatternsInPriorityOrderThenTheRest) {
    const Ptr clean = word("clean", {});
    const Ptr think = word("think", {{"θ", ""}});
    const Ptr both = word("this-thing", {{"ð", ""}, {"θ", ""}});
    const Ptr that = word("that", {{"ð", ""}});
    // Slips on θ, the top pattern, yet is left out of every plan because its label is needsReview:
    // showing a ranked sound does not bring such a word back.
    const Ptr unsure = word("unsure", {{"θ", "needs_review"}});
    const Ptr other = word("other", {{"r", ""}});
    // No word here slips on ʃ, so the lowest pattern stays without words and must not disturb the
    // order.
    const PrioritizationResult ranked{{pattern("θ", 2), pattern("ð", 1), pattern("ʃ", 0.5)}};
    struct Case {
        const char* name;
        QList<Ptr> items;
        PrioritizationResult prioritization;
        QList<Ptr> order;
        bool unprioritized;
    };
    // Traced for the second case: θ takes "this-thing" and then "think", as they stand in the
    // input. ð finds "this-thing" already placed and takes "that". "other" slips on r, which is
    // not ranked, and comes last. The unprioritized flag is true whenever no pattern placed a
    // word, even if patterns were given.
    const std::vector<Case> cases = {
        {"no patterns: the given order without the words needing review",
         {other, unsure, think, clean},
         {},
         {other, think, clean},
         true},
        {"a word showing two patterns is placed once, under the higher",
         {that, both, other, think},
         ranked,
         {both, think, that, other},
         false},
        {"unmatched words follow in their given order",
         {clean, other, think},
         ranked,
         {think, clean, other},
         false},
        {"no word matches a pattern", {clean, other}, ranked, {clean, other}, true},
        {"only words needing review", {unsure}, ranked, {}, true},
    };
    for (const Case& c : cases) {
        const auto plan = assembleWordCoachQueue(c.prioritization, c.items);
        EXPECT_EQ(plan.orderedPayloads(), c.order) << c.name;
        EXPECT_EQ(plan.unprioritized, c.unprioritized) << c.name;
    }
    // The plan also tells, for each placed word, which pattern placed it; the dialog's coaching
    // depends on that.
    const auto plan = assembleWordCoachQueue(ranked, {that, both, other, think});
    const auto contexts = plan.contextByPayload();
    EXPECT_EQ(contexts.at(both).patternId, "θ");
    // Two words were placed under θ, "this-thing" and "think".
    EXPECT_EQ(contexts.at(both).wordCount, 2);
    // Ranks count from zero: θ is 0 and ð is 1.
    EXPECT_EQ(contexts.at(that).patternRank, 1);
    // A word that follows without a pattern has no context entry, so callers must look it up
    // before using it.
    EXPECT_FALSE(contexts.count(other));
    EXPECT_EQ(plan.prioritizedByPayload().at(think).pattern.phone, "θ");
    // Keyed by the very word: a copy of it finds nothing.
    EXPECT_FALSE(plan.prioritizedByPayload().count(std::make_shared<WordCoachData>(*think)));
}

TEST(WordCoachEntry, CompositionRecorderAndSentenceRules) {
    // The compact composition ends just below 840. NaN has to give the standard one, which a plain
    // "width < 840" comparison does, since a comparison with NaN is false.
    const std::vector<std::pair<double, bool>> widths = {{320, true},
                                                         {599.9, true},
                                                         {600, true},
                                                         {839.9, true},
                                                         {840, false},
                                                         {1600, false},
                                                         {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& [width, compact] : widths)
        EXPECT_EQ(usesWordCoachCompactComposition(width), compact) << width;

    const Ptr flagged = word("think", {{"θ", ""}});
    const Ptr clean = word("clean", {});
    // A copy, so that the mark set on the next line does not also turn `clean` into a proposed
    // word; both are used side by side below.
    auto proposed = std::make_shared<WordCoachData>(*clean);
    proposed->isProposedWord = true;
    struct Case {
        const char* name;
        Ptr data;
        QList<Ptr> queue;
        bool recorder;
    };
    // A recorder is needed when the opened word is flagged or proposed, or when another word in
    // the queue is flagged. The third case matters because the dialog walks the queue: it opens on
    // a clean word but reaches "think" later.
    const std::vector<Case> cases = {
        {"a flagged word", flagged, {}, true},
        {"a proposed word", proposed, {}, true},
        {"a clean word in a queue with a flagged word", clean, {clean, flagged}, true},
        {"a clean word in a clean queue", clean, {clean, clean}, false},
        {"a clean word alone", clean, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wordCoachNeedsRepairRecorder(*c.data, c.queue), c.recorder) << c.name;

    // The surrounding blanks must be gone from both text and title, and the id is taken from the
    // trimmed sentence. Otherwise the same sentence with different spacing would count as another
    // script.
    const std::optional<Script> script = coachSentenceScript(QStringLiteral("  I think so.  "));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->text, QStringLiteral("I think so."));
    EXPECT_EQ(script->title, QStringLiteral("I think so."));
    EXPECT_TRUE(script->id.startsWith(QStringLiteral("coach-sentence-")));
    // Equal trimmed sentences give equal ids; other sentences other ids.
    EXPECT_EQ(coachSentenceScript(QStringLiteral("I think so."))->id, script->id);
    EXPECT_NE(coachSentenceScript(QStringLiteral("I think not."))->id, script->id);
    // FNV-1a of the UTF-8 bytes: stable across runs and machines.
    EXPECT_EQ(coachSentenceScript(QStringLiteral("a"))->id,
              QStringLiteral("coach-sentence-12638187200555641996"));
    // A sentence of nothing but whitespace gives no script at all, so callers must check the
    // optional before they use it.
    EXPECT_FALSE(coachSentenceScript(QStringLiteral(" \t ")));
}

// The entry's environment over the fixture's database: the dialog, the recorder, the capture
// screen and the take detail are recorded, never shown.
class WordCoachEntryTest : public LibraryTest {
  protected:
    // Replaces the process-wide environment for one test. The old value is copied before the
    // reset, as wordCoachEntryEnv() returns a reference to the live object.
    void SetUp() override {
        LibraryTest::SetUp();
        saved_ = wordCoachEntryEnv();
        WordCoachEntryEnv& env = wordCoachEntryEnv();
        // Starting from an empty environment means a hook that a test needs must be set here; none
        // is carried over from the application or from an earlier test.
        env = {};
        env.openLibrary = opener();
        env.makeRecorder = [this](const QString& locale) -> std::shared_ptr<WordRepairTakeRecorder> {
            // Each request for a recorder is noted with its locale, so a test can see both that
            // one was made and that it was made just once.
            recorderLocales.append(locale);
            return std::make_shared<FakeTakeRecorder>();
        };
        // Stands in for showing the dialog. The inputs are kept for the test to inspect, and the
        // launch receives a bare widget owned by its context. It stays open until close() or
        // TearDown deletes it.
        env.show = [this](QWidget* context, WordCoachDialogInputs in) {
            shown.push_back(std::move(in));
            dialog = new QWidget(context);
            return dialog.data();
        };
        env.practiseScript = [this](QWidget*, const Script& s) { practised.append(s.text); };
        env.log = &log;
    }
    void TearDown() override {
        // Deleting a null QPointer does nothing, so tests that have already closed their dialog
        // pass through here unharmed.
        delete dialog;
        // The hooks capture this fixture and the log pointer refers to one of its members, so they
        // must be out of the environment before the fixture is destroyed.
        wordCoachEntryEnv() = saved_;
        LibraryTest::TearDown();
    }
    // Opens an error library over the fixture's database, so a launch reads what the test stored
    // through library_. The closure captures `db` and not the fixture, and it can be called
    // repeatedly. Its services give no stamp and no phonemes, which keeps the tests free of an
    // engine.
    ErrorLibraryHandleOpener opener() {
        auto db = db_;
        return [db] {
            NotationServices services;
            services.currentStamp = [](const std::string&) { return std::optional<std::string>(); };
            services.phonemize = [](const std::string&, const std::string&) {
                return QtFuture::makeReadyFuture(std::vector<std::string>{});
            };
            return ErrorLibrary::openOn(db, services);
        };
    }
    // Waits until the launch shows its dialog or ends without one.
    template <typename T>
    void settle(QFuture<T> f) {
        // Replies arrive through the event loop, so it has to be pumped while waiting. After 20
        // seconds the wait simply ends, and the caller's check on shown.size() reports the
        // failure. A dialog still open from an earlier launch would end the wait at once, so
        // close() must come before the next launch.
        QElapsedTimer t;
        t.start();
        while (!f.isFinished() && !dialog && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Closes the shown dialog and waits for the launch to end.
    template <typename T>
    T close(QFuture<T> f) {
        // The launch's future completes once its dialog is gone, so awaiting before the delete
        // would not return. The QPointer is null afterwards, ready for the next settle().
        delete dialog;
        return await(f);
    }
    static QDateTime hoursAgo(int h) { return QDateTime::currentDateTimeUtc().addSecs(-3600 * h); }
    // A free-speech take saying `words` with θ slipped in "think", its word rows stored.
    Capture storeTake(const std::vector<std::string>& words, QDateTime at,
                      const std::string& title = "Take") {
        // Builds the analysis JSON by hand: one entry for each word, and a phoneme alignment for
        // "think" alone. For {"I", "think", "so"} that is three words and one alignment with
        // word_index 1, θ, likely_issue and score 30.
        nlohmann::json ws = nlohmann::json::array(), phones = nlohmann::json::array();
        for (std::size_t i = 0; i < words.size(); ++i) {
            const bool think = words[i] == "think";
            ws.push_back({{"text", words[i]},
                          {"expected_ipa", think ? "θɪŋk" : words[i]},
                          {"actual_ipa", think ? "sɪŋk" : words[i]}});
            if (think)
                phones.push_back(
                    {{"word_index", int(i)}, {"ipa", "θ"}, {"label", "likely_issue"}, {"score_0_100", 30}});
        }
        Capture c = take(0, at.toMSecsSinceEpoch(),
                         nlohmann::json{{"words", ws}, {"phoneme_alignments", phones}}.dump());
        c.title = title;
        const Capture stored = store(c);
        // The history is read from the occurrence rows, so they have to be stored before a test
        // launches the coach.
        await(library_->addWordOccurrencesForCapture(stored));
        return stored;
    }
    // A passed repair attempt for `token`. Without `source` it belongs to no take; with it, it
    // counts as practice of word 0 of that capture. Workspace, language and expected IPA must
    // agree with languages() and thinkOf(), or the launch would not find it.
    WordRepairAttempt attempt(const std::string& token, std::optional<std::int64_t> source = {}) {
        WordRepairAttempt a;
        a.sessionId = "wc-test";
        a.workspaceId = "ru-en";
        a.l2Code = "en-US";
        a.token = token;
        a.expectedIpa = "θɪŋk";
        a.analyzedActualIpa = "θɪŋk";
        a.score = 92;
        a.status = WordRepairStatus::passed;
        a.sourceCaptureId = source;
        a.sourceWordIndex = 0;
        a.createdAt = QDateTime::currentDateTimeUtc();
        return await(library_->addRepairAttempt(a));
    }
    // The last value, "ru-en", is the workspace that attempt() and the personal-training mark are
    // stored under too.
    static WordCoachLanguages languages() {
        return {QStringLiteral("ru"), QStringLiteral("en-US"), QStringLiteral("en-US"),
                QStringLiteral("ru-en")};
    }
    // The stored word "think" of a take, its θ slipped.
    static Ptr thinkOf(std::int64_t take) {
        // Copied from word() so that the expected IPA can be changed: word() fills it with the
        // spelling "think", while the stored rows hold θɪŋk.
        auto w = std::make_shared<WordCoachData>(
            *word(QStringLiteral("think"), {{"θ", "likely_issue"}}, 1, take, 0));
        w->expectedIpa = QStringLiteral("θɪŋk");
        return w;
    }

    WordCoachEntryEnv saved_;
    // The clock is fixed at zero, so log entries do not depend on the time of the run.
    CaptureLog log{[] { return std::int64_t{0}; }};
    QWidget view;
    // Goes null by itself when the widget is deleted, including when its parent deletes it.
    // settle() relies on that to tell whether a dialog is open.
    QPointer<QWidget> dialog;
    // The inputs of every dialog since the last clear(). Tests that launch repeatedly clear it
    // first, so that shown[0] is the latest launch.
    std::vector<WordCoachDialogInputs> shown;
    QStringList recorderLocales, practised;
};

// A year's learner: sixty earlier takes of the word, its own take, repair attempts, a
// personal-training mark and the θ pattern the takes show.
TEST_F(WordCoachEntryTest, AFlaggedWordOpensWithItsHistoryMarksRecorderAndCoaching) {
    // Takes from 10 to 69 hours ago, more than the history holds, so the limit is tested as well.
    for (int i = 0; i < 60; ++i) storeTake({"I", "think", "so"}, hoursAgo(10 + i));
    // The blanks around the title are there to show that the launch trims it.
    const Capture own = storeTake({"think", "again"}, hoursAgo(1), "  Morning talk  ");
    // Three attempts without a source and one tied to the opened take: all four belong to the
    // word's attempts, but only the last can mark a word of a take as practised.
    for (int i = 0; i < 3; ++i) (void)attempt("think");
    (void)attempt("think", own.id);
    await(library_->setPersonalTrainingWord(true, "θɪŋk", "en-US", "think", "ru-en"));

    const Ptr data = thinkOf(*own.id);
    const QFuture<void> f =
        showWordCoachWithHistory(&view, data, languages(), {.openedFromCaptureId = own.id});
    settle(f);
    ASSERT_EQ(shown.size(), 1u);
    const WordCoachDialogInputs& in = shown[0];
    EXPECT_EQ(in.data, data);
    ASSERT_TRUE(in.history);
    // Sixty earlier takes say the word, but the history stops at 50 rows.
    EXPECT_EQ(in.history->size(), 50u);
    // The take that is being coached must not appear in its own history.
    for (const WordOccurrenceRow& row : *in.history) EXPECT_NE(row.captureId, *own.id);
    ASSERT_TRUE(in.historyAttempts);
    EXPECT_EQ(in.historyAttempts->size(), 4u);
    // The key is the capture id with the word index; the index 0 comes from attempt().
    EXPECT_TRUE(in.practicedWords.count({own.id, 0}));
    EXPECT_TRUE(in.isPersonalTrainingWord(*data));
    // The mark belongs to one word, so "so" must not pick it up.
    EXPECT_FALSE(in.isPersonalTrainingWord(*word(QStringLiteral("so"), {})));
    const WordCoachLaunch& launch = *in.launch;
    EXPECT_TRUE(launch.repairRecorder);
    // One entry means a single recorder for the launch, made for the language being learnt.
    EXPECT_EQ(recorderLocales, QStringList{QStringLiteral("en-US")});
    EXPECT_TRUE(launch.onSaveRepairAttempt && launch.onLoadRepairAttempts);
    EXPECT_EQ(launch.openedFromCaptureId, own.id);
    EXPECT_EQ(launch.sourceRecordingTitleAt(*data), QStringLiteral("Morning talk"));
    EXPECT_EQ(launch.sourceRecordingDateAt(*data), own.startedAt);
    // The θ pattern placed the word: its coaching is the templated one of that sound.
    ASSERT_TRUE(launch.coachingContentAt);
    EXPECT_TRUE(launch.coachingContentAt(*data, QStringLiteral("de")));
    EXPECT_FALSE(launch.coachingUpgradeAt);
    // A reload after a repair, and the history of another word of a queue, read the same rows.
    EXPECT_EQ(await(launch.onReloadHistoryAttempts(*data)).size(), 4u);
    EXPECT_EQ(await(launch.loadHistoryForWord(*data)).occurrences.size(), 50u);
    // The coaching card's sentence is practised on the capture screen, trimmed.
    launch.onPracticeSentence(QStringLiteral("  Think twice.  "));
    EXPECT_EQ(practised, QStringList{QStringLiteral("Think twice.")});
    // A mark changed from the dialog is stored and seen by the same dialog at once.
    await(in.onPersonalTrainingWordChanged(*data, false));
    EXPECT_FALSE(in.isPersonalTrainingWord(*data));
    close(f);
}

// A take practised in the coach is stored under the workspace its history reads: right after the
// take the word's History lists it, and so does the coach opened on the word again.
TEST_F(WordCoachEntryTest, APracticeTakeIsInTheWordsHistoryThenAndWhenTheCoachOpensAgain) {
    const Capture own = storeTake({"think", "again"}, hoursAgo(1));
    const Ptr data = thinkOf(*own.id);
    const QFuture<void> first = showWordCoachWithHistory(&view, data, languages(), {});
    settle(first);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].historyAttempts);
    // Present but empty: the attempts were read and there were none, so the single attempt found
    // later must be the new take.
    EXPECT_TRUE(shown[0].historyAttempts->empty());
    // The launch exposes only the recorder interface; the cast gets back the fake made in SetUp,
    // so that a take can be queued on it.
    auto* recorder = dynamic_cast<FakeTakeRecorder*>(shown[0].launch->repairRecorder.get());
    ASSERT_TRUE(recorder);
    // Holds the take's WAV file, so it must live until the panel has scored and stored the take.
    QTemporaryDir dir;
    recorder->takes.push_back(repair_testing::takeOf(QStringLiteral("θ ɪ ŋ k"), QStringLiteral("θ ɪ ŋ k"), 96,
                                                     repair_testing::takeWav(dir.path(), "think")));

    // The real dialog on what the launch handed over.
    QWidget window;
    // Texts and theme are installed on the window before the dialog is created as its child, so
    // the dialog finds both from its construction on.
    new LocalizationScope(&window, AppLocale::fromTag(u"en"));
    tokens::TvThemeScope::install(&window, tokens::tvTheme());
    window.resize(900, 800);
    auto* coach = new WordCoachDialog(shown[0], &window);
    coach->resize(900, 800);
    window.show();
    coach->openPracticePage();
    QCoreApplication::processEvents();
    ASSERT_TRUE(coach->repairPanel());
    coach->repairPanel()->startRecording();
    // Lets the start of the recording be handled before it is stopped; the same is done after the
    // practice page opens, so that the repair panel exists.
    QCoreApplication::processEvents();
    coach->repairPanel()->stopAndScore();
    QElapsedTimer t;
    t.start();
    // Scoring and saving finish through the event loop. The attempt shows up in the dialog's list
    // only after that, with the same 20-second limit as settle().
    while (coach->historyAttempts().empty() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(coach->historyAttempts().size(), 1u) << "listed in History right after the take";
    // The workspace is what the second launch filters on; an attempt stored without it would be
    // listed now and missing after reopening.
    EXPECT_EQ(coach->historyAttempts()[0].workspaceId, std::optional<std::string>("ru-en"));
    delete coach;
    close(first);

    // Cleared so that the size check and shown[0] refer to the second launch, which has to read
    // the attempt from the database.
    shown.clear();
    const QFuture<void> again = showWordCoachWithHistory(&view, data, languages(), {});
    settle(again);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0].historyAttempts);
    EXPECT_EQ(shown[0].historyAttempts->size(), 1u) << "and when the coach opens on the word again";
    close(again);
}

// The three ways an opener can fail are a failed future, an exception thrown during the call and a
// null handle. In each one the dialog still opens, with empty lists in place of the data.
TEST_F(WordCoachEntryTest, ABrokenDatabaseStillOpensTheDialogWithTheFallbacks) {
    struct Case {
        const char* name;
        ErrorLibraryHandleOpener open;
    };
    const std::vector<Case> cases = {
        {"the handle does not open",
         [] {
             return failedFuture<std::shared_ptr<ErrorLibrary>>(
                 std::make_exception_ptr(std::runtime_error("locked")));
         }},
        {"the opener throws",
         []() -> QFuture<std::shared_ptr<ErrorLibrary>> { throw std::runtime_error("busy"); }},
        {"no handle", [] { return QtFuture::makeReadyFuture(std::shared_ptr<ErrorLibrary>()); }},
    };
    for (const Case& c : cases) {
        shown.clear();
        // The opener in the options takes precedence over the working one in the environment;
        // without that, these cases would read the real database.
        const QFuture<void> f =
            showWordCoachWithHistory(&view, thinkOf(7), languages(), {.openLibrary = c.open});
        settle(f);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        // The optional itself must hold a value: an empty list means no history.
        EXPECT_TRUE(shown[0].history->empty()) << c.name;
        EXPECT_TRUE(shown[0].historyAttempts->empty()) << c.name;
        EXPECT_TRUE(shown[0].practicedWords.empty()) << c.name;
        // The recorder does not depend on the database, so a flagged word can still be practised.
        EXPECT_TRUE(shown[0].launch->repairRecorder) << c.name;
        // An empty prioritisation after the failure: no coaching.
        EXPECT_FALSE(shown[0].launch->coachingContentAt) << c.name;
        // The failure is absorbed by the launch; its future must end normally when the dialog
        // closes.
        EXPECT_NO_THROW(close(f)) << c.name;
    }
}

TEST_F(WordCoachEntryTest, TheLaunchHandsOnTheQueueRecorderAndCoachingItDecided) {
    // Stores the θ pattern that the coaching in these cases is built on. No take slips on r or ʃ,
    // so those words match no pattern.
    storeTake({"I", "think", "so"}, hoursAgo(3));
    const Ptr think = thinkOf(1);
    const Ptr clean = word(QStringLiteral("so"), {}, 2, 1, 2);
    const Ptr other = word(QStringLiteral("red"), {{"r", ""}}, 1, 1, 3);
    const Ptr unsure = word(QStringLiteral("sure"), {{"ʃ", "needs_review"}}, 1, 1, 4);
    struct Case {
        const char* name;
        Ptr data;
        WordCoachHistoryOptions options;
        QList<Ptr> queue;  // what the dialog walks
        bool recorder;
        bool coaching;
    };
    // In the prioritised case {other, unsure, clean, think} becomes {think, other, clean}: think
    // matches θ and goes first, the rest keep their order and unsure is dropped. Without think no
    // pattern matches, and the caller's list is passed on whole, unsure included.
    const std::vector<Case> cases = {
        // A queue would leave the word needing review out; its flag still asks for a recorder.
        {"one review item is not a queue and reaches the dialog unchanged",
         clean,
         {.reviewItems = {unsure}},
         {unsure},
         true,
         false},
        {"compact gives no recorder even for a flagged word", think, {.compact = true}, {}, false, true},
        {"a clean word in a clean queue",
         clean,
         {.reviewItems = {clean, clean}},
         {clean, clean},
         false,
         false},
        {"a prioritised queue in plan order without the words the plan left out",
         clean,
         {.reviewItems = {other, unsure, clean, think}},
         {think, other, clean},
         true,
         true},
        {"an unprioritised queue keeps the caller's order",
         clean,
         {.reviewItems = {other, unsure, clean}},
         {other, unsure, clean},
         true,
         false},
    };
    for (const Case& c : cases) {
        shown.clear();
        const QFuture<void> f = showWordCoachWithHistory(&view, c.data, languages(), c.options);
        settle(f);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        const WordCoachLaunch& launch = *shown[0].launch;
        EXPECT_EQ(shown[0].reviewItems, c.queue) << c.name;
        // The recorder and its save and load callbacks come together or not at all, so the dialog
        // never has a way to save without a way to record. Coaching and the queue's pattern are
        // paired in the same way.
        EXPECT_EQ(bool(launch.repairRecorder), c.recorder) << c.name;
        EXPECT_EQ(bool(launch.onSaveRepairAttempt), c.recorder) << c.name;
        EXPECT_EQ(bool(launch.onLoadRepairAttempts), c.recorder) << c.name;
        EXPECT_EQ(bool(launch.coachingContentAt), c.coaching) << c.name;
        EXPECT_EQ(bool(launch.queuePatternAt), c.coaching) << c.name;
        close(f);
    }
}

TEST_F(WordCoachEntryTest, ALaunchWhoseViewWentAwayOpensNothing) {
    // The view goes as the launch asks for its first read, so however quickly the database
    // answers (a reply already there is handled at once), every later step finds it gone.
    auto* gone = new QWidget;
    // Built beforehand, because the lambda below still has to return a working answer after it has
    // deleted the view.
    const ErrorLibraryHandleOpener open = opener();
    WordCoachHistoryOptions options;
    // `gone` is captured by reference so the test can see the deletion; the launch was handed its
    // own copy of the pointer and has to notice by itself that the widget is dead.
    options.openLibrary = [&gone, open] {
        delete gone;
        gone = nullptr;
        return open();
    };
    const QFuture<void> f = showWordCoachWithHistory(gone, thinkOf(1), languages(), options);
    // A null pointer here proves the opener ran during the call itself, so the view was gone
    // before any reply could be handled.
    EXPECT_EQ(gone, nullptr) << "the launch read nothing before it returned";
    // The launch must still finish; one that waited for a dialog would hang here.
    await(f);
    EXPECT_TRUE(shown.empty());
}

TEST_F(WordCoachEntryTest, ScriptPracticeOpensOnTheTrimmedSentenceAndBlankOpensNothing) {
    launchScriptPractice(&view, *coachSentenceScript(QStringLiteral("  I think so. ")));
    // The text alone decides: this script has an id and a title, but a blank text opens nothing.
    launchScriptPractice(&view, Script(QStringLiteral("blank"), QStringLiteral("   "), QStringLiteral("t")));
    EXPECT_EQ(practised, QStringList{QStringLiteral("I think so.")});
}

TEST_F(WordCoachEntryTest, OpenersFromStoredRecords) {
    const Capture takeOf = storeTake({"I", "think", "so"}, hoursAgo(2));
    const Capture older = storeTake({"think"}, hoursAgo(30));
    // A word index outside the take: one diagnostic event, no dialog.
    await(openWordCoachForCapture(&view, takeOf, true, 9));
    EXPECT_TRUE(shown.empty());
    int events = 0;
    // The comparison adds 1 for each matching entry, so a repeated event would be noticed as well.
    for (const CaptureLogEntry& e : log.snapshot())
        events += e.event == QStringLiteral("word-coach.open.no-data");
    EXPECT_EQ(events, 1);

    // A word of the take: the take's own word with its queue, opened from that take.
    auto f = openWordCoachForCapture(&view, takeOf, true, 1);
    settle(f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data->word, QStringLiteral("think"));
    EXPECT_EQ(shown[0].launch->openedFromCaptureId, takeOf.id);
    // The older take may appear in the history, but the opened one may not.
    for (const WordOccurrenceRow& row : *shown[0].history) EXPECT_NE(row.captureId, *takeOf.id);
    close(f);

    // The heard words, or the script the take read.
    Capture read = take(0, hoursAgo(1).toMSecsSinceEpoch(),
                        nlohmann::json{{"expected_text", "I think so."},
                                       {"words",
                                        {{{"text", "I"}, {"expected_ipa", "aɪ"}, {"actual_ipa", "aɪ"}},
                                         {{"text", "thing"}, {"expected_ipa", "θɪŋ"}, {"actual_ipa", "θɪŋ"}},
                                         {{"text", "so"}, {"expected_ipa", "soʊ"}, {"actual_ipa", "soʊ"}}}}}
                            .dump(),
                        CaptureMode::scriptReading);
    // The stored copy replaces the local one, since the opener needs the id that storing assigns.
    read = store(read);
    // Word 1 was heard as "thing" where the script has "think", so the same index must give a
    // different word depending on the flag.
    for (const auto& [showHeard, expected] :
         std::vector<std::pair<bool, QString>>{{true, "thing"}, {false, "think"}}) {
        shown.clear();
        auto r = openWordCoachForCapture(&view, read, showHeard, 1);
        settle(r);
        ASSERT_EQ(shown.size(), 1u) << showHeard;
        EXPECT_EQ(shown[0].data->word.toLower(), expected) << showHeard;
        close(r);
    }

    // The newest occurrence of an aggregate whose expected IPA matches nothing: any pronunciation.
    WordAggregate aggregate;
    // The token matches stored rows but the IPA does not, which forces the fallback to any
    // pronunciation of "think".
    aggregate.token = "think";
    aggregate.expectedIpa = "nothing-like-it";
    const auto latest = await(
        latestOccurrenceForAggregate(aggregate, QStringLiteral("en-US"), opener(), QStringLiteral("ru-en")));
    ASSERT_TRUE(latest);
    // Both takes say "think"; the one from 2 hours ago wins over the one from 30 hours ago, and
    // there the word stands at index 1.
    EXPECT_EQ(latest->captureId, *takeOf.id);
    EXPECT_EQ(latest->wordIndex, 1);
    // A null handle means no occurrence is found; it must not throw.
    EXPECT_FALSE(await(latestOccurrenceForAggregate(
        aggregate, QStringLiteral("en-US"),
        [] { return QtFuture::makeReadyFuture(std::shared_ptr<ErrorLibrary>()); }, QStringLiteral("ru-en"))));

    // An aggregate whose take no longer gives its word opens as the proposed word.
    await(library_->updateCaptureAnalysis(*older.id, std::nullopt, std::nullopt, "{}"));
    await(library_->updateCaptureAnalysis(*takeOf.id, std::nullopt, std::nullopt, "{}"));
    shown.clear();
    aggregate.expectedIpa = "θɪŋk";
    auto g = openWordPracticeForAggregate(&view, aggregate, QString(), QStringLiteral("en-US"),
                                          QStringLiteral("ru-en"), opener());
    settle(g);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].data->isProposedWord);
    // With no take to read from, the IPA comes from the aggregate, which is why it was set to a
    // real one above.
    EXPECT_EQ(shown[0].data->expectedIpa, QStringLiteral("θɪŋk"));
    close(g);

    // A drill word never said: a proposed word without phoneme rows.
    shown.clear();
    auto h = openCoachWordCard(&view, QStringLiteral("ru"), QStringLiteral("en-US"), opener(),
                               QStringLiteral("  thistle "), QStringLiteral("ru-en"));
    settle(h);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data->word, QStringLiteral("thistle"));
    EXPECT_TRUE(shown[0].data->isProposedWord);
    EXPECT_TRUE(shown[0].data->phonemes.isEmpty());
    close(h);
}

TEST_F(WordCoachEntryTest, APatternQueueOpensOnAReadableExampleTakeElseAnswersFalse) {
    // Neither 404 nor 405 is a stored capture, so the pattern has no take left to open.
    PronunciationPattern deleted;
    deleted.phone = "θ";
    deleted.captureIds = {404, 405};
    EXPECT_FALSE(await(openPatternRepairQueue(&view, QStringLiteral("ru"), QStringLiteral("en-US"), deleted,
                                              QStringLiteral("ru-en"))));
    EXPECT_TRUE(shown.empty());

    const Capture example = storeTake({"so", "think"}, hoursAgo(1));
    PronunciationPattern found = deleted;
    // The unreadable id comes first on purpose: the opener must skip it and try the next one.
    found.captureIds = {404, *example.id};
    auto f = openPatternRepairQueue(&view, QStringLiteral("ru"), QStringLiteral("en-US"), found,
                                    QStringLiteral("ru-en"));
    settle(f);
    ASSERT_EQ(shown.size(), 1u);
    // "so" is the first word of the take, but the queue has to open on the word that shows the
    // pattern.
    EXPECT_EQ(shown[0].data->word, QStringLiteral("think"));
    // The answer arrives only when the dialog is closed, and close() passes it on.
    EXPECT_TRUE(close(f));
}

}  // namespace
}  // namespace tarvello::app::testing
