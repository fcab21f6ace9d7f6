/*
 * Exercises the message codec and the method codec built on it from three sides: values encoded
 * and decoded again, exact wire bytes, and hand-written messages that must be refused with
 * CodecError. The round trips alone could not notice a layout changed in the encoder and decoder
 * together, so separate tests pin the bytes. The last test covers method calls and response
 * envelopes, including reading a method name from a damaged call. The tests share no state and can
 * run in any order.
 */
#include "channels/standard_codec.hpp"
#include "channels/method_codec.hpp"

#include <gtest/gtest.h>
#include <QPoint>

using namespace tarvello::channels;

namespace {

QVariant roundTrip(const QVariant& v) {
    return StandardMessageCodec::decode(StandardMessageCodec::encode(v));
}

struct Case {
    const char* name;
    QVariant value;
};

}  // namespace

TEST(StandardCodec, RoundTripsEveryKindWithItsType) {
    // 200000 bytes is beyond what a 16-bit size can hold. The pattern repeats only every 256
    // bytes, so a lost or shifted byte shows up in the comparison.
    QByteArray big(200000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    QVariantMap nested{{"inner", QVariantMap{{"list", QVariantList{1, QString("x"), QVariant()}},
                                             {"bytes", QByteArray("\x00\xff", 2)}}},
                       {"empty", QVariantMap{}}};
    // The string lengths sit on both sides of the points where the size prefix grows: up to 253 it
    // is one byte, from 254 to 65535 it is 0xfe and two bytes, and from 65536 it is 0xff and four
    // bytes.
    const Case cases[] = {
        {"null", QVariant()},
        {"true", true},
        {"false", false},
        {"int32 min", int(INT32_MIN)},
        {"int32 max", int(INT32_MAX)},
        {"int64", qlonglong(INT64_MIN)},
        {"int64 small", qlonglong(5)},
        {"double", 3.25},
        {"double negative zero", -0.0},
        {"string empty", QString("")},
        {"string unicode", QString::fromUtf8("ʃə naïve 日本 🎤")},
        {"string 253", QString(253, 'a')},
        {"string 254", QString(254, 'b')},
        {"string 65535", QString(65535, 'c')},
        {"string 65536", QString(65536, 'd')},
        {"bytes empty", QByteArray()},
        {"bytes large", big},
        {"int32 list", QVariant::fromValue(QList<qint32>{1, -2, INT32_MAX})},
        {"int64 list", QVariant::fromValue(QList<qint64>{INT64_MAX, -1})},
        {"float32 list", QVariant::fromValue(QList<float>{1.5f, -0.25f})},
        {"float64 list", QVariant::fromValue(QList<double>{0.1, 1e300})},
        // Empty typed lists have no storage to copy into (undefined behaviour under UBSan).
        {"int32 list empty", QVariant::fromValue(QList<qint32>{})},
        {"int64 list empty", QVariant::fromValue(QList<qint64>{})},
        {"float32 list empty", QVariant::fromValue(QList<float>{})},
        {"float64 list empty", QVariant::fromValue(QList<double>{})},
        {"list", QVariantList{QVariant(), true, 1, qlonglong(2), 2.5, QString("s")}},
        {"nested map", nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant back = roundTrip(c.value);
        // Compared separately because QVariant equality converts between numeric types: an int64 5
        // that came back as an int32 5 would still pass the value check below.
        EXPECT_EQ(back.typeId(), c.value.typeId());
        EXPECT_EQ(back, c.value);
    }
}

TEST(StandardCodec, StringListsAndHashesEncodeAsListsAndMaps) {
    // These two kinds do not keep their type on the way back, which is why they are missing from
    // the table of the previous test.
    EXPECT_EQ(roundTrip(QStringList{"a", "b"}), QVariant(QVariantList{"a", "b"}));
    EXPECT_EQ(roundTrip(QVariantHash{{"k", 1}}), QVariant(QVariantMap{{"k", 1}}));
}

TEST(StandardCodec, WireBytesMatchTheStandardLayout) {
    // A double after a one-byte tag is padded to the next multiple of 8.
    QVariantList list{1.0};
    const QByteArray bytes = StandardMessageCodec::encode(list);
    // Tag 12, count 1 and tag 6 fill offsets 0 to 2, five zero bytes pad to offset 8, and the
    // double takes 8 to 15. This is an ASSERT because the lines below index into the bytes.
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_EQ(bytes[0], char(12));
    EXPECT_EQ(bytes[1], char(1));
    EXPECT_EQ(bytes[2], char(6));
    EXPECT_EQ(bytes.mid(3, 5), QByteArray(5, '\0'));
    // 300 is 0x012c, stored low byte first after the 0xfe marker, so the third byte is 0x2c and
    // the 0x01 lies just past the compared part.
    EXPECT_EQ(StandardMessageCodec::encode(QString(300, 'x')).left(3), QByteArray("\x07\xfe\x2c", 3));
    EXPECT_EQ(StandardMessageCodec::encode(int(1)), QByteArray("\x03\x01\x00\x00\x00", 5));
    // Typed lists align to their element size: tag 9 and count 1 are followed by two zero bytes,
    // so that the 7 starts at offset 4.
    EXPECT_EQ(StandardMessageCodec::encode(QVariant::fromValue(QList<qint32>{7})),
              QByteArray("\x09\x01\x00\x00\x07\x00\x00\x00", 8));
}

TEST(StandardCodec, MalformedMessagesAreRejected) {
    // Lengths are explicit because several messages contain zero bytes. The literal with "ab" is
    // split because a and b would otherwise be read as further digits of the \x05 escape.
    const QByteArray cases[] = {
        QByteArray(),               // nothing
        QByteArray("\x03\x01", 2),  // truncated int32
        QByteArray("\x07\x05"
                   "ab",
                   4),                                      // string shorter than its size
        QByteArray("\x63", 1),                              // unknown tag
        QByteArray("\x01\x01", 2),                          // trailing byte
        QByteArray("\x0c\xff\xff\xff\xff\x7f", 6),          // list claiming 2^32-1 elements
        QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8),  // map with an int key
        QByteArray("\x0b\x02\x00\x00\x00\x00\x00\x00", 8),  // float64 list without data
    };
    for (const QByteArray& c : cases) {
        SCOPED_TRACE(c.toHex().toStdString());
        EXPECT_THROW(StandardMessageCodec::decode(c), CodecError);
    }
}

// Each level of list or map recurses once on decode: nesting must be refused, not
// overflow the stack, while values nested to the limit still decode.
TEST(StandardCodec, NestingBeyondTheLimitIsRejected) {
    // Two bytes per level and one for the null: depth 3 gives 0c 01 0c 01 0c 01 00.
    auto nestedLists = [](int depth) {
        QByteArray message;
        for (int i = 0; i < depth; ++i) message.append("\x0c\x01", 2);  // a list of one element
        message.append('\x00');                                         // innermost null
        return message;
    };
    // Five bytes per level: map tag, count 1, then the key as a string tag, length 1 and "k". The
    // next level stands where the value belongs.
    auto nestedMaps = [](int depth) {
        QByteArray message;
        for (int i = 0; i < depth; ++i) message.append("\x0d\x01\x07\x01k", 5);  // {"k": ...}
        message.append('\x00');
        return message;
    };
    const int limit = StandardMessageCodec::kMaxNestingDepth;
    EXPECT_NO_THROW(StandardMessageCodec::decode(nestedLists(limit)));
    EXPECT_NO_THROW(StandardMessageCodec::decode(nestedMaps(limit)));
    // One level past the limit fixes the exact boundary for both containers; the 100000 levels
    // stand for input that would recurse that often if depth were not counted.
    for (const QByteArray& message : {nestedLists(limit + 1), nestedMaps(limit + 1), nestedLists(100000)}) {
        SCOPED_TRACE(message.size());
        // EXPECT_THROW would accept any CodecError, including one for a truncated message, so the
        // text is compared to prove that depth was the reason.
        try {
            StandardMessageCodec::decode(message);
            ADD_FAILURE() << "accepted";
        } catch (const CodecError& error) {
            EXPECT_STREQ(error.what(), "values nested too deeply");
        }
    }
}

TEST(StandardCodec, UnsupportedValuesAreRejectedOnEncode) {
    // QVariant can hold a QPoint, but the codec has no wire form for it, so encoding must throw
    // instead of writing something else.
    EXPECT_THROW(StandardMessageCodec::encode(QVariant::fromValue(QPoint(1, 2))), CodecError);
}

TEST(StandardMethodCodec, CallsAndEnvelopesRoundTrip) {
    const MethodCall call = StandardMethodCodec::decodeMethodCall(
        StandardMethodCodec::encodeMethodCall({"analyze", QVariantMap{{"audio_path", "/a.wav"}}}));
    EXPECT_EQ(call.method, "analyze");
    EXPECT_EQ(call.arguments, QVariant(QVariantMap{{"audio_path", "/a.wav"}}));

    const MethodResponse ok =
        StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(42));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value, QVariant(42));

    const MethodResponse err = StandardMethodCodec::decodeEnvelope(
        StandardMethodCodec::encodeErrorEnvelope({"ENGINE_FAILED", "boom", QVariantList{1}}));
    // Stops the test here if the kind is wrong, since the error fields below mean something only
    // for an error response.
    ASSERT_TRUE(err.isError());
    EXPECT_EQ(err.error.code, "ENGINE_FAILED");
    EXPECT_EQ(err.error.message, "boom");
    EXPECT_EQ(err.error.details, QVariant(QVariantList{1}));

    // An empty reply is a valid answer meaning "not implemented", whereas a non-empty one with an
    // unknown leading byte, such as 0x02 below, is malformed.
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope({}).kind, MethodResponse::Kind::NotImplemented);
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x02", 1)), CodecError);
    // The bytes are a valid message holding the number 1, but a call has to begin with a method
    // name.
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(1)), CodecError);

    // The method alone, without reading the arguments: also of a call cut short in them.
    QByteArray cut = StandardMethodCodec::encodeMethodCall({"send", QByteArray(64, 'a')});
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(cut), QString("send"));
    // Removes the last 10 of the 64 argument bytes. The name comes first on the wire, so it stays
    // readable while decoding the whole call throws.
    cut.chop(10);
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(cut), QString("send"));
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(cut), CodecError);
    // Without a readable name the result is nullopt, not an exception, both for a non-string value
    // and for no bytes at all.
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(StandardMessageCodec::encode(1)), std::nullopt);
    EXPECT_EQ(StandardMethodCodec::decodeMethodName(QByteArray()), std::nullopt);
}
