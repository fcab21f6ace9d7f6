#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "engine/client/engine_errors.hpp"
#include "services/models/json_fields.hpp"
#include "services/models/model_distribution.hpp"
#include "services/models/model_source.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

ModelDistributionConfig parsed(const json& j) {
    return ModelDistributionConfig::parse(QByteArray::fromStdString(j.dump()));
}

RuntimeModelArtifact withFiles(QList<RuntimeModelFile> files, qint64 total = 0) {
    RuntimeModelArtifact a;
    a.id = "x";
    a.files = std::move(files);
    a.totalBytes = total;
    return a;
}

TEST(ModelDistribution, BundledManifestIsComplete) {
    registerModelAssets();
    QFile file(kModelDistributionAsset);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ModelDistributionConfig m = ModelDistributionConfig::parse(file.readAll());
    ASSERT_FALSE(m.artifacts.isEmpty());
    const DownloadedModelSource source({{"HOME", "/home/l"}});
    QSet<QString> ids;
    for (const auto& a : m.artifacts) {
        SCOPED_TRACE(a.id.toStdString());
        EXPECT_FALSE(ids.contains(a.id));
        ids.insert(a.id);
        EXPECT_FALSE(a.hfRevision.value_or("").trimmed().isEmpty());
        EXPECT_FALSE(a.files.isEmpty());
        EXPECT_TRUE(a.hfUrl(a.files[0]).has_value());
        EXPECT_TRUE(a.mirrorUrl(a.files[0]).has_value());
        EXPECT_TRUE(source.artifactDir(a).startsWith("/home/l/.cache/"));
    }
    // The composition of the default pack has both recognisers.
    EXPECT_TRUE(m.phonemeArtifactFor("onnx", "int8"));
    EXPECT_TRUE(m.asrArtifactFor("lisnor", "openai_whisper-large-v3-v20240930_626MB", "large-v3-626mb"));
    for (const char* voice : {"tts.kokoro.onnx.q8", "tts.supertonic.3", "tts.piper.en-us-lessac-medium"})
        EXPECT_TRUE(m.byId(voice)) << voice;
}

TEST(ModelDistribution, ParseDefaultsAndLowerCasedDigests) {
    const ModelDistributionConfig m = parsed({{"baseUrl", "https://mirror"},
                                              {"artifacts",
                                               {{{"id", "a"},
                                                 {"kind", "asr"},
                                                 {"totalBytes", 10.8},
                                                 {"files", {{{"path", "f.bin"}, {"sha256", "ABCD"}}}}},
                                                {{"id", "b"}, {"kind", "weird"}}}}});
    ASSERT_EQ(m.artifacts.size(), 2);
    EXPECT_EQ(m.artifacts[0].kind, RuntimeModelKind::asr);
    EXPECT_EQ(m.artifacts[0].totalBytes, 10);
    EXPECT_EQ(m.artifacts[0].files[0].sha256, "abcd");
    EXPECT_EQ(m.artifacts[0].files[0].bytes, 0);
    EXPECT_EQ(m.artifacts[0].baseUrl, "https://mirror");
    EXPECT_EQ(m.artifacts[1].kind, RuntimeModelKind::other);
    EXPECT_FALSE(m.artifacts[1].cacheRoot);
    EXPECT_TRUE(parsed(json::object()).artifacts.isEmpty());

    EXPECT_THROW(parsed({{"artifacts", {{{"kind", "asr"}}}}}), ModelAssetError);
    EXPECT_THROW(parsed({{"artifacts", {{{"id", "a"}, {"files", {{{"bytes", 1}}}}}}}}), ModelAssetError);
    EXPECT_THROW(parsed({{"artifacts", {{{"id", "a"}, {"mandatory", "yes"}}}}}), ModelAssetError);
    EXPECT_THROW(ModelDistributionConfig::parse("nope"), ModelAssetError);
}

// A file path or folder that would write outside the artefact's folder is refused.
TEST(ModelDistribution, PathsThatLeaveTheFolderAreRefused) {
    const char* badPaths[] = {"../x.bin", "/etc/passwd", "a/../../b", "a//b", "./a", "..", "a\\..\\b", ""};
    for (const char* path : badPaths) {
        EXPECT_THROW(parsed({{"artifacts", {{{"id", "a"}, {"files", {{{"path", path}}}}}}}}), ModelAssetError)
            << path;
        EXPECT_FALSE(isContainedRelativePath(QString::fromUtf8(path))) << path;
    }
    EXPECT_THROW(parsed({{"artifacts", {{{"id", "a"}, {"cacheBundleDir", "../../.ssh"}}}}}), ModelAssetError);
    EXPECT_THROW(parsed({{"artifacts", {{{"id", "a"}, {"bundleSubdir", "/abs"}}}}}), ModelAssetError);
    for (const char* good : {"model.onnx", "onnx/voice_styles/F1.json", "a..b/c"})
        EXPECT_TRUE(isContainedRelativePath(QString::fromUtf8(good))) << good;
}

