/*
 * Runs analyses on the engine transport in two ways: whole files as one-shots through the client,
 * and single chunks through a session on a started transport. A whole file is read and encoded on
 * a worker, paired with Japanese readings where they apply, and sent as one request, or as two for
 * Japanese speech without a target. The steps are chained futures that capture copies of what they
 * need rather than the client. Cache references taken for an analysis go back before its outcome
 * is published. Phoneme and denoise probes use the host's method channel and take no transport.
 */
#include "engine/client/sidecar_client.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QVariantMap>

#include "channels/method_channel.hpp"
#include "engine/client/async.hpp"
#include "engine/client/engine_errors.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

QString withoutSpace(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(text).remove(space);
}

// The supplied analysis belongs to the target text, token for token.
bool sameSurface(const QString& target, const JapaneseAnalysisText& analysis) {
    // Without this a blank target would equal an analysis whose words are blank too, since both
    // sides shrink to nothing.
    if (target.trimmed().isEmpty()) return false;
    return withoutSpace(target) == withoutSpace(analysis.words.join(QString()));
}

// The readings are matched to the words by position, so both lists must have the same length:
// three words with two readings are refused, and the caller then prepares an analysis of its own.
bool usable(const std::optional<JapaneseAnalysisText>& analysis, const QString& languageCode,
            const std::optional<QString>& target) {
    return analysis && JapaneseReadings::supportsLanguage(languageCode) && !analysis->words.isEmpty() &&
           analysis->pronunciations.size() == analysis->words.size() && target &&
           sameSurface(*target, *analysis);
}

// Rethrows the failure to learn its type. Transport errors and timeouts become SidecarException
// with the old message kept at the end; other types come back as the same pointer, so callers
// still see the original exception.
std::exception_ptr mappedAnalyzeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EventChannelTransportException& e) {
        return std::make_exception_ptr(
            SidecarException(QStringLiteral("Native engine analyze failed: ") + e.message()));
    } catch (const TimeoutException& e) {
        return std::make_exception_ptr(
            SidecarException(QStringLiteral("Native engine analyze timed out: ") + e.message()));
    } catch (...) {
        return failure;
    }
}

std::atomic<int> oneShotNumber{0};

// The settings of one engine pass, after the target has been settled: text is either the caller's
// target or the spaced form of the Japanese words, and pronunciations then belong to those words.
struct Prepared {
    int denoiseLevel = 0;
    std::optional<double> highPassHz;
    QString languageCode;
    bool preferRecognized = false;
    bool skipAsr = false;
    std::optional<QStringList> pronunciations;
    std::optional<QString> text;
};

// What an analysis needs after its client may be gone.
struct AnalyzeDeps {
    TransportCacheRef cache;
    JapanesePreparer preparer;
};

QByteArray encodedWavFile(const QString& path);
QFuture<AnalyzeResponse> analyzeEncoded(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                        const AnalyzeOptions& options);
// `audioB64`: the standard base64 of a whole WAV file.
QFuture<AnalyzeResponse> runPrepared(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                     const Prepared& prepared);
QFuture<AnalyzeResponse> analyzeWithTarget(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                           const AnalyzeOptions& options,
                                           std::optional<JapaneseAnalysisText> japanese);

}  // namespace

// The counter is shared by the whole process and the first number is 1, giving the chunk id
// "__oneshot_1__". Replies are matched by chunk id, so two one-shots in flight must not share a
// number.
int nextOneShotNumber() {
    return ++oneShotNumber;
}

// The transport is co-owned, but the engine state and the clock are kept as plain pointers and
// must outlive the session.
SidecarStreamSession::SidecarStreamSession(std::shared_ptr<StreamTransport> transport,
                                           EngineState& engineState, Clock& clock)
    : transport_(std::move(transport)), engineState_(&engineState), clock_(&clock) {}

