// A 200 MB artefact from a local HTTP server: the download service against curl on the
// same file, and the same download with and without a digest to check (the digest is
// computed while the bytes arrive, so checking it should cost next to nothing).

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "services/models/artifact_download.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

using namespace tarvello::app;
using tarvello::testsupport::HttpRoute;
using tarvello::testsupport::ThreadedLocalHttpServer;

constexpr qint64 kSize = 200LL * 1024 * 1024;

struct Fixture {
    QTemporaryDir tmp;
    ThreadedLocalHttpServer server;
    QString bodyPath;
    QString digest;

    Fixture() {
        bodyPath = tmp.filePath("body.bin");
        QFile f(bodyPath);
        (void)f.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < kSize / block.size(); ++i) {
            for (int j = 0; j < block.size(); j += 4096) block[j] = static_cast<char>(i + j);
            f.write(block);
            hash.addData(block);
        }
        digest = QString::fromLatin1(hash.result().toHex());
        f.close();
        ::sync();  // the body's write-back must not land inside the first measurement
        HttpRoute route;
        route.bodyFile = bodyPath;
        route.chunkBytes = 256 * 1024;
        server.server().setRoute("/o/r/resolve/v1/model.bin", route);
    }

    static Fixture& get() {
        static Fixture f;
        return f;
    }
};

void downloadOnce(benchmark::State& state, bool withDigest) {
    Fixture& fx = Fixture::get();
    HttpArtifactDownloadClient client;
    client.hubOrigin = fx.server.server().url("");
    ArtifactModelDownloadService service(client);
    RuntimeModelArtifact a;
    a.id = "bench";
    a.hfRepo = "o/r";
    a.hfRevision = "v1";
    a.files = {{"model.bin", kSize, withDigest ? fx.digest : QString()}};
    const QString dir = fx.tmp.filePath("installed");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(dir).removeRecursively();
        state.ResumeTiming();
        auto f = service.download(a, dir);
        while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        try {
            f.waitForFinished();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    if (QFileInfo(dir + "/model.bin").size() != kSize) state.SkipWithError("the artefact was not installed");
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_ServiceDownloadWithDigest(benchmark::State& state) {
    downloadOnce(state, true);
}
void BM_ServiceDownloadSizeOnly(benchmark::State& state) {
    downloadOnce(state, false);
}

void BM_Curl(benchmark::State& state) {
    Fixture& fx = Fixture::get();
    const QString out = fx.tmp.filePath("curl.bin");
    for (auto _ : state) {
        QProcess curl;
        curl.start("curl", {"-s", "-o", out, fx.server.server().url("/o/r/resolve/v1/model.bin")});
        curl.waitForFinished(-1);
        if (curl.exitCode() != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// A second pass over the file, for comparison: what checking the digest afterwards would add.
void BM_Sha256SecondPass(benchmark::State& state) {
    Fixture& fx = Fixture::get();
    for (auto _ : state) benchmark::DoNotOptimize(ArtifactModelDownloadService::sha256OfFile(fx.bodyPath));
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(BM_ServiceDownloadSizeOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ServiceDownloadWithDigest)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256SecondPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
