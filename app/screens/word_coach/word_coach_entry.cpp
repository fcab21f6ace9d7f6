/*
 * Opens the word coach over a widget once the error library has been read for what it shows. The
 * openers turn a take, a stored attempt, an earlier occurrence, an aggregate or a pattern into
 * word data and end in showWordCoachWithHistory. There one shared Launch collects history,
 * attempts, practised words, training keys, the recorder, the queue order and the take titles, one
 * asynchronous step after another, before openDialog wires the callbacks and shows the dialog.
 * Failed reads become empty values, so missing data doesn't block the opening. Each step first
 * checks that the widget still exists. The shared state outside a launch is wordCoachEntryEnv().
 */
#include "screens/word_coach/word_coach_entry.hpp"

#include "engine/client/async.hpp"
#include "engine/coaching/coaching_content_service.hpp"
#include "engine/coaching/pattern_mining.hpp"
#include "engine/coaching/templated_coaching.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/dao/workspace_keys.hpp"
#include "engine/scoring/feedback_profile.hpp"
#include "engine/word_coach/word_coach_builders.hpp"
#include "services/exercises/content_helpers.hpp"
#include "services/settings/settings_store.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/ipa/language_code.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"
#include "widgets/word_repair/word_repair_rules.hpp"

#include <QDateTime>
#include <QPointer>

#include <cmath>
#include <map>

namespace tarvello::app {

namespace {

// Caps the occurrences and the repair attempts at 50 rows each per read, both for the first load
// and for the dialog's own reloads, which go through the same queries.
constexpr int kHistoryLimit = 50;

// An opener given by the caller wins over the environment's. The result can still be empty when
// neither is set; loadOr accepts that and answers with its fallback.
ErrorLibraryHandleOpener openerOr(ErrorLibraryHandleOpener open) {
    return open ? open : wordCoachEntryEnv().openLibrary;
}

// A missing or blank id means no workspace, so "  " gives nullopt. Any other id is passed on as
// written, without trimming.
std::optional<std::string> workspaceOf(const std::optional<QString>& id) {
    if (!id || id->trimmed().isEmpty()) return std::nullopt;
    return id->toStdString();
}

// Runs `use` on a handle of its own and hands `next` its result, or `fallback` on any failure.
template <typename T>
void loadOr(const ErrorLibraryHandleOpener& open, std::function<QFuture<T>(ErrorLibrary&)> use, T fallback,
            std::function<void(T)> next) {
    // A missing opener becomes a failed future instead of an early return, so `next` is reached by
    // the same path as after a failed read and the chain of steps goes on.
    QFuture<T> work = open ? withErrorLibrary<T>(open, std::move(use))
                           : failedFuture<T>(std::make_exception_ptr(std::runtime_error("no database")));
    // The continuation hangs on processContext(), not on a widget, so it still runs after the
    // widget is deleted. That is why `next` has to check for itself whether its widget is alive.
    whenDone<T>(work, processContext(),
                [fallback = std::move(fallback), next = std::move(next)](QFuture<T> f) {
                    // Failure, cancellation and a future that finished without a value are tested
                    // before result() is touched, because result() rethrows a stored exception and
                    // needs a value to return.
                    if (failureOf(f) || f.isCanceled() || f.resultCount() == 0)
                        next(fallback);
                    else
                        next(f.result());
                });
}

// Builds the query at once and returns a function that runs it later on an open handle. The
// returned function owns a copy of the query, so `word` and `l` need not outlive this call.
std::function<QFuture<std::vector<WordOccurrenceRow>>(ErrorLibrary&)> historyQuery(
    const WordCoachData& word, const WordCoachLanguages& l) {
    WordHistoryQuery query;
    query.token = word.word.trimmed().toStdString();
    query.expectedIpa = word.expectedIpa.toStdString();
    // A word without an expected pronunciation can't be matched on it, so the query then accepts
    // occurrences with any pronunciation.
    query.anyPronunciation = word.expectedIpa.trimmed().isEmpty();
    query.l2Code = l.l2Code.toStdString();
    query.workspaceId = workspaceOf(l.workspaceId);
    query.limit = kHistoryLimit;
    // The word's own take is not one of its earlier takes.
    query.excludeCaptureId = word.captureId;
    return [query](ErrorLibrary& library) { return library.queryWordHistory(query); };
}

// The counterpart of historyQuery for practice attempts. The lambda captures by copy for the same
// reason: it runs after this function has returned.
std::function<QFuture<std::vector<WordRepairAttempt>>(ErrorLibrary&)> attemptsQuery(
    const WordCoachData& word, const WordCoachLanguages& l) {
    const std::string l2 = l.l2Code.toStdString();
    // The token gets the same punctuation stripping as in the session lookup in openDialog, so
    // both search for a word in the same form.
    const std::string token = stripPracticeWordPunctuation(word.word.trimmed().toStdString());
    // A blank pronunciation is passed as nullopt rather than as an empty string, which would be a
    // value to compare with.
    const std::optional<std::string> expected =
        word.expectedIpa.trimmed().isEmpty() ? std::nullopt : std::optional(word.expectedIpa.toStdString());
    const std::optional<std::string> workspace = workspaceOf(l.workspaceId);
    return [=](ErrorLibrary& library) {
        return library.queryRepairAttemptsForWord(l2, token, kHistoryLimit, expected, workspace);
    };
}

// The future never carries an error: loadOr replaces a failed read with an empty list. Callers
// rely on this when they call result() without a check.
QFuture<std::vector<WordOccurrenceRow>> loadHistory(const ErrorLibraryHandleOpener& open,
                                                    const WordCoachData& w, const WordCoachLanguages& l) {
    Completer<std::vector<WordOccurrenceRow>> out;
    loadOr<std::vector<WordOccurrenceRow>>(open, historyQuery(w, l), {},
                                           [out](auto rows) { out.complete(rows); });
    return out.future();
}

// Gives an empty list on failure, as loadHistory does, so its result() can be read unchecked too.
QFuture<std::vector<WordRepairAttempt>> loadAttempts(const ErrorLibraryHandleOpener& open,
                                                     const WordCoachData& w, const WordCoachLanguages& l) {
    Completer<std::vector<WordRepairAttempt>> out;
    loadOr<std::vector<WordRepairAttempt>>(open, attemptsQuery(w, l), {},
                                           [out](auto rows) { out.complete(rows); });
    return out.future();
}

// What one launch keeps while its dialog is open.
struct Launch {
    // Guarded, because the widget may be deleted during any of the reads; gone() then turns true
    // and the next step ends the launch.
    QPointer<QWidget> context;
    WordCoachDataPtr data;
    WordCoachLanguages languages;
    WordCoachHistoryOptions options;
    // Already resolved by openerOr, and handed to the dialog's callbacks so that later reads and
    // writes use the same opener as the first load.
    ErrorLibraryHandleOpener open;
    SettingsStore* settings = nullptr;
    // Completes when the dialog is destroyed or the opening is given up, and fails only when
    // showing the dialog throws. The future that showWordCoachWithHistory returns comes from here.
    Completer<void> done;

