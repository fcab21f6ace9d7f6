/*
 * Exercises AudioStretch from end to end on real files: argument and source errors, cache hits and
 * misses, output copies, clean-up and concurrent use. The fixture gives a test its own temporary
 * folder with a half-second source tone and a cache path that does not exist yet. Tests call
 * stretch and then look at the returned StretchedAudio, the error kind or the files left in the
 * cache. A counting stretcher tells a served entry from a new render. The last tests cover the
 * header reader and the number formatting on their own.
 */
#include "audio/audio_stretch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/stretch_cache_entry.hpp"
#include "audio/time_stretch.hpp"
#include "audio/wav_writer.hpp"
#include "audio_fixtures.hpp"

namespace tarvello::engine {
namespace {
namespace fs = std::filesystem;

using testing::TempFolder;

// A WSOLA that counts its calls, so tests can see whether the cache served.
struct CountingStretcher {
    // Shared with the closures made by fn, so the count can still be read after the stretcher has
    // been handed to AudioStretch.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    AudioStretch::Stretcher fn() const {
        auto counter = calls;
        return [counter](const std::vector<float>& x, double rate, float factor) {
            ++*counter;
            return TimeStretch::wsola(x, rate, factor);
        };
    }
};

// Throws when the folder does not exist, so an expectation of no files also requires that the
// folder was created.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
    return out;
}

class StretchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = (folder / "source.wav").string();
        // 8000 samples at 16000 Hz last 500 ms; the durations expected below follow from that,
        // such as 750 ms at factor 1.5.
        AudioPrep::writePcm16Wav(testing::sine(220, 0.5, 16000, 0.3f), 16000, source);
    }
    TempFolder folder;
    // Initialised from folder, so it must stay declared after it.
    fs::path cache = folder / "cache";
    std::string source;
};