// Sends one chunk and settles on whichever comes first: its reply, an error on the response
// stream, a stall without progress, or the hard deadline. The end of the response stream is not
// listened for, so a wait left open then ends through one of the two timers.
QFuture<StreamResponse> SidecarStreamSession::analyzeChunk(const StreamRequest& request) {
    if (request.op != QLatin1String("analyze"))
        return failedFuture<StreamResponse>(std::make_exception_ptr(
            ArgumentError(QStringLiteral("request.op"),
                          QStringLiteral("analyzeChunk requires op=\"analyze\""), request.op)));

    // The state of one chunk's wait. The handlers call cleanUp before they settle the reply, so
    // the outcome that came first drops the other sources and they bring no second one.
    struct Wait {
        Completer<StreamResponse> reply;
        Subscription responses;
        Subscription progress;
        Subscription stall;
        Subscription deadline;
        void cleanUp() {
            stall.reset();
            progress.reset();
            responses.reset();
            deadline.reset();
        }
    };
    auto wait = std::make_shared<Wait>();
    const QString chunkId = request.chunkId;
    Clock* clock = clock_;
    const qint64 startedMs = clock->monotonicMs();
    // The reply, stall and progress handlers hold the wait weakly, because the wait owns their
    // subscriptions; strong captures there would form a cycle.
    std::weak_ptr<Wait> weak = wait;

    wait->responses = transport_->listenResponses({[weak, chunkId](const StreamResponse& r) {
                                                       // The stream is a broadcast, so replies to other
                                                       // chunks arrive here too and are passed over. An
                                                       // error carries no chunk id and therefore ends the
                                                       // wait of each chunk listening at that time.
                                                       if (r.chunkId != chunkId) return;
                                                       if (auto w = weak.lock()) {
                                                           w->cleanUp();
                                                           w->reply.complete(r);
                                                       }
                                                   },
                                                   [weak](const std::exception_ptr& e) {
                                                       if (auto w = weak.lock()) {
                                                           w->cleanUp();
                                                           w->reply.fail(e);
                                                       }
                                                   },
                                                   {}});
    // Starts a fresh stall timer in place of the last one. With the 90 s named in the message,
    // progress at 80 s moves the stall limit to 170 s after the start; the hard deadline is set
    // once and does not move.
    const auto armStall = [weak, clock, chunkId] {
        auto w = weak.lock();
        if (!w) return;
        w->stall = clock->startTimer(kChunkStallLimitMs, [weak, chunkId] {
            if (auto w = weak.lock()) {
                w->cleanUp();
                w->reply.fail(TimeoutException(
                    QStringLiteral("No progress for chunk \"") + chunkId + QStringLiteral("\" within 90s"),
                    kChunkStallLimitMs));
            }
        });
    };
    wait->progress =
        engineState_->engineAnalyzeProgress.listen([armStall, chunkId](const EngineAnalyzeProgress& p) {
            if (p.chunkId == chunkId) armStall();
        });
    // Armed before any progress has come, so a chunk the engine never begins on also runs into the
    // stall limit.
    armStall();
    // The deadline holds the wait until an outcome's clean-up cancels it.
    wait->deadline = clock->startTimer(kChunkDeadlineMs, [wait, chunkId, clock, startedMs] {
        if (const std::shared_ptr<Wait> w = wait) {
            w->cleanUp();
            // Whole seconds, rounded down: 301500 ms gives 301. A figure well above the limit
            // shows that the timer itself fired late.
            const qint64 seconds = (clock->monotonicMs() - startedMs) / 1000;
            w->reply.fail(TimeoutException(
                QStringLiteral("Chunk \"") + chunkId +
                    QStringLiteral("\" exceeded hard deadline of 300s (stopwatch=%1s)").arg(seconds),
                kChunkDeadlineMs));
        }
    });
    // Sent last, once the listeners and timers are in place: the response stream keeps nothing, so
    // a reply that came before listening would be lost.
    transport_->send(request);
    return wait->reply.future();
}

SidecarClient::SidecarClient(channels::BinaryMessenger& messenger, TransportCache& cache,
                             EngineState& engineState, Clock& clock)
    : messenger_(&messenger), cache_(cache), engineState_(&engineState), clock_(&clock) {
    japanesePreparer = [](const QString& text, const QString& language,
                          const std::optional<QString>& scriptId) {
        return JapaneseReadings::prepare(text, language, scriptId);
    };
    // The composition is looked up at each call, not here, so a client can be built before the
    // catalogue is loaded; calling this too early throws StateError.
    environment = [] { return ModelPackRuntimeEnvironment::forPack(ModelConfig::active()); };
}

