#include "screens/word_practice/word_practice_selection.hpp"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "engine/client/async.hpp"
#include "engine/coaching/llm_provider.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/srs/fsrs_due_queue.hpp"
#include "engine/srs/fsrs_time.hpp"
#include "engine/takes/word_normalization.hpp"
#include "screens/word_coach/word_coach_entry.hpp"
#include "screens/word_practice/word_practice_plan_dialog.hpp"
#include "screens/word_practice/word_practice_session.hpp"
#include "services/workspace/active_workspace.hpp"
#include "widgets/word_coach/coaching_upgrade.hpp"

namespace tarvello::app {

namespace {

constexpr int kCommonWindowMax = 60;
constexpr int kSessionWordLimit = 60;

QString practiceKeyOf(const std::string& token) {
    return QString::fromStdString(normalizeToken(token));
}
QString practiceKeyOf(const QString& token) {
    return practiceKeyOf(token.toStdString());
}

QString practiceNfc(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !normalizer) return text.normalized(QString::NormalizationForm_C);
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    const icu::UnicodeString out = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return text.normalized(QString::NormalizationForm_C);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QList<WordAggregate> practiceCandidatesOf(const QList<WordAggregate>& words, const QString& language) {
    QList<WordAggregate> out;
    for (const WordAggregate& w : words)
        if (isPracticeWordCandidate(w, language)) out << w;
    return out;
}

QFuture<QList<WordAggregate>> coachPicks(const CoachOrder& order, const QList<WordAggregate>& candidates,
                                         int count) {
    const auto firstOf = [count](QList<WordAggregate> list) {
        if (list.size() > count) list.resize(std::max(count, 0));
        return list;
    };
    if (count <= 0 || candidates.isEmpty()) return QtFuture::makeReadyFuture(QList<WordAggregate>{});
    if (!order) return QtFuture::makeReadyFuture(firstOf(candidates));
    QFuture<QList<WordAggregate>> ordered;
    try {
        ordered = order(candidates);
    } catch (...) {
        return QtFuture::makeReadyFuture(firstOf(candidates));
    }
    Completer<QList<WordAggregate>> out;
    whenDone<QList<WordAggregate>>(ordered, processContext(),
                                   [out, candidates, firstOf](QFuture<QList<WordAggregate>> f) {
                                       out.complete(firstOf(failureOf(f) ? candidates : f.result()));
                                   });
    return out.future();
}

}  // namespace

QString wordPracticeModeName(WordPracticeMode mode) {
    switch (mode) {
        case WordPracticeMode::coach:
            return QStringLiteral("coach");
        case WordPracticeMode::random:
            return QStringLiteral("random");
        case WordPracticeMode::topErrors:
            return QStringLiteral("topErrors");
        case WordPracticeMode::custom:
            break;
    }
    return QStringLiteral("custom");
}

CustomPracticeWordsParseResult parseCustomPracticeWords(const QString& typed) {
    static const QRegularExpression letters(QStringLiteral("\\p{L}+"));
    static const QRegularExpression digits(QStringLiteral("\\p{N}+"));
    static const QRegularExpression symbols(QStringLiteral("[^\\p{L}\\p{N}\\s]"));
    const QString text = practiceNfc(typed);
    CustomPracticeWordsParseResult r;
    QSet<QString> seen;
    for (auto it = letters.globalMatch(text); it.hasNext();) {
        const QString run = it.next().captured().trimmed();
        if (run.isEmpty()) continue;
        ++r.tokenCount;
        const QString key = practiceKeyOf(run);
        if (key.isEmpty() || seen.contains(key)) continue;
        seen.insert(key);
        r.words << run;
    }
    for (auto it = digits.globalMatch(text); it.hasNext(); it.next()) ++r.numericChunkCount;
    r.hadPunctuation = symbols.match(text).hasMatch();
    return r;
}

QList<WordAggregate> customPracticeAggregates(const QStringList& words) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<WordAggregate> out;
    for (const QString& w : words) {
        WordAggregate a;
        a.token = w.toStdString();
        a.count = 1;
        a.lastSeen = now;
        out << a;
    }
    return out;
}

