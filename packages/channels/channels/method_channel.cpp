/*
 * Turns method calls and their answers into bytes for a messenger and back again. The calling side
 * encodes a call, sends it and decodes the reply envelope; the handling side decodes the call and
 * gives the handler a result handle that encodes the answer. Codec failures on either side are
 * caught and become error responses.
 */
#include "channels/method_channel.hpp"

namespace tarvello::channels {

void MethodResult::respond(const MethodResponse& response) const {
    QByteArray bytes;
    try {
        bytes = StandardMethodCodec::encodeResponse(response);
    } catch (const CodecError& e) {
        // This second encoding holds only strings and null details, so the type the codec refused
        // cannot come up again.
        bytes = StandardMethodCodec::encodeErrorEnvelope(
            {QStringLiteral("ENCODING_FAILED"), QString::fromUtf8(e.what()), {}});
    }
    reply_.send(bytes);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    // An empty handler must be passed on as empty: wrapped in the lambda below it would look set
    // and throw when called.
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError& e) {
                MethodResult(reply).error(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what()));
                return;
            }
            handler(call, MethodResult(std::move(reply)));
        });
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments,
                                 MethodResponseCallback onResponse) const {
    QByteArray message;
    try {
        message = StandardMethodCodec::encodeMethodCall({method, arguments});
    } catch (const CodecError& e) {
        // The failure is reported before invokeMethod returns, on the calling thread.
        if (onResponse)
            onResponse(
                MethodResponse::failure(QStringLiteral("ENCODING_FAILED"), QString::fromUtf8(e.what())));
        return;
    }
    invokeEncoded(message, std::move(onResponse));
}

void MethodChannel::invokeEncoded(const QByteArray& message, MethodResponseCallback onResponse) const {
    BinaryReplyCallback callback;
    if (onResponse) {
        // An empty reply needs no branch here: decodeEnvelope turns it into a not-implemented
        // response.
        callback = [onResponse = std::move(onResponse)](const QByteArray& reply) {
            try {
                onResponse(StandardMethodCodec::decodeEnvelope(reply));
            } catch (const CodecError& e) {
                onResponse(
                    MethodResponse::failure(QStringLiteral("DECODING_FAILED"), QString::fromUtf8(e.what())));
            }
        };
    }
    messenger_->send(name_, message, std::move(callback));
}

}  // namespace tarvello::channels
