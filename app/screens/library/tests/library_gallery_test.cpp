// The library's screens and dialogs, light and dark, at a wide and a narrow window, into
// <build>/gallery/library.
#include <QAbstractButton>

#include "screens/library/find_text_dialog.hpp"
#include "screens/library/generate_text_dialog.hpp"
#include "screens/library/paste_text_screen.hpp"
#include "screens/library/tests/shelf_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace shelf_test;

// A finder whose one source serves every language and answers at once.
struct GalleryFinder final : TextFinder {
    QList<TextFinderSource> sources() const override {
        return {{"project-gutenberg", "Project Gutenberg", "Books", "Public domain", {}},
                {"wikipedia", "Wikipedia", "Articles", "CC BY-SA", {}}};
    }
    QFuture<QList<TextFinderProposal>> search(const TextFinderRequest&) override {
        // The future is already finished and holds an empty list, so no picture has to wait for a
        // search.
        return QtFuture::makeReadyFuture(QList<TextFinderProposal>());
    }
    QFuture<TextFinderImport> importProposal(const TextFinderProposal&) override {
        return QtFuture::makeReadyFuture(TextFinderImport{});
    }
};

// The parameter pairs a brightness with a window width in pixels; the height is fixed at 900 in
// the test body.
class LibraryGallery : public ::testing::TestWithParam<std::tuple<tokens::Brightness, int>> {};

TEST_P(LibraryGallery, ShelfAndDialogs) {
    const auto [brightness, width] = GetParam();
    // Gives each run its own file names, such as "shelf-dark-720". Without it the four runs would
    // write over one another's pictures.
    const QString suffix =
        QStringLiteral("%1-%2").arg(brightness == tokens::Brightness::dark ? "dark" : "light").arg(width);
    ShelfAccount world;
    world.settings->targetProficiencyLevel.set(QStringLiteral("A2"));
    // One passage carries the import tags and the other has none, so the shelf is drawn with both
    // kinds.
    world.savePassage("imported-project-gutenberg-84-1", {"imported", "project-gutenberg"});
    world.savePassage("paste-speech", {});
    ShelfWindow window({width, 900}, brightness);
    ScriptShelfEnv env = world.env();
    env.finder = std::make_shared<GalleryFinder>();
    auto* shelf = window.hold(new ScriptShelfScreen(env, {}, &window));
    // The shelf loads asynchronously; a picture taken before this point could show it still empty.
    ASSERT_TRUE(spinUntil([&] { return shelf->isLoaded(); }));
    QApplication::processEvents();
    saveGallery(window, "shelf-" + suffix);

    auto finding = openFindTextDialog(shelf, {env.finder, "en-US", nullptr, {}});
    QApplication::processEvents();
    // The dialog is a window of its own, not part of the shelf's window, so it is found among the
    // application's top-level widgets. The visibility check passes over hosts that are already
    // closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = dynamic_cast<TvDialogHost*>(w); host && host->isVisible()) {
            saveGallery(*host, "find-text-" + suffix);
            // Nobody is there to answer the dialog, so it is rejected once saved. That is what
            // lets the future finish; without it the wait after the loop could not succeed.
            host->reject();
        }
    ASSERT_TRUE(spinUntil([&] { return finding.isFinished(); }));

    GenerateTextDialog::Config g;
    g.languageCode = "fr-FR";
    g.level = "B2";
    g.settings = world.settings.get();
    g.errorWords = {"grenouille", "écureuil", "serrurerie", "beaucoup", "heureux", "rue"};
    // Answers at once that generation is available, so the dialog's look does not depend on what
    // the machine running the test offers.
    g.probe = [] { return QtFuture::makeReadyFuture(LlmEligibility::available); };
    auto generating = openGenerateTextDialog(shelf, g);
    test_wait::waitForRest();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = dynamic_cast<TvDialogHost*>(w); host && host->isVisible()) {
            saveGallery(*host, "generate-text-" + suffix);
            host->reject();
        }
    ASSERT_TRUE(spinUntil([&] { return generating.isFinished(); }));

    // The paste screen with an analysed text, its sounds, words and set.
    ShelfWindow pasteWindow({width, 900}, brightness);
    auto* paste = pasteWindow.hold(
        new PasteTextScreen({world.ownTexts.get(), ready(shippedInput("en-US"))}, &pasteWindow));
    // The screen must report itself ready before it is given texts and told to analyse them. The
    // picture is taken straight after analyze, with no further wait.
    ASSERT_TRUE(spinUntil([&] { return paste->isReady(); }));
    paste->setTexts("Weekly update",
                    "This Thursday we ship three things: the search, the sharing sheet "
                    "and a faster start. Thanks to everyone who tested them.");
    paste->analyze();
    saveGallery(pasteWindow, "paste-text-" + suffix);
}

// Two brightnesses times two widths make four runs, each with its own account and windows.
INSTANTIATE_TEST_SUITE_P(Looks, LibraryGallery,
                         ::testing::Combine(::testing::Values(tokens::Brightness::light,
                                                              tokens::Brightness::dark),
                                            ::testing::Values(1280, 720)));

}  // namespace
}  // namespace tarvello::app