    std::vector<WordOccurrenceRow> history;
    std::vector<WordRepairAttempt> attempts;
    // Word indexes within the take of `data`. They mean nothing for words of other takes, so
    // openDialog pairs them with that take's id.
    std::set<std::int64_t> practiced;
    // Held by pointer because the dialog's two training callbacks keep using the same set after
    // the launch has handed over.
    std::shared_ptr<std::set<std::string>> trainingKeys = std::make_shared<std::set<std::string>>();
    // Stays null when the word can't be practised here; openDialog then also clears the callbacks
    // that save and load attempts.
    std::shared_ptr<WordRepairTakeRecorder> recorder;
    bool aiActive = false;
    QList<WordCoachDataPtr> queue;
    // Both maps are keyed by the item's pointer, not by its content. `patterns` feeds the coaching
    // text and is filled for a single word too, while `contexts` is filled only for a queue.
    std::map<WordCoachDataPtr, PrioritizedPattern> patterns;
    std::map<WordCoachDataPtr, QueuePatternContext> contexts;
    // Set only when the plan matched patterns and gave a non-empty order; without it the dialog
    // gets no pattern or coaching callbacks.
    bool prioritized = false;
    std::map<std::int64_t, QDateTime> dates;
    std::map<std::int64_t, QString> titles;