TEST(ModelDistribution, ContentVersion) {
    EXPECT_EQ(withFiles({}).contentVersion(), "");
    EXPECT_EQ(withFiles({{"a.bin", 0, ""}}).contentVersion(), "0a6f91c0");
    const auto ab = withFiles({{"model.onnx", 1, "ab12"}, {"vocab.json", 2, "cd34"}});
    const auto ba = withFiles({{"vocab.json", 2, "cd34"}, {"model.onnx", 1, "ab12"}});
    EXPECT_EQ(ab.contentVersion(), "2073a432");
    EXPECT_EQ(ab.contentVersion(), ba.contentVersion());
    EXPECT_NE(ab.contentVersion(),
              withFiles({{"model.onnx", 1, "ab13"}, {"vocab.json", 2, "cd34"}}).contentVersion());
    EXPECT_NE(ab.contentVersion(),
              withFiles({{"model2.onnx", 1, "ab12"}, {"vocab.json", 2, "cd34"}}).contentVersion());
}

TEST(ModelDistribution, SizeLabels) {
    constexpr qint64 MB = 1 << 20, GB = 1LL << 30;
    const std::pair<RuntimeModelArtifact, QString> cases[] = {
        {withFiles({}, 500 * MB), "500 MB"},
        {withFiles({}, 3 * GB / 2), "1.5 GB"},
        {withFiles({}, 12 * GB), "12 GB"},
        {withFiles({}, MB / 2), "1 MB"},
        {withFiles({{"a", 300 * MB, ""}, {"b", 326 * MB, ""}}), "626 MB"},
        {withFiles({{"a", 0, ""}}), ""},
        {withFiles({}), ""},
    };
    for (const auto& [artifact, label] : cases)
        EXPECT_EQ(artifact.approxSizeLabel(), label) << label.toStdString();
}

TEST(ModelDistribution, SourceAddresses) {
    RuntimeModelArtifact a = withFiles({{"ggml-model.bin", 1, ""}});
    const RuntimeModelFile& f = a.files[0];
    EXPECT_FALSE(a.hfUrl(f));
    a.hfRepo = " owner/repo ";
    a.hfRevision = "  ";
    EXPECT_EQ(a.hfUrl(f), "https://huggingface.co/owner/repo/resolve/main/ggml-model.bin");
    a.hfRevision = "v1";
    a.bundleSubdir = "folder";
    EXPECT_EQ(a.hfUrl(f), "https://huggingface.co/owner/repo/resolve/v1/ggml-model.bin");  // plain layout
    a.hfHubCacheRepo = "owner/repo";
    EXPECT_EQ(a.hfUrl(f, "http://hub"), "http://hub/owner/repo/resolve/v1/folder/ggml-model.bin");

    EXPECT_FALSE(a.mirrorUrl(f));
    a.baseUrl = "https://m.example/";
    EXPECT_FALSE(a.mirrorUrl(f));
    a.s3Prefix = "//asr/whisper/";
    EXPECT_EQ(a.mirrorUrl(f), "https://m.example/asr/whisper/ggml-model.bin");
    a.baseUrl = "https://m.example//";
    EXPECT_EQ(a.mirrorUrl(f), "https://m.example//asr/whisper/ggml-model.bin");
}

