/*
 * Writes QVariants as a tag byte followed by a payload, and reads them back by switching on that
 * tag. Lists and maps recurse, so a nested value has the same form as a top-level one. Writer and
 * reader both measure padding from the start of the buffer, which is why values are appended to
 * one shared buffer and read through one shared position. The reader checks that enough bytes are
 * left before it reads or allocates, and reports bad input as CodecError.
 */
#include "channels/standard_codec.hpp"

#include <QMetaType>
#include <QStringList>
#include <cstring>
#include <limits>

namespace tarvello::channels {
namespace {

// These numbers go onto the wire, so changing one breaks the exchange with a peer that still uses
// the old value.
enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

template <typename T>
void writeRaw(QByteArray& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));  // little-endian hosts only (x86-64, arm64)
    out.append(bytes, sizeof(T));
}

// Sizes below 254 take one byte; 254 and 255 are markers for a 16-bit or 32-bit size that follows.
// So 253 is FD, 254 is FE FE 00, and 65536 is FF 00 00 01 00.
void writeSize(QByteArray& out, qsizetype size) {
    if (size < 254) {
        out.append(static_cast<char>(size));
    } else if (size <= 0xffff) {
        out.append(static_cast<char>(254));
        writeRaw<quint16>(out, static_cast<quint16>(size));
    } else {
        // Checked before the cast below, which would otherwise wrap the size and leave a wrong
        // length in front of the data.
        if (size > std::numeric_limits<quint32>::max()) throw CodecError("value too large to encode");
        out.append(static_cast<char>(255));
        writeRaw<quint32>(out, static_cast<quint32>(size));
    }
}

// Pads relative to the start of out, so out must hold the message from its first byte. With 2
// bytes written and alignment 8 it adds 6 zeros; at a multiple of 8 it adds none.
void align(QByteArray& out, int alignment) {
    while (out.size() % alignment != 0) out.append('\0');
}

// The padding sits between the size and the elements, and an empty list gets it too, because the
// reader skips it before looking at the count. A QList<qint32> holding 1, alone in a message,
// becomes 09 01 00 00 01 00 00 00.
template <typename T>
void writeTypedList(QByteArray& out, Tag tag, const QList<T>& list) {
    out.append(static_cast<char>(tag));
    writeSize(out, list.size());
    align(out, sizeof(T));
    out.append(reinterpret_cast<const char*>(list.constData()), list.size() * qsizetype(sizeof(T)));
}

// The size counts UTF-8 bytes, not QString characters: "é" is written as 07 02 C3 A9.
void writeString(QByteArray& out, const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    out.append(static_cast<char>(kString));
    writeSize(out, utf8.size());
    out.append(utf8);
}

// A cursor over the caller's buffer and position. Both are references, so each read here also
// moves the position that the caller sees, and a Reader must not outlive them.
struct Reader {
    const QByteArray& in;
    qsizetype& pos;

    // Compares against the bytes left instead of adding n to pos, so a huge n cannot overflow the
    // sum.
    void need(qsizetype n) const {
        if (n < 0 || in.size() - pos < n) throw CodecError("message truncated");
    }
    quint8 byte() {
        need(1);
        return static_cast<quint8>(in[pos++]);
    }
    template <typename T>
    T raw() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, in.constData() + pos, sizeof(T));
        pos += sizeof(T);
        return v;
    }
    // Mirrors writeSize, but also takes a longer form than needed: FE 05 00 reads as 5.
    qsizetype size() {
        const quint8 b = byte();
        if (b < 254) return b;
        if (b == 254) return raw<quint16>();
        return raw<quint32>();
    }
    // The skipped bytes must exist but may hold any value.
    void align(int alignment) {
        const qsizetype mod = pos % alignment;
        if (mod != 0) {
            need(alignment - mod);
            pos += alignment - mod;
        }
    }
    template <typename T>
    QList<T> typedList() {
        const qsizetype n = size();
        align(sizeof(T));
        // Dividing the bytes left avoids overflow in n * sizeof(T), and doing it before the list
        // is built keeps a false count from causing a large allocation. With 10 bytes left, a
        // count of 2 doubles is refused, since 10 / 8 is 1.
        if (n > (in.size() - pos) / qsizetype(sizeof(T))) throw CodecError("message truncated");
        QList<T> list(n);
        // An empty list has no storage: memcpy into its null data is undefined even for 0 bytes.
        if (n > 0) std::memcpy(list.data(), in.constData() + pos, n * sizeof(T));
        pos += n * sizeof(T);
        return list;
    }
};

}  // namespace