    bool gone() const { return !context; }
    // Ends the launch without an error. Giving up early and closing the dialog look the same to
    // whoever waits.
    void stop() { done.complete(); }
};
using LaunchPtr = std::shared_ptr<Launch>;

// Returns nothing for an item the plan matched to no pattern, including a null `key` from keyOf.
// `readerLanguage` is passed through separately, since the coaching may be read in another
// language than the word's native or target one.
std::optional<CoachingEvidence> evidenceFor(const Launch& l, const WordCoachData& item,
                                            const WordCoachDataPtr& key, const QString& readerLanguage) {
    const auto it = l.patterns.find(key);
    if (it == l.patterns.end()) return std::nullopt;
    // The word's own languages come first, and the launch's fill in only where the word leaves
    // them blank.
    const QString native =
        item.nativeLanguage.trimmed().isEmpty() ? l.languages.nativeLanguage : item.nativeLanguage;
    const QString target = item.language.trimmed().isEmpty() ? l.languages.l2Code : item.language;
    return CoachingEvidence::fromPrioritized(it->second, item.word.toStdString(), item.heardIpa.toStdString(),
                                             item.expectedIpa.toStdString(), native.toStdString(),
                                             target.toStdString(), readerLanguage.toStdString());
}

// The pointer the plan keyed an item by: the dialog hands back the very items it was given.
WordCoachDataPtr keyOf(const Launch& l, const WordCoachData& item) {
    // Compares addresses, so a copy of an item is not recognised even with equal content and
    // yields nullptr. The opened word is tried first because it need not be part of the queue.
    if (l.data.get() == &item) return l.data;
    for (const WordCoachDataPtr& q : l.queue)
        if (q.get() == &item) return q;
    return nullptr;
}

// Last step of the launch: fills a WordCoachLaunch with callbacks, builds the dialog's inputs and
// shows it. The callbacks outlive this call, so they capture copies, guarded pointers or weak
// pointers and no references to locals.
void openDialog(const LaunchPtr& l) {
    WordCoachEntryEnv& env = wordCoachEntryEnv();
    if (l->gone() || !env.show) return l->stop();
    std::shared_ptr<WordCoachLaunch> launch =
        env.makeLaunch ? env.makeLaunch(l->languages.targetLocale) : std::make_shared<WordCoachLaunch>();
    // makeLaunch may itself return null, so the empty launch is needed here as well as when no
    // factory is set.
    if (!launch) launch = std::make_shared<WordCoachLaunch>();
    const ErrorLibraryHandleOpener open = l->open;
    const WordCoachLanguages langs = l->languages;
    // Callbacks can fire long after the opening, so they test this guarded pointer each time
    // before opening something over the widget.
    const QPointer<QWidget> context = l->context;
    const TranscriptPhoneticType phonetic = l->options.initialPhoneticType;
    // The launch owns the recorder; the dialogs of the launch share it until the last one closes.
    launch->repairRecorder = l->recorder;
    // The recorder and the two attempt callbacks go together: either all three are set or none is,
    // whatever makeLaunch put there.
    if (l->recorder) {
        // Unlike the reads, saving goes straight through withErrorLibrary, so a failure reaches
        // the caller instead of being replaced by a fallback.
        launch->onSaveRepairAttempt = [open](const WordRepairAttempt& attempt) {
            return withErrorLibrary<WordRepairAttempt>(
                open, [attempt](ErrorLibrary& library) { return library.addRepairAttempt(attempt); });
        };
        // Looks up the attempts of one practice session, whereas onReloadHistoryAttempts looks up
        // the word's attempts without naming a session. A failed read gives an empty list.
        launch->onLoadRepairAttempts = [open](const QString& session, const WordRepairSeed& seed) {
            Completer<std::vector<WordRepairAttempt>> out;
            loadOr<std::vector<WordRepairAttempt>>(
                open,
                [session = session.toStdString(), seed](ErrorLibrary& library) {
                    return library.queryRepairAttempts(
                        session, seed.l2Code, stripPracticeWordPunctuation(seed.word), seed.expectedIpa);
                },
                {}, [out](auto rows) { out.complete(rows); });
            return out.future();
        };
    } else {
        launch->onSaveRepairAttempt = nullptr;
        launch->onLoadRepairAttempts = nullptr;
    }
    launch->onReloadHistoryAttempts = [open, langs](const WordCoachData& w) {
        return loadAttempts(open, w, langs);
    };
    // Runs the two reads one after the other and completes once, with both lists. Neither read can
    // fail, so an empty list stands for a failed read as well as for no rows.
    launch->loadHistoryForWord = [open, langs](const WordCoachData& w) {
        Completer<WordCoachLaunch::History> out;
        // The second read starts after this call has returned, when the reference `w` may no
        // longer be valid, so the word is copied for it.
        const WordCoachData word = w;
        whenDone<std::vector<WordOccurrenceRow>>(
            loadHistory(open, w, langs), processContext(), [out, open, langs, word](auto rows) {
                const std::vector<WordOccurrenceRow> occurrences = rows.result();
                whenDone<std::vector<WordRepairAttempt>>(
                    loadAttempts(open, word, langs), processContext(), [out, occurrences](auto a) {
                        out.complete(WordCoachLaunch::History{a.result(), occurrences});
                    });
            });
        return out.future();
    };
    launch->onOpenHistoryOccurrence = [context, langs, open, phonetic](const WordOccurrenceRow& row) {
        if (context)
            (void)openWordCoachForOccurrence(context, row, langs.nativeLanguage, open, langs.targetLocale,
                                             phonetic);
    };
    launch->onOpenHistoryAttempt = [context, langs, open, phonetic](const WordRepairAttempt& attempt) {
        if (context)
            (void)openWordCoachForAttempt(context, attempt, langs.nativeLanguage, open, langs.targetLocale,
                                          phonetic);
    };
    // Reads the take afresh by its id and does nothing for a word without one. The widget and
    // openTake are looked at only when the read has finished, as either may have changed
    // meanwhile.
    launch->onOpenSourceRecording = [context, open](const WordCoachData& w) {
        if (!w.captureId) return;
        const std::int64_t id = *w.captureId;
        loadOr<std::optional<Capture>>(
            open, [id](ErrorLibrary& library) { return library.captureById(id); }, std::nullopt,
            [context](std::optional<Capture> take) {
                if (take && context && wordCoachEntryEnv().openTake)
                    wordCoachEntryEnv().openTake(context, *take);
            });
    };
    // The maps are copied into the callbacks, so titles and dates stay available without the
    // Launch. A take with no entry gives nullopt.
    const auto titles = l->titles;
    const auto dates = l->dates;
    launch->sourceRecordingTitleAt = [titles](const WordCoachData& w) -> std::optional<QString> {
        if (!w.captureId) return std::nullopt;
        const auto it = titles.find(*w.captureId);
        return it == titles.end() ? std::nullopt : std::optional(it->second);
    };
    launch->sourceRecordingDateAt = [dates](const WordCoachData& w) -> std::optional<QDateTime> {
        if (!w.captureId) return std::nullopt;
        const auto it = dates.find(*w.captureId);
        return it == dates.end() ? std::nullopt : std::optional(it->second);
    };
    launch->openedFromCaptureId = l->options.openedFromCaptureId;
    launch->workspaceId = langs.workspaceId;
    launch->settings = l->settings;
    launch->coachingAiActive = l->aiActive;
    // Cleared first, since makeLaunch may have supplied a launch with these set; they are filled
    // again below only when the plan matched patterns.
    launch->queuePatternAt = nullptr;
    launch->coachingContentAt = nullptr;
    launch->coachingUpgradeAt = nullptr;
    if (l->prioritized) {
        // The callbacks look items up through a weak pointer and so don't keep the Launch alive.
        // Once it is gone, lock() fails and they answer nullopt.
        const std::weak_ptr<Launch> weak = l;
        const auto contexts = l->contexts;
        launch->queuePatternAt = [contexts,
                                  weak](const WordCoachData& w) -> std::optional<QueuePatternContext> {
            const LaunchPtr self = weak.lock();
            if (!self) return std::nullopt;
            const auto it = contexts.find(keyOf(*self, w));
            return it == contexts.end() ? std::nullopt : std::optional(it->second);
        };
        // Without settings the filter is on. The value is read once here, so a later change of the
        // setting doesn't affect this launch.
        const bool filter = l->settings ? l->settings->filterDrillWordsToTargetSound.value() : true;
        auto service = std::make_shared<CoachingContentService>(std::make_shared<DisabledCoachingLlm>(),
                                                                TemplatedCoachingGenerator(filter));
        // Shared by the templated coaching and the on-device upgrade, so both describe an item
        // from the same matched pattern and languages.
        const CoachingEvidenceFor evidence =
            [weak](const WordCoachData& w, const QString& reader) -> std::optional<CoachingEvidence> {
            const LaunchPtr self = weak.lock();
            return self ? evidenceFor(*self, w, keyOf(*self, w), reader) : std::nullopt;
        };
        launch->coachingContentAt = [service, evidence](
                                        const WordCoachData& w,
                                        const QString& reader) -> std::optional<CoachingContent> {
            const std::optional<CoachingEvidence> e = evidence(w, reader);
            if (!e) return std::nullopt;
            return service->generateTemplated(*e);
        };
        // The upgrade needs both the enabled setting and a messenger to reach the platform's
        // model. Otherwise coachingUpgradeAt stays null and the templated text is all there is.
        if (l->aiActive && wordCoachEntryEnv().messenger)
            launch->coachingUpgradeAt = appleCoachingUpgraderFor(
                l->settings, evidence, open, AppleIntelligenceLlmProvider(*wordCoachEntryEnv().messenger));
    }
    launch->onOpenWord = [context, langs, open](const QString& drillWord) {
        if (context)
            (void)openCoachWordCard(context, langs.nativeLanguage, langs.l2Code, open, drillWord,
                                    langs.workspaceId);
    };
    // No check of the widget is needed here: a deleted one turns into a null pointer, which
    // launchScriptPractice ignores. A blank sentence gives no script and starts nothing.
    launch->onPracticeSentence = [context](const QString& sentence) {
        if (const std::optional<Script> script = coachSentenceScript(sentence))
            launchScriptPractice(context, *script);
    };
    // Lookup and change work on one set, so whatever setPersonalTrainingWord alters in it is seen
    // by the next lookup. The key joins the trimmed word with its expected pronunciation, so the
    // same spelling with another pronunciation is a different entry.
    const auto keys = l->trainingKeys;
    const auto isPersonalTrainingWord = [keys](const WordCoachData& w) {
        return keys->count(aggregateMarkKey(w.word.trimmed().toStdString(), w.expectedIpa.toStdString())) > 0;
    };
    const auto onPersonalTrainingWordChanged = [keys, open, langs](const WordCoachData& w, bool on) {
        return setPersonalTrainingWord(on, w.expectedIpa, langs.l2Code, open, keys, w.word.trimmed(),
                                       langs.workspaceId.value_or(QString()));
    };

    WordCoachDialogInputs in;
    in.data = l->data;
    in.reviewItems = l->queue;
    in.compact = l->options.compact;
    in.initialPhoneticType = phonetic;
    in.history = l->history;
    in.historyAttempts = l->attempts;
    // Pairs each index with the opened word's take. For take 7 with indexes 2 and 5 the dialog
    // gets the keys (7, 2) and (7, 5), which can't be confused with word 2 of another take.
    for (const std::int64_t index : l->practiced)
        in.practicedWords.insert({l->data->captureId, static_cast<int>(index)});
    in.isPersonalTrainingWord = isPersonalTrainingWord;
    in.onPersonalTrainingWordChanged = onPersonalTrainingWordChanged;
    in.launch = launch;
    QWidget* dialog = nullptr;
    // An exception from `show` is moved into the returned future. Escaping from here it would
    // leave `done` open, and a caller waiting for the coach to close would wait forever.
    try {
        dialog = env.show(l->context, std::move(in));
    } catch (...) {
        l->done.fail(std::current_exception());
        return;
    }
    // No dialog means no destroyed signal to wait for, so the launch has to end here.
    if (!dialog) return l->stop();
    // The launch and what it holds live until the dialog is gone.
    QObject::connect(dialog, &QObject::destroyed, processContext(), [l] { l->stop(); });
}

// Fetches the takes behind the opened word and the queue in one read, for their dates and titles,
// then opens the dialog. If the read fails, the dialog opens without them.
void loadMetaThenOpen(const LaunchPtr& l) {
    std::vector<std::int64_t> ids;
    const auto add = [&ids](const std::optional<std::int64_t>& id) {
        // Words without a take are skipped and each take is asked for once: an opened word of take
        // 7 with queue items of takes 7, 7 and 9 gives the ids 7 and 9.
        if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    };
    add(l->data->captureId);
    for (const WordCoachDataPtr& item : l->queue) add(item->captureId);
    // Without any take there is nothing to read, so the dialog opens directly.
    if (ids.empty()) return openDialog(l);
    loadOr<std::map<std::int64_t, Capture>>(
        l->open, [ids](ErrorLibrary& library) { return library.capturesByIds(ids); }, {},
        [l](std::map<std::int64_t, Capture> captures) {
            if (l->gone()) return l->stop();
            for (const auto& [id, take] : captures) {
                l->dates[id] = take.startedAt;
                const QString title = QString::fromStdString(take.title).trimmed();
                // A blank title is left out of the map, so the title callback answers nullopt for
                // it, the same as for an unknown take, and not an empty string.
                if (!title.isEmpty()) l->titles[id] = title;
            }
            openDialog(l);
        });
}

// Ranks the words by the learner's patterns over the rolling days, then goes on to the take data.
// A failed read hands on an empty PrioritizationResult, and the opening continues from there.
void planThenContinue(const LaunchPtr& l) {
    // Only two or more items count as a queue to reorder. With none or one, the opened word alone
    // is matched, to give it coaching without changing the list.
    const bool isQueue = l->options.reviewItems.size() >= 2;
    const QList<WordCoachDataPtr> candidates =
        isQueue ? l->options.reviewItems : QList<WordCoachDataPtr>{l->data};
    const std::string native = l->languages.nativeLanguage.toStdString();
    const std::string l2 = l->languages.l2Code.toStdString();
    const std::string workspace = l->languages.workspaceId.value_or(QString()).toStdString();
    loadOr<PrioritizationResult>(
        l->open,
        [native, l2, workspace](ErrorLibrary& library) {
            // The store reads through the handle that withErrorLibrary closes afterwards.
            std::shared_ptr<ErrorLibrary> borrowed(&library, [](ErrorLibrary*) {});
            return PatternStore(borrowed).prioritizedForRollingDays(native, l2, workspace);
        },
        {},
        [l, isQueue, candidates](PrioritizationResult prioritization) {
            if (l->gone()) return l->stop();
            const WordRepairQueuePlan<WordCoachDataPtr> plan =
                assembleWordCoachQueue(prioritization, candidates);
            // The order the caller gave is the default; it is replaced only below, when the plan
            // has ranked something.
            l->queue = l->options.reviewItems;
            const QList<WordCoachDataPtr> ordered = plan.orderedPayloads();
            if (!plan.unprioritized && !ordered.isEmpty()) {
                l->prioritized = true;
                // A queue takes over the plan's order and the reason each item was chosen. A
                // single word gets just its pattern, so coaching is available but queuePatternAt
                // finds no context for it.
                if (isQueue) {
                    l->queue = ordered;
                    l->contexts = plan.contextByPayload();
                }
                l->patterns = plan.prioritizedByPayload();
            }
            loadMetaThenOpen(l);
        });
}

}  // namespace

// One instance for the whole process, created on first use and returned by reference so that the
// application can fill it in. Its entries are tested before use: without `show`, for instance, a
// launch ends without a dialog.
WordCoachEntryEnv& wordCoachEntryEnv() {
    static WordCoachEntryEnv env;
    return env;
}

// A proposed word needs the recorder even without a flagged issue, but that counts for the opened
// word alone. Queue items call for one only through a flagged issue, and null items are passed
// over.
bool wordCoachNeedsRepairRecorder(const WordCoachData& data, const QList<WordCoachDataPtr>& reviewItems) {
    if (data.hasFlaggedIssue() || data.isProposedWord) return true;
    return std::any_of(reviewItems.begin(), reviewItems.end(),
                       [](const WordCoachDataPtr& item) { return item && item->hasFlaggedIssue(); });
}

// The limit itself is not compact: 839.5 gives true and 840 gives false. A width that is not a
// number counts as not compact.
bool usesWordCoachCompactComposition(double width) {
    if (std::isnan(width)) return false;
    return width < 840.0;
}

// Turns a practice sentence into a script that has the trimmed text as both of its texts. Trimming
// comes before hashing, so spaces around a sentence don't change its id; a blank sentence gives
// nothing.
std::optional<Script> coachSentenceScript(const QString& sentence) {
    const QString text = sentence.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // FNV-1a over the UTF-8 bytes: the same sentence gives the same id in every run.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        // Where char is signed, a byte such as 0xC3 would be widened to a negative number and flip
        // the upper bits of the hash too. The cast keeps it at 195, and so keeps the id equal
        // across platforms.
        hash ^= static_cast<unsigned char>(byte);
        // The product is meant to wrap: unsigned 64-bit arithmetic drops the overflow by
        // definition, which this hash builds on.
        hash *= 1099511628211ULL;
    }
    return Script(QStringLiteral("coach-sentence-%1").arg(hash), text, text);
}

