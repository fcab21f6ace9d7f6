/*
 * Pins down how AnyCodable takes in JSON and plain C++ values, writes them back, compares and
 * hashes them. The cases go through fromJson() and toJson() or build values directly, and they fix
 * the edges: whole numbers written as decimals, numbers beyond 64-bit signed range, non-finite
 * numbers, binary values and very deep nesting. Refused input must arrive as an AnyCodableError.
 */
#include "foundation/any_codable.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

using Json = nlohmann::json;
using Kind = AnyCodable::Kind;

// The kind follows the value, not the spelling: 3.0 reads as an integer, while 1e30 and
// 18446744073709551615 (2^64 - 1) exceed the signed 64-bit range and read as numbers.
TEST(AnyCodable, DecodesEachJsonKind) {
    struct Case {
        const char* text;
        Kind kind;
    };
    const Case cases[] = {
        {"null", Kind::null},         {"true", Kind::boolean},
        {"3", Kind::integer},         {"-7", Kind::integer},
        {"3.0", Kind::integer},       {"3.5", Kind::number},
        {"1e30", Kind::number},       {"18446744073709551615", Kind::number},
        {"\"3\"", Kind::string},      {"[1,[2]]", Kind::array},
        {"{\"a\":{}}", Kind::object},
    };
    for (const auto& c : cases) EXPECT_EQ(AnyCodable::fromJson(Json::parse(c.text)).kind(), c.kind) << c.text;
    EXPECT_EQ(AnyCodable::fromJson(Json::parse("3.0")).intValue(), 3);
    EXPECT_EQ(AnyCodable::fromJson(Json::parse("\"3\"")).stringValue(), "3");
}

TEST(AnyCodable, NestedValuesRoundTripToTheSameJson) {
    auto text = R"({"a":[1,2.5,"x",null,true,{"b":[[],{}]}],"c":{"d":{"e":-1}}})";
    auto json = Json::parse(text);
    // nlohmann compares integers and floats by value, so this would not notice a 1 that came back
    // as 1.0; the kinds are checked in the test above.
    EXPECT_EQ(AnyCodable::fromJson(json).toJson(), json);
}

TEST(AnyCodable, WritesNonFiniteNumbersAsNullAtAnyDepth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // is_null() looks at the value itself. A check of dumped text would prove less, since nlohmann
    // prints a stored NaN as null anyway.
    EXPECT_TRUE(AnyCodable(nan).toJson().is_null());
    EXPECT_TRUE(AnyCodable(-inf).toJson().is_null());
    EXPECT_TRUE(AnyCodable(std::numeric_limits<float>::infinity()).toJson().is_null());
    AnyCodable nested(AnyCodable::Object{{"list", AnyCodable::Array{1, nan, 2.5}}});
    EXPECT_EQ(nested.toJson(), Json::parse(R"({"list":[1,null,2.5]})"));
}

TEST(AnyCodable, BuildsFromMemoryValues) {
    EXPECT_TRUE(AnyCodable(std::optional<int>{}).isNull());
    EXPECT_EQ(AnyCodable(std::optional<int>{4}), AnyCodable(std::int64_t{4}));
    EXPECT_EQ(AnyCodable(std::uint8_t{200}).toJson(), Json(200));
    // The digits must be exact; a detour through double would print 1.8446744073709552e+19.
    EXPECT_EQ(AnyCodable(std::numeric_limits<std::uint64_t>::max()).toJson().dump(), "18446744073709551615");
    EXPECT_EQ(AnyCodable(0.9f).toJson().dump(), "0.9");  // shortest text of the float
    EXPECT_EQ(AnyCodable("text").toJson(), Json("text"));
}

TEST(AnyCodable, EqualityKeepsKindsApart) {
    // A double given in memory stays a number even when it is whole, unlike the 3.0 that is read
    // from JSON.
    EXPECT_NE(AnyCodable(1), AnyCodable(1.0));
    EXPECT_NE(AnyCodable(true), AnyCodable(1));
    EXPECT_NE(AnyCodable::fromJson(Json::parse("[1]")), AnyCodable::fromJson(Json::parse("[1.5]")));
    EXPECT_EQ(AnyCodable::fromJson(Json::parse(R"({"a":[1,{"b":null}]})")),
              AnyCodable::fromJson(Json::parse(R"({"a":[1,{"b":null}]})")));
    // NaN differs from itself, as in IEEE arithmetic, so a value holding one is not equal to its
    // own copy.
    EXPECT_NE(AnyCodable(std::numeric_limits<double>::quiet_NaN()),
              AnyCodable(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(AnyCodable(0.0), AnyCodable(-0.0));
    EXPECT_EQ(AnyCodable(std::uint32_t{5}), AnyCodable(std::int64_t{5}));
}

TEST(AnyCodable, HashIsConsistentWithEquality) {
    std::hash<AnyCodable> hash;
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bits would
    // break unordered containers.
    EXPECT_EQ(hash(AnyCodable(0.0)), hash(AnyCodable(-0.0)));
    EXPECT_EQ(hash(AnyCodable(std::uint32_t{5})), hash(AnyCodable(std::int64_t{5})));
    std::unordered_set<AnyCodable> set{AnyCodable("a"), AnyCodable(1), AnyCodable(1.0), AnyCodable("a")};
    // Four values go in and three stay: the second "a" is a duplicate, while 1 and 1.0 are kept
    // apart.
    EXPECT_EQ(set.size(), 3u);
}

TEST(AnyCodable, RefusesValuesOfNoJsonKind) {
    try {
        // nlohmann can hold binary data in memory although JSON text has no form for it, so the
        // value is built by hand here.
        AnyCodable::fromJson(Json::binary({1, 2}));
        FAIL() << "binary value accepted";
    } catch (const AnyCodableError& error) {
        EXPECT_STREQ(error.what(), "AnyCodable: unsupported JSON value");
    }
}

// Wraps the number 1 in `depth` containers: nested(2, false) is [[1]] and nested(2, true) is
// {"k":{"k":1}}. The number itself is not counted as a level.
std::string nested(int depth, bool objects) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += objects ? R"({"k":)" : "[";
    text += "1";
    for (int i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
}

// Reading recurses once per level: a reply of nothing but brackets must be refused, not
// overflow the stack, while legitimately nested values still read.
TEST(AnyCodable, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
    struct Case {
        int depth;
        bool objects;
        bool accepted;
    };
    // The limit is inclusive: exactly kMaxNestingDepth containers are read and one more is
    // refused, for arrays and objects alike.
    const Case cases[] = {
        {AnyCodable::kMaxNestingDepth, false, true},
        {AnyCodable::kMaxNestingDepth, true, true},
        {AnyCodable::kMaxNestingDepth + 1, false, false},
        {AnyCodable::kMaxNestingDepth + 1, true, false},
        {200000, false, false},
        {100000, true, false},
    };
    for (const auto& c : cases) {
        // nlohmann's parser tracks open brackets on the heap, so even 200000 levels reach
        // fromJson(), which is the call under test.
        Json json = Json::parse(nested(c.depth, c.objects));
        if (c.accepted) {
            EXPECT_EQ(AnyCodable::fromJson(json).toJson(), json) << c.depth;
            // Refused depths never get to toJson() or the comparison, so those run at the limit at
            // most.
            continue;
        }
        try {
            AnyCodable::fromJson(json);
            ADD_FAILURE() << c.depth << " levels accepted";
        } catch (const AnyCodableError& error) {
            EXPECT_NE(std::string(error.what()).find("nested deeper than"), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