// Reads the file, runs the analysis and hands the engine back, in that order. A missing cache or a
// failed acquire comes back as a failed future, so callers need not catch anything for those
// cases.
QFuture<AnalyzeResponse> SidecarClient::analyze(const QString& wavPath, const AnalyzeOptions& options) {
    const AnalyzeDeps deps{cache_, japanesePreparer};
    // Held while the file is read, so analyses asked together share one start of the engine.
    std::shared_ptr<StreamTransport> held;
    try {
        TransportCache* cache = cache_.get();
        if (!cache) throw StateError(QStringLiteral("The engine transport cache is gone."));
        held = cache->acquire();
    } catch (...) {
        return failedFuture<AnalyzeResponse>(std::current_exception());
    }
    Completer<AnalyzeResponse> done;
    const TransportCacheRef cache = cache_;
    // Each outcome from here on goes through this step, file errors included; otherwise the held
    // reference would not be given back. The caller gets the result once the release has finished,
    // and a failure of the release itself does not replace the outcome. If the cache is gone there
    // is nothing to release into and the outcome is passed on directly.
    const auto finish = [cache, held, done](QFuture<AnalyzeResponse> outcome) {
        TransportCache* into = cache.get();
        whenDone<void>(into ? into->release(held) : doneFuture(), processContext(),
                       [done, outcome](QFuture<void>) {
                           if (const auto failure = failureOf(outcome)) return done.fail(failure);
                           done.complete(QFuture<AnalyzeResponse>(outcome).result());
                       });
    };
    // A learner's file may be long: it is read and encoded on a worker, never on the UI thread.
    whenDone<QByteArray>(runOffUiThread([wavPath] { return encodedWavFile(wavPath); }), processContext(),
                         [deps, options, finish](QFuture<QByteArray> read) {
                             if (const auto failure = failureOf(read))
                                 return finish(failedFuture<AnalyzeResponse>(failure));
                             whenDone<AnalyzeResponse>(analyzeEncoded(deps, read.result(), options),
                                                       processContext(), finish);
                         });
    return done.future();
}

namespace {

// The standard base64 of the WAV file at `path`, as the engine's request carries it.
QByteArray encodedWavFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SidecarException(QStringLiteral("Could not read the audio file ") + path +
                               QStringLiteral(": ") + file.errorString());
    return file.readAll().toBase64();
}

QFuture<AnalyzeResponse> analyzeEncoded(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                        const AnalyzeOptions& options) {
    // A supplied analysis that fits the target saves the preparation step; one that does not fit
    // is ignored, not reported.
    if (usable(options.targetJapaneseAnalysis, options.languageCode, options.targetText))
        return analyzeWithTarget(deps, audioB64, options, options.targetJapaneseAnalysis);

    Completer<AnalyzeResponse> done;
    QFuture<std::optional<JapaneseAnalysisText>> prepared =
        deps.preparer(options.targetText.value_or(QString()), options.languageCode, options.targetScriptId);
    whenDone<std::optional<JapaneseAnalysisText>>(
        prepared, processContext(),
        [deps, audioB64, options, done](QFuture<std::optional<JapaneseAnalysisText>> f) {
            std::optional<JapaneseAnalysisText> japanese;
            // A failed preparation is not fatal: japanese stays empty, and the analysis goes on
            // with the target text as the caller gave it and without pronunciations.
            if (!failureOf(f)) japanese = f.result();
            whenDone<AnalyzeResponse>(analyzeWithTarget(deps, audioB64, options, japanese), processContext(),
                                      [done](QFuture<AnalyzeResponse> r) {
                                          if (const auto failure = failureOf(r)) return done.fail(failure);
                                          done.complete(r.result());
                                      });
        });
    return done.future();
}

