// The hear-it buttons' states and taps, a failing callback that must not end the
// application, the fitted prompt size and the autoplay toggle.
#include "engine/client/async.hpp"
#include "practice_fixture.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/tv_theme.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/practice/spoken_prompt.hpp"

#include <QTest>

#include <limits>

namespace tarvello::app {
namespace {

using namespace practice_testing;

// Looks for an entry whose event name and whole error text both match. The three failing callbacks
// below each use their own message, so an entry left by one of them cannot satisfy the check made
// for another.
bool loggedHearItFailure(const QString& error) {
    for (const CaptureLogEntry& e : CaptureLog::instance().snapshot())
        if (e.event == "practice.hear_it.failed")
            for (const auto& [k, v] : e.data)
                if (k == "error" && v.toString() == error) return true;
    return false;
}

// Covers the two reasons a button refuses taps, loading and playing, which look different: loading
// dims the content to 0.55, playing keeps it at 1.0.
TEST(HearItButton, LoadingAndPlayingStates) {
    PracticeWindow window;
    int taps = 0;
    // A callback is given here although it must never run: the refused tap is then due to the
    // loading flag alone and not to a missing handler.
    auto* loading = window.add(new HearItButton({.label = QStringLiteral("Hear it"),
                                                 .onPressed = [&] { ++taps; },
                                                 .loading = true,
                                                 .key = QStringLiteral("hear-loading")}));
    EXPECT_FALSE(loading->isTappable());
    EXPECT_DOUBLE_EQ(loading->contentOpacity(), 0.55);
    EXPECT_TRUE(loading->spinner()->isVisibleTo(loading));
    EXPECT_EQ(loading->spinner()->objectName(), "practice-example-spinner");
    // The click is sent as well as reading the flag, so the test also holds the mouse path to the
    // same rule.
    QTest::mouseClick(loading, Qt::LeftButton);
    EXPECT_EQ(taps, 0);

    Notifier<bool> playing(true);
    // This one has no callback, so it is untappable whether it plays or not. That lets the opacity
    // show the playing state by itself: 1.0 while the notifier holds true, 0.55 once it turns
    // false.
    auto* shown = new HearItButton({.label = QStringLiteral("Hear it"), .playingListenable = &playing});
    window.add(HearItButton::withHalo(shown));
    EXPECT_FALSE(shown->isTappable());
    EXPECT_DOUBLE_EQ(shown->contentOpacity(), 1.0);
    EXPECT_EQ(shown->accessibleName(), "Hear it, playing");
    // It shows its label alone, as wide as before it played.
    EXPECT_EQ(shown->text(), "Hear it");
    EXPECT_TRUE(shown->isChecked());
    EXPECT_TRUE(shown->halo()->isActive());
    // While playing the button uses a palette of its own. The same button is compared with the
    // theme's surface colours further down, after the notifier has gone back to false.
    EXPECT_EQ(shown->colors(), (HearItColors{0xFFD8FBE8, 0xFF0A3A2A, 0xFF0E8A5A}));
    // No events are processed between this call and the checks, so name, halo and opacity must
    // already follow when set() returns.
    playing.set(false);
    EXPECT_EQ(shown->accessibleName(), "Hear it");
    EXPECT_FALSE(shown->halo()->isActive());
    EXPECT_DOUBLE_EQ(shown->contentOpacity(), 0.55);

    // Primary draws inverted, a modifier on the surface.
    const auto& scheme = tokens::schemeOf(shown);
    // The empty callback keeps this button enabled, so its colours are those of a usable primary
    // button.
    auto* primary = window.add(new HearItButton(
        {.label = QStringLiteral("Play"), .onPressed = [] {}, .emphasis = HearItEmphasis::primary}));
    EXPECT_EQ(primary->colors(), (HearItColors{scheme.onSurface, scheme.surface, scheme.onSurface}));
    EXPECT_EQ(shown->colors(), (HearItColors{scheme.surface, scheme.onSurface, scheme.outlineVariant}));
    QTest::mouseClick(primary, Qt::LeftButton);
}

// The pill is painted in the theme of its scope at paint time: placed, painted, then the
// theme turns, and the next paint is in the new theme (also for one built before it was placed).
TEST(HearItButton, PaintsInTheThemeItIsShownIn) {
    PracticeWindow window;
    // Renders the button now and reads one pixel at half its width, away from the rounded ends,
    // and 6 down from the top edge. Since grab() paints on the spot, the result shows the theme in
    // force at that moment.
    const auto fillAt = [](HearItButton* b) { return b->grab().toImage().pixel(b->width() / 2, 6); };
    // Both buttons are built before either has a parent, so neither can find a theme scope in its
    // constructor; a colour fixed there would not follow the window.
    auto* early = new HearItButton({.label = QStringLiteral("Hear it"), .onPressed = [] {}});
    auto* primary = new HearItButton(
        {.label = QStringLiteral("Play"), .onPressed = [] {}, .emphasis = HearItEmphasis::primary});
    window.add(early);
    window.add(primary);
    // The expected colours are taken straight from the two themes, not looked up through a widget,
    // so a wrong lookup in the button cannot also shift the expectation.
    const tokens::TvColorScheme light = tokens::tvTheme(tokens::Brightness::light).scheme;
    const tokens::TvColorScheme dark = tokens::tvTheme(tokens::Brightness::dark).scheme;
    EXPECT_EQ(fillAt(early), light.surface);
    EXPECT_EQ(fillAt(primary), light.onSurface);

    // Only the scope is told of the change; the buttons are not touched. Events are flushed before
    // the next grab so that anything queued by the change has arrived.
    tokens::TvThemeScope::of(&window)->setTheme(tokens::tvTheme(tokens::Brightness::dark));
    flushEvents();
    EXPECT_EQ(fillAt(early), dark.surface);
    EXPECT_EQ(fillAt(primary), dark.onSurface);
}

// The playback future stays open until the test completes it, which holds the button busy for
// exactly as long as the second tap needs.
TEST(CallbackHearItButton, QuickTapsRunTheCallbackOnceAndShowItPlaying) {
    PracticeWindow window;
    int runs = 0;
    Completer<void> playback;
    auto* button = window.add(new CallbackHearItButton({.label = QStringLiteral("Hear it"), .onPressed = [&] {
                                                            ++runs;
                                                            return playback.future();
                                                        }}));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // Two clicks, one run: the second arrives while the first future is pending and is dropped,
    // not queued, as the count stays at 1 until a new click after completion.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button->busy());
    EXPECT_TRUE(button->isPlaying());
    playback.complete();
    // Completing the future does not have to reach the button at once, so the event loop is spun
    // until it does. The wait is an ASSERT because the third click counts only when the button is
    // idle again.
    ASSERT_TRUE(spinFor([&] { return !button->busy(); }));
    EXPECT_FALSE(button->isPlaying());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}

TEST(CallbackHearItButton, AFailingCallbackIsLoggedAndTheControlGoesOn) {
    // Left to Qt, an exception leaving the click handler ends the application.
    PracticeWindow window;
    // A callback can fail in two ways: by throwing before there is a future, or by returning a
    // future that carries the exception. Both must end in the same log entry and an idle button.
    for (const bool throwsAtOnce : {true, false}) {
        const QString why =
            throwsAtOnce ? QStringLiteral("no voice installed") : QStringLiteral("playback failed");
        // The lambda copies its flag and text, since the button stays in the window after this
        // round of the loop has ended.
        auto* callback = window.add(new CallbackHearItButton(
            {.label = QStringLiteral("Hear it"), .onPressed = [throwsAtOnce, why]() -> QFuture<void> {
                 if (throwsAtOnce) throw std::runtime_error(why.toStdString());
                 return failedFuture<void>(std::make_exception_ptr(std::runtime_error(why.toStdString())));
             }}));
        QTest::mouseClick(callback, Qt::LeftButton);
        EXPECT_TRUE(spinFor([&] { return !callback->busy(); })) << why.toStdString();
        EXPECT_TRUE(loggedHearItFailure(why)) << why.toStdString();
    }
    auto* icon =
        new HearItIconButton({.label = QStringLiteral("Play slowly"), .onPressed = []() -> QFuture<void> {
                                  throw std::runtime_error("renderer crashed");
                              }});
    window.add(HearItIconButton::withHalo(icon));
    QTest::mouseClick(icon, Qt::LeftButton);
    // There is no spin before this check: when the callback throws at once, the click handler
    // itself has to clear the busy state before it returns.
    EXPECT_FALSE(icon->busy());
    EXPECT_TRUE(loggedHearItFailure("renderer crashed"));
}

TEST(HearItIconButton, BusyWhileItsCallbackRunsAndIgnoresTapsMeanwhile) {
    PracticeWindow window;
    int runs = 0;
    Completer<void> playback;
    auto* icon = new HearItIconButton({.label = QStringLiteral("Play yours"), .onPressed = [&] {
                                           ++runs;
                                           return playback.future();
                                       }});
    // The halo wraps the button and is what goes into the window; the button is still reached
    // through its own pointer, and its playing state must show on the halo.
    LobedHalo* halo = window.add(HearItIconButton::withHalo(icon));
    EXPECT_EQ(icon->toolTip(), "Play yours");
    QTest::mouseClick(icon, Qt::LeftButton);
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(icon->shownPlaying());
    EXPECT_TRUE(halo->isActive());
    EXPECT_EQ(icon->accessibleName(), "Play yours, playing");
    playback.complete();
    ASSERT_TRUE(spinFor([&] { return !icon->busy(); }));
    EXPECT_FALSE(halo->isActive());

    // A callback that ends after the control went changes nothing.
    Completer<void> late;
    auto* gone =
        new HearItIconButton({.label = QStringLiteral("x"), .onPressed = [&] { return late.future(); }});
    window.add(gone);
    QTest::mouseClick(gone, Qt::LeftButton);
    // Deletes the button while its future is still pending. Completing the future and flushing
    // events then gives a leftover continuation its chance to run; one that still reached for the
    // button would touch freed memory. Nothing is compared, the test only has to get to its end.
    delete gone;
    late.complete();
    flushEvents();
}

TEST(SpokenPrompt, TheFittedSizeStepsDownBy2ToAtLeast22) {
    // The style ignores its argument and returns the same font each time, so a size between the
    // two ends can only result if the fitting applies the size itself.
    const PromptStyleFor inter = [](double) { return QFont(QStringLiteral("Inter")); };
    const QString sentence = QStringLiteral("Le petit chat dort sur le canapé du salon");
    const double inf = std::numeric_limits<double>::infinity();
    // Only text that really can be measured shrinks. The long text runs down to the floor of 22,
    // while blank text, an infinite width and a zero width all give back the starting 52.
    const struct {
        const char* name;
        QString text;
        double height, width, expect;
    } cases[] = {
        {"never fits", sentence.repeated(20), 60, 200, 22},
        {"blank", QStringLiteral("  \n "), 60, 200, 52},
        {"empty", QString(), 10, 10, 52},
        {"unbounded width", sentence, 60, inf, 52},
        {"no width", sentence, 60, 0, 52},
        {"one short word fits at once", QStringLiteral("chat"), 104, 600, 52},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedFontSize(inter, c.text, 1, 52, c.height, c.width), c.expect) << c.name;

    // In between: an even step below 52 at which the text fits.
    const double fitted = fittedFontSize(inter, sentence, 1, 52, 104, 360);
    EXPECT_LT(fitted, 52);
    EXPECT_GT(fitted, 22);
    // A result of 44 leaves 52 - 44 = 8 and passes; 45 would leave 7 and fail. The exact size is
    // not fixed here because it depends on the font's measurements.
    EXPECT_EQ(std::fmod(52 - fitted, 2), 0);
    EXPECT_GE(fittedFontSize(inter, sentence, 1, 52, 104, 360),
              fittedFontSize(inter, sentence, 1.5, 52, 104, 360))
        << "a larger text scale never fits a larger size";
}

TEST(SpokenPrompt, MetricsFollowTheWindow) {
    // The rows give the height, the font size and a third value that is 56 less than the height.
    // Heights of 500 and 1000 give 160 and 320, and 2000 stops at 340. A width of 839 takes the
    // smaller font, 52, and 900 takes 64; a NaN width is treated like the wide window.
    const struct {
        QSizeF window;
        SpokenPrompt::Metrics m;
    } cases[] = {
        {{900, 1000}, {320, 64, 264}}, {{900, 500}, {160, 64, 104}},           {{500, 1000}, {320, 52, 264}},
        {{839, 2000}, {340, 52, 284}}, {{std::nan(""), 1000}, {320, 64, 264}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpokenPrompt::metricsFor(c.window), c.m) << c.window.width() << "×" << c.window.height();

    PracticeWindow window({900, 1000});
    auto* prompt = window.add(new SpokenPrompt({.text = QStringLiteral("chat")}));
    EXPECT_EQ(prompt->fontSize(), 64);
    // A lower bound, as the widget may be laid out taller than the metrics ask for.
    EXPECT_GE(prompt->height(), 320);
}

TEST(AutoplayMineToggle, TogglesTheSettingAndTakesNoSpaceWithoutOne) {
    PracticeAccount account;  // first, so the store outlives the toggle that listens to it
    PracticeWindow window;
    auto* none = window.add(new AutoplayMineToggle(nullptr));
    // Hint and actual size are both checked: the hint alone would not show that the window's
    // layout really gives the toggle no room.
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    EXPECT_EQ(none->size(), QSize(0, 0));

    auto* toggle = window.add(new AutoplayMineToggle(account.store.get()));
    EXPECT_EQ(toggle->objectName(), "practice-autoplay-mine-inline");
    EXPECT_TRUE(toggle->isChecked()) << "on by default";
    EXPECT_EQ(toggle->accessibleName(), "Autoplay my take");
    EXPECT_EQ(toggle->toolTip(), "Autoplay my take — Replay your own recording as soon as it is scored.");
    // The click must reach the store and the toggle; the later set() goes the other way, from the
    // store to the toggle without a click.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(account.store->practiceAutoplayMine.value());
    EXPECT_FALSE(toggle->isChecked());
    account.store->practiceAutoplayMine.set(true);
    EXPECT_TRUE(toggle->isChecked()) << "follows the store";
}

}  // namespace
}  // namespace tarvello::app
