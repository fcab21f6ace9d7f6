#pragma once
// Small helpers the wire tests share: key sets, round trips, expected failures.

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/json_writers.hpp"
#include "wire/wire_coding.hpp"

namespace tarvello::engine::testing {

inline std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// Writes `value`, prints it as the engine would, parses that text and reads it back.
template <class T>
T roundTrip(const T& value) {
    return fromJson<T>(nlohmann::json::parse(writeCompactSortedJson(toJson(value))));
}

inline void expectCodingError(const std::function<void()>& action, WireCodingError::Kind kind,
                              const std::string& path) {
    try {
        action();
        ADD_FAILURE() << "no error; expected " << kindName(kind) << " at " << path;
    } catch (const WireCodingError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        EXPECT_EQ(error.pathText(), path) << error.what();
    }
}

template <class T>
void expectDecodeError(const std::string& text, WireCodingError::Kind kind, const std::string& path) {
    SCOPED_TRACE(text);
    expectCodingError([&] { (void)fromJson<T>(nlohmann::json::parse(text)); }, kind, path);
}

}  // namespace tarvello::engine::testing
