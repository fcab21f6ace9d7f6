// Any bytes as a channel message, a method call and a reply envelope: a CodecError or
// values whose encoding is stable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "channels/method_codec.hpp"
#include "channels/standard_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvello::channels;
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QVariant value = StandardMessageCodec::decode(message);
        // Padding bytes are not checked on decode and NaN is not equal to itself, so the
        // check is that a value's encoding survives a second round unchanged.
        const QByteArray once = StandardMessageCodec::encode(value);
        if (StandardMessageCodec::encode(StandardMessageCodec::decode(once)) != once) std::abort();
    } catch (const CodecError&) {
    }
    try {
        (void)StandardMethodCodec::encodeMethodCall(StandardMethodCodec::decodeMethodCall(message));
    } catch (const CodecError&) {
    }
    try {
        (void)StandardMethodCodec::decodeEnvelope(message);
    } catch (const CodecError&) {
    }
    return 0;
}
