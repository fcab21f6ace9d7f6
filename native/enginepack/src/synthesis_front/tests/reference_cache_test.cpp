/*
 * Pins down the text that cache keys are made from and the conditions under which a file in the
 * cache folder counts as a hit. The key tests compare whole joined strings, so a moved or
 * reformatted field shows up at once; the file tests work in a scratch folder.
 */
#include "synthesis_front/reference_cache.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/wav_writer.hpp"
#include "testsupport/test_support.hpp"

namespace tarvello::engine::ReferenceCache {
namespace {

namespace fs = std::filesystem;

TEST(ReferenceCache, KeyTextAndDigest) {
    KeyParts parts{"Hello", {"en-US", std::nullopt, "p"}, "apple.avspeech"};
    // Unset fields still leave their bars, so a value cannot slide into its neighbour's place and
    // yield the same text.
    EXPECT_EQ(joinedKeyText(parts), "0.9|Hello|en-US||p|apple.avspeech|||||||||||0.850|0.912");
    EXPECT_EQ(cacheKey(parts).size(), 64u);

    KeyParts paced = parts;
    paced.rate = 0.6f;
    paced.paceScale = 1.0f;
    // The rate of 0.6 is absent: its slot stays empty and the pace fills the next one, with three
    // decimals.
    EXPECT_EQ(joinedKeyText(paced), "0.9|Hello|en-US||p|apple.avspeech||||1.000|||||||0.850|0.912");
    KeyParts otherRate = paced;
    otherRate.rate = 0.4f;
    EXPECT_EQ(cacheKey(paced), cacheKey(otherRate));  // the pace wins over the rate

    KeyParts rated = parts;
    rated.rate = 0.6f;
    rated.authoredPhonemes = "  h@loU \n";
    // The outer spaces and the newline of the phonemes are trimmed before joining.
    EXPECT_EQ(joinedKeyText(rated), "0.9|Hello|en-US||p|apple.avspeech|||0.600||h@loU||||||0.850|0.912");
    EXPECT_NE(cacheKey(rated), cacheKey(parts));
}

TEST(ReferenceCache, OnlyOurOwnCompleteRegularFilesAreHits) {
    const tarvello::testing::TempFolder scratch("tv-ref-cache");
    const fs::path folder = scratch / "a" / "b";
    preparePrivateFolder(folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const fs::path entry = folder / "k.wav";
    AudioPrep::writePcm16Wav(std::vector<float>(1600, 0.1f), 16000, entry);
    EXPECT_TRUE(isTrustedEntry(entry));
    EXPECT_EQ(durationMsForWav16k(entry), 100);

    const fs::path link = folder / "link.wav";
    // The link points at a good entry, so it is refused for being a link, not for its content.
    fs::create_symlink(entry, link);
    EXPECT_FALSE(isTrustedEntry(link));

    const fs::path truncated = folder / "half.wav";
    // The temporary stream closes at the end of the statement, so all 60 bytes are on disk before
    // the check.
    std::ofstream(truncated, std::ios::binary) << std::string(60, 'x');
    EXPECT_FALSE(isTrustedEntry(truncated));
    EXPECT_FALSE(isTrustedEntry(folder / "missing.wav"));
    EXPECT_FALSE(durationMsForWav16k(folder / "missing.wav").has_value());

    const fs::path linkedFolder = folder.parent_path() / "linked";
    fs::create_directory_symlink(folder, linkedFolder);
    EXPECT_THROW(preparePrivateFolder(linkedFolder), fs::filesystem_error);
}

}  // namespace
}  // namespace tarvello::engine::ReferenceCache