QFuture<AnalyzeResponse> analyzeWithTarget(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                           const AnalyzeOptions& options,
                                           std::optional<JapaneseAnalysisText> japanese) {
    // Filled by position, so the order here must follow the fields of Prepared; swapping
    // preferRecognized and skipAsr in one place alone would still compile.
    Prepared prepared{options.denoiseLevel,     options.highPassHz, options.languageCode,
                      options.preferRecognized, options.skipAsr,    std::nullopt,
                      options.targetText};
    // Text and pronunciations are replaced together, since the readings count by word and the
    // spaced text is what shows the engine the word boundaries.
    if (japanese) {
        prepared.text = japanese->spacedText();
        prepared.pronunciations = japanese->pronunciations;
    }
    QFuture<AnalyzeResponse> first = runPrepared(deps, audioB64, prepared);
    // A target of spaces counts as none. With a real target, or a language the readings do not
    // support, the first pass is the answer.
    const bool freeJapanese = (!options.targetText || options.targetText->trimmed().isEmpty()) &&
                              JapaneseReadings::supportsLanguage(options.languageCode);
    if (!freeJapanese) return first;

    // Free speech in Japanese: analyse again against the readings of what was heard.
    Completer<AnalyzeResponse> done;
    whenDone<AnalyzeResponse>(
        first, processContext(), [deps, audioB64, prepared, done](QFuture<AnalyzeResponse> r) {
            // Without a first result there is no transcript to take readings from, so the second
            // pass is not tried.
            if (const auto failure = failureOf(r)) return done.fail(failure);
            const AnalyzeResponse firstResult = r.result();
            whenDone<std::optional<JapaneseAnalysisText>>(
                deps.preparer(firstResult.transcript.text.trimmed(), prepared.languageCode, std::nullopt),
                processContext(),
                [deps, audioB64, prepared, firstResult,
                 done](QFuture<std::optional<JapaneseAnalysisText>> f) {
                    std::optional<JapaneseAnalysisText> heard;
                    if (!failureOf(f)) heard = f.result();
                    // One non-empty reading is enough: two words with one reading filled go on to
                    // the second pass, while two empty ones do not. In that case, or if the
                    // preparation failed, the first result is returned.
                    const bool hasReading =
                        heard && !heard->words.isEmpty() &&
                        std::any_of(heard->pronunciations.begin(), heard->pronunciations.end(),
                                    [](const QString& p) { return !p.isEmpty(); });
                    if (!hasReading) return done.complete(firstResult);
                    // Denoise level, high-pass and language carry over from the first pass. The
                    // heard text now takes the target's place, and recognition is switched on even
                    // if the caller asked to skip it.
                    Prepared again = prepared;
                    again.preferRecognized = true;
                    again.skipAsr = false;
                    again.pronunciations = heard->pronunciations;
                    again.text = heard->spacedText();
                    whenDone<AnalyzeResponse>(runPrepared(deps, audioB64, again), processContext(),
                                              [done](QFuture<AnalyzeResponse> second) {
                                                  // A failed second pass fails the whole analysis; the
                                                  // first result is not used in its place.
                                                  if (const auto failure = failureOf(second))
                                                      return done.fail(failure);
                                                  done.complete(second.result());
                                              });
                });
        });
    return done.future();
}

