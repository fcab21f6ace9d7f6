#pragma once

// 32-bit FNV-1a over the UTF-16 code units of a text (offset basis 2166136261, prime 16777619):
// the stable short hash that stored seeds and revisions are made of.

#include <QStringView>
#include <cstdint>

namespace tarvello::app {

inline std::uint32_t fnv1a32(QStringView text) {
    std::uint32_t hash = 2166136261U;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619U;  // modulo 2^32 by unsigned wrap-around
    }
    return hash;
}

}  // namespace tarvello::app
