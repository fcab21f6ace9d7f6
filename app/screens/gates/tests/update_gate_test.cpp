// The update gate on a fake clock: retries while the check is unavailable, a required
// update that cannot be dismissed, and download addresses opened only for http(s).
#include "screens/gates/update_gate.hpp"
#include "gates_fixture.hpp"
#include "widgets/tv_dialog.hpp"

#include <QAbstractButton>
#include <QTest>

#include "util/core/typed_children.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace testing;

// Returns a future that has already finished with an exception. It shares the promise's state, so
// it remains valid after p is gone.
QFuture<void> failing(const char* what) {
    QPromise<void> p;
    p.start();
    p.setException(std::make_exception_ptr(std::runtime_error(what)));
    p.finish();
    return p.future();
}

// Builds gates whose outside world is faked: checks counts the calls, answer is what the next
// check returns, and opened collects the addresses sent to the browser. The callbacks read these
// members when they are called, so a test sets answer before make() or between two checks. The
// first check has already run when make() returns, and the tests rely on that.
class UpdateGateTest : public ::testing::Test {
  protected:
    DesktopUpdateGate* make(QString feed = {}) {
        DesktopUpdateGate::Env env;
        env.check = [this] {
            ++checks;
            return QtFuture::makeReadyFuture(answer);
        };
        env.openUrl = [this](const QString& url) {
            opened << url;
            return QtFuture::makeReadyFuture(browserOpens);
        };
        // Reached only when make() is given a feed address; it fails each time, which drives the
        // fallback to the download page.
        env.runInAppUpdate = [](const QString&) { return failing("sparkle_unavailable"); };
        env.feedUrl = feed;
        env.currentLabel = "1.4.2+87";
        env.clock = &clock;
        env.log = &log;
        return window.hold(new DesktopUpdateGate(env, new QWidget, &window));
    }
    GateWindow window{{900, 700}};
    FakeClock clock;
    CaptureLog log;
    DesktopUpdateResult answer;
    int checks = 0;
    bool browserOpens = true;
    QStringList opened;
};

// The first check happens in make(), the second at 6000 ms and the third 6000 ms later. That uses
// up both retries, so another minute on the clock adds none.
TEST_F(UpdateGateTest, ThreeUnavailableChecksSixSecondsApartThenItWaits) {
    answer.status = DesktopUpdateStatus::unavailable;
    make();
    EXPECT_EQ(checks, 1);
    // One millisecond short of the delay, so a retry that fires early is caught here.
    clock.advance(5999);
    settle();
    EXPECT_EQ(checks, 1);
    clock.advance(1);
    settle();
    EXPECT_EQ(checks, 2);
    clock.advance(6000);
    settle();
    EXPECT_EQ(checks, 3);
    clock.advance(60000);
    settle();
    EXPECT_EQ(checks, 3);
}

TEST_F(UpdateGateTest, AReturnToTheForegroundChecksAgainUntilTheDialogWasShown) {
    answer.status = DesktopUpdateStatus::current;
    DesktopUpdateGate* gate = make();
    EXPECT_EQ(checks, 1);
    // Nothing was left before this activation, so it must not count as a return; checks would
    // otherwise already be 2 here and 3 after the next round.
    gate->applicationStateChanged(Qt::ApplicationActive);  // the launch's own activation
    gate->applicationStateChanged(Qt::ApplicationInactive);
    gate->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(checks, 2);
    answer.status = DesktopUpdateStatus::updateAvailable;
    answer.latestVersion = "1.5.0";
    // Hidden counts as being away just as Inactive does.
    gate->applicationStateChanged(Qt::ApplicationHidden);
    gate->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(checks, 3);
    ASSERT_NE(gate->dialog(), nullptr);
    // Leaving and returning once more adds no check, because the gate has prompted by now.
    gate->applicationStateChanged(Qt::ApplicationInactive);
    gate->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(checks, 3);
}

