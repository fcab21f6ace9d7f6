#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include "services/models/artifact_download.hpp"
#include "services/models/first_launch_setup.hpp"
#include "services/models/tests/await.hpp"
#include "testsupport/local_http_server.hpp"
#include "testsupport/model_hub_server.hpp"
#include "util/capture_log/capture_log.hpp"

namespace tarvello::app {
namespace {

using testsupport::HttpRoute;
using testsupport::LocalHttpServer;

QByteArray content(int size, char seed) {
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) out[i] = static_cast<char>(seed + (i * 7) % 251);
    return out;
}

QString sha(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// The port of a server that no longer listens: connecting to it is refused.
quint16 closedPort() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    return port;
}

ArtifactDownloadException downloadFailure(const QFuture<void>& f) {
    try {
        QFuture<void>(f).waitForFinished();
    } catch (const ArtifactDownloadException& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a download failure: " << e.what();
    }
    return ArtifactDownloadException("succeeded");
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

HttpArtifactDownloadClient clientFor(const QString& hub) {
    HttpArtifactDownloadClient client;
    client.hubOrigin = hub;
    return client;
}

struct DownloadRig : ::testing::Test {
    QTemporaryDir tmp;
    LocalHttpServer server;
    std::unique_ptr<ArtifactModelDownloadService> service;
    QString dir;
    QMap<QString, QByteArray> bodies;

    void SetUp() override {
        ASSERT_TRUE(server.listen());
        service = std::make_unique<ArtifactModelDownloadService>(clientFor(server.url("")));
        dir = tmp.filePath("models/voice");
    }

    static QString hubPath(const QString& file) { return "/o/r/resolve/v1/" + file; }
    static QString mirrorPath(const QString& file) { return "/mirror/p/" + file; }

    RuntimeModelArtifact artifact(const QMap<QString, QByteArray>& files) {
        RuntimeModelArtifact a;
        a.id = "tts.test";
        a.kind = RuntimeModelKind::tts;
        a.hfRepo = "o/r";
        a.hfRevision = "v1";
        a.baseUrl = server.url("/mirror");
        a.s3Prefix = "p";
        for (auto it = files.begin(); it != files.end(); ++it) {
            a.files.append({it.key(), it.value().size(), sha(it.value())});
            bodies[it.key()] = it.value();
        }
        return a;
    }

    void serveHub(const QString& file, HttpRoute route = {}) {
        if (route.body.isEmpty() && route.status == 200) route.body = bodies.value(file);
        server.setRoute(hubPath(file), route);
    }
    void serveMirror(const QString& file, HttpRoute route = {}) {
        if (route.body.isEmpty() && route.status == 200) route.body = bodies.value(file);
        server.setRoute(mirrorPath(file), route);
    }

    QFuture<void> run(const RuntimeModelArtifact& a, ArtifactDownloadCancelToken token = {},
                      QList<ArtifactDownloadProgress>* progress = nullptr) {
        return service->download(a, dir, token, [progress](const ArtifactDownloadProgress& p) {
            if (progress) progress->append(p);
        });
    }

    std::string runToEnd(const RuntimeModelArtifact& a, ArtifactDownloadCancelToken token = {},
                         QList<ArtifactDownloadProgress>* progress = nullptr) {
        const auto f = run(a, token, progress);
        EXPECT_TRUE(testing::settle(f));
        return testing::failureText(f);
    }

    QString staged(const QString& file) const { return dir + ".download/" + file; }
};

TEST_F(DownloadRig, InstallsEveryFileWithProgressAndNoStagingLeft) {
    const auto a = artifact({{"model.onnx", content(300'000, 1)}, {"conf/model.json", content(900, 2)}});
    serveHub("model.onnx");
    serveHub("conf/model.json");
    QList<ArtifactDownloadProgress> progress;
    ASSERT_EQ(runToEnd(a, {}, &progress), "");
    EXPECT_EQ(readAll(dir + "/model.onnx"), bodies["model.onnx"]);
    EXPECT_EQ(readAll(dir + "/conf/model.json"), bodies["conf/model.json"]);
    EXPECT_FALSE(QFileInfo::exists(dir + ".download"));
    EXPECT_FALSE(QFileInfo::exists(dir + ".old"));
    ASSERT_FALSE(progress.isEmpty());
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].receivedBytes, progress[i - 1].receivedBytes);
    EXPECT_EQ(progress.back(), (ArtifactDownloadProgress{300'900, 300'900}));
    EXPECT_TRUE(ArtifactModelDownloadService::isReady(a, dir));
    EXPECT_TRUE(ArtifactModelDownloadService::verifyNow(a, dir));

    // Installed and intact: nothing is asked of any server.
    server.clearRequests();
    progress.clear();
    ASSERT_EQ(runToEnd(a, {}, &progress), "");
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

// An installed file of the right size with the wrong bytes reads as ready (sizes only); the digest
// check deletes it alone, and the next download fetches only it.
TEST_F(DownloadRig, AFileWithTheWrongBytesIsDiscardedAndFetchedAgainAlone) {
    const auto a = artifact({{"model.onnx", content(300'000, 1)}, {"vocab.json", content(900, 2)}});
    serveHub("model.onnx");
    serveHub("vocab.json");
    ASSERT_EQ(runToEnd(a), "");
    QByteArray wrong = bodies["model.onnx"];
    wrong[150'000] = static_cast<char>(wrong[150'000] ^ 0x5a);
    writeFile(dir + "/model.onnx", wrong);
    EXPECT_TRUE(ArtifactModelDownloadService::isReady(a, dir));
    EXPECT_FALSE(ArtifactModelDownloadService::verifyNow(a, dir));

    EXPECT_EQ(ArtifactModelDownloadService::discardDamagedNow(a, dir), QStringList{"model.onnx"});
    EXPECT_FALSE(ArtifactModelDownloadService::isReady(a, dir));
    EXPECT_EQ(readAll(dir + "/vocab.json"), bodies["vocab.json"]) << "the sound file stays";
    EXPECT_TRUE(ArtifactModelDownloadService::discardDamagedNow(a, dir).isEmpty());

    server.clearRequests();
    ASSERT_EQ(runToEnd(a), "");
    EXPECT_TRUE(ArtifactModelDownloadService::verifyNow(a, dir));
    EXPECT_EQ(server.requestsFor(hubPath("model.onnx")).size(), 1);
    EXPECT_TRUE(server.requestsFor(hubPath("vocab.json")).isEmpty());
}

TEST_F(DownloadRig, ResumesFromThePartFileOrRewritesIt) {
    const QByteArray body = content(200'000, 3);
    const auto a = artifact({{"model.onnx", body}});
    struct Case {
        const char* name;
        QByteArray partBefore;
        bool honourRange;
        QByteArray expectedRange;
    };
    const Case cases[] = {
        {"ranged resume", body.left(80'000), true, "bytes=80000-"},
        // A server that ignores the range answers 200: the part file is written from its start,
        // so a wrong prefix cannot survive.
        {"range ignored", QByteArray(80'000, 'x'), false, "bytes=80000-"},
        // A part file as large as the declared size is discarded and fetched from the start.
        {"full-size part", QByteArray(200'000, 'y'), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir).removeRecursively();
        QDir(dir + ".download").removeRecursively();
        writeFile(staged("model.onnx.part"), c.partBefore);
        HttpRoute route;
        route.honourRange = c.honourRange;
        serveHub("model.onnx", route);
        server.clearRequests();
        ASSERT_EQ(runToEnd(a), "");
        EXPECT_EQ(readAll(dir + "/model.onnx"), body);
        const auto requests = server.requestsFor(hubPath("model.onnx"));
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].range, c.expectedRange);
    }
}

TEST_F(DownloadRig, BrokenTransferKeepsThePartAndTheNextRunResumes) {
    const QByteArray body = content(400'000, 4);
    const auto a = artifact({{"ggml-model.bin", body}});
    // A lost connection ends the body short of its Content-Length, by a reset or by an
    // orderly close; the network layer may report either as a finished answer.
    HttpRoute reset;
    reset.breakAfter = 150'000;
    HttpRoute closed;
    closed.body = body.left(150'000);
    closed.declaredLength = body.size();
    const struct {
        const char* name;
        HttpRoute route;
    } cases[] = {{"reset", reset}, {"orderly close", closed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir).removeRecursively();
        QDir(dir + ".download").removeRecursively();
        serveHub("ggml-model.bin", c.route);
        serveMirror("ggml-model.bin", HttpRoute::answer(404, "gone"));

        auto first = run(a);
        ASSERT_TRUE(testing::settle(first));
        try {
            first.waitForFinished();
            FAIL() << "a broken transfer succeeded";
        } catch (const ArtifactDownloadException& e) {
            // The last address decides the message.
            EXPECT_TRUE(e.message().startsWith(
                "Failed to download tts.test/ggml-model.bin: Download failed (404) for "))
                << e.message().toStdString();
        }
        EXPECT_EQ(QFileInfo(staged("ggml-model.bin.part")).size(), 150'000);
        EXPECT_FALSE(QFileInfo::exists(dir));

        serveHub("ggml-model.bin");
        server.clearRequests();
        ASSERT_EQ(runToEnd(a), "");
        EXPECT_EQ(readAll(dir + "/ggml-model.bin"), body);
        ASSERT_EQ(server.requestsFor(hubPath("ggml-model.bin")).size(), 1);
        EXPECT_EQ(server.requestsFor(hubPath("ggml-model.bin"))[0].range, "bytes=150000-");
    }
}

TEST_F(DownloadRig, MirrorStandsInForTheHub) {
    const auto a = artifact({{"model.onnx", content(5000, 5)}});
    serveHub("model.onnx", HttpRoute::answer(404, "no"));
    serveMirror("model.onnx");
    ASSERT_EQ(runToEnd(a), "");
    EXPECT_EQ(readAll(dir + "/model.onnx"), bodies["model.onnx"]);
    EXPECT_EQ(server.requestsFor(hubPath("model.onnx")).size(), 1);
    EXPECT_EQ(server.requestsFor(mirrorPath("model.onnx")).size(), 1);
}

TEST_F(DownloadRig, FailuresWithoutASourceOrAFileList) {
    RuntimeModelArtifact a = artifact({{"model.onnx", content(10, 6)}});
    a.hfRepo.reset();
    a.s3Prefix.clear();
    EXPECT_EQ(runToEnd(a), "Failed to download tts.test/model.onnx: no source available");
    a.files.clear();
    EXPECT_EQ(runToEnd(a), "No files listed for tts.test. The bundled distribution manifest is incomplete.");
}

TEST_F(DownloadRig, UnreachableServerIsANetworkFailure) {
    const QString unreachable = QString("http://127.0.0.1:%1").arg(closedPort());
    // The hub itself, or the content host its redirect names (the way large files are served):
    // the answer then ends with the redirect's status but no connection.
    serveHub("model.onnx", HttpRoute::redirect(unreachable + "/content/model.onnx"));
    const struct {
        const char* name;
        QString hub;
    } cases[] = {{"hub unreachable", unreachable}, {"content host unreachable", server.url("")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArtifactModelDownloadService offline(clientFor(c.hub));
        RuntimeModelArtifact a = artifact({{"model.onnx", content(10, 7)}});
        a.s3Prefix.clear();
        auto f = offline.download(a, dir);
        ASSERT_TRUE(testing::settle(f));
        try {
            f.waitForFinished();
            FAIL();
        } catch (const ArtifactDownloadException& e) {
            EXPECT_TRUE(e.isNetworkFailure()) << e.message().toStdString();
        }
    }
}

// A download that fails before a byte of a file stays (the machine offline at the first start,
// a voice refused for its answer) leaves no staging folder, nor the folders made for its
// files; a part file that a later try continues keeps its folders.
TEST_F(DownloadRig, AFailureLeavesNoEmptyStagingFolder) {
    const QByteArray body = content(200'000, 30);
    const QString file = "voice/onnx/model.onnx";
    const QString unreachable = QString("http://127.0.0.1:%1").arg(closedPort());
    const QByteArray page = "<!DOCTYPE html><html><body>Sign in</body></html>";
    HttpRoute cut = HttpRoute::answer(200, body);
    cut.breakAfter = 50'000;
    const struct {
        const char* name;
        QString hub;
        HttpRoute route;
        bool partKept;
    } cases[] = {{"offline", unreachable, {}, false},
                 {"refused", server.url(""), HttpRoute::answer(200, page), false},
                 {"cut off", server.url(""), cut, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir + ".download").removeRecursively();
        RuntimeModelArtifact a = artifact({{file, body}});
        a.s3Prefix.clear();
        serveHub(file, c.route);
        ArtifactModelDownloadService svc(clientFor(c.hub));
        const auto f = svc.download(a, dir);
        ASSERT_TRUE(testing::settle(f));
        EXPECT_FALSE(testing::failureText(f).empty());
        EXPECT_EQ(QFileInfo::exists(staged(file + ".part")), c.partKept);
        EXPECT_EQ(QFileInfo::exists(dir + ".download"), c.partKept);
        EXPECT_FALSE(QFileInfo::exists(dir));
    }
}

// Wrong bytes never reach the installed folder: the part file is deleted, the artefact fails
// with the digest error and the previous installation stays as it was.
TEST_F(DownloadRig, WrongDigestDeletesThePartAndKeepsTheInstallation) {
    const auto v1 = artifact({{"model.onnx", content(4000, 8)}});
    serveHub("model.onnx");
    ASSERT_EQ(runToEnd(v1), "");

    // A new version of another size (a same-size file counts as present until verified).
    const QByteArray newer = content(4100, 9);
    auto v2 = artifact({{"model.onnx", newer}});
    const QByteArray wrong = content(4100, 10);
    serveHub("model.onnx", HttpRoute::answer(200, wrong));
    serveMirror("model.onnx", HttpRoute::answer(200, wrong));
    const std::string error = runToEnd(v2);
    EXPECT_EQ(
        error,
        QString(
            "Failed to download tts.test/model.onnx: Checksum mismatch for model.onnx (expected %1, got %2).")
            .arg(sha(newer), sha(wrong))
            .toStdString());
    EXPECT_FALSE(QFileInfo::exists(staged("model.onnx.part")));
    EXPECT_FALSE(QFileInfo::exists(staged("model.onnx")));
    EXPECT_EQ(readAll(dir + "/model.onnx"), content(4000, 8));

    // A body of the wrong length is refused the same way.
    serveHub("model.onnx", HttpRoute::answer(200, newer + "extra"));
    serveMirror("model.onnx", HttpRoute::answer(200, newer + "extra"));
    v2.files[0].sha256.clear();
    EXPECT_NE(runToEnd(v2).find("Size mismatch for model.onnx: got more than 4100 bytes (4105 so far)."),
              std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(staged("model.onnx.part")));
}

// The size is checked as the bytes arrive, not only at the end: a server that sends more than
// the manifest's size is cut off at the chunk that goes past it, and a shorter body fails once
// it ends. Neither leaves a part file to resume from, and the installed file stays.
TEST_F(DownloadRig, SizeIsCheckedWhileTheBodyArrives) {
    const QByteArray body = content(64 * 1024, 3);
    const auto a = artifact({{"model.onnx", body}});
    writeFile(dir + "/model.onnx", content(100, 1));  // an older installation
    QByteArray longer = body + content(512 * 1024, 4);
    HttpRoute cutOff = HttpRoute::answer(200, longer);
    cutOff.chunkBytes = 16 * 1024;
    // Were the body read to its end, the transfer would fail as a broken connection instead.
    cutOff.breakAfter = 256 * 1024;
    const struct {
        const char* name;
        HttpRoute route;
        const char* failure;
    } cases[] = {
        {"longer, cut off before its end", cutOff,
         "Size mismatch for model.onnx: got more than 65536 bytes ("},
        {"shorter", HttpRoute::answer(200, body.left(60'000)),
         "Size mismatch for model.onnx: got 60000, expected 65536."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveHub("model.onnx", c.route);
        serveMirror("model.onnx", c.route);
        QList<ArtifactDownloadProgress> progress;
        const std::string error = runToEnd(a, {}, &progress);
        EXPECT_NE(error.find(c.failure), std::string::npos) << error;
        for (const auto& p : progress) EXPECT_LE(p.receivedBytes, body.size());
        EXPECT_FALSE(QFileInfo::exists(staged("model.onnx.part")));
        EXPECT_FALSE(QFileInfo::exists(staged("model.onnx")));
        EXPECT_EQ(readAll(dir + "/model.onnx"), content(100, 1));
    }
}

TEST_F(DownloadRig, UpgradeFetchesOnlyTheChangedFile) {
    const auto v1 =
        artifact({{"a.bin", content(1000, 11)}, {"b.bin", content(1000, 12)}, {"c.bin", content(1000, 13)}});
    for (const char* f : {"a.bin", "b.bin", "c.bin"}) serveHub(f);
    ASSERT_EQ(runToEnd(v1), "");

    const auto v2 =
        artifact({{"a.bin", content(1000, 11)}, {"b.bin", content(1500, 14)}, {"c.bin", content(1000, 13)}});
    serveHub("b.bin");
    server.clearRequests();
    ASSERT_EQ(runToEnd(v2), "");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, hubPath("b.bin"));
    EXPECT_EQ(readAll(dir + "/b.bin"), content(1500, 14));
    EXPECT_EQ(readAll(dir + "/a.bin"), content(1000, 11));
    EXPECT_TRUE(ArtifactModelDownloadService::verifyNow(v2, dir));
}

TEST_F(DownloadRig, CancelKeepsThePartFileForTheNextRun) {
    const QByteArray body = content(2'000'000, 15);
    const auto a = artifact({{"model.onnx", body}});
    HttpRoute slow;
    slow.chunkBytes = 16 * 1024;
    slow.chunkDelayMs = 20;
    serveHub("model.onnx", slow);
    ArtifactDownloadCancelToken token;
    QList<ArtifactDownloadProgress> progress;
    auto f = run(a, token, &progress);
    ASSERT_TRUE(testing::spinUntil([&] { return !progress.isEmpty() && progress.back().receivedBytes > 0; }));
    token.cancel();
    ASSERT_TRUE(testing::settle(f));
    EXPECT_THROW(f.waitForFinished(), ArtifactDownloadCancelledException);
    const qint64 kept = QFileInfo(staged("model.onnx.part")).size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, body.size());

    // The token stays cancelled: a later download with it stops at once.
    EXPECT_EQ(runToEnd(a, token), "Model artifact download cancelled");

    serveHub("model.onnx");
    server.clearRequests();
    ASSERT_EQ(runToEnd(a), "");
    EXPECT_EQ(server.requestsFor(hubPath("model.onnx"))[0].range, "bytes=" + QByteArray::number(kept) + "-");
    EXPECT_EQ(readAll(dir + "/model.onnx"), body);
}

TEST_F(DownloadRig, ReadinessVerificationAndRemoval) {
    const auto a = artifact({{"a.bin", content(100, 16)}, {"empty-ok", QByteArray()}});
    RuntimeModelArtifact noDigest = a;
    noDigest.files[1] = {"empty-ok", 0, ""};
    EXPECT_FALSE(ArtifactModelDownloadService::isReady(a, dir));
    writeFile(dir + "/a.bin", content(100, 17));  // right size, wrong bytes
    writeFile(dir + "/empty-ok", "anything");
    EXPECT_TRUE(ArtifactModelDownloadService::isReady(noDigest, dir));
    EXPECT_FALSE(ArtifactModelDownloadService::verifyNow(noDigest, dir));
    writeFile(dir + "/a.bin", content(100, 16));
    const auto verified = service->verify(noDigest, dir);
    ASSERT_TRUE(testing::settle(verified));
    EXPECT_TRUE(verified.result());
    writeFile(dir + ".download/x", "x");
    ASSERT_TRUE(testing::settle(service->remove(dir)));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(QFileInfo::exists(dir + ".download"));
    EXPECT_FALSE(ArtifactModelDownloadService::verifyNow(RuntimeModelArtifact{}, dir));
}

// A server that answered is not "offline", whichever address failed last: a hub that
// refuses (401, 404) with an unreachable mirror is a failed download, and so is the reverse.
TEST_F(DownloadRig, OfflineOnlyWhenNoServerAnswered) {
    const QString unreachable = QString("http://127.0.0.1:%1").arg(closedPort());
    struct Case {
        const char* name;
        int hubStatus;  // 0: the hub cannot be reached either; 206: it cuts the file off
        bool mirrorReachable;
        bool offline;
        bool interrupted = false;
    };
    const Case cases[] = {
        {"hub 401, mirror unreachable", 401, false, false},
        {"hub 404, mirror unreachable", 404, false, false},
        {"hub unreachable, mirror 404", 0, true, false},
        {"nothing reachable", 0, false, true},
        // The server is up and sent part of the file: interrupted, to be resumed.
        {"hub cuts the transfer, mirror unreachable", 206, false, false, true},
    };
    QDir(dir + ".download").removeRecursively();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuntimeModelArtifact a = artifact({{"model.onnx", content(4000, 20)}});
        a.baseUrl = c.mirrorReachable ? server.url("/mirror") : unreachable;
        HttpRoute hub = HttpRoute::answer(c.hubStatus == 0 ? 200 : c.hubStatus, "no");
        if (c.hubStatus == 206) {
            hub = HttpRoute::answer(200, content(4000, 20));
            hub.breakAfter = 1500;
        }
        serveHub("model.onnx", hub);
        serveMirror("model.onnx", HttpRoute::answer(404, "no"));
        ArtifactModelDownloadService svc(clientFor(c.hubStatus == 0 ? unreachable : server.url("")));
        const auto f = svc.download(a, dir);
        ASSERT_TRUE(testing::settle(f));
        const ArtifactDownloadException e = downloadFailure(f);
        EXPECT_EQ(e.isNetworkFailure(), c.offline) << e.message().toStdString();
        EXPECT_EQ(e.isInterrupted(), c.interrupted) << e.message().toStdString();
        EXPECT_EQ(isInterruptedDownloadFailure(std::make_exception_ptr(e)), c.interrupted);
        QDir(dir + ".download").removeRecursively();
        // Every failure text names the address that gave it, and the capture log (which the
        // set-up's debug info copies) names both.
        EXPECT_TRUE(e.message().contains("127.0.0.1:")) << e.message().toStdString();
        QStringList logged;
        for (const auto& entry : CaptureLog::instance().snapshot().mid(0, 2))
            if (entry.event == "model_download.address_failed") logged << entry.toIdeLine();
        ASSERT_EQ(logged.size(), 2);
        EXPECT_TRUE(logged.join('\n').contains(*a.hfUrl(a.files[0], svc.client().hubOrigin)));
        EXPECT_TRUE(logged.join('\n').contains(*a.mirrorUrl(a.files[0])));
    }
}

// Without a size or digest nothing but the answer itself can tell a wrong body: a partial
// answer must continue the part file exactly, and a web page is never a model file.
TEST_F(DownloadRig, AnswersThatCannotBeTheFileAreRefused) {
    const QByteArray body = content(200'000, 21);
    RuntimeModelArtifact a = artifact({{"model.onnx", body}});
    a.files[0].bytes = 0;
    a.files[0].sha256.clear();
    a.baseUrl.clear();
    const QByteArray page = "  <!DOCTYPE html>\n<html><body>Sign in to continue</body></html>";
    struct Case {
        const char* name;
        QByteArray partBefore;
        HttpRoute route;
        const char* failure;
    };
    HttpRoute fromZero = HttpRoute::answer(200, body);
    fromZero.rangeFromOverride = 0;  // asked from byte 80000, answers from 0
    HttpRoute htmlType = HttpRoute::answer(200, body);
    htmlType.contentType = "text/html; charset=utf-8";
    const Case cases[] = {
        {"206 from the wrong byte", body.left(80'000), fromZero,
         "Unexpected Content-Range \"bytes 0-199999/200000\""},
        {"page with its type", {}, htmlType, "answered with a web page instead of model.onnx."},
        {"page sent as bytes",
         {},
         HttpRoute::answer(200, page),
         "answered with a web page instead of model.onnx."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir + ".download").removeRecursively();
        if (!c.partBefore.isEmpty()) writeFile(staged("model.onnx.part"), c.partBefore);
        serveHub("model.onnx", c.route);
        const std::string error = runToEnd(a);
        EXPECT_NE(error.find(c.failure), std::string::npos) << error;
        EXPECT_FALSE(QFileInfo::exists(dir));
        EXPECT_FALSE(QFileInfo::exists(staged("model.onnx.part")));
    }
    // The next run starts afresh and installs the right bytes.
    serveHub("model.onnx");
    ASSERT_EQ(runToEnd(a), "");
    EXPECT_EQ(readAll(dir + "/model.onnx"), body);
}

// Sources that publish only SHA-1 (whisper.cpp) or MD5 (Piper) get that digest checked,
// while the file arrives and when the installation is verified.
TEST_F(DownloadRig, Sha1AndMd5DigestsAreChecked) {
    const QByteArray body = content(50'000, 22);
    const QByteArray other = content(50'000, 23);
    struct Case {
        const char* name;
        QString sha1;
        QString md5;
        QByteArray served;
        QString expectedInError;  // empty: installs
    };
    const Case cases[] = {
        {"right sha1", sha(body, QCryptographicHash::Sha1), "", body, ""},
        {"wrong sha1", sha(body, QCryptographicHash::Sha1), "", other, sha(body, QCryptographicHash::Sha1)},
        {"right md5", "", sha(body, QCryptographicHash::Md5).toUpper(), body, ""},
        {"wrong md5", "", sha(body, QCryptographicHash::Md5), other, sha(body, QCryptographicHash::Md5)},
        // A SHA-256 of one's own (a manifest for other bytes) is the one that counts.
        {"sha256 wins", sha(other, QCryptographicHash::Sha1), "", body, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir).removeRecursively();
        RuntimeModelArtifact a = artifact({{"ggml-base.bin", body}});
        if (QString(c.name) != "sha256 wins") a.files[0].sha256.clear();
        a.files[0].bytes = 0;
        a.files[0].sha1 = c.sha1;
        a.files[0].md5 = c.md5;
        a.baseUrl.clear();
        serveHub("ggml-base.bin", HttpRoute::answer(200, c.served));
        const std::string error = runToEnd(a);
        if (c.expectedInError.isEmpty()) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(ArtifactModelDownloadService::verifyNow(a, dir));
            writeFile(dir + "/ggml-base.bin", other);
            EXPECT_FALSE(ArtifactModelDownloadService::verifyNow(a, dir));
        } else {
            EXPECT_NE(
                error.find(
                    ("Checksum mismatch for ggml-base.bin (expected " + c.expectedInError).toStdString()),
                std::string::npos)
                << error;
            EXPECT_FALSE(QFileInfo::exists(dir));
        }
    }
}

// The hub answers a file's address with a redirect to its content host; a resumed
// transfer keeps its Range through the redirect, and a file's source path in the
// repository may differ from its place in the artefact's folder.
TEST(ModelHubLayout, RedirectedResumeInstallsUnderTheInstallPath) {
    QTemporaryDir tmp;
    testsupport::ModelHubServer hub;
    ASSERT_TRUE(hub.listen());
    const QByteArray body = content(300'000, 24);
    const QString source = "en/en_US/lessac/medium/en_US-lessac-medium.onnx";
    hub.publish("rhasspy/piper-voices", "v1.0.0", source, body);
    RuntimeModelArtifact a;
    a.id = "tts.piper.en-us-lessac-medium";
    a.hfRepo = "rhasspy/piper-voices";
    a.hfRevision = "v1.0.0";
    RuntimeModelFile file{"en_US-lessac-medium.onnx", body.size(), ""};
    file.md5 = sha(body, QCryptographicHash::Md5);
    file.source = source;
    a.files = {file};
    const QString dir = tmp.filePath("voice");
    writeFile(dir + ".download/en_US-lessac-medium.onnx.part", body.left(120'000));

    ArtifactModelDownloadService service(clientFor(hub.origin()));
    const auto f = service.download(a, dir);
    ASSERT_TRUE(testing::settle(f));
    ASSERT_EQ(testing::failureText(f), "");
    EXPECT_EQ(readAll(dir + "/en_US-lessac-medium.onnx"), body);
    const auto asked = hub.hub().requests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].path, testsupport::ModelHubServer::resolvePath(a.hfRepo.value(), "v1.0.0", source));
    const auto fetched = hub.content().requestsFor(testsupport::ModelHubServer::contentPath(body));
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].range, "bytes=120000-");
}

}  // namespace
}  // namespace tarvello::app
