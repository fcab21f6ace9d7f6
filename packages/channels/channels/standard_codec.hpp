#pragma once
// The standard message codec: the binary encoding of the values that cross a
// channel. Values are QVariants of these kinds:
//   null (an invalid QVariant or nullptr), bool, int (32-bit), qint64, double,
//   QString, QByteArray (byte list), QList<qint32>, QList<qint64>, QList<float>,
//   QList<double>, QVariantList (also QStringList), QVariantMap (text keys).
// Encoding is little-endian; typed lists and doubles are aligned to their element
// size from the start of the message, so the two sides stay decoupled from each
// other's in-memory types.
#include <QByteArray>
#include <QVariant>
#include <stdexcept>

namespace tarvello::channels {

class CodecError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class StandardMessageCodec {
  public:
    // Lists and maps nested deeper than this are refused on decode: reading recurses once
    // per level, and a message of nothing but list tags would otherwise overflow the stack.
    static constexpr int kMaxNestingDepth = 200;

    // Throws CodecError for a QVariant of a kind the codec cannot carry.
    static QByteArray encode(const QVariant& value);
    // Throws CodecError for a truncated or malformed message, or trailing bytes.
    static QVariant decode(const QByteArray& message);

    // Streaming forms, used by the method codec to chain several values.
    static void writeValue(QByteArray& out, const QVariant& value);
    static QVariant readValue(const QByteArray& in, qsizetype& pos);
};

// True for a QVariant that the codec writes as null.
bool isNullValue(const QVariant& value);

}  // namespace tarvello::channels
