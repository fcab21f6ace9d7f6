// Every control of the context area, light and dark, into
// <build>/gallery/context/<name>-<theme>-<width>.png.
#include "context_fixture.hpp"
#include "screens/context/active_workspace_chip.hpp"
#include "screens/context/input_mic_chip.hpp"
#include "screens/context/language_pair_views.hpp"
#include "screens/context/mic_level_check.hpp"
#include "screens/context/workspace_overview.hpp"
#include "services/audio/live_mic_quality.hpp"
#include "services/audio/mic_input_status.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/context/context_sheet.hpp"

#include <QDir>

namespace tarvello::app {
namespace {

using namespace testing;
using tokens::Brightness;

WorkspaceSummary summary(const char* l1, const char* l2, double score, int streak, std::int64_t xp) {
    WorkspaceSummary s;
    s.l1Code = l1;
    s.l2Code = l2;
    s.workspaceId = QString::fromLatin1(l2).toLower().toStdString();
    s.recentAverageScore = score;
    s.streakDays = streak;
    s.pathXp = xp;
    s.captureCount = 42;
    s.recentErrorCount = 9;
    return s;
}

const WorkspaceSummaries kSummaries = {summary("en", "fr-FR", 72.5, 6, 340),
                                       summary("en", "de-DE", 81, 0, 120),
                                       summary("en", "es-ES", 64.4, 2, 75)};

class ContextGallery : public ::testing::Test {
  protected:
    // Builds the content into a themed window of `size` and saves it.
    void shoot(const char* name, QSize size, Brightness b,
               const std::function<void(QWidget&, QVBoxLayout&)>& build) {
        ContextWindow window(size, b);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        build(window, *layout);
        layout->addStretch(1);
        settle();
        window.resize(size);
        settle();
        const QString dir = tokens::galleryDirFor(QStringLiteral("context"));
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                                    .arg(QString::fromLatin1(name))
                                                    .arg(b == Brightness::dark ? "dark" : "light")
                                                    .arg(size.width()));
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }
    void bothThemes(const char* name, QSize size, const std::function<void(QWidget&, QVBoxLayout&)>& build) {
        for (Brightness b : {Brightness::light, Brightness::dark}) shoot(name, size, b, build);
    }
    StoreAccount acct;
    FakeMic mic;
};

TEST_F(ContextGallery, EveryControlLightAndDark) {
    await(acct.store->setLanguagePair("en", "fr-FR"));
    bothThemes("workspace-chip", {272, 200}, [&](QWidget& w, QVBoxLayout& l) {
        ActiveWorkspaceChip::Config c;
        c.store = acct.store.get();
        c.clock = &mic.clock;
        c.loadStreak = [](const QString&) { return QtFuture::makeReadyFuture(6); };
        c.loadXp = [](const QString&) { return QtFuture::makeReadyFuture<std::int64_t>(340); };
        auto* chip = new ActiveWorkspaceChip(std::move(c), &w);
        chip->setFixedWidth(240);
        l.addWidget(chip);
    });
    bothThemes("language-pair-sheet", {420, 520}, [&](QWidget& w, QVBoxLayout&) {
        (void)showLanguagePairPickerSheet(&w, *acct.store,
                                          {.loader = [] { return QtFuture::makeReadyFuture(kSummaries); }});
    });
    bothThemes("workspace-overview", {640, 420}, [&](QWidget& w, QVBoxLayout& l) {
        l.addWidget(new CrossLanguageOverview(kSummaries, "fr-fr", acct.store.get(), {}, &w));
    });
    for (int width : {400, 640})
        bothThemes("quick-switcher", {width, 320}, [&](QWidget& w, QVBoxLayout& l) {
            l.addWidget(new QuickLanguagePairCardWrap(
                {.summaries = kSummaries, .activeId = "fr-fr", .store = acct.store.get()}, &w));
        });
    bothThemes("workspace-load-error", {400, 200},
               [&](QWidget& w, QVBoxLayout& l) { l.addWidget(new WorkspaceLoadError([] {}, &w)); });

    struct ChipState {
        const char* name;
        MicInputStatusSnapshot status;
        LiveMicQuality quality;
    };
    const std::vector<ChipState> chips = {
        {"mic-chip-ok", {MicInputStatus::ok, QString("USB Mic"), {}, {}}, LiveMicQuality::good},
        {"mic-chip-route",
         {MicInputStatus::ok, QString("USB Mic"), {}, QString("Built-in Microphone")},
         LiveMicQuality::fair},
        {"mic-chip-denied", {MicInputStatus::permissionDenied, {}, {}, {}}, LiveMicQuality::unknown},
        {"mic-chip-default", {MicInputStatus::systemDefault, {}, {}, {}}, LiveMicQuality::unknown},
    };
    for (const auto& c : chips) {
        setMicInputStatus(c.status);
        LiveMicQualitySnapshot q;
        q.quality = c.quality;
        q.level = 0.07;
        q.snrDb = 18.6;
        publishLiveMicQuality(q);
        bothThemes(c.name, {272, 100}, [&](QWidget& w, QVBoxLayout& l) {
            auto* chip = new InputMicChip(
                *acct.store, mic.env(), [] {}, &w);
            chip->setFixedWidth(240);
            l.addWidget(chip);
        });
    }
    resetLiveMicQuality();
    setMicInputStatus({});

    mic.listing = QList<AudioInputDevice>{
        device("usb-1", "USB Mic"), device("bt-1", "AirPods Pro", AudioInputDeviceKind::bluetoothA2dp),
        device("builtin", "Built-in Microphone", AudioInputDeviceKind::builtIn)};
    await(acct.store->setMicDevice(QString("usb-1"), QString("USB Mic")));
    bothThemes("mic-picker-sheet", {420, 560}, [&](QWidget& w, QVBoxLayout&) {
        (void)showMicPickerSheet(&w, *acct.store, mic.env());
        settle();
        if (auto* sheet = w.findChild<MicPickerSheet*>()) {
            for (int i = 0; i < 20; ++i) sheet->meterLevel().level().set(0.1 + 0.03 * (i % 7));
        }
    });
    bothThemes("mic-level-check", {420, 220}, [&](QWidget& w, QVBoxLayout& l) {
        MicCheckEnv env;
        env.devices = mic.env();
        auto* check = new MicLevelCheck(*acct.store, env, &w);
        l.addWidget(check);
        settle();
        for (int i = 0; i < 28; ++i) check->level().level().set(0.05 + 0.04 * (i % 6));
    });
}

}  // namespace
}  // namespace tarvello::app
