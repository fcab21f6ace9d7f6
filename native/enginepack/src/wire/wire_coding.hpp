#pragma once
// The coding rules shared by every wire record. A record declares its members
// once, as a table of (JSON key, member) in declaration order:
//
//   template <> struct RecordFields<TranscriptWord> {
//       static constexpr auto fields = std::tuple{field("word", &TranscriptWord::word), ...};
//   };
//
// and gets from that table: toJson / fromJson<T> and std::hash. Absent optionals
// are left out, null reads as absent, unknown keys are ignored, non-finite
// numbers refuse to be written, and every failure is a WireCodingError with its path.

#include <array>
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

#include <nlohmann/json.hpp>

#include "foundation/any_codable.hpp"
#include "wire/wire_coding_error.hpp"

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

// ---- value coding -----------------------------------------------------------

namespace wire_detail {

using Json = nlohmann::json;

[[noreturn]] void throwWrongType(const Json& value, std::string_view expected);
std::string readString(const Json& value);
bool readBool(const Json& value);
std::int64_t readInt(const Json& value);
double readDouble(const Json& value);
float readFloat(const Json& value);
Json writeDouble(double value);
Json writeFloat(float value);
AnyCodable readAny(const Json& value);

inline std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
struct Codec;

template <class M>
inline constexpr bool isOptional = false;
template <class M>
inline constexpr bool isOptional<std::optional<M>> = true;

template <>
struct Codec<std::string> {
    static Json encode(const std::string& v) { return v; }
    static std::string decode(const Json& j) { return readString(j); }
    static std::size_t hash(const std::string& v) { return std::hash<std::string>{}(v); }
};

template <>
struct Codec<bool> {
    static Json encode(bool v) { return v; }
    static bool decode(const Json& j) { return readBool(j); }
    static std::size_t hash(bool v) { return std::hash<bool>{}(v); }
};

template <>
struct Codec<std::int64_t> {
    static Json encode(std::int64_t v) { return v; }
    static std::int64_t decode(const Json& j) { return readInt(j); }
    static std::size_t hash(std::int64_t v) { return std::hash<std::int64_t>{}(v); }
};

template <>
struct Codec<double> {
    static Json encode(double v) { return writeDouble(v); }
    static double decode(const Json& j) { return readDouble(j); }
    static std::size_t hash(double v) { return std::hash<double>{}(v == 0.0 ? 0.0 : v); }
};

template <>
struct Codec<float> {
    static Json encode(float v) { return writeFloat(v); }
    static float decode(const Json& j) { return readFloat(j); }
    static std::size_t hash(float v) { return std::hash<float>{}(v == 0.0f ? 0.0f : v); }
};

template <>
struct Codec<AnyCodable> {
    static Json encode(const AnyCodable& v) { return v.toJson(); }
    static AnyCodable decode(const Json& j) { return readAny(j); }
    static std::size_t hash(const AnyCodable& v) { return std::hash<AnyCodable>{}(v); }
};

// Decodes one value where a `T` must stand: JSON null is a nullValue failure,
// except for an any-JSON value, which holds null itself.
template <class T>
T decodeValue(const Json& j) {
    if constexpr (!std::is_same_v<T, AnyCodable>) {
        if (j.is_null()) throw WireCodingError(WireCodingError::Kind::nullValue, "value is null");
    }
    return Codec<T>::decode(j);
}

template <class T>
struct Codec<std::vector<T>> {
    static Json encode(const std::vector<T>& v) {
        Json out = Json::array();
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                out.push_back(Codec<T>::encode(v[i]));
            } catch (const WireCodingError& e) {
                throw e.within(i);
            }
        }
        return out;
    }
    static std::vector<T> decode(const Json& j) {
        if (!j.is_array()) throwWrongType(j, "an array");
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                out.push_back(decodeValue<T>(j[i]));
            } catch (const WireCodingError& e) {
                throw e.within(i);
            }
        }
        return out;
    }
    static std::size_t hash(const std::vector<T>& v) {
        std::size_t seed = v.size();
        for (const auto& element : v) seed = combine(seed, Codec<T>::hash(element));
        return seed;
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static Json encode(const std::map<std::string, T>& v) {
        Json out = Json::object();
        for (const auto& [key, element] : v) {
            try {
                out[key] = Codec<T>::encode(element);
            } catch (const WireCodingError& e) {
                throw e.within(key);
            }
        }
        return out;
    }
    static std::map<std::string, T> decode(const Json& j) {
        if (!j.is_object()) throwWrongType(j, "an object");
        std::map<std::string, T> out;
        for (const auto& [key, element] : j.items()) {
            try {
                out.emplace(key, decodeValue<T>(element));
            } catch (const WireCodingError& e) {
                throw e.within(key);
            }
        }
        return out;
    }
    static std::size_t hash(const std::map<std::string, T>& v) {
        std::size_t seed = v.size();
        for (const auto& [key, element] : v)
            seed = combine(combine(seed, std::hash<std::string>{}(key)), Codec<T>::hash(element));
        return seed;
    }
};

