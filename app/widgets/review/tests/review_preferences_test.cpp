// The review's preference controls against a real settings store over a temporary account.
#include "widgets/review/intonation_preferences.hpp"
#include "widgets/review/reading_aid_ruby.hpp"
#include "widgets/review/reading_aid_views.hpp"

#include <QCoreApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include "engine/dao/error_library.hpp"
#include "engine/db/app_database.hpp"
#include "l10n/localization.hpp"
#include "services/settings/settings_store.hpp"
#include "testsupport/data_home/scoped_data_home.hpp"
#include "tone/mandarin_lexicon.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/account/active_account.hpp"
#include "util/capture_log/capture_log.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/settings/segmented.hpp"
#include "widgets/tv_text.hpp"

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
    testsupport::ScopedDataHome dir;
    ActiveAccount account;
    std::unique_ptr<PreferenceStore> prefs;
    CaptureLog log;
    std::shared_ptr<SettingsStore> store;
    StoreAccount() {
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
        return childOfType<W>(&root, QString::fromLatin1(key));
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
    EXPECT_LE(control->layout()->totalHeightForWidth(400), 0);
    EXPECT_EQ(control->layout()->count(), 0);
    EXPECT_EQ(win.find("review-view-waveform-pitch-toggle"), nullptr);
}

TEST(IntonationDisplayPreferenceControl, NotationSwitchAndCardsWriteTheStore) {
    StoreAccount acct;
    SettingsStore& s = *acct.store;
    await(s.setL2Language(QStringLiteral("en-US")));
    await(s.setIntonationDisplayMode(IntonationDisplayMode::off));
    Window win;
    win.hold(new IntonationDisplayPreferenceControl(&s, false));
    for (const char* key :
         {"review-view-intonation-control", "review-view-prosody-ribbon-toggle",
          "review-view-sentence-prosody-arrows-toggle", "review-view-waveform-pitch-toggle"})
        EXPECT_NE(win.find(key), nullptr) << key;
    EXPECT_EQ(win.find("review-view-tone-overlay-toggle"), nullptr);
    EXPECT_EQ(win.find("review-view-tone-mode"), nullptr);

    // Off → on gives pattern7; a card picks its notation; the off card is switching off;
    // switching on again gives pattern7, not the notation picked before.
    auto intonationSwitch = [&] {
        return win.find<LabeledToggle>("review-view-intonation-toggle")->chrome();
    };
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

TEST(ReadingAidToggle, FollowsThePracticeLanguageAndWritesTheSetting) {
    StoreAccount acct;
    SettingsStore& s = *acct.store;
    await(s.setL2Language(QStringLiteral("fr-FR")));
    Window win;
    auto* toggle = win.hold(new ReadingAidToggle(&s, true));
    // No aid for French: nothing shown, no space taken.
    EXPECT_EQ(win.find("reading-aid-switch"), nullptr);
    EXPECT_EQ(toggle->sizeHint(), QSize(0, 0));

    await(s.setL2Language(QStringLiteral("zh-CN")));
    settle();
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_GT(toggle->sizeHint().height(), 0);
    EXPECT_NE(win.find("pinyin-reading-aid-card"), nullptr);
    auto* preview = childOfType<ReadingAidRuby>(win.find("pinyin-reading-aid-preview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->rubyLayout().columns.size(), 2);
    EXPECT_EQ(preview->rubyLayout().columns[1].reading, QStringLiteral("hǎo"));
    auto* sw = win.find<LabeledToggle>("reading-aid-switch");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->chrome()->accessibleName(), QStringLiteral("Pinyin"));
    EXPECT_EQ(sw->chrome()->toolTip(), QStringLiteral("Hide the pronunciation above the text"));
    tap(sw->chrome());
    EXPECT_FALSE(s.readingAidEnabled.value());
    EXPECT_EQ(win.find<LabeledToggle>("reading-aid-switch")->chrome()->toolTip(),
              QStringLiteral("Show the pronunciation above the text"));

    // Japanese has its own aid and no pinyin sample.
    await(s.setL2Language(QStringLiteral("ja-JP")));
    settle();
    EXPECT_EQ(win.find("pinyin-reading-aid-card"), nullptr);
    EXPECT_EQ(win.find<LabeledToggle>("reading-aid-switch")->chrome()->accessibleName(),
              QStringLiteral("Furigana"));
}

TEST(ReadingAidText, RubyOnlyWhereAnAidAppliesAndIsOn) {
    PinyinLexicon::ensureLoaded();
    while (!PinyinLexicon::value().value()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    StoreAccount acct;
    SettingsStore& s = *acct.store;
    await(s.setReadingAidEnabled(true));
    Window win;
    const tokens::TvTextStyle style = tokens::TvTextStyle{}.withSize(20);
    auto text = [&](const char* words, const char* language, std::optional<bool> force = std::nullopt) {
        return win.hold(makeReadingAidText({.text = QString::fromUtf8(words),
                                            .languageCode = QString::fromLatin1(language),
                                            .style = style,
                                            .force = force,
                                            .store = &s}));
    };
    auto* french = text("Bonjour", "fr-FR");
    EXPECT_EQ(french->provider(), nullptr);
    EXPECT_NE(dynamic_cast<TvText*>(french->content()), nullptr);

    auto* chinese = text("你好", "zh-CN");
    auto* ruby = dynamic_cast<ReadingAidRuby*>(chinese->content());
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(ruby->accessibleName(), QStringLiteral("你好"));
    EXPECT_DOUBLE_EQ(ruby->rubyLayout().readingRow, 11 * 1.35);  // 20 × 0.55

    // Switching the aid off rebuilds the text plain, in place; a forced text ignores the setting.
    auto* forced = text("你好", "zh-CN", true);
    await(s.setReadingAidEnabled(false));
    settle();
    EXPECT_EQ(chinese->provider(), nullptr);
    EXPECT_EQ(dynamic_cast<ReadingAidRuby*>(chinese->content()), nullptr);
    EXPECT_NE(dynamic_cast<ReadingAidRuby*>(forced->content()), nullptr);
    await(s.setReadingAidEnabled(true));
    settle();
    EXPECT_NE(dynamic_cast<ReadingAidRuby*>(chinese->content()), nullptr);

    // Text without any reading stays plain even under an aid.
    EXPECT_EQ(dynamic_cast<ReadingAidRuby*>(text("abc", "zh-CN")->content()), nullptr);
}

}  // namespace
}  // namespace tarvello::app