QList<WordAggregate> commonPracticeWindow(const QList<WordAggregate>& learner, std::optional<int> limit,
                                          int offset, const QList<CommonVocabularyWord>& ranked) {
    QSet<QString> keys;
    for (const WordAggregate& w : learner) keys.insert(practiceKeyOf(w.token));
    QList<WordAggregate> fresh;
    for (const CommonVocabularyWord& w : ranked) {
        const QString key = practiceKeyOf(w.word);
        if (keys.contains(key)) continue;
        keys.insert(key);
        fresh << w.toPracticeAggregate();
    }
    const int skip = std::max(offset, 0);
    const int take = std::min(std::max(limit.value_or(kCommonWindowMax), 0), kCommonWindowMax);
    return fresh.mid(std::min<qsizetype>(skip, fresh.size()), take);
}

CoachOrder fsrsCoachOrder(ErrorLibraryHandleOpener open, const QString& targetLanguage,
                          const std::optional<QString>& workspaceId) {
    return [open, language = targetLanguage.toStdString(),
            workspace = workspaceId ? std::optional<std::string>(workspaceId->toStdString()) : std::nullopt](
               const QList<WordAggregate>& candidates) -> QFuture<QList<WordAggregate>> {
        if (!open)
            return failedFuture<QList<WordAggregate>>(
                std::make_exception_ptr(std::runtime_error("no database")));
        Completer<QList<WordAggregate>> out;
        whenDone<std::shared_ptr<ErrorLibrary>>(
            open(), processContext(),
            [out, language, workspace, candidates](QFuture<std::shared_ptr<ErrorLibrary>> opened) {
                if (std::exception_ptr failure = failureOf(opened)) return out.fail(failure);
                const std::shared_ptr<ErrorLibrary> library = opened.result();
                if (!library) return out.fail(std::make_exception_ptr(std::runtime_error("no database")));
                QFuture<std::vector<FsrsDueWord>> built;
                try {
                    built = FsrsDueQueue(library, language, workspace)
                                .build(std::vector<WordAggregate>(candidates.begin(), candidates.end()));
                } catch (...) {
                    built = failedFuture<std::vector<FsrsDueWord>>(std::current_exception());
                }
                whenDone<std::vector<FsrsDueWord>>(
                    built, processContext(), [out, library](QFuture<std::vector<FsrsDueWord>> done) {
                        whenDone<void>(library->close(), processContext(), [out, done](QFuture<void>) {
                            if (std::exception_ptr failure = failureOf(done)) return out.fail(failure);
                            const FsrsTime now = fsrsTimeFrom(QDateTime::currentDateTimeUtc());
                            QList<WordAggregate> due, later;
                            for (const FsrsDueWord& w : QFuture<std::vector<FsrsDueWord>>(done).result())
                                (w.isDueAt(now) ? due : later) << w.word;
                            out.complete(due + later);
                        });
                    });
            });
        return out.future();
    };
}

QFuture<QList<WordAggregate>> selectPracticeWords(const QList<WordAggregate>& learner,
                                                  const QList<WordAggregate>& commonWords, int wanted,
                                                  const QString& targetLanguage, WordPracticeMode mode,
                                                  const CoachOrder& coachOrder) {
    const QList<WordAggregate> queue = practiceCandidatesOf(learner, targetLanguage);
    const QList<WordAggregate> common = practiceCandidatesOf(commonWords, targetLanguage);
    if ((queue.isEmpty() && common.isEmpty()) || wanted <= 0)
        return QtFuture::makeReadyFuture(QList<WordAggregate>{});
    const int count = std::min<int>(wanted, int(queue.size() + common.size()));
    switch (mode) {
        case WordPracticeMode::custom:
            return QtFuture::makeReadyFuture(QList<WordAggregate>{});
        case WordPracticeMode::random: {
            QList<WordAggregate> all = queue + common;
            std::shuffle(all.begin(), all.end(), *QRandomGenerator::global());
            return QtFuture::makeReadyFuture(all.mid(0, count));
        }
        case WordPracticeMode::topErrors: {
            QList<WordAggregate> out = queue.mid(0, count);
            if (out.size() < count) out += common.mid(0, count - out.size());
            return QtFuture::makeReadyFuture(out);
        }
        case WordPracticeMode::coach:
            break;
    }
    const int learnerCount =
        common.isEmpty() ? count : std::min<int>(int(queue.size()), std::max(1, int(0.7 * count)));
    Completer<QList<WordAggregate>> out;
    whenDone<QList<WordAggregate>>(
        coachPicks(coachOrder, queue, learnerCount), processContext(),
        [out, queue, common, count, coachOrder](QFuture<QList<WordAggregate>> learnerDone) {
            const QList<WordAggregate> learnerPicks = learnerDone.result();
            QSet<QString> picked;
            for (const WordAggregate& w : learnerPicks) picked.insert(practiceKeyOf(w.token));
            QList<WordAggregate> remaining;
            for (const WordAggregate& w : common)
                if (!picked.contains(practiceKeyOf(w.token))) remaining << w;
            whenDone<QList<WordAggregate>>(
                coachPicks(coachOrder, remaining, count - int(learnerPicks.size())), processContext(),
                [out, queue, count, learnerPicks](QFuture<QList<WordAggregate>> commonDone) {
                    QList<WordAggregate> result = learnerPicks + commonDone.result();
                    // The tokens as they stood before the top-up: a word the queue holds twice may come
                    // twice.
                    QSet<QString> before;
                    for (const WordAggregate& w : result) before.insert(practiceKeyOf(w.token));
                    for (const WordAggregate& w : queue) {
                        if (result.size() >= count) break;
                        if (!before.contains(practiceKeyOf(w.token))) result << w;
                    }
                    out.complete(result);
                });
        });
    return out.future();
}

