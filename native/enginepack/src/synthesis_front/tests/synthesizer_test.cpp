// The front door on eSpeak NG's voices (installed on the machine), without neural models.
#include "synthesis_front/synthesizer.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "synthesis_front/reference_cache.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine {
namespace {

namespace fs = std::filesystem;

const PronunciationTarget english{"en-US", std::nullopt, "en-US.espeak"};

class SynthesizerTest : public ::testing::Test {
  protected:
    // Declared before folder_, which is built from it.
    const tarvello::testing::TempFolder scratch_{"tv-synth"};
    // Not made yet: the synthesizer creates its own cache folder.
    const fs::path folder_ = scratch_ / "cache";
};

// Tells a kept file from a replaced one, even when the contents are equal. Gives 0 when the path
// cannot be read; stat follows links, so a link reports its target's inode.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(SynthesizerTest, RendersOnceThenServesFromTheCache) {
    const Synthesizer synth(folder_ / "cache");
    // The outer whitespace is trimmed before the key is made, which is why the plain "Hello" below
    // finds the same entry.
    const auto first = synth.synthesize("  Hello \n", english, {});
    EXPECT_EQ(first.nativeBackend, TtsBackend::system);
    EXPECT_EQ(first.ttsModelId, "apple.avspeech");
    EXPECT_EQ(first.voiceId, "gmw/en-US");
    EXPECT_EQ(first.locale, "en-us");  // the voice's own tag after a fresh render
    EXPECT_EQ(first.systemVoiceQuality, "default");
    EXPECT_FALSE(first.fallbackReason.has_value());
    EXPECT_EQ(first.wavPath, (folder_ / "cache" / (first.cacheKey + ".wav")).string());
    EXPECT_GT(first.durationMs, 100);
    const ino_t inode = inodeOf(first.wavPath);

    const auto second = synth.synthesize("Hello", english, {});
    EXPECT_EQ(second.cacheKey, first.cacheKey);
    EXPECT_EQ(second.wavPath, first.wavPath);
    // A cache hit runs no voice, so the reply repeats the locale of the request instead of the
    // voice's "en-us". Other tests use this difference to tell a hit from a render.
    EXPECT_EQ(second.locale, "en-US");
    EXPECT_EQ(second.durationMs, first.durationMs);
    EXPECT_EQ(inodeOf(second.wavPath), inode);  // nothing was rendered or installed again
    for (const auto& entry : fs::directory_iterator(folder_ / "cache")) {
        EXPECT_EQ(entry.path().extension(), ".wav");
        // A leading dot marks a temporary file, and a finished render must leave none behind.
        EXPECT_EQ(entry.path().filename().string().front() == '.', false) << entry.path();
    }
}

TEST_F(SynthesizerTest, OutputCopiesReplaceOlderFiles) {
    const Synthesizer synth(folder_ / "cache");
    fs::create_directories(folder_);
    const fs::path out = folder_ / "out.wav";
    std::ofstream(out) << "old";
    const auto audio = synth.synthesize("Hello", english, {.outPath = out.string()});
    // With outPath set, the reply names the copy and not the cache entry, which stays in its
    // folder under the key.
    EXPECT_EQ(audio.wavPath, out.string());
    EXPECT_EQ(fs::file_size(out), fs::file_size(folder_ / "cache" / (audio.cacheKey + ".wav")));
}

