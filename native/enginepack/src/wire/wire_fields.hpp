#pragma once
// What a wire record or string enumeration declares about itself, without any JSON:
// its table of (JSON key, member) and its raw values, and the hash both give. Record
// headers include only this; the JSON coding of the tables is in wire/wire_coding.hpp,
// which only the files that read or write JSON include (through the records' *_json.hpp).
//
//   template <> struct RecordFields<TranscriptWord> {
//       static constexpr auto fields = std::tuple{field("word", &TranscriptWord::word), ...};
//   };

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvello::engine {

// ---- declarations a record or enumeration provides -------------------------

// Specialised per string enumeration: `static constexpr std::array cases` of
// {case, raw value} pairs in declaration order.
template <class E>
struct StringEnumCases;

// Specialised per record: `static constexpr std::tuple fields` of field(...).
template <class R>
struct RecordFields;

template <class R, class M>
struct Field {
    std::string_view key;
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
    return {key, member};
}

template <class E>
concept StringEnum = std::is_enum_v<E> && requires {
    StringEnumCases<E>::cases;
};

template <class R>
concept WireRecord = std::is_class_v<R> && requires {
    RecordFields<R>::fields;
};

// ---- string enumerations ----------------------------------------------------

template <StringEnum E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [entry, raw] : StringEnumCases<E>::cases)
        if (entry == value) return raw;
    return {};
}

// The case whose raw value is exactly `raw` (case-sensitive), or none.
template <StringEnum E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [entry, text] : StringEnumCases<E>::cases)
        if (text == raw) return entry;
    return std::nullopt;
}

// ---- hashing ------------------------------------------------------------------

namespace wire_detail {

inline std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Strings, booleans, integers and any-JSON values hash with std::hash.
template <class T>
struct Hasher {
    static std::size_t hash(const T& v) { return std::hash<T>{}(v); }
};

// Zero and negative zero compare equal, so they hash alike.
template <>
struct Hasher<double> {
    static std::size_t hash(double v) { return std::hash<double>{}(v == 0.0 ? 0.0 : v); }
};

template <>
struct Hasher<float> {
    static std::size_t hash(float v) { return std::hash<float>{}(v == 0.0f ? 0.0f : v); }
};

template <class T>
struct Hasher<std::optional<T>> {
    static std::size_t hash(const std::optional<T>& v) { return v ? combine(1, Hasher<T>::hash(*v)) : 0; }
};

template <class T>
struct Hasher<std::vector<T>> {
    static std::size_t hash(const std::vector<T>& v) {
        std::size_t seed = v.size();
        for (const auto& element : v) seed = combine(seed, Hasher<T>::hash(element));
        return seed;
    }
};

template <class T>
struct Hasher<std::map<std::string, T>> {
    static std::size_t hash(const std::map<std::string, T>& v) {
        std::size_t seed = v.size();
        for (const auto& [key, element] : v)
            seed = combine(combine(seed, std::hash<std::string>{}(key)), Hasher<T>::hash(element));
        return seed;
    }
};

template <StringEnum E>
struct Hasher<E> {
    static std::size_t hash(E v) { return std::hash<std::string_view>{}(rawValue(v)); }
};

template <WireRecord R>
struct Hasher<R> {
    static std::size_t hash(const R& record) {
        std::size_t seed = 0;
        std::apply(
            [&](const auto&... f) {
                ((seed = combine(seed, Hasher<std::remove_cvref_t<decltype(record.*(f.member))>>::hash(
                                           record.*(f.member)))),
                 ...);
            },
            RecordFields<R>::fields);
        return seed;
    }
};

}  // namespace wire_detail
}  // namespace tarvello::engine

// Records with memberwise equality hash all their members in declaration order.
template <tarvello::engine::WireRecord R>
requires std::equality_comparable<R>
struct std::hash<R> {
    std::size_t operator()(const R& record) const noexcept {
        return tarvello::engine::wire_detail::Hasher<R>::hash(record);
    }
};
