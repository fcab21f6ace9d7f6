#include "phonetics/espeak.hpp"

#include <dlfcn.h>

#include <thread>

#include <gtest/gtest.h>

#include "phonetics/language_registry.hpp"
#include "phonetics/pronunciation_target_resolver.hpp"
#include "test_support.hpp"

namespace tarvello::engine {
namespace {

using Ipas = std::vector<std::string>;

PronunciationTarget target(const char* code) {
    return PronunciationTargetResolver::resolve(code);
}

// The real eSpeak NG from the system.
TEST(Espeak, HelloWorldInAmericanEnglish) {
    const auto ipas = Espeak::textToWordIpasOrThrow("Hello, World", "en-US");
    ASSERT_EQ(ipas.size(), 2u);
    EXPECT_NE(ipas[0].find("l"), std::string::npos) << ipas[0];
    EXPECT_NE(ipas[1].find("w"), std::string::npos) << ipas[1];
    for (const auto& ipa : ipas) {
        EXPECT_EQ(ipa.find("  "), std::string::npos) << "phonemes are single-space separated: " << ipa;
        EXPECT_NE(ipa.find(' '), std::string::npos) << ipa;
    }
    EXPECT_EQ(Espeak::textToWordIpas("Hello, World", "en_us"),
              Espeak::textToWordIpas("Hello, World", target("en-US")));
}

// eSpeak NG reads "in the" as one word in a sentence; the words keep their sentence forms (the
// article "a" said ɐ, not the letter's eɪ), each its own.
TEST(Espeak, WordsTheLibraryJoinsKeepTheirSentenceForms) {
    const auto ipas = Espeak::textToWordIpasOrThrow("There is a book in the box", "en-US");
    ASSERT_EQ(ipas.size(), 7u);
    EXPECT_EQ(ipas[2], "ɐ");
    EXPECT_EQ(ipas[4], "ɪ n");
    EXPECT_EQ(ipas[5], "ð ə");
}

TEST(Espeak, EveryShippedVoiceIsAccepted) {
    ASSERT_FALSE(LanguageRegistry::table().languages().empty());
    for (const auto& entry : LanguageRegistry::table().languages()) {
        EXPECT_NO_THROW(Espeak::textToWordIpasOrThrow("a", entry.canonical))
            << entry.canonical << " " << entry.espeak;
    }
}

TEST(Espeak, FrenchSingleLetterY) {
    EXPECT_EQ(Espeak::textToWordIpasOrThrow("y", "fr-FR"), (Ipas{"i"}));
    const auto sentence = Espeak::textToWordIpasOrThrow("Il y a", "fr");
    ASSERT_EQ(sentence.size(), 3u);
    EXPECT_EQ(sentence[1], "i");
    EXPECT_FALSE(sentence[0].empty());
}

TEST(Espeak, IdeographsAreWordsAndJapaneseOnesGetNoIpa) {
    EXPECT_EQ(Espeak::wordSplit("日本語。"), (Ipas{"日", "本", "語。"}));
    EXPECT_EQ(Espeak::textToWordIpasOrThrow("日本語。", "ja"), (Ipas{"", "", ""}));
    const auto mandarin = Espeak::textToWordIpasOrThrow("你好吗。", "zh");
    ASSERT_EQ(mandarin.size(), 3u);
    for (const auto& ipa : mandarin) EXPECT_FALSE(ipa.empty());
}

TEST(Espeak, PronunciationsAndSpeechForms) {
    const auto ipas = Espeak::pronunciationsToWordIpas({"tomato", "", "Y"}, target("fr-FR"));
    ASSERT_EQ(ipas.size(), 3u);
    EXPECT_FALSE(ipas[0].empty());
    EXPECT_EQ(ipas[1], "");
    EXPECT_EQ(ipas[2], "i");
    const auto tts = Espeak::ipaWordsForTts("Hello there", target("en-US"));
    ASSERT_EQ(tts.size(), 2u);
    for (const auto& ipa : tts) {
        EXPECT_FALSE(ipa.empty());
        EXPECT_EQ(ipa.find(' '), std::string::npos) << "speech IPA is unseparated: " << ipa;
    }
}

TEST(Espeak, ConcurrentVoicesMatchSerialRuns) {
    const std::vector<std::pair<std::string, std::string>> jobs = {
        {"The quick brown fox jumps over the lazy dog", "en-US"},
        {"Guten Morgen, wie geht es dir?", "de-DE"},
        {"Bonjour tout le monde, il y a du soleil", "fr-FR"},
        {"Buenos días a todos", "es-ES"},
        {"Buongiorno a tutti quanti", "it-IT"},
        {"Goedemorgen allemaal", "nl-NL"},
        {"Доброе утро", "ru-RU"},
        {"Bom dia para todos", "pt-BR"},
    };
    std::vector<Ipas> serial;
    for (const auto& [text, code] : jobs) serial.push_back(Espeak::textToWordIpasOrThrow(text, code));
    std::vector<std::vector<Ipas>> concurrent(jobs.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < jobs.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const auto& [text, code] = jobs[(t + round) % jobs.size()];
                concurrent[t].push_back(Espeak::textToWordIpasOrThrow(text, code));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (size_t t = 0; t < jobs.size(); ++t) {
        for (int round = 0; round < 5; ++round) {
            EXPECT_EQ(concurrent[t][round], serial[(t + round) % jobs.size()])
                << jobs[(t + round) % jobs.size()].first;
        }
    }
}

// The plain forms hide a broken eSpeak NG; the analysis forms report it.
TEST(Espeak, MissingLibraryEmptyFormsAndAnalysisErrors) {
    EspeakBinding binding;
    binding.overrideDylibPath = testing::kMissingLibrary;
    const EspeakPhonemizer phonemizer(binding);
    const auto en = target("en-US");
    EXPECT_TRUE(phonemizer.textToWordIpas("hello world", en).empty());
    EXPECT_TRUE(phonemizer.ipaWordsForTts("hello world", en).empty());
    EXPECT_EQ(phonemizer.pronunciationsToWordIpas({"a", "", "b"}, en), (Ipas{"", "", ""}));
    EXPECT_THROW(phonemizer.textToWordIpasOrThrow("hello world", en), EspeakLoadError);
    EXPECT_THROW(phonemizer.textToWordIpasOrThrow("hello world", "en-US"), EspeakLoadError);
    EXPECT_THROW(phonemizer.pronunciationsToWordIpasOrThrow({"a"}, en), EspeakLoadError);
    // Nothing to phonemise never touches the library.
    EXPECT_TRUE(phonemizer.textToWordIpasOrThrow(" \n\t ", en).empty());
    EXPECT_TRUE(phonemizer.pronunciationsToWordIpasOrThrow({}, en).empty());
}

// Scripted eSpeak NG output decides between the sentence forms and the citation forms.
TEST(Espeak, SentenceContextFormsAndTheirFallback) {
    const std::string stub = testing::stubPath("TV_STUB_RECORDING");
    void* handle = ::dlopen(stub.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    auto define = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(handle, "stub_define"));
    ASSERT_NE(define, nullptr);
    define("Hello world", " h ə l ˈoʊ  w ˌɜː l d \n");
    define("hello", "h ˈə l oʊ");
    define("world", "w ˈɜː l d");
    define("Far away", "f ˈɑː ɹ ɐ w ˈeɪ");  // one piece for two words
    define("far", "f ˈɑː ɹ");
    define("away", "ɐ w ˈeɪ");
    define("Big cat", "x y z  q ɹ s");  // far from the citations
    define("big", "b ˈɪ ɡ");
    define("cat", "k ˈæ t");
    define("Two  clauses", "t u|k l ɔ z ɪ z");  // two calls
    define("two", "t u");
    define("clauses", "k l ɔ z ɪ z ");

    EspeakBinding binding;
    binding.overrideDylibPath = stub;
    const EspeakPhonemizer phonemizer(binding);
    // hello moved its stress: its context form loses the marks; world keeps its form.
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Hello world", "en-US"), (Ipas{"h ə l oʊ", "w ˌɜː l d"}));
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Far away", "en-US"), (Ipas{"f ˈɑː ɹ", "ɐ w ˈeɪ"}));
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Big cat", "en-US"), (Ipas{"b ˈɪ ɡ", "k ˈæ t"}));
    // Chunks of separate calls are joined at a word boundary.
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Two  clauses", "en-US"), (Ipas{"t u", "k l ɔ z ɪ z"}));
    ::dlclose(handle);
}

// A voice is selected only when it changes, and a text whose sentence forms do
// not fit is not phonemised word by word a second time.
TEST(Espeak, VoiceSelectionsAndConversionCalls) {
    const std::string stub = testing::stubPath("TV_STUB_RECORDING");
    void* handle = ::dlopen(stub.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    auto define = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(handle, "stub_define"));
    auto voices = reinterpret_cast<int (*)()>(::dlsym(handle, "stub_set_voice_calls"));
    auto conversions = reinterpret_cast<int (*)()>(::dlsym(handle, "stub_phoneme_calls"));
    ASSERT_TRUE(define && voices && conversions);
    define("Red fox runs", "r e d f o k s");  // two words' worth for three words: no sentence forms
    define("red", "r ˈe d");
    define("fox", "f ˈo k s");
    define("runs", "r ˈu n z");

    EspeakBinding binding;
    binding.overrideDylibPath = stub;
    const EspeakPhonemizer phonemizer(binding);
    (void)phonemizer.textToWordIpasOrThrow("warm up", "en-US");
    int selected = voices(), converted = conversions();
    // One sentence call, then one call a word; the citation forms are the answer.
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Red fox runs", "en-US"),
              (Ipas{"r ˈe d", "f ˈo k s", "r ˈu n z"}));
    EXPECT_EQ(conversions() - converted, 1 + 3);
    EXPECT_EQ(phonemizer.textToWordIpasOrThrow("Red fox runs", "en-US").size(), 3u);
    EXPECT_EQ(voices(), selected) << "same voice, never selected again";

    struct Step {
        const char* language;
        bool forget;
        int selections;
    };
    for (const Step step : {Step{"de-DE", false, 1}, Step{"de-DE", false, 0}, Step{"de-DE", true, 1},
                            Step{"en-US", false, 1}}) {
        selected = voices();
        if (step.forget) binding.sync([&] { binding.forgetVoice(); });
        (void)phonemizer.textToWordIpasOrThrow("hello", step.language);
        EXPECT_EQ(voices() - selected, step.selections)
            << step.language << (step.forget ? " after forgetVoice" : "");
    }
    // A rejected voice leaves none selected: the next job selects its own again.
    EXPECT_THROW(phonemizer.textToWordIpasOrThrow("hello", "bad-XX"), EspeakLoadError);
    selected = voices();
    (void)phonemizer.textToWordIpasOrThrow("hello", "en-US");
    EXPECT_EQ(voices() - selected, 1);
    ::dlclose(handle);
}

TEST(Espeak, RejectedVoiceFailsTheJob) {
    EspeakBinding binding;
    binding.overrideDylibPath = testing::stubPath("TV_STUB_RECORDING");
    const EspeakPhonemizer phonemizer(binding);
    // The stub rejects the voice "bad"; a code without a table entry passes its first segment.
    try {
        phonemizer.textToWordIpasOrThrow("hello", "bad-XX");
        FAIL() << "expected setVoiceFailed";
    } catch (const EspeakLoadError& error) {
        EXPECT_STREQ(error.what(), R"(setVoiceFailed(code: 7, voice: "bad"))");
    }
    EXPECT_TRUE(phonemizer.textToWordIpas("hello", "bad-XX").empty());
}

// Remembered word forms change nothing: a varied text in several languages,
// with repeated words, capitals, digits and punctuation, phonemised with the
// library asked for every word and then from memory across voice changes.
TEST(Espeak, RememberedWordFormsMatchTheLibrarysOwn) {
    const std::vector<std::pair<std::string, std::string>> jobs = {
        {"The cat sat on the mat, and the cat's hat fell off the mat.", "en-US"},
        {"Read the record: I read it twice; we record 42 songs in 2024!", "en-US"},
        {"A man, a plan, a canal: Panama. Is it a plan or a man?", "en-GB"},
        {"Der Hund und die Katze und der Hund schlafen. Die Katze nicht!", "de-DE"},
        {"Il y a un chat, et le chat est là; il y a aussi un chien.", "fr-FR"},
        {"El perro y el gato: el perro corre, el gato duerme.", "es-ES"},
        {"Доброе утро, доброе утро всем.", "ru-RU"},
        {"Bom dia, bom dia a todos os amigos.", "pt-BR"},
        {"O sole mio, sta nfronte a te, o sole.", "it-IT"},
    };
    EspeakBinding& binding = EspeakBinding::shared();
    const EspeakPhonemizer phonemizer(binding);
    auto phonemizeAll = [&](const std::pair<std::string, std::string>& job) {
        const auto target = PronunciationTargetResolver::resolve(job.second);
        std::vector<Ipas> forms;
        forms.push_back(phonemizer.textToWordIpasOrThrow(job.first, target));
        forms.push_back(phonemizer.ipaWordsForTts(job.first, target));
        forms.push_back(phonemizer.pronunciationsToWordIpasOrThrow(Espeak::wordSplit(job.first), target));
        return forms;
    };
    std::vector<std::vector<Ipas>> asked;
    for (const auto& job : jobs) {
        binding.sync([&] { binding.forgetPhonemizedTexts(); });
        asked.push_back(phonemizeAll(job));
        ASSERT_FALSE(asked.back()[0].empty()) << job.first;
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            const size_t at = round == 0 ? i : jobs.size() - 1 - i;
            EXPECT_EQ(phonemizeAll(jobs[at]), asked[at]) << jobs[at].first << " round " << round;
        }
    }
}

}  // namespace
}  // namespace tarvello::engine