// The source path does not exist either, so getting invalidFactor shows that the factor is checked
// first. Both ends of the range, 1.01 and 4.0, are accepted.
TEST_F(StretchTest, FactorOutsideTheRangeFailsBeforeTouchingFiles) {
    AudioStretch stretcher(cache);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double factor;
        std::string message;
    };
    for (const Case& c : {Case{1.0, "factor must be 1.01\u20264.0, got 1.0"},
                          Case{1.009, "factor must be 1.01\u20264.0, got 1.009"},
                          Case{4.01, "factor must be 1.01\u20264.0, got 4.01"},
                          Case{nan, "factor must be 1.01\u20264.0, got nan"},
                          Case{inf, "factor must be 1.01\u20264.0, got inf"}}) {
        try {
            (void)stretcher.stretch("/no/such/file.wav", c.factor);
            ADD_FAILURE() << c.factor;
        } catch (const AudioStretchError& error) {
            EXPECT_EQ(error.kind(), AudioStretchError::Case::invalidFactor);
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // The refused calls must not even have created the cache folder.
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(stretcher.stretch(source, 1.01).cached);
    EXPECT_FALSE(stretcher.stretch(source, 4.0).cached);
}

TEST_F(StretchTest, SourceErrorsInOrder) {
    AudioStretch stretcher(cache);
    // An empty message means the exact text is not pinned; for an unreadable source the path
    // prefix is still checked.
    const auto expectError = [&](const std::string& path, AudioStretchError::Case kind,
                                 const std::string& message) {
        try {
            (void)stretcher.stretch(path, 1.5);
            ADD_FAILURE() << path;
        } catch (const AudioStretchError& error) {
            EXPECT_EQ(error.kind(), kind) << path;
            if (!message.empty()) {
                EXPECT_EQ(error.message(), message) << path;
            }
            if (kind == AudioStretchError::Case::sourceUnreadable && message.empty()) {
                EXPECT_EQ(error.message().rfind(path + ": ", 0), 0u);
            }
        }
    };
    expectError((folder / "missing.wav").string(), AudioStretchError::Case::sourceMissing,
                (folder / "missing.wav").string());
    // This file can be read but not decoded, so the message is the path followed by a detail. The
    // folder below yields the bare path.
    testing::writeFile(folder / "junk.wav", "not audio");
    expectError((folder / "junk.wav").string(), AudioStretchError::Case::sourceUnreadable, "");
    // A folder exists but its bytes cannot be read.
    fs::create_directory(folder / "folder.wav");
    expectError((folder / "folder.wav").string(), AudioStretchError::Case::sourceUnreadable,
                (folder / "folder.wav").string());
    AudioPrep::writePcm16Wav({}, 16000, folder / "empty.wav");
    expectError((folder / "empty.wav").string(), AudioStretchError::Case::emptyAudio, "");
    // 600.1 s and 600.0 s at 10 Hz: small files either side of the limit.
    AudioPrep::writePcm16Wav(std::vector<float>(6001, 0.1f), 10, folder / "long.wav");
    // The length is shown in whole seconds, so 600.1 s reads as 600s although the comparison sees
    // the excess.
    expectError((folder / "long.wav").string(), AudioStretchError::Case::sourceTooLong, "600s exceeds 600s");
    AudioPrep::writePcm16Wav(std::vector<float>(6000, 0.1f), 10, folder / "limit.wav");
    // Exactly 600 s is allowed: 600 s times 1.5 is 900000 ms.
    EXPECT_EQ(stretcher.stretch((folder / "limit.wav").string(), 1.5).durationMs, 900000);
}

TEST_F(StretchTest, SecondCallIsServedFromTheCacheWithoutStretching) {
    CountingStretcher counting;
    AudioStretch stretcher(cache, counting.fn());
    const StretchedAudio first = stretcher.stretch(source, 1.5);
    EXPECT_FALSE(first.cached);
    EXPECT_EQ(first.durationMs, 750);
    EXPECT_EQ(first.factor, 1.5);
    // The entry is named after the source's bytes and the factor, not its path, which is what lets
    // the copy below share it.
    EXPECT_EQ(first.wavPath,
              (cache / (AudioStretch::cacheKey(testing::readFile(source), 1.5) + ".wav")).string());
    const StretchedAudio second = stretcher.stretch(source, 1.5);
    EXPECT_TRUE(second.cached);
    EXPECT_EQ(second.durationMs, first.durationMs);
    EXPECT_EQ(second.wavPath, first.wavPath);
    // The cached flag alone could be wrong; the call count proves that nothing was stretched
    // again.
    EXPECT_EQ(counting.calls->load(), 1);

    // A copy of the source elsewhere and a factor that formats alike share the entry.
    fs::copy_file(source, folder / "copy.wav");
    EXPECT_TRUE(stretcher.stretch((folder / "copy.wav").string(), 1.50001).cached);
    // Asking for an output path copies the entry there; the entry's own path is no copy.
    const std::string out = (folder / "out.wav").string();
    const StretchedAudio copied = stretcher.stretch(source, 1.5, out);
    EXPECT_EQ(copied.wavPath, out);
    EXPECT_EQ(testing::readFile(out), testing::readFile(first.wavPath));
    // Naming the entry itself as output must neither fail nor add a second file.
    EXPECT_TRUE(stretcher.stretch(source, 1.5, first.wavPath).cached);
    EXPECT_EQ(counting.calls->load(), 1);
    EXPECT_EQ(filesIn(cache).size(), 1u);
}

TEST_F(StretchTest, AStretchedFileKeepsRateLevelAndLength) {
    AudioStretch stretcher(cache);
    const StretchedAudio result = stretcher.stretch(source, 2.0);
    const std::string bytes = testing::readFile(result.wavPath);
    // A 44-byte header, then 2 bytes for each of the 16000 samples that 8000 samples become at
    // factor 2.
    ASSERT_EQ(bytes.size(), 44u + 2 * 16000);
    std::uint32_t rate;
    // The sample rate sits at byte 24 in little-endian order, so this raw copy reads it correctly
    // on a little-endian host.
    std::memcpy(&rate, bytes.data() + 24, 4);
    EXPECT_EQ(rate, 16000u);
    EXPECT_EQ(result.durationMs, 1000);
    EXPECT_EQ(AudioStretch::durationMs(result.wavPath), 1000);
}

TEST_F(StretchTest, KeyCoversFactorTextAndEveryByte) {
    // Fixed digests catch a change to what is hashed, or how, that comparing keys with each other
    // would miss. Such a change would strand entries already on disk.
    EXPECT_EQ(AudioStretch::cacheKey("abc", 1.5),
              "4c711b7f7cb8d3a4e7d211330555a0bd599e6f1792b541f7ec554537e9116e7c");
    EXPECT_EQ(AudioStretch::cacheKey("", 2.0),
              "64ab92708f1612402a33eba19cef9c37d158eabf3dc49f925159a09f0e5d2b3c");
    EXPECT_EQ(AudioStretch::cacheKey("abc", 1.50001), AudioStretch::cacheKey("abc", 1.5));
    EXPECT_NE(AudioStretch::cacheKey("abd", 1.5), AudioStretch::cacheKey("abc", 1.5));
    // The fourth decimal of the factor counts, while the 1 in the fifth place of 1.50001 does not.
    EXPECT_NE(AudioStretch::cacheKey("abc", 1.5001), AudioStretch::cacheKey("abc", 1.5));
}

TEST_F(StretchTest, EmptyStretchOutputRaisesAndLeavesNoFile) {
    // Stands in for a stretch that yields nothing, which the real one does not do for this source.
    AudioStretch stretcher(cache,
                           [](const std::vector<float>&, double, float) { return std::vector<float>{}; });
    try {
        (void)stretcher.stretch(source, 1.5);
        ADD_FAILURE() << "no error";
    } catch (const AudioStretchError& error) {
        EXPECT_EQ(error.kind(), AudioStretchError::Case::emptyOutput);
        EXPECT_EQ(error.message(), "time-stretch produced no audio");
        // what() carries a category prefix that message() leaves out.
        EXPECT_STREQ(error.what(), "inferenceFailed: time-stretch produced no audio");
    }
    // The cache folder may exist by now, but neither an entry nor a temporary file may remain in
    // it.
    EXPECT_TRUE(filesIn(cache).empty());
}

TEST_F(StretchTest, AnEntryWhoseHeaderCannotBeReadIsAMiss) {
    CountingStretcher counting;
    AudioStretch stretcher(cache, counting.fn());
    const StretchedAudio first = stretcher.stretch(source, 1.5);
    for (const std::string& damaged :
         {std::string(), std::string("RIFF\x10"), testing::readFile(first.wavPath).substr(0, 1000)}) {
        testing::writeFile(first.wavPath, damaged);
        const StretchedAudio again = stretcher.stretch(source, 1.5);
        EXPECT_FALSE(again.cached);
        EXPECT_EQ(again.durationMs, 750);
        EXPECT_EQ(AudioStretch::durationMs(again.wavPath), 750);
    }
    // One first render plus one for each of the three damaged entries.
    EXPECT_EQ(counting.calls->load(), 4);
}

// The output's parent folder is missing, so the copy fails after the render has succeeded. The
// finished entry stays for later calls.
TEST_F(StretchTest, AFailedCopyToTheOutputIsAWriteFailureAndKeepsTheEntry) {
    AudioStretch stretcher(cache);
    try {
        (void)stretcher.stretch(source, 1.5, (folder / "no-folder" / "out.wav").string());
        ADD_FAILURE() << "no error";
    } catch (const AudioStretchError& error) {
        EXPECT_EQ(error.kind(), AudioStretchError::Case::writeFailed);
    }
    const auto files = filesIn(cache);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".wav");
    // Temporary renders have names that start with a dot, so this shows that the one file left is
    // the finished entry.
    EXPECT_NE(files[0].filename().string()[0], '.');
}

