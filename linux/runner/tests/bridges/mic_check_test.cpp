// The shell's microphone picker and level check over the real host plug-ins, against the
// private PulseAudio: the picker lists its sources, the check records the 440 Hz sine
// into a 16 kHz mono file and plays it back on the null sink, then deletes it.
#include "../channel_fixture.hpp"
#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "host/engine/quindle_engine_plugin.hpp"
#include "l10n/localization.hpp"
#include "screens/context/mic_level_check.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "widgets/context/mic_picker.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace tarvello;
using namespace tarvello::host;
using namespace tarvello::host::testing;

namespace {

struct Shell : AppSide {
    channels::PluginRegistry registry{pair.host()};
    tarvello::testsupport::ScopedDataHome data;
    app::ActiveAccount account;
    std::unique_ptr<app::PreferenceStore> prefs;
    app::CaptureLog log;
    std::shared_ptr<app::SettingsStore> store;
    QWidget window;
    app::LocalizationScope texts{&window, app::AppLocale::fromTag(u"en")};
    Shell() {
        QuindleEnginePlugin::registerWith(registry.registrarForPlugin("QuindleEnginePlugin"));
        account.setKey("acct_mic_check");
        prefs = std::make_unique<app::PreferenceStore>(app::ActiveAccount::preferencesPath());
        store = awaitFuture(app::SettingsStore::load(
            *prefs, account, [this] { return app::ErrorLibrary::open(account, app::NotationServices{}); },
            log));
        tokens::TvThemeScope::install(&window, tokens::tvTheme(tokens::Brightness::light));
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(420, 600);
        window.show();
    }
    ~Shell() {
        store.reset();
        awaitFuture(app::AppDatabase::closeAllShared());
    }
};

}  // namespace

TEST(AppMicCheck, PickerListsTheSourcesAndTheCheckPlaysTheRecordedSineOnTheNullSink) {
    TV_REQUIRE_PULSE();
    Shell shell;
    app::MicDevicesEnv devices;
    devices.host = &shell.pair.app();

    const QList<app::AudioInputDevice> listed = awaitFuture(app::MicPicker::loadDevices(devices));
    QStringList ids;
    for (const auto& d : listed) ids << d.id;
    EXPECT_TRUE(ids.contains(PrivatePulse::kSine)) << ids.join(",").toStdString();
    {
        app::MicPickerSheet sheet(*shell.store, devices, {}, {}, &shell.window);
        ASSERT_TRUE(spinUntil([&] { return !sheet.loading(); }, 8000));
        EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("mic-sheet-device-") + PrivatePulse::kSine),
                  nullptr);
        EXPECT_TRUE(spinUntil([&] { return sheet.meterLevel().level().value() > 0.01; }, 8000))
            << "the sheet's meter hears the sine";
    }

    shell.store->denoiseLevel.set(0);
    QTemporaryDir scratch;
    app::MicCheckEnv env;
    env.devices = devices;
    env.log = &shell.log;
    env.scratchFolder = [&] { return scratch.path(); };
    app::MicLevelCheck check(*shell.store, env, &shell.window);
    ASSERT_TRUE(spinUntil([&] { return check.level().level().value() > 0.01; }, 8000))
        << "the idle meter runs";

    check.startCheck();
    ASSERT_TRUE(spinUntil([&] { return check.phase() == app::MicLevelCheck::Phase::playing; }, 12000))
        << "no playback; log: "
        << (shell.log.snapshot().isEmpty() ? "" : shell.log.snapshot()[0].toIdeLine().toStdString());
    ASSERT_EQ(check.filesToDelete().size(), 1u);
    const QString path = check.filesToDelete()[0];
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // Five seconds from the stream start; the first chunks take a moment to arrive.
    ASSERT_GT(wav.size(), 44 + 3 * 32000) << "most of five seconds of audio";
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1) << "mono";
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
    // The sine: 880 sign changes a second at 16 kHz.
    int crossings = 0;
    const qsizetype samples = (wav.size() - 44) / 2;
    auto at = [&](qsizetype i) { return qFromLittleEndian<qint16>(wav.constData() + 44 + i * 2); };
    for (qsizetype i = 1601; i < samples; ++i) crossings += (at(i - 1) < 0) != (at(i) < 0);
    EXPECT_NEAR(crossings / (double(samples - 1600) / 16000.0), 880, 40);

    EXPECT_TRUE(spinUntil(
        [] {
            return !privatePulse()->pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty();
        },
        5000))
        << "nothing reached the null sink";
    ASSERT_TRUE(spinUntil([&] { return check.phase() == app::MicLevelCheck::Phase::idle; }, 12000));
    EXPECT_FALSE(QFile::exists(path)) << "deleted after playback";
}
