#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvello::common {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Base64, EncodesWithPaddingAndRoundTripsEveryLength) {
    EXPECT_EQ(base64Encode(bytesOf("")), "");
    EXPECT_EQ(base64Encode(bytesOf("M")), "TQ==");
    EXPECT_EQ(base64Encode(bytesOf("Ma")), "TWE=");
    EXPECT_EQ(base64Encode(bytesOf("Man")), "TWFu");
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const std::span<const std::uint8_t> head(bytes.data(), n);
        const std::string text = base64Encode(head);
        ASSERT_EQ(text.size() % 4, 0u);
        ASSERT_EQ(base64Decode(text), std::vector<std::uint8_t>(head.begin(), head.end())) << n;
    }
}

TEST(Base64, DecodesOnlyTheStrictCanonicalForm) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"TWFu\n", std::nullopt},     // line break
        {"TW Fu", std::nullopt},      // space
        {"YW\nI=", std::nullopt},     // line break inside
        {"TWE", std::nullopt},        // length not a multiple of 4
        {"T===", std::nullopt},       // three pads
        {"====", std::nullopt},       // nothing but pads
        {"=YWI", std::nullopt},       // pad first
        {"YW=I", std::nullopt},       // pad inside the last quantum
        {"TQ=A", std::nullopt},       // data after a pad
        {"TQ==TWFu", std::nullopt},   // pad before the last quantum
        {"-_-_", std::nullopt},       // URL-safe alphabet
        {"TR==", std::nullopt},       // non-zero bits under the pad
        {"TWF=", std::nullopt},       // non-zero bits under one pad
        {"YWJj====x", std::nullopt},  // trailing garbage
    };
    for (const Case& c : cases) {
        const auto got = base64Decode(c.text);
        ASSERT_EQ(got.has_value(), c.bytes.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes) << c.text;
        }
    }
}

}  // namespace
}  // namespace tarvello::common