// Does nothing for blank text, a null widget or an environment without practiseScript. The caller
// gets no sign of which it was.
void launchScriptPractice(QWidget* context, const Script& script) {
    if (script.text.trimmed().isEmpty() || !context) return;
    if (const auto& practise = wordCoachEntryEnv().practiseScript) practise(context, script);
}

// Starts the chain of loads and returns at once; the future finishes when the coach is closed or
// the opening is given up. The steps run in sequence because they fill the same Launch, and each
// begins with gone(), so a widget deleted halfway ends the launch before the next read.
QFuture<void> showWordCoachWithHistory(QWidget* context, WordCoachDataPtr data, WordCoachLanguages languages,
                                       WordCoachHistoryOptions options) {
    if (!context || !data) return doneFuture();
    auto l = std::make_shared<Launch>();
    l->context = context;
    l->data = std::move(data);
    l->languages = std::move(languages);
    // The opener has to be taken out of `options` before the next line moves them away.
    l->open = openerOr(options.openLibrary);
    l->options = std::move(options);
    l->settings = wordCoachEntryEnv().settings;
    const QFuture<void> finished = l->done.future();
    const WordCoachData& word = *l->data;
    whenDone<std::vector<WordOccurrenceRow>>(
        loadHistory(l->open, word, l->languages), processContext(), [l](auto history) {
            if (l->gone()) return l->stop();
            l->history = history.result();
            whenDone<std::vector<WordRepairAttempt>>(
                loadAttempts(l->open, *l->data, l->languages), processContext(), [l](auto attempts) {
                    if (l->gone()) return l->stop();
                    l->attempts = attempts.result();
                    const std::function<void(std::set<std::int64_t>)> afterPracticed =
                        [l](std::set<std::int64_t> practiced) {
                            if (l->gone()) return l->stop();
                            l->practiced = std::move(practiced);
                            whenDone<std::set<std::string>>(
                                loadPersonalTrainingWordKeys(l->languages.l2Code, l->open,
                                                             l->languages.workspaceId.value_or(QString())),
                                processContext(), [l](QFuture<std::set<std::string>> keys) {
                                    if (l->gone()) return l->stop();
                                    // A failed or empty read leaves the set as it was created,
                                    // empty, so no word shows as a training word. The content is
                                    // assigned and the pointer kept, because the pointer is what
                                    // the callbacks share.
                                    if (!failureOf(keys) && keys.resultCount() > 0)
                                        *l->trainingKeys = keys.result();
                                    // The recorder is made only after the last check of the widget
                                    // in this step, so an opening abandoned earlier creates none.
                                    // The compact form gets no recorder at all, even for a flagged
                                    // word.
                                    if (wordCoachNeedsRepairRecorder(*l->data, l->options.reviewItems) &&
                                        !l->options.compact && wordCoachEntryEnv().makeRecorder)
                                        l->recorder =
                                            wordCoachEntryEnv().makeRecorder(l->languages.targetLocale);
                                    l->aiActive = appleCoachingEnabledFor(l->settings);
                                    planThenContinue(l);
                                });
                        };
                    // A word that belongs to no take has no practised indexes to read, so the
                    // chain goes on directly with an empty set.
                    if (!l->data->captureId) return afterPracticed({});
                    const std::int64_t take = *l->data->captureId;
                    loadOr<std::set<std::int64_t>>(
                        l->open, [take](ErrorLibrary& library) { return library.practicedWordIndexes(take); },
                        {}, afterPracticed);
                });
        });
    return finished;
}

