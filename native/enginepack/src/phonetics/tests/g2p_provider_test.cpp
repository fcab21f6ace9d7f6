/*
 * Checks how dictionary pronunciations are laid over the output of another G2pProvider, and how
 * the dictionary and the pronunciation target are worked out. OverridingG2pProvider asks its base
 * for one form per word and swaps in the dictionary's form where the normalised word is listed for
 * the target's language. A fake base with numbered forms shows which words were left alone; the
 * factory test runs the same path over eSpeak NG.
 */
#include "phonetics/g2p_provider.hpp"

#include <gtest/gtest.h>

#include "phonetics/espeak.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"

namespace tarvello::engine {
namespace {

using Ipas = std::vector<std::string>;

// Gives "w0", "w1", ... per word, or a fixed list.
class FakeProvider : public G2pProvider {
  public:
    // Without an argument the forms are numbered; an empty list is a fixed answer of its own, not
    // the same as nullopt.
    explicit FakeProvider(std::optional<Ipas> fixed = std::nullopt) : fixed_(std::move(fixed)) {}
    std::string id() const override { return "fake"; }
    Ipas ipaWords(std::string_view text, const PronunciationTarget&) const override {
        if (fixed_) return *fixed_;
        Ipas out;
        // Counting with Espeak::wordSplit gives one form per word, which the overriding provider
        // needs before it replaces anything.
        for (size_t i = 0; i < Espeak::wordSplit(text).size(); ++i)
            out.push_back(std::string(1, 'w').append(std::to_string(i)));
        return out;
    }

  private:
    std::optional<Ipas> fixed_;
};

const PronunciationDictionary kTomato({{"en", {{"tomato", "təmˈɑːtəʊ"}}}});

TEST(OverridingG2pProvider, ReplacesListedWordsInAnyDress) {
    const OverridingG2pProvider provider(std::make_shared<FakeProvider>(), kTomato);
    EXPECT_EQ(provider.id(), "fake+dict");
    const auto ipas = provider.ipaWords("Tomato, tomato \"tomato\" tomato! potato",
                                        PronunciationTargetResolver::resolve("en-US"));
    // Case, comma, quotes and exclamation mark do not prevent a match. potato is the fifth word
    // and keeps the base's form w4, so positions stay aligned.
    EXPECT_EQ(ipas, (Ipas{"təmˈɑːtəʊ", "təmˈɑːtəʊ", "təmˈɑːtəʊ", "təmˈɑːtəʊ", "w4"}));
    // The dictionary has entries for en alone, so a German target keeps the base's form.
    EXPECT_EQ(provider.ipaWords("tomato", PronunciationTargetResolver::resolve("de-DE")), (Ipas{"w0"}));
}

TEST(OverridingG2pProvider, MismatchedOrEmptyBaseOutputIsLeftAlone) {
    // Two forms for three words cannot be paired by position, so the base's output is returned
    // whole, even though all three words are listed.
    const OverridingG2pProvider twoForThree(std::make_shared<FakeProvider>(Ipas{"a", "b"}), kTomato);
    EXPECT_EQ(twoForThree.ipaWords("tomato tomato tomato", PronunciationTargetResolver::resolve("en")),
              (Ipas{"a", "b"}));
    const OverridingG2pProvider empty(std::make_shared<FakeProvider>(Ipas{}), kTomato);
    EXPECT_TRUE(empty.ipaWords("tomato", PronunciationTargetResolver::resolve("en")).empty());
}

TEST(G2p, FactoryGivesEspeakWithTheDictionary) {
    const auto target = PronunciationTargetResolver::resolve("en-US");
    const auto provider = G2p::provider(target, kTomato);
    EXPECT_EQ(provider->id(), "espeak+dict");
    const auto ipas = provider->ipaWords("tomato soup", target);
    ASSERT_EQ(ipas.size(), 2u);
    EXPECT_EQ(ipas[0], "təmˈɑːtəʊ");
    // soup is not in the dictionary and must come out just as eSpeak NG gives it.
    EXPECT_EQ(ipas[1], Espeak::ipaWordsForTts("soup", target)[0]);
    // Even an empty dictionary gets the wrapper, so the id does not depend on the entries.
    EXPECT_EQ(G2p::provider(PronunciationTargetResolver::resolve("ja"), {})->id(), "espeak+dict");
}

// Outer spaces, dots, commas and quotation marks go and letters are lowered, but an apostrophe at
// either end stays, as in ’tis and students’. Digits and inner hyphens stay as well, unlike in
// normalizeWord.
TEST(PronunciationDictionary, NormalizeKeepsInnerCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"“Don’t!”", "don’t"},          {"...well...", "well"}, {"’tis", "’tis"},
        {"students’", "students’"},     {"42", "42"},           {" 42 ", "42"},
        {"rock-n-roll", "rock-n-roll"}, {"TOMATO,", "tomato"},
    };
    for (const auto& [word, key] : cases) EXPECT_EQ(PronunciationDictionary::normalize(word), key) << word;
}

