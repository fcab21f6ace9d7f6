// A learner's first run in the running application under Xvfb, light and dark.
//
// First launch: the recognisers trickle in from a local HTTP server. The learner opens the set-up
// screen's language selector (top right) while the rows move on under its menu, picks Deutsch
// and reads the set-up in German at 1600 and 390 wide; the downloads go on, the onboarding opens in German
// (the choice is kept, never reseeded from the system's locale) with flags and stage badges in its pickers,
// and Spanish picked to practise is stored with the system voice.
//
// Quiet playback: with the private PulseAudio's output turned down to 3 %, a drill's "hear the
// sentence" slides the low-volume notice down from above the window's top edge before the
// speech plays, at 1600 and 390 wide.
//
// Screenshots go to screenshots/first_run in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "services/prefs/preference_store.hpp"
#include "startup/tests/whole_app_host.hpp"
#include "startup/tests/whole_app_main.hpp"
#include "startup/tests/whole_app_support.hpp"
#include "testsupport/e2e/build_tree.hpp"
#include "testsupport/e2e/private_servers.hpp"
#include "testsupport/local_http_server.hpp"

namespace {

namespace wholeapp = tarvello::app::wholeapp;
using tarvello::host::testing::PrivatePulse;
using tarvello::testsupport::HttpRoute;
using tarvello::testsupport::ThreadedLocalHttpServer;
using wholeapp::shownNamed;

void click(QWidget* w, QPoint at = {}) {
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

QStringList shownTexts(QWidget* w) {
    return w ? wholeapp::textsUnder(w) : QStringList();
}

// ---------------------------------------------------------------------------------------
// The launched side.

class FirstLaunchDriver : public wholeapp::StepDriver {
  public:
    explicit FirstLaunchDriver(QWidget* window) : StepDriver(window, QStringLiteral("first-launch")) {
        // The whole window on the 1600 px wide screen.
        window_->move(0, 0);
        window_->resize(1600, 900);
        steps_ = {
            {"provisioning",
             [this] {
                 return window_->width() == 1600 && selectorButton() &&
                        shownNamed(window_, "provisioning-title");
             },
             [this] {
                 titles_ << titleText();
                 shoot("provisioning-1600");
                 pressedOver_ = shownTexts(shownNamed(window_, "provisioning-screen"));
                 click(selectorButton());
             },
             90'000},
            // The menu stays open while the download moves the rows on under it.
            {"language-menu",
             [this] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 if (!menu) return false;
                 if (!openMenu_) openMenu_ = menu;
                 return menu == openMenu_ &&
                        shownTexts(shownNamed(window_, "provisioning-screen")) != pressedOver_;
             },
             [this] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 menuOverTexts_ = shownTexts(shownNamed(window_, "provisioning-screen"));
                 for (QAction* a : menu->actions()) menuRowHeights_.append(menu->actionGeometry(a).height());
                 QAction* deutsch = nullptr;
                 for (QAction* a : menu->actions()) {
                     menuItems_ << a->text();
                     if (a->data().toString() == u"de") deutsch = a;
                 }
                 menuTop_ = menu->geometry().top() - selectorButton()->mapToGlobal(QPoint(0, 0)).y();
                 shoot("language-menu-1600");
                 if (deutsch) click(menu, menu->actionGeometry(deutsch).center());
             }},
            {"provisioning-de",
             [this] {
                 return selectorButton() && selectorButton()->text() == u"DE" && !titleText().isEmpty() &&
                        titleText() != titles_.value(0);
             },
             [this] {
                 titles_ << titleText();
                 provisioningTexts_ = shownTexts(shownNamed(window_, "provisioning-screen"));
                 shoot("provisioning-de-1600");
                 window_->resize(390, 844);
             },
             20'000, 400},
            {"provisioning-de-390",
             [this] {
                 return window_->width() <= 400 && selectorButton() && selectorButton()->text() == u"DE";
             },
             [this] {
                 QWidget* selector = shownNamed(window_, "provisioning-language-selector");
                 const QWidget* screen = shownNamed(window_, "provisioning-screen");
                 selectorInset390_ =
                     screen->width() - (selector->mapTo(screen, QPoint(selector->width(), 0)).x());
                 shoot("provisioning-de-390");
                 window_->resize(1600, 900);
             },
             20'000, 400},
            {"welcome", [this] { return window_->width() == 1600 && primaryOf("onboarding-step-welcome"); },
             [this] {
                 welcomeTexts_ = shownTexts(shownNamed(window_, "onboarding-step-welcome"));
                 shoot("onboarding-welcome-1600");
                 click(primaryOf("onboarding-step-welcome"));
             },
             120'000, 600},
            {"setup",
             [this] {
                 return primaryOf("onboarding-step-setup") && l2Dropdown() && l2Dropdown()->isEnabled();
             },
             [this] {
                 setupTexts_ = shownTexts(shownNamed(window_, "onboarding-step-setup"));
                 shoot("onboarding-setup-1600");
                 click(l2Dropdown());
             },
             20'000, 600},
            {"l2-menu", [this] { return openList() != nullptr && spanishRow() >= 0; },
             [this] {
                 QListWidget* list = openList();
                 const int row = spanishRow();
                 list->scrollToItem(list->item(row));
                 QApplication::processEvents();
                 // Each row shows its flag label; the stage badges beside them.
                 for (int i = 0; i < list->count(); ++i)
                     if (QWidget* content = list->itemWidget(list->item(i)))
                         for (QWidget* w : content->findChildren<QWidget*>())
                             if (w->objectName().startsWith(QLatin1String("language-stage-badge-")) &&
                                 w->isVisibleTo(content))
                                 ++badges_;
                 rowsWithContent_ = 0;
                 for (int i = 0; i < list->count(); ++i)
                     rowsWithContent_ += list->itemWidget(list->item(i)) ? 1 : 0;
                 rows_ = list->count();
                 shoot("onboarding-l2-menu-1600");
                 click(list->viewport(), list->visualItemRect(list->item(row)).center());
             },
             20'000, 600},
            // Spanish is stored at once: its enhanced reading voice is the system's (the language
            // table names no enhanced voice for any language), so there is nothing to ask.
            {"picked",
             [this] {
                 if (shownNamed(window_, "enhanced-voice-dialog")) voiceAsked_ = true;
                 return !shownNamed(window_, "enhanced-voice-dialog") && shownSpanish();
             },
             [this] {
                 pickedTexts_ = shownTexts(shownNamed(window_, "onboarding-step-setup"));
                 shoot("onboarding-setup-picked-1600");
                 window_->resize(390, 844);
             },
             20'000, 1500},
            {"setup-390",
             [this] {
                 if (shownNamed(window_, "enhanced-voice-dialog")) voiceAsked_ = true;
                 return window_->width() <= 400 && primaryOf("onboarding-step-setup") && shownSpanish();
             },
             [this] {
                 shoot("onboarding-setup-390");
                 finish({});
             },
             20'000, 800},
        };
    }

  private:
    QJsonObject result() const override {
        return {{"titles", QJsonArray::fromStringList(titles_)},
                {"menuItems", QJsonArray::fromStringList(menuItems_)},
                {"menuTop", menuTop_},
                {"selectorInset390", selectorInset390_},
                {"provisioning", QJsonArray::fromStringList(provisioningTexts_)},
                {"pressedOver", QJsonArray::fromStringList(pressedOver_)},
                {"menuOver", QJsonArray::fromStringList(menuOverTexts_)},
                {"menuRowHeights", menuRowHeights_},
                {"welcome", QJsonArray::fromStringList(welcomeTexts_)},
                {"setup", QJsonArray::fromStringList(setupTexts_)},
                {"rows", rows_},
                {"rowsWithContent", rowsWithContent_},
                {"badges", badges_},
                {"voiceAsked", voiceAsked_},
                {"picked", QJsonArray::fromStringList(pickedTexts_)}};
    }

    QToolButton* selectorButton() const {
        return qobject_cast<QToolButton*>(
            shownNamed(shownNamed(window_, "provisioning-language-selector"), "ui-language-selector"));
    }
    QString titleText() const {
        QWidget* title = shownNamed(window_, "provisioning-title");
        return title ? title->accessibleName() : QString();
    }
    QWidget* primaryOf(const char* step) const {
        return wholeapp::enabledNamed(shownNamed(window_, QString::fromLatin1(step)), "onboarding-primary");
    }
    // The practice-language picker's dropdown button (the picker's only child widget).
    QWidget* l2Dropdown() const {
        QWidget* picker = shownNamed(window_, "onboarding-language-l2-dropdown");
        if (!picker) return nullptr;
        for (QWidget* w : picker->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QListWidget* openList() const {
        auto* list = qobject_cast<QListWidget*>(
            QApplication::activePopupWidget()
                ? QApplication::activePopupWidget()->findChild<QListWidget*>("TypeAheadDropdown list")
                : nullptr);
        return list && list->isVisible() ? list : nullptr;
    }
    int spanishRow() const {
        QListWidget* list = openList();
        if (!list) return -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(u" · es-ES")) return i;
        return -1;
    }

    // The practice picker shows Spanish.
    bool shownSpanish() const {
        for (const QString& t : shownTexts(shownNamed(window_, "onboarding-language-l2-dropdown")))
            if (t.endsWith(u" · es-ES")) return true;
        return false;
    }

    QStringList titles_, menuItems_, provisioningTexts_, welcomeTexts_, setupTexts_, pickedTexts_;
    QStringList pressedOver_, menuOverTexts_;
    QPointer<QMenu> openMenu_;
    QJsonArray menuRowHeights_;
    int menuTop_ = -1, selectorInset390_ = -1, rows_ = 0, rowsWithContent_ = 0, badges_ = 0;
    bool voiceAsked_ = false;
};

class QuietDrillDriver : public wholeapp::StepDriver {
  public:
    explicit QuietDrillDriver(QWidget* window) : StepDriver(window, QStringLiteral("quiet-drill")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        connect(&sampler_, &QTimer::timeout, this, [this] { sample(); });
        steps_ = {
            {"home",
             [this] { return shownNamed(window_, "home-shell") && shownNamed(window_, "nav-library"); },
             [this] { click(shownNamed(window_, "nav-library")); }, 90'000},
            {"library", [this] { return shownNamed(window_, "library-section-exercises") != nullptr; },
             [this] { click(shownNamed(window_, "library-section-exercises")); }},
            {"catalogue", [this] { return wholeapp::enabledNamed(window_, "exercise-start-sound.drill"); },
             [this] { click(shownNamed(window_, "exercise-start-sound.drill")); }, 60'000, 1200},
            {"drill",
             [this] {
                 return shownNamed(window_, "drill-screen") &&
                        wholeapp::enabledNamed(window_, "drill-record") &&
                        wholeapp::enabledNamed(window_, "drill-play-word");
             },
             [this] {
                 shoot("drill-1600");
                 // Where the notice stands, every few milliseconds from the press on.
                 sampler_.start(4);
                 click(shownNamed(window_, "drill-play-word"));
             },
             60'000, 2500},
            {"notice",
             [this] {
                 QWidget* banner = shownNamed(window_, "low-volume-notice");
                 return banner && banner->y() == 8;
             },
             [this] {
                 sampler_.stop();
                 QWidget* banner = shownNamed(window_, "low-volume-notice");
                 noticeTexts_ = shownTexts(banner);
                 noticeInWindow_ = banner->window() == window_->window();
                 noticeWidth1600_ = banner->width();
                 shoot("notice-1600");
                 window_->resize(390, 844);
             },
             20'000, 300},
            {"notice-390",
             [this] { return window_->width() <= 400 && shownNamed(window_, "low-volume-notice"); },
             [this] {
                 QWidget* banner = shownNamed(window_, "low-volume-notice");
                 noticeWidth390_ = banner->width();
                 shoot("notice-390");
                 click(shownNamed(banner, "low-volume-notice-close"));
             },
             20'000, 600},
            {"closed", [this] { return !shownNamed(window_, "low-volume-notice"); },
             [this] {
                 shoot("drill-390");
                 finish({});
             },
             20'000, 400},
        };
    }

  private:
    void sample() {
        QWidget* banner = shownNamed(window_, "low-volume-notice");
        if (!banner) return;
        if (tops_.isEmpty() || tops_.last().toInt() != banner->y()) tops_.append(banner->y());
    }
    QJsonObject result() const override {
        return {{"tops", tops_},
                {"texts", QJsonArray::fromStringList(noticeTexts_)},
                {"inWindow", noticeInWindow_},
                {"width1600", noticeWidth1600_},
                {"width390", noticeWidth390_}};
    }
    QTimer sampler_;
    QJsonArray tops_;
    QStringList noticeTexts_;
    bool noticeInWindow_ = false;
    int noticeWidth1600_ = 0, noticeWidth390_ = 0;
};

// ---------------------------------------------------------------------------------------
// The test side.

QStringList strings(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& s : v.toArray()) out << s.toString();
    return out;
}

class FirstRun : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(display_.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
    }
    void setTheme() {
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        prefs.setString(QStringLiteral("settings.themeMode"), QString::fromLatin1(GetParam()))
            .waitForFinished();
    }
    wholeapp::Launch launch(QProcessEnvironment env, const QString& driver) {
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        env.insert("E2E_DRIVER", driver);
        env.insert("E2E_PREFIX", root_.filePath("prefix"));
        env.insert("E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots);
        env.insert("E2E_RESULT", root_.filePath(driver + ".json"));
        env.insert("E2E_THEME", QString::fromLatin1(GetParam()));
        return wholeapp::launchSelf(env, root_.filePath(driver + ".json"), root_.filePath("data"), 200'000);
    }

    wholeapp::PrivateDisplay display_;
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-first-run-XXXXXX")};
};

TEST_P(FirstRun, AFirstLaunchInGermanSetsUpAndOnboardsInGermanWithFlagsAndStagesInThePickers) {
    ThreadedLocalHttpServer server;
    // Every recogniser file trickles in, two kilobytes each 150 ms, so the set-up screen's rows move
    // on while the learner opens its language menu and picks Deutsch.
    const QByteArray manifest = wholeapp::localManifest(
        tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
        server.server().url(QStringLiteral("/models")), [&](const QString& path, const QByteArray& body) {
            HttpRoute route = HttpRoute::answer(200, body);
            route.chunkBytes = 2048;
            route.chunkDelayMs = 150;
            server.server().setRoute(QStringLiteral("/models/") + path, route);
        });
    ASSERT_FALSE(manifest.isEmpty());
    {
        QFile out(root_.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
    }
    setTheme();
    QProcessEnvironment env = wholeapp::launchEnvironment(root_.path(), display_.display(),
                                                          qEnvironmentVariable("TV_ENGINED_PROGRAM"),
                                                          server.server().url(QStringLiteral("/site")));
    const wholeapp::Launch l = launch(env, QStringLiteral("first-launch"));
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.exitCode, 0) << wholeapp::why(l);

    // The set-up screen in English, then in German once Deutsch was chosen from its menu, which
    // opened under the button with the 13 interface languages by their own names.
    const QStringList titles = strings(l.result.value("titles"));
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], QStringLiteral("Setting up your coach"));
    EXPECT_EQ(titles[1], QStringLiteral("Richte deinen Trainer ein"));
    const QStringList items = strings(l.result.value("menuItems"));
    EXPECT_EQ(items.size(), 13);
    EXPECT_TRUE(items.contains(QStringLiteral("Deutsch")) && items.contains(QStringLiteral("日本語")));
    EXPECT_GT(l.result.value("menuTop").toInt(), 0) << "the menu opens under the button";
    EXPECT_EQ(l.result.value("selectorInset390").toInt(), 12);
    // The menu stayed open while the download moved the rows on, and its rows are 48 high.
    EXPECT_NE(strings(l.result.value("menuOver")), strings(l.result.value("pressedOver")));
    const QJsonArray heights = l.result.value("menuRowHeights").toArray();
    EXPECT_EQ(heights.size(), 13);
    for (const QJsonValue h : heights) EXPECT_EQ(h.toInt(), 48);
    // The onboarding in German, its practice picker's rows with their flags and stage badges.
    EXPECT_TRUE(strings(l.result.value("welcome"))
                    .contains(QStringLiteral("Deine echten Sprechfehler werden zu deinem Lehrplan.")))
        << strings(l.result.value("welcome")).join(u'|').toStdString();
    EXPECT_TRUE(strings(l.result.value("setup")).contains(QStringLiteral("Ich übe zuerst")))
        << strings(l.result.value("setup")).join(u'|').toStdString();
    const int rows = l.result.value("rows").toInt();
    EXPECT_GT(rows, 3);
    EXPECT_EQ(l.result.value("rowsWithContent").toInt(), rows);
    EXPECT_GT(l.result.value("badges").toInt(), 0);
    // Picking Spanish stored it with the system voice and asked nothing: no language of the shipped
    // table has an enhanced voice to download.
    EXPECT_FALSE(l.result.value("voiceAsked").toBool());
    tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
    EXPECT_EQ(prefs.getString(QStringLiteral("settings.uiLanguage")), QStringLiteral("de"));
    EXPECT_EQ(prefs.getString(QStringLiteral("settings.l2Language")), QStringLiteral("es-ES"));
    EXPECT_EQ(prefs.getString(QStringLiteral("settings.readingVoiceMode")), QStringLiteral("system"));
    EXPECT_FALSE(l.log.contains(QLatin1String("app.scope.missing"))) << wholeapp::why(l);
}

TEST_P(FirstRun, AQuietOutputSlidesTheLowVolumeNoticeInBeforeTheDrillSpeaks) {
    TV_REQUIRE_PULSE();
    PrivatePulse& pulse = *tarvello::host::testing::privatePulse();
    bool ok = false;
    pulse.pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"}, &ok);
    ASSERT_TRUE(ok);
    pulse.pactl({"set-sink-volume", "@DEFAULT_SINK@", "3%"}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(wholeapp::seedLocalModels(
        root_.path(), tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json"))));
    {
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("en")).waitForFinished();
        prefs.setString(QStringLiteral("settings.l2Language"), QStringLiteral("fr-FR")).waitForFinished();
    }
    setTheme();
    QProcessEnvironment env = wholeapp::launchEnvironment(
        root_.path(), display_.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
    env.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    const wholeapp::Launch l = launch(env, QStringLiteral("quiet-drill"));
    pulse.pactl({"set-sink-volume", "@DEFAULT_SINK@", "100%"});
    ASSERT_EQ(l.result.value("failedAt").toString(), QString()) << wholeapp::why(l);
    EXPECT_EQ(l.exitCode, 0) << wholeapp::why(l);

    // It came down from above the top edge, only ever down, and stopped 8 below it.
    QList<int> tops;
    for (const QJsonValue& v : l.result.value("tops").toArray()) tops << v.toInt();
    ASSERT_GE(tops.size(), 3) << QJsonDocument(l.result).toJson().toStdString();
    EXPECT_LT(tops.front(), 0);
    EXPECT_EQ(tops.back(), 8);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()))
        << QJsonDocument(l.result.value("tops").toArray()).toJson().toStdString();
    EXPECT_TRUE(l.result.value("inWindow").toBool());
    EXPECT_TRUE(strings(l.result.value("texts")).contains(QStringLiteral("Sound is off")))
        << strings(l.result.value("texts")).join(u'|').toStdString();
    // 480 wide on a wide window, the window less its margins on a phone.
    EXPECT_EQ(l.result.value("width1600").toInt(), 480);
    EXPECT_EQ(l.result.value("width390").toInt(), 390 - 24);
}

INSTANTIATE_TEST_SUITE_P(Themes, FirstRun, ::testing::Values("light", "dark"));

}  // namespace

int main(int argc, char** argv) {
    return wholeapp::wholeAppTestMain(argc, argv, tarvello::app::e2e::buildRoot(),
                                      [](QWidget* window) -> std::shared_ptr<QObject> {
                                          if (qEnvironmentVariable("E2E_DRIVER") == u"quiet-drill")
                                              return std::make_shared<QuietDrillDriver>(window);
                                          return std::make_shared<FirstLaunchDriver>(window);
                                      });
}
