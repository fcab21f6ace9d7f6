#pragma once

#include <QtGlobal>

#include <exception>
#include <type_traits>
#include <vector>

namespace tarvello::app {

// Maps stored rows one by one with `map`; a row that `map` cannot read (bad JSON, say, synced in
// from another device) is logged and left out, so that one bad row never fails a whole read.
template <class Row, class Map>
auto readableRows(const std::vector<Row>& rows, const char* table, Map&& map)
    -> std::vector<std::decay_t<decltype(map(rows.front()))>> {
    std::vector<std::decay_t<decltype(map(rows.front()))>> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        try {
            out.push_back(map(row));
        } catch (const std::exception& e) {
            qWarning("%s: skipping row %lld, which cannot be read: %s", table, static_cast<long long>(row.id),
                     e.what());
        }
    }
    return out;
}

}  // namespace tarvello::app