namespace {

// What a capture and the settings together decide about building its words. Bundled so that the
// opened word and its queue are built with identical options.
struct CaptureLanguages {
    QString targetLocale;
    QString nativeLanguage;
    CaptureCoachOptions options;
};

// Accepts a null store: the languages then fall back to "en-US" and "en", and the tolerance to
// balanced.
CaptureLanguages captureLanguagesOf(const Capture& capture, SettingsStore* store, bool showHeard) {
    CaptureLanguages out;
    // The capture's own language wins over the setting. A code that is present but blank doesn't
    // lead back to the setting; after trimming it becomes "en-US".
    QString target = capture.l2Code ? QString::fromStdString(*capture.l2Code)
                     : store        ? store->l2Language.value()
                                    : QString();
    target = target.trimmed();
    out.targetLocale = target.isEmpty() ? QStringLiteral("en-US") : target;
    out.nativeLanguage = baseLanguageCode(store ? std::optional(store->l1Language.value()) : std::nullopt,
                                          QStringLiteral("en"));
    const FeedbackDisplayProfile profile = FeedbackDisplayProfile::forLanguage(
        out.targetLocale.toStdString(),
        store ? store->feedbackTolerance.value() : FeedbackTolerance::balanced);
    out.options.thresholds = profile.thresholds;
    out.options.nearEquivalent = profile.scoringNearEquivalence();
    out.options.preserveLength = profile.contrastsLength;
    // Showing what was heard and projecting onto the script exclude each other, so this option is
    // the reverse of `showHeard`.
    out.options.projectOntoScript = !showHeard;
    return out;
}

// Gives the code under which history is looked up. A non-blank code is returned exactly as stored,
// untrimmed, so it can differ from the trimmed targetLocale; a missing or blank one gives
// targetLocale.
QString l2CodeOf(const Capture& capture, const QString& targetLocale) {
    const QString own = QString::fromStdString(capture.l2Code.value_or(std::string())).trimmed();
    return own.isEmpty() ? targetLocale : QString::fromStdString(*capture.l2Code);
}

std::optional<QString> workspaceOfCapture(const Capture& capture) {
    if (!capture.workspaceId) return std::nullopt;
    return QString::fromStdString(*capture.workspaceId);
}

}  // namespace

