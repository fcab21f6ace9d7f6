#include "engine/dao/sync_ids.hpp"

#include <QRandomGenerator>

#include <cstdint>
#include <iterator>

namespace tarvello::app {
namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Digits of `v` in `base`, most significant first.
std::string digits(std::uint64_t v, unsigned base) {
    char buffer[64];
    std::size_t n = 0;
    do {
        buffer[n++] = kDigits[v % base];
        v /= base;
    } while (v);
    return std::string(std::make_reverse_iterator(buffer + n), std::make_reverse_iterator(buffer));
}

std::string padLeft(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

}  // namespace

std::string newSyncIdAtMs(std::int64_t epochMs) {
    // Times before 1970 do not occur for stored rows; clamp rather than emit a sign.
    std::string out = padLeft(digits(epochMs < 0 ? 0 : static_cast<std::uint64_t>(epochMs), 36), 9) + "-";
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i) out += kDigits[rng->bounded(36)];
    return out;
}

std::string newSyncId(const QDateTime& at) {
    return newSyncIdAtMs(at.toMSecsSinceEpoch());
}

std::string stableSyncId(const std::string& key) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char byte : key) {
        h ^= byte;
        h *= 0x100000001b3ULL;
    }
    const bool negative = (h >> 63) != 0;
    // The magnitude of a negative two's-complement value, INT64_MIN included.
    std::string text;
    if (negative) text.push_back('-');
    text += digits(negative ? ~h + 1 : h, 16);
    return "tvl063-" + padLeft(text, 16);
}

}  // namespace tarvello::app