TEST_F(UpdateGateTest, ARequiredUpdateCannotBeDismissed) {
    answer.status = DesktopUpdateStatus::updateAvailable;
    answer.required = true;
    answer.latestVersion = "1.5.0";
    DesktopUpdateGate* gate = make();
    ASSERT_NE(gate->dialog(), nullptr);
    EXPECT_FALSE(gate->dialogDismissible());
    // The two buttons take each other's place: a required update offers a new check where an
    // optional one offers to wait.
    EXPECT_EQ(find<QAbstractButton>(gate->dialog(), "update-later"), nullptr);
    EXPECT_NE(find<QAbstractButton>(gate->dialog(), "update-check-again"), nullptr);
    // The check is logged before the dialog is built, so it is the first entry.
    EXPECT_EQ(log.snapshot().first().event, "desktop.update.check");
    // Neither Escape nor a tap outside the card closes it.
    QTest::keyClick(gate->dialog(), Qt::Key_Escape);
    QTest::mouseClick(gate->dialog(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    ASSERT_NE(gate->dialog(), nullptr);
    // Existing is not enough, since a dialog that was merely hidden would still be found.
    EXPECT_TRUE(gate->dialog()->isVisible());
}

TEST_F(UpdateGateTest, ReleaseNotesAreShownUnderTheirHeading) {
    // Title and body are trimmed, and one holding only spaces counts as missing. A title alone
    // still gives a heading but no body text, a body alone gets the plain heading, and with
    // neither the section is left out.
    const struct {
        std::optional<QString> title, body;
        const char* heading;  // none: no notes section
        bool bodyShown;
    } cases[] = {
        {QString(" Spring "), QString(" Faster scoring. "), "What's new — Spring", true},
        {std::nullopt, QString("Faster scoring."), "What's new", true},
        {QString("Spring"), QString("   "), "What's new — Spring", false},
        {QString("  "), std::nullopt, nullptr, false},
    };
    for (const auto& c : cases) {
        // Clears the fields left by the previous case before this one sets its own.
        answer = {};
        answer.status = DesktopUpdateStatus::updateAvailable;
        answer.latestVersion = "1.5.0";
        answer.notesTitle = c.title;
        answer.notesBody = c.body;
        DesktopUpdateGate* gate = make();
        ASSERT_NE(gate->dialog(), nullptr);
        auto* heading = find<TvText>(gate->dialog(), "update-notes-title");
        if (!c.heading) {
            EXPECT_EQ(heading, nullptr);
        } else {
            ASSERT_NE(heading, nullptr) << c.heading;
            EXPECT_EQ(heading->config().text, QString::fromUtf8(c.heading));
            auto* body = find<TvText>(gate->dialog(), "update-notes-body");
            EXPECT_EQ(body != nullptr, c.bodyShown) << c.heading;
            if (body) {
                EXPECT_EQ(body->config().text, "Faster scoring.");
            }
        }
        // The dialog hangs on the window and not on the gate, and its deletion is deferred;
        // settle() lets it happen before the next case builds its own.
        gate->dialog()->deleteLater();
        delete gate;
        settle();
    }
}

// The dialog's title, lines and notes heading are the interface language's: the English ones
// as the release check words them, and German ones in a German window; a check that names no
// version still says which one is offered.
TEST_F(UpdateGateTest, TheDialogSpeaksTheInterfaceLanguage) {
    const struct {
        const char* locale;
        bool required;
        std::optional<QString> latest;
        // Texts that must be among those shown. The dialog may hold others, so a case lists only
        // what it is about.
        QStringList texts;
    } cases[] = {
        {"en",
         true,
         QString("1.5.0"),
         {"Update required", "A new version of Tarvello is available.",
          "You have 1.4.2+87 — 1.5.0 is available.", "Install it to keep using Tarvello.",
          "What's new — Spring"}},
        {"en",
         false,
         std::nullopt,
         {"Update available", "You have 1.4.2+87 — latest version is available.",
          "Install it when you are ready.", "What's new — Spring"}},
        {"de",
         true,
         QString("1.5.0"),
         {"Update erforderlich", "Eine neue Version von Tarvello ist verfügbar.",
          "Du hast 1.4.2+87 – 1.5.0 ist verfügbar.", "Installiere es, um Tarvello weiter zu nutzen.",
          "Neuigkeiten – Spring", "Erneut prüfen", "Aktualisieren"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The language must be set before make(), because the dialog takes its texts once, when it
        // is built.
        window.setLocale(c.locale);
        answer = {};
        answer.status = DesktopUpdateStatus::updateAvailable;
        answer.required = c.required;
        answer.latestVersion = c.latest;
        answer.notesTitle = "Spring";
        DesktopUpdateGate* gate = make();
        ASSERT_NE(gate->dialog(), nullptr);
        QStringList shown;
        // Plain texts and button labels live in different widget classes, so both are gathered
        // into one list before comparing.
        for (QWidget* w : gate->dialog()->findChildren<QWidget*>()) {
            if (auto* t = dynamic_cast<TvText*>(w)) shown << t->config().text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << b->text();
        }
        for (const QString& text : c.texts)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " in\n"
                                              << shown.join('\n').toStdString();
        gate->dialog()->deleteLater();
        delete gate;
        settle();
    }
    window.setLocale("en");
}

// At phone width the notes wrap onto several lines: every text of the card keeps its own
// band, none drawn over the next or cut at the card's edge.
TEST_F(UpdateGateTest, ARequiredUpdateWithLongNotesKeepsEveryLineWholeAtPhoneWidth) {
    answer.status = DesktopUpdateStatus::updateAvailable;
    answer.required = true;
    answer.latestVersion = "1.5.0";
    answer.message = "This version can no longer sync your practice.";
    answer.notesTitle = "Spring";
    answer.notesBody = QString(
                           "Faster scoring for long takes, a clearer timeline, new drills for vowels "
                           "and consonants, and many small mends across the app. ")
                           .repeated(3);
    // Opened in the wide window, then narrowed to a phone's.
    DesktopUpdateGate* gate = make();
    ASSERT_NE(gate->dialog(), nullptr);
    // The same open dialog is measured at both sizes, so the second pass also tests that it lays
    // itself out again after a resize.
    for (const QSize size : {QSize(900, 700), QSize(390, 720)}) {
        window.resize(size);
        settle();
        auto* card = childOfType<TvDialog>(gate->dialog());
        ASSERT_NE(card, nullptr);
        QList<QRect> bands;
        for (QWidget* w : card->findChildren<QWidget*>()) {
            auto* t = dynamic_cast<TvText*>(w);
            // Hidden texts are skipped, since their rectangles say nothing about what is on
            // screen.
            if (!t || !t->isVisible()) continue;
            // The texts sit in nested widgets, so their positions are comparable only once mapped
            // to the card.
            const QRect r(t->mapTo(card, QPoint(0, 0)), t->size());
            EXPECT_TRUE(card->rect().contains(r))
                << size.width() << " cut: " << t->config().text.toStdString();
            // Each text is compared with those found before it, which covers each pair once.
            for (const QRect& b : bands)
                EXPECT_FALSE(b.intersects(r))
                    << size.width() << " overlaps: " << t->config().text.toStdString();
            bands << r;
        }
        QWidget* notes = find<QWidget>(gate->dialog(), "update-notes");
        ASSERT_NE(notes, nullptr);
        // Text can be cut inside its own rectangle without touching another, so the section must
        // also be as tall as its wrapped content needs at this width.
        EXPECT_GE(notes->height(), notes->heightForWidth(notes->width()));
    }
}

TEST_F(UpdateGateTest, UpdateOpensTheDownloadPageThenClosesAndSaysWhereWhenNoBrowserOpens) {
    answer.status = DesktopUpdateStatus::updateAvailable;
    answer.latestVersion = "1.5.0";
    answer.downloadUrl = "https://tarvello.app/download";
    DesktopUpdateGate* gate = make();
    ASSERT_NE(gate->dialog(), nullptr);
    find<QAbstractButton>(gate->dialog(), "update-now")->click();
    settle();
    EXPECT_EQ(opened, QStringList{"https://tarvello.app/download"});
    // The dialog closes once the browser has answered, and success leaves no notice behind.
    EXPECT_EQ(gate->dialog(), nullptr);
    EXPECT_EQ(find<QWidget>(gate, "update-open-url-notice"), nullptr);
    delete gate;

    // No browser could be started: the address stays on screen for four seconds.
    browserOpens = false;
    gate = make();
    ASSERT_NE(gate->dialog(), nullptr);
    find<QAbstractButton>(gate->dialog(), "update-now")->click();
    settle();
    // The dialog closes in this case too; the notice belongs to the gate, so it outlives the
    // dialog.
    EXPECT_EQ(gate->dialog(), nullptr);
    auto* notice = find<TvText>(gate, "update-open-url-notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->config().text, "Open this URL to update: https://tarvello.app/download");
    // The notice is removed by the gate's clock, so advancing the fake one by its full time is
    // enough.
    clock.advance(4000);
    settle();
    EXPECT_EQ(find<QWidget>(gate, "update-open-url-notice"), nullptr);
}

TEST_F(UpdateGateTest, DownloadAddressesOpenOnlyForHttpAndAFailedInAppUpdateFallsBack) {
    // With a current version no dialog opens, and update() is called directly to test the address
    // rule by itself.
    answer.status = DesktopUpdateStatus::current;
    DesktopUpdateGate* gate = make();
    // Three have another scheme, one is empty, and the last has an accepted scheme but no host.
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/a", "", "https://"}) {
        DesktopUpdateResult r;
        r.downloadUrl = QString::fromLatin1(refused);
        gate->update(r);
    }
    settle();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    DesktopUpdateResult ok;
    ok.downloadUrl = "https://tarvello.app/download";
    gate->update(ok);
    settle();
    EXPECT_EQ(opened, QStringList{"https://tarvello.app/download"});

    // The in-app updater fails: logged, the page opens instead, nothing escapes.
    DesktopUpdateGate* inApp = make("https://tarvello.app/releases/stable/appcast.xml");
    inApp->update(ok);
    settle();
    // One address came from the first gate and one from this fallback, so the page was opened
    // exactly once more.
    EXPECT_EQ(opened.size(), 2);
    bool logged = false;
    for (const CaptureLogEntry& e : log.snapshot())
        logged = logged || e.event == "desktop.update.inapp.failed";
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tarvello::app
