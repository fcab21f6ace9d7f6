#include "engine/live/stream_session.hpp"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "data/prosody/records/review_timeline_json.hpp"
#include "engine/client/async.hpp"
#include "engine/client/sidecar_client.hpp"
#include "engine/live/hallucination_filter.hpp"
#include "engine/live/script_tracking.hpp"
#include "engine/live/stitching.hpp"
#include "engine/live/stitching_parts.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

QString chunkOutcomeName(ChunkOutcome outcome) {
    switch (outcome) {
        case ChunkOutcome::stitched:
            return QStringLiteral("stitched");
        case ChunkOutcome::error:
            return QStringLiteral("error");
        case ChunkOutcome::dropped:
            return QStringLiteral("dropped");
        case ChunkOutcome::skipped:
            return QStringLiteral("skipped");
    }
    return {};
}

QString toString(ChunkOutcome outcome) {
    return QStringLiteral("ChunkOutcome.") + chunkOutcomeName(outcome);
}

ChunkAnalyzer analyzerOf(std::shared_ptr<SidecarStreamSession> sidecar) {
    return [sidecar = std::move(sidecar)](const StreamRequest& request) {
        return sidecar->analyzeChunk(request);
    };
}

namespace {

StitchedResult withDurationAtLeast(StitchedResult result) {
    result.reviewTimeline = reviewTimelineWithDurationAtLeast(result.reviewTimeline, result.totalDurationMs);
    return result;
}

WordScoreMap wordScores(const StitchedResult& result) {
    WordScoreMap scores;
    if (!result.reviewTimeline) return scores;
    for (const ReviewTimelineWord& word : result.reviewTimeline->words) scores[word.wordIndex] = word.score;
    return scores;
}

const nlohmann::json* phonemeDebugOf(const StreamResponse& answer) {
    if (!answer.result || !answer.result->phonemeDebug || !answer.result->phonemeDebug->is_object())
        return nullptr;
    return &*answer.result->phonemeDebug;
}

std::optional<double> numberAt(const nlohmann::json* debug, const char* key) {
    if (!debug) return std::nullopt;
    const auto it = debug->find(key);
    if (it == debug->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

LiveStitcher LiveStitcher::standard() {
    LiveStitcher s;
    s.stitchChunk = ::tarvello::app::stitchChunk;
    s.stitchScriptChunk = ::tarvello::app::stitchScriptChunk;
    s.rollingCursor = [](const QStringList& recognized, const QStringList& scriptWords) {
        return alignToScriptRolling(recognized, scriptWords).cursor;
    };
    return s;
}

struct StreamSession::Pending {
    int audioMs = 0;
    std::int64_t dispatchedAtMs = 0;
    QString id;
    int sequence = 0;
    bool isFinal = false;
    bool dropped = false;
    bool done = false;
    std::vector<std::function<void()>> onDone;

    void complete() {
        if (done) return;
        done = true;
        for (auto& callback : std::exchange(onDone, {})) callback();
    }
};

struct StreamSession::StopState {
    Completer<StitchedResult> result;
    std::optional<std::int64_t> deadlineMs;
    Subscription deadlineTimer;
    std::uint64_t wait = 0;  // the current wait; an older wake-up is ignored
    bool finished = false;
};

StreamSession::StreamSession(StreamSessionConfig config, Clock& clock, CaptureLog& log)
    : config_(std::move(config)),
      clock_(clock),
      log_(log),
      context_(std::make_unique<QObject>()),
      stitched_(config_.seedStitched.value_or(StitchedResult{})),
      cursor_(config_.seedScriptCursor),
      trackingLost_(config_.seedScriptTrackingLost),
      prefix_(QStringLiteral("c%1_").arg(clock.now().toMSecsSinceEpoch() * 1000)) {
    if (!config_.expectedAsrLanguage.trimmed().isEmpty()) detector_.emplace(config_.expectedAsrLanguage);
}

StreamSession::~StreamSession() = default;

void StreamSession::feedFrame(const QByteArray& frame) {
    if (stopped_) return;
    handleChunkerResult(config_.chunker->feedResult(frame));
}

void StreamSession::handleChunkerResult(const ChunkerResult& result) {
    if (result.skippedMs > 0) recordSkippedAudio(result.skippedMs);
    if (result.chunk) dispatchChunk(*result.chunk);
}

void StreamSession::dispatchChunk(const AudioChunk& chunk) {
    expireStalePendingChunks();
    if (chunk.isFinal) {
        dispatchChunkNow(chunk);
    } else if (inFlightCount() >= config_.maxInFlight) {
        if (!config_.dropWhenBacklogged) {
            queueChunk(chunk);
        } else if (config_.deferLatestWhenBacklogged) {
            deferLatestBackloggedChunk(chunk);
        } else {
            recordSkippedAudio(chunk.audioMs);
        }
    } else {
        dispatchChunkNow(chunk);
    }
}

int StreamSession::nextAudioOffset() {
    if (!nextAudioOffsetMs_) nextAudioOffsetMs_ = stitched_.totalDurationMs;
    return *nextAudioOffsetMs_;
}

void StreamSession::queueChunk(const AudioChunk& chunk) {
    const int sequence = nextSequence_++;
    const int offset = nextAudioOffset() - chunk.overlapMs;
    *nextAudioOffsetMs_ += chunk.audioMs;
    queue_.push_back(Deferred{chunk, sequence, offset});
}

void StreamSession::deferLatestBackloggedChunk(const AudioChunk& chunk) {
    if (deferred_) {
        const Deferred old = *std::exchange(deferred_, std::nullopt);
        metrics_.dispatch(true, old.chunk.audioMs, inFlightCount());
        settle(old.sequence, std::nullopt, old.chunk.audioMs);
        drainSettledChunks();
        post(QStringLiteral("Skipped %1 ms of audio (engine catching up)").arg(old.chunk.audioMs));
    }
    const int sequence = nextSequence_++;
    const int offset = nextAudioOffset() - chunk.overlapMs;
    *nextAudioOffsetMs_ += chunk.audioMs;
    deferred_ = Deferred{chunk, sequence, offset};
    post(QStringLiteral("Live transcript is catching up; latest audio will be retried."));
}

void StreamSession::dispatchChunkNow(const AudioChunk& chunk, std::optional<int> givenSequence,
                                     std::optional<int> givenOffset) {
    const int sequence = givenSequence ? *givenSequence : nextSequence_++;
    const QString id = prefix_ + QString::number(sequence);
    int offset = 0;
    if (givenOffset) {
        offset = *givenOffset;
    } else {
        offset = nextAudioOffset() - chunk.overlapMs;
        *nextAudioOffsetMs_ += chunk.audioMs;
    }
    const bool detect = shouldDetectLanguage(chunk, !givenOffset.has_value());
    std::optional<StreamTargetWindow> window;
    if (config_.targetWindowFor) window = config_.targetWindowFor(stitched_);
    int scoredStart = 0;
    if (config_.scriptMode && window) {
        scoredStart = std::clamp(cursor_ - window->start, 0, window->end - window->start);
        windows_[id] = Window{window->start, scoredStart};
    }

    StreamRequest request;
    request.chunkId = id;
    request.op = QStringLiteral("analyze");
    request.audioB64 = chunk.wavBytes.toBase64();
    request.sessionWordOffset = 0;
    request.isFinal = chunk.isFinal;
    if (window) {
        request.transcriptWindow = window->text;
        request.targetText = window->text;
        if (!window->pronunciations.isEmpty()) request.targetPronunciations = window->pronunciations;
    }
    request.audioOffsetMs = offset;
    request.languageCode = config_.languageCode;
    request.denoiseLevel = config_.denoiseLevel;
    if (config_.denoiseLevel >= 1) request.highPassHz = 80.0;
    request.edgeMs = config_.chunker->overlapMs();
    request.detectLanguage = detect;
    request.skipAsr = config_.scriptMode;
    request.targetScoredStartWord = scoredStart;
    request.oneShot = false;
    if (config_.scriptMode && window)
        request.liveContext =
            nlohmann::json{{"session", prefix_.toStdString()}, {"window_start", window->start}};

    auto pending = std::make_shared<Pending>();
    pending->audioMs = chunk.audioMs;
    pending->dispatchedAtMs = clock_.monotonicMs();
    pending->id = id;
    pending->sequence = sequence;
    pending->isFinal = chunk.isFinal;
    pendingList_.push_back(pending);
    inFlight_.push_back(pending);

    ChunkDispatch dispatch{id, chunk.audioMs, sequence, chunk.isFinal, inFlightCount(), false, {}, {}, {}};
    if (window) {
        dispatch.targetStart = window->start;
        dispatch.targetEnd = window->end;
        dispatch.targetWords = window->end - window->start;
    }
    recordDispatch(dispatch);

    QFuture<StreamResponse> answer;
    try {
        answer = config_.sidecar(request);
    } catch (...) {
        answer = failedFuture<StreamResponse>(std::current_exception());
    }
    thenOn(answer, context_.get(), [this, pending](QFuture<StreamResponse> done) {
        if (failureOf(done)) {
            onResponseError(pending);
        } else {
            onResponse(pending, done.result());
        }
    });
}

void StreamSession::removeInFlight(const std::shared_ptr<Pending>& pending) {
    std::erase(inFlight_, pending);
    std::erase(pendingList_, pending);
}

void StreamSession::onResponse(const std::shared_ptr<Pending>& pending, const StreamResponse& response) {
    removeInFlight(pending);
    pending->complete();
    metrics_.response(phonemeDebugOf(response), config_.residentMemory ? config_.residentMemory() : 0);
    const ChunkOutcome outcome = pending->dropped ? ChunkOutcome::dropped
                                 : response.error ? ChunkOutcome::error
                                                  : ChunkOutcome::stitched;
    recordTiming({pending->id, pending->audioMs, clock_.monotonicMs() - pending->dispatchedAtMs, outcome});
    if (pending->dropped) {
        windows_.erase(pending->id);
    } else {
        if (response.error) {
            windows_.erase(pending->id);
            settle(pending->sequence, std::nullopt, pending->audioMs);
        } else {
            const QString text = response.result ? response.result->transcript.text : QString();
            if (isLikelyWhisperHallucination(text, pending->isFinal)) {
                settle(pending->sequence, std::nullopt, pending->audioMs);
            } else {
                ingestDetectedLanguage(response);
                settle(pending->sequence, response, pending->audioMs);
                engineAnswered_ = true;
            }
        }
        drainSettledChunks();
    }
    dispatchWaitingChunks();
}

void StreamSession::onResponseError(const std::shared_ptr<Pending>& pending) {
    removeInFlight(pending);
    windows_.erase(pending->id);
    recordTiming(
        {pending->id, pending->audioMs, clock_.monotonicMs() - pending->dispatchedAtMs, ChunkOutcome::error});
    pending->complete();
    settle(pending->sequence, std::nullopt, pending->audioMs);
    drainSettledChunks();
    dispatchWaitingChunks();
}

void StreamSession::dispatchWaitingChunks() {
    dispatchQueuedChunks();
    dispatchDeferredLatestChunk();
}

void StreamSession::dispatchQueuedChunks() {
    while (!queue_.empty() && inFlightCount() < config_.maxInFlight) {
        const Deferred next = queue_.front();
        queue_.erase(queue_.begin());
        dispatchChunkNow(next.chunk, next.sequence, next.audioOffsetMs);
    }
}

void StreamSession::dispatchDeferredLatestChunk() {
    if (!deferred_ || !config_.deferLatestWhenBacklogged || inFlightCount() >= config_.maxInFlight) return;
    const Deferred next = *std::exchange(deferred_, std::nullopt);
    dispatchChunkNow(next.chunk, next.sequence, next.audioOffsetMs);
}

void StreamSession::expireStalePendingChunks() {
    if (!config_.staleAfterMs || pendingList_.empty() || !engineAnswered_) return;
    const std::int64_t now = clock_.monotonicMs();
    const auto pending = pendingList_;
    for (const auto& chunk : pending) {
        const std::int64_t age = now - chunk->dispatchedAtMs;
        if (age < *config_.staleAfterMs) continue;
        std::erase(pendingList_, chunk);
        chunk->dropped = true;
        settle(chunk->sequence, std::nullopt, chunk->audioMs);
        drainSettledChunks();
        post(QStringLiteral("Dropped %1 ms of stale audio (engine latency %2 ms)")
                 .arg(chunk->audioMs)
                 .arg(age));
    }
}

void StreamSession::recordSkippedAudio(int ms) {
    if (ms <= 0) return;
    const int sequence = nextSequence_++;
    const QString id = prefix_ + QString::number(sequence) + QStringLiteral("_skip");
    nextAudioOffset();
    *nextAudioOffsetMs_ += ms;
    settle(sequence, std::nullopt, ms);
    recordTiming({id, ms, 0, ChunkOutcome::skipped});
    recordDispatch({id, ms, sequence, false, inFlightCount(), true, {}, {}, {}});
    drainSettledChunks();
}

void StreamSession::recordDispatch(const ChunkDispatch& dispatch) {
    metrics_.dispatch(dispatch.skippedBeforeDispatch, dispatch.audioMs, dispatch.pending);
    if (config_.onDispatch) config_.onDispatch(dispatch);
}

void StreamSession::recordTiming(const ChunkTiming& timing) {
    metrics_.timing(chunkOutcomeName(timing.outcome), timing.latencyMs);
    if (config_.onTiming) config_.onTiming(timing);
}

void StreamSession::settle(int sequence, std::optional<StreamResponse> answer, int audioMs) {
    // A sequence the drain already consumed stays consumed.
    if (sequence < nextToSettle_) return;
    settled_.insert_or_assign(sequence, Settled{std::move(answer), audioMs});
}

void StreamSession::drainSettledChunks() {
    for (auto it = settled_.find(nextToSettle_); it != settled_.end(); it = settled_.find(nextToSettle_)) {
        Settled entry = std::move(it->second);
        settled_.erase(it);
        ++nextToSettle_;
        if (!entry.answer) {
            if (entry.audioMs < 1) continue;
            stitched_.totalDurationMs += entry.audioMs;
            stitched_ = withDurationAtLeast(std::move(stitched_));
            continue;
        }
        const StreamResponse& answer = *entry.answer;
        std::optional<Window> window;
        if (config_.scriptMode) {
            if (const auto w = windows_.find(answer.chunkId); w != windows_.end()) window = w->second;
        }
        const WordScoreMap before = wordScores(stitched_);
        QElapsedTimer stopwatch;
        stopwatch.start();
        stitched_ = window ? config_.stitcher.stitchScriptChunk(stitched_, answer, entry.audioMs,
                                                                config_.languageCode, window->scoredStart,
                                                                window->start)
                           : config_.stitcher.stitchChunk(std::move(stitched_), answer, entry.audioMs,
                                                          config_.languageCode, config_.scriptMode);
        const double stitchMs = static_cast<double>(stopwatch.nsecsElapsed()) / 1e6;
        if (!answer.result && entry.audioMs >= 1) {
            // The stitchers leave the take as it was; its audio still counts.
            stitched_.totalDurationMs += entry.audioMs;
            stitched_ = withDurationAtLeast(std::move(stitched_));
        }
        const std::optional<double> liveStart = numberAt(phonemeDebugOf(answer), "live_scored_start_word");
        int first = 0;
        int end = 0;
        if (window) {
            first = window->start + (liveStart ? static_cast<int>(*liveStart) : window->scoredStart);
            end = window->start + window->scoredStart;
        }
        metrics_.merge(before, wordScores(stitched_), first, end, stitchMs);
        if (config_.scriptMode) {
            updateScriptCursor(answer, entry.audioMs);
            stitched_.scriptCursor = cursor_;
            stitched_.scriptCursorConfidence = confidence_;
            stitched_.scriptTrackingLost = trackingLost_;
        }
        results_.add(stitched_);
    }
}

void StreamSession::updateScriptCursor(const StreamResponse& answer, int audioMs) {
    const auto w = windows_.find(answer.chunkId);
    if (w == windows_.end()) return;
    const Window window = w->second;
    windows_.erase(w);
    const nlohmann::json* debug = phonemeDebugOf(answer);
    const std::optional<double> reached = numberAt(debug, "script_words_reached");
    if (!reached) return;
    confidence_ = numberAt(debug, "script_confidence").value_or(0.0);
    const int phones = static_cast<int>(numberAt(debug, "script_actual_phone_count").value_or(0.0));
    if (confidence_ >= 0.15) {
        const int candidate =
            std::min(window.start + static_cast<int>(*reached), cursor_ + audioMs * 5 / 1000 + 3);
        cursor_ = std::max(cursor_, candidate);
        lowConfidenceStreak_ = 0;
        trackingLost_ = false;
    } else if (phones >= 4) {
        if (++lowConfidenceStreak_ >= 2) trackingLost_ = true;
    }
}

bool StreamSession::shouldDetectLanguage(const AudioChunk& chunk, bool isNewAudio) {
    if (!detector_) return false;
    if (isNewAudio) detectedAudioMs_ += chunk.audioMs;
    const bool ask = (!lastDetectAskMs_ && detectedAudioMs_ >= 4000) ||
                     (lastDetectAskMs_ && detectedAudioMs_ - *lastDetectAskMs_ >= 8000) || chunk.isFinal;
    if (ask) lastDetectAskMs_ = detectedAudioMs_;
    return ask;
}

void StreamSession::ingestDetectedLanguage(const StreamResponse& answer) {
    const nlohmann::json* debug = phonemeDebugOf(answer);
    if (!detector_ || !debug) return;
    const auto language = debug->find("detected_language");
    if (language == debug->end() || !language->is_string() || language->get<std::string>().empty()) return;
    const double probability = numberAt(debug, "detected_language_prob").value_or(0.0);
    const auto verdict = detector_->add(QString::fromStdString(language->get<std::string>()), probability);
    if (verdict && !languageMismatch_.isClosed()) languageMismatch_.add(*verdict);
}

void StreamSession::post(const QString& notice) {
    audioDrops_.add(notice);
}

QFuture<StitchedResult> StreamSession::stop(std::optional<std::int64_t> abandonAfterMs) {
    if (stopped_) {
        Completer<StitchedResult> now;
        now.complete(stitched_);
        return now.future();
    }
    stopped_ = true;
    stop_ = std::make_shared<StopState>();
    if (abandonAfterMs) stop_->deadlineMs = clock_.monotonicMs() + *abandonAfterMs;
    const QFuture<StitchedResult> result = stop_->result.future();
    handleChunkerResult(config_.chunker->flushResult());
    dispatchWaitingChunks();
    continueStop();
    return result;
}

void StreamSession::continueStop() {
    const std::shared_ptr<StopState> stop = stop_;
    if (!stop || stop->finished) return;
    stop->deadlineTimer.reset();
    while (!pendingList_.empty() || !queue_.empty() || deferred_) {
        dispatchQueuedChunks();
        dispatchDeferredLatestChunk();
        std::shared_ptr<Pending> next =
            !pendingList_.empty() ? pendingList_.front() : (!inFlight_.empty() ? inFlight_.front() : nullptr);
        // Nothing in flight can wake this loop: what still waits cannot be sent.
        if (!next) break;
        const std::uint64_t wait = ++stop->wait;
        std::optional<std::int64_t> remaining;
        if (stop->deadlineMs) {
            remaining = *stop->deadlineMs - clock_.monotonicMs();
            if (*remaining <= 0) {
                abandonFlush();
                break;
            }
        }
        // Wake on the loop, after the answer's own handling has run.
        QObject* context = context_.get();
        next->onDone.push_back([this, context, stop, wait] {
            QMetaObject::invokeMethod(
                context,
                [this, stop, wait] {
                    if (stop->wait == wait && !stop->finished) continueStop();
                },
                Qt::QueuedConnection);
        });
        if (remaining) {
            stop->deadlineTimer = clock_.startTimer(*remaining, [this, stop, wait] {
                if (stop->wait != wait || stop->finished) return;
                ++stop->wait;
                abandonFlush();
                finishStop();
            });
        }
        return;
    }
    finishStop();
}

void StreamSession::abandonFlush() {
    std::vector<std::shared_ptr<Pending>> all = pendingList_;
    for (const auto& chunk : inFlight_) {
        if (std::find(all.begin(), all.end(), chunk) == all.end()) all.push_back(chunk);
    }
    pendingList_.clear();
    for (const auto& chunk : all) {
        chunk->dropped = true;
        std::erase(inFlight_, chunk);
        windows_.erase(chunk->id);
        settle(chunk->sequence, std::nullopt, chunk->audioMs);
        chunk->complete();
        post(QStringLiteral("Abandoned %1 ms of audio at stop (engine never answered)").arg(chunk->audioMs));
    }
    for (const Deferred& waiting : std::exchange(queue_, {}))
        settle(waiting.sequence, std::nullopt, waiting.chunk.audioMs);
    if (deferred_) {
        const Deferred last = *std::exchange(deferred_, std::nullopt);
        settle(last.sequence, std::nullopt, last.chunk.audioMs);
    }
    drainSettledChunks();
}

void StreamSession::finishStop() {
    const std::shared_ptr<StopState> stop = stop_;
    if (!stop || stop->finished) return;
    stop->finished = true;
    stop->deadlineTimer.reset();
    const nlohmann::ordered_json snapshot =
        metrics_.snapshot(config_.languageCode, config_.scriptMode, prefix_);
    stitched_.liveAnalysisMetrics = snapshot;
    log_.log(QStringLiteral("live.analysis"),
             {{QStringLiteral("json"), QString::fromStdString(snapshot.dump())}});
    stop->result.complete(stitched_);
}

QFuture<void> StreamSession::close() {
    stopped_ = true;
    results_.close();
    audioDrops_.close();
    languageMismatch_.close();
    // Chunks that were waiting are given up as silent audio, so that later answers still
    // settle in order, and no later answer can send them.
    for (const Deferred& waiting : std::exchange(queue_, {}))
        settle(waiting.sequence, std::nullopt, waiting.chunk.audioMs);
    if (deferred_) {
        const Deferred last = *std::exchange(deferred_, std::nullopt);
        settle(last.sequence, std::nullopt, last.chunk.audioMs);
    }
    drainSettledChunks();
    return doneFuture();
}

std::optional<StreamTargetWindow> scriptTargetWindow(
    std::optional<int> cursor, const QStringList& recognizedWords, const QStringList& pronunciationWords,
    const QStringList& scriptWords,
    const std::function<int(const QStringList&, const QStringList&)>& rollingCursor) {
    const auto n = static_cast<int>(scriptWords.size());
    if (n == 0) return std::nullopt;
    int at = cursor ? *cursor : std::max(0, rollingCursor ? rollingCursor(recognizedWords, scriptWords) : 0);
    at = std::clamp(at, 0, n);
    const int start = std::clamp(at - 6, 0, n);
    const int end = std::clamp(at + 10, start, n);
    if (start >= end) return std::nullopt;
    StreamTargetWindow window;
    window.text = scriptWords.sliced(start, end - start).join(QLatin1Char(' '));
    if (pronunciationWords.size() == n) window.pronunciations = pronunciationWords.sliced(start, end - start);
    window.start = start;
    window.end = end;
    return window;
}

std::unique_ptr<StreamSession> buildTakeStreamSession(int denoiseLevel,
                                                      std::function<std::int64_t()> elapsedMs,
                                                      const QString& languageCode,
                                                      const std::optional<Script>& script,
                                                      ChunkAnalyzer sidecar, const TakeStreamOptions& options,
                                                      Clock& clock, CaptureLog& log) {
    const bool scriptMode = script.has_value();
    StreamSessionConfig config;
    config.sidecar = std::move(sidecar);
    config.chunker = std::make_shared<StreamingChunker>(buildTakeChunker(scriptMode, log));
    config.maxInFlight = scriptMode ? 1 : 8;
    config.languageCode = languageCode;
    config.denoiseLevel = denoiseLevel;
    config.scriptMode = scriptMode;
    config.dropWhenBacklogged = scriptMode;
    config.deferLatestWhenBacklogged = scriptMode;
    if (scriptMode) config.staleAfterMs = 5000;
    if (scriptMode) {
        const LiveStitcher stitcher = config.stitcher;
        config.targetWindowFor = [script = *script, elapsedMs = std::move(elapsedMs),
                                  rolling = stitcher.rollingCursor](const StitchedResult& so) {
            if (elapsedMs) (void)elapsedMs();
            return scriptTargetWindow(so.scriptCursor, so.words, script.pronunciationWords, script.words,
                                      rolling);
        };
    }
    CaptureLog* sink = &log;
    config.onDispatch = [sink](const ChunkDispatch& d) {
        CaptureLogData data{{QStringLiteral("id"), d.id},
                            {QStringLiteral("audio_ms"), d.audioMs},
                            {QStringLiteral("seq"), d.sequence},
                            {QStringLiteral("final"), d.isFinal},
                            {QStringLiteral("pending"), d.pending}};
        if (d.skippedBeforeDispatch) data.append({QStringLiteral("skipped_before_dispatch"), true});
        if (d.targetStart) data.append({QStringLiteral("target_start"), *d.targetStart});
        if (d.targetEnd) data.append({QStringLiteral("target_end"), *d.targetEnd});
        if (d.targetWords) data.append({QStringLiteral("target_words"), *d.targetWords});
        sink->log(d.skippedBeforeDispatch ? QStringLiteral("engine.chunk.skipped_dispatch")
                                          : QStringLiteral("engine.chunk.sent"),
                  data);
    };
    config.onTiming = [sink](const ChunkTiming& t) {
        sink->log(QStringLiteral("engine.chunk.") + chunkOutcomeName(t.outcome),
                  {{QStringLiteral("id"), t.id},
                   {QStringLiteral("audio_ms"), t.audioMs},
                   {QStringLiteral("latency_ms"), static_cast<qint64>(t.latencyMs)}});
    };
    config.expectedAsrLanguage = options.targetAsrCode;
    config.seedStitched = options.seedStitched;
    config.seedScriptCursor = options.seedScriptCursor;
    config.seedScriptTrackingLost = options.seedScriptTrackingLost;
    return std::make_unique<StreamSession>(std::move(config), clock, log);
}

}  // namespace tarvello::app