TEST_F(StretchTest, HostileSourcesAreRefusedWithoutHashing) {
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero has no end.
    // Either would hang a stretch that simply read its source, hence the time limit below.
    ASSERT_EQ(::mkfifo((folder / "fifo.wav").c_str(), 0600), 0);
    for (const std::string& path : {(folder / "fifo.wav").string(), std::string("/dev/zero")}) {
        // The body leaves through _exit with a code for each failure, so the helper has to run it
        // in a process of its own; otherwise the whole test run would end.
        EXPECT_TRUE(testing::returnsWithin(5, [&] {
            try {
                (void)AudioStretch(cache).stretch(path, 1.5);
                ::_exit(3);
            } catch (const AudioStretchError& error) {
                if (error.kind() != AudioStretchError::Case::sourceUnreadable) ::_exit(4);
            }
        })) << path;
    }
}

TEST_F(StretchTest, TheOutputNeverReplacesTheSource) {
    const std::string original = testing::readFile(source);
    fs::create_symlink(source, folder / "alias.wav");
    // The same file as its plain path, with a dot component, and through a symbolic link.
    // Comparing path text would catch only the first.
    for (const std::string& out :
         {source, (folder / "." / "source.wav").string(), (folder / "alias.wav").string()}) {
        for (int round = 0; round < 2; ++round) {  // a miss, then a cached entry
            try {
                (void)AudioStretch(cache).stretch(source, 1.5, out);
                ADD_FAILURE() << out << " accepted";
            } catch (const AudioStretchError& error) {
                EXPECT_EQ(error.kind(), AudioStretchError::Case::writeFailed) << out;
                // The error must name the output as the caller wrote it, not a resolved form.
                EXPECT_NE(error.message().find(out), std::string::npos) << error.message();
            }
            // Stretching without an output path makes sure the second round finds an entry, so the
            // refusal is tested on the cached path too.
            if (round == 0) (void)AudioStretch(cache).stretch(source, 1.5);
        }
    }
    EXPECT_EQ(testing::readFile(source), original);
}