QFuture<bool> customWordLanguageCheckAvailable(const SettingsStore* settings) {
    if (!appleCoachingEnabledFor(settings)) return QtFuture::makeReadyFuture(false);
    channels::BinaryMessenger* messenger = wordCoachEntryEnv().messenger;
    if (!messenger) return QtFuture::makeReadyFuture(false);
    Completer<bool> out;
    QFuture<bool> asked;
    try {
        asked = AppleIntelligenceLlmProvider(*messenger).available();
    } catch (...) {
        return QtFuture::makeReadyFuture(false);
    }
    whenDone<bool>(asked, processContext(),
                   [out](QFuture<bool> f) { out.complete(!failureOf(f) && f.result()); });
    return out.future();
}

QFuture<ExerciseOutcome> showWordPracticeSession(
    QWidget* context, const std::optional<QString>& nativeLanguage, const QString& targetLanguage,
    const QList<WordAggregate>& learnerWords, const std::optional<QString>& workspaceId,
    WordPracticeSessionOptions options, WordPracticeEntryEnv env) {
    if (!env.ranked)
        env.ranked = [](const QString& native, const QString& target) {
            auto repository = std::make_shared<CommonVocabularyRepository>();
            return repository->ranked(native, target)
                .then([repository](const QList<CommonVocabularyWord>& w) { return w; });
        };
    if (!env.pickPlan) env.pickPlan = pickPracticePlan;
    if (!env.languageCheck)
        env.languageCheck = [] { return customWordLanguageCheckAvailable(wordCoachEntryEnv().settings); };
    if (!env.coachOrder)
        env.coachOrder = fsrsCoachOrder(wordCoachEntryEnv().openLibrary, targetLanguage, workspaceId);
    if (!env.openSession)
        env.openSession = [](QWidget* c, const std::optional<QString>& native, const QString& target,
                             const QList<WordAggregate>& words, const std::optional<QString>& workspace) {
            return showWordPracticeSessionForWords(c, native, target, words, workspace);
        };
    const QList<WordAggregate> candidates = practiceCandidatesOf(learnerWords, targetLanguage);
    const QString native = nativeLanguage.value_or(QStringLiteral("en-US"));
    QFuture<QList<CommonVocabularyWord>> ranked;
    try {
        ranked = env.ranked(native, targetLanguage);
    } catch (...) {
        ranked = QtFuture::makeReadyFuture(QList<CommonVocabularyWord>{});
    }
    QPointer<QWidget> guard(context);
    Completer<ExerciseOutcome> out;
    auto shared = std::make_shared<WordPracticeEntryEnv>(std::move(env));
    whenDone<QList<CommonVocabularyWord>>(
        ranked, processContext(), [=](QFuture<QList<CommonVocabularyWord>> rankedDone) {
            const QList<WordAggregate> common =
                failureOf(rankedDone)
                    ? QList<WordAggregate>{}
                    : commonPracticeWindow(candidates, options.commonVocabularyLimit,
                                           options.commonVocabularyOffset, rankedDone.result());
            if (!guard) return out.complete(ExerciseOutcome::unavailable);
            const int available = int(candidates.size() + common.size());
            const int count = std::min(options.sessionWordLimit.value_or(kSessionWordLimit), available);
            // A prescribed session (a path step) with no word to practise has nothing to open.
            if (options.prescribedCoachCount && count < 1) return out.complete(ExerciseOutcome::unavailable);
            QFuture<std::optional<WordPracticePlan>> plan;
            if (!options.prescribedCoachCount)
                plan = shared->pickPlan(guard, targetLanguage, shared->languageCheck, count);
            else if (count >= 1 && *options.prescribedCoachCount >= 1)
                plan = QtFuture::makeReadyFuture(std::optional<WordPracticePlan>(WordPracticePlan{
                    WordPracticeMode::coach, std::min(count, *options.prescribedCoachCount), {}}));
            else
                plan = QtFuture::makeReadyFuture(std::optional<WordPracticePlan>());
            whenDone<std::optional<WordPracticePlan>>(
                plan, processContext(), [=](QFuture<std::optional<WordPracticePlan>> planDone) {
                    if (failureOf(planDone) || !planDone.result() || !guard)
                        return out.complete(ExerciseOutcome::abandoned);
                    const WordPracticePlan chosen = *planDone.result();
                    QFuture<QList<WordAggregate>> words =
                        chosen.mode == WordPracticeMode::custom
                            ? QtFuture::makeReadyFuture(customPracticeAggregates(chosen.customWords))
                            : selectPracticeWords(candidates, common, chosen.count, targetLanguage,
                                                  chosen.mode, shared->coachOrder);
                    whenDone<QList<WordAggregate>>(
                        words, processContext(), [=](QFuture<QList<WordAggregate>> w) {
                            if (failureOf(w) || w.result().isEmpty() || !guard)
                                return out.complete(ExerciseOutcome::unavailable);
                            whenDone<ExerciseOutcome>(
                                shared->openSession(guard, nativeLanguage, targetLanguage, w.result(),
                                                    workspaceId),
                                processContext(), [out](QFuture<ExerciseOutcome> done) {
                                    out.complete(failureOf(done) ? ExerciseOutcome::abandoned
                                                                 : done.result());
                                });
                        });
                });
        });
    return out.future();
}

