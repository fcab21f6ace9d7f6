/*
 * Frames method calls and replies by writing standard-codec values one after another into a single
 * buffer. A call is a name followed by its arguments; a reply is one tag byte followed by a value
 * or by three error fields, or no bytes at all. The decoders carry one read position through
 * successive readValue calls, and those that read a whole message insist that it ends at the last
 * byte.
 */
#include "channels/method_codec.hpp"

namespace tarvello::channels {

// Method "m" with null arguments gives 07 01 6D 00: string tag, length 1, the letter, null tag.
QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    QByteArray out;
    StandardMessageCodec::writeValue(out, call.method);
    StandardMessageCodec::writeValue(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message) {
    qsizetype pos = 0;
    const QVariant method = StandardMessageCodec::readValue(message, pos);
    if (method.typeId() != QMetaType::QString) throw CodecError("method call without a method name");
    QVariant arguments = StandardMessageCodec::readValue(message, pos);
    if (pos != message.size()) throw CodecError("trailing bytes after the method call");
    return {method.toString(), std::move(arguments)};
}

// Stops after the first value, so a name can come back even when the arguments behind it are
// malformed.
std::optional<QString> StandardMethodCodec::decodeMethodName(const QByteArray& message) {
    qsizetype pos = 0;
    try {
        const QVariant method = StandardMessageCodec::readValue(message, pos);
        if (method.typeId() == QMetaType::QString) return method.toString();
    } catch (const CodecError&) {
    }
    return std::nullopt;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const QVariant& value) {
    // The envelope tag counts towards alignment: a double's own tag lands at offset 1, six zero
    // bytes follow, and its value starts at offset 8.
    QByteArray out(1, '\0');
    StandardMessageCodec::writeValue(out, value);
    return out;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const ChannelError& error) {
    QByteArray out(1, '\1');
    StandardMessageCodec::writeValue(out, error.code);
    // A null QString inside a QVariant would be written as an empty string, so null is sent
    // explicitly to keep the two apart.
    StandardMessageCodec::writeValue(out, error.message.isNull() ? QVariant() : QVariant(error.message));
    StandardMessageCodec::writeValue(out, error.details);
    return out;
}

QByteArray StandardMethodCodec::encodeResponse(const MethodResponse& response) {
    switch (response.kind) {
        case MethodResponse::Kind::Success:
            return encodeSuccessEnvelope(response.value);
        case MethodResponse::Kind::Error:
            return encodeErrorEnvelope(response.error);
        case MethodResponse::Kind::NotImplemented:
            break;
    }
    return {};
}

MethodResponse StandardMethodCodec::decodeEnvelope(const QByteArray& envelope) {
    if (envelope.isEmpty()) return MethodResponse::notImplemented();
    // Starts past the tag but still counts from the envelope's first byte, as the writer's padding
    // did.
    qsizetype pos = 1;
    MethodResponse response;
    if (envelope[0] == '\0') {
        response = MethodResponse::success(StandardMessageCodec::readValue(envelope, pos));
    } else if (envelope[0] == '\1') {
        const QVariant code = StandardMessageCodec::readValue(envelope, pos);
        const QVariant message = StandardMessageCodec::readValue(envelope, pos);
        QVariant details = StandardMessageCodec::readValue(envelope, pos);
        if (code.typeId() != QMetaType::QString) throw CodecError("error envelope without a code");
        if (!isNullValue(message) && message.typeId() != QMetaType::QString)
            throw CodecError("error envelope message is not a string");
        response = MethodResponse::failure(code.toString(), message.toString(), std::move(details));
    } else {
        throw CodecError("unknown envelope tag");
    }
    if (pos != envelope.size()) throw CodecError("trailing bytes after the envelope");
    return response;
}

}  // namespace tarvello::channels