TEST_F(StretchTest, OnlyARegularFileOfThisUserIsACacheHit) {
    AudioStretch stretcher(cache);
    const StretchedAudio first = stretcher.stretch(source, 1.5);
    const std::string rendered = testing::readFile(first.wavPath);
    // A planted link to a valid WAV elsewhere: not served, and the render replaces the link,
    // never writing through it.
    AudioPrep::writePcm16Wav(testing::sine(440, 2.0, 16000, 0.3f), 16000, folder / "planted.wav");
    const std::string planted = testing::readFile(folder / "planted.wav");
    fs::remove(first.wavPath);
    fs::create_symlink(folder / "planted.wav", first.wavPath);
    const StretchedAudio again = stretcher.stretch(source, 1.5);
    EXPECT_FALSE(again.cached);
    EXPECT_FALSE(fs::is_symlink(again.wavPath));
    // Equal bytes show that the render was repeated from the source, not taken from the two-second
    // planted tone.
    EXPECT_EQ(testing::readFile(again.wavPath), rendered);
    EXPECT_EQ(testing::readFile(folder / "planted.wav"), planted);

    // A folder where the entry goes is a failure, never a result pointing at the folder.
    fs::remove(first.wavPath);
    // The new render cannot be put in place over a folder, so the call has to fail.
    fs::create_directory(first.wavPath);
    try {
        const StretchedAudio result = stretcher.stretch(source, 1.5);
        ADD_FAILURE() << "served " << result.wavPath;
    } catch (const AudioStretchError& error) {
        EXPECT_EQ(error.kind(), AudioStretchError::Case::writeFailed);
    }
    // The one item left is the folder itself; a leftover temporary file would make two.
    EXPECT_TRUE(filesIn(cache).size() == 1u) << "no render left behind";
}

// A file is swept when its name has the leading dot and temporary ending, it is old enough, and it
// is a regular file. The table breaks the age and name conditions in turn, and the folder below
// breaks the last.
TEST_F(StretchTest, RendersOrphanedByAKillAreSweptOnceOld) {
    fs::create_directories(cache);
    struct Case {
        const char* name;
        bool old;
        bool swept;
    };
    const Case cases[] = {
        {".abc-1234.tmp.wav", true, true},    // a render killed before its rename
        {".entry.wav-1234.tmp", true, true},  // an atomic write killed likewise
        {".abc-5678.tmp.wav", false, false},  // may be another process's render in progress
        {"abc.wav", true, false},             // an entry
        {"notes.tmp", true, false},           // not one of our temporary names
    };
    // Two hours against the one-hour limit used below. The time comes from the file clock because
    // last_write_time takes its time points.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const Case& c : cases) {
        testing::writeFile(cache / c.name, "x");
        // Set after writing, since writing would reset the time.
        if (c.old) fs::last_write_time(cache / c.name, longAgo);
    }
    fs::create_directory(cache / ".folder.tmp");
    fs::last_write_time(cache / ".folder.tmp", longAgo);
    // The return value counts removed files: the first two rows.
    EXPECT_EQ(stretch_cache::sweepOrphanedRenders(cache, std::chrono::hours(1)), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(cache / c.name), !c.swept) << c.name;
    EXPECT_TRUE(fs::is_directory(cache / ".folder.tmp"));

    // The first stretch of a process into a cache folder sweeps it.
    const fs::path other = folder / "other-cache";
    fs::create_directories(other);
    testing::writeFile(other / ".old-1.tmp.wav", "x");
    fs::last_write_time(other / ".old-1.tmp.wav", longAgo);
    (void)AudioStretch(other).stretch(source, 1.5);
    EXPECT_FALSE(fs::exists(other / ".old-1.tmp.wav"));
}

