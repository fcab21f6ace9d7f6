#pragma once
// Method channels: named request/answer calls over a messenger with the
// standard method codec. Every call is answered exactly once.
#include "channels/binary_messenger.hpp"
#include "channels/method_codec.hpp"

#include <functional>

namespace tarvello::channels {

// The answer handle of one call. Copyable; usable from any thread; the first
// answer wins and later ones are dropped. A call whose every handle is dropped
// unanswered is answered not-implemented, so no caller waits forever.
class MethodResult {
  public:
    explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
    void success(const QVariant& value = {}) const { respond(MethodResponse::success(value)); }
    void error(const QString& code, const QString& message, const QVariant& details = {}) const {
        respond(MethodResponse::failure(code, message, details));
    }
    void notImplemented() const { respond(MethodResponse::notImplemented()); }
    // A value the codec cannot carry is answered as the error "ENCODING_FAILED".
    void respond(const MethodResponse& response) const;
    bool answered() const { return reply_.answered(); }

  private:
    BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodResult& result)>;
using MethodResponseCallback = std::function<void(const MethodResponse& response)>;

class MethodChannel {
  public:
    MethodChannel(BinaryMessenger& messenger, QString name)
        : messenger_(&messenger), name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // Replaces the channel's handler; an empty handler removes it (calls are then
    // answered not-implemented).
    void setMethodCallHandler(MethodCallHandler handler) const;
    // The response arrives on the messenger's thread. Arguments the codec cannot
    // carry give the response error "ENCODING_FAILED" without sending anything.
    void invokeMethod(const QString& method, const QVariant& arguments = {},
                      MethodResponseCallback onResponse = {}) const;
    // A call encoded already (StandardMethodCodec::encodeMethodCall), sent as it is: a caller
    // whose arguments are large encodes them on a thread of its own. Any thread, as the
    // messenger's send.
    void invokeEncoded(const QByteArray& message, MethodResponseCallback onResponse = {}) const;

  private:
    BinaryMessenger* messenger_;
    QString name_;
};

}  // namespace tarvello::channels
