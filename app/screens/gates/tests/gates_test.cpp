// The gates against scripted set-up and health states: what each shows, when the set-up
// starts, and the warm-up blocker's outcomes and stall log.
#include "gates_fixture.hpp"

#include "screens/gates/auth_form.hpp"
#include "services/models/artifact_download.hpp"

#include "util/core/typed_children.hpp"
#include "widgets/language/language_pickers.hpp"
#include "widgets/tv_text.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

namespace tarvello::app {
namespace {

using namespace testing;

// Visibility is judged relative to `root`, so a hidden page inside it adds nothing, while `root`
// itself need not be on screen. A text missing from the list is therefore either absent or hidden,
// which is what the negative checks below rely on.
QStringList shownTexts(const QWidget* root) {
    QStringList out;
    // TvText has no meta-object of its own, so the children are told apart by type.
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (const auto* t = dynamic_cast<const TvText*>(w); t && t->isVisibleTo(root)) out << t->shownText();
    return out;
}

// The assertion leaves this helper and not the calling test, which goes on after a missing button.
// A disabled button ignores click(), so the effect still has to be checked by the caller. The
// events that follow the click are handled before returning.
void press(const QWidget* root, const char* key) {
    auto* b = find<QAbstractButton>(root, key);
    ASSERT_NE(b, nullptr) << key;
    b->click();
    settle();
}

QWidget* childFactory(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("gate-child");
    return w;
}

// A health check over a setup view the test changes.
struct HealthRig {
    SetupStatusView view;
    // The number means nothing in itself; raising it is how listeners are told that `view` has
    // changed.
    Notifier<int> changes{0};
    int starts = 0;
    // Both functions capture this rig's address, so a copied or moved rig would go on reading the
    // first one. The second function is the start: it counts the call and subscribes the check to
    // `changes`.
    DependencyHealthCheck check{[this] { return view; },
                                [this](std::function<void()> f) {
                                    ++starts;
                                    return changes.listen([f](int) { f(); });
                                }};
    // The view is replaced before the counter is raised, because listeners read the view when they
    // are told; the other way round they would see the old state.
    void fail(const QString& error) {
        view = {.failed = true, .modelsPresent = true, .error = error};
        changes.set(changes.value() + 1);
    }
    // A default view carries no failure, which the check takes as recovery.
    void heal() {
        view = {};
        changes.set(changes.value() + 1);
    }
};

// The gate shows its child until the health check reports a failure, hides it behind the blocked
// screen and brings it back on recovery. The child is hidden and not asserted to be rebuilt, so
// its pointer is fetched from the gate each time.
TEST(DependencyGate, ChildFirstThenBlockedScreenNamingTheAssetAndBackOnRecovery) {
    GateWindow window({900, 700});
    HealthRig rig;
    CaptureLog log;
    // Created without a parent; hold() below gives it the window as parent, which then owns it,
    // and handles the events that let the check start.
    auto* gate = new DependencyHealthGate(rig.check, childFactory, log);
    EXPECT_EQ(rig.starts, 0);  // started only after the first frame
    window.hold(gate);
    EXPECT_EQ(rig.starts, 1);
    ASSERT_NE(gate->child(), nullptr);
    EXPECT_TRUE(gate->child()->isVisible());

    // The message names a missing data file, and from that the screen has to conclude that a
    // mandatory asset is affected.
    rig.fail("espeak-ng-data/phontab: No such file or directory");
    settle();
    ASSERT_NE(gate->blockedScreen(), nullptr);
    EXPECT_FALSE(gate->child()->isVisible());
    EXPECT_TRUE(shownTexts(gate).contains("What's affected: a required engine file"));
    const QString info = gate->blockedScreen()->debugInfo();
    EXPECT_TRUE(info.contains("component: mandatoryAsset\n"));
    // The log path may still be unknown at this point. The debug info must then leave the log line
    // out; when a path is there, nothing more is checked.
    if (!gate->blockedScreen()->logPath()) {
        EXPECT_FALSE(info.contains("\nlog: "));
    }

    rig.heal();
    settle();
    EXPECT_TRUE(gate->child()->isVisible());
}

class ProvisioningTest : public ::testing::Test {
  protected:
    GateWindow window{{900, 700}};
    ScriptedSetup rig;
};

// Follows one gate from construction through download and failure to its child. Statuses are set
// directly on the set-up, standing in for what a real download would publish.
TEST_F(ProvisioningTest, StartsOnceAfterTheFirstFrameAndShowsTheChecklistOnlyWhileDownloadingOrFailed) {
    auto* gate = new ProvisioningGate(*rig.setup, childFactory);
    EXPECT_EQ(rig.starts, 0);
    EXPECT_EQ(gate->child(), nullptr) << "no Home before the set-up has looked for the models";
    window.hold(gate);
    EXPECT_EQ(rig.starts, 1);
    EXPECT_TRUE(gate->child()->isVisible());  // warming: the child

    ModelDownloadProgress asr = model(RuntimeModelKind::asr, 0.42);
    // 734003200 bytes divided by 1073741824 is 0.683, shown as 0.68 GB. The phoneme row has no
    // size, so this one row also makes up the total in the hint.
    asr.totalBytes = 734003200;
    FirstLaunchStatus downloading =
        statusOf(FirstLaunchPhase::downloading, {model(RuntimeModelKind::phoneme), asr});
    rig.setup->status.set(downloading);
    settle();
    ASSERT_NE(gate->screen(), nullptr);
    QStringList texts = shownTexts(gate->screen());
    EXPECT_TRUE(texts.contains("Setting up your coach"));
    EXPECT_TRUE(texts.contains("42%"));
    EXPECT_TRUE(texts.contains("~0.68 GB"));
    // The set-up's statuses give no total; the rows' sizes make it.
    EXPECT_TRUE(texts.contains(
        "About 0.68 GB to download — a one-time setup. You can keep using your computer while it finishes."));
    // The row without a fraction or size is listed too, so both models count.
    EXPECT_EQ(gate->screen()->findChildren<QWidget*>("provisioning-row").size(), 2);

    FirstLaunchStatus failed = statusOf(FirstLaunchPhase::failed);
    failed.error = std::make_exception_ptr(ArtifactDownloadException("HTTP 404 from the mirror"));
    rig.setup->status.set(failed);
    settle();
    texts = shownTexts(gate->screen());
    EXPECT_TRUE(texts.contains("Couldn't finish setup"));
    EXPECT_TRUE(texts.contains("Model download failed: the server did not send the file that was expected."));

    // Retry while the run is still in progress leaves that run alone; its end shows the child.
    press(gate->screen(), "provisioning-retry");
    EXPECT_EQ(rig.starts, 1);
    // Ending the promise lets the set-up's continuation run; settle() delivers it and the gate
    // returns to its child. The rig's destructor sees the finished future and does not end it a
    // second time.
    rig.warm->finish();
    settle();
    EXPECT_TRUE(gate->child()->isVisible());
}

// Idle says nothing of the models: while the set-up first looks for them, and each time a
// Retry starts it over. The gate keeps the set-up screen (or nothing, before the first
// status) until the next status, and builds Home only once the models are in place, however
// long the set-up takes to look again.
TEST(ProvisioningGateStatuses, HomeIsBuiltOnlyOnceTheModelsAreInPlaceThroughRetries) {
    GateWindow window({900, 700});
    // Without models the run asks for the reset to the defaults and waits on that promise, so
    // `starts` counts the reset here and the phase stays idle until the test sets one.
    ScriptedSetup rig(false);
    // Counts factory calls, so a child that was built too early but kept hidden is noticed as
    // well.
    int built = 0;
    auto* gate = window.hold(new ProvisioningGate(
        *rig.setup,
        [&built](QWidget* parent) {
            ++built;
            return childFactory(parent);
        },
        &window));
    EXPECT_EQ(rig.starts, 1);
    EXPECT_EQ(rig.setup->status.value().phase, FirstLaunchPhase::idle) << "the run waits";
    EXPECT_EQ(gate->screen(), nullptr);
    EXPECT_EQ(built, 0);

    FirstLaunchStatus failed = statusOf(FirstLaunchPhase::failed);
    failed.error = std::make_exception_ptr(std::runtime_error("Size mismatch for model.onnx"));
    // The phase alone does not say that the models are there; statusOf() leaves that flag at its
    // default, so it is set by hand.
    FirstLaunchStatus present = statusOf(FirstLaunchPhase::warming);
    present.modelsPresent = true;
    // Two refused rounds, each retried, then the models arrive.
    const FirstLaunchStatus statuses[] = {
        statusOf(FirstLaunchPhase::downloading), failed, FirstLaunchStatus::idle(),
        statusOf(FirstLaunchPhase::downloading), failed, FirstLaunchStatus::idle(),
        statusOf(FirstLaunchPhase::downloading)};
    int i = 0;
    for (const FirstLaunchStatus& status : statuses) {
        // Prints the position in the list with a failure, from 0 to 6. Positions 2 and 5 are the
        // idle statuses, where the screen of the failed round before has to stay.
        SCOPED_TRACE(i++);
        rig.setup->status.set(status);
        settle();
        ASSERT_NE(gate->screen(), nullptr);
        EXPECT_TRUE(gate->screen()->isVisible());
        EXPECT_EQ(built, 0);
    }
    rig.setup->status.set(present);
    settle();
    // Exactly one build after seven statuses and the final one: the retries must not have left an
    // extra child behind.
    EXPECT_EQ(built, 1);
    ASSERT_NE(gate->child(), nullptr);
    EXPECT_TRUE(gate->child()->isVisible());
}

TEST_F(ProvisioningTest, OfflineTitleAndSizeHintOfAKnownTotal) {
    FirstLaunchStatus offline = statusOf(FirstLaunchPhase::offline);
    int retries = 0;
    // The screen is used without a gate here, so the retry callback is the test's own and a press
    // can be counted directly. Earlier screens stay in the window as its children, but the texts
    // are read from the newest one.
    ProvisioningScreen* screen = window.hold(new ProvisioningScreen(
        offline, [&] { ++retries; }, &window));
    EXPECT_TRUE(shownTexts(screen).contains("You're offline"));
    press(screen, "provisioning-retry");
    EXPECT_EQ(retries, 1);
    FirstLaunchStatus sized = statusOf(FirstLaunchPhase::downloading);
    // 1610612736 is 1.5 times 1073741824, hence "1.5 GB". This total comes from the status itself,
    // with no rows to add up.
    sized.bytesTotal = 1610612736;
    screen = window.hold(new ProvisioningScreen(
        sized, [] {}, &window));
    EXPECT_TRUE(shownTexts(screen).contains(
        "About 1.5 GB to download — a one-time setup. You can keep using your computer while it finishes."));
    // No size anywhere: the hint without one.
    screen = window.hold(new ProvisioningScreen(
        statusOf(FirstLaunchPhase::downloading,
                 {model(RuntimeModelKind::phoneme), model(RuntimeModelKind::asr)}),
        [] {}, &window));
    EXPECT_TRUE(shownTexts(screen).contains(
        "A one-time download — you can keep using your computer while it finishes."));
}

// A failed set-up says why in the learner's words; the download's own words (a file, sizes, an
// address) are for the log and the debug info, and an error that is no download adds no line.
TEST_F(ProvisioningTest, AFailureSaysWhyInTheLearnersWordsNeverTheDownloadsOwn) {
    // Every case carries or could carry these words, and "model.onnx" is the part searched for on
    // the screen.
    const QString own = QStringLiteral("Failed to download phoneme/model.onnx: Size mismatch for model.onnx");
    struct Case {
        const char* name;
        std::exception_ptr error;
        // Empty means that the error line must not exist at all, not that it is blank.
        std::optional<QString> detail;
    };
    const Case cases[] = {
        {"refused", std::make_exception_ptr(ArtifactDownloadException(own)),
         "Model download failed: the server did not send the file that was expected."},
        {"not a download", std::make_exception_ptr(std::runtime_error(own.toStdString())), std::nullopt},
        {"interrupted: the page's title says it",
         std::make_exception_ptr(ArtifactDownloadException(own, false, true)), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstLaunchStatus failed = statusOf(FirstLaunchPhase::failed);
        failed.error = c.error;
        ProvisioningScreen* screen = window.hold(new ProvisioningScreen(
            failed, [] {}, &window));
        const QStringList texts = shownTexts(screen);
        // Joining the texts lets one search cover them all, and the same string is printed when it
        // fails.
        EXPECT_FALSE(texts.join(u'\n').contains(QStringLiteral("model.onnx")))
            << texts.join(u'\n').toStdString();
        // The comparison works both ways: an expected detail needs the line, and an empty one
        // needs it missing. It is an assertion because the text check below makes sense only when
        // both agree.
        const QWidget* line = find<QWidget>(screen, "provisioning-error");
        ASSERT_EQ(line != nullptr, c.detail.has_value());
        if (c.detail) EXPECT_TRUE(texts.contains(*c.detail)) << texts.join(u'\n').toStdString();
        // The window owns the screen, but deleting it here also takes it out of the window, so the
        // next case starts without it. If the assertion above ends the test early, the window
        // deletes it.
        delete screen;
    }
}

// The interface language can be changed from the very first screen, which then speaks it.
TEST_F(ProvisioningTest, TheLanguageSelectorSitsTopRightAndTheScreenFollowsTheChoice) {
    // The selector works on a real settings store, so the choice can be checked where it is kept
    // and not just on the screen.
    GuestSettings settings;
    ProvisioningScreen* bare = window.hold(new ProvisioningScreen(
        statusOf(FirstLaunchPhase::failed), [] {}, &window));
    EXPECT_EQ(bare->languageSelector(), nullptr) << "no settings, no selector";
    delete bare;

    auto* gate = window.hold(new ProvisioningGate(*rig.setup, childFactory, &window, settings.store.get()));
    rig.setup->status.set(statusOf(FirstLaunchPhase::downloading, {model(RuntimeModelKind::phoneme, 0.25)}));
    settle();
    for (const int width : {390, 1600}) {
        SCOPED_TRACE(width);
        window.resize(width, 800);
        gate->setGeometry(window.rect());
        settle();
        ASSERT_NE(gate->screen(), nullptr);
        UiLanguageSelector* selector = gate->screen()->languageSelector();
        ASSERT_NE(selector, nullptr);
        EXPECT_TRUE(selector->isVisible());
        const QRect r = selector->geometry();
        // QRect::right() is the last pixel inside the rectangle, one less than left plus width, so
        // 1 more is subtracted. On a screen 390 wide the selector ends at 377, and 390 - 377 - 1
        // is 12; at 1600 it ends at 1587.
        EXPECT_EQ(gate->screen()->width() - r.right() - 1, 12);
        EXPECT_EQ(r.top(), 12);
        EXPECT_EQ(selector->shownCode(), "EN");
    }
    QMenu* menu = gate->screen()->languageSelector()->buildMenu();
    QAction* german = nullptr;
    // The entries are told apart by the language code in their data, so the test does not depend
    // on their order or wording.
    for (QAction* a : menu->actions())
        if (a->data().toString() == "de") german = a;
    ASSERT_NE(german, nullptr);
    german->trigger();
    settle();
    // The choice is stored and the selector shows it before the catalogue changes; the texts
    // follow after setLocale() below.
    EXPECT_EQ(settings.store->uiLanguage.value(), "de");
    EXPECT_EQ(gate->screen()->languageSelector()->shownCode(), "DE");
    // The root switches the catalogue on the stored choice; the screen is built again in it.
    window.setLocale("de");
    settle();
    ASSERT_NE(gate->screen(), nullptr);
    // The English title must be gone and the title of the gate's current catalogue must be there,
    // so neither an unchanged nor an empty screen passes. The screen is read from the gate again,
    // since the earlier one may have been replaced.
    EXPECT_FALSE(shownTexts(gate->screen()).contains("Setting up your coach"));
    EXPECT_TRUE(shownTexts(gate->screen()).contains(AppLocalizations::of(gate).setupTitle()));
    EXPECT_NE(gate->screen()->languageSelector(), nullptr);
}

// The screen changes its rows in place while the models download: the selector, and the menu
// the learner opened from it, stay through every status; a failure lays the page out anew
// under the same selector.
TEST_F(ProvisioningTest, RowsChangeInPlaceSoTheLanguageMenuStaysOpenThroughADownload) {
    GuestSettings settings;
    auto* gate = window.hold(new ProvisioningGate(*rig.setup, childFactory, &window, settings.store.get()));
    ModelDownloadProgress asr = model(RuntimeModelKind::asr, 0.25);
    asr.totalBytes = 734003200;
    asr.receivedBytes = 183500800;
    rig.setup->status.set(statusOf(FirstLaunchPhase::downloading, {model(RuntimeModelKind::phoneme), asr}));
    settle();
    // A QPointer turns null when its object is deleted. Comparing with it later shows that the
    // screen is still the same object, which a raw pointer could not prove if a new screen landed
    // at the old address.
    const QPointer<ProvisioningScreen> screen = gate->screen();
    ASSERT_NE(screen, nullptr);
    const QPointer<UiLanguageSelector> selector = screen->languageSelector();
    ASSERT_NE(selector, nullptr);
    // Only the press is sent, with no release, because the menu opens on the press; it is then
    // found as the application's active popup.
    emit selector->button()->pressed();
    settle();
    const QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the press opens the menu";

    // The bytes follow the fraction, so 0.5 gives 367001600 bytes and the text "50%". An update
    // that rebuilt the selector would close the menu or change one of the pointers compared here.
    for (const double fraction : {0.5, 0.75, 1.0}) {
        SCOPED_TRACE(fraction);
        asr.fraction = fraction;
        asr.receivedBytes = qint64(fraction * 734003200);
        rig.setup->status.set(
            statusOf(FirstLaunchPhase::downloading, {model(RuntimeModelKind::phoneme), asr}));
        settle();
        EXPECT_EQ(gate->screen(), screen.data());
        EXPECT_EQ(screen->languageSelector(), selector.data());
        EXPECT_EQ(QApplication::activePopupWidget(), menu.data()) << "the menu is still open";
        EXPECT_TRUE(shownTexts(screen).contains(QString::number(int(fraction * 100)) + "%"))
            << shownTexts(screen).join('|').toStdString();
    }
    // Still two rows after three more statuses: updates must change the rows and not add new ones.
    EXPECT_EQ(screen->findChildren<QWidget*>("provisioning-row").size(), 2);
    menu->close();

    // Unlike the progress steps, this one removes the rows and changes the page, yet the screen
    // object and its selector must be the ones from before.
    FirstLaunchStatus failed = statusOf(FirstLaunchPhase::failed);
    failed.error = std::make_exception_ptr(std::runtime_error("HTTP 404 from the mirror"));
    rig.setup->status.set(failed);
    settle();
    EXPECT_EQ(gate->screen(), screen.data());
    EXPECT_EQ(screen->languageSelector(), selector.data());
    EXPECT_TRUE(shownTexts(screen).contains("Couldn't finish setup"));
    EXPECT_TRUE(screen->findChildren<QWidget*>("provisioning-row").isEmpty());
}

// The interface-language menu's rows are 48 high, a touch target each.
TEST_F(ProvisioningTest, TheLanguageMenuHasRowsOf48) {
    GuestSettings settings;
    // The selector lives on the stack although it has a parent. It is destroyed at the end of the
    // test, before the fixture's window, and takes itself off the parent's list, so it is not
    // deleted twice.
    UiLanguageSelector selector(
        {.uiLanguage = &settings.store->uiLanguage, .setUiLanguage = [](const QString&) {}}, &window);
    QMenu* menu = selector.buildMenu();
    // The menu is never opened, so it is sized by hand to give its entries a geometry to measure.
    menu->adjustSize();
    // Adding or removing a language has to change this number too.
    ASSERT_EQ(menu->actions().size(), 13);
    for (QAction* a : menu->actions())
        EXPECT_EQ(menu->actionGeometry(a).height(), 48) << a->text().toStdString();
    // buildMenu() is called directly here, so the test disposes of the menu itself.
    delete menu;
}

// The sign-in and the engine-blocked screens carry the selector in their top right corner, as
// the set-up screen does, and speak the language chosen there.
TEST_F(ProvisioningTest, TheSignInAndBlockedScreensOfferTheLanguageSelector) {
    GuestSettings settings;
    CaptureLog log;
    struct Case {
        const char* key;
        // A function and not a finished screen, so that each screen is built inside the loop,
        // after the window is back in English.
        std::function<QWidget*()> make;
        QString english;
    };
    const Case cases[] = {
        {"sign-in-language-selector",
         [&]() -> QWidget* { return new LoginScreen(true, {}, &window, settings.store.get()); },
         "Create your account"},
        {"dependency-language-selector",
         [&]() -> QWidget* {
             return new DependencyBlockedScreen({DependencyComponent::mandatoryAsset, "gone"}, log, &window,
                                                std::nullopt, settings.store.get());
         },
         "Tarvello can't start its on-device engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The previous round leaves the window in German, so without this the second screen would
        // be built in the wrong language.
        window.setLocale("en");
        QWidget* screen = window.hold(c.make());
        for (const int width : {390, 1600}) {
            window.resize(width, 800);
            screen->setGeometry(window.rect());
            settle();
            auto* selector = childOfType<UiLanguageSelector>(screen, QString::fromLatin1(c.key));
            ASSERT_NE(selector, nullptr);
            EXPECT_TRUE(selector->isVisible());
            // Same arithmetic as for the set-up screen: the last pixel inside the selector is 13
            // less than the width, which leaves a margin of 12.
            EXPECT_EQ(screen->width() - selector->geometry().right() - 1, 12);
            EXPECT_EQ(selector->geometry().top(), 12);
        }
        const QStringList english = shownTexts(screen);
        EXPECT_TRUE(english.contains(c.english)) << english.join('|').toStdString();
        window.setLocale("de");
        settle();
        const QStringList german = shownTexts(screen);
        // The title is checked by name, and the whole list must differ as well, so a screen whose
        // texts stayed English fails on both.
        EXPECT_FALSE(german.contains(c.english)) << german.join('|').toStdString();
        EXPECT_NE(german, english);
        delete screen;
    }
}

class BlockerTest : public ::testing::Test {
  protected:
    // Opens the sheet directly, without the helper that returns a future. `outcome` stays empty
    // until the sheet answers, which lets a test tell "no answer yet" from an answer of false; it
    // must outlive the sheet's last callback.
    WarmupBlockerSheet* open(std::optional<bool>* outcome) {
        return window.hold(new WarmupBlockerSheet(
            env(), [outcome](bool b) { *outcome = b; }, &window));
    }
    // The quiet limit is left out, so the sheet uses its default, which the stall test below shows
    // to be 240000 ms.
    WarmupBlockerSheet::Env env() { return {rig.setup.get(), &warmup, WarmupContext::firstInstall, &log}; }
    int logged(const char* event) const {
        int n = 0;
        // A comparison adds 1 or 0, so this counts the entries with the given event name.
        for (const CaptureLogEntry& e : log.snapshot()) n += e.event == QLatin1String(event);
        return n;
    }
    GateWindow window{{900, 700}};
    ScriptedSetup rig;
    Notifier<EngineWarmupState> warmup{EngineWarmupState::idle};
    CaptureLog log;
};

TEST_F(BlockerTest, AlreadyWarmedAnswersYesWithoutShowingOrLogging) {
    warmup.set(EngineWarmupState::ready);
    QFuture<bool> f = awaitEngineWarmupOrShowBlocker(&window, "capture", env());
    // Checked with no settle() before it: when the engine is warm, the future has to be finished
    // as soon as the call returns. The set-up must not have been started for it either.
    ASSERT_TRUE(f.isFinished());
    EXPECT_TRUE(f.result());
    EXPECT_TRUE(log.snapshot().isEmpty());
    EXPECT_EQ(rig.starts, 0);
}

TEST_F(BlockerTest, StallsAfterFourQuietMinutesOnceAndAgainAfterProgress) {
    rig.setup->status.set(statusOf(FirstLaunchPhase::warming, {model(RuntimeModelKind::phoneme)}));
    std::optional<bool> outcome;
    WarmupBlockerSheet* sheet = open(&outcome);
    EXPECT_EQ(sheet->stateKey(), "preparing");
    // A tick stands for 5000 ms, so 47 of them make 235000, just below the limit of 240000; the
    // 48th reaches it. No real time passes in the test.
    for (int i = 0; i < 47; ++i) sheet->tick();
    EXPECT_FALSE(sheet->stalled());
    sheet->tick();
    settle();
    EXPECT_TRUE(sheet->stalled());
    EXPECT_EQ(sheet->stateKey(), "warmup-blocker-stalled");
    ASSERT_EQ(logged("engine.readiness.gate.stalled"), 1);
    // The engine's own state is still idle in this entry, and the quiet time is exactly 48 times
    // 5000.
    EXPECT_EQ(log.snapshot().first().data,
              (CaptureLogData{{"phase", "warming"}, {"warmup", "idle"}, {"quiet_ms", qint64(240000)}}));
    // One quiet spell is logged once, however long it goes on.
    sheet->tick();
    EXPECT_EQ(logged("engine.readiness.gate.stalled"), 1);

    // The engine's own warm-up turning ready is progress, not the end.
    warmup.set(EngineWarmupState::ready);
    settle();
    // The change clears the stall, but the set-up's phase is still warming, so the sheet gives no
    // answer yet.
    EXPECT_FALSE(sheet->stalled());
    EXPECT_FALSE(outcome);
    // Progress set the quiet time back to 0, so a full 48 ticks are needed again before the second
    // entry.
    for (int i = 0; i < 48; ++i) sheet->tick();
    EXPECT_EQ(logged("engine.readiness.gate.stalled"), 2);
    // Waiting on clears the stall and the quiet time without closing the sheet.
    press(sheet, "warmup-keep-waiting");
    EXPECT_FALSE(sheet->stalled());
    EXPECT_EQ(sheet->quietMs(), 0);
}

TEST_F(BlockerTest, WhilePreparingTheTipsTakeTurnsAndKeepTheirPlaceOverProgress) {
    rig.setup->status.set(statusOf(FirstLaunchPhase::warming, {model(RuntimeModelKind::phoneme)}));
    std::optional<bool> outcome;
    WarmupBlockerSheet* sheet = open(&outcome);
    auto* tips = childOfType<WarmupTipsCarousel>(sheet, "warmup-tips");
    ASSERT_NE(tips, nullptr);
    // The first tip plus three steps make four texts; the count stays at 4 after duplicates are
    // removed only if all of them differ.
    QStringList seen{tips->text()};
    for (int i = 0; i < 3; ++i) {
        tips->next();
        seen << tips->text();
    }
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 4) << "four tips in turn";
    tips->next();
    const int place = tips->tip();
    // Progress redraws the sheet; the carousel goes on where it was.
    warmup.set(EngineWarmupState::running);
    settle();
    // Looked up again, because redrawing the sheet may have replaced the widget and left the old
    // pointer invalid. The position has to carry over either way.
    auto* again = childOfType<WarmupTipsCarousel>(sheet, "warmup-tips");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tip(), place);
    press(sheet, "warmup-go-back");
    // An empty optional does not equal false, so this also proves that the sheet has answered.
    EXPECT_EQ(outcome, false);
}

TEST_F(BlockerTest, FailedAndOfflineNeverStall) {
    for (FirstLaunchPhase phase : {FirstLaunchPhase::failed, FirstLaunchPhase::offline}) {
        rig.setup->status.set(statusOf(phase));
        std::optional<bool> outcome;
        WarmupBlockerSheet* sheet = open(&outcome);
        // 100 ticks are 500000 ms, more than twice the limit, so a stall would have shown. In
        // these two phases the learner has to act, and the sheet keeps its own state instead.
        for (int i = 0; i < 100; ++i) sheet->tick();
        EXPECT_FALSE(sheet->stalled());
        EXPECT_EQ(sheet->stateKey(), phase == FirstLaunchPhase::failed ? "failed" : "offline");
        press(sheet, "warmup-cancel");
        EXPECT_EQ(outcome, false);
    }
    EXPECT_EQ(logged("engine.readiness.gate.stalled"), 0);
}

TEST_F(BlockerTest, ProceedsOnReadyAndGoBackGivesFalseWhileSetUpContinues) {
    rig.setup->status.set(statusOf(FirstLaunchPhase::downloading));
    // The helper starts the set-up itself, which the count below confirms, and its future stays
    // open until the set-up is ready or the learner goes back.
    QFuture<bool> first = awaitEngineWarmupOrShowBlocker(&window, "drill", env());
    settle();
    EXPECT_EQ(rig.starts, 1);
    rig.setup->status.set(FirstLaunchStatus::readyStatus());
    settle();
    ASSERT_TRUE(first.isFinished());
    EXPECT_TRUE(first.result());
    EXPECT_EQ(log.snapshot().first().event, "engine.readiness.gate.closed");
    // The surface is the name passed to the helper. The whole entry is compared, so an added or
    // renamed field fails here too; first() also means that nothing was logged before the closing.
    EXPECT_EQ(log.snapshot().first().data,
              (CaptureLogData{{"surface", "drill"}, {"proceed", true}, {"phase", "ready"}}));

    rig.setup->status.set(statusOf(FirstLaunchPhase::downloading));
    std::optional<bool> outcome;
    WarmupBlockerSheet* sheet = open(&outcome);
    EXPECT_EQ(sheet->stateKey(), "downloading");
    press(sheet, "warmup-go-back");
    EXPECT_EQ(outcome, false);
    // Going back answers false for this sheet alone; the set-up's status is left as it was and the
    // download goes on.
    EXPECT_EQ(rig.setup->status.value().phase, FirstLaunchPhase::downloading);
}

}  // namespace
}  // namespace tarvello::app
