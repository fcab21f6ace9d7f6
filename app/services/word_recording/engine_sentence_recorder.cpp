/*
 * Records one spoken sentence at a time, follows it live for the word cursor when the text has
 * several reading units, and picks the best engine analysis of the finished recording. start()
 * subscribes to the PCM feed and begins opening the live session before the recorder core starts;
 * stop() closes the live side, checks the recording for audible sound and then sends one request
 * per distinct target. generation_ ties the steps together: starting, cancelling and stopping each
 * raise it, and asynchronous callbacks compare the number they captured to learn whether they are
 * stale. Each LiveTake owns its own buffers and session, while its transport reference sits in a
 * shared LiveHold that is given back once. A failed live session leaves the recording running.
 */
#include "services/word_recording/engine_sentence_recorder.hpp"

#include "data/language_registry.hpp"
#include "data/prosody/scripts/script.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/db/capture_files.hpp"
#include "services/audio/audio_stage.hpp"

#include <QRegularExpression>

#include <algorithm>

namespace tarvello::app {

namespace {

// Passed to the session's stop() in closeLive, on the path where a finished take waits for its
// final live result.
constexpr std::int64_t kLiveAbandonMs = 8000;

// The Unicode option makes \s match characters such as the no-break space too, so IPA and display
// texts are split at these as well.
const QRegularExpression& whitespaceRun() {
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The IPA tokens of every word in order, stress and length marks removed.
std::vector<QString> ipaTokens(const SentenceAttemptAnalysis& analysis, bool heard) {
    // Marks go before the split, so a piece made only of marks vanishes instead of becoming a
    // token: "ˈhɛ ː loʊ" gives "hɛ" and "loʊ".
    static const QRegularExpression marks(QStringLiteral("[ˈˌːˑ]"));
    std::vector<QString> out;
    for (const SentenceWordAnalysis& w : analysis.words) {
        // A word without heard IPA adds nothing to the heard side, so its expected tokens count as
        // missing in the edit distance.
        if (heard && !w.actualIpa) continue;
        QString ipa = QString::fromStdString(heard ? *w.actualIpa : w.expectedIpa);
        ipa.remove(marks);
        for (const QString& piece : ipa.trimmed().split(whitespaceRun(), Qt::SkipEmptyParts))
            out.push_back(piece);
    }
    return out;
}

// Maps both an unscored status and an absent overall score to -1, so that bestSentenceAnalysis can
// compare plain integers.
int overallOrUnscored(const SentenceAttemptAnalysis& analysis) {
    const SentenceScore s = SentencePracticeScorer{}.score(analysis);
    return s.status == SentenceStatus::unscored || !s.overallScore ? -1 : *s.overallScore;
}

// Rethrows the stored exception to tell its type. The recorder's own state exception is asked for
// its message directly, and anything not derived from std::exception gets a fixed text.
QString errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineRecorderStateException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

QStringList cleanedAnalysisTargets(const QStringList& targets) {
    QStringList out;
    for (const QString& t : targets)
        if (const QString trimmed = t.trimmed(); !trimmed.isEmpty()) out << trimmed;
    return out;
}

// Levenshtein distance over whole IPA tokens, where an insertion, a deletion or a substitution
// costs 1. Expected "a b c" against heard "a c" turns the row 0 1 2 into 1 0 1, then 2 1 1, then 3
// 2 1, and the last cell gives 1.
int sentenceAnalysisDistance(const SentenceAttemptAnalysis& analysis) {
    const std::vector<QString> expected = ipaTokens(analysis, false);
    const std::vector<QString> heard = ipaTokens(analysis, true);
    // Without this, an analysis with no heard tokens would score just the number of expected
    // tokens and could beat a real but poor match.
    if (expected.empty() || heard.empty()) return kNoIpaDistance;
    // One row of costs over the heard tokens, advanced per expected token.
    std::vector<int> row(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= expected.size(); ++i) {
        // Holds the previous row's value at j - 1, which row no longer has once the inner loop has
        // overwritten it. It must be saved before row[0] changes.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            const int above = row[j];
            row[j] =
                std::min({above + 1, row[j - 1] + 1, diagonal + (expected[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[heard.size()];
}

// Both comparisons are strict, so the order of the targets decides full ties. With distances 3, 1,
// 1 and scores 90, 60, 70 the third wins: distance outranks the 90, and the score then separates
// the two ones.
SentenceAttemptAnalysis bestSentenceAnalysis(const std::vector<SentenceAttemptAnalysis>& analyses) {
    if (analyses.empty()) return {};
    std::size_t best = 0;
    int bestDistance = sentenceAnalysisDistance(analyses[0]);
    int bestScore = overallOrUnscored(analyses[0]);
    for (std::size_t i = 1; i < analyses.size(); ++i) {
        const int distance = sentenceAnalysisDistance(analyses[i]);
        const int score = overallOrUnscored(analyses[i]);
        if (distance < bestDistance || (distance == bestDistance && score > bestScore)) {
            best = i;
            bestDistance = distance;
            bestScore = score;
        }
    }
    return analyses[best];
}

// Used when the engine analysed an alternative spelling of the text, so the learner sees the words
// of the prompt. Matching is by position only: with two display words, index 1 takes the second
// and index 2 keeps the analysed word.
SentenceAttemptAnalysis withDisplayWords(const SentenceAttemptAnalysis& analysis,
                                         const QString& displayText) {
    const QStringList pieces = displayText.split(whitespaceRun(), Qt::SkipEmptyParts);
    SentenceAttemptAnalysis out = analysis;
    out.targetText = displayText.toStdString();
    for (SentenceWordAnalysis& w : out.words) {
        if (w.index >= 0 && w.index < pieces.size()) w.word = pieces[w.index].toStdString();
        w.spokenStressIndex.reset();
        w.recognizedWord.reset();
    }
    return out;
}

// Several owners can share one hold: the take, the callback of a pending opening, and the stop
// path. The released flag lets each of them call release() while the cache gets the transport back
// once.
struct EngineSentenceRecorder::LiveHold {
    std::shared_ptr<StreamTransport> transport;
    bool released = false;
};

QFuture<QString> EngineSentenceRecorder::defaultTakeDirectory() {
    return QtFuture::makeReadyFuture(practiceTakeFolder(QStringLiteral("sentence-practice")));
}

// The initialisers of clock_, log_, transports_ and stage_ read env_, which works because env_ is
// declared before them in the class. The body then fills each empty hook with its default, so
// later code can call the hooks without testing them.
EngineSentenceRecorder::EngineSentenceRecorder(QString languageCode, std::optional<QString> micDeviceId,
                                               std::optional<QString> micDeviceLabel,
                                               SentenceRecorderEnvironment environment)
    : languageCode_(std::move(languageCode)),
      micDeviceId_(std::move(micDeviceId)),
      micDeviceLabel_(std::move(micDeviceLabel)),
      env_(std::move(environment)),
      clock_(env_.clock ? env_.clock : &Clock::system()),
      log_(env_.log ? env_.log : &CaptureLog::instance()),
      transports_(env_.transports ? *env_.transports : TransportCache::instance()),
      stage_(env_.stage ? env_.stage : &AudioStage::instance()) {
    if (env_.host) client_ = std::make_unique<SidecarClient>(*env_.host, *transports_.get());
    if (!env_.analyze) {
        // The closure copies the host pointer and the cache reference instead of capturing this,
        // so it does not depend on the recorder's lifetime. The cache is looked up again at each
        // request because it may be gone by then.
        channels::BinaryMessenger* host = env_.host;
        const TransportCacheRef transports = transports_;
        env_.analyze = [host, transports](const QString& wav, const AnalyzeOptions& options) {
            TransportCache* cache = transports.get();
            if (!host || !cache)
                return failedFuture<AnalyzeResponse>(std::make_exception_ptr(
                    SidecarException(QStringLiteral("The engine is not available."))));
            auto client = std::make_shared<SidecarClient>(*host, *cache);
            Completer<AnalyzeResponse> out;
            // The callback captures client to keep it alive until the response has arrived;
            // nothing else here owns it.
            whenDone<AnalyzeResponse>(client->analyze(wav, options), processContext(),
                                      [client, out](QFuture<AnalyzeResponse> done) {
                                          if (auto error = failureOf(done)) return out.fail(error);
                                          out.complete(done.result());
                                      });
            return out.future();
        };
    }
    if (!env_.openLive) {
        // Capturing this is possible because the closure is stored in env_, a member of the same
        // recorder. client_ is null when no host was given, and that becomes a failed future,
        // which openLive turns into an unavailable live session.
        env_.openLive = [this](const std::shared_ptr<StreamTransport>& transport) {
            if (!client_)
                return failedFuture<ChunkAnalyzer>(std::make_exception_ptr(SidecarException(
                    QStringLiteral("Could not start the engine sidecar: no engine channel"))));
            Completer<ChunkAnalyzer> out;
            whenDone<std::shared_ptr<SidecarStreamSession>>(
                client_->openStream(transport), &context_,
                [out](QFuture<std::shared_ptr<SidecarStreamSession>> opened) {
                    if (auto error = failureOf(opened)) return out.fail(error);
                    out.complete(analyzerOf(opened.result()));
                });
            return out.future();
        };
    }
    if (!env_.hasAudibleWav) env_.hasAudibleWav = &EngineRecorderCore::hasAudibleWav;
    if (!env_.readRecordingQuality) env_.readRecordingQuality = &EngineRecorderCore::readRecordingQuality;
    if (!env_.espeakVoice) {
        // The voice found here only goes into the analysis log entry; the request options do not
        // carry it. An unloaded registry, an unknown language and a blank entry all give no voice.
        env_.espeakVoice = [](const QString& language) -> std::optional<QString> {
            if (!LanguageRegistry::isLoaded()) return std::nullopt;
            const auto entry = LanguageRegistry::instance().lookup(language);
            if (!entry || entry->espeak.trimmed().isEmpty()) return std::nullopt;
            return entry->espeak;
        };
    }
    EngineRecorderCore::Config c;
    c.deviceId = micDeviceId_;
    c.deviceLabel = micDeviceLabel_;
    c.amplitudeInterval = std::chrono::milliseconds(80);
    c.takeDirectory = env_.takeDirectory ? env_.takeDirectory : &EngineSentenceRecorder::defaultTakeDirectory;
    c.filePrefix = QStringLiteral("sentence");
    c.mode = QStringLiteral("sentence-practice");
    c.clock = env_.clock;
    c.log = env_.log;
    c.nowUs = env_.nowUs;
    // The backend made here is also the source of the PCM stream that start() listens to through
    // core_->backend().
    core_ = std::make_unique<EngineRecorderCore>(
        std::make_unique<StreamingWordRepairRecordingBackend>(
            StreamingWordRepairRecordingBackend::Environment{env_.host, env_.recorders, env_.clock}),
        std::move(c));
}

EngineSentenceRecorder::~EngineSentenceRecorder() {
    *alive_ = false;
    // References of takes still open go back to the shared cache.
    for (const std::shared_ptr<LiveTake>& take : unclosed_) {
        // Both subscriptions are dropped before the session closes, so that closing it cannot
        // bring further chunks or results into a recorder that is being destroyed.
        take->pcm.reset();
        take->results.reset();
        if (take->session) (void)take->session->close();
        release(take->hold);
    }
    cursor_.close();
}

// Changes only the stored list. The running take works from activeTargets_, which is copied from
// this list when a take starts, so a call during a recording leaves that recording's targets as
// they were.
void EngineSentenceRecorder::setAnalysisTargets(const QStringList& targets) {
    analysisTargets_ = cleanedAnalysisTargets(targets);
}

bool EngineSentenceRecorder::liveSessionOpen() const {
    return live_ && live_->session != nullptr;
}

// Stays true after the failed take has been closed, because live_ still points to it until the
// next start.
bool EngineSentenceRecorder::liveUnavailable() const {
    return live_ && live_->unavailable;
}

// The flag is set before the cache is called, so a nested or later call returns at once. A null
// hold is accepted, since closeLive passes one when the stop path has already taken the reference.
void EngineSentenceRecorder::release(const std::shared_ptr<LiveHold>& hold) {
    if (!hold || hold->released) return;
    hold->released = true;
    // A recorder torn down with the window may outlive the cache; the transport then goes with it.
    if (TransportCache* cache = transports_.get()) (void)cache->release(hold->transport);
}

QFuture<void> EngineSentenceRecorder::start(const QString& text) {
    const int g = ++generation_;
    // Each take has live state of its own: a take closing late never touches a newer one's.
    std::shared_ptr<LiveTake> take;
    // A text of one reading unit gets no live take: live_ becomes null, the cursor does not move,
    // and closeLive returns at once.
    if (countReadingUnits(text) > 1) {
        take = std::make_shared<LiveTake>();
        take->startedMs = clock_->monotonicMs();
        unclosed_.push_back(take);
        // The take owns the subscription, so a listener holding the take strongly would form a
        // cycle and neither would ever be freed.
        std::weak_ptr<LiveTake> weak = take;
        take->pcm = core_->backend().pcmBytes().listen({[this, weak](const QByteArray& chunk) {
                                                            if (const auto t = weak.lock()) onPcm(*t, chunk);
                                                        },
                                                        {}});
        // Opening begins before the core starts, and chunks arriving in the meantime collect in
        // pending, so the beginning of the speech still reaches the session.
        openLive(take, text, g);
    }
    live_ = take;
    Completer<void> out;
    // Handed to the core as its starting step. It waits for the audio stage and then fixes the
    // targets for this take; the stage's outcome is not examined, so the start goes on either way.
    const auto onStarting = [this] {
        Completer<void> staged;
        whenDone<void>(stage_->beginRecording(), &context_, [this, staged](QFuture<void>) {
            activeTargets_ = analysisTargets_;
            staged.complete();
        });
        return staged.future();
    };
    whenDone<void>(core_->start(onStarting, text, [this] { activeTargets_.clear(); }), &context_,
                   [this, out, take](QFuture<void> started) {
                       // A failed start has to undo what came before it: the stage's recording
                       // state, the copied targets and the live take. The caller's future fails
                       // without waiting for the live side to close.
                       if (auto error = failureOf(started)) {
                           stage_->endRecording();
                           activeTargets_.clear();
                           // Raising the number makes a session opening still under way count as
                           // stale, so its callback gives the hold back instead of attaching a
                           // session.
                           const int now = ++generation_;
                           (void)closeLive(take, false, now);
                           return out.fail(error);
                       }
                       out.complete();
                   });
    return out.future();
}

// Gets a transport, opens the session on it and connects its results to the cursor. Exceptions
// thrown directly and failed futures both end in liveFailed, so start() never fails because of the
// live side.
void EngineSentenceRecorder::openLive(const std::shared_ptr<LiveTake>& take, const QString& text, int g) {
    auto hold = std::make_shared<LiveHold>();
    try {
        TransportCache* cache = transports_.get();
        if (!cache) throw StateError(QStringLiteral("The engine transport cache is gone."));
        hold->transport = cache->acquire();
    } catch (...) {
        return liveFailed(take, g, errorMessage(std::current_exception()));
    }
    // Stored before the opening is tried, because liveFailed closes the take and closeLive can
    // only release a hold that the take carries.
    take->hold = hold;
    QFuture<ChunkAnalyzer> opening;
    try {
        opening = env_.openLive(hold->transport);
    } catch (...) {
        return liveFailed(take, g, errorMessage(std::current_exception()));
    }
    std::weak_ptr<bool> alive = alive_;
    whenDone<ChunkAnalyzer>(
        opening, &context_, [this, alive, take, hold, text, g](QFuture<ChunkAnalyzer> opened) {
            if (alive.expired()) return;
            // The take went on without it: this opening's reference goes back (once).
            if (generation_ != g || take->closed) return release(hold);
            if (auto error = failureOf(opened)) return liveFailed(take, g, errorMessage(error));
            Script script(QStringLiteral("phrase-live-%1").arg(g), text, QString());
            // Kept on the take as the upper bound for the cursor, both for running results and for
            // the final one in closeLive.
            take->words = static_cast<int>(script.words.size());
            try {
                Clock* clock = clock_;
                std::weak_ptr<LiveTake> weak = take;
                // The session's clock function gives milliseconds since the take started and
                // freezes at stoppedMs. A take started at 1000 and stopped at 4500 reports 3500
                // however late it is asked. The weak pointer avoids a cycle, as the take owns the
                // session.
                take->session = buildTakeStreamSession(
                    0,
                    [weak, clock]() -> std::int64_t {
                        const auto t = weak.lock();
                        if (!t) return 0;
                        return (t->stoppedMs ? *t->stoppedMs : clock->monotonicMs()) - t->startedMs;
                    },
                    languageCode_, script, opened.result(), {}, *clock_, *log_);
            } catch (...) {
                return liveFailed(take, g, errorMessage(std::current_exception()));
            }
            const int words = take->words;
            take->results = take->session->results().listen([this, g, words](const StitchedResult& r) {
                // Results of an earlier generation are ignored, so a late one cannot move the
                // cursor of a newer take. Results without a script position say nothing about
                // progress and are skipped too.
                if (generation_ != g || !r.scriptCursor) return;
                // Keeps the published value between 0 and the word count: with 5 words, a position
                // of 7 is published as 5.
                cursor_.add(std::clamp(*r.scriptCursor, 0, words));
            });
            // Done after the results subscription is in place, so results caused by the buffered
            // audio also reach the cursor. The exchange empties pending before feeding starts.
            if (!take->pending.isEmpty()) feed(*take, std::exchange(take->pending, {}));
        });
}

// Gives up only the live following; the microphone recording goes on and stop() still analyses the
// whole file. A stale or closed take is left alone, as its closing is already handled.
void EngineSentenceRecorder::liveFailed(const std::shared_ptr<LiveTake>& take, int g, const QString& error) {
    if (generation_ != g || take->closed) return;
    take->unavailable = true;
    take->pending.clear();
    log_->log(QStringLiteral("sentence-practice.karaoke.unavailable"), {{QStringLiteral("error"), error}});
    (void)closeLive(take, false, g);
}

// Chunks are kept in arrival order until the session exists. Once the take is unavailable or
// closed they are dropped, which keeps pending from growing without use.
void EngineSentenceRecorder::onPcm(LiveTake& take, const QByteArray& chunk) {
    if (take.unavailable || take.closed) return;
    if (!take.session) {
        take.pending.append(chunk);
        return;
    }
    feed(take, chunk);
}

// Chunks may have any size, so the remainder is carried to the next call. With 960-byte frames,
// 2000 buffered bytes give two frames, 1920 bytes, and leave 80 in frameBuffer.
void EngineSentenceRecorder::feed(LiveTake& take, const QByteArray& chunk) {
    take.frameBuffer.append(chunk);
    if (take.frameBuffer.size() < kLiveFrameBytes) return;
    const QByteArray block = std::exchange(take.frameBuffer, {});
    const qsizetype whole = block.size() / kLiveFrameBytes * kLiveFrameBytes;
    for (qsizetype at = 0; at < whole; at += kLiveFrameBytes) {
        // Tested for each frame, because the session may stop between two of them; the remaining
        // whole frames are then discarded and not counted.
        if (!take.session || take.session->isStopped()) continue;
        // The chunker keeps its frames until it cuts a chunk, so each is its own buffer.
        take.session->feedFrame(block.sliced(at, kLiveFrameBytes));
        ++fedFrames_;
    }
    if (whole < block.size()) take.frameBuffer = block.sliced(whole);
}

// Shuts down one take's live side in a fixed order: stop the PCM feed, optionally wait for the
// final result, drop the results subscription, close the session, then release the transport. The
// transport goes last because the session runs on it. A repeated call returns a finished future at
// once, even if the first closing is still running.
QFuture<void> EngineSentenceRecorder::closeLive(const std::shared_ptr<LiveTake>& take, bool flush, int g) {
    if (!take || take->closed) return doneFuture();
    take->closed = true;
    // Set before the session is stopped, so the time spent waiting for its last result does not
    // count as take time.
    if (!take->stoppedMs) take->stoppedMs = clock_->monotonicMs();
    take->pcm.reset();
    // Session and hold move into the local callbacks, so the take no longer offers them to other
    // code, and liveSessionOpen() reports false from here on.
    std::shared_ptr<StreamSession> session = std::exchange(take->session, nullptr);
    std::shared_ptr<LiveHold> hold = std::exchange(take->hold, nullptr);
    Completer<void> out;
    std::weak_ptr<bool> alive = alive_;
    const auto finish = [this, alive, take, session, hold, out]() {
        if (alive.expired()) return out.complete();
        take->results.reset();
        const auto done = [this, alive, take, hold, out] {
            if (!alive.expired()) {
                take->frameBuffer.clear();
                take->pending.clear();
                release(hold);
                std::erase(unclosed_, take);
            }
            out.complete();
        };
        if (!session) return done();
        // The lambda holds the session so that it outlives its own asynchronous close.
        whenDone<void>(session->close(), &context_, [session, done](QFuture<void>) { done(); });
    };
    // Only a regular stop flushes. The running results listener compares against the start's
    // number, say 1, while stop has made it 2, so it is already silent; this final result, checked
    // against 2, is what still moves the cursor. A new start makes it 3 and suppresses this one as
    // well. A failed stop skips the update but still runs finish().
    if (flush && session) {
        const int words = take->words;
        whenDone<StitchedResult>(session->stop(kLiveAbandonMs), &context_,
                                 [this, alive, session, finish, g, words](QFuture<StitchedResult> stopped) {
                                     if (!alive.expired() && !failureOf(stopped) && generation_ == g) {
                                         const StitchedResult r = stopped.result();
                                         if (r.scriptCursor)
                                             cursor_.add(std::clamp(*r.scriptCursor, 0, words));
                                     }
                                     finish();
                                 });
    } else {
        finish();
    }
    return out.future();
}

// The number is raised first, so live callbacks turn stale before the core begins to cancel. The
// live take closes without a flush, and the returned future completes whatever the outcome of
// either step.
QFuture<void> EngineSentenceRecorder::cancel() {
    const int g = ++generation_;
    const std::shared_ptr<LiveTake> take = live_;
    Completer<void> out;
    EngineRecorderCore::CancelHooks hooks{[this] { stage_->endRecording(); },
                                          [this] { activeTargets_.clear(); }};
    whenDone<void>(core_->cancel(std::move(hooks)), &context_, [this, out, g, take](QFuture<void>) {
        whenDone<void>(closeLive(take, false, g), &context_, [out](QFuture<void>) { out.complete(); });
    });
    return out.future();
}

QFuture<SentenceAttemptAnalysis> EngineSentenceRecorder::stop() {
    Completer<SentenceAttemptAnalysis> out;
    // Taken now, so that the analysis closes this take even if live_ points to another one by the
    // time the core has stopped.
    const std::shared_ptr<LiveTake> take = live_;
    EngineRecorderCore::StopHooks hooks{[this] { stage_->endRecording(); },
                                        [this] { stage_->endRecording(); }};
    whenDone<SentenceAttemptAnalysis>(
        core_->stopAndThen<SentenceAttemptAnalysis>(
            [this, take](const EngineRecorderStop& stop) { return analyzeStopped(stop, take); },
            std::move(hooks)),
        &context_, [out](QFuture<SentenceAttemptAnalysis> done) {
            // Rethrown to single out the recorder state exception, which callers receive as a
            // SidecarException with the same message. Other exceptions pass through unchanged.
            if (auto error = failureOf(done)) {
                try {
                    std::rethrow_exception(error);
                } catch (const EngineRecorderStateException& e) {
                    return out.fail(SidecarException(e.message()));
                } catch (...) {
                    return out.fail(std::current_exception());
                }
            }
            out.complete(done.result());
        });
    return out.future();
}

// Moves the hold out of the take before the live side closes, so closeLive finds none to release.
// It is given back when the analysis ends, on success and on failure alike.
QFuture<SentenceAttemptAnalysis> EngineSentenceRecorder::analyzeStopped(
    const EngineRecorderStop& stop, const std::shared_ptr<LiveTake>& take) {
    const int g = ++generation_;
    // The live reference is held until the whole-take analysis has finished.
    std::shared_ptr<LiveHold> hold = take ? std::exchange(take->hold, nullptr) : nullptr;
    Completer<SentenceAttemptAnalysis> out;
    std::weak_ptr<bool> alive = alive_;
    whenDone<SentenceAttemptAnalysis>(analyzeClosedTake(stop.path, stop.promptText, g, take), &context_,
                                      [this, alive, hold, out](QFuture<SentenceAttemptAnalysis> done) {
                                          if (!alive.expired()) release(hold);
                                          if (auto error = failureOf(done)) return out.fail(error);
                                          out.complete(done.result());
                                      });
    return out.future();
}

// Runs strictly one step after another: close the live side, read the recording quality, test for
// audible sound, then ask the engine.
QFuture<SentenceAttemptAnalysis> EngineSentenceRecorder::analyzeClosedTake(
    const QString& path, const QString& text, int g, const std::shared_ptr<LiveTake>& take) {
    Completer<SentenceAttemptAnalysis> out;
    whenDone<void>(closeLive(take, true, g), &context_, [this, out, path, text](QFuture<void>) {
        auto targets = std::make_shared<std::vector<QString>>();
        // Without alternatives the prompt itself is the single target. The list is copied and
        // cleared here, so the requests that follow no longer depend on activeTargets_.
        const QStringList wanted = activeTargets_.isEmpty() ? QStringList{text} : activeTargets_;
        activeTargets_.clear();
        for (const QString& t : wanted) targets->push_back(t);
        whenDone<RecordingQuality>(
            env_.readRecordingQuality(path), &context_,
            [this, out, path, text, targets](QFuture<RecordingQuality> q) {
                // A failed quality reading counts as ok and does not stop the analysis, whereas a
                // failed audibility test below is treated like silence.
                const RecordingQuality quality = failureOf(q) ? RecordingQuality::ok : q.result();
                whenDone<bool>(
                    env_.hasAudibleWav(path), &context_,
                    [this, out, path, text, targets, quality](QFuture<bool> audible) {
                        if (failureOf(audible) || !audible.result()) {
                            // Nothing to hear: the engine is not asked.
                            SentenceAttemptAnalysis silent;
                            silent.targetText = text.toStdString();
                            silent.audioPath = path.toStdString();
                            // A more specific quality finding is kept; only ok is replaced, since
                            // it would contradict a take with nothing audible in it.
                            silent.recordingQuality =
                                quality == RecordingQuality::ok ? RecordingQuality::silent : quality;
                            return out.complete(silent);
                        }
                        const std::optional<QString> voice = env_.espeakVoice(languageCode_);
                        log_->log(QStringLiteral("sentence-practice.analyze.start"),
                                  {{QStringLiteral("language"), languageCode_},
                                   {QStringLiteral("espeak_voice"), voice ? QVariant(*voice) : QVariant()},
                                   {QStringLiteral("targets"), static_cast<int>(targets->size())}});
                        // Repeated targets are asked once, at their first position, which also
                        // keeps the tie order of bestSentenceAnalysis. Targets A, B, A cause two
                        // requests, although the log entry above counts three.
                        auto distinct = std::make_shared<std::vector<QString>>();
                        for (const QString& t : *targets)
                            if (std::find(distinct->begin(), distinct->end(), t) == distinct->end())
                                distinct->push_back(t);
                        analyzeTargets(path, text, quality, distinct, 0,
                                       std::make_shared<std::vector<SentenceAttemptAnalysis>>(), out);
                    });
            });
    });
    return out.future();
}

// Handles one target per call and calls itself from the response callback, so requests run one at
// a time and collected keeps the target order. The first failure ends the chain and fails the
// result, even if earlier targets were analysed.
void EngineSentenceRecorder::analyzeTargets(const QString& path, const QString& text,
                                            RecordingQuality quality,
                                            std::shared_ptr<std::vector<QString>> targets, std::size_t next,
                                            std::shared_ptr<std::vector<SentenceAttemptAnalysis>> collected,
                                            Completer<SentenceAttemptAnalysis> out) {
    if (next >= targets->size()) return out.complete(bestSentenceAnalysis(*collected));
    const QString target = (*targets)[next];
    AnalyzeOptions options;
    options.languageCode = languageCode_;
    options.targetText = target;
    options.skipAsr = true;
    QFuture<AnalyzeResponse> request;
    // A hook may throw instead of returning a failed future; either way the caller gets the error
    // through out.
    try {
        request = env_.analyze(path, options);
    } catch (...) {
        return out.fail(std::current_exception());
    }
    whenDone<AnalyzeResponse>(
        request, &context_,
        [this, path, text, quality, targets, next, collected, out, target](QFuture<AnalyzeResponse> done) {
            if (auto error = failureOf(done)) return out.fail(error);
            // One such answer ends the whole chain: remaining targets are not asked and analyses
            // already collected are discarded, because the same recording is sent for every
            // target.
            if (engineHeardNoSpeech(done.result())) {
                // Sound, but no speech in it: the take is unscored, as a silent one is.
                SentenceAttemptAnalysis silent;
                silent.targetText = text.toStdString();
                silent.audioPath = path.toStdString();
                silent.recordingQuality = RecordingQuality::silent;
                return out.complete(silent);
            }
            SentenceAttemptAnalysis a = sentenceAttemptAnalysisFromAnalyzeResponse(
                path.toStdString(), languageCode_.toStdString(), text.toStdString(), quality, done.result());
            // The engine's words follow the target that was sent, so an alternative spelling has
            // to be mapped back to the prompt. For the prompt itself this is skipped, which keeps
            // the heard stress and the recognised words.
            if (target != text) a = withDisplayWords(a, text);
            collected->push_back(std::move(a));
            analyzeTargets(path, text, quality, targets, next + 1, collected, out);
        });
}

std::unique_ptr<EngineSentenceRecorder> createPhraseTakeSentenceRecorder(
    const QString& languageCode, const std::optional<QString>& micDeviceId,
    const std::optional<QString>& micDeviceLabel, SentenceRecorderEnvironment environment) {
    return std::make_unique<EngineSentenceRecorder>(languageCode, micDeviceId, micDeviceLabel,
                                                    std::move(environment));
}

}  // namespace tarvello::app
