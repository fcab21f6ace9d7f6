// The review's preference controls against a real settings store over a temporary account.
#include "widgets/review/intonation_preferences.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/account/active_account.hpp"
#include "services/settings/settings_store.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/capture_log/capture_log.hpp"
#include "widgets/settings/segmented.hpp"

namespace tarvello::app {
namespace {

template <typename T>
T await(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct StoreAccount {
    QTemporaryDir dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    StoreAccount() {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        account.setKey("acct_review_prefs");
        prefs = std::make_unique<PreferenceStore>(ActiveAccount::preferencesPath());
        store = await(SettingsStore::load(
            *prefs, account, [this] { return ErrorLibrary::open(account, NotationServices{}); }, log));
    }
    ~StoreAccount() {
        await(store->mirrorIdle());
        store.reset();
        await(AppDatabase::closeAllShared());
    }
};

struct Window {
    Window() : texts(&root, AppLocale::fromTag(u"en")) {
        tokens::TvThemeScope::install(&root, tokens::tvTheme());
        root.resize(720, 900);
    }
    template <typename W>
    W* hold(W* w) {
        w->setParent(&root);
        w->setGeometry(0, 0, 720, 900);
        root.show();
        w->show();
        settle();
        return w;
    }
    template <typename W = QWidget>
    W* find(const char* key) const {
        return root.findChild<W*>(QString::fromLatin1(key));
    }
    QWidget root;
    LocalizationScope texts;
};

void tap(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

TEST(IntonationDisplayPreferenceControl, WithoutAStoreTakesNoSpace) {
    Window win;
    auto* control = win.hold(new IntonationDisplayPreferenceControl(nullptr, false));
    EXPECT_EQ(control->sizeHint(), QSize(0, 0));
    EXPECT_EQ(control->heightForWidth(400), 0);
    EXPECT_EQ(win.find("review-view-waveform-pitch-toggle"), nullptr);
}

TEST(IntonationDisplayPreferenceControl, NotationSwitchAndCardsWriteTheStore) {
    StoreAccount acct;
    SettingsStore& s = *acct.store;
    await(s.setL2Language(QStringLiteral("en-US")));
    await(s.setIntonationDisplayMode(IntonationDisplayMode::off));
    Window win;
    win.hold(new IntonationDisplayPreferenceControl(&s, false));
    for (const char* key : {"review-view-intonation-control", "review-view-prosody-ribbon-toggle",
                            "review-view-sentence-prosody-arrows-toggle", "review-view-waveform-pitch-toggle"})
        EXPECT_NE(win.find(key), nullptr) << key;
    EXPECT_EQ(win.find("review-view-tone-overlay-toggle"), nullptr);
    EXPECT_EQ(win.find("review-view-tone-mode"), nullptr);

    // Off → on gives pattern7; a card picks its notation; the off card is switching off;
    // switching on again gives pattern7, not the notation picked before.
    auto intonationSwitch = [&] { return win.find<LabeledToggle>("review-view-intonation-toggle")->chrome(); };
    tap(intonationSwitch());
    EXPECT_EQ(s.intonationDisplayMode.value(), IntonationDisplayMode::pattern7);
    tap(win.find("intonation-mode-card-hat"));
    EXPECT_EQ(s.intonationDisplayMode.value(), IntonationDisplayMode::hat);
    tap(win.find("intonation-mode-card-off"));
    EXPECT_EQ(s.intonationDisplayMode.value(), IntonationDisplayMode::off);
    tap(intonationSwitch());
    EXPECT_EQ(s.intonationDisplayMode.value(), IntonationDisplayMode::pattern7);

    // Each switch writes its own setting and shows the stored value after the rebuild.
    struct Row {
        const char* key;
        Notifier<bool>& setting;
    };
    const Row rows[] = {{"review-view-prosody-ribbon-toggle", s.prosodyRibbonEnabled},
                        {"review-view-sentence-prosody-arrows-toggle", s.sentenceProsodyArrowsEnabled},
                        {"review-view-waveform-pitch-toggle", s.waveformPitchEnabled}};
    for (const Row& r : rows) {
        const bool before = r.setting.value();
        tap(win.find<PreferenceSwitch>(r.key));
        EXPECT_EQ(r.setting.value(), !before) << r.key;
        EXPECT_EQ(win.find<PreferenceSwitch>(r.key)->isChecked(), !before) << r.key;
    }
}

TEST(IntonationDisplayPreferenceControl, MandarinShowsTonesInsteadOfNotationsAndMelody) {
    StoreAccount acct;
    SettingsStore& s = *acct.store;
    await(s.setL2Language(QStringLiteral("en-US")));
    Window win;
    win.hold(new IntonationDisplayPreferenceControl(&s, true));
    ASSERT_NE(win.find("review-view-intonation-control"), nullptr);
    // The group follows a change of practice language without being rebuilt by its owner.
    await(s.setL2Language(QStringLiteral("zh-CN")));
    settle();
    EXPECT_EQ(win.find("review-view-intonation-control"), nullptr);
    EXPECT_EQ(win.find("review-view-prosody-ribbon-toggle"), nullptr);
    EXPECT_EQ(win.find("review-view-sentence-prosody-arrows-toggle"), nullptr);
    EXPECT_NE(win.find("review-view-waveform-pitch-toggle"), nullptr);

    const bool tones = s.toneOverlayEnabled.value();
    tap(win.find<PreferenceSwitch>("review-view-tone-overlay-toggle"));
    EXPECT_EQ(s.toneOverlayEnabled.value(), !tones);

    auto* mode = win.find<SegmentedView>("review-view-tone-mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->segmentCount(), 3);
    EXPECT_TRUE(mode->segment(0)->config().selected);  // compare by default
    tap(mode->segment(1));
    EXPECT_EQ(s.toneOverlayMode.value(), ToneOverlayMode::observed);
    tap(win.find<SegmentedView>("review-view-tone-mode")->segment(2));
    EXPECT_EQ(s.toneOverlayMode.value(), ToneOverlayMode::target);
    EXPECT_TRUE(win.find<SegmentedView>("review-view-tone-mode")->segment(2)->config().selected);
}

}  // namespace
}  // namespace tarvello::app
