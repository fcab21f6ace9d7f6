/*
 * Checks both text forms on one unsorted document, then the handling of characters outside ASCII
 * and of broken UTF-8.
 */
#include "foundation/json_writers.hpp"

#include <gtest/gtest.h>

namespace tarvello::engine {
namespace {

// ordered_json keeps insertion order, so z, m, a and zeta, alpha stay reversed until a writer
// sorts them. The object inside an array tests sorting below a list.
nlohmann::ordered_json unsortedDocument() {
    nlohmann::ordered_json inner;
    inner["zeta"] = 1;
    inner["alpha"] = "two\nlines";
    nlohmann::ordered_json doc;
    doc["z"] = nlohmann::ordered_json::array({inner});
    doc["m"] = inner;
    doc["a"] = nullptr;
    return doc;
}

TEST(JsonWriters, CompactLineSortsKeysAtEveryDepthAndHasNoLineFeed) {
    auto line = writeCompactSortedJson(unsortedDocument());
    EXPECT_EQ(line,
              R"({"a":null,"m":{"alpha":"two\nlines","zeta":1},"z":[{"alpha":"two\nlines","zeta":1}]})");
    // The \n in the raw literal above is a backslash and a letter, as it must be in the output.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(JsonWriters, PrettyTextSortsKeysAtEveryDepth) {
    auto text = writePrettySortedJson(unsortedDocument());
    EXPECT_LT(text.find("\"a\""), text.find("\"m\""));
    EXPECT_LT(text.find("\"m\""), text.find("\"z\""));
    EXPECT_LT(text.find("\"alpha\""), text.find("\"zeta\""));
    // A line feed and two spaces before the key prove the indent.
    EXPECT_NE(text.find("\n  \"a\": null"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json(unsortedDocument()));
}

TEST(JsonWriters, KeepsUnicodeAndReplacesInvalidUtf8) {
    EXPECT_EQ(writeCompactSortedJson(nlohmann::json{{"w", "ʃøn"}}), "{\"w\":\"ʃøn\"}");
    // The lone byte 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(writeCompactSortedJson(nlohmann::json{{"w", std::string("a\xff")}}),
              "{\"w\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace tarvello::engine