// One engine pass: check the settings, build the request, take a transport, start it if needed,
// send, convert the reply. The checks come before the acquire, so a refused setting costs no
// engine start and leaves nothing to give back.
QFuture<AnalyzeResponse> runPrepared(const AnalyzeDeps& deps, const QByteArray& audioB64,
                                     const Prepared& prepared) {
    if (prepared.denoiseLevel < 0 || prepared.denoiseLevel > 2)
        return failedFuture<AnalyzeResponse>(std::make_exception_ptr(SidecarException(
            QStringLiteral("Native one-shot preprocessing supports denoise levels 0 through 2."))));
    // The comparison is exact: 80.0 passes, 79.9 is refused, and an unset value means no high-pass
    // and passes.
    if (prepared.highPassHz && *prepared.highPassHz != 80.0)
        return failedFuture<AnalyzeResponse>(std::make_exception_ptr(SidecarException(QStringLiteral(
            "Native one-shot preprocessing supports only the calibrated hp80 high-pass variant."))));

    StreamRequest request;
    request.chunkId = QStringLiteral("__oneshot_%1__").arg(nextOneShotNumber());
    request.op = QStringLiteral("analyze");
    request.audioB64 = audioB64;
    request.isFinal = true;
    request.languageCode = prepared.languageCode;
    // A blank target is left out of the request, so the engine sees no target instead of an empty
    // one.
    if (prepared.text && !prepared.text->trimmed().isEmpty()) request.targetText = prepared.text;
    request.targetPronunciations = prepared.pronunciations;
    request.denoiseLevel = prepared.denoiseLevel;
    request.highPassHz = prepared.highPassHz;
    request.skipAsr = prepared.skipAsr;
    request.oneShot = true;

    std::shared_ptr<StreamTransport> transport;
    try {
        TransportCache* cache = deps.cache.get();
        if (!cache) throw StateError(QStringLiteral("The engine transport cache is gone."));
        // When called from analyze, this is a further reference inside the one held there: it is
        // released at the end of this pass, the outer one after the last pass.
        transport = cache->acquire();
    } catch (...) {
        return failedFuture<AnalyzeResponse>(std::current_exception());
    }
    const TransportCacheRef cache = deps.cache;
    Completer<AnalyzeResponse> done;
    // Whatever the outcome, the reference taken above goes back, to the cache if it is still there.
    const auto finish = [cache, transport, done](std::exception_ptr failure,
                                                 std::optional<AnalyzeResponse> result) {
        TransportCache* into = cache.get();
        whenDone<void>(into ? into->release(transport) : doneFuture(), processContext(),
                       [done, failure, result](QFuture<void>) {
                           if (failure) return done.fail(mappedAnalyzeFailure(failure));
                           done.complete(*result);
                       });
    };
    const bool preferRecognized = prepared.preferRecognized;
    // The lambda holds the transport, so it lives on until the reply has been handled, even if the
    // cache goes away meanwhile.
    const auto sendOneShot = [transport, request, preferRecognized, finish] {
        whenDone<nlohmann::json>(transport->analyzeOneShot(request), processContext(),
                                 [finish, preferRecognized](QFuture<nlohmann::json> reply) {
                                     if (const auto failure = failureOf(reply))
                                         return finish(failure, std::nullopt);
                                     try {
                                         nlohmann::json object = reply.result();
                                         // Dumped before the object is moved into the conversion,
                                         // which may leave it empty.
                                         const QString debug = QString::fromStdString(object.dump(2));
                                         AnalyzeResponse response = AnalyzeResponse::fromEngineJson(
                                             std::move(object), preferRecognized);
                                         response.debugJson = debug;
                                         finish(nullptr, std::move(response));
                                     } catch (...) {
                                         // A reply that cannot be dumped or converted ends here
                                         // and still goes through finish, so the reference is
                                         // returned for malformed answers too.
                                         finish(std::current_exception(), std::nullopt);
                                     }
                                 });
    };
    if (transport->isRunning()) {
        sendOneShot();
    } else {
        whenDone<void>(transport->start(), processContext(), [sendOneShot, finish](QFuture<void> started) {
            // After a failed start nothing is sent; the failure takes the same way out as a failed
            // request.
            if (const auto failure = failureOf(started)) return finish(failure, std::nullopt);
            sendOneShot();
        });
    }
    return done.future();
}

}  // namespace

QFuture<QStringList> SidecarClient::phonemizeTarget(const QString& languageCode, const QString& targetText) {
    return phonemizeTarget(*messenger_, languageCode, targetText);
}