template <StringEnum E>
struct Codec<E> {
    static Json encode(E v) { return std::string(rawValue(v)); }
    static E decode(const Json& j) {
        auto text = readString(j);
        if (auto value = fromRawValue<E>(text)) return *value;
        throw WireCodingError(WireCodingError::Kind::badValue, "\"" + text + "\" is not a known value");
    }
    static std::size_t hash(E v) { return std::hash<std::string_view>{}(rawValue(v)); }
};

template <WireRecord R>
struct Codec<R> {
    static Json encode(const R& record) {
        Json out = Json::object();
        std::apply([&](const auto&... f) { (encodeMember(out, record, f), ...); }, RecordFields<R>::fields);
        return out;
    }
    static R decode(const Json& j) {
        if (!j.is_object()) throwWrongType(j, "an object");
        R record{};
        std::apply([&](const auto&... f) { (decodeMember(j, record, f), ...); }, RecordFields<R>::fields);
        return record;
    }
    static std::size_t hash(const R& record) {
        std::size_t seed = 0;
        std::apply([&](const auto&... f) { ((seed = combine(seed, hashMember(record.*(f.member)))), ...); },
                   RecordFields<R>::fields);
        return seed;
    }

  private:
    template <class M>
    static void encodeMember(Json& out, const R& record, const Field<R, M>& f) {
        const M& value = record.*(f.member);
        try {
            if constexpr (isOptional<M>) {
                if (value) out[std::string(f.key)] = Codec<typename M::value_type>::encode(*value);
            } else {
                out[std::string(f.key)] = Codec<M>::encode(value);
            }
        } catch (const WireCodingError& e) {
            throw e.within(std::string(f.key));
        }
    }

    template <class M>
    static void decodeMember(const Json& j, R& record, const Field<R, M>& f) {
        auto found = j.find(f.key);
        try {
            if constexpr (isOptional<M>) {
                if (found == j.end() || found->is_null()) return;  // absent
                record.*(f.member) = decodeValue<typename M::value_type>(*found);
            } else {
                if (found == j.end())
                    throw WireCodingError(WireCodingError::Kind::missingKey,
                                          "key \"" + std::string(f.key) + "\" is missing");
                record.*(f.member) = decodeValue<M>(*found);
            }
        } catch (const WireCodingError& e) {
            throw e.within(std::string(f.key));
        }
    }

    template <class M>
    static std::size_t hashMember(const M& value) {
        if constexpr (isOptional<M>)
            return value ? combine(1, Codec<typename M::value_type>::hash(*value)) : 0;
        else
            return Codec<M>::hash(value);
    }
};

}  // namespace wire_detail

// ---- the public coding functions --------------------------------------------

// Writes a record, enumeration or list of them; throws WireCodingError
// (unencodableNumber) and then nothing of the document exists.
template <class T>
nlohmann::json toJson(const T& value) {
    return wire_detail::Codec<T>::encode(value);
}

// Reads a whole document; the first failure throws and no partial value survives.
template <class T>
T fromJson(const nlohmann::json& json) {
    return wire_detail::decodeValue<T>(json);
}

}  // namespace tarvello::engine

// Records with memberwise equality hash all their members in declaration order.
template <tarvello::engine::WireRecord R>
requires std::equality_comparable<R>
struct std::hash<R> {
    std::size_t operator()(const R& record) const noexcept {
        return tarvello::engine::wire_detail::Codec<R>::hash(record);
    }
};
