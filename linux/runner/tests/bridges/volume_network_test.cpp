#include "../channel_fixture.hpp"
#include "host/audio/system_volume_plugin.hpp"
#include "host/system/voice_network_plugin.hpp"
#include "testsupport/e2e/private_servers.hpp"

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

TEST(SystemVolume, ReadsBackVolumeAndMuteSetWithPactl) {
    TV_REQUIRE_PULSE();
    AppSide app;
    channels::PluginRegistry registry(app.pair.host());
    SystemVolumePlugin::registerWith(registry.registrarForPlugin("SystemVolumePlugin"));
    PrivatePulse& pulse = *privatePulse();
    const QString index = pulse.pactl({"list", "short", "sinks"}).section('\t', 0, 0).trimmed();
    struct Case {
        const char* volume;
        const char* mute;
        double level;
        bool muted;
    };
    for (const Case& c :
         {Case{"40%", "1", 0.40, true}, Case{"100%", "0", 1.0, false}, Case{"150%", "0", 1.0, false}}) {
        SCOPED_TRACE(c.volume);
        bool ok = false;
        pulse.pactl({"set-sink-volume", PrivatePulse::kSink, c.volume}, &ok);
        ASSERT_TRUE(ok);
        pulse.pactl({"set-sink-mute", PrivatePulse::kSink, c.mute}, &ok);
        ASSERT_TRUE(ok);
        const QVariantMap read = app.call(SystemVolumePlugin::kChannel, "read").value.toMap();
        EXPECT_EQ(read["output"], QVariant(index));
        EXPECT_NEAR(read["level"].toDouble(), c.level, 0.005);
        EXPECT_EQ(read["level"].typeId(), QMetaType::Double);
        EXPECT_EQ(read["muted"], QVariant(c.muted));
    }
    EXPECT_EQ(app.call(SystemVolumePlugin::kChannel, "write").kind,
              channels::MethodResponse::Kind::NotImplemented);
}

TEST(SystemVolume, NoServerReadsAsNull) {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tarvello-test/pulse");
    AppSide app;
    channels::PluginRegistry registry(app.pair.host());
    SystemVolumePlugin::registerWith(registry.registrarForPlugin("SystemVolumePlugin"));
    const channels::MethodResponse r = app.call(SystemVolumePlugin::kChannel, "read");
    qputenv("PULSE_SERVER", saved);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_FALSE(r.value.isValid());
}

TEST(VoiceNetwork, StatusWordsFromThePath) {
    struct Case {
        NetworkPath path;
        const char* word;
    };
    const Case cases[] = {
        {{false, true, true}, "offline"},
        {{true, true, true}, "constrained"},
        {{true, false, true}, "metered"},
        {{true, false, false}, "unmetered"},
    };
    for (const Case& c : cases) EXPECT_EQ(networkStatusWord(c.path), c.word);
}

TEST(VoiceNetwork, ListenersHearTheStatusAtOnceAndOnEveryUpdate) {
    AppSide app;
    channels::PluginRegistry registry(app.pair.host());
    auto& r = registry.registrarForPlugin("VoiceNetworkPlugin");
    auto& plugin = r.addPlugin(std::make_unique<VoiceNetworkPlugin>());
    channels::MethodChannel(app.pair.host(), VoiceNetworkPlugin::kMethodsChannel)
        .setMethodCallHandler(
            [&](const channels::MethodCall& c, const channels::MethodResult& res) { plugin.handle(c, res); });
    channels::EventChannel(app.pair.host(), VoiceNetworkPlugin::kEventsChannel).setStreamHandler(&plugin);

    EXPECT_EQ(app.call(VoiceNetworkPlugin::kMethodsChannel, "getNetworkEligibility").value,
              QVariant(QVariantMap{{"status", "unknown"}}));
    QStringList heard;
    channels::EventSubscription sub =
        channels::EventChannel(app.pair.app(), VoiceNetworkPlugin::kEventsChannel)
            .listen({[&](const QVariant& v) { heard << v.toMap()["status"].toString(); }});
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard, QStringList{"unknown"});
    plugin.pathUpdate({true, false, true});
    plugin.pathUpdate({true, false, true});  // unchanged, still told
    ASSERT_TRUE(spinUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, QStringList({"unknown", "metered", "metered"}));
    EXPECT_EQ(app.call(VoiceNetworkPlugin::kMethodsChannel, "getNetworkEligibility").value,
              QVariant(QVariantMap{{"status", "metered"}}));
    sub.cancel();
    spinFor(50);
    plugin.pathUpdate({false, false, false});
    spinFor(100);
    EXPECT_EQ(heard.size(), 3);
    EXPECT_EQ(app.call(VoiceNetworkPlugin::kMethodsChannel, "other").kind,
              channels::MethodResponse::Kind::NotImplemented);
}

TEST(VoiceNetwork, RegisteredPluginAnswersWithoutABackend) {
    AppSide app;
    channels::PluginRegistry registry(app.pair.host());
    VoiceNetworkPlugin::registerWith(registry.registrarForPlugin("VoiceNetworkPlugin"));
    const QString status = app.call(VoiceNetworkPlugin::kMethodsChannel, "getNetworkEligibility")
                               .value.toMap()["status"]
                               .toString();
    EXPECT_TRUE(QStringList({"unknown", "offline", "metered", "unmetered"}).contains(status))
        << status.toStdString();
}
