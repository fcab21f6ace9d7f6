/*
 * Prepares the process-wide services the speech-model tests need and releases them again after
 * each test. SetUp() installs the languages, the catalogue, the manifest and the download
 * controller before it loads the settings store over them, and TearDown() lets go of the store
 * first and of those services after it. The manifest entry and the server route of an artefact
 * both take their bytes from body(), so a download matches the size and hash it is listed with.
 * show() puts one widget at a time into a window, where shown() and click() find its parts by
 * object name.
 */
#pragma once

// The rig of the Speech models tests: a real settings store over a temporary account, a
// model catalogue with two phoneme precisions, and a distribution manifest of small
// artefacts of known SHA-256 served by the local HTTP server into a temporary home, with
// the process's download controller over it.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "data/language_registry.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "services/models/model_catalog.hpp"
#include "services/models/runtime_speech_models.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/local_http_server.hpp"
#include "testsupport/wait/event_wait.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::engine_test {

// Delivers events while it waits, so that work which finishes through this thread's event queue
// can complete. The loop is bounded at 20 seconds; a future with a value then goes on to result(),
// which blocks until the value is there.
template <typename T>
T await(QFuture<T> f) {
    QElapsedTimer clock;
    clock.start();
    while (!f.isFinished() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // QFuture<void> offers no result(), so for void this line has to vanish at compile time.
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Events delivered for at least `ms`, then until the panel is quiet: on a loaded machine a
// store read or a model list can take longer than any fixed pause.
inline void settle(int ms = 40) {
    // Without a loop running under exec(), plain event processing leaves objects given to
    // deleteLater() alive, so their DeferredDelete events are sent by type.
    test_wait::settleUntilQuiet(ms,
                                [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
}

// The condition is tested before the clock, so one that already holds returns true even with ms at
// 0. False means that the time ran out; the caller decides whether that fails the test.
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A home where nothing can be downloaded at run time.
class NoRuntimeDownloads : public DownloadedModelSource {
  public:
    using DownloadedModelSource::DownloadedModelSource;
    // Paths and constructor stay those of the base class. A test switches to this source with
    // useSource<NoRuntimeDownloads>(), which replaces the controller made in SetUp().
    bool runtimeDownloadsSupported() const override { return false; }
};

inline const QString kFolder626 = QStringLiteral("openai_whisper-large-v3-v20240930_626MB");
inline const QString kFolderTurbo = QStringLiteral("openai_whisper-large-v3_turbo");

class EngineRig : public ::testing::Test {
  public:
    // The content follows from the id alone, so artifact() can hash it and the server can send it
    // without either storing it. A remainder of 3, for example, fills all 1,300,000 bytes with
    // 'd'. Two ids may land on the same letter and then have the same hash.
    QByteArray body(const QString& id) const { return QByteArray(1'300'000, char('a' + qHash(id) % 26)); }

    // French reads with its Piper voice, German with the persona-capable Kokoro.
    static void loadLanguages() {
        // The registry loads through this wrapper, which passes every other asset on untouched and
        // changes languages.json before the registry parses it.
        const AssetLoader bundled = bundledAssetLoader();
        LanguageRegistry::ensureLoaded([bundled](const QString& path) {
            QByteArray text = bundled(path);
            if (!path.endsWith(QLatin1String("languages.json"))) return text;
            nlohmann::json doc = nlohmann::json::parse(text.toStdString());
            for (auto& entry : doc["languages"]) {
                // Indexing a mutable JSON object adds a missing key, so the profile is set whether
                // or not the bundled entry has one.
                if (entry["canonical"] == "fr-FR") entry["enhancedVoiceProfileId"] = "voice.piper.fr";
                if (entry["canonical"] == "de-DE") entry["enhancedVoiceProfileId"] = "voice.kokoro";
            }
            return QByteArray::fromStdString(doc.dump());
        }).waitForFinished();
    }

    // The server listens first because installManifest() writes its address into baseUrl, and the
    // account has its key before the store loads over it.
    void SetUp() override {
        loadLanguages();
        ASSERT_TRUE(server_.listen());
        installCatalogue();
        installManifest();
        useSource<DownloadedModelSource>();
        account_.setKey("acct_engine_panel");
        prefs_ = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        // The store receives a function that opens the library, not an open library. The function
        // captures the rig, so account_ has to outlive the store.
        store_ = await(SettingsStore::load(
            *prefs_, account_, [this] { return ErrorLibrary::open(account_, NotationServices{}); }, log_));
        ASSERT_TRUE(store_);
    }
    // GoogleTest calls this even when SetUp() stopped at a failed assertion, hence the test of
    // store_. Mirroring is awaited before the store goes and the shared databases close. The
    // resets at the end clear process-wide state that the next test would otherwise inherit.
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        scopes_.reset();
        if (store_) {
            await(store_->mirrorIdle());
            store_.reset();
            await(AppDatabase::closeAllShared());
        }
        RuntimeSpeechModelDownloadController::setInstance(nullptr);
        ModelDistributionConfig::reset();
        ModelConfigs::reset();
    }

    // Two packs: the default fp16 and an int8 one.
    void installCatalogue() {
        registerModelAssets();
        QFile f(kModelCatalogAsset);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        nlohmann::json catalog = nlohmann::json::parse(f.readAll().toStdString());
        // Both packs are copies of the first bundled one, so they differ in id, precision and
        // bundle name and keep every other field the parser may want.
        nlohmann::json pack = catalog["packs"][0];
        pack["phoneme"]["coremlBundleName"] = "bundle-fp16";
        nlohmann::json int8 = pack;
        int8["id"] = "TestInt8";
        int8["phoneme"]["precision"] = "int8";
        int8["phoneme"]["coremlBundleName"] = "bundle-int8";
        catalog["packs"] = nlohmann::json::array({pack, int8});
        // Joins two ends: loadLanguages() gives French this profile id, and installManifest()
        // lists the artefact named here.
        catalog["tts"]["profiles"].push_back(
            {{"id", "voice.piper.fr"}, {"backend", "piper"}, {"artifactId", "tts.piper.fr-fr-siwis-medium"}});
        ModelConfigs::install(ModelConfigs::parseCatalog(QByteArray::fromStdString(catalog.dump())));
    }

    // The id doubles as cache directory and as prefix in the address, which is why serve() can
    // build a route from the id alone. An empty variant falls back to the bundle name.
    nlohmann::json artifact(const QString& id, const char* kind, const QString& bundle,
                            bool mandatory = false, const char* format = "onnx",
                            const QString& variant = {}) {
        const QByteArray b = body(id);
        return {
            {"id", id.toStdString()},
            {"kind", kind},
            {"format", format},
            {"variant", (variant.isEmpty() ? bundle : variant).toStdString()},
            {"catalogBundleName", bundle.toStdString()},
            {"cacheRoot", "~/models"},
            {"cacheBundleDir", id.toStdString()},
            {"s3Prefix", id.toStdString()},
            {"mandatory", mandatory},
            {"files",
             {{{"path", "model.onnx"},
               {"bytes", b.size()},
               {"sha256", QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString()}}}}};
    }

    void installManifest() {
        nlohmann::json voice = artifact("tts.piper.fr-fr-siwis-medium", "tts", "fr-fr-siwis-medium");
        voice["licenseName"] = "CC BY 4.0";
        // This link has a space at each end, and the German entry below has a licence name but no
        // link, so a padded and an absent value both occur.
        voice["licenseUrl"] = " https://voices.example/licence ";
        voice["hfRevision"] = "abc123";
        nlohmann::json german = artifact("tts.piper.de-de-thorsten-medium", "tts", "de-de-thorsten-medium");
        german["licenseName"] = "MIT";
        const nlohmann::json manifest = {
            {"baseUrl", server_.url("/m").toStdString()},
            {"artifacts",
             {artifact("ph-fp16", "phoneme", "bundle-fp16", true, "onnx", "fp16"),
              artifact("ph-int8", "phoneme", "bundle-int8", false, "onnx", "int8"),
              artifact("asr-626", "asr", kFolder626, true, "lisnor", "large-v3-626mb"),
              artifact("asr-turbo", "asr", kFolderTurbo, false, "lisnor", "large-v3-turbo"), voice, german}}};
        ModelDistributionConfig::install(
            ModelDistributionConfig::parse(QByteArray::fromStdString(manifest.dump())));
        // An id added to the manifest above needs its place here too, or the server has no body to
        // answer with.
        for (const QString id : {"ph-fp16", "ph-int8", "asr-626", "asr-turbo", "tts.piper.fr-fr-siwis-medium",
                                 "tts.piper.de-de-thorsten-medium"})
            serve(id, testsupport::HttpRoute::answer(200, body(id)));
    }

    void serve(const QString& id, testsupport::HttpRoute route) {
        // The path repeats what the manifest spells out in parts: /m from baseUrl, the id from the
        // prefix, then the file name, as in /m/ph-int8/model.onnx.
        server_.setRoute(QStringLiteral("/m/%1/model.onnx").arg(id), std::move(route));
    }

    template <typename Source>
    void useSource() {
        RuntimeSpeechModelManager::Options o;
        o.source = std::make_shared<Source>(
            QHash<QString, QString>{{"HOME", dir_.filePath("home")}, {"HF_HUB_CACHE", dir_.filePath("hub")}});
        RuntimeSpeechModelDownloadController::setInstance(
            std::make_unique<RuntimeSpeechModelDownloadController>(
                std::make_shared<RuntimeSpeechModelManager>(std::move(o))));
    }

    RuntimeSpeechModelDownloadController& downloads() {
        return RuntimeSpeechModelDownloadController::instance();
    }
    RuntimeModelArtifact artifactOf(const QString& id) {
        // The id must be one the manifest lists, since the result of the lookup is dereferenced
        // directly.
        return *downloads().manager().distribution().byId(id);
    }
    bool onDisk(const QString& id) { return downloads().manager().isReady(artifactOf(id)); }
    // Runs a real download from the local server. A failed ASSERT leaves only this helper, so the
    // calling test goes on unless it checks for the failure itself.
    void putOnDisk(const QString& id) {
        ASSERT_NO_THROW(await(downloads().manager().download(artifactOf(id))));
        ASSERT_TRUE(onDisk(id));
    }

    template <typename W>
    W* show(const std::function<W*(QWidget*)>& make, int width = 900, int height = 900,
            tokens::ThemeMode mode = tokens::ThemeMode::light) {
        // The previous window is deleted first, so a widget returned by an earlier show() is gone
        // after the next one. The scopes are placed on the new window before make() runs, so that
        // a constructor can already look up texts and theme through its parent.
        delete window_;
        scopes_.reset();
        window_ = new QWidget;
        scopes_ = std::make_unique<AppScopes>(window_, AppLocale::fromTag(u"en"),
                                              tokens::ThemeSwitch::Config{mode, {}});
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        W* w = make(window_);
        layout->addWidget(w);
        window_->resize(width, height);
        window_->show();
        settle();
        return w;
    }
    template <typename T = QWidget>
    T* shown(const QString& name) const {
        // Several widgets may share a name; the first that is visible and also a T is returned,
        // and null when there is none or nothing has been shown.
        if (!window_) return nullptr;
        for (QWidget* w : window_->findChildren<QWidget*>(name))
            if (w->isVisible())
                if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    bool click(const QString& name) {
        QWidget* w = shown(name);
        if (!w) return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
        return true;
    }

    // Members are destroyed in reverse order, so the temporary home, declared first, outlives
    // everything that keeps files in it.
    testsupport::ScopedDataHome dir_{{.subFolder = "data"}};
    testsupport::LocalHttpServer server_;
    ActiveAccount account_;
    std::unique_ptr<PreferenceStore> prefs_;
    CaptureLog log_;
    std::shared_ptr<SettingsStore> store_;
    QWidget* window_ = nullptr;
    std::unique_ptr<AppScopes> scopes_;
};

}  // namespace tarvello::app::engine_test
