// The live evidence cache: storing, merging and trimming phoneme evidence.
#include <gtest/gtest.h>

#include "service/live_evidence_cache.hpp"

namespace tarvello::engine {
namespace {

const std::vector<std::string> vocab{"<b>", "a", "b", "|", "c"};
const std::vector<std::string> words{"ˈa b", "c a", "b c"};

PhonemeRecognizeResponse evidence(std::int64_t frames, double rate = 50, std::int32_t id = 1) {
    PhonemeRecognizeResponse r;
    r.logits = LogitsBuffer(frames, 5,
                            std::vector<float>(static_cast<std::size_t>(frames * 5), static_cast<float>(id)));
    r.predictedIds.assign(static_cast<std::size_t>(frames), id);
    r.frameRate = rate;
    r.ipa = "own";
    return r;
}

struct Chunk {
    PhonemeRecognizeResponse response = evidence(120);
    LiveContext context{"s1", 0};
    std::string signature = "en|1|80.0|0";
    std::int64_t offset = 0, duration = 2400, start = 0;
    std::vector<std::string> expected = words;
    bool final = false;
};

const Chunk& firstChunk() {
    static const Chunk first;
    return first;
}

LiveEvidenceCache::Result feed(LiveEvidenceCache& cache, const Chunk& c) {
    return cache.reconcile(c.response, c.context, c.signature, c.offset, c.duration, c.start, c.expected,
                           vocab, 0, c.final);
}

TEST(LiveEvidenceCache, FirstChunkIsStoredAndReturnedAsItIs) {
    LiveEvidenceCache cache;
    auto r = feed(cache, firstChunk());
    EXPECT_EQ(r.reusedFrames, 0);
    EXPECT_EQ(r.storedFrames, 120);
    EXPECT_EQ(r.response.ipa, "own");
    ASSERT_TRUE(cache.previous());
}

TEST(LiveEvidenceCache, InvalidChunksAreReturnedUnchangedAndEmptyTheCache) {
    Chunk tooLong, tooManyFrames, noSession, badVocab, badRate;
    tooLong.duration = 3601;
    tooManyFrames.response = evidence(257);
    noSession.context.session = "";
    badVocab.response.logits = LogitsBuffer(120, 4, std::vector<float>(480));
    badRate.response.frameRate = 0;
    for (const Chunk& c : std::vector<Chunk>{tooLong, tooManyFrames, noSession, badVocab, badRate}) {
        LiveEvidenceCache cache;
        feed(cache, firstChunk());
        auto r = feed(cache, c);
        EXPECT_EQ(r.reusedFrames, 0);
        EXPECT_EQ(r.storedFrames, 0);
        EXPECT_FALSE(cache.previous());
    }
}

TEST(LiveEvidenceCache, MergesTheOverlappingPreviousFrames) {
    struct Row {
        std::int64_t offset;
        std::int64_t reused;
    } rows[] = {{2100, 105}, {2099, 0}, {2400, 120}};  // overlap 300 ms, 301 ms, 0 ms
    for (const auto& row : rows) {
        LiveEvidenceCache cache;
        feed(cache, firstChunk());
        Chunk next;
        next.response = evidence(100, 50, 2);
        next.offset = row.offset;
        next.duration = 2000;
        auto r = feed(cache, next);
        EXPECT_EQ(r.reusedFrames, row.reused) << row.offset;
        if (row.reused == 0) continue;
        EXPECT_EQ(r.offset, 0);
        EXPECT_EQ(r.duration, 2000 + row.offset);
        EXPECT_EQ(r.response.logits.frameCount(), row.reused + 100);
        EXPECT_EQ(r.response.predictedIds.front(), 1);
        EXPECT_EQ(r.response.predictedIds.back(), 2);
        EXPECT_EQ(r.response.logits.values()[static_cast<std::size_t>(row.reused * 5)], 2.0f);
        EXPECT_EQ(r.response.ipa, "a b");
        EXPECT_DOUBLE_EQ(r.response.frameRate, (row.reused + 100) * 1000.0 / (2000 + row.offset));
        EXPECT_EQ(r.storedFrames, 100);  // the chunk's own evidence, not the merge
    }
}

TEST(LiveEvidenceCache, ReuseNeedsTheSameSettingsAndWords) {
    Chunk base;
    base.offset = 2100;
    Chunk stressOnly = base, otherWord = base, otherSession = base, otherSignature = base, rateClose = base,
          rateFar = base, finalChunk = base;
    stressOnly.expected = {"a b", "ˌc a", "b c"};
    otherWord.expected = {"a b", "c c", "b c"};
    otherSession.context.session = "s2";
    otherSignature.signature = "en|2|80.0|0";
    rateClose.response = evidence(120, 52.0);
    rateFar.response = evidence(120, 52.5);
    finalChunk.final = true;
    struct Row {
        const char* name;
        Chunk chunk;
        bool reused;
    } rows[] = {{"stress marks only", stressOnly, true},  {"another word", otherWord, false},
                {"another session", otherSession, false}, {"another signature", otherSignature, false},
                {"rate 2.0 apart", rateClose, true},      {"rate 2.5 apart", rateFar, false},
                {"final still reuses", finalChunk, true}};
    for (const auto& row : rows) {
        LiveEvidenceCache cache;
        feed(cache, firstChunk());
        EXPECT_EQ(feed(cache, row.chunk).reusedFrames > 0, row.reused) << row.name;
    }
    LiveEvidenceCache cache;
    feed(cache, firstChunk());
    feed(cache, finalChunk);
    EXPECT_FALSE(cache.previous());
}

TEST(LiveEvidenceCache, RetainTailKeepsTheLastQualifyingWord) {
    // Cached evidence: 0..2400 ms, 120 frames.
    struct Row {
        std::vector<LiveEvidenceCache::Boundary> boundaries;
        std::int64_t kept;
        std::int64_t offset;
    } rows[] = {
        {{{1, 900}, {2, 1500}}, 45, 1500},   // second-to-last 1500 ms before the end: the last word
        {{{1, 1300}, {2, 1800}}, 55, 1300},  // second-to-last 1100 ms before the end: the longer tail
        {{{1, 100}, {2, 1000}}, 0, 0},       // both more than 1200 ms before the end
        {{}, 0, 0},
    };
    for (const auto& row : rows) {
        LiveEvidenceCache cache;
        feed(cache, firstChunk());
        EXPECT_EQ(cache.retainTail(row.boundaries, 0), row.kept);
        ASSERT_EQ(cache.previous().has_value(), row.kept > 0);
        if (row.kept == 0) continue;
        EXPECT_EQ(cache.previous()->offset, row.offset);
        EXPECT_EQ(cache.previous()->duration, 2400 - row.offset);
        EXPECT_EQ(cache.previous()->response.logits.frameCount(), row.kept);
    }
}

TEST(LiveEvidenceCache, DecodeCollapsesOnlyAdjacentRepeatsAndDropsMarkers) {
    const std::vector<std::string> v{"<b>", "x", "y", "z", "q", "|", "<s>", "</s>", "<unk>", "<pad>"};
    EXPECT_EQ(LiveEvidenceCache::decode({3, 3, 0, 3, 5}, v, 0), "z z");
    EXPECT_EQ(LiveEvidenceCache::decode({1, 1, 2, -1, 19, 2}, v, 0), "x y y");
    EXPECT_EQ(LiveEvidenceCache::decode({}, v, 0), "");
    // The vocabulary's markers are no sounds, and part repeats as a blank does.
    EXPECT_EQ(LiveEvidenceCache::decode({6, 1, 7, 1, 8, 2, 9}, v, 0), "x x y");
}

TEST(LiveContextJson, BothKeysAreRequired) {
    EXPECT_EQ(liveContextFromJson(nlohmann::json::parse(R"({"session":"a","window_start":3})")),
              (LiveContext{"a", 3}));
    EXPECT_ANY_THROW(liveContextFromJson(nlohmann::json::parse(R"({"session":"a"})")));
    EXPECT_ANY_THROW(liveContextFromJson(nlohmann::json::parse(R"({"window_start":1})")));
}

}  // namespace
}  // namespace tarvello::engine