namespace {

ActiveWorkspace appWorkspace() {
    SettingsStore* settings = wordCoachEntryEnv().settings;
    return settings ? ActiveWorkspace::fromSettings(*settings) : ActiveWorkspace::defaultWorkspace();
}

}  // namespace

QFuture<ExerciseOutcome> showWordPracticeSessionFromErrors(QWidget* context,
                                                           WordPracticeSessionOptions options) {
    const ActiveWorkspace workspace = appWorkspace();
    const ErrorLibraryHandleOpener open = wordCoachEntryEnv().openLibrary;
    QFuture<std::vector<WordAggregate>> words =
        open ? withErrorLibrary<std::vector<WordAggregate>>(
                   open,
                   [workspace](ErrorLibrary& library) {
                       return library
                           .queryErrorOverview({.languageCode = workspace.l2Code.toStdString(),
                                                .workspaceId = workspace.id.toStdString(),
                                                .includeFunctionWords = false})
                           .then([](const ErrorOverview& o) { return o.topWords; });
                   })
             : QtFuture::makeReadyFuture(std::vector<WordAggregate>{});
    QPointer<QWidget> guard(context);
    Completer<ExerciseOutcome> out;
    whenDone<std::vector<WordAggregate>>(words, processContext(), [=](QFuture<std::vector<WordAggregate>> f) {
        if (!guard) return out.complete(ExerciseOutcome::unavailable);
        QList<WordAggregate> list;
        if (!failureOf(f))
            for (const WordAggregate& w : f.result()) list << w;
        whenDone<ExerciseOutcome>(
            showWordPracticeSession(guard, workspace.l1Code, workspace.l2Code, list, workspace.id, options),
            processContext(), [out](QFuture<ExerciseOutcome> done) {
                out.complete(failureOf(done) ? ExerciseOutcome::abandoned : done.result());
            });
    });
    return out.future();
}

OpenWordCoach wordPracticeExerciseOpener(QWidget* context) {
    QPointer<QWidget> guard(context);
    return [guard](std::optional<int> count, int offset) -> QFuture<ExerciseOutcome> {
        if (!guard) return QtFuture::makeReadyFuture(ExerciseOutcome::unavailable);
        return showWordPracticeSessionFromErrors(
            guard, {.commonVocabularyOffset = offset, .prescribedCoachCount = count});
    };
}

}  // namespace tarvello::app
