#pragma once

// Choosing the words of a word practice session: the learner's problem words, a window of the
// language's common words, or words the learner typed; and the entry of the word-repair
// exercise that asks for a plan, selects the words and opens the session.

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "data/content/common_vocabulary.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "services/exercises/exercise_dispatch.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

namespace tarvello::app {

class SettingsStore;

enum class WordPracticeMode { coach, random, topErrors, custom };
// "coach", "random", "topErrors", "custom".
QString wordPracticeModeName(WordPracticeMode mode);

struct WordPracticePlan {
    WordPracticeMode mode = WordPracticeMode::coach;
    int count = 0;
    QStringList customWords;  // empty except in custom mode
    bool operator==(const WordPracticePlan&) const = default;
};

struct CustomPracticeWordsParseResult {
    static constexpr int kMaxWords = 100;
    static constexpr int kCautionWords = 50;
    QStringList words;          // unique (by key), in typing order, each as first typed
    int tokenCount = 0;         // letter runs found, duplicates included
    int numericChunkCount = 0;  // digit runs found
    bool hadPunctuation = false;
    bool tooMany() const { return words.size() > kMaxWords; }
    bool isEmpty() const { return words.isEmpty(); }
    bool probablyTooMany() const { return words.size() > kCautionWords && !tooMany(); }
    bool operator==(const CustomPracticeWordsParseResult&) const = default;
};

// Letter runs are the words: an apostrophe or a hyphen between letters splits them. The text is
// NFC-normalised first, so a letter typed with a combining mark stays one run.
CustomPracticeWordsParseResult parseCustomPracticeWords(const QString& text);
// One aggregate per typed word: no IPA, count 1, seen now.
QList<WordAggregate> customPracticeAggregates(const QStringList& words);

// The ranked common words the learner does not have yet, each once, from `offset`, at most
// min(limit, 60) (60 when none).
QList<WordAggregate> commonPracticeWindow(const QList<WordAggregate>& learner, std::optional<int> limit,
                                          int offset, const QList<CommonVocabularyWord>& ranked);

// Orders coach candidates due first (by the repair history's schedule); fails when the history
// cannot be read.
using CoachOrder = std::function<QFuture<QList<WordAggregate>>(const QList<WordAggregate>& candidates)>;
// The schedule of the words' repair attempts in the learner's database.
CoachOrder fsrsCoachOrder(ErrorLibraryHandleOpener open, const QString& targetLanguage,
                          const std::optional<QString>& workspaceId);

// The words of a plan of `count` in `mode` from the learner's and the common candidates.
// Coach: 70 % learner words (at least one) then common words, topped up from the learner's.
QFuture<QList<WordAggregate>> selectPracticeWords(const QList<WordAggregate>& learner,
                                                  const QList<WordAggregate>& common, int count,
                                                  const QString& targetLanguage, WordPracticeMode mode,
                                                  const CoachOrder& coachOrder);

struct WordPracticeSessionOptions {
    std::optional<int> commonVocabularyLimit;
    int commonVocabularyOffset = 0;
    std::optional<int> prescribedCoachCount;  // none: the learner picks a plan
    std::optional<int> sessionWordLimit;      // 60 when none
};

// What the entry uses beyond its arguments; empty members take the App's.
struct WordPracticeEntryEnv {
    // The ranked common words of the target; a failure gives none.
    std::function<QFuture<QList<CommonVocabularyWord>>(const QString& native, const QString& target)> ranked;
    std::function<QFuture<std::optional<WordPracticePlan>>(QWidget* context, const QString& targetLanguage,
                                                           std::function<QFuture<bool>()> languageCheck,
                                                           int largestCount)>
        pickPlan;
    std::function<QFuture<bool>()> languageCheck;
    CoachOrder coachOrder;
    // Opens the session on the chosen words.
    std::function<QFuture<ExerciseOutcome>(QWidget* context, const std::optional<QString>& native,
                                           const QString& target, const QList<WordAggregate>& words,
                                           const std::optional<QString>& workspaceId)>
        openSession;
};

// The on-device language check of typed words: false unless the settings allow on-device
// coaching and the engine's model answers available.
QFuture<bool> customWordLanguageCheckAvailable(const SettingsStore* settings);

QFuture<ExerciseOutcome> showWordPracticeSession(
    QWidget* context, const std::optional<QString>& nativeLanguage, const QString& targetLanguage,
    const QList<WordAggregate>& learnerWords, const std::optional<QString>& workspaceId,
    WordPracticeSessionOptions options = {}, WordPracticeEntryEnv env = {});

// The same over the learner's error words (the workspace's top words without function words),
// for the workspace of the App's settings.
QFuture<ExerciseOutcome> showWordPracticeSessionFromErrors(QWidget* context,
                                                           WordPracticeSessionOptions options = {});
// The word-repair opener the exercise dispatch runs "word.repair" with, above `context`.
OpenWordCoach wordPracticeExerciseOpener(QWidget* context);

}  // namespace tarvello::app
