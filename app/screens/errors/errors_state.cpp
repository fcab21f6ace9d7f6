/*
 * Gathers one ErrorsView from the error library and holds the pure rules the tab widgets draw by.
 * loadErrorsView opens the library through withErrorLibrary, lets readErrorsView run its queries
 * one after another, and asks for the common words once that read has succeeded. Practised marks,
 * My words and the personal filter all compare words through wordAggregateKey, so sets of keys and
 * lists of aggregates match only on that key. The slip and target-line helpers share compareIpa,
 * which gives nothing when either IPA is blank.
 */
#include "screens/errors/errors_state.hpp"

#include <algorithm>

#include "engine/client/async.hpp"
#include "engine/coaching/coaching_copy.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/scoring/decoder_witness_policy.hpp"
#include "engine/takes/word_normalization.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/word_repair/word_repair_page.hpp"

namespace tarvello::app {

// Allocated on first use and never deleted, so a subscription released while the program exits
// still finds a live notifier.
Notifier<std::optional<ErrorsTab>>& errorsTabRequest() {
    static auto* request = new Notifier<std::optional<ErrorsTab>>(std::nullopt);
    return *request;
}

bool errorsTabAllowed(ErrorsTab tab, const ErrorsTabRules& rules) {
    switch (tab) {
        case ErrorsTab::commonWords:
            return rules.commonWordsSupported;
        case ErrorsTab::grammar:
            return rules.grammarEnabled;
        case ErrorsTab::words:
        case ErrorsTab::sounds:
            break;
    }
    return true;
}

// Words is allowed under any rules, so the fallback is always a tab that can be shown.
ErrorsTab effectiveErrorsTab(ErrorsTab tab, const ErrorsTabRules& rules) {
    return errorsTabAllowed(tab, rules) ? tab : ErrorsTab::words;
}

QList<ErrorsTab> errorsTabList(const ErrorsTabRules& rules) {
    QList<ErrorsTab> tabs;
    // This literal fixes the order of the strip. With both rules false the result is words,
    // sounds.
    for (ErrorsTab tab : {ErrorsTab::commonWords, ErrorsTab::words, ErrorsTab::sounds, ErrorsTab::grammar})
        if (errorsTabAllowed(tab, rules)) tabs << tab;
    return tabs;
}

// The common-words entry is present even when that tab is not offered, so take the tabs from
// errorsTabList and use this map just for the numbers.
std::map<ErrorsTab, std::int64_t> errorsTabCounts(const ErrorsView& view, bool grammarShown) {
    std::map<ErrorsTab, std::int64_t> counts{{ErrorsTab::commonWords, view.commonWords.size()},
                                             {ErrorsTab::sounds, view.overview.totalSounds()},
                                             {ErrorsTab::words, view.overview.totalWords()}};
    if (grammarShown) counts[ErrorsTab::grammar] = view.overview.totalGrammar();
    return counts;
}

// One spelling with two expected pronunciations gives two keys, and so counts as two words in My
// words and in the practised marks.
std::string wordAggregateKey(const WordAggregate& word) {
    return aggregateMarkKey(word.token, word.expectedIpa);
}

namespace {

using Open = std::function<QFuture<std::shared_ptr<ErrorLibrary>>()>;

// The database part of a load, on the handle `withErrorLibrary` opened.
QFuture<ErrorsView> readErrorsView(ErrorLibrary& library, const ErrorsLoadRequest& request) {
    const std::string workspace = request.workspace.id.toStdString();
    const std::string language = request.workspace.l2Code.toStdString();
    auto view = std::make_shared<ErrorsView>();
    Completer<ErrorsView> out;
    ErrorOverviewQuery query;
    query.workspaceId = workspace;
    query.languageCode = language;
    query.includeFunctionWords = !request.hideFunctionWords;
    // The callbacks keep this bare pointer, so the library must stay open until the returned
    // future ends. The chain uses it for the last time in queryTopWords, before the result is
    // completed.
    ErrorLibrary* lib = &library;
    // With function words hidden, the overview's top words cannot supply a function word the
    // learner chose, so My words then needs a second candidate list.
    const bool separateCandidates = request.hideFunctionWords;
    whenDone<ErrorOverview>(
        library.queryErrorOverview(query), processContext(), [=](QFuture<ErrorOverview> o) {
            if (std::exception_ptr failure = failureOf(o)) return out.fail(failure);
            view->overview = o.result();
            QFuture<std::set<std::string>> practised;
            // A call that throws before returning a future becomes a failed future here, so both
            // kinds of failure reach the same callback and leave the practised keys empty.
            try {
                practised = lib->practicedAggregateKeys(language, workspace);
            } catch (...) {
                practised = failedFuture<std::set<std::string>>(std::current_exception());
            }
            whenDone<std::set<std::string>>(
                practised, processContext(), [=](QFuture<std::set<std::string>> p) {
                    if (!failureOf(p)) view->practisedKeys = p.result();
                    whenDone<std::set<std::string>>(
                        lib->personalTrainingWordKeys(language, workspace), processContext(),
                        [=](QFuture<std::set<std::string>> k) {
                            if (std::exception_ptr failure = failureOf(k)) return out.fail(failure);
                            *view->personalKeys = k.result();
                            const auto finish = [=](const std::vector<WordAggregate>& candidates) {
                                for (const WordAggregate& w : candidates)
                                    if (view->personalKeys->contains(wordAggregateKey(w)))
                                        view->myWords.push_back(w);
                                // The view is copied out, but the copy points to the same
                                // personalKeys set, which is how a later My-words change reaches
                                // it.
                                out.complete(*view);
                            };
                            // Without personal keys no candidate can be one of My words.
                            if (!separateCandidates || view->personalKeys->empty())
                                return finish(view->overview.topWords);
                            // A function word the learner chose stays among My words while the list hides it.
                            whenDone<std::vector<WordAggregate>>(
                                lib->queryTopWords(language, workspace, true), processContext(),
                                [=](QFuture<std::vector<WordAggregate>> c) {
                                    if (std::exception_ptr failure = failureOf(c)) return out.fail(failure);
                                    finish(c.result());
                                });
                        });
                });
        });
    return out.future();
}

}  // namespace

QFuture<ErrorsView> loadErrorsView(
    const Open& open, const ErrorsLoadRequest& request,
    const std::function<QFuture<QList<CommonVocabularyWord>>(const QString& native, const QString& target)>&
        commonWords) {
    Completer<ErrorsView> out;
    const QFuture<ErrorsView> read = withErrorLibrary<ErrorsView>(
        open, [request](ErrorLibrary& library) { return readErrorsView(library, request); });
    // A failed read ends the load here without calling commonWords. A failure after this point
    // costs only the common words.
    whenDone<ErrorsView>(read, processContext(), [out, request, commonWords](QFuture<ErrorsView> r) {
        if (std::exception_ptr failure = failureOf(r)) return out.fail(failure);
        auto view = std::make_shared<ErrorsView>(r.result());
        QFuture<QList<CommonVocabularyWord>> words;
        try {
            words = commonWords ? commonWords(request.workspace.l1Code, request.workspace.l2Code)
                                : QtFuture::makeReadyFuture(QList<CommonVocabularyWord>());
        } catch (...) {
            words = failedFuture<QList<CommonVocabularyWord>>(std::current_exception());
        }
        whenDone<QList<CommonVocabularyWord>>(words, processContext(),
                                              [out, view](QFuture<QList<CommonVocabularyWord>> w) {
                                                  if (!failureOf(w)) view->commonWords = w.result();
                                                  out.complete(*view);
                                              });
    });
    return out.future();
}

// The old entry is dropped before the new one is appended, so adding twice leaves one. From a, b,
// c, adding a gives b, c, a, and removing a gives b, c.
std::vector<WordAggregate> myWordsAfterChange(const std::vector<WordAggregate>& myWords,
                                              const WordAggregate& word, bool add) {
    const std::string key = wordAggregateKey(word);
    std::vector<WordAggregate> out;
    for (const WordAggregate& w : myWords)
        if (wordAggregateKey(w) != key) out.push_back(w);
    if (add) out.push_back(word);
    return out;
}

QRgb wordCountColor(std::int64_t count) {
    if (count >= 10) return kErrorsRed;
    if (count >= 5) return 0xFFF0B429;
    return 0xFFB5B1A8;
}

// Heights are relative to this word's own busiest day, so sparks of two words cannot be compared.
// Counts 0, 1, 4 give 2, 5, 22: a quarter of 22 is 5.5, cut to 5, and zero is raised to 2.
QList<int> sparkBarHeights(const std::vector<std::int64_t>& dailyCounts) {
    QList<int> heights;
    if (dailyCounts.empty()) return heights;
    std::int64_t greatest = *std::max_element(dailyCounts.begin(), dailyCounts.end());
    // Counts that are all zero would divide by zero. With 1 as the divisor each bar gets the
    // minimum height.
    if (greatest <= 0) greatest = 1;
    for (std::int64_t c : dailyCounts)
        heights << std::max(2, int(double(std::max<std::int64_t>(c, 0)) / double(greatest) * kSparkHeight));
    return heights;
}

// Width 900 gives 3 columns, 200 gives 0 raised to 1, and 1500 gives 5 cut to 4.
int soundGridColumns(int width) {
    return std::clamp(width / 280, 1, 4);
}

// Gaps lie between cards only: 900 wide in 3 columns leaves 876, so 292 each. Division drops any
// remainder.
int soundCardWidth(int width, int columns) {
    return (width - (columns - 1) * 12) / std::max(1, columns);
}

std::vector<WordAggregate> filterErrorWords(const std::vector<WordAggregate>& words, const QString& search,
                                            bool onlyMyWords, const std::set<std::string>& personalKeys) {
    // Search and tokens go through the same normalisation, or case and similar differences could
    // hide a match. A search that normalises to nothing filters nothing.
    const std::string needle = normalizeToken(search.trimmed().toStdString());
    std::vector<WordAggregate> out;
    for (const WordAggregate& w : words) {
        if (!needle.empty() && normalizeToken(w.token).find(needle) == std::string::npos) continue;
        if (onlyMyWords && !personalKeys.contains(wordAggregateKey(w))) continue;
        out.push_back(w);
    }
    return out;
}

QList<CommonVocabularyWord> filterCommonWords(const QList<CommonVocabularyWord>& words,
                                              const QString& search) {
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return words;
    QList<CommonVocabularyWord> out;
    for (const CommonVocabularyWord& w : words)
        if (w.word.toLower().contains(needle)) out << w;
    return out;
}

namespace {

// The heard IPA goes first and the expected one second. Both are plain strings, so swapping them
// would still compile and turn the diff round.
std::optional<PhonemeDiff> compareIpa(const WordAggregate& word, const QString& languageCode) {
    const QString expected = QString::fromStdString(word.expectedIpa).trimmed();
    const QString actual = QString::fromStdString(word.actualIpa).trimmed();
    if (expected.isEmpty() || actual.isEmpty()) return std::nullopt;
    return decoderWitnessIpaEvidence(actual.toStdString(), expected.toStdString(), languageCode.toStdString())
        .diff;
}

}  // namespace

std::optional<QString> dominantSlippedPhone(const WordAggregate& word, const QString& languageCode) {
    const std::optional<PhonemeDiff> diff = compareIpa(word, languageCode);
    if (!diff) return std::nullopt;
    // Walks in expected order and stops at the first unmatched token with text, so a word with
    // several slips is named by its earliest one.
    for (const PhonemeToken& token : diff->expected) {
        const QString text = QString::fromStdString(token.symbol).trimmed();
        if (token.kind != PhonemeKind::match && !text.isEmpty()) return text;
    }
    return std::nullopt;
}

std::optional<QString> dominantSlipName(const AppLocalizations& t, const WordAggregate& word,
                                        const QString& languageCode) {
    const std::optional<QString> phone = dominantSlippedPhone(word, languageCode);
    if (!phone) return std::nullopt;
    return CoachingCopy::patternName(t, *phone);
}

// An empty list makes TargetIpaLine fall back to the undivided IPA, without marks for slips.
QList<TargetIpaToken> targetIpaTokens(const WordAggregate& word, const QString& languageCode) {
    QList<TargetIpaToken> tokens;
    const std::optional<PhonemeDiff> diff = compareIpa(word, languageCode);
    if (!diff) return tokens;
    for (const PhonemeToken& token : diff->expected)
        tokens << TargetIpaToken{ipaForLearnerDisplay(QString::fromStdString(token.symbol), languageCode),
                                 token.kind == PhonemeKind::match};
    return tokens;
}

}  // namespace tarvello::app
