/*
 * Runs EspeakBinding against small stub libraries, so load failures, path choices and remembered
 * texts can be checked without the real eSpeak NG. A binding gets its library path first, then
 * loads it in ensureInitialized() inside a sync() job; voices and texts follow in later jobs. Two
 * tests also open the recording stub themselves and read its counters or last data path through
 * dlsym. That works because dlopen of an already loaded path gives the same object, so test and
 * binding see the same stub globals.
 */
#include "phonetics/espeak_binding.hpp"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tarvello::engine {
namespace {

using testing::ScopedEnv;
using testing::stubPath;

// Turns the outcome of a load into text for comparison. A successful load gives "(initialised)",
// which matches none of the error texts, and an exception other than EspeakLoadError passes
// through and fails the test.
std::string loadErrorText(EspeakBinding& binding) {
    try {
        binding.sync([&] { binding.ensureInitialized(); });
    } catch (const EspeakLoadError& error) {
        return error.what();
    }
    return "(initialised)";
}

TEST(EspeakBinding, LoadErrorsCarryTheirCaseTexts) {
    struct Case {
        std::string library;
        std::string text;
    };
    const Case cases[] = {
        {stubPath("TV_STUB_NO_SET_VOICE"), R"(symbolMissing(name: "espeak_SetVoiceByName"))"},
        {stubPath("TV_STUB_INIT_FAILS"), "initializeFailed(code: -1)"},
    };
    for (const auto& c : cases) {
        // An unset stub path stops the test here; otherwise it would go in as an empty override
        // and be reported as a missing library instead of the case under test.
        ASSERT_FALSE(c.library.empty()) << "stub library path not passed to the test";
        // A fresh binding per case keeps one failed load from influencing the next.
        EspeakBinding binding;
        binding.overrideDylibPath = c.library;
        EXPECT_EQ(loadErrorText(binding), c.text);
        EXPECT_FALSE(binding.isInitialized());
    }
}

TEST(EspeakBinding, MissingLibraryIsRetriedByTheNextJob) {
    EspeakBinding binding;
    binding.overrideDylibPath = testing::kMissingLibrary;
    try {
        binding.sync([&] { binding.ensureInitialized(); });
        FAIL() << "expected dylibNotFound";
    } catch (const EspeakLoadError& error) {
        EXPECT_EQ(error.kind(), EspeakLoadError::Case::dylibNotFound);
        EXPECT_EQ(error.path(), testing::kMissingLibrary);
        EXPECT_FALSE(error.message().empty());
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with". The text after message: comes from the system loader and differs between
        // platforms, so only its presence is checked.
        EXPECT_EQ(
            std::string(error.what())
                .rfind(std::string("dylibNotFound(path: \"") + testing::kMissingLibrary + "\", message: \"",
                       0),
            0u)
            << error.what();
    }
    // The failed attempt left nothing behind: the next job opens the library afresh.
    binding.overrideDylibPath = stubPath("TV_STUB_RECORDING");
    EXPECT_NO_THROW(binding.sync([&] { binding.ensureInitialized(); }));
    EXPECT_TRUE(binding.isInitialized());
}

// The override beats the environment variable, which beats the built-in default. The inner block
// ends the first ScopedEnv before the second one sets the same variable.
TEST(EspeakBinding, LibraryPathOrder) {
    EspeakBinding binding;
    {
        ScopedEnv env("PHONEMIZER_ESPEAK_LIBRARY", std::nullopt);
        EXPECT_EQ(binding.defaultDylibPath(), TV_ESPEAK_DEFAULT_LIBRARY);
    }
    ScopedEnv env("PHONEMIZER_ESPEAK_LIBRARY", "/from/env.so");
    EXPECT_EQ(binding.defaultDylibPath(), "/from/env.so");
    // An empty override still counts as set: it wins over /from/env.so and the load then fails
    // with an empty path. The data path treats an empty override differently, see
    // DataPathReachesInitialize.
    binding.overrideDylibPath = "";
    EXPECT_EQ(binding.defaultDylibPath(), "");
    EXPECT_NE(loadErrorText(binding).find("dylibNotFound(path: \"\""), std::string::npos);
}

TEST(EspeakBinding, DataPathReachesInitialize) {
    const std::string stub = stubPath("TV_STUB_RECORDING");
    // This handle stays open for the whole test, so the stub and its recorded path remain loaded
    // while bindings come and go.
    void* handle = ::dlopen(stub.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    auto lastPath = reinterpret_cast<const char* (*)()>(::dlsym(handle, "stub_last_data_path"));
    ASSERT_NE(lastPath, nullptr);
    auto initializeWith = [&](const std::optional<std::string>& env,
                              const std::optional<std::string>& override) {
        ScopedEnv scoped("PHONEMIZER_ESPEAK_DATA_PATH", env);
        EspeakBinding binding;
        binding.overrideDylibPath = stub;
        binding.overrideDataPath = override;
        binding.sync([&] { binding.ensureInitialized(); });
        const char* path = lastPath();
        // The stub may hand back a null pointer, which std::string must not be built from; null
        // becomes nullopt. The text is copied here, before the next run can change what the stub
        // recorded.
        return path ? std::optional<std::string>(path) : std::nullopt;
    };
    // An empty variable counts as no path at all, so the library is given null and not "".
    EXPECT_EQ(initializeWith("", std::nullopt), std::nullopt);
    EXPECT_EQ(initializeWith("/data/from/env", std::nullopt), "/data/from/env");
    EXPECT_EQ(initializeWith("/data/from/env", "/data/override"), "/data/override");
    // An empty data override falls through to the environment.
    EXPECT_EQ(initializeWith("/data/from/env", ""), "/data/from/env");
    ::dlclose(handle);
}

TEST(EspeakBinding, PhonemizeOneCollapsesWhiteSpaceAcrossClauses) {
    EspeakBinding binding;
    binding.overrideDylibPath = stubPath("TV_STUB_RECORDING");
    const auto ipa = binding.sync([&] {
        binding.ensureInitialized();
        return binding.phonemizeOne("hello. world", kPhonemeModeIpaSpaced);
    });
    EXPECT_EQ(ipa, "h ə l oʊ w ɜː l d");
    try {
        // No ensureInitialized() is needed here, since the job above already loaded the library
        // for this binding.
        binding.sync([&] { binding.setVoice("bad"); });
        FAIL() << "expected setVoiceFailed";
    } catch (const EspeakLoadError& error) {
        EXPECT_STREQ(error.what(), R"(setVoiceFailed(code: 7, voice: "bad"))");
    }
    // A binding that never loaded a library answers with an empty string and does not throw.
    EspeakBinding unloaded;
    EXPECT_EQ(unloaded.phonemizeOne("hello", kPhonemeModeIpaSpaced), "");
}

// A text comes back from memory only under the voice and mode it was phonemised
// with; forgetting the voice or the texts, or a text too long to keep, asks the
// library again. Each text the stub does not know takes two conversion calls.
TEST(EspeakBinding, PhonemizeOneRemembersTextsPerVoiceAndMode) {
    const std::string stub = stubPath("TV_STUB_RECORDING");
    void* handle = ::dlopen(stub.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    auto conversions = reinterpret_cast<int (*)()>(::dlsym(handle, "stub_phoneme_calls"));
    ASSERT_NE(conversions, nullptr);

    // What the job does before it phonemises. The voice of a step is read only for selectVoice, so
    // the other rows leave it empty.
    enum class Before { nothing, selectVoice, forgetVoice, forgetTexts };
    struct Step {
        Before before;
        const char* voice;
        int32_t mode;
        std::string text;
        int calls;
    };
    // At 200 characters this text is over the length that is kept, so its two rows below cost two
    // calls each.
    const std::string longText(200, 'a');
    // The rows share one binding and build on each other, so their order matters. "hello" under
    // en-us costs 2 calls in row 0 and none in row 5, although de was selected between: a voice
    // change keeps the texts. After forgetVoice in row 10 nothing is kept, so row 11 pays again
    // with no voice selected, and row 12 pays again under en-us although row 9 had just asked for
    // that text.
    const Step steps[] = {
        {Before::selectVoice, "en-us", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::nothing, "", kPhonemeModeIpaSpaced, "hello", 0},
        {Before::nothing, "", kPhonemeModeIpa, "hello", 2},
        {Before::nothing, "", kPhonemeModeIpaSpaced, "Hello", 2},
        {Before::selectVoice, "de", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::selectVoice, "en-us", kPhonemeModeIpaSpaced, "hello", 0},
        {Before::selectVoice, "en-us", kPhonemeModeIpa, "hello", 0},
        {Before::nothing, "", kPhonemeModeIpaSpaced, longText, 2},
        {Before::nothing, "", kPhonemeModeIpaSpaced, longText, 2},
        {Before::forgetTexts, "", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::forgetVoice, "", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::nothing, "", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::selectVoice, "en-us", kPhonemeModeIpaSpaced, "hello", 2},
        {Before::selectVoice, "de", kPhonemeModeIpaSpaced, "hello", 2},
    };
    EspeakBinding binding;
    binding.overrideDylibPath = stub;
    binding.sync([&] { binding.ensureInitialized(); });
    int index = 0;
    for (const Step& step : steps) {
        // The counter belongs to the stub and keeps running across tests in the process, so only
        // the difference over one step means anything.
        const int before = conversions();
        const std::string ipa = binding.sync([&] {
            switch (step.before) {
                case Before::nothing:
                    break;
                case Before::selectVoice:
                    binding.setVoice(step.voice);
                    break;
                case Before::forgetVoice:
                    binding.forgetVoice();
                    break;
                case Before::forgetTexts:
                    binding.forgetPhonemizedTexts();
                    break;
            }
            return binding.phonemizeOne(step.text, step.mode);
        });
        EXPECT_EQ(conversions() - before, step.calls) << "step " << index;
        // The stub gives this same answer for all texts here, so the call count above is what
        // tells memory from library.
        EXPECT_EQ(ipa, "h ə l oʊ w ɜː l d") << "step " << index;
        ++index;
    }
    ::dlclose(handle);
}

}  // namespace
}  // namespace tarvello::engine
