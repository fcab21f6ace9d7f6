// Gallery sheets of the review into <build>/gallery/errors: each tab wide and compact, the
// loading, unavailable and empty states, light and dark.

#include "screens/errors/tests/errors_test_support.hpp"
#include "tv_design_tokens/gallery_stage.hpp"

namespace tarvello::app::testing {
namespace {

// Renders the review screen in both brightnesses at 1280 and 560 pixels and writes each sheet as a
// PNG for a person to look at. Tab sheets come from a world seeded with slips, while the
// unavailable, loading and empty sheets use worlds without any. This helper settles the window
// before grabbing it, so a sheet shows the finished layout. A failed write is reported but leaves
// only this helper, so the sheets after it are still drawn. The file name carries state, theme and
// width, which keeps the sheets from overwriting one another.
void save(QWidget& window, const QString& name) {
    const QString folder = tokens::galleryDirFor(QStringLiteral("errors"));
    QDir().mkpath(folder);
    settle();
    ASSERT_TRUE(window.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

TEST(ErrorsGallery, EveryTabAndStateWideAndNarrowInBothThemes) {
    ErrorsWorld world;
    world.flagsOn << kErrorsGrammarFlag << kErrorsWorkbenchFlag;
    world.addSlip("think", "θɪŋk", "sɪŋk", 12);
    world.addSlip("three", "θɹi", "tɹi", 6, 1);
    world.addSlip("this", "ðɪs", "dɪs", 4, 2);
    world.addSlip("ship", "ʃɪp", "sɪp", 3, 3);
    world.addSlip("very", "vɛɹi", "wɛɹi", 2);
    world.addSlip("world", "wɝld", "wɔld", 1, 4);
    const struct {
        ErrorsTab tab;
        const char* name;
    } tabs[] = {{ErrorsTab::words, "words"},
                {ErrorsTab::commonWords, "common"},
                {ErrorsTab::sounds, "sounds"},
                {ErrorsTab::grammar, "grammar"}};
    for (tokens::Brightness b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        const QString theme =
            b == tokens::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Every account of a test points the data folder at its own; the world's comes back.
        qputenv("XDG_DATA_HOME", world.dir.path().toUtf8());
        // One screen serves the four tabs, so a width gives four sheets, such as words-light-1280.
        // With the four state sheets below, two widths and two themes make 32 files.
        for (int width : {1280, 560}) {
            ShellWindow window({width, 900}, b);
            auto* screen = window.hold(new ErrorsScreen(world.env(), &window));
            ASSERT_TRUE(loaded(screen));
            for (const auto& t : tabs) {
                screen->selectTab(t.tab);
                save(window, QStringLiteral("%1-%2-%3").arg(QLatin1String(t.name), theme).arg(width));
            }
        }
        // The states: loading (a library that never opens), unavailable, nothing recorded yet.
        ErrorsWorld empty;
        for (int width : {1280, 560}) {
            ErrorsWorld failing;
            failing.failOpen = true;
            ShellWindow failed({width, 900}, b);
            auto* screen = failed.hold(new ErrorsScreen(failing.env(), &failed));
            // The screen is recognised by its failure widget here, because a library that fails to
            // open leaves no view to wait for.
            ASSERT_TRUE(spinUntil([&] { return named(screen, "errors-unavailable") != nullptr; }));
            save(failed, QStringLiteral("unavailable-%1-%2").arg(theme).arg(width));

            ErrorsScreen::Env never = empty.env();
            Completer<std::shared_ptr<ErrorLibrary>> pending;
            // Nothing completes this promise, so the load stays pending. That is why the loading
            // window is saved without waiting for loaded(), which could not succeed.
            never.openLibrary = [pending] { return pending.future(); };
            ShellWindow loading({width, 900}, b);
            loading.hold(new ErrorsScreen(never, &loading));
            save(loading, QStringLiteral("loading-%1-%2").arg(theme).arg(width));

            ShellWindow none({width, 900}, b);
            auto* blank = none.hold(new ErrorsScreen(empty.env(), &none));
            ASSERT_TRUE(loaded(blank));
            save(none, QStringLiteral("empty-words-%1-%2").arg(theme).arg(width));
            blank->selectTab(ErrorsTab::sounds);
            save(none, QStringLiteral("empty-sounds-%1-%2").arg(theme).arg(width));
        }
    }
}

}  // namespace
}  // namespace tarvello::app::testing