TEST(PronunciationDictionary, DecodingAndLookups) {
    const auto dict =
        PronunciationDictionary::decode(R"({"version": 2, "languages": {"en": {"gif": "ɡɪf"}, "de": {}}})");
    // The lookup normalises the word itself: "GIF?" becomes "gif".
    EXPECT_EQ(dict.override("GIF?", "en"), std::optional<std::string>("ɡɪf"));
    EXPECT_EQ(dict.override("gif", "de"), std::nullopt);
    EXPECT_TRUE(dict.isEmpty("de"));
    EXPECT_TRUE(dict.isEmpty("fr"));
    EXPECT_FALSE(dict.isEmpty("en"));
    // One value of the wrong type spoils the whole dictionary: the first text has valid entries
    // but a version that is a string, and still decodes to an empty one. No exception reaches the
    // caller, even for text that is not JSON.
    for (const char* bad :
         {R"({"version": "1", "languages": {"en": {"a": "b"}}})", R"({"languages": {"en": {"a": 1}}})",
          R"({"languages": {"en": ["a"]}})", R"({"languages": [["en", {}]]})", "nope"}) {
        EXPECT_EQ(PronunciationDictionary::decode(bad), PronunciationDictionary()) << bad;
    }
    EXPECT_TRUE(PronunciationDictionary::decode(R"({"version": null})").byLanguage.empty());
    EXPECT_FALSE(PronunciationDictionary::bundled().isEmpty("en"));
}

// The expected target lists locale, accent and voice profile in that order.
struct ResolveCase {
    const char* locale;
    std::optional<std::string> accent;
    PronunciationTarget expected;
};

TEST(PronunciationTargetResolver, ResolvesLocaleAccentAndProfile) {
    // Locale spelling is tidied first: " pt_BR " becomes pt-BR. Under en-US, a missing or empty
    // accent, "  Wall-Street " and business-us all give ga, while Southern is kept in lower case
    // without changing the profile. Under en-GB, wallstreet stays as it is, so accent aliases
    // depend on the locale. The unlisted xx falls back to standard and a profile made from its own
    // code.
    const ResolveCase cases[] = {
        {"en_us", std::nullopt, {"en-US", "ga", "espeak.en-us"}},
        {"en-US", "  Wall-Street ", {"en-US", "ga", "espeak.en-us"}},
        {"en-US", "business-us", {"en-US", "ga", "espeak.en-us"}},
        {"en-US", "Southern", {"en-US", "southern", "espeak.en-us"}},
        {"en-US", "", {"en-US", "ga", "espeak.en-us"}},
        {"en-GB", "wallstreet", {"en-GB", "wallstreet", "espeak.en-gb-x-rp"}},
        {"xx", std::nullopt, {"xx", "standard", "espeak.xx"}},
        {" pt_BR ", std::nullopt, {"pt-BR", "brazilian", "espeak.pt-br"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PronunciationTargetResolver::resolve(c.locale, c.accent), c.expected) << c.locale;
    }
}

}  // namespace
}  // namespace tarvello::engine
