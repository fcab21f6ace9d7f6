/*
 * Turns a host channel call, which answers through a callback, into a future, and offers the error
 * text and the completed void future the audio services need.
 */
#include "services/audio/audio_futures.hpp"

#include "channels/method_channel.hpp"
#include "util/core/exception_text.hpp"

namespace tarvello::app::audio_detail {

QString describe(const std::exception_ptr& error) {
    return exceptionText(error);
}

QFuture<channels::MethodResponse> invokeHost(channels::BinaryMessenger& messenger, const QString& channel,
                                             const QString& method, const QVariant& arguments) {
    // The callback shares ownership of the promise, which therefore outlives this call; the future
    // stays pending until the reply comes.
    auto promise = startedPromise<channels::MethodResponse>();
    channels::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments, [promise](const channels::MethodResponse& r) {
            // An error reply is a result too, so callers must test isSuccess().
            promise->addResult(r);
            promise->finish();
        });
    return promise->future();
}

QFuture<void> readyVoid() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

}  // namespace tarvello::app::audio_detail
