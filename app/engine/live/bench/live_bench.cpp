/*
 * Measures three steps of a live take: cutting frames into chunks, settling and publishing one
 * answer into a session, and stitching a hundred answers in a row. The input is synthesised here,
 * from tone bursts to hand-built responses, so no speech engine takes part in the timings. The
 * settling benchmark pumps the Qt event loop, which is why main creates the application before
 * running anything.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtEndian>
#include <cmath>

#include "engine/client/async.hpp"
#include "engine/live/chunker.hpp"
#include "engine/live/stitching.hpp"
#include "engine/live/stream_session.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

// Ten seconds of frames: bursts of a 200 Hz tone between pauses, as speech with breaths.
std::vector<QByteArray> tenSecondsOfFrames() {
    std::vector<QByteArray> frames;
    for (int f = 0; f < 10'000 / kLiveFrameMs; ++f) {
        QByteArray frame(kLiveFrameBytes, '\0');
        // Frames go in blocks of 50, two voiced and one silent: 0 to 99 carry the tone, 100 to 149
        // stay zero, and 150 starts the next burst. The sample loop tests `voiced`, so a silent
        // frame skips it entirely.
        const bool voiced = (f / 50) % 3 != 2;
        for (int i = 0; voiced && i < kLiveFrameSamples; ++i) {
            // Time is counted from the start of the take and not of the frame, so the sine runs on
            // across frame borders without jumps.
            const double t = static_cast<double>(f * kLiveFrameSamples + i) / kLiveSampleRate;
            qToLittleEndian<qint16>(static_cast<qint16>(3000 * std::sin(2 * M_PI * 200 * t)),
                                    frame.data() + 2 * i);
        }
        frames.push_back(frame);
    }
    return frames;
}

// Audio seconds chunked per second of CPU: the real-time factor.
void BM_ChunkerTenSeconds(benchmark::State& state) {
    const std::vector<QByteArray> frames = tenSecondsOfFrames();
    int chunks = 0;
    for (auto _ : state) {
        // A chunker carries buffered frames and an overlap tail from call to call, so each pass
        // needs a new one. The limits are in milliseconds: hard cap 2400, maximum 3600, minimum
        // 1800, overlap 300.
        StreamingChunker chunker(2400, 3600, 1800, 300);
        for (const QByteArray& frame : frames) chunks += chunker.feedResult(frame).chunk ? 1 : 0;
        // Flushing cuts what is left after the last full chunk, so the tail of the take is part of
        // the measured work.
        chunks += chunker.flushResult().chunk ? 1 : 0;
    }
    benchmark::DoNotOptimize(chunks);
    // Each iteration handles 10 s of audio, and kIsRate divides the total by the elapsed time:
    // 5000 iterations in 0.5 s would show as 100000.
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChunkerTenSeconds)->Unit(benchmark::kMicrosecond);

// A take of `minutes` as the session holds it: about 150 words a minute with timeline
// words and four phonemes each.
StitchedResult takeOf(double minutes) {
    StitchedResult take;
    // 150 words a minute at one word per 400 ms fill the take exactly: 2.5 minutes give 375 words
    // and 150000 ms.
    const int words = static_cast<int>(150 * minutes);
    take.totalDurationMs = static_cast<int>(minutes * 60'000);
    ReviewTimeline timeline;
    timeline.source = "engine_forced_alignment";
    timeline.durationMs = take.totalDurationMs;
    for (int w = 0; w < words; ++w) {
        const int start = w * 400;
        take.words << QStringLiteral("word%1").arg(w);
        timeline.words.append(
            {w, take.words.last(), start, start + 350, "wɜːd", QString("wɜːd"), 80 + w % 20, true, {}, {}});
        // Four phonemes of 80 ms take up 320 ms and so stay inside their 350 ms word.
        for (int p = 0; p < 4; ++p)
            timeline.phonemes.append(
                {w, take.words.last(), "ɜː", start + p * 80, start + p * 80 + 80, 70, true, {}, {}});
    }
    take.reviewTimeline = timeline;
    return take;
}

StreamResponse chunkAnswer(const QString& id) {
    StreamResponse response;
    response.chunkId = id;
    AnalyzeResponse result;
    result.transcript.text = "one two three four five";
    nlohmann::json timeline = {
        {"source", "engine_forced_alignment"}, {"duration_ms", 1800}, {"words", nlohmann::json::array()}};
    for (int w = 0; w < 5; ++w)
        timeline["words"].push_back({{"word_index", w},
                                     {"word", "w"},
                                     {"start_ms", w * 300},
                                     {"end_ms", w * 300 + 250},
                                     {"expected_ipa", "w"},
                                     {"score", 75}});
    result.reviewTimeline = timeline;
    result.phonemeDebug = nlohmann::json{{"live_input_frames", 90}, {"live_timing_ms", {{"total", 40}}}};
    response.result = result;
    return response;
}

// One chunk answer settled, stitched and published into a take of state.range(0) seconds.
void BM_SettleAndPublishIntoTake(benchmark::State& state) {
    // The argument is in seconds and takeOf wants minutes, hence the division.
    const StitchedResult seed = takeOf(static_cast<double>(state.range(0)) / 60.0);
    const QByteArray speech = [] {
        QByteArray f(kLiveFrameBytes, '\0');
        for (int i = 0; i < kLiveFrameSamples; ++i) qToLittleEndian<qint16>(2000, f.data() + 2 * i);
        return f;
    }();
    FakeClock clock;
    CaptureLog log([] { return std::int64_t{0}; });
    for (auto _ : state) {
        // Building the session and feeding it are left out of the timing. The timed part runs from
        // the reply to the end of the loop body, which includes destroying the session.
        state.PauseTiming();
        // Filled by the sidecar callback when the session sends its chunk, so the benchmark
        // decides when the answer arrives.
        std::optional<Completer<StreamResponse>> reply;
        QString id;
        StreamSessionConfig config;
        config.sidecar = [&](const StreamRequest& request) {
            id = request.chunkId;
            reply.emplace();
            return reply->future();
        };
        // With all three limits equal, the chunk is cut at a fixed length whether or not a pause
        // occurs, and without overlap.
        config.chunker = std::make_shared<StreamingChunker>(1800, 1800, 1800, 0);
        config.languageCode = "en-US";
        config.seedStitched = seed;
        config.residentMemory = [] { return std::int64_t{0}; };
        StreamSession session(std::move(config), clock, log);
        int published = 0;
        Subscription counting = session.results().listen([&](const StitchedResult&) { ++published; });
        // These frames have to reach the 1800 ms cut, because the request it causes sets `id` and
        // `reply`, and both are used right after.
        for (int i = 0; i < 60; ++i) session.feedFrame(speech);
        const StreamResponse answer = chunkAnswer(id);
        state.ResumeTiming();
        // The loop below pumps events until the listener has counted a publication, so the time
        // covers the whole way from the answer to the session's readers. It would not end if
        // nothing were published.
        reply->complete(answer);
        while (published == 0) QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SettleAndPublishIntoTake)->Arg(60)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// 100 chunk answers of 3 s each (a 5-minute take) stitched one after another from an empty
// take: 8 timed words with 4 scored phones each, RMS and F0 contours at 10 ms, 300 ms overlap.
std::vector<StreamResponse> fiveMinutesOfChunks(const QString& expectedIpa) {
    std::vector<StreamResponse> chunks;
    for (int c = 0; c < 100; ++c) {
        AnalyzeResponse a;
        // Later chunks start 300 ms before their 3 s slot, where the overlap lies: 0, 2700, 5700
        // and so on. The maximum keeps the first one from starting at -300.
        const int offset = std::max(0, c * 3000 - 300);
        QStringList words;
        nlohmann::json timelineWords = nlohmann::json::array();
        nlohmann::json gop = nlohmann::json::array();
        for (int w = 0; w < 8; ++w) {
            words << QStringLiteral("w%1x%2").arg(c).arg(w);
            const int start = offset + w * 400;
            timelineWords.push_back({{"word_index", w},
                                     {"word", words.last().toStdString()},
                                     {"start_ms", start},
                                     {"end_ms", start + 350},
                                     {"score_0_100", 80}});
            nlohmann::json phones = nlohmann::json::array();
            for (int p = 0; p < 4; ++p)
                phones.push_back({{"ipa", "a"},
                                  {"frame_start", w * 40 + p * 8},
                                  {"frame_end", w * 40 + p * 8 + 8},
                                  {"score_0_100", 75}});
            gop.push_back({{"word_index", w}, {"phonemes", phones}});
            // One entry per word keeps both IPA lists as long as the word list.
            a.transcript.expectedWordIpas << expectedIpa;
            a.transcript.actualWordIpas << "wɜːd";
        }
        a.transcript.text = words.join(' ');
        a.reviewTimeline = nlohmann::json{{"source", "engine_forced_alignment"},
                                          {"duration_ms", 3300},
                                          {"audio_offset_ms", offset},
                                          {"words", timelineWords},
                                          {"phonemes", nlohmann::json::array()}};
        a.gopScores = gop;
        a.phonemeFrameRateHz = 50.0;
        // 330 values at a 10 ms hop span 3300 ms: 3 s of new audio and the 300 ms overlap.
        a.rmsContour = QList<double>(330, 0.2);
        a.rmsHopMs = 10;
        a.f0Contour = QList<double>(330, 180.0);
        a.f0HopMs = 10;
        a.utteranceGop = nlohmann::json{{"utterance_score_0_100", 78}};
        StreamResponse r;
        r.chunkId = QString::number(c);
        r.result = std::move(a);
        chunks.push_back(std::move(r));
    }
    return chunks;
}

// Argument 0: one-vowel words; 1: words of two vowels, each of which the stress check judges.
void BM_StitchFiveMinuteTake(benchmark::State& state) {
    const std::vector<StreamResponse> chunks =
        fiveMinutesOfChunks(state.range(0) == 0 ? QStringLiteral("wɜːd") : QStringLiteral("h ə ˈl oʊ"));
    for (auto _ : state) {
        // One iteration stitches all 100 chunks, so the reported time is for a whole take. The
        // growing result is moved into each call, which avoids copying it at every step.
        StitchedResult take = emptyStitchedResult();
        for (const StreamResponse& chunk : chunks)
            take = stitchChunk(std::move(take), chunk, 3000, "en-US", false);
        benchmark::DoNotOptimize(take);
    }
}
BENCHMARK(BM_StitchFiveMinuteTake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvello::app

int main(int argc, char** argv) {
    // Must outlive the benchmark runs, since settling an answer depends on processEvents.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
