#include "service/script_ipa_cache.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvello::engine {
namespace {

using Ipas = ScriptIpaCache::WordIpas;
using Pronunciations = std::optional<std::vector<std::string>>;

TEST(ScriptIpaCache, PhonemisesEachScriptOnceAndNeverKeepsAFailure) {
    ScriptIpaCache cache;
    int calls = 0;
    auto answer = [&](Ipas ipas) {
        return [&calls, ipas] {
            ++calls;
            return ipas;
        };
    };
    EXPECT_EQ(cache.wordIpas("a b", "en-US", {}, answer({"a", "b"})), (Ipas{"a", "b"}));
    EXPECT_EQ(cache.wordIpas("a b", "en-US", {}, answer({"wrong"})), (Ipas{"a", "b"}));
    EXPECT_EQ(calls, 1);

    // Any part of the key that differs phonemises again, and becomes the kept script.
    struct Case {
        const char* text;
        const char* language;
        Pronunciations pronunciations;
    };
    for (const Case& c : {Case{"a c", "en-US", {}}, Case{"a c", "de", {}},
                          Case{"a c", "de", std::vector<std::string>{"x", "y"}},
                          Case{"a c", "de", std::vector<std::string>{"x", "z"}}}) {
        const int before = calls;
        EXPECT_EQ(cache.wordIpas(c.text, c.language, c.pronunciations, answer({c.language})),
                  (Ipas{c.language}));
        EXPECT_EQ(cache.wordIpas(c.text, c.language, c.pronunciations, answer({"stale"})),
                  (Ipas{c.language}));
        EXPECT_EQ(calls, before + 1) << c.text << " " << c.language;
    }

    EXPECT_THROW(cache.wordIpas("boom", "en-US", {}, [&]() -> Ipas { throw std::runtime_error("eSpeak"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.wordIpas("boom", "en-US", {}, answer({"b"})), (Ipas{"b"}));
    cache.reset();
    EXPECT_EQ(cache.wordIpas("boom", "en-US", {}, answer({"again"})), (Ipas{"again"}));
}

}  // namespace
}  // namespace tarvello::engine
