// My Pitch light and dark at a wide and a narrow window, into <build>/gallery/library: the list
// (rail or chip row), the editor warning about the text's language, the move dialog and the
// detail screen with its takes.
#include <QPlainTextEdit>

#include "screens/library/my_pitch_dialogs.hpp"
#include "screens/library/pitch_detail_screen.hpp"
#include "screens/library/pitch_editor_dialog.hpp"
#include "screens/library/tests/my_pitch_fixture.hpp"
#include "services/own_texts/paste_text_analyzer.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "widgets/tv_dialog.hpp"

namespace tarvello::app {
namespace {

using namespace my_pitch_test;

// Fills one account with pitches, a folder and takes, then saves pictures of My Pitch as a user
// would walk through it: list, editor, move dialog, detail. The list screen must finish loading
// first, because the move dialog and the detail screen are given their pitch from its data. Each
// dialog is opened, waited for, saved and then rejected by saveDialogs, so that the next step
// starts with none open.
void saveDialogs(const QString& name) {
    test_wait::waitForRest();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = dynamic_cast<TvDialogHost*>(w); host && host->isVisible()) {
            shelf_test::saveGallery(*host, name);
            // Closing the dialog keeps it out of the next call, which saves every visible host
            // under the name it is given.
            host->reject();
        }
}

class MyPitchGallery : public ::testing::TestWithParam<std::tuple<tokens::Brightness, int>> {};

TEST_P(MyPitchGallery, ListEditorMoveAndDetail) {
    const auto [brightness, width] = GetParam();
    const QString suffix =
        QStringLiteral("%1-%2").arg(brightness == tokens::Brightness::dark ? "dark" : "light").arg(width);
    PitchAccount world;
    const auto put = [&](PitchSpec spec) {
        // Called without an order, makePitch gives every pitch here the same creation and update
        // time.
        PastedPassage p = makePitch(spec);
        // The analyser runs only for its sound counts. They are copied to p, which keeps its own
        // id, tags and folder; without them the pitches would have no top sounds to show.
        PastedPassage analysed =
            PasteTextAnalyzer({}, spec.id).analyze(spec.language, spec.text, spec.title).passage;
        p.phonemeHits = analysed.phonemeHits;
        awaitShelf(world.ownTexts->save(p));
        return p;
    };
    put({.id = "intro",
         .title = "Tell me about yourself",
         .text = "I am a product designer who loves turning messy problems into calm, simple tools that "
                 "people actually enjoy using every single day.",
         .tags = {"interview", "intro"},
         .folder = QStringLiteral("Job hunt"),
         .pinned = true});
    put({.id = "q3",
         .title = "Quarterly board update with the numbers that matter most",
         .text = "We shipped three features this quarter, the churn dropped by a third and the thrilling "
                 "part is that support tickets fell as well.",
         .tags = {"board", "q3", "numbers", "extra"},
         .folder = QStringLiteral("Work")});
    put({.id = "toast",
         .title = "Wedding toast",
         .text = "Thank you all for coming. Through thick and thin, these two have shown what friendship is.",
         .tags = {"family"}});
    put({.id = "old", .title = "Old conference talk", .folder = QStringLiteral("Work"), .archived = true});
    // No pitch is filed under Travel, so the list is drawn with an empty folder too.
    awaitShelf(world.ownTexts->saveFolder("Travel"));
    // The older take scores higher, so for "intro" LATEST and BEST fall on different takes and the
    // trend is 88 - 74 = +14.
    world.addTake("intro", 88, 30);
    world.addTake("intro", 74, 10);
    world.addTake("q3", 52, 5);
    // A take without a score, which makes the pitch practised but gives it no best score.
    world.addTake("toast", std::nullopt, 3);

    shelf_test::ShelfWindow window({width, 900}, brightness);
    auto* screen = window.hold(new MyPitchScreen(world.env(), {}, &window));
    ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    testing::settle();
    shelf_test::saveGallery(window, "my-pitch-" + suffix);

    screen->editPitch();
    // The lookups in the next step give null while the dialog is not open, and the editor is used
    // right after them, so the dialog has to be visible first.
    ASSERT_TRUE(spinUntil([] { return openDialog("pitch-editor-dialog") != nullptr; }));
    auto* editor = named<PitchEditorDialog>(openDialog("pitch-editor-dialog"), "pitch-editor");
    editor->titleField()->setText("Présentation");
    // French text against the account's English target, and long enough for the language check to
    // judge it, which brings up the warning.
    editor->textField()->setPlainText(
        "Bonjour à tous, je suis très heureux de vous présenter notre projet aujourd'hui. Nous avons "
        "travaillé pendant des mois pour que cette idée soit simple et utile pour vous.");
    // Typing alone does not add the tag; addTag takes it from the field.
    editor->tagField()->setText("demo");
    editor->addTag();
    saveDialogs("my-pitch-editor-" + suffix);

    // Needs at least two loaded pitches, since at does not accept an index past the end.
    screen->movePitchWithMenu(screen->data().pitches.at(1));
    ASSERT_TRUE(spinUntil([] { return openDialog("my-pitch-move-dialog") != nullptr; }));
    saveDialogs("my-pitch-move-" + suffix);

    PitchDetailEnv d;
    d.pitch = screen->data().pitches.at(0);
    // Hands over the list's current data, so the detail screen shows the same pitches and takes
    // without loading them itself.
    d.data = screen->currentData();
    auto* detail = new PitchDetailScreen(d, &window);
    window.hold(detail);
    testing::settle();
    shelf_test::saveGallery(window, "pitch-detail-" + suffix);
}

// Four runs, two brightnesses times two widths, each building its own account from scratch.
INSTANTIATE_TEST_SUITE_P(Looks, MyPitchGallery,
                         ::testing::Combine(::testing::Values(tokens::Brightness::light,
                                                              tokens::Brightness::dark),
                                            ::testing::Values(1280, 720)));

}  // namespace
}  // namespace tarvello::app
