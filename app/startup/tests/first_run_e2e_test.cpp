// A learner's first run in the running application under Xvfb, light and dark.
//
// First launch: the recognisers trickle in from a local HTTP server. The learner opens the set-up
// screen's language selector (top right) while the rows move on under its menu, picks Deutsch
// and reads the set-up in German at 1600 and 390 wide; the downloads go on, the onboarding opens in German
// (the choice is kept, never reseeded from the system's locale) with flags and stage badges in its pickers,
// and Spanish picked to practise asks about its enhanced voice; "Not now" stores it with the system voice.
//
// Quiet playback: with the private PulseAudio's output turned down to 3 %, a drill's "hear the
// sentence" slides the low-volume notice down from above the window's top edge before the
// speech plays, at 1600 and 390 wide.
//
// Enhanced voice: a first launch on a metered network picks French, is asked how its voice may
// download (1600 and 390 wide) and answers "Download now"; the local model server hands over a
// small generated voice in Piper's format, and the next launch's "Hear it" reads the passage with
// it (the engine's reply names Piper in the log) under a chip that names the enhanced voice, until
// the system voice is chosen in its menu.
//
// Screenshots go to screenshots/first_run in the build tree.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QProcess>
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

// The onboarding lookups both first-launch drivers read the window through.
class OnboardingDriver : public wholeapp::StepDriver {
  protected:
    using StepDriver::StepDriver;
    // The welcome step, then French picked to practise in the set-up step.
    QList<Step> pickFrench() {
        return {
            {"welcome", [this] { return primaryOf("onboarding-step-welcome") != nullptr; },
             [this] { click(primaryOf("onboarding-step-welcome")); }, 120'000, 600},
            {"setup", [this] { return l2Dropdown() && l2Dropdown()->isEnabled(); },
             [this] { click(l2Dropdown()); }, 20'000, 600},
            {"l2-menu", [this] { return rowOf(QStringLiteral("fr-FR")) >= 0; },
             [this] {
                 QListWidget* list = openList();
                 list->scrollToItem(list->item(rowOf(QStringLiteral("fr-FR"))));
                 QApplication::processEvents();
                 click(list->viewport(),
                       list->visualItemRect(list->item(rowOf(QStringLiteral("fr-FR")))).center());
             },
             20'000, 600},
        };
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
    // The open list's row of the language with this locale, or -1.
    int rowOf(const QString& locale) const {
        QListWidget* list = openList();
        if (!list) return -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(QStringLiteral(" · ") + locale)) return i;
        return -1;
    }
};

class FirstLaunchDriver : public OnboardingDriver {
  public:
    explicit FirstLaunchDriver(QWidget* window) : OnboardingDriver(window, QStringLiteral("first-launch")) {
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
            {"l2-menu", [this] { return openList() != nullptr && rowOf(QStringLiteral("es-ES")) >= 0; },
             [this] {
                 QListWidget* list = openList();
                 const int row = rowOf(QStringLiteral("es-ES"));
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
            // Spanish has an enhanced voice to download, and the network's kind is not known
            // here: the learner is asked, and answers "Not now".
            {"picked",
             [this] {
                 if (QWidget* dialog = shownNamed(window_, "enhanced-voice-dialog")) {
                     voiceAsked_ = true;
                     click(shownNamed(dialog, "enhanced-voice-not-now"));
                 }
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

// A first launch that picks French and is asked about its enhanced voice: the question's texts.
class VoiceQuestionDriver : public OnboardingDriver {
  protected:
    using OnboardingDriver::OnboardingDriver;
    QJsonObject result() const override { return {{"dialog", QJsonArray::fromStringList(dialogTexts_)}}; }
    QStringList dialogTexts_;
};

// A first launch that picks French, whose enhanced voice the learner downloads on a metered
// network: the question, at 1600 and 390 wide, then "Download now", until the voice is on disk.
class VoicePickDriver : public VoiceQuestionDriver {
  public:
    explicit VoicePickDriver(QWidget* window) : VoiceQuestionDriver(window, QStringLiteral("voice-pick")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        const QString voice = qEnvironmentVariable("E2E_VOICE_FILE");
        steps_ = pickFrench();
        steps_ += {
            {"asked", [this] { return shownNamed(window_, "enhanced-voice-now") != nullptr; },
             [this] {
                 dialogTexts_ = shownTexts(shownNamed(window_, "enhanced-voice-dialog"));
                 shoot("voice-question-1600");
                 window_->resize(390, 844);
             },
             20'000, 600},
            {"asked-390",
             [this] { return window_->width() <= 400 && shownNamed(window_, "enhanced-voice-now"); },
             [this] {
                 shoot("voice-question-390");
                 window_->resize(1600, 900);
             },
             20'000, 600},
            {"download",
             [this] { return window_->width() == 1600 && shownNamed(window_, "enhanced-voice-now"); },
             [this] { click(shownNamed(window_, "enhanced-voice-now")); }, 20'000, 400},
            {"downloaded",
             [this, voice] { return !shownNamed(window_, "enhanced-voice-dialog") && QFile::exists(voice); },
             [this] {
                 shoot("voice-downloaded-1600");
                 finish({});
             },
             60'000, 1500},
        };
    }
};

// A driver that opens the French passage "Au marché" from the library's exercises and hears it.
class PassageDriver : public wholeapp::StepDriver {
  protected:
    using StepDriver::StepDriver;
    // From the library: its exercises, the passage kind, the passage; `phase` names the steps.
    void openPassage(const QString& phase = QString()) {
        const QString suffix = phase.isEmpty() ? QString() : u'-' + phase;
        steps_ += {
            {"library" + suffix,
             [this] { return shownNamed(window_, "library-section-exercises") != nullptr; },
             [this] { click(shownNamed(window_, "library-section-exercises")); }},
            {"catalogue" + suffix,
             [this] { return wholeapp::enabledNamed(window_, "exercise-start-read.passage"); },
             [this] { click(shownNamed(window_, "exercise-start-read.passage")); }, 60'000, 1200},
            {"picker" + suffix,
             [this] { return shownNamed(window_, "script-picker-card-fr.au_marche") != nullptr; },
             [this] { click(shownNamed(window_, "script-picker-card-fr.au_marche")); }, 30'000, 600},
        };
    }
    bool readingReady() const {
        QWidget* record = shownNamed(window_, "live-take-record");
        return record && record->isEnabled() && hear() && chip();
    }
    // "Hear it" has played the passage to its end.
    bool heard() const {
        auto* button = qobject_cast<QAbstractButton*>(hear());
        return button && !button->isChecked();
    }
    QWidget* hear() const { return shownNamed(window_, "live-take-hear-passage"); }
    QWidget* chip() const { return shownNamed(window_, "live-take-example-voice"); }
    // The chip's label: the voice's name, a dot and the locale.
    QString chipLabel() const {
        for (const QString& t : shownTexts(chip()))
            if (t.contains(u" · ")) return t;
        return QString();
    }
};

// The next launch reads a French passage: its voice chip names the downloaded voice, "Hear it"
// plays the passage, and choosing the system voice in the chip's menu renames the chip.
class VoiceReadDriver : public PassageDriver {
  public:
    explicit VoiceReadDriver(QWidget* window) : PassageDriver(window, QStringLiteral("voice-read")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        steps_ = {
            {"home", [this] { return shownNamed(window_, "nav-library") != nullptr; },
             [this] { click(shownNamed(window_, "nav-library")); }, 90'000},
        };
        openPassage();
        steps_ += {
            {"ready", [this] { return readingReady(); },
             [this] {
                 chips_ << chipLabel();
                 shoot("voice-chip-1600");
                 click(hear());
             },
             180'000, 800},
            {"heard", [this] { return heard(); }, [this] { window_->resize(390, 844); }, 60'000, 1500},
            {"narrow", [this] { return window_->width() <= 400 && chip(); },
             [this] {
                 shoot("voice-chip-390");
                 window_->resize(1600, 900);
             },
             20'000, 600},
            {"menu", [this] { return window_->width() == 1600 && chip(); }, [this] { click(chip()); }, 20'000,
             600},
            {"system",
             [] {
                 return QApplication::activePopupWidget() &&
                        QApplication::activePopupWidget()->findChild<QWidget*>("example-voice-option-system");
             },
             [this] {
                 shoot("voice-menu-1600");
                 click(QApplication::activePopupWidget()->findChild<QWidget*>("example-voice-option-system"));
             },
             20'000, 600},
            {"renamed", [this] { return chip() && chipLabel() != chips_.value(0); },
             [this] {
                 chips_ << chipLabel();
                 shoot("voice-chip-system-1600");
                 finish({});
             },
             20'000, 800},
        };
    }

  private:
    QJsonObject result() const override { return {{"chips", QJsonArray::fromStringList(chips_)}}; }
    QStringList chips_;
};

// A French first run whose learner answers "Not now" to the enhanced voice, on a network whose
// kind the host cannot tell.
class VoiceDeclineDriver : public VoiceQuestionDriver {
  public:
    explicit VoiceDeclineDriver(QWidget* window)
        : VoiceQuestionDriver(window, QStringLiteral("voice-decline")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        steps_ = pickFrench();
        steps_ += {
            {"asked", [this] { return shownNamed(window_, "enhanced-voice-not-now") != nullptr; },
             [this] {
                 dialogTexts_ = shownTexts(shownNamed(window_, "enhanced-voice-dialog"));
                 shoot("voice-unknown-question-1600");
                 click(shownNamed(window_, "enhanced-voice-not-now"));
             },
             20'000, 600},
            {"declined", [this] { return !shownNamed(window_, "enhanced-voice-dialog"); },
             [this] { finish({}); }, 20'000, 1500},
        };
    }
};

// The shell's and the panels' names of the voice, before and after the learner asks for the
// enhanced voice in Settings and downloads it: the sidebar's tooltip, the More sheet's speech
// models line (390 wide), the passage's voice chip, the reading-voice dropdown and its note. Then
// the passage and a drill's example are heard with the downloaded voice.
class VoiceLabelsDriver : public PassageDriver {
  public:
    explicit VoiceLabelsDriver(QWidget* window) : PassageDriver(window, QStringLiteral("voice-labels")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        const QString voice = qEnvironmentVariable("E2E_VOICE_FILE");
        steps_ = {
            {"home",
             [this] { return shownNamed(window_, "nav-library") && shownNamed(window_, "sidebar-engine"); },
             [this] {
                 labels_["tooltip-system"] = shownNamed(window_, "sidebar-engine")->toolTip();
                 click(shownNamed(window_, "nav-library"));
             },
             90'000, 800},
        };
        openPassage("system");
        steps_ += {
            {"passage-system", [this] { return readingReady(); },
             [this] {
                 labels_["chip-system"] = chipLabel();
                 shoot("voice-chip-system-1600");
                 click(shownNamed(window_, "nav-settings"));
             },
             180'000, 800},
            leaveStep("leave-passage", "settings-panel-row-account"),
            // The phone's More sheet, from the settings (the reading screen has no tab bar).
            {"settings", [this] { return shownNamed(window_, "settings-panel-row-account") != nullptr; },
             [this] { window_->resize(390, 844); }, 20'000, 600},
            {"narrow", [this] { return window_->width() <= 400 && shownNamed(window_, "nav-more"); },
             [this] { click(shownNamed(window_, "nav-more")); }, 20'000, 600},
            {"more-system", [this] { return shownNamed(window_, "nav-settings-engine") != nullptr; },
             [this] {
                 labels_["more-system"] = shownNamed(window_, "nav-settings-engine")->accessibleDescription();
                 shoot("more-sheet-system-390");
                 click(shownNamed(window_, "nav-settings-engine"));
             },
             20'000, 600},
            {"panel", [this] { return dropdown() && dropdown()->count() == 2; },
             [this] {
                 labels_["dropdown-system"] = dropdownLabel();
                 shoot("reading-voice-system-390");
                 // The learner picks the enhanced voice.
                 const int enhanced = dropdown()->findData(QStringLiteral("enhanced"));
                 dropdown()->setCurrentIndex(enhanced);
                 emit dropdown()->activated(enhanced);
             },
             60'000, 800},
            {"asked", [this] { return shownNamed(window_, "enhanced-voice-now") != nullptr; },
             [this] {
                 dialogTexts_ = shownTexts(shownNamed(window_, "enhanced-voice-dialog"));
                 labels_["dropdown-asking"] = dropdown() ? dropdown()->currentText() : QString();
                 shoot("voice-unknown-question-390");
                 window_->resize(1600, 900);
             },
             20'000, 600},
            {"asked-1600",
             [this] { return window_->width() == 1600 && shownNamed(window_, "enhanced-voice-now"); },
             [this] {
                 shoot("voice-unknown-question-1600");
                 click(shownNamed(window_, "enhanced-voice-now"));
             },
             20'000, 600},
            // The voice is on disk and reads: the dropdown's note says so.
            {"arrived",
             [this, voice] {
                 return QFile::exists(voice) && dropdown() && dropdownLabel().startsWith(u"Enhanced voice") &&
                        dropdownLabel().contains(u"More natural");
             },
             [this] {
                 labels_["dropdown-enhanced"] = dropdownLabel();
                 labels_["tooltip-enhanced"] = shownNamed(window_, "sidebar-engine")->toolTip();
                 shoot("reading-voice-enhanced-1600");
                 window_->resize(390, 844);
             },
             90'000, 1200},
            {"narrow-enhanced", [this] { return window_->width() <= 400 && shownNamed(window_, "nav-more"); },
             [this] { click(shownNamed(window_, "nav-more")); }, 20'000, 600},
            {"more-enhanced", [this] { return shownNamed(window_, "nav-settings-engine") != nullptr; },
             [this] {
                 labels_["more-enhanced"] =
                     shownNamed(window_, "nav-settings-engine")->accessibleDescription();
                 shoot("more-sheet-enhanced-390");
                 click(shownNamed(window_, "nav-settings-engine"));
                 window_->resize(1600, 900);
             },
             20'000, 600},
            {"wide", [this] { return window_->width() == 1600 && shownNamed(window_, "nav-library"); },
             [this] { click(shownNamed(window_, "nav-library")); }, 20'000, 800},
        };
        openPassage("enhanced");
        steps_ += {
            {"passage-enhanced", [this] { return readingReady(); },
             [this] {
                 labels_["chip-enhanced"] = chipLabel();
                 shoot("voice-chip-enhanced-1600");
                 click(hear());
             },
             180'000, 800},
            {"heard", [this] { return heard(); }, [this] { click(shownNamed(window_, "nav-library")); },
             60'000, 1500},
            leaveStep("leave-passage-again", "library-section-exercises"),
            {"library-drill", [this] { return shownNamed(window_, "library-section-exercises") != nullptr; },
             [this] { click(shownNamed(window_, "library-section-exercises")); }},
            {"catalogue-drill",
             [this] { return wholeapp::enabledNamed(window_, "exercise-start-sound.drill"); },
             [this] { click(shownNamed(window_, "exercise-start-sound.drill")); }, 60'000, 1200},
            {"drill",
             [this] {
                 return shownNamed(window_, "drill-screen") &&
                        wholeapp::enabledNamed(window_, "drill-play-word");
             },
             [this] {
                 shoot("drill-enhanced-1600");
                 click(shownNamed(window_, "drill-play-word"));
             },
             60'000, 2500},
            // The drill's sentence has been asked of the engine and played.
            {"drill-heard", [this] { return wholeapp::enabledNamed(window_, "drill-play-word") != nullptr; },
             [this] { finish({}); }, 30'000, 4000},
        };
    }

  private:
    // Leaving a reading asks first: the learner leaves. Ready once the question or `next` shows.
    Step leaveStep(const char* name, const char* next) {
        return {name,
                [this, next] { return leaveConfirm() || shownNamed(window_, QString::fromLatin1(next)); },
                [] {
                    if (QWidget* leave = leaveConfirm()) click(leave);
                },
                20'000, 400};
    }
    static QWidget* leaveConfirm() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (QWidget* w = shownNamed(top, QStringLiteral("practice-leave-dialog-confirm"))) return w;
        return nullptr;
    }
    QJsonObject result() const override {
        QJsonObject out{{"dialog", QJsonArray::fromStringList(dialogTexts_)}};
        for (auto it = labels_.begin(); it != labels_.end(); ++it) out.insert(it.key(), it.value());
        return out;
    }
    QComboBox* dropdown() const {
        return qobject_cast<QComboBox*>(shownNamed(window_, "reading-voice-dropdown"));
    }
    // The dropdown's entry and the note under it.
    QString dropdownLabel() const {
        QWidget* note = shownNamed(window_, "reading-voice-note");
        return dropdown()->currentText() + QStringLiteral(" | ") +
               (note ? note->accessibleName() : QString());
    }
    QMap<QString, QString> labels_;
    QStringList dialogTexts_;
};

// Settings › Account › "Reset all local data", confirmed.
class VoiceResetDriver : public wholeapp::StepDriver {
  public:
    explicit VoiceResetDriver(QWidget* window) : StepDriver(window, QStringLiteral("voice-reset")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        steps_ = {
            {"home", [this] { return shownNamed(window_, "nav-settings") != nullptr; },
             [this] { click(shownNamed(window_, "nav-settings")); }, 90'000, 800},
            {"settings", [this] { return shownNamed(window_, "settings-panel-row-account") != nullptr; },
             [this] { click(shownNamed(window_, "settings-panel-row-account")); }, 20'000, 600},
            {"account",
             [this] { return wholeapp::enabledNamed(window_, "settings-factory-reset") != nullptr; },
             [this] { click(shownNamed(window_, "settings-factory-reset")); }, 20'000, 600},
            {"confirm",
             [this] { return shownNamed(window_, "settings-factory-reset-dialog-confirm") != nullptr; },
             [this] {
                 shoot("reset-confirm-1600");
                 click(shownNamed(window_, "settings-factory-reset-dialog-confirm"));
             },
             20'000, 600},
            {"reset", [this] { return shownTexts(window_).join(u'|').contains(u"All local data cleared"); },
             [this] {
                 shoot("reset-done-1600");
                 finish({});
             },
             60'000, 600},
        };
    }
};

// The start after the reset: a first run again.
class VoiceRestartDriver : public OnboardingDriver {
  public:
    explicit VoiceRestartDriver(QWidget* window) : OnboardingDriver(window, QStringLiteral("voice-restart")) {
        window_->move(0, 0);
        window_->resize(1600, 900);
        steps_ = {
            {"welcome", [this] { return primaryOf("onboarding-step-welcome") != nullptr; },
             [this] {
                 shoot("restart-after-reset-1600");
                 finish({});
             },
             120'000, 1500},
        };
    }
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
    EXPECT_EQ(titles[1], QStringLiteral("Dein Coach wird eingerichtet"));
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
    // Picking Spanish asked about its enhanced voice; "Not now" stored it with the system voice.
    EXPECT_TRUE(l.result.value("voiceAsked").toBool());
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

    // It came down from above the top edge, only ever down, and stopped 8 below it. A starved machine paints
    // the slide's 220 ms a frame or two only: the first seen and the last are what the slide must hold.
    QList<int> tops;
    for (const QJsonValue& v : l.result.value("tops").toArray()) tops << v.toInt();
    ASSERT_GE(tops.size(), 2) << QJsonDocument(l.result).toJson().toStdString();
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

// A small voice in the Piper format, served from the local model server as the manifest names the
// French voice (no sizes or digests there: each file is whole once it has arrived).
QByteArray piperVoiceConfig() {
    QJsonObject map{{"^", QJsonArray{1}}, {"$", QJsonArray{2}}, {"_", QJsonArray{0}}};
    // Every letter, mark and sign espeak-ng may write for French text.
    const QList<std::pair<char32_t, char32_t>> ranges{
        {0x20, 0x7e}, {0xa0, 0x24f}, {0x250, 0x36f}, {0x1d00, 0x1dbf}, {0x2000, 0x206f}};
    int id = 3;
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last; ++c)
            map.insert(QString::fromUcs4(&c, 1), QJsonArray{3 + (id++ % 200)});
    return QJsonDocument(
               QJsonObject{
                   {"phoneme_id_map", map},
                   {"audio", QJsonObject{{"sample_rate", 16000}}},
                   {"inference", QJsonObject{{"noise_scale", 0.5}, {"length_scale", 1.0}, {"noise_w", 0.7}}}})
        .toJson(QJsonDocument::Compact);
}

// The local model server hands over a generated voice as the manifest's French voice; the
// recognisers are seeded, so each launch goes straight to the App.
class EnhancedVoice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(display_.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(root_.isValid());
        const QString graphs = root_.filePath("graphs");
        QProcess make;
        make.start(qEnvironmentVariable("TARVELLO_PYTHON", "/usr/bin/python3"),
                   {tarvello::app::e2e::sourcePath(
                        "/native/enginepack/src/synthesis/tests/make_synthesis_models.py"),
                    graphs});
        ASSERT_TRUE(make.waitForFinished(60'000) && make.exitCode() == 0)
            << make.readAllStandardError().toStdString();
        QFile graph(QDir(graphs).filePath("piper.onnx"));
        ASSERT_TRUE(graph.open(QIODevice::ReadOnly));
        const QByteArray onnx = graph.readAll();
        const QByteArray manifest = wholeapp::localManifest(
            tarvello::app::e2e::sourcePath(QStringLiteral("/assets/model_distribution.json")),
            server_.server().url(QStringLiteral("/models")));
        ASSERT_FALSE(manifest.isEmpty());
        for (const QJsonValue& v : QJsonDocument::fromJson(manifest).object().value("artifacts").toArray()) {
            const QJsonObject a = v.toObject();
            if (a.value("id").toString() != u"tts.piper.fr-fr-siwis-medium") continue;
            for (const QJsonValue& f : a.value("files").toArray()) {
                const QString path = f.toObject().value("path").toString();
                EXPECT_FALSE(f.toObject().contains("sha256")) << "the shipped entry names no digest";
                const QByteArray body = path.endsWith(u".json") ? piperVoiceConfig() : onnx;
                server_.server().setHandler(
                    "GET", QStringLiteral("/models/") + a.value("s3Prefix").toString() + u'/' + path,
                    [this, body, path](const tarvello::testsupport::HttpRequestRecord&) {
                        QMutexLocker lock(&fetchedLock_);
                        fetched_ << path;
                        return HttpRoute::answer(200, body);
                    });
                if (path.endsWith(u".onnx"))
                    voiceFile_ = root_.filePath("home/.cache/quindle/tts/") +
                                 a.value("cacheBundleDir").toString() + u'/' + path;
            }
        }
        ASSERT_FALSE(voiceFile_.isEmpty());
        QFile out(root_.filePath("model_distribution.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest);
        out.close();
        ASSERT_TRUE(wholeapp::seedModels(manifest, root_.filePath("home")));
    }
    // One launch on a network of the given kind, as the host answers the App.
    wholeapp::Launch launch(const QString& driver, const QString& network) {
        const QString shots = qEnvironmentVariable("TARVELLO_E2E_SHOTS_DIR");
        QProcessEnvironment env = wholeapp::launchEnvironment(
            root_.path(), display_.display(), qEnvironmentVariable("TV_ENGINED_PROGRAM"), QString());
        env.insert("E2E_NETWORK", network);
        env.insert("E2E_VOICE_FILE", voiceFile_);
        env.insert("E2E_DRIVER", driver);
        env.insert("E2E_PREFIX", root_.filePath("prefix"));
        env.insert("E2E_SHOTS", shots.isEmpty() ? root_.filePath("shots") : shots);
        env.insert("E2E_RESULT", root_.filePath(driver + ".json"));
        env.insert("E2E_THEME", "light");
        return wholeapp::launchSelf(env, root_.filePath(driver + ".json"), root_.filePath("data"), 240'000);
    }
    QStringList fetched() {
        QMutexLocker lock(&fetchedLock_);
        return fetched_;
    }

    wholeapp::PrivateDisplay display_;
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tarvello-voice-XXXXXX")};
    ThreadedLocalHttpServer server_;
    QMutex fetchedLock_;
    QStringList fetched_;
    QString voiceFile_;
};

TEST_F(EnhancedVoice, AFirstLaunchInFrenchDownloadsItsVoiceAndTheNextPassageIsReadByIt) {
    // First launch: French is asked about on the metered network, and "Download now" fetches it.
    const wholeapp::Launch picked = launch(QStringLiteral("voice-pick"), QStringLiteral("metered"));
    ASSERT_EQ(picked.result.value("failedAt").toString(), QString()) << wholeapp::why(picked);
    EXPECT_EQ(picked.exitCode, 0) << wholeapp::why(picked);
    const QString dialog = strings(picked.result.value("dialog")).join(u'|');
    EXPECT_TRUE(dialog.contains(QStringLiteral("Download enhanced voices?"))) << dialog.toStdString();
    EXPECT_TRUE(dialog.contains(QStringLiteral("metered connection"))) << dialog.toStdString();
    EXPECT_EQ(fetched().size(), 2) << fetched().join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(voiceFile_));
    {
        tarvello::app::PreferenceStore prefs(root_.filePath("data/tarvello/preferences.json"));
        EXPECT_EQ(prefs.getString(QStringLiteral("settings.l2Language")), QStringLiteral("fr-FR"));
        EXPECT_EQ(prefs.getString(QStringLiteral("settings.readingVoiceMode")), QStringLiteral("enhanced"));
        const QString queue =
            prefs.getString(QStringLiteral("settings.enhancedVoiceAcquisitionQueue")).value_or("");
        EXPECT_TRUE(queue.contains(QStringLiteral("\"state\":\"ready\""))) << queue.toStdString();
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("en")).waitForFinished();
    }

    // The next launch: the passage is read by the Piper voice, and the chip names it.
    const wholeapp::Launch read = launch(QStringLiteral("voice-read"), QStringLiteral("metered"));
    ASSERT_EQ(read.result.value("failedAt").toString(), QString()) << wholeapp::why(read);
    EXPECT_EQ(read.exitCode, 0) << wholeapp::why(read);
    const QStringList chips = strings(read.result.value("chips"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0], QStringLiteral("Enhanced voice · French (France)"));
    EXPECT_EQ(chips[1], QStringLiteral("System voice · French (France)"));
    QStringList requests;
    for (const QString& line : read.log.split(u'\n'))
        if (line.contains(QLatin1String("tts.request"))) requests << line;
    ASSERT_FALSE(requests.isEmpty()) << wholeapp::why(read);
    // The reply's native backend, and no fall-back to the system voice.
    EXPECT_TRUE(requests.first().contains(QLatin1String(" got_backend=piper ")))
        << requests.join(u'\n').toStdString();
    EXPECT_TRUE(requests.first().contains(QLatin1String(" fallback=null")))
        << requests.join(u'\n').toStdString();
}

// The voice a learner is told of is the voice that reads. A French first run answers "Not now":
// every name of the voice says the system voice and no download is queued. Settings' reading
// voice asks again on a network whose kind the host cannot tell (not called metered), "Download
// now" brings the voice, and every name says the enhanced voice, which reads the passage and a
// drill's sentence. "Reset all local data" then leaves nothing of the learner's preferences,
// also once the App has started again.
TEST_F(EnhancedVoice, TheVoiceEveryLabelNamesIsTheVoiceThatReadsUntilTheLocalDataIsReset) {
    const QString prefsFile = root_.filePath("data/tarvello/preferences.json");
    const auto noMetered = [](const QString& dialog) { return !dialog.contains(u"metered"); };

    // "Not now": the system voice, and no queue entry.
    const wholeapp::Launch declined = launch(QStringLiteral("voice-decline"), QStringLiteral("unknown"));
    ASSERT_EQ(declined.result.value("failedAt").toString(), QString()) << wholeapp::why(declined);
    const QString asked = strings(declined.result.value("dialog")).join(u'|');
    EXPECT_TRUE(asked.contains(u"Download enhanced voices?")) << asked.toStdString();
    EXPECT_TRUE(asked.contains(u"can't tell what kind of connection")) << asked.toStdString();
    EXPECT_TRUE(noMetered(asked)) << asked.toStdString();
    {
        tarvello::app::PreferenceStore prefs(prefsFile);
        EXPECT_EQ(prefs.getString(QStringLiteral("settings.l2Language")), QStringLiteral("fr-FR"));
        EXPECT_EQ(prefs.getString(QStringLiteral("settings.readingVoiceMode")), QStringLiteral("system"));
        const QString queue =
            prefs.getString(QStringLiteral("settings.enhancedVoiceAcquisitionQueue")).value_or("[]");
        EXPECT_FALSE(queue.contains(u"artifactId")) << queue.toStdString();
        prefs.setBool(QStringLiteral("onboarding.complete"), true).waitForFinished();
        prefs.setString(QStringLiteral("settings.l1Language"), QStringLiteral("en")).waitForFinished();
    }
    EXPECT_FALSE(QFile::exists(voiceFile_));

    // Settings › Enhanced voice › "Download now" on the unknown network: the voice arrives.
    const wholeapp::Launch labels = launch(QStringLiteral("voice-labels"), QStringLiteral("unknown"));
    ASSERT_EQ(labels.result.value("failedAt").toString(), QString()) << wholeapp::why(labels);
    const auto label = [&](const char* key) { return labels.result.value(key).toString(); };
    EXPECT_TRUE(label("tooltip-system").contains(u"Voice: System voice"))
        << label("tooltip-system").toStdString();
    EXPECT_TRUE(label("more-system").contains(u"System voice")) << label("more-system").toStdString();
    EXPECT_FALSE(label("more-system").contains(u"Piper")) << label("more-system").toStdString();
    EXPECT_EQ(label("chip-system"), QStringLiteral("System voice · French (France)"));
    EXPECT_EQ(label("dropdown-system"),
              QStringLiteral("System voice | Uses a voice already on this device. No download."));
    // While the question is open the dropdown still shows what is stored.
    EXPECT_EQ(label("dropdown-asking"), QStringLiteral("System voice"));
    const QString askedAgain = strings(labels.result.value("dialog")).join(u'|');
    EXPECT_TRUE(noMetered(askedAgain)) << askedAgain.toStdString();
    EXPECT_TRUE(askedAgain.contains(u"Download now")) << askedAgain.toStdString();
    EXPECT_EQ(fetched().size(), 2) << fetched().join(u' ').toStdString();
    EXPECT_TRUE(QFile::exists(voiceFile_));
    EXPECT_EQ(label("dropdown-enhanced"),
              QStringLiteral("Enhanced voice | More natural, consistent examples for this language."));
    EXPECT_TRUE(label("tooltip-enhanced").contains(u"Voice: Enhanced voice (Piper)"))
        << label("tooltip-enhanced").toStdString();
    EXPECT_TRUE(label("more-enhanced").contains(u"Enhanced voice (Piper)"))
        << label("more-enhanced").toStdString();
    EXPECT_EQ(label("chip-enhanced"), QStringLiteral("Enhanced voice · French (France)"));
    // The passage and the drill's sentence, both read by the downloaded voice.
    QStringList requests;
    for (const QString& line : labels.log.split(u'\n'))
        if (line.contains(QLatin1String("tts.request"))) requests << line;
    ASSERT_GE(requests.size(), 2) << wholeapp::why(labels);
    for (const QString& r : requests) {
        EXPECT_TRUE(r.contains(QLatin1String(" got_backend=piper "))) << r.toStdString();
        EXPECT_TRUE(r.contains(QLatin1String(" fallback=null"))) << r.toStdString();
    }
    {
        tarvello::app::PreferenceStore prefs(prefsFile);
        EXPECT_EQ(prefs.getString(QStringLiteral("settings.readingVoiceMode")), QStringLiteral("enhanced"));
        EXPECT_TRUE(prefs.getString(QStringLiteral("settings.enhancedVoiceAcquisitionQueue"))
                        .value_or("")
                        .contains(u"\"state\":\"ready\""));
    }

    // "Reset all local data": nothing of the learner stays, also after the next start.
    const wholeapp::Launch reset = launch(QStringLiteral("voice-reset"), QStringLiteral("unknown"));
    ASSERT_EQ(reset.result.value("failedAt").toString(), QString()) << wholeapp::why(reset);
    const auto learnerKeys = [&] {
        tarvello::app::PreferenceStore prefs(prefsFile);
        QStringList kept;
        for (const char* key : {"settings.l2Language", "settings.l1Language", "onboarding.complete",
                                "settings.readingVoiceMode", "settings.ttsModelId"})
            if (prefs.containsKey(QString::fromLatin1(key))) kept << QString::fromLatin1(key);
        // A queue entry of the learner's: asked for in the settings or for a language picked.
        const QString queue =
            prefs.getString(QStringLiteral("settings.enhancedVoiceAcquisitionQueue")).value_or("[]");
        if (queue.contains(u"\"settings\"") || queue.contains(u"\"languageChange\"")) kept << queue;
        return kept;
    };
    EXPECT_EQ(learnerKeys(), QStringList());
    {
        tarvello::app::PreferenceStore prefs(prefsFile);
        EXPECT_EQ(prefs.getKeys(), QSet<QString>()) << "the reset leaves an empty store";
    }
    const wholeapp::Launch restarted = launch(QStringLiteral("voice-restart"), QStringLiteral("unknown"));
    ASSERT_EQ(restarted.result.value("failedAt").toString(), QString()) << wholeapp::why(restarted);
    {
        tarvello::app::PreferenceStore prefs(prefsFile);
        // A first run again: what this start writes of its own defaults, none of the learner's choices.
        EXPECT_FALSE(prefs.getBool(QStringLiteral("onboarding.complete")).value_or(false));
        EXPECT_NE(prefs.getString(QStringLiteral("settings.l2Language")), QStringLiteral("fr-FR"));
        const QString queue =
            prefs.getString(QStringLiteral("settings.enhancedVoiceAcquisitionQueue")).value_or("[]");
        EXPECT_FALSE(queue.contains(u"fr-fr")) << queue.toStdString();
        // Nor a voice of the defaults: none is queued before a language is chosen.
        EXPECT_FALSE(queue.contains(u"artifactId")) << queue.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, FirstRun, ::testing::Values("light", "dark"));

}  // namespace

// The launched side's driver by its name; the first launch's without one.
template <typename Driver>
std::shared_ptr<QObject> drive(QWidget* window) {
    return std::make_shared<Driver>(window);
}

int main(int argc, char** argv) {
    using Make = std::shared_ptr<QObject> (*)(QWidget*);
    const QMap<QString, Make> drivers{
        {"quiet-drill", drive<QuietDrillDriver>},     {"voice-pick", drive<VoicePickDriver>},
        {"voice-read", drive<VoiceReadDriver>},       {"voice-decline", drive<VoiceDeclineDriver>},
        {"voice-labels", drive<VoiceLabelsDriver>},   {"voice-reset", drive<VoiceResetDriver>},
        {"voice-restart", drive<VoiceRestartDriver>},
    };
    return wholeapp::wholeAppTestMain(
        argc, argv, tarvello::app::e2e::buildRoot(), [&drivers](QWidget* window) -> std::shared_ptr<QObject> {
            return drivers.value(qEnvironmentVariable("E2E_DRIVER"), drive<FirstLaunchDriver>)(window);
        });
}
