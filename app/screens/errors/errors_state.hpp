#pragma once
// What the words-and-errors review reads and decides without drawing: the tabs a workspace
// offers, the one load of the last 30 days (overview, practised and personal keys, My words,
// the shipped common words), the shared tab request other screens write, and the small rules
// the tab bodies draw by (count colours, spark bars, sound-card columns, word filters, the
// dominant slip of a word).

#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/content/common_vocabulary.hpp"
#include "engine/dao/error_aggregates.hpp"
#include "services/workspace/active_workspace.hpp"
#include "util/core/notifier.hpp"

namespace tarvello::app {

class AppLocalizations;
class ErrorLibrary;

// In index order.
enum class ErrorsTab { commonWords, words, sounds, grammar };

inline const QString kErrorsGrammarFlag = QStringLiteral("errors.grammar");
inline const QString kErrorsWorkbenchFlag = QStringLiteral("library.workbench");

// The review's accent colours: green for today and the selection, red for the most frequent.
inline constexpr QRgb kErrorsGreen = 0xFF16D488;
inline constexpr QRgb kErrorsRed = 0xFFFF5B5B;

// Other screens ask the errors screen for a tab here; the screen clears what it consumes.
Notifier<std::optional<ErrorsTab>>& errorsTabRequest();

struct ErrorsTabRules {
    bool commonWordsSupported = false;  // the target language ships common words
    bool grammarEnabled = false;        // the "errors.grammar" flag
    bool operator==(const ErrorsTabRules&) const = default;
};

bool errorsTabAllowed(ErrorsTab tab, const ErrorsTabRules& rules);
// The tab itself when allowed, else words.
ErrorsTab effectiveErrorsTab(ErrorsTab tab, const ErrorsTabRules& rules);
// Common words (when allowed), words, sounds, grammar (when enabled).
QList<ErrorsTab> errorsTabList(const ErrorsTabRules& rules);

// The immutable result of one load; only the personal keys are updated in place by a My-words
// change, and every view made from this one shares them.
struct ErrorsView {
    ErrorOverview overview;
    std::set<std::string> practisedKeys;
    std::shared_ptr<std::set<std::string>> personalKeys = std::make_shared<std::set<std::string>>();
    std::vector<WordAggregate> myWords;  // candidate order
    QList<CommonVocabularyWord> commonWords;
};

// The count each tab shows; grammar only when the grammar tab is shown.
std::map<ErrorsTab, std::int64_t> errorsTabCounts(const ErrorsView& view, bool grammarShown);

// The key a word is in My words by: token, U+0000, expected IPA.
std::string wordAggregateKey(const WordAggregate& word);

struct ErrorsLoadRequest {
    ActiveWorkspace workspace;
    bool hideFunctionWords = true;
};

// One load on a handle of its own, closed on every path. A failure of the overview, the
// personal keys or the candidates fails it; the practised keys and the common words fall back
// to empty.
QFuture<ErrorsView> loadErrorsView(
    const std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>& open, const ErrorsLoadRequest& request,
    const std::function<QFuture<QList<CommonVocabularyWord>>(const QString& native, const QString& target)>&
        commonWords);

// My words after adding or removing `word`: every other entry in order, the word at the end
// when added.
std::vector<WordAggregate> myWordsAfterChange(const std::vector<WordAggregate>& myWords,
                                              const WordAggregate& word, bool add);

// Grey below 5 occurrences, amber from 5, red from 10.
QRgb wordCountColor(std::int64_t count);
// The five-day spark: each bar's height in a 22-high strip, never below 2; empty without counts.
QList<int> sparkBarHeights(const std::vector<std::int64_t>& dailyCounts);
inline constexpr int kSparkHeight = 22;

// The sounds grid: width ÷ 280 columns clamped to 1..4, cards 12 apart.
int soundGridColumns(int width);
int soundCardWidth(int width, int columns);

// The words tab's list: the search normalised as tokens are, then only My words when asked.
std::vector<WordAggregate> filterErrorWords(const std::vector<WordAggregate>& words, const QString& search,
                                            bool onlyMyWords, const std::set<std::string>& personalKeys);
// The common words whose lower-cased text holds the trimmed, lower-cased search.
QList<CommonVocabularyWord> filterCommonWords(const QList<CommonVocabularyWord>& words,
                                              const QString& search);

// The first expected phoneme the heard IPA did not match; none when either IPA is empty.
std::optional<QString> dominantSlippedPhone(const WordAggregate& word, const QString& languageCode);
// The sound pattern that phoneme belongs to.
std::optional<QString> dominantSlipName(const AppLocalizations& t, const WordAggregate& word,
                                        const QString& languageCode);

// A token of the target line: its display text and whether the learner matched it.
struct TargetIpaToken {
    QString text;
    bool matched = true;
    bool operator==(const TargetIpaToken&) const = default;
};
// The expected-side tokens in display form, empty when either IPA is empty.
QList<TargetIpaToken> targetIpaTokens(const WordAggregate& word, const QString& languageCode);

}  // namespace tarvello::app