// Opens the coach on one word of a take, with the take's review items as the queue. Both are built
// before anything is shown, and an index without a word ends the call with a finished future and a
// log entry.
QFuture<void> openWordCoachForCapture(QWidget* context, const Capture& capture, bool showHeard, int wordIndex,
                                      bool compact, std::optional<TranscriptPhoneticType> phoneticType) {
    SettingsStore* store = wordCoachEntryEnv().settings;
    const CaptureLanguages langs = captureLanguagesOf(capture, store, showHeard);
    const WordCoachDataPtr word =
        wordCoachDataForCapture(capture, langs.nativeLanguage, langs.targetLocale, wordIndex, langs.options);
    if (!word) {
        // Logged before the widget is checked, so the entry is written even when there is nothing
        // to open over. A capture without an id is logged as 0.
        CaptureLog* log = wordCoachEntryEnv().log ? wordCoachEntryEnv().log : &CaptureLog::instance();
        log->log(QStringLiteral("word-coach.open.no-data"),
                 {{"captureId", QVariant::fromValue(capture.id.value_or(0))},
                  {"wordIndex", wordIndex},
                  {"showHeard", showHeard},
                  {"compact", compact},
                  {"reason", QStringLiteral("wordCoachDataForCapture returned null (index off-spine?)")}});
        return doneFuture();
    }
    const QList<WordCoachDataPtr> queue =
        wordCoachReviewItemsForCapture(capture, langs.nativeLanguage, langs.targetLocale, langs.options);
    if (!context) return doneFuture();
    // An explicit choice wins, then the setting, then IPA when there are no settings.
    const TranscriptPhoneticType phonetic = phoneticType ? *phoneticType
                                            : store      ? store->transcriptPhoneticType.value()
                                                         : TranscriptPhoneticType::ipa;
    WordCoachHistoryOptions options;
    options.compact = compact;
    options.initialPhoneticType = phonetic;
    options.openedFromCaptureId = capture.id;
    options.reviewItems = queue;
    return showWordCoachWithHistory(context, word,
                                    {langs.nativeLanguage, l2CodeOf(capture, langs.targetLocale),
                                     langs.targetLocale, workspaceOfCapture(capture)},
                                    std::move(options));
}

