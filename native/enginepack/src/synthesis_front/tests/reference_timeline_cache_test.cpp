/*
 * Checks that a reference timeline drops what belongs to a scored attempt, and that the timeline
 * cache returns exactly what was stored. Bad or linked files read as a miss, and a failed write is
 * reported as false instead of thrown.
 */
#include "synthesis_front/reference_timeline_cache.hpp"
#include "testsupport/test_support.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvello::engine::TargetAlignment {
namespace {

namespace fs = std::filesystem;

TEST(ReferenceTimelineCache, StoresLoadsAndRefusesBadFiles) {
    EXPECT_EQ(timelineCachePath("/tmp/x", "abc"), "/tmp/x/abc.timeline.json");

    const tarvello::testing::TempFolder scratch("tv-timeline");
    const fs::path folder = scratch / "new";
    ReviewTimeline analysis;
    analysis.durationMs = 900;
    ReviewTimelineWord word;
    word.word = "hello";
    word.startMs = 10;
    word.endMs = 500;
    word.expectedIpa = "həloʊ";
    word.actualIpa = "hɛloʊ";
    // The score, label, heard sounds and scoreable flag are set here so that the checks below can
    // see them removed or reset.
    word.score0to100 = 71;
    word.scoreable = false;
    word.label = PronunciationLabel{};
    analysis.words.push_back(word);
    ReviewTimelinePhoneme phoneme;
    phoneme.word = "hello";
    phoneme.ipa = "h";
    phoneme.endMs = 80;
    phoneme.score0to100 = 50;
    analysis.phonemes.push_back(phoneme);

    const ReviewTimeline reference = referenceTimeline(analysis);
    ASSERT_EQ(reference.words.size(), 1u);
    EXPECT_EQ(reference.words[0].expectedIpa, "həloʊ");
    EXPECT_FALSE(reference.words[0].actualIpa || reference.words[0].score0to100 || reference.words[0].label);
    // The input said false, so the flag is reset and not copied.
    EXPECT_EQ(reference.words[0].scoreable, true);
    EXPECT_FALSE(reference.phonemes[0].score0to100.has_value());
    EXPECT_EQ(reference.durationMs, 900);

    // The folder does not exist yet: loading treats that as a miss, and the store below creates
    // it.
    EXPECT_FALSE(loadCachedTimeline(folder.string(), "k").has_value());
    EXPECT_TRUE(storeCachedTimeline(reference, folder.string(), "k"));
    EXPECT_EQ(loadCachedTimeline(folder.string(), "k"), reference);

    // One file is valid JSON without the needed keys, the other is no JSON at all.
    for (const char* bad : {"{}", "not json"}) {
        std::ofstream(timelineCachePath(folder.string(), "bad")) << bad;
        EXPECT_FALSE(loadCachedTimeline(folder.string(), "bad").has_value()) << bad;
    }
    fs::create_symlink(timelineCachePath(folder.string(), "k"), timelineCachePath(folder.string(), "link"));
    EXPECT_FALSE(loadCachedTimeline(folder.string(), "link").has_value());
    // Folders cannot be created under /proc, which makes the write fail even for root.
    EXPECT_FALSE(storeCachedTimeline(reference, "/proc/no-such-folder", "k"));
}

}  // namespace
}  // namespace tarvello::engine::TargetAlignment