// A QVariant holding a null QString is still valid and of string type, so it does not count as
// null and is written as an empty string.
bool isNullValue(const QVariant& value) {
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// Appends to out as it goes, so when a nested value throws, the bytes written before it stay in
// out and the buffer should be dropped.
void StandardMessageCodec::writeValue(QByteArray& out, const QVariant& value) {
    if (isNullValue(value)) {
        out.append(static_cast<char>(kNull));
        return;
    }
    const int type = value.typeId();
    switch (type) {
        case QMetaType::Bool:
            out.append(static_cast<char>(value.toBool() ? kTrue : kFalse));
            return;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            out.append(static_cast<char>(kInt32));
            writeRaw<qint32>(out, value.toInt());
            return;
        // An unsigned int such as 3000000000 does not fit in a signed 32-bit value, so it goes out
        // as int64 and is read back as qlonglong.
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            out.append(static_cast<char>(kInt64));
            writeRaw<qint64>(out, value.toLongLong());
            return;
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            // Values above the int64 maximum are refused, because the cast below would turn them
            // negative.
            if (u > qulonglong(std::numeric_limits<qint64>::max()))
                throw CodecError("unsigned value exceeds int64");
            out.append(static_cast<char>(kInt64));
            writeRaw<qint64>(out, qint64(u));
            return;
        }
        // A float is widened and comes back as a double. The tag goes before the padding, since
        // the reader needs it to know that padding follows.
        case QMetaType::Double:
        case QMetaType::Float:
            out.append(static_cast<char>(kFloat64));
            align(out, 8);
            writeRaw<double>(out, value.toDouble());
            return;
        case QMetaType::QString:
            writeString(out, value.toString());
            return;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            out.append(static_cast<char>(kUint8List));
            writeSize(out, bytes.size());
            out.append(bytes);
            return;
        }
        // Shares the tag of a general list, so it is read back as a QVariantList of strings.
        case QMetaType::QStringList: {
            const QStringList list = value.toStringList();
            out.append(static_cast<char>(kList));
            writeSize(out, list.size());
            for (const QString& s : list) writeString(out, s);
            return;
        }
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            out.append(static_cast<char>(kList));
            writeSize(out, list.size());
            for (const QVariant& v : list) writeValue(out, v);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            out.append(static_cast<char>(kMap));
            writeSize(out, map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                writeString(out, it.key());
                writeValue(out, it.value());
            }
            return;
        }
        // Hash order is unspecified, so equal hashes can give different bytes. The reader returns
        // a QVariantMap.
        case QMetaType::QVariantHash: {
            const QVariantHash map = value.toHash();
            out.append(static_cast<char>(kMap));
            writeSize(out, map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                writeString(out, it.key());
                writeValue(out, it.value());
            }
            return;
        }
        default:
            break;
    }
    // The ids of these list types are known only at run time, so they cannot be case labels in the
    // switch above.
    if (type == QMetaType::fromType<QList<qint32>>().id()) {
        writeTypedList(out, kInt32List, value.value<QList<qint32>>());
    } else if (type == QMetaType::fromType<QList<qint64>>().id()) {
        writeTypedList(out, kInt64List, value.value<QList<qint64>>());
    } else if (type == QMetaType::fromType<QList<double>>().id()) {
        writeTypedList(out, kFloat64List, value.value<QList<double>>());
    } else if (type == QMetaType::fromType<QList<float>>().id()) {
        writeTypedList(out, kFloat32List, value.value<QList<float>>());
    } else {
        throw CodecError(std::string("cannot encode a value of type ") + value.typeName());
    }
}

namespace {

QVariant readAt(const QByteArray& in, qsizetype& pos, int depth);

}  // namespace

// Depth starts at 0 for each call, so values chained in one message each get the full nesting
// allowance.
QVariant StandardMessageCodec::readValue(const QByteArray& in, qsizetype& pos) {
    return readAt(in, pos, 0);
}

namespace {

QVariant readAt(const QByteArray& in, qsizetype& pos, int depth) {
    Reader r{in, pos};
    const quint8 tag = r.byte();
    switch (tag) {
        case kNull:
            return QVariant();
        case kTrue:
            return QVariant(true);
        case kFalse:
            return QVariant(false);
        case kInt32:
            return QVariant(int(r.raw<qint32>()));
        case kInt64:
            return QVariant(qlonglong(r.raw<qint64>()));
        case kFloat64:
            r.align(8);
            return QVariant(r.raw<double>());
        case kString: {
            const qsizetype n = r.size();
            r.need(n);
            const QString s = QString::fromUtf8(in.constData() + pos, n);
            pos += n;
            return QVariant(s);
        }
        case kUint8List: {
            const qsizetype n = r.size();
            r.need(n);
            const QByteArray bytes = in.mid(pos, n);
            pos += n;
            return QVariant(bytes);
        }
        case kInt32List:
            return QVariant::fromValue(r.typedList<qint32>());
        case kInt64List:
            return QVariant::fromValue(r.typedList<qint64>());
        case kFloat64List:
            return QVariant::fromValue(r.typedList<double>());
        case kFloat32List:
            return QVariant::fromValue(r.typedList<float>());
        case kList: {
            // The outermost list is at depth 0, so with a limit of 200 the lists at depths 0 to
            // 199 are read and one at depth 200 is refused before its recursion starts.
            if (depth >= StandardMessageCodec::kMaxNestingDepth) throw CodecError("values nested too deeply");
            const qsizetype n = r.size();
            r.need(n);  // every element takes at least one byte
            QVariantList list;
            // The check above caps this reservation at the number of bytes left in the message.
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i) list.append(readAt(in, pos, depth + 1));
            return list;
        }
        case kMap: {
            if (depth >= StandardMessageCodec::kMaxNestingDepth) throw CodecError("values nested too deeply");
            const qsizetype n = r.size();
            // A key and a value take at least one byte each, so a count that cannot fit is refused
            // before the loop.
            r.need(2 * n);
            QVariantMap map;
            for (qsizetype i = 0; i < n; ++i) {
                const QVariant key = readAt(in, pos, depth + 1);
                if (key.typeId() != QMetaType::QString) throw CodecError("map keys must be strings");
                // A repeated key replaces the earlier entry, so the last value wins.
                map.insert(key.toString(), readAt(in, pos, depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value tag " + std::to_string(tag));
    }
}

}  // namespace

QByteArray StandardMessageCodec::encode(const QVariant& value) {
    QByteArray out;
    writeValue(out, value);
    return out;
}

QVariant StandardMessageCodec::decode(const QByteArray& message) {
    qsizetype pos = 0;
    QVariant v = readValue(message, pos);
    // readValue stops after one complete value, so anything left over means the message was not a
    // single value.
    if (pos != message.size()) throw CodecError("trailing bytes after the value");
    return v;
}

}  // namespace tarvello::channels
