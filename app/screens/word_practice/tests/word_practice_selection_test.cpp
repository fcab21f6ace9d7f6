// Choosing the words of a session: the pasted-word parser, the common window, the selection rules
// of each mode, and the entry that asks for a plan and opens the session, over stand-ins.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <set>

#include "engine/client/async.hpp"
#include "screens/word_practice/word_practice_plan_dialog.hpp"
#include "screens/word_practice/word_practice_selection.hpp"

namespace tarvello::app {
namespace {

template <class T>
T waitFor(QFuture<T> f) {
    QElapsedTimer t;
    t.start();
    while (!f.isFinished() && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(f.isFinished());
    return f.result();
}

WordAggregate word(const char* token, const char* ipa = "", std::int64_t count = 1) {
    WordAggregate w;
    w.token = token;
    w.expectedIpa = ipa;
    w.count = count;
    w.lastSeen = QDateTime::currentDateTimeUtc();
    return w;
}

QList<WordAggregate> words(std::initializer_list<const char*> tokens) {
    QList<WordAggregate> out;
    for (const char* t : tokens) out << word(t);
    return out;
}

QStringList tokensOf(const QList<WordAggregate>& list) {
    QStringList out;
    for (const WordAggregate& w : list) out << QString::fromStdString(w.token);
    return out;
}

// A word made of letters only, different for every n.
QString letterWord(int n) {
    QString w = QStringLiteral("w");
    do {
        w += QChar(u'a' + n % 26);
        n /= 26;
    } while (n > 0);
    return w;
}

const QList<WordAggregate> kLearner = words(
    {"thought", "weather", "rural", "squirrel", "world", "think", "three", "bread", "orange", "clothes"});
const QList<WordAggregate> kCommon = words({"river", "garden", "mirror", "yellow", "window"});

struct ParseCase {
    const char* name;
    QString text;
    QStringList words;
    int letterRuns, digitRuns;
    bool punctuation;
};

class PastedWords : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PastedWords, ParseIntoUniqueLetterRuns) {
    const ParseCase& c = GetParam();
    const CustomPracticeWordsParseResult r = parseCustomPracticeWords(c.text);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(r.tokenCount, c.letterRuns);
    EXPECT_EQ(r.numericChunkCount, c.digitRuns);
    EXPECT_EQ(r.hadPunctuation, c.punctuation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PastedWords,
    ::testing::Values(
        ParseCase{"empty", QString(), {}, 0, 0, false},
        ParseCase{"apostropheAndHyphenSplit",
                  QStringLiteral("don't well-known"),
                  {"don", "t", "well", "known"},
                  4,
                  0,
                  true},
        ParseCase{"casesFoldToTheFirstSpelling",
                  QStringLiteral("Bonjour, bonjour,BONJOUR"),
                  {"Bonjour"},
                  3,
                  0,
                  true},
        ParseCase{"twiceWithACommaAndANumber", QStringLiteral("word, word 42"), {"word"}, 2, 1, true},
        ParseCase{"linesAndSpacesOnly",
                  QStringLiteral("rouge\n vert\tbleu"),
                  {"rouge", "vert", "bleu"},
                  3,
                  0,
                  false},
        // A combining accent is composed first, so the word is not cut at the mark.
        ParseCase{"decomposedAccentStaysOneWord",
                  QStringLiteral("cafe\u0301 cafe"),
                  {QStringLiteral("caf\u00e9"), "cafe"},
                  2,
                  0,
                  false},
        ParseCase{"digitsBetweenLetters", QStringLiteral("abc123def 7"), {"abc", "def"}, 2, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PastedWords, AHundredDifferentWordsAreAcceptedAndOneMoreIsTooMany) {
    QStringList typed;
    for (int i = 0; i < 101; ++i) typed << letterWord(i);
    const CustomPracticeWordsParseResult hundred = parseCustomPracticeWords(typed.mid(0, 100).join(' '));
    EXPECT_EQ(hundred.words.size(), 100);
    EXPECT_FALSE(hundred.tooMany());
    EXPECT_TRUE(hundred.probablyTooMany());
    const CustomPracticeWordsParseResult more = parseCustomPracticeWords(typed.join(' '));
    EXPECT_EQ(more.words.size(), 101);
    EXPECT_TRUE(more.tooMany());
    EXPECT_FALSE(more.probablyTooMany());
    EXPECT_FALSE(parseCustomPracticeWords(typed.mid(0, 50).join(' ')).probablyTooMany());
    EXPECT_TRUE(parseCustomPracticeWords(typed.mid(0, 51).join(' ')).probablyTooMany());
}

TEST(CommonWindow, NeverMoreThanSixtyAndNeverAWordTheLearnerHas) {
    QList<CommonVocabularyWord> ranked;
    ranked << CommonVocabularyWord{QStringLiteral("River"), QStringLiteral("ˈrɪvər"), 1};
    for (int i = 0; i < 80; ++i) ranked << CommonVocabularyWord{letterWord(i), QString(), i + 2};
    ranked << CommonVocabularyWord{letterWord(3), QString(), 99};  // repeated
    const QList<WordAggregate> learner = words({"river!", "wd"});  // "wd" is letterWord(3)

    const QList<WordAggregate> all = commonPracticeWindow(learner, std::nullopt, 0, ranked);
    EXPECT_EQ(all.size(), 60);
    const QStringList tokens = tokensOf(all);
    EXPECT_FALSE(tokens.contains(QStringLiteral("River")));
    EXPECT_FALSE(tokens.contains(QStringLiteral("wd")));
    EXPECT_EQ(QSet<QString>(tokens.begin(), tokens.end()).size(), 60);
    EXPECT_EQ(all.front().count, 0);
    EXPECT_EQ(all.front().lastSeen.toMSecsSinceEpoch(), 0);

    struct Window {
        std::optional<int> limit;
        int offset;
        qsizetype size;
        QString first;
    };
    for (const Window& w :
         {Window{100, 0, 60, letterWord(0)}, Window{5, 2, 5, letterWord(2)}, Window{0, 0, 0, {}},
          Window{-3, 0, 0, {}}, Window{10, -4, 10, letterWord(0)}, Window{10, 75, 4, letterWord(76)}}) {
        const QList<WordAggregate> got = commonPracticeWindow(learner, w.limit, w.offset, ranked);
        EXPECT_EQ(got.size(), w.size) << w.limit.value_or(-99) << "/" << w.offset;
        if (!got.isEmpty()) {
            EXPECT_EQ(QString::fromStdString(got.front().token), w.first);
        }
    }
}

struct SelectCase {
    const char* name;
    QList<WordAggregate> learner, common;
    int count;
    WordPracticeMode mode;
    QStringList expected;
};

class Selection : public ::testing::TestWithParam<SelectCase> {};

// The coach order here keeps the candidates as given.
TEST_P(Selection, TakesTheWordsOfItsMode) {
    const SelectCase& c = GetParam();
    const CoachOrder keep = [](const QList<WordAggregate>& w) {
        return QtFuture::makeReadyFuture(QList<WordAggregate>(w));
    };
    EXPECT_EQ(tokensOf(waitFor(
                  selectPracticeWords(c.learner, c.common, c.count, QStringLiteral("en-US"), c.mode, keep))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectCase{"coachTakesSevenLearnerThenThreeCommon",
                   kLearner,
                   kCommon,
                   10,
                   WordPracticeMode::coach,
                   {"thought", "weather", "rural", "squirrel", "world", "think", "three", "river", "garden",
                    "mirror"}},
        SelectCase{"coachTopsUpFromTheLearnerWhenCommonFallsShort",
                   kLearner,
                   words({"river"}),
                   10,
                   WordPracticeMode::coach,
                   {"thought", "weather", "rural", "squirrel", "world", "think", "three", "river", "bread",
                    "orange"}},
        SelectCase{
            "coachOfOneTakesOneLearnerWord", kLearner, kCommon, 1, WordPracticeMode::coach, {"thought"}},
        SelectCase{"coachWithoutCommonTakesAllFromTheLearner",
                   kLearner,
                   {},
                   4,
                   WordPracticeMode::coach,
                   {"thought", "weather", "rural", "squirrel"}},
        SelectCase{"coachCommonAlreadyPickedIsNotTakenTwice",
                   words({"river", "rural"}),
                   words({"river", "mirror"}),
                   3,
                   WordPracticeMode::coach,
                   {"river", "rural", "mirror"}},
        SelectCase{"topErrorsFollowTheQueueThenCommon", kLearner, kCommon, 12, WordPracticeMode::topErrors,
                   QStringList{"thought", "weather", "rural", "squirrel", "world", "think", "three", "bread",
                               "orange", "clothes", "river", "garden"}},
        SelectCase{"functionWordsAndJunkNeverReachASession",
                   words({"the", "42", "x", "rural", "and"}),
                   words({"of", "garden"}),
                   10,
                   WordPracticeMode::topErrors,
                   {"rural", "garden"}},
        SelectCase{"countAboveTheWordsIsCapped",
                   words({"rural"}),
                   words({"garden"}),
                   30,
                   WordPracticeMode::coach,
                   {"rural", "garden"}},
        SelectCase{"countZeroGivesNothing", kLearner, kCommon, 0, WordPracticeMode::coach, {}},
        SelectCase{"noWordsGivesNothing", words({"the"}), {}, 5, WordPracticeMode::coach, {}},
        SelectCase{"customTakesNoneOfTheseWords", kLearner, kCommon, 5, WordPracticeMode::custom, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, CoachFollowsTheScheduleAndFallsBackToTheQueueOrderWhenItFails) {
    // The schedule puts the last words first.
    const CoachOrder reversed = [](QList<WordAggregate> w) {
        std::reverse(w.begin(), w.end());
        return QtFuture::makeReadyFuture(w);
    };
    EXPECT_EQ(
        tokensOf(waitFor(selectPracticeWords(kLearner, {}, 3, "en-US", WordPracticeMode::coach, reversed))),
        (QStringList{"clothes", "orange", "bread"}));
    const CoachOrder broken = [](const QList<WordAggregate>&) {
        return QtFuture::makeExceptionalFuture<QList<WordAggregate>>(
            std::make_exception_ptr(std::runtime_error("db")));
    };
    EXPECT_EQ(
        tokensOf(waitFor(selectPracticeWords(kLearner, {}, 3, "en-US", WordPracticeMode::coach, broken))),
        (QStringList{"thought", "weather", "rural"}));
}

TEST(Selection, RandomTakesDistinctWordsFromBothSides) {
    const QList<WordAggregate> got =
        waitFor(selectPracticeWords(kLearner, kCommon, 12, "en-US", WordPracticeMode::random, {}));
    const QStringList tokens = tokensOf(got);
    EXPECT_EQ(tokens.size(), 12);
    EXPECT_EQ(QSet<QString>(tokens.begin(), tokens.end()).size(), 12);
    const QStringList all = tokensOf(kLearner + kCommon);
    for (const QString& t : tokens) EXPECT_TRUE(all.contains(t)) << t.toStdString();
}

// The entry over stand-ins: what the plan dialog was offered and what the session received.
struct Entry {
    QWidget context;
    std::optional<int> largest;
    int plansAsked = 0;
    std::optional<WordPracticePlan> answer;
    std::optional<QStringList> sessionWords;
    bool rankedFails = false;
    std::optional<Completer<QList<CommonVocabularyWord>>> heldRanked;  // set: the words arrive when completed

    WordPracticeEntryEnv env() {
        WordPracticeEntryEnv e;
        e.ranked = [this](const QString&, const QString&) {
            if (heldRanked) return heldRanked->future();
            if (rankedFails)
                return QtFuture::makeExceptionalFuture<QList<CommonVocabularyWord>>(
                    std::make_exception_ptr(std::runtime_error("asset")));
            return QtFuture::makeReadyFuture(QList<CommonVocabularyWord>{{QStringLiteral("river"), {}, 1},
                                                                         {QStringLiteral("garden"), {}, 2}});
        };
        e.pickPlan = [this](QWidget*, const QString&, std::function<QFuture<bool>()>, int largestCount) {
            ++plansAsked;
            largest = largestCount;
            return QtFuture::makeReadyFuture(answer);
        };
        e.languageCheck = [] { return QtFuture::makeReadyFuture(false); };
        e.coachOrder = [](const QList<WordAggregate>& w) {
            return QtFuture::makeReadyFuture(QList<WordAggregate>(w));
        };
        e.openSession = [this](QWidget*, const std::optional<QString>&, const QString&,
                               const QList<WordAggregate>& w, const std::optional<QString>&) {
            sessionWords = tokensOf(w);
            return QtFuture::makeReadyFuture(ExerciseOutcome::completed);
        };
        return e;
    }
    ExerciseOutcome run(const QList<WordAggregate>& learner, WordPracticeSessionOptions options = {}) {
        return waitFor(showWordPracticeSession(&context, QStringLiteral("de"), QStringLiteral("en-US"),
                                               learner, QStringLiteral("en-us"), options, env()));
    }
};

TEST(Entry, APrescribedCountRunsACoachPlanWithoutAsking) {
    Entry e;
    EXPECT_EQ(e.run(kLearner, {.prescribedCoachCount = 3}), ExerciseOutcome::completed);
    EXPECT_EQ(e.plansAsked, 0);
    // 70 % of 3 is 2 learner words, then a common one.
    EXPECT_EQ(e.sessionWords, (QStringList{"thought", "weather", "river"}));
}

// A prescribed count of zero is a plan with nothing in it; a prescribed session with no word to
// practise has nothing to open, which its caller (a path step) tells the learner and moves on.
TEST(Entry, APrescribedCountOfZeroIsAbandonedAndOneWithNoWordsIsUnavailable) {
    Entry zero;
    EXPECT_EQ(zero.run(kLearner, {.prescribedCoachCount = 0}), ExerciseOutcome::abandoned);
    EXPECT_FALSE(zero.sessionWords);
    Entry none;
    none.rankedFails = true;
    EXPECT_EQ(none.run(words({"the", "7"}), {.prescribedCoachCount = 5}), ExerciseOutcome::unavailable);
    EXPECT_FALSE(none.sessionWords);
}

TEST(Entry, TheDialogIsOfferedTheCandidatesAndCommonWordsUpToTheLimit) {
    Entry e;
    EXPECT_EQ(e.run(words({"rural", "the", "x"})), ExerciseOutcome::abandoned);  // the dialog was closed
    EXPECT_EQ(e.largest, 3);  // one candidate, two common words
    Entry limited;
    (void)limited.run(kLearner, {.sessionWordLimit = 4});
    EXPECT_EQ(limited.largest, 4);
    Entry noCommon;
    noCommon.rankedFails = true;
    (void)noCommon.run(kLearner);
    EXPECT_EQ(noCommon.largest, 10);
}

TEST(Entry, TheChosenPlanDecidesTheSessionsWords) {
    Entry topErrors;
    topErrors.answer = WordPracticePlan{WordPracticeMode::topErrors, 2, {}};
    EXPECT_EQ(topErrors.run(kLearner), ExerciseOutcome::completed);
    EXPECT_EQ(topErrors.sessionWords, (QStringList{"thought", "weather"}));
    Entry custom;
    custom.answer = WordPracticePlan{WordPracticeMode::custom, 2, {"Maison", "jardin"}};
    EXPECT_EQ(custom.run({}), ExerciseOutcome::completed);
    EXPECT_EQ(custom.largest, 2);  // the common words alone
    EXPECT_EQ(custom.sessionWords, (QStringList{"Maison", "jardin"}));
}

TEST(Entry, AContextGoneBeforeThePlanIsUnavailable) {
    auto* context = new QWidget;
    Entry e;
    e.heldRanked.emplace();
    QFuture<ExerciseOutcome> f =
        showWordPracticeSession(context, std::nullopt, "en-US", kLearner, std::nullopt, {}, e.env());
    delete context;
    e.heldRanked->complete(QList<CommonVocabularyWord>{});
    EXPECT_EQ(waitFor(f), ExerciseOutcome::unavailable);
    EXPECT_EQ(e.plansAsked, 0);
}

}  // namespace
}  // namespace tarvello::app
