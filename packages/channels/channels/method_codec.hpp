#pragma once
// The standard method codec: method calls and their reply envelopes over the
// standard message codec. An empty reply means "not implemented".
#include "channels/standard_codec.hpp"

#include <QString>
#include <optional>

namespace tarvello::channels {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// A channel error: an upper-case code, a message and optional details.
struct ChannelError {
    QString code;
    QString message;
    QVariant details;
};

// One answer to a method call: exactly one of a value, an error or not-implemented.
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    ChannelError error;

    static MethodResponse success(QVariant value = {}) { return {Kind::Success, std::move(value), {}}; }
    static MethodResponse failure(QString code, QString message, QVariant details = {}) {
        return {Kind::Error, {}, {std::move(code), std::move(message), std::move(details)}};
    }
    static MethodResponse notImplemented() { return {}; }
    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
};

class StandardMethodCodec {
  public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    // Throws CodecError when the message is not a method call.
    static MethodCall decodeMethodCall(const QByteArray& message);
    // The method a call names, read without its arguments (none when the message names none): a
    // handler can then decode a call whose arguments are large on a thread of its own.
    static std::optional<QString> decodeMethodName(const QByteArray& message);

    static QByteArray encodeSuccessEnvelope(const QVariant& value);
    static QByteArray encodeErrorEnvelope(const ChannelError& error);
    // The reply bytes of a response (empty for not-implemented).
    static QByteArray encodeResponse(const MethodResponse& response);
    // Empty bytes decode as not-implemented; throws CodecError for a malformed envelope.
    static MethodResponse decodeEnvelope(const QByteArray& envelope);
};

}  // namespace tarvello::channels