TEST_F(SynthesizerTest, RequestErrors) {
    const Synthesizer synth(folder_ / "cache");
    try {
        synth.synthesize(" \n\t", english, {});
        // FAIL returns from the whole test, so the cases after it would not run.
        FAIL();
    } catch (const SynthesizerError& error) {
        EXPECT_EQ(error.kind(), SynthesizerError::Case::emptyAudio);
    }
    // Two values lie just outside the limits and two are not finite. NaN needs its own case
    // because every ordering comparison with it is false, so a check for "below or above" alone
    // would let it through.
    for (float pace : {0.2499f, 2.0001f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
        try {
            synth.synthesize("Hello", english, {.paceScale = pace});
            FAIL() << pace;
        } catch (const NeuralTtsError& error) {
            EXPECT_NE(std::string(error.what()).find("pace_scale must be 0.25...2.0"), std::string::npos);
        }
    }
    // Both limits belong to the range.
    EXPECT_NO_THROW(synth.synthesize("Hi", english, {.paceScale = 0.25f}));
    EXPECT_NO_THROW(synth.synthesize("Hi", english, {.paceScale = 2.0f}));

    struct Case {
        SynthesisOptions options;
        std::string locale;
        std::string message;
    };
    const Case failures[] = {
        {{.requestedModelId = "enhanced"}, "en-US", "no system voice for locale en-US: persona_missing"},
        {{.requestedModelId = "kokoro"}, "en-US", "no system voice for locale en-US: persona_missing"},
        {{}, "xx-YY", "no system voice for locale xx-YY"},
    };
    // A model that needs a persona adds its reason after the locale; an unknown locale has no
    // reason to add.
    for (const auto& c : failures) {
        try {
            synth.synthesize("Hello", {c.locale, std::nullopt, "p"}, c.options);
            FAIL() << c.message;
        } catch (const SynthesizerError& error) {
            EXPECT_EQ(error.kind(), SynthesizerError::Case::noVoiceForLocale);
            EXPECT_STREQ(error.what(), c.message.c_str());
        }
    }
    // True when the folder is missing, empty or free of dot files. The order of the tests matters,
    // since is_empty and directory_iterator both throw on a missing folder.
    EXPECT_FALSE(fs::exists(folder_ / "cache") && !fs::is_empty(folder_ / "cache") &&
                 std::any_of(fs::directory_iterator(folder_ / "cache"), fs::directory_iterator(),
                             [](const auto& e) { return e.path().filename().string().front() == '.'; }));
}

TEST_F(SynthesizerTest, FallbackReasons) {
    const Synthesizer synth(folder_ / "cache");
    struct Case {
        SynthesisOptions options;
        std::optional<std::string> reason;
    };
    // An empty reason means that the system voice was the plain answer and not a fallback. The
    // star accepts any reason but still demands one.
    const Case cases[] = {
        {{.requestedModelId = "foo"}, "requested_model_unavailable"},
        {{.requestedModelId = "automatic"}, std::nullopt},
        {{.requestedModelId = "kokoro", .ttsAuditStyleId = "af"}, "model_not_downloaded"},
        // The shipped language default names Supertonic; its route is dropped
        // for the system voice, whatever kept the neural voice from rendering.
        {{.requestedModelId = "enhanced", .personaId = "female-1"}, "*"},
        {{.requestedModelId = "piper", .ttsModelDir = "/", .personaId = "female-1"}, "*"},
    };
    for (const auto& c : cases) {
        const auto audio = synth.synthesize("Hello", english, c.options);
        // An empty optional never equals a string, so the "automatic" case goes to the exact
        // comparison.
        if (c.reason == std::string("*")) {
            EXPECT_TRUE(audio.fallbackReason.has_value());
        } else {
            EXPECT_EQ(audio.fallbackReason, c.reason) << c.options.requestedModelId.value_or("");
        }
        EXPECT_FALSE(audio.ttsRouteId.has_value());
        EXPECT_EQ(audio.nativeBackend, TtsBackend::system);
    }
}

TEST_F(SynthesizerTest, PlantedLinksAreNeverServed) {
    const Synthesizer synth(folder_ / "cache");
    const auto audio = synth.synthesize("Hello", english, {});
    const fs::path entry = audio.wavPath;
    const fs::path decoy = folder_ / "decoy.wav";
    // The decoy is a complete copy of the real entry, so its content gives no ground for refusing
    // it; only the link does.
    fs::copy_file(entry, decoy);
    fs::remove(entry);
    fs::create_symlink(decoy, entry);
    const auto again = synth.synthesize("Hello", english, {});
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_TRUE(ReferenceCache::isTrustedEntry(entry));
    EXPECT_EQ(again.locale, "en-us");  // rendered afresh
    // The new render replaces the link itself and leaves the file it pointed to.
    EXPECT_TRUE(fs::exists(decoy));
}

TEST_F(SynthesizerTest, AFolderAtTheEntryIsAWriteFailure) {
    const Synthesizer synth(folder_ / "cache");
    const fs::path entry = synth.synthesize("Hello", english, {}).wavPath;
    fs::remove(entry);
    fs::create_directory(entry);
    try {
        const auto served = synth.synthesize("Hello", english, {});
        // Unlike FAIL, this does not return, so the check after the block still runs.
        ADD_FAILURE() << "served " << served.wavPath;
    } catch (const SynthesizerError&) {
    }
    // The directory is neither removed nor replaced to make room for the render.
    EXPECT_TRUE(fs::is_directory(entry));
}

// Run by ConcurrentRendersLeaveOneCompleteFile in child processes.
TEST(SynthesizerHelper, RenderIntoSharedCache) {
    // The variable is set only in the child processes, so an ordinary run of the suite skips this
    // test.
    const char* folder = std::getenv("TV_SHARED_REFERENCE_CACHE");
    if (!folder) GTEST_SKIP() << "helper of the concurrency test";
    // If this throws, the child's test run fails and its exit status is no longer 0, which is what
    // the parent looks at.
    Synthesizer(fs::path(folder)).synthesize("Two processes at once", english, {});
}

TEST_F(SynthesizerTest, ConcurrentRendersLeaveOneCompleteFile) {
    const fs::path shared = folder_ / "shared";
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        // Each child starts this same test binary afresh with a filter for the helper test. If
        // execl fails, _exit(127) ends the child before it can go on with the parent's tests.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TV_SHARED_REFERENCE_CACHE", shared.c_str(), 1);
            ::execl("/proc/self/exe", "helper", "--gtest_filter=SynthesizerHelper.*",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(child);
    }
    // Both children must have ended before the folder is read, or a temporary file still in use
    // could be counted.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shared)) files.push_back(entry.path());
    // Both children render the same text and so share one key. A second file would be a leftover
    // or a sign of differing keys.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(ReferenceCache::isTrustedEntry(files[0]));
}

}  // namespace
}  // namespace tarvello::engine
