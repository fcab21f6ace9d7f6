// Exporting every take of a large library: time per archive and the process's peak
// resident memory, which must stay flat however many takes and how much audio there are.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "services/export/take_export.hpp"

using namespace tarvello::app;

namespace {

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ExportAllTakes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    QTemporaryDir dir;
    // Every take has its own 10 s recording (320 kB of 16 kHz mono PCM) and an analysis.
    QByteArray wav(320'044, '\0');
    for (qsizetype i = 44; i < wav.size(); ++i) wav[i] = static_cast<char>((i * 37) % 251);
    std::string transcript = R"({"transcript":"le petit chat dort","words":[)";
    for (int w = 0; w < 40; ++w)
        transcript +=
            (w ? "," : "") +
            std::string(R"({"text":"mot","accent_markers":[{"expected_ipa":"mo","actual_ipa":"mu"}]})");
    transcript += "]}";
    for (std::size_t i = 0; i < count; ++i) {
        QFile f(dir.filePath(QStringLiteral("take_%1.wav").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(wav);
    }
    const auto page = [&](std::size_t offset, std::size_t limit) {
        std::vector<Capture> out;
        for (std::size_t i = offset; i < count && i < offset + limit; ++i) {
            Capture c;
            c.title = "Take number " + std::to_string(i);
            c.startedAt =
                QDateTime::fromSecsSinceEpoch(1'770'000'000 + static_cast<qint64>(i) * 600, Qt::UTC);
            c.durationS = 10;
            c.score = static_cast<std::int64_t>(i % 101);
            c.audioPath = dir.filePath(QStringLiteral("take_%1.wav").arg(i)).toStdString();
            c.transcriptJson = transcript;
            out.push_back(std::move(c));
        }
        return out;
    };
    const long before = peakRssKb();
    for (auto _ : state) TakeExport::exportAllTakes(dir.filePath("all.zip"), page);
    state.counters["peak_rss_MB"] = static_cast<double>(peakRssKb()) / 1024.0;
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024.0;
    state.counters["archive_MB"] =
        static_cast<double>(QFile(dir.filePath("all.zip")).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportAllTakes)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