TEST_F(StretchTest, ACacheFolderThatIsALinkIsRefused) {
    fs::create_directory(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", cache);
    // The refusal surfaces as a filesystem error, not an AudioStretchError, and nothing may be
    // written through the link.
    EXPECT_THROW((void)AudioStretch(cache).stretch(source, 1.5), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

TEST_F(StretchTest, DefaultCacheIsAPrivatePerUserFolder) {
    testing::ScopedEnv env("XDG_CACHE_HOME", (folder / "xdg").string());
    AudioStretch stretcher;
    EXPECT_EQ(stretcher.cacheDirectory(), folder / "xdg" / "tarvello" / "stretched-audio");
    (void)stretcher.stretch(source, 1.25);
    // Every folder made on the way is checked, not just the last: a parent created with wider
    // permissions would fail here.
    for (const fs::path& made : {folder / "xdg", folder / "xdg" / "tarvello", stretcher.cacheDirectory()}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    // The XDG rules count only absolute paths as valid, so a relative value falls back to .cache
    // under HOME.
    testing::ScopedEnv relative("XDG_CACHE_HOME", "relative/cache");
    testing::ScopedEnv home("HOME", (folder / "home").string());
    EXPECT_EQ(AudioStretch().cacheDirectory(), folder / "home" / ".cache" / "tarvello" / "stretched-audio");
}

TEST_F(StretchTest, TwoProcessesStretchingOneFileLeaveOneCompleteEntry) {
    // The pipe is a starting gate. Nothing is written to it, so read returns only at end of file,
    // once all copies of the write end are closed. A child must therefore close its inherited copy
    // before waiting, or it would wait forever.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            // Both start together once the parent closes its end.
            (void)!::read(gate[0], &go, 1);
            // Exit codes for the parent: 0 for the right length, 2 for a wrong one, 3 for an
            // exception. The catch and _exit keep the child from returning into the test runner
            // and running further tests.
            int status = 0;
            try {
                const StretchedAudio result = AudioStretch(cache).stretch(source, 1.5);
                status = result.durationMs == 750 ? 0 : 2;
            } catch (...) {
                status = 3;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // Waiting for both children comes before looking at the cache, so no render is still in
    // progress.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Both children render or reuse the same key, so one file must remain, without temporary
    // leftovers.
    const auto files = filesIn(cache);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), AudioStretch::cacheKey(testing::readFile(source), 1.5) + ".wav");
    EXPECT_EQ(AudioStretch::durationMs(files[0].string()), 750);
    // 8000 samples at factor 1.5 make 12000 samples of 2 bytes after the 44-byte header; a shorter
    // file would be an incomplete entry.
    EXPECT_EQ(fs::file_size(files[0]), 44u + 2 * 12000);
}

TEST(StretchDuration, ReadsRateAndSizeOfTheHeaderLayout) {
    TempFolder folder;
    AudioPrep::writePcm16Wav(std::vector<float>(16000, 0.0f), 16000, folder / "one-second.wav");
    EXPECT_EQ(AudioStretch::durationMs((folder / "one-second.wav").string()), 1000);
    // One byte short of the 44-byte header.
    testing::writeFile(folder / "short.wav", std::string(43, 'x'));
    EXPECT_EQ(AudioStretch::durationMs((folder / "short.wav").string()), std::nullopt);
    std::string zeroRate = AudioPrep::pcm16WavBytes({0.1f}, 16000);
    // Clears the sample rate at byte 24; a duration cannot be computed by dividing by zero, so the
    // result is empty.
    std::memset(zeroRate.data() + 24, 0, 4);
    testing::writeFile(folder / "zero-rate.wav", zeroRate);
    EXPECT_EQ(AudioStretch::durationMs((folder / "zero-rate.wav").string()), std::nullopt);
    EXPECT_EQ(AudioStretch::durationMs((folder / "missing.wav").string()), std::nullopt);
}

// The text is the shortest that reads back as the same double, which takes 17 digits for 0.1 +
// 0.2. Whole numbers keep a decimal, as in the range errors that report 1.0.
TEST(StretchFactorText, ShortestDecimalForms) {
    EXPECT_EQ(shortestDecimal(1.01), "1.01");
    EXPECT_EQ(shortestDecimal(4.0), "4.0");
    EXPECT_EQ(shortestDecimal(1.0), "1.0");
    EXPECT_EQ(shortestDecimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(shortestDecimal(-2.0), "-2.0");
}

}  // namespace
}  // namespace tarvello::engine