TEST(ModelDistribution, Lookups) {
    const ModelDistributionConfig m =
        parsed({{"artifacts",
                 {{{"id", "p-mac"},
                   {"kind", "phoneme"},
                   {"format", "onnx"},
                   {"variant", "int8"},
                   {"platforms", {"macos"}}},
                  {{"id", "p-any"}, {"kind", "phoneme"}, {"format", "onnx"}, {"variant", "int8"}},
                  {{"id", "asr-onnx"},
                   {"kind", "asr"},
                   {"format", "onnx"},
                   {"variant", "base"},
                   {"catalogBundleName", "F1"}},
                  {{"id", "asr-lisnor"},
                   {"kind", "asr"},
                   {"format", "lisnor"},
                   {"variant", "base"},
                   {"catalogBundleName", "F2"}},
                  {{"id", "llm-a"},
                   {"kind", "llm"},
                   {"hfRepo", "r"},
                   {"variant", "int4"},
                   {"s3Prefix", "llm/r/cpu"}},
                  {{"id", "llm-b"}, {"kind", "llm"}, {"cacheBundleDir", "model-b"}}}}});
    EXPECT_EQ(m.byId("p-mac")->id, "p-mac");
    EXPECT_EQ(m.forKindPlatform(RuntimeModelKind::phoneme).size(), 1);
    EXPECT_EQ(m.phonemeArtifactFor("onnx", "int8")->id, "p-any");
    EXPECT_FALSE(m.phonemeArtifactFor("onnx", "fp32"));
    EXPECT_EQ(m.phonemeArtifactForPrecision("int8")->id, "p-any");
    EXPECT_EQ(m.asrArtifactFor("lisnor", "F2", "zzz")->id, "asr-lisnor");
    EXPECT_EQ(m.asrArtifactFor("lisnor", "nomatch", "base")->id, "asr-lisnor");
    EXPECT_EQ(m.asrArtifactFor("onnxruntime", "", "base")->id, "asr-onnx");
    EXPECT_FALSE(m.asrArtifactFor("lisnor", "", "large"));

    LlmModelOption byDir;
    byDir.id = "model-b";
    byDir.repo = "other";
    EXPECT_EQ(m.llmArtifactForModel(byDir)->id, "llm-b");
    LlmModelOption byRepo;
    byRepo.id = "m";
    byRepo.repo = "r";
    byRepo.variant = "cpu";
    EXPECT_EQ(m.llmArtifactForModel(byRepo)->id, "llm-a");  // the prefix holds the variant
    byRepo.variant = "gpu";
    EXPECT_FALSE(m.llmArtifactForModel(byRepo));
    byRepo.mirrorBaseUrl = "https://m/llm/r/cpu/";
    EXPECT_EQ(m.llmArtifactForModel(byRepo)->id, "llm-a");
}

TEST(ModelDistribution, NotLoadedIsAStateError) {
    ModelDistributionConfig::reset();
    EXPECT_FALSE(ModelDistributionConfig::isLoaded());
    EXPECT_FALSE(ModelArtifactLookup::loaded());
    try {
        ModelDistributionConfig::loaded();
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), kDistributionNotLoaded);
    }
}

TEST(ModelSource, Folders) {
    RuntimeModelArtifact hub;
    hub.id = "asr";
    hub.hfHubCacheRepo = " owner/name ";
    hub.bundleSubdir = "a/b";
    hub.cacheRoot = "~/ignored";
    hub.cacheBundleDir = "ignored";
    RuntimeModelArtifact plain;
    plain.id = "voice";
    plain.cacheRoot = "~";
    plain.cacheBundleDir = "voice-dir";

    struct Case {
        QHash<QString, QString> env;
        const RuntimeModelArtifact* artifact;
        QString expected;
    };
    const QString cwd = QDir::currentPath();
    const Case cases[] = {
        {{{"HF_HUB_CACHE", "/hub"}, {"HOME", "/h"}},
         &hub,
         "/hub/models--owner--name/snapshots/runtime-download/a/b"},
        {{{"HF_HUB_CACHE", "  "}, {"HF_HOME", "/hf"}},
         &hub,
         "/hf/hub/models--owner--name/snapshots/runtime-download/a/b"},
        {{{"HOME", "/h"}},
         &hub,
         "/h/.cache/huggingface/hub/models--owner--name/snapshots/runtime-download/a/b"},
        {{{"HOME", "/h"}, {"USERPROFILE", "/u"}}, &plain, "/u/voice-dir"},
        {{{"HOME", "/h"}}, &plain, "/h/voice-dir"},
        {{}, &plain, cwd + "/voice-dir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedModelSource(c.env).artifactDir(*c.artifact), c.expected)
            << c.expected.toStdString();

    RuntimeModelArtifact rooted = plain;
    rooted.cacheRoot = "~/.cache/quindle/tts";
    EXPECT_EQ(DownloadedModelSource({}).artifactDir(rooted), cwd + "/.cache/quindle/tts/voice-dir");

    const std::pair<std::function<void(RuntimeModelArtifact&)>, QString> broken[] = {
        {[](RuntimeModelArtifact& a) { a.cacheRoot = " "; }, "Artifact voice has no cacheRoot."},
        {[](RuntimeModelArtifact& a) { a.cacheBundleDir.reset(); }, "Artifact voice has no cacheBundleDir."},
    };
    for (const auto& [spoil, message] : broken) {
        RuntimeModelArtifact a = plain;
        spoil(a);
        try {
            DownloadedModelSource({}).artifactDir(a);
            ADD_FAILURE() << message.toStdString();
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

}  // namespace
}  // namespace tarvello::app
