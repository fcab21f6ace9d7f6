#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <vector>

#include "reference_fakes.hpp"
#include "services/reference_audio/example_render_cache.hpp"
#include "util/core/then_on.hpp"

using namespace tarvello::app;
using namespace tarvello::app::testing_support;
using json = nlohmann::ordered_json;

namespace {

class ExampleRenderCacheTest : public testing::Test {
  protected:
    QString path() const { return dir.filePath("support/example_render_cache.json"); }
    void writeFile(const std::string& text) {
        QDir().mkpath(dir.filePath("support"));
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(text));
    }
    json readFile() const {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) return json("<no file>");
        return json::parse(f.readAll().toStdString());
    }
    static std::shared_ptr<const SynthesizeResponse> response(const QString& wav, int ms = 900) {
        return std::make_shared<const SynthesizeResponse>(audio(wav, ms));
    }
    QTemporaryDir dir;
};

TEST_F(ExampleRenderCacheTest, LoadsOnlyItsOwnVersionAndWellFormedEntries) {
    writeFile(R"({"version": 6.0, "entries": {
        "a": {"wav_path": "/c/a.wav", "duration_ms": 700, "persona_id": "male-2", "tts_route_id": "r1",
              "review_timeline": {"source": "tts_estimate", "duration_ms": 700,
                                  "words": [{"word_index": 0, "word": "hi", "start_ms": 0, "end_ms": 300}]}},
        "list": [1, 2],
        "empty": {"wav_path": "", "duration_ms": 5},
        "missing": {"duration_ms": 5},
        "b": {"wav_path": "/c/b.wav", "duration_ms": 200}}})");
    ExampleRenderCache cache(path());
    EXPECT_FALSE(cache.isLoaded());
    QFuture<void> load = cache.ensureLoaded();
    ASSERT_TRUE(settle(load));
    EXPECT_TRUE(cache.isLoaded());
    const auto a = cache.lookup("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->personaId, "male-2");
    ASSERT_TRUE(a->reviewTimeline);
    EXPECT_EQ(a->reviewTimeline->words.size(), 1);
    EXPECT_TRUE(cache.lookup("b"));
    for (const char* gone : {"list", "empty", "missing"}) EXPECT_FALSE(cache.lookup(gone)) << gone;

    // After a write and a reload the entry keeps what the file stores, not the route id.
    cache.put("c", response("/c/c.wav"));
    ASSERT_TRUE(settle(cache.writesIdle()));
    ExampleRenderCache reloaded(path());
    ASSERT_TRUE(settle(reloaded.ensureLoaded()));
    EXPECT_EQ(reloaded.lookup("a")->reviewTimeline, a->reviewTimeline);
    EXPECT_EQ(reloaded.lookup("a")->personaId, "male-2");
    EXPECT_FALSE(reloaded.lookup("a")->ttsRouteId);
    EXPECT_EQ(readFile()["entries"].size(), 3u);

    for (const char* other :
         {R"({"version": 5, "entries": {"a": {"wav_path": "/c/a.wav", "duration_ms": 1}}})", R"([6])",
          "{broken"}) {
        writeFile(other);
        ExampleRenderCache old(path());
        ASSERT_TRUE(settle(old.ensureLoaded()));
        EXPECT_TRUE(old.isLoaded());
        EXPECT_FALSE(old.lookup("a")) << other;
        old.put("new", response("/c/new.wav"));
        ASSERT_TRUE(settle(old.writesIdle()));
        EXPECT_EQ(readFile(), json::parse(R"({"version": 6, "entries": {"new": {"wav_path": "/c/new.wav",
                                                                                "duration_ms": 900}}})"));
    }
}

// Two panels opened while the file is still being read each continue their own wait; a
// future continued twice answers only the later continuation.
TEST_F(ExampleRenderCacheTest, EveryWaiterOnALoadUnderWayIsAnswered) {
    writeFile(R"({"version": 6, "entries": {"a": {"wav_path": "/c/a.wav", "duration_ms": 700}}})");
    ExampleRenderCache cache(path());
    QObject owner;
    std::vector<int> answered;
    std::vector<QFuture<void>> waits;
    for (int waiter = 0; waiter < 3; ++waiter)
        waits.push_back(thenOn(cache.ensureLoaded(), &owner, [&answered, &cache, waiter] {
            if (cache.lookup("a")) answered.push_back(waiter);
        }));
    ASSERT_FALSE(cache.isLoaded());  // the waits met while the read was under way
    for (const auto& wait : waits) ASSERT_TRUE(settle(wait));
    EXPECT_EQ(answered, (std::vector<int>{0, 1, 2}));
    // A waiter that comes after the load is answered too.
    bool late = false;
    ASSERT_TRUE(settle(thenOn(cache.ensureLoaded(), &owner, [&late] { late = true; })));
    EXPECT_TRUE(late);
}

TEST_F(ExampleRenderCacheTest, WritesOncePerChangeInOrderAndWhole) {
    ExampleRenderCache cache(path());
    ASSERT_TRUE(settle(cache.ensureLoaded()));  // no file yet: empty and loaded
    const auto first = response("/c/1.wav");
    cache.put("", first);
    cache.put("zero", response("/c/0.wav", 0));
    cache.put("nowav", response("", 100));
    EXPECT_EQ(cache.scheduledWrites(), 0);
    cache.put("k1", first);
    cache.put("k1", first);  // the very same object
    EXPECT_EQ(cache.scheduledWrites(), 1);
    cache.put("k1", response("/c/1.wav"));  // equal, but another object
    EXPECT_EQ(cache.scheduledWrites(), 2);
    cache.evict("unknown");
    EXPECT_EQ(cache.scheduledWrites(), 2);

    // A burst: every write runs in turn and the last holds every entry in insertion order.
    for (int i = 2; i <= 40; ++i)
        cache.put(QStringLiteral("k%1").arg(i), response(QStringLiteral("/c/%1.wav").arg(i)));
    cache.evict("k2");
    ASSERT_TRUE(settle(cache.writesIdle()));
    const json written = readFile();
    EXPECT_EQ(written["version"], 6);
    std::vector<std::string> keys;
    for (auto it = written["entries"].begin(); it != written["entries"].end(); ++it) keys.push_back(it.key());
    ASSERT_EQ(keys.size(), 39u);
    EXPECT_EQ(keys.front(), "k1");
    EXPECT_EQ(keys[1], "k3");
    EXPECT_EQ(keys.back(), "k40");
    EXPECT_EQ(written["entries"].dump().find("\"k2\""), std::string::npos);
    EXPECT_FALSE(QFile::exists(path() + ".tmp"));

    // A folder in the way of the file: writes fail quietly and the map stays.
    ExampleRenderCache blocked(dir.filePath("blocked"));
    QDir().mkpath(dir.filePath("blocked"));
    blocked.put("a", first);
    ASSERT_TRUE(settle(blocked.writesIdle()));
    EXPECT_TRUE(blocked.lookup("a"));
}

TEST(ExampleRenderCacheKey, JoinsTextLocaleVoiceAndVersion) {
    EXPECT_EQ(ExampleRenderCache::buildKey("7", "en-US", "hi", "v"), "hi|en-US|v|7");
    EXPECT_EQ(ExampleRenderCache::buildKey("", "en-US", "hi", "v"), "hi|en-US|v|");
}

}  // namespace