// Rebuilds the word from a stored practice attempt, so no take is read and no queue is given: the
// dialog has this word alone. A blank token or missing widget finishes at once.
QFuture<void> openWordCoachForAttempt(QWidget* context, const WordRepairAttempt& attempt,
                                      const QString& nativeLanguage, ErrorLibraryHandleOpener openLibrary,
                                      const QString& targetLocale,
                                      TranscriptPhoneticType initialPhoneticType) {
    const QString word = QString::fromStdString(attempt.token).trimmed();
    if (word.isEmpty() || !context) return doneFuture();
    RepairTakeOptions options;
    for (const auto& [symbol, score] : attempt.targetPhonemeScores)
        options.targetPhonemeScores[QString::fromStdString(symbol)] = static_cast<int>(score);
    const QList<PhonemeAlignment> alignments(attempt.phonemeAlignments.begin(),
                                             attempt.phonemeAlignments.end());
    const WordCoachDataPtr data = wordCoachDataForRepairTake(
        QString::fromStdString(attempt.analyzedActualIpa.value_or(std::string())), alignments,
        QString::fromStdString(attempt.expectedIpa),
        attempt.l1Code ? QString::fromStdString(*attempt.l1Code) : nativeLanguage,
        attempt.score ? std::optional<int>(static_cast<int>(*attempt.score)) : std::nullopt, targetLocale,
        attempt.audioPath ? std::optional(QString::fromStdString(*attempt.audioPath)) : std::nullopt, word,
        options);
    if (!data) return doneFuture();
    // The attempt's stored language is used for the lookups, with targetLocale in its place when
    // it is blank. This keeps the history within the language the attempt was saved under.
    const QString stored = QString::fromStdString(attempt.l2Code);
    WordCoachHistoryOptions history;
    history.initialPhoneticType = initialPhoneticType;
    history.openLibrary = std::move(openLibrary);
    return showWordCoachWithHistory(
        context, data,
        {nativeLanguage, stored.trimmed().isEmpty() ? targetLocale : stored, targetLocale,
         attempt.workspaceId ? std::optional(QString::fromStdString(*attempt.workspaceId)) : std::nullopt},
        std::move(history));
}

// Reads the occurrence's take again and opens the coach on the word at its index. The future gives
// false when the take, the widget or the word is missing, which lets a caller fall back to
// something else.
QFuture<bool> openWordCoachForOccurrence(QWidget* context, const WordOccurrenceRow& occurrence,
                                         const QString& nativeLanguage, ErrorLibraryHandleOpener openLibrary,
                                         const QString& targetLocale,
                                         TranscriptPhoneticType initialPhoneticType) {
    Completer<bool> out;
    const ErrorLibraryHandleOpener open = openerOr(openLibrary);
    const QPointer<QWidget> view = context;
    const std::int64_t id = occurrence.captureId;
    const int index = static_cast<int>(occurrence.wordIndex);
    loadOr<std::optional<Capture>>(
        open, [id](ErrorLibrary& library) { return library.captureById(id); }, std::nullopt,
        [=](std::optional<Capture> capture) {
            if (!capture || !view) return out.complete(false);
            const WordCoachDataPtr data =
                wordCoachDataForCapture(*capture, nativeLanguage, targetLocale, index);
            if (!data) return out.complete(false);
            WordCoachHistoryOptions options;
            options.reviewItems = wordCoachReviewItemsForCapture(*capture, nativeLanguage, targetLocale);
            options.initialPhoneticType = initialPhoneticType;
            // The resolved opener is passed on, so the coach reads from the same library in which
            // the take was found.
            options.openLibrary = open;
            // True arrives only when the coach has finished, not when it appears. The outcome of
            // that future isn't looked at, so true is also given when showing the dialog failed.
            whenDone<void>(showWordCoachWithHistory(view, data,
                                                    {nativeLanguage, l2CodeOf(*capture, targetLocale),
                                                     targetLocale, workspaceOfCapture(*capture)},
                                                    std::move(options)),
                           processContext(), [out](QFuture<void>) { out.complete(true); });
        });
    return out.future();
}

// Looks for the exact pronunciation first and then for any, and returns the first row found.
// Errors and no match both come out as nullopt, so the result can be read without a failure check.
QFuture<std::optional<WordOccurrenceRow>> latestOccurrenceForAggregate(
    const WordAggregate& aggregate, const QString& l2Code, ErrorLibraryHandleOpener openLibrary,
    const std::optional<QString>& workspaceId) {
    Completer<std::optional<WordOccurrenceRow>> out;
    WordHistoryQuery query;
    query.token = aggregate.token;
    query.expectedIpa = aggregate.expectedIpa;
    query.l2Code = l2Code.toStdString();
    query.workspaceId = workspaceOf(workspaceId);
    query.limit = 1;
    // Both queries run inside one `use` call, on one handle. The handle is in use until the future
    // returned from the lambda completes, which is what keeps `lib` valid for the second query.
    loadOr<std::optional<WordOccurrenceRow>>(
        openerOr(openLibrary),
        [query](ErrorLibrary& library) {
            Completer<std::optional<WordOccurrenceRow>> found;
            ErrorLibrary* lib = &library;
            whenDone<std::vector<WordOccurrenceRow>>(
                library.queryWordHistory(query), processContext(), [found, lib, query](auto exact) {
                    // The error has to be passed on by hand: calling result() on it would throw
                    // inside the continuation and leave `found` unfinished, and the waiting opener
                    // with it.
                    if (std::exception_ptr failure = failureOf(exact)) return found.fail(failure);
                    if (!exact.result().empty()) return found.complete(exact.result().front());
                    // The retry changes nothing but the pronunciation rule, so language, workspace
                    // and limit still apply. It also serves aggregates with an empty
                    // pronunciation, such as those from openCoachWordCard.
                    WordHistoryQuery any = query;
                    any.anyPronunciation = true;
                    whenDone<std::vector<WordOccurrenceRow>>(lib->queryWordHistory(any), processContext(),
                                                             [found](auto rows) {
                                                                 if (std::exception_ptr f = failureOf(rows))
                                                                     return found.fail(f);
                                                                 if (rows.result().empty())
                                                                     return found.complete(std::nullopt);
                                                                 found.complete(rows.result().front());
                                                             });
                });
            return found.future();
        },
        std::nullopt, [out](std::optional<WordOccurrenceRow> row) { out.complete(row); });
    return out.future();
}

