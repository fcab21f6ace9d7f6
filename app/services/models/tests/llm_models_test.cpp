#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "channels/local_messenger.hpp"
#include "channels/method_channel.hpp"
#include "services/models/llm_models.hpp"
#include "services/models/tests/await.hpp"

namespace tarvello::app {
namespace {

using nlohmann::json;

struct LlmRig : ::testing::Test {
    QTemporaryDir home;
    MemoryPrefs prefs;

    void TearDown() override { ModelConfigs::reset(); }

    LlmModelManager manager() {
        return LlmModelManager(std::make_shared<PrefsLlmSelectionStore>(prefs),
                               LlmModelDownloadService({{"HOME", home.path()}}));
    }
};

LlmCatalog catalogOf(std::initializer_list<LlmModelOption> options, QString defaultId) {
    LlmCatalog c;
    c.models = options;
    c.defaultModelId = std::move(defaultId);
    return c;
}

LlmModelOption option(const QString& id, bool mandatory = false, QStringList platforms = {}) {
    LlmModelOption o;
    o.id = id;
    o.repo = "r/" + id;
    o.mandatory = mandatory;
    o.platforms = std::move(platforms);
    o.files = {{"model.onnx", 4}};
    return o;
}

}  // namespace

// The manager reads the language-model section of the loaded catalogue.
struct LlmCatalogInstaller {
    static void install(LlmCatalog llm) {
        ModelCatalog c;
        c.llm = std::move(llm);
        ModelConfigs::reset();
        // Installing selects a pack; a catalogue without packs has none, so the slot is set
        // directly through a one-pack catalogue that serves this platform.
        ModelConfig pack;
        pack.id = "P";
        pack.platforms = {kModelPlatform};
        c.defaultPackId = "P";
        c.packs = {pack};
        ModelConfigs::install(std::move(c));
    }
};

namespace {

TEST_F(LlmRig, OrderAndSelection) {
    LlmCatalogInstaller::install(
        catalogOf({option("A", true), option("B"), option("C"), option("M", false, {"macos"})}, "B"));
    LlmModelManager m = manager();
    QStringList ids;
    for (const auto& o : m.models()) ids << o.id;
    EXPECT_EQ(ids, (QStringList{"B", "A", "C"}));

    const auto selectedOf = [](const LlmModelManager& manager) {
        auto f = manager.selectedModel();
        EXPECT_TRUE(testing::settle(f));
        return f.result() ? f.result()->id : QString("<none>");
    };
    const auto selected = [&] { return selectedOf(m); };
    EXPECT_EQ(selected(), "B");
    prefs.setText(kLlmModelIdKey, "M");  // not offered here
    EXPECT_EQ(selected(), "B");
    const int revision = LlmModelManager::selectionRevision().value();
    ASSERT_TRUE(testing::settle(m.select(*m.byId("C"))));
    EXPECT_EQ(prefs.text(kLlmModelIdKey), "C");
    EXPECT_EQ(selected(), "C");
    EXPECT_EQ(LlmModelManager::selectionRevision().value(), revision + 1);

    // A default the options lack: the first option.
    LlmCatalogInstaller::install(catalogOf({option("A"), option("C")}, "gone"));
    const LlmModelManager second = manager();
    prefs.setText(kLlmModelIdKey, "zzz");
    EXPECT_EQ(selectedOf(second), "A");
    ModelConfigs::reset();
    EXPECT_EQ(selectedOf(second), "A");  // a manager keeps the catalogue it was made with
    EXPECT_TRUE(manager().models().isEmpty());
    EXPECT_EQ(selectedOf(manager()), "<none>");
}

TEST_F(LlmRig, FolderReadiness) {
    const LlmModelDownloadService downloads({{"HOME", home.path()}});
    const LlmModelOption o = option("phi");
    const QString dir = downloads.modelDir(o);
    EXPECT_EQ(dir, home.path() + "/.cache/quindle/llm/phi");
    const auto write = [&](const QString& rel, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir + "/" + rel).absolutePath());
        QFile f(dir + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("model.onnx", "1234");
    EXPECT_FALSE(downloads.isReady(o));  // no genai_config.json
    write("genai_config.json", "{}");
    EXPECT_TRUE(downloads.isReady(o));
    write("deep/er/weights.bin.part", "x");
    EXPECT_FALSE(downloads.isReady(o));
    QFile::remove(dir + "/deep/er/weights.bin.part");
    write("model.onnx", "123");
    EXPECT_FALSE(downloads.isReady(o));
    LlmModelOption empty = o;
    empty.files.clear();
    EXPECT_FALSE(downloads.isReady(empty));
}

}  // namespace
}  // namespace tarvello::app
