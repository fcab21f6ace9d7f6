/*
 * Inflates a gzip stream in 64 KiB pieces and hands back the bytes only once zlib has reported the
 * end of the stream.
 */
#include "data/prosody/japanese/gzip_json.hpp"

#include <zlib.h>

namespace tarvello::app {

std::optional<QByteArray> gunzip(const QByteArray& compressed) {
    z_stream stream{};
    // 16 + MAX_WBITS: expect the gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    // zlib's input pointer is not const, hence the cast; inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray output;
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        output.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        // Spare output room with no input left means nothing more can come. A full buffer may
        // leave output pending, so the loop goes round again.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_BUF_ERROR;  // truncated stream
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return output;
}

}  // namespace tarvello::app