// Prefers a real occurrence of the word and falls back to a proposed word built from its spelling
// and pronunciation. The future completes when the coach that was opened has closed, or at once
// when nothing can be opened.
QFuture<void> openWordPracticeForAggregate(QWidget* context, const WordAggregate& aggregate,
                                           const QString& nativeLanguage, const QString& l2Code,
                                           const std::optional<QString>& workspaceId,
                                           ErrorLibraryHandleOpener openLibrary) {
    const QString native = nativeLanguage.trimmed().isEmpty() ? QStringLiteral("en") : nativeLanguage;
    const QString token = QString::fromStdString(aggregate.token).trimmed();
    if (token.isEmpty() || !context) return doneFuture();
    const ErrorLibraryHandleOpener open = openerOr(openLibrary);
    const QPointer<QWidget> view = context;
    Completer<void> out;
    // Used in two places: when no occurrence is known, and when one is known but its take or word
    // can't be opened. Each way out completes `out`, so the caller isn't left waiting.
    const auto proposed = [=] {
        if (!view) return out.complete();
        const WordCoachDataPtr data = wordCoachDataForProposedWord(
            QString::fromStdString(aggregate.expectedIpa), native, l2Code, token);
        if (!data) return out.complete();
        WordCoachHistoryOptions options;
        options.openLibrary = open;
        whenDone<void>(
            showWordCoachWithHistory(view, data, {native, l2Code, l2Code, workspaceId}, std::move(options)),
            processContext(), [out](QFuture<void>) { out.complete(); });
    };
    whenDone<std::optional<WordOccurrenceRow>>(
        latestOccurrenceForAggregate(aggregate, l2Code, open, workspaceId), processContext(),
        [=](QFuture<std::optional<WordOccurrenceRow>> found) {
            if (!view) return out.complete();
            const std::optional<WordOccurrenceRow> row = found.result();
            if (!row) return proposed();
            whenDone<bool>(openWordCoachForOccurrence(view, *row, native, open, l2Code), processContext(),
                           [=](QFuture<bool> opened) {
                               // True means the coach was shown and closed again, so opening the
                               // proposed word now would bring up a second one. False with the
                               // widget still there is the case the fallback is for.
                               if (opened.result() || !view) return out.complete();
                               proposed();
                           });
        });
    return out.future();
}

// Opens a card for a bare word, such as a drill word from the coaching. The aggregate has no
// pronunciation, so the search ends up accepting any; the count and time only complete the record
// and are not read on the way to the card.
QFuture<void> openCoachWordCard(QWidget* context, const QString& nativeLanguage, const QString& l2Code,
                                ErrorLibraryHandleOpener openLibrary, const QString& word,
                                const std::optional<QString>& workspaceId) {
    const QString token = word.trimmed();
    if (token.isEmpty() || !context) return doneFuture();
    WordAggregate aggregate;
    aggregate.token = token.toStdString();
    aggregate.count = 1;
    aggregate.lastSeen = QDateTime::currentDateTime();
    return openWordPracticeForAggregate(context, aggregate, nativeLanguage, l2Code, workspaceId,
                                        std::move(openLibrary));
}

// Goes through the pattern's takes in order and opens the first one that has review items; later
// takes are not visited. Gives false when no take qualifies or the widget is gone, and true after
// the coach has finished.
QFuture<bool> openPatternRepairQueue(QWidget* context, const QString& nativeLanguage,
                                     const QString& targetLanguage, const PronunciationPattern& pattern,
                                     const std::optional<QString>& workspaceId,
                                     ErrorLibraryHandleOpener openLibrary) {
    // State of the walk, shared by its asynchronous steps. `next` is the position of the take to
    // try next and only grows, so the walk ends after at most as many reads as there are ids.
    struct Walk {
        QPointer<QWidget> view;
        std::vector<std::int64_t> ids;
        std::size_t next = 0;
        ErrorLibraryHandleOpener open;
        Completer<bool> out;
        std::function<void()> step;
    };
    auto w = std::make_shared<Walk>();
    w->view = context;
    w->ids = pattern.captureIds;
    w->open = openerOr(openLibrary);
    const std::string phone = pattern.phone;
    // The walk owns `step`, so a strong pointer captured in `step` would form a cycle and neither
    // would ever be freed. Between steps the pending read's continuation keeps the walk alive
    // through `self`.
    const std::weak_ptr<Walk> weak = w;
    w->step = [weak, phone, nativeLanguage, targetLanguage, workspaceId] {
        const std::shared_ptr<Walk> self = weak.lock();
        if (!self) return;
        if (self->next >= self->ids.size()) {
            self->out.complete(false);
            return;
        }
        // The position moves on before the read starts, so calling step() again takes the next id.
        // With ids 4, 9 and 12, where 4 no longer exists and 9 has no review items, the third read
        // opens take 12.
        const std::int64_t id = self->ids[self->next++];
        loadOr<std::optional<Capture>>(
            self->open, [id](ErrorLibrary& library) { return library.captureById(id); }, std::nullopt,
            [self, phone, nativeLanguage, targetLanguage, workspaceId](std::optional<Capture> capture) {
                if (!self->view) return self->out.complete(false);
                if (!capture) return self->step();
                const QList<WordCoachDataPtr> items =
                    wordCoachReviewItemsForCapture(*capture, nativeLanguage, targetLanguage);
                if (items.isEmpty()) return self->step();
                // The queue keeps all the take's items, and the pattern only decides where it
                // starts: at the first item whose pattern keys contain the phone, or at the front
                // when none does.
                WordCoachDataPtr opened = items.front();
                for (const WordCoachDataPtr& item : items) {
                    const auto keys = repairCandidateFor(item).patternKeys;
                    if (std::find(keys.begin(), keys.end(), phone) != keys.end()) {
                        opened = item;
                        break;
                    }
                }
                WordCoachHistoryOptions options;
                options.reviewItems = items;
                options.openLibrary = self->open;
                whenDone<void>(showWordCoachWithHistory(self->view, opened,
                                                        {nativeLanguage, l2CodeOf(*capture, targetLanguage),
                                                         targetLanguage, workspaceId},
                                                        std::move(options)),
                               processContext(), [self](QFuture<void>) { self->out.complete(true); });
            });
    };
    const QFuture<bool> result = w->out.future();
    w->step();
    return result;
}

}  // namespace tarvello::app
