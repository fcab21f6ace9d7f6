/*
 * Decides from stored practice data whether a workout block was done between two times, and with
 * what confidence and average score. measureBlock picks the route by block kind: exercise sessions
 * with their attempts, drill sessions, or recorded captures, with fallbacks from one to the next.
 * The reads are asynchronous and joined with chainFuture on the application object, so the
 * continuations carry copies of the service and its fields instead of `this`. The free functions
 * hold the rules for what counts as work and read word counts out of transcript JSON; a transcript
 * that can't be parsed counts as zero words.
 */
#include "services/workout/workout_measure.hpp"

#include <QCoreApplication>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/prosody/scripts/script.hpp"
#include "engine/dao/error_library.hpp"
#include "services/exercises/exercise_kind.hpp"
#include "services/workout/workout_service.hpp"
#include "util/core/future_chain.hpp"

namespace tarvello::app {

namespace {

// Gives nothing both for text that fails to parse and for valid JSON that is not an object, so
// callers may use find() on the result without checking its type.
std::optional<nlohmann::json> transcriptObjectOf(const std::string& text) {
    try {
        auto json = nlohmann::json::parse(text);
        if (json.is_object()) return json;
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

// A missing key and a value of another type both give 0, so partial transcripts need no special
// handling by the callers.
int transcriptListSize(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

// Reads the nested list heard.words, as opposed to the top-level words list.
int heardWordCount(const nlohmann::json& transcript) {
    const auto heard = transcript.find("heard");
    return heard != transcript.end() && heard->is_object() ? transcriptListSize(*heard, "words") : 0;
}

// The cast relies on the enumerators being declared from weakest to strongest; reordering them
// would change which capture's confidence wins in measureCaptureBlock.
int confidenceRank(MeasurementConfidence c) {
    return static_cast<int>(c);  // unavailable < low < usable < high
}

// The rounded-down mean, none without scores.
std::optional<int> flooredMean(const std::vector<std::int64_t>& scores) {
    if (scores.empty()) return std::nullopt;
    std::int64_t sum = 0;
    for (std::int64_t s : scores) sum += s;
    // Scores 70, 71 and 71 sum to 212, and 212 / 3 = 70.67 gives 70.
    return static_cast<int>(std::floor(static_cast<double>(sum) / static_cast<double>(scores.size())));
}

// Both ends are inclusive, so an event exactly at the start or the end belongs to the block.
bool inWindow(const QDateTime& t, const QDateTime& start, const QDateTime& end) {
    return t >= start && t <= end;
}

// The lower-cased language before its first "-" or "_".
QString workoutBaseLanguage(const QString& code) {
    QString base = code.trimmed().toLower();
    // A missing separator counts as the full length, so the nearer one wins: "zh_Hans-CN" has "_"
    // at 2 and "-" at 7 and gives "zh", while "fr" stays whole.
    const qsizetype cut = std::min(base.indexOf(u'-') < 0 ? base.size() : base.indexOf(u'-'),
                                   base.indexOf(u'_') < 0 ? base.size() : base.indexOf(u'_'));
    return base.left(cut);
}

// The attempts of the sessions, read one session after the other.
QFuture<std::vector<ExerciseAttemptRow>> attemptsOfSessions(std::shared_ptr<ErrorLibrary> library,
                                                            std::vector<std::int64_t> ids) {
    // Shared by all the steps, since each continuation outlives this call. Rows are appended in
    // the order of the ids.
    auto collected = std::make_shared<std::vector<ExerciseAttemptRow>>();
    QObject* loop = QCoreApplication::instance();
    QFuture<void> chain = QtFuture::makeReadyFuture();
    // Each query is started from a continuation of the previous step's future, which keeps the
    // reads in sequence. With no ids the chain is already finished and the result is an empty
    // list.
    for (std::int64_t id : ids)
        chain = chainFuture(chain, loop, [library, id, collected, loop] {
            return chainFuture(library->queryExerciseAttempts(id), loop,
                               [collected](std::vector<ExerciseAttemptRow> rows) {
                                   collected->insert(collected->end(), rows.begin(), rows.end());
                                   return QtFuture::makeReadyFuture();
                               });
        });
    return chainFuture(chain, loop, [collected] { return QtFuture::makeReadyFuture(*collected); });
}

}  // namespace

// Every known measure has to pass; an absent prompt length or score is not held against the
// attempt. The limits themselves pass: 2000 ms, one word, 35% of the prompt and a score of 20.
bool attemptCountsAsWork(const AttemptEffort& e) {
    if (e.durationMs < 2000 || e.spokenWords < 1) return false;
    // For a prompt of 20 words, 7 spoken words give 0.35 and pass, while 6 give 0.30 and fail. The
    // check for at least 1 also rules out a division by zero.
    if (e.promptWords && *e.promptWords >= 1 &&
        static_cast<double>(e.spokenWords) / static_cast<double>(*e.promptWords) < 0.35)
        return false;
    return !e.score || *e.score >= 20;
}

// Works by exclusion: a status other than these three counts as evidence, so a new status that
// should not count has to be added here.
bool attemptStatusIsEvidence(const std::string& status) {
    return status != "skipped" && status != "abandoned" && status != "insufficient";
}

// A non-blank expected_text marks a reading, and then only heard.words is counted. A reading
// without that list gives 0 and does not fall back to the top-level words.
int scoredWordCountFromTranscript(const std::string& transcriptJson) {
    const auto t = transcriptObjectOf(transcriptJson);
    if (!t) return 0;
    const auto expected = t->find("expected_text");
    const bool reading = expected != t->end() && expected->is_string() &&
                         !QString::fromStdString(expected->get<std::string>()).trimmed().isEmpty();
    return reading ? heardWordCount(*t) : transcriptListSize(*t, "words");
}

// Zero stands for no usable prompt: missing, not a string, or blank. measureCaptureBlock then
// leaves promptWords unset, which skips the share-of-prompt test.
int promptWordCountFromTranscript(const std::string& transcriptJson) {
    const auto t = transcriptObjectOf(transcriptJson);
    if (!t) return 0;
    const auto expected = t->find("expected_text");
    if (expected == t->end() || !expected->is_string()) return 0;
    const QString text = QString::fromStdString(expected->get<std::string>());
    return text.trimmed().isEmpty() ? 0 : countReadingUnits(text);
}

// Takes the longer of the two word lists, so a transcript that fills only one of them still gives
// its count.
int spokenWordCountFromTranscript(const std::string& transcriptJson) {
    const auto t = transcriptObjectOf(transcriptJson);
    if (!t) return 0;
    return std::max(transcriptListSize(*t, "words"), heardWordCount(*t));
}

// An empty list is a meaningful answer: measureExerciseBlock then measures captures instead of
// sessions, and measureSessionBlock returns a default result without a query.
QStringList workoutSessionTypesFor(const QString& id) {
    static const QHash<QString, QString> types{
        {"word.repair", "word_practice"},
        {"sound.drill", "drill"},
        {"phrase.chunk", "phrase_practice"},
        {"link.boundary", "boundary_practice"},
        {"read.warmup", "read_warmup"},
        {"read.passage", "read_passage"},
        {"speak.free", "speak_free"},
        {"syllable.grid", "syllable_grid"},
        {"pinyin.chart", "pinyin_chart"},
        {"kana.chart", "kana_chart"},
        {"sound.starter", "sound_starter"},
        {"sound.perception", "perception_practice"},
        {"stress.place", "stress_place"},
        {"length.contrast", "length_contrast"},
        {"checkpoint.mixed", "checkpoint_mixed"},
    };
    const auto it = types.constFind(id);
    return it == types.constEnd() ? QStringList{} : QStringList{*it};
}

// These kinds also have a session type above. The source matters in measureCaptureBlockFor, which
// looks for a usage event first and turns to sessions only when this gives nothing.
std::optional<QString> workoutActivitySourceFor(const QString& id) {
    if (id == u"read.passage") return QStringLiteral("read_passage");
    if (id == u"read.warmup") return QStringLiteral("read_warmup");
    if (id == u"speak.free") return QStringLiteral("speak_free");
    return std::nullopt;
}

// The result of the first route that applies is returned. For a path step the order is the
// exercise, then the drill for sound steps, then captures if the block names no exercise kind.
QFuture<std::optional<MeasuredBlock>> WorkoutService::measureBlock(const WorkoutBlock& block,
                                                                   const QDateTime& start,
                                                                   const QDateTime& end) const {
    QObject* loop = QCoreApplication::instance();
    // A copy, because the continuations may run after this call has returned and must not depend
    // on the caller's service still being there.
    const WorkoutService self = *this;
    const auto some = [](MeasuredBlock m) {
        return QtFuture::makeReadyFuture(std::optional<MeasuredBlock>(m));
    };
    switch (block.kind) {
        case WorkoutBlockKind::wordReview:
            return chainFuture(measureSessionBlock({QStringLiteral("word_practice")}, start, end), loop,
                               some);
        case WorkoutBlockKind::reading:
        case WorkoutBlockKind::freeSpeech:
            return chainFuture(measureCaptureBlockFor(block, start, end), loop, some);
        case WorkoutBlockKind::exercise:
            return chainFuture(measureExerciseBlock(block, start, end), loop,
                               [self, block, start, end, loop, some](std::optional<MeasuredBlock> m) {
                                   // Empty only when the block names no exercise kind. A measured
                                   // but unfinished exercise is returned as it is, without a look
                                   // at captures.
                                   if (m) return QtFuture::makeReadyFuture(m);
                                   return chainFuture(self.measureCaptureBlockFor(block, start, end), loop,
                                                      some);
                               });
        // Path steps leave the switch for the longer chain below.
        case WorkoutBlockKind::pathStep:
            break;
    }
    return chainFuture(measureExerciseBlock(block, start, end), loop,
                       [self, block, start, end, loop, some](std::optional<MeasuredBlock> exercise) {
                           // Only these two step kinds may be completed by drill sessions.
                           const bool soundStep =
                               block.curriculumStepKind == CurriculumStepKind::sounds ||
                               block.curriculumStepKind == CurriculumStepKind::minimalPairs;
                           // An exercise result is final here even if it is not done; captures are
                           // read only when the block named no exercise kind.
                           const auto rest = [self, start, end, loop, some,
                                              exercise]() -> QFuture<std::optional<MeasuredBlock>> {
                               if (!exercise)
                                   return chainFuture(self.measureCaptureBlock(start, end), loop, some);
                               return QtFuture::makeReadyFuture(exercise);
                           };
                           // The drill is consulted only if the exercise has not completed the
                           // step, and it replaces the exercise result only when it is done
                           // itself. Otherwise its confidence and score are dropped.
                           if ((!exercise || !exercise->done) && soundStep)
                               return chainFuture(self.measureDrillBlock(block, start, end), loop,
                                                  [rest, some](MeasuredBlock drill) {
                                                      if (drill.done) return some(drill);
                                                      return rest();
                                                  });
                           return rest();
                       });
}

// An empty optional means the block has no exercise kind to measure, which is different from a
// measured block that is not done. measureBlock relies on this to choose its fallbacks.
QFuture<std::optional<MeasuredBlock>> WorkoutService::measureExerciseBlock(const WorkoutBlock& block,
                                                                           const QDateTime& start,
                                                                           const QDateTime& end) const {
    if (!block.exerciseKindId || block.exerciseKindId->trimmed().isEmpty())
        return QtFuture::makeReadyFuture(std::optional<MeasuredBlock>());
    const QString id = *block.exerciseKindId;
    const QStringList types = workoutSessionTypesFor(id);
    QFuture<MeasuredBlock> measured =
        types.isEmpty() ? measureCaptureBlockFor(block, start, end) : measureSessionBlock(types, start, end);
    const std::optional<ExerciseKind> kind = exerciseKindById(id);
    const bool perception = kind && kind->evidence == ExerciseEvidence::perception;
    return chainFuture(measured, QCoreApplication::instance(), [perception](MeasuredBlock m) {
        // Listening work never becomes skill evidence.
        if (perception) m = MeasuredBlock{m.done, std::nullopt, std::nullopt};
        return QtFuture::makeReadyFuture(std::optional<MeasuredBlock>(m));
    });
}

// Finds the matching sessions first, then judges the block by their attempts, so a session without
// a counted attempt does not complete it.
QFuture<MeasuredBlock> WorkoutService::measureSessionBlock(const QStringList& sessionTypes,
                                                           const QDateTime& start, const QDateTime& end,
                                                           bool acceptAbandoned) const {
    if (sessionTypes.isEmpty()) return QtFuture::makeReadyFuture(MeasuredBlock{});
    std::vector<std::string> kinds;
    for (const QString& t : sessionTypes) kinds.push_back(t.toStdString());
    QObject* loop = QCoreApplication::instance();
    // Local copies for the [=] lambda below: naming a member inside it would capture `this`, which
    // may be gone when the query finishes.
    const std::shared_ptr<ErrorLibrary> library = library_;
    const QString workspace = workspaceId_.trimmed();
    return chainFuture(
        library->queryExerciseSessions(kinds, 20), loop, [=](std::vector<ExerciseSessionRow> sessions) {
            std::vector<std::int64_t> kept;
            for (const ExerciseSessionRow& s : sessions) {
                const QString own = QString::fromStdString(s.workspaceId.value_or("")).trimmed();
                // A session is dropped only when both workspace ids are non-blank and differ.
                // Sessions stored without a workspace count for each workspace.
                if (!workspace.isEmpty() && !own.isEmpty() && own != workspace) continue;
                if (!inWindow(s.startedAt, start, end)) continue;
                // With acceptAbandoned set, sessions of any status pass, not just abandoned ones.
                // The attempts are still filtered by their own status.
                if (!acceptAbandoned && s.status != ExerciseSessionStatus::completed) continue;
                kept.push_back(s.id);
            }
            return chainFuture(
                attemptsOfSessions(library, kept), loop, [](std::vector<ExerciseAttemptRow> attempts) {
                    std::vector<std::int64_t> scores;
                    int counted = 0;
                    for (const ExerciseAttemptRow& a : attempts) {
                        if (!attemptStatusIsEvidence(a.status)) continue;
                        // Counted apart from the scores, so that unscored attempts can complete
                        // the block with confidence unavailable.
                        ++counted;
                        if (a.score) scores.push_back(*a.score);
                    }
                    MeasuredBlock m;
                    if (!scores.empty()) {
                        // Scores of 60 and 75 give done, low confidence and an average of 67; a
                        // third score would raise the confidence to usable.
                        m.done = true;
                        m.confidence =
                            scores.size() < 3 ? MeasurementConfidence::low : MeasurementConfidence::usable;
                        m.averageScore = flooredMean(scores);
                    } else {
                        m.done = counted > 0;
                        m.confidence = MeasurementConfidence::unavailable;
                    }
                    return QtFuture::makeReadyFuture(m);
                });
        });
}

// Like measureSessionBlock, but limited to completed drills in the workspace's language and to
// attempts at the block's sounds.
QFuture<MeasuredBlock> WorkoutService::measureDrillBlock(const WorkoutBlock& block, const QDateTime& start,
                                                         const QDateTime& end) const {
    QObject* loop = QCoreApplication::instance();
    const std::shared_ptr<ErrorLibrary> library = library_;
    const QString workspace = workspaceId_.trimmed();
    // Comparing base languages lets a drill stored as "fr" count for a workspace in "fr-FR".
    const QString base = workoutBaseLanguage(languageCode_);
    const QStringList targets = block.targetPhonemes;
    return chainFuture(
        library->queryExerciseSessions({"drill"}, 20), loop, [=](std::vector<ExerciseSessionRow> sessions) {
            std::vector<std::int64_t> kept;
            for (const ExerciseSessionRow& s : sessions) {
                const QString own = QString::fromStdString(s.workspaceId.value_or("")).trimmed();
                if (!workspace.isEmpty() && !own.isEmpty() && own != workspace) continue;
                if (!inWindow(s.startedAt, start, end) || s.status != ExerciseSessionStatus::completed)
                    continue;
                // A session without a language code is accepted, but one whose code is present and
                // blank is rejected.
                if (s.l2Code) {
                    const QString code = QString::fromStdString(*s.l2Code);
                    if (code.trimmed().isEmpty() || workoutBaseLanguage(code) != base) continue;
                }
                kept.push_back(s.id);
            }
            return chainFuture(
                attemptsOfSessions(library, kept), loop, [targets](std::vector<ExerciseAttemptRow> attempts) {
                    std::vector<std::int64_t> scores;
                    bool any = false;
                    for (const ExerciseAttemptRow& a : attempts) {
                        if (!attemptStatusIsEvidence(a.status)) continue;
                        // Attempts that record no target still count, and a block without target
                        // sounds accepts any attempt.
                        if (!targets.isEmpty() && a.target &&
                            !targets.contains(QString::fromStdString(*a.target)))
                            continue;
                        any = true;
                        if (a.score) scores.push_back(*a.score);
                    }
                    MeasuredBlock m;
                    m.done = any;
                    // A single score is enough for usable here, whereas measureSessionBlock asks
                    // for three.
                    m.confidence =
                        scores.empty() ? MeasurementConfidence::unavailable : MeasurementConfidence::usable;
                    m.averageScore = flooredMean(scores);
                    return QtFuture::makeReadyFuture(m);
                });
        });
}

// Judges all captures in the window together: one that counts as work completes the block, the
// strongest confidence is kept, and the average covers each scored capture, including those too
// slight to count as work.
QFuture<MeasuredBlock> WorkoutService::measureCaptureBlock(const QDateTime& start,
                                                           const QDateTime& end) const {
    const std::optional<std::string> workspace =
        workspaceId_.trimmed().isEmpty() ? std::nullopt : std::optional(workspaceId_.toStdString());
    return chainFuture(library_->queryRecentCaptures(10, workspace), QCoreApplication::instance(),
                       [start, end](std::vector<Capture> captures) {
                           MeasuredBlock m;
                           // Set before the loop because the comparison below dereferences it; it
                           // is also the answer when no capture falls in the window.
                           m.confidence = MeasurementConfidence::unavailable;
                           std::vector<std::int64_t> scores;
                           bool anyKept = false;
                           for (const Capture& c : captures) {
                               if (!inWindow(c.startedAt.toUTC(), start.toUTC(), end.toUTC())) continue;
                               const MeasurementConfidence confidence = captureConfidence(c);
                               if (!anyKept || confidenceRank(confidence) > confidenceRank(*m.confidence))
                                   m.confidence = confidence;
                               anyKept = true;
                               const int prompt = promptWordCountFromTranscript(c.transcriptJson);
                               AttemptEffort effort;
                               // A duration that is NaN or infinite becomes 0, which
                               // attemptCountsAsWork rejects, instead of being passed to llround,
                               // whose result would be unspecified.
                               effort.durationMs =
                                   std::isfinite(c.durationS) ? std::llround(c.durationS * 1000.0) : 0;
                               effort.spokenWords = spokenWordCountFromTranscript(c.transcriptJson);
                               // Left unset for free speech, so the share-of-prompt test does not
                               // apply.
                               if (prompt > 0) effort.promptWords = prompt;
                               if (c.score) effort.score = static_cast<int>(*c.score);
                               if (attemptCountsAsWork(effort)) m.done = true;
                               if (c.score) scores.push_back(*c.score);
                           }
                           m.averageScore = flooredMean(scores);
                           return QtFuture::makeReadyFuture(m);
                       });
}

// For a block that names an exercise kind, captures supply only confidence and score; completion
// comes from a usage event or from sessions of that kind. Without a kind the capture result stands
// alone.
QFuture<MeasuredBlock> WorkoutService::measureCaptureBlockFor(const WorkoutBlock& block,
                                                              const QDateTime& start,
                                                              const QDateTime& end) const {
    QObject* loop = QCoreApplication::instance();
    const WorkoutService self = *this;
    return chainFuture(
        measureCaptureBlock(start, end), loop, [self, block, start, end, loop](MeasuredBlock captures) {
            if (!block.exerciseKindId || block.exerciseKindId->trimmed().isEmpty())
                return QtFuture::makeReadyFuture(captures);
            // Work seen only in captures does not complete a block of a kind with its own evidence.
            const auto withEvidence = [captures](bool evidence) {
                // Replaces the captures' own done flag, so good recordings without matching
                // evidence leave the block open, and evidence without recordings completes it with
                // confidence unavailable.
                return QtFuture::makeReadyFuture(
                    MeasuredBlock{evidence, captures.confidence, captures.averageScore});
            };
            if (const auto source = workoutActivitySourceFor(*block.exerciseKindId))
                return chainFuture(self.hasActivityFrom(*source, start, end), loop, withEvidence);
            return chainFuture(
                self.measureSessionBlock(workoutSessionTypesFor(*block.exerciseKindId), start, end, true),
                loop, [withEvidence](MeasuredBlock sessions) { return withEvidence(sessions.done); });
        });
}

// Looks for one practice event of the given source within the window. A failed query is answered
// with false, so the block then reads as not done instead of the whole measurement failing.
QFuture<bool> WorkoutService::hasActivityFrom(const QString& source, const QDateTime& start,
                                              const QDateTime& end) const {
    const std::string wanted = source.toStdString();
    return library_->queryUsageEvents(end, std::chrono::hours(48))
        .then([wanted, start, end](const std::vector<UsageEventRow>& events) {
            for (const UsageEventRow& e : events) {
                // The query spans 48 hours, which can be wider than the block's window, so each
                // event's time is checked again.
                if (e.eventKind != "practice_activity" || !e.payload || !inWindow(e.at, start, end)) continue;
                const auto src = e.payload->find("source");
                if (src == e.payload->end() || !src->second.is_string() ||
                    src->second.get<std::string>() != wanted)
                    continue;
                const auto completed = e.payload->find("completed");
                // Only an explicit false rules the event out; a missing or non-boolean flag counts
                // as completed.
                if (completed != e.payload->end() && completed->second.is_boolean() &&
                    !completed->second.get<bool>())
                    continue;
                return true;
            }
            return false;
        })
        .onFailed([] { return false; });
}

}  // namespace tarvello::app