QFuture<QStringList> SidecarClient::phonemizeTarget(channels::BinaryMessenger& messenger,
                                                    const QString& languageCode, const QString& targetText) {
    const QString text = targetText.trimmed();
    Completer<QStringList> done;
    // Blank text is answered with an empty list, without asking the host.
    if (text.isEmpty()) {
        done.complete(QStringList{});
        return done.future();
    }
    const channels::MethodChannel engine(messenger, kEngineChannel);
    engine.invokeMethod(
        QStringLiteral("espeakProbe"),
        QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("language"), languageCode}},
        [done](const channels::MethodResponse& response) {
            if (response.isError())
                return done.fail(HostChannelError(response.error.code, response.error.message));
            // Neither an error nor a success means that no handler took the call, which is
            // reported under its own code so it can be told from a failure inside the host.
            if (!response.isSuccess())
                return done.fail(HostChannelError(QStringLiteral("NOT_REGISTERED"),
                                                  QStringLiteral("espeakProbe is not registered.")));
            // A null answer counts as no phonemes, unlike an answer of the wrong type, which fails
            // the call.
            if (!response.value.isValid() || response.value.isNull()) return done.complete(QStringList{});
            // The type must match exactly; even a QStringList is refused, because its type id
            // differs from that of a QVariantList.
            if (response.value.typeId() != QMetaType::QVariantList)
                return done.fail(HostChannelError(QStringLiteral("BAD_ANSWER"),
                                                  QStringLiteral("espeakProbe answered no list.")));
            QStringList out;
            for (const QVariant& item : response.value.toList()) {
                if (item.typeId() != QMetaType::QString)
                    return done.fail(HostChannelError(QStringLiteral("BAD_ANSWER"),
                                                      QStringLiteral("espeakProbe answered a non-text.")));
                // Blank items are kept, so positions in the answer hold: " a " and "" come back as
                // "a" and "". A single item that is not text fails the whole call.
                out.append(item.toString().trimmed());
            }
            done.complete(out);
        });
    return done.future();
}

// An environment that cannot be built, for instance before the catalogue is loaded, gives a failed
// future. After that the answer is either the returned text or no value: a host error, an
// unanswered call, a wrong type and an empty text all end as no value.
QFuture<std::optional<QString>> SidecarClient::previewDenoise(const QString& audioPath, int denoiseLevel) {
    EnvironmentEntries entries;
    try {
        entries = environment();
    } catch (...) {
        return failedFuture<std::optional<QString>>(std::current_exception());
    }
    QVariantMap env;
    // The map sorts by key, so the order of the entries is lost here; if a key came twice, the
    // later value would win.
    for (const auto& [key, value] : entries) env.insert(key, value);
    Completer<std::optional<QString>> done;
    const channels::MethodChannel engine(*messenger_, kEngineChannel);
    engine.invokeMethod(QStringLiteral("previewDenoise"),
                        QVariantMap{{QStringLiteral("audio_path"), audioPath},
                                    {QStringLiteral("denoise_level"), denoiseLevel},
                                    {QStringLiteral("environment"), env}},
                        [done](const channels::MethodResponse& response) {
                            if (response.isSuccess() && response.value.typeId() == QMetaType::QString &&
                                !response.value.toString().isEmpty())
                                return done.complete(std::optional<QString>(response.value.toString()));
                            done.complete(std::optional<QString>());
                        });
    return done.future();
}

// Works on the transport the caller passes in and does not touch the cache, so returning any cache
// reference stays the caller's task. The session shares ownership of the transport.
QFuture<std::shared_ptr<SidecarStreamSession>> SidecarClient::openStream(
    const std::shared_ptr<StreamTransport>& transport) {
    Completer<std::shared_ptr<SidecarStreamSession>> done;
    // Copied out so the start's continuation does not need the client; the engine state and the
    // clock must still be alive when it runs.
    EngineState* state = engineState_;
    Clock* clock = clock_;
    if (transport->isRunning()) {
        done.complete(std::make_shared<SidecarStreamSession>(transport, *state, *clock));
        return done.future();
    }
    whenDone<void>(transport->start(), processContext(),
                   [done, transport, state, clock](QFuture<void> started) {
                       // No session is made if the start fails, so a session handed out here had a
                       // started transport at that moment.
                       if (const auto failure = failureOf(started)) return done.fail(failure);
                       done.complete(std::make_shared<SidecarStreamSession>(transport, *state, *clock));
                   });
    return done.future();
}

}  // namespace tarvello::app
