// The frame of a practice page, light and dark, wide and narrow, into
// <build>/gallery/practice_session: with and without progress dots, with a dock and footer,
// and with the mascot's toast over the footer (held, and half-way in).
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "screens/practice_session/practice_session_scaffold.hpp"
#include "screens/practice_session/tests/session_fixture.hpp"
#include "testsupport/wait/rest_wait.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace session_testing;

// Equal stretches above and below keep the text in the middle at any height. The styles are read
// from the current theme as the body is built, so a body belongs to one shot and is not reused
// across themes.
QWidget* galleryBody(const QString& text) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(new TvText({.text = text,
                                  .style = tokens::tvTheme().text.headlineMedium.withWeight(700),
                                  .alignment = Qt::AlignCenter}),
                      0, Qt::AlignHCenter);
    // Added without a layout alignment, unlike the headline, so it gets the full column width to
    // wrap in: at most 390 - 48 = 342 pixels in the narrow window.
    column->addWidget(new TvText({.text = "Where two words meet: hear the join, then say it.",
                                  .style = tokens::tvTheme().text.bodyLarge,
                                  .color = onSurfaceVariant(),
                                  .wrap = true,
                                  .alignment = Qt::AlignCenter}));
    column->addStretch(1);
    return body;
}

// The fixed height includes the margins of 8 and 16: a 64 pixel dock leaves 40 for its button, an
// 88 pixel footer leaves 64.
QWidget* galleryRow(const QString& text, int height) {
    auto* row = new QWidget;
    row->setFixedHeight(height);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(24, 8, 24, 16);
    layout->addStretch(1);
    layout->addWidget(new QPushButton(text));
    layout->addStretch(1);
    return row;
}

// Five frames, two widths and two themes make 20 pictures. Window, clock and config are made anew
// for each one, so no toast or page carries over.
TEST(ScaffoldGallery, FramesWithAndWithoutDotsDockFooterAndTheToast) {
    const QString dir = tokens::galleryDirFor(QStringLiteral("practice_session"));
    QDir().mkpath(dir);
    // toastAt is the share of the toast's slide that has passed when the picture is taken, and is
    // read only where toast is set.
    const struct {
        const char* name;
        int total;
        bool dock, footer, toast;
        double toastAt;
    } frames[] = {
        {"scaffold-dots", 8, false, false, false, 0},          {"scaffold-single", 1, false, false, false, 0},
        {"scaffold-dock-footer", 8, true, true, false, 0},     {"scaffold-toast", 8, true, true, true, 1},
        {"scaffold-toast-sliding", 8, false, true, true, 0.5},
    };
    for (auto mode : {tokens::ThemeMode::light, tokens::ThemeMode::dark})
        for (int width : {1280, 390})
            for (const auto& f : frames) {
                SessionWindow window(nullptr, {width, width > 600 ? 800 : 760}, mode);
                FakeClock clock;
                PracticeSessionScaffold::Config c;
                c.eyebrow = "Link words together";
                c.title = "3 of 8";
                c.total = f.total;
                c.current = 2;
                c.maxContentWidth = 720;
                c.titleKey = "boundary-progress";
                c.body = galleryBody("les_amis");
                // Dock, footer and toast are set only where the frame asks for them; otherwise the
                // config keeps its defaults.
                if (f.dock) c.dock = galleryRow("Hear it again", 64);
                if (f.footer) c.footer = galleryRow("Record", 88);
                if (f.toast)
                    c.interjection = new InterjectionToast(
                        {.mood = MascotMood::cheer, .text = "Three in a row.", .clock = &clock});
                // Copied out before the config is moved into the scaffold, after which its members
                // should not be relied on.
                auto* toast = c.interjection;
                auto* scaffold = new PracticeSessionScaffold(std::move(c), window.root);
                (void)window.nav->push(scaffold);
                spinUntil([&] { return scaffold->isVisible(); });
                test_wait::waitForRest();  // the page's fade
                // The toast runs on the fake clock and stands still while the page's fade plays
                // out in real time. Moving the clock afterwards puts it at an exact point: 0.5 is
                // half of kSlideMs, 1 its whole length.
                if (toast) clock.advance(static_cast<int>(InterjectionToast::kSlideMs * f.toastAt));
                const QString path =
                    QDir(dir).filePath(QStringLiteral("%1-%2-%3.png")
                                           .arg(f.name, mode == tokens::ThemeMode::dark ? "dark" : "light")
                                           .arg(width));
                EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
                window.nav->popToRoot();
            }
}

}  // namespace
}  // namespace tarvello::app
