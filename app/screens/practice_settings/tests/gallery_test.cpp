// Pictures of the three panels, light and dark, wide and narrow, into gallery/settings: the
// audio panel while its check records and after a failed listing, the language panel of a
// Mandarin learner, and the review panel for Mandarin and for English.
#include "data/language_registry.hpp"
#include "screens/context/tests/context_fixture.hpp"
#include "screens/practice_settings/practice_settings_panels.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

#include <QDir>

namespace tarvello::app {
namespace {

using namespace testing;

class PanelGallery : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { await(LanguageRegistry::ensureLoaded()); }
    StoreAccount acct;
    QTemporaryDir scratch;

    void shoot(const QString& name, const std::function<QWidget*(QWidget*)>& make,
               const std::function<void(QWidget*)>& before = {}) {
        const QString dir = tokens::galleryDirFor(QStringLiteral("settings"));
        QDir().mkpath(dir);
        for (auto b : {tokens::Brightness::light, tokens::Brightness::dark})
            for (int width : {1000, 420}) {
                ContextWindow window({width, 1500}, b);
                QWidget* panel = make(&window);
                panel->resize(width, 1500);
                panel->show();
                settle();
                if (before) before(panel);
                settle();
                const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, name, b == tokens::Brightness::light ? "light" : "dark")
                                         .arg(width);
                EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
                delete panel;
                settle();
            }
    }
};

TEST_F(PanelGallery, AudioPanel) {
    FakeMic mic;
    mic.listing = QList<AudioInputDevice>{device("usb-1", "USB Studio Microphone"), device("bt", "Headset")};
    await(acct.store->setMicDevice(QString("usb-1"), QString("USB Studio Microphone")));
    ChunkStream::Emitter feed;
    auto env = [&] {
        AudioPanelEnv e;
        e.settings = acct.store.get();
        e.check.devices = mic.env();
        e.check.scratchFolder = [this] { return scratch.path(); };
        e.check.players = [] { return std::make_unique<FakeCheckPlayer>(std::make_shared<PlayerLog>()); };
        e.check.startStream = [&feed](const std::optional<AudioInputDevice>&, AudioRecorder&) {
            return QtFuture::makeReadyFuture(
                AudioStreamHandle{ChunkStream::fedBy(&feed), [] { return QtFuture::makeReadyFuture(); }});
        };
        return e;
    };
    shoot(
        "audio-panel-checking", [&](QWidget* p) { return new AudioPanel(env(), p); },
        [&](QWidget* panel) {
            auto* audio = static_cast<AudioPanel*>(panel);
            audio->runMicCheck();
            spinUntil([&] { return audio->countdown() == 5; });
            for (int i = 0; i < 12; ++i) {
                QByteArray chunk;
                for (int n = 0; n < 800; ++n) {
                    const qint16 v = qint16((n % 2 ? 1 : -1) * (2000 + 1500 * (i % 5)));
                    chunk.append(reinterpret_cast<const char*>(&v), 2);
                }
                feed.chunk(chunk);
                mic.clock.advance(160);
                settle();
            }
        });
    mic.listingFails = true;
    shoot("audio-panel-listing-failed", [&](QWidget* p) { return new AudioPanel(env(), p); });
}

TEST_F(PanelGallery, LanguagePanelForAMandarinLearner) {
    await(acct.store->setLanguagePair("en", "zh-CN"));
    shoot("language-panel-mandarin", [&](QWidget* p) {
        LanguagePanelEnv e;
        e.settings = acct.store.get();
        return new LanguagePanel(std::move(e), p);
    });
}

TEST_F(PanelGallery, ReviewPanelForMandarinAndEnglish) {
    for (const auto& [l1, l2, name] : std::vector<std::tuple<QString, QString, QString>>{
             {"en", "zh-CN", "review-panel-mandarin"}, {"fr", "en-US", "review-panel-english"}}) {
        await(acct.store->setLanguagePair(l1, l2));
        shoot(name, [&](QWidget* p) { return new ReviewPanel(*acct.store, p); });
    }
}

}  // namespace
}  // namespace tarvello::app
