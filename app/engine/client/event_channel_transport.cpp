#include "engine/client/event_channel_transport.hpp"

#include "data/prosody/records/json_reading.hpp"
#include "engine/client/engine_errors.hpp"
#include "engine/client/model_pack_environment.hpp"
#include "util/core/then_on.hpp"

namespace tarvello::app {

namespace {

QString hostFailure(const channels::ChannelError& error) {
    return error.code + QLatin1Char(' ') +
           (error.message.isEmpty() ? QStringLiteral("(no message)") : error.message);
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

EventChannelTransport::EventChannelTransport(TransportChannels channels, QHash<QString, QString> environment,
                                             EngineState& engineState, Clock& clock)
    : control_(*channels.messenger, channels.control),
      events_(*channels.messenger, channels.events),
      environment_(std::move(environment)),
      engineState_(&engineState),
      clock_(&clock) {
    lineBuilder_.setMaxThreadCount(1);
}

EventChannelTransport::~EventChannelTransport() {
    *alive_ = false;
    eventSubscription_.cancel();
}

const ResponseStream& EventChannelTransport::responses() {
    if (responses_.isClosed()) responses_ = ResponseStream();
    return responses_;
}

Subscription EventChannelTransport::listenResponses(ResponseListener listener) {
    return responses().listen(std::move(listener));
}

void EventChannelTransport::addError(const std::exception_ptr& error) {
    if (!responses_.isClosed()) responses_.addError(error);
}

void EventChannelTransport::dropSubscription() {
    const SharedOutcome<void> confirmed;
    cancelling_ = confirmed;
    eventSubscription_.cancel([confirmed] { confirmed.complete(); });
    eventSubscription_ = channels::EventSubscription();
    subscribed_ = false;
}

QFuture<void> EventChannelTransport::start() {
    if (running_) return doneFuture();
    if (startInFlight_) return startInFlight_->future();

    const SharedOutcome<void> started;
    startInFlight_ = started;
    const std::shared_ptr<bool> alive = alive_;
    const auto finish = [this, alive, started](std::exception_ptr failure) {
        if (*alive) startInFlight_.reset();
        if (failure) {
            started.fail(failure);
        } else {
            started.complete();
        }
    };

    starting_ = true;
    (void)responses();
    if (cancelling_ && !cancelling_->isSettled()) {
        // A host that answers a cancel at all answers it at once; one that is gone does not,
        // and then the stop's limit bounds the wait.
        auto timer = std::make_shared<Subscription>();
        auto once = std::make_shared<bool>(false);
        const auto proceed = [this, alive, finish, timer, once] {
            if (std::exchange(*once, true)) return;
            timer->reset();
            if (!*alive) return;
            cancelling_.reset();
            listenAndStart(finish);
        };
        *timer = clock_->startTimer(kStopLimitMs, proceed);
        whenDone<void>(cancelling_->future(), &context_, [proceed](QFuture<void>) { proceed(); });
    } else {
        listenAndStart(finish);
    }
    return started.future();
}

void EventChannelTransport::listenAndStart(std::function<void(std::exception_ptr)> finish) {
    if (!starting_) {
        finish(std::make_exception_ptr(EventChannelTransportException(
            QStringLiteral("Native engine transport stopped before it started."))));
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Listen before asking for the engine, so no line of it is lost.
    eventSubscription_ = events_.listen({[this, alive](const QVariant& e) {
                                             if (*alive) onEvent(e);
                                         },
                                         [this, alive](const channels::ChannelError& e) {
                                             if (*alive) onEventError(e);
                                         },
                                         [this, alive] {
                                             if (*alive) onEventsDone();
                                         }});
    subscribed_ = true;

    QVariantMap environment;
    for (auto it = environment_.constBegin(); it != environment_.constEnd(); ++it)
        environment.insert(it.key(), it.value());
    control_.invokeMethod(
        QStringLiteral("start"), QVariantMap{{QStringLiteral("environment"), environment}},
        [this, alive, finish](const channels::MethodResponse& response) {
            if (!*alive) return;
            if (!response.isSuccess()) {
                starting_ = false;
                dropSubscription();
                finish(std::make_exception_ptr(EventChannelTransportException(
                    response.isError()
                        ? QStringLiteral("Could not start the native engine: ") + hostFailure(response.error)
                        : QStringLiteral(
                              "Native engine plugin is not registered. Check QuindleEnginePlugin in the "
                              "Linux host."))));
                return;
            }
            if (!starting_) {
                // Stopped, or the stream ended, while the host started a child: that child
                // is not left running with nobody to stop it.
                control_.invokeMethod(QStringLiteral("stop"), {});
                finish(std::make_exception_ptr(EventChannelTransportException(
                    QStringLiteral("Native engine transport stopped before it started."))));
                return;
            }
            whenDone<StreamResponse>(
                ping(), &context_, [this, alive, finish](QFuture<StreamResponse> pinged) {
                    const std::exception_ptr failure = failureOf(pinged);
                    if (!failure) {
                        starting_ = false;
                        running_ = true;
                        finish(nullptr);
                        return;
                    }
                    // Only a ping that went unanswered is a silent engine; anything else
                    // (an engine that died, a refused send) says what it was.
                    const QString reason =
                        (isTimeout(failure)
                             ? QStringLiteral("Native engine did not respond to ping within 90s: ")
                             : QStringLiteral("Native engine failed before it answered its "
                                              "readiness ping: ")) +
                        errorText(failure);
                    const auto fail = [finish, reason] {
                        finish(std::make_exception_ptr(EventChannelTransportException(reason)));
                    };
                    if (!*alive) return fail();
                    whenDone<int>(stop(), &context_, [fail](QFuture<int>) { fail(); });
                });
        });
}

QFuture<StreamResponse> EventChannelTransport::exchange(const QString& chunkId, const QString& label,
                                                        const QString& op, qint64 limitMs,
                                                        const std::optional<QString>& target) {
    Completer<StreamResponse> reply;
    auto subscription = std::make_shared<Subscription>();
    auto timer = std::make_shared<Subscription>();
    const auto settle = [subscription, timer] {
        subscription->reset();
        timer->reset();
    };
    // Subscribe before sending, so a fast reply cannot be missed.
    *subscription = listenResponses({[reply, chunkId, settle](const StreamResponse& r) {
                                         if (r.chunkId != chunkId) return;
                                         reply.complete(r);
                                         settle();
                                     },
                                     [reply, settle](const std::exception_ptr& e) {
                                         reply.fail(e);
                                         settle();
                                     },
                                     {}});
    *timer = clock_->startTimer(limitMs, [reply, settle, label, chunkId, limitMs] {
        settle();
        reply.fail(TimeoutException(label + QLatin1Char(' ') + quoted(chunkId) + QStringLiteral(" timed out"),
                                    limitMs));
    });
    StreamRequest request;
    request.chunkId = chunkId;
    request.op = op;
    request.warmupTarget = target;
    send(request);
    return reply.future();
}

QFuture<StreamResponse> EventChannelTransport::ping() {
    return exchange(kReadyChunkId, QStringLiteral("Ping"), QStringLiteral("ping"), kReadyPingLimitMs,
                    std::nullopt);
}

QFuture<StreamResponse> EventChannelTransport::warmup(const QString& chunkId,
                                                      const std::optional<QString>& target) {
    return exchange(chunkId, QStringLiteral("Warmup"), QStringLiteral("warmup"), kWarmupLimitMs, target);
}

void EventChannelTransport::send(const StreamRequest& request) {
    if (!running_ && !starting_) {
        addError(std::make_exception_ptr(EventChannelTransportException(
            QStringLiteral("Native engine transport is not running for chunk ") + quoted(request.chunkId) +
            QLatin1Char('.'))));
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    control_.invokeMethod(
        QStringLiteral("send"), QString::fromUtf8(request.toJsonLine()),
        [this, alive](const channels::MethodResponse& response) {
            if (!*alive || response.isSuccess()) return;
            addError(std::make_exception_ptr(EventChannelTransportException(
                response.isError() ? hostFailure(response.error)
                                   : QStringLiteral("Native engine plugin is not registered. Check "
                                                    "QuindleEnginePlugin in the platform Runner."))));
        });
}

QFuture<nlohmann::json> EventChannelTransport::analyzeOneShot(const StreamRequest& request) {
    const QString chunkId = request.chunkId;
    if (!running_ && !starting_) {
        return failedFuture<nlohmann::json>(std::make_exception_ptr(EventChannelTransportException(
            QStringLiteral("Native engine transport is not running for one-shot analyze ") + quoted(chunkId) +
            QLatin1Char('.'))));
    }
    auto entry = std::make_shared<PendingOneShot>();
    pending_[chunkId] = entry;
    const Completer<nlohmann::json> completer = entry->completer;
    const std::shared_ptr<bool> alive = alive_;
    const auto failWith = [this, alive, chunkId, entry](const QString& message) {
        if (*alive) {
            const auto found = pending_.find(chunkId);
            if (found != pending_.end() && found->second == entry) pending_.erase(found);
        }
        entry->timer.reset();
        entry->completer.fail(EventChannelTransportException(message));
    };
    // The line holds the whole recording: it is built, and its call to the host encoded, on a
    // worker, and goes to the host as bytes, so nothing the window waits on grows with the
    // recording's length.
    const auto encode = [request] {
        return channels::StandardMethodCodec::encodeMethodCall(
            {QStringLiteral("send"), QVariant(request.toJsonLine())});
    };
    whenDone<QByteArray>(runOffUiThread(encode, &lineBuilder_), &context_,
                         [this, alive, entry, chunkId, failWith](QFuture<QByteArray> built) {
                             if (!*alive || entry->completer.isCompleted()) return;
                             if (const auto failure = failureOf(built))
                                 return failWith(QStringLiteral("One-shot analyze ") + quoted(chunkId) +
                                                 QStringLiteral(" could not be written: ") +
                                                 errorText(failure));
                             sendOneShot(built.result(), entry, chunkId, failWith);
                         });
    return completer.future();
}

void EventChannelTransport::sendOneShot(const QByteArray& message,
                                        const std::shared_ptr<PendingOneShot>& entry, const QString& chunkId,
                                        const std::function<void(const QString&)>& failWith) {
    const std::shared_ptr<bool> alive = alive_;
    control_.invokeEncoded(message, [this, alive, entry, chunkId,
                                     failWith](const channels::MethodResponse& response) {
        if (response.isError())
            return failWith(QStringLiteral("One-shot analyze send failed: ") + hostFailure(response.error));
        if (!response.isSuccess())
            return failWith(
                QStringLiteral("Native engine plugin is not registered. Check "
                               "QuindleEnginePlugin in the platform Runner."));
        if (!*alive || entry->completer.isCompleted()) return;
        entry->timer = clock_->startTimer(kOneShotLimitMs, [failWith, chunkId] {
            failWith(QStringLiteral("One-shot analyze ") + quoted(chunkId) + QStringLiteral(" timed out."));
        });
    });
}

QFuture<int> EventChannelTransport::stop() {
    if (!running_ && !subscribed_) {
        starting_ = false;  // a start still waiting to listen gives up
        Completer<int> done;
        done.complete(0);
        return done.future();
    }
    // First, so the end of the event stream that follows is not taken as a failure.
    running_ = false;
    starting_ = false;

    Completer<int> stopped;
    auto once = std::make_shared<bool>(false);
    auto timer = std::make_shared<Subscription>();
    const std::shared_ptr<bool> alive = alive_;
    const auto finish = [this, alive, stopped, once, timer] {
        if (*once) return;
        *once = true;
        timer->reset();
        if (*alive) {
            dropSubscription();
            failPendingOneShots(QStringLiteral("Native engine transport stopped during one-shot analyze."));
            responses_.close();
        }
        stopped.complete(0);
    };
    *timer = clock_->startTimer(kStopLimitMs, finish);
    // The host's refusal or absence does not keep the transport from stopping.
    control_.invokeMethod(QStringLiteral("stop"), {},
                          [finish](const channels::MethodResponse&) { finish(); });
    return stopped.future();
}

void EventChannelTransport::failPendingOneShots(const QString& message) {
    if (pending_.empty()) return;
    const auto pending = std::exchange(pending_, {});
    for (const auto& [chunkId, entry] : pending) {
        entry->timer.reset();
        entry->completer.fail(EventChannelTransportException(message));
    }
}

void EventChannelTransport::onEventError(const channels::ChannelError& error) {
    addError(std::make_exception_ptr(EventChannelTransportException(hostFailure(error))));
}

void EventChannelTransport::onEventsDone() {
    if (!running_ && !starting_) return;
    const QString message = QStringLiteral("Native engine event stream closed unexpectedly.");
    failPendingOneShots(message);
    addError(std::make_exception_ptr(EventChannelTransportException(message)));
    // The engine process is gone: the transport is no longer running, so the next user
    // starts a new one instead of sending into nothing.
    running_ = false;
    starting_ = false;
    dropSubscription();
    engineState_->applyEngineStateEvent(
        EngineStateEvent{EngineStatePhase::error, message, std::nullopt, std::nullopt});
    if (onEngineLost) {
        const auto lost = onEngineLost;
        lost();
    }
}

void EventChannelTransport::onEvent(const QVariant& event) {
    if (event.typeId() != QMetaType::QString) return;
    const QByteArray text = event.toString().toUtf8();
    if (text.isEmpty()) return;
    nlohmann::json line = parseJsonOrDiscarded(text);
    if (!line.is_object()) return;

    if (const auto state = line.find("engine_state"); state != line.end() && state->is_object()) {
        if (const std::optional<EngineStateEvent> parsed = tryParseEngineState(*state)) {
            engineState_->applyEngineStateEvent(*parsed);
            return;
        }
    }

    const auto chunk = line.find("chunk_id");
    const bool chunkIsText = chunk != line.end() && chunk->is_string();
    const QString chunkId = chunkIsText ? QString::fromStdString(chunk->get<std::string>()) : QString();
    const auto result = line.find("result");
    const bool resultIsObject = result != line.end() && result->is_object();

    if (resultIsObject) {
        if (const auto bundle = result->find("model_bundle"); bundle != result->end()) {
            try {
                if (std::optional<EngineModelBundle> parsed = EngineModelBundle::tryParse(*bundle))
                    engineState_->engineModelBundle.set(std::move(parsed));
            } catch (const JsonTypeError&) {
                // a malformed bundle keeps the current one; the line is still routed
            }
        }
        if (const auto warmed = result->find("warmed"); warmed != result->end() && *warmed == true) {
            if (chunkIsText) {
                StreamResponse reply;
                reply.chunkId = chunkId;
                if (!responses_.isClosed()) responses_.add(reply);
            }
            return;
        }
    }

    if (const auto progress = line.find("progress");
        progress != line.end() && progress->is_object() && chunkIsText) {
        const auto stage = progress->find("stage");
        if (stage != progress->end() && stage->is_string()) {
            const auto ordinal = progress->find("ordinal");
            EngineAnalyzeProgress published;
            published.chunkId = chunkId;
            published.stage = engineAnalyzeStageFromWire(QString::fromStdString(stage->get<std::string>()));
            published.ordinal =
                ordinal != progress->end() && ordinal->is_number_integer() ? ordinal->get<int>() : 0;
            engineState_->publishAnalyzeProgress(published);
            return;
        }
    }

    if (chunkIsText) {
        const auto found = pending_.find(chunkId);
        const auto error = line.find("error");
        const bool hasError = error != line.end() && !error->is_null();
        const bool hasResult = result != line.end() && !result->is_null();
        if (found != pending_.end() && (hasError || hasResult)) {
            const std::shared_ptr<PendingOneShot> entry = found->second;
            pending_.erase(found);
            entry->timer.reset();
            if (hasError && error->is_object()) {
                const auto text = [&](const char* key, const char* fallback) {
                    const auto v = error->find(key);
                    return v != error->end() && v->is_string() ? QString::fromStdString(v->get<std::string>())
                                                               : QString::fromLatin1(fallback);
                };
                entry->completer.fail(EventChannelTransportException(
                    QStringLiteral("Engine analyze failed: ") + text("code", "unknown") + QLatin1Char(' ') +
                    text("message", "(no message)")));
            } else if (resultIsObject) {
                entry->completer.complete(std::move(*result));  // the line is not read again
            } else {
                entry->completer.fail(EventChannelTransportException(
                    QStringLiteral("Engine one-shot analyze returned no result.")));
            }
            return;
        }
    }

    try {
        const StreamResponse response =
            StreamResponse::fromJson(std::move(line));  // the last reader of the line
        if (!responses_.isClosed()) responses_.add(response);
    } catch (...) {
        addError(std::current_exception());
    }
}

std::shared_ptr<EventChannelTransport> defaultStreamTransport(channels::BinaryMessenger& messenger,
                                                              const QString& controlChannel,
                                                              const QString& eventChannel) {
    QHash<QString, QString> environment;
    for (const auto& [key, value] : ModelPackRuntimeEnvironment::forPack(ModelConfig::active()))
        environment.insert(key, value);
    return std::make_shared<EventChannelTransport>(
        TransportChannels{&messenger, controlChannel, eventChannel}, std::move(environment));
}

}  // namespace tarvello::app
