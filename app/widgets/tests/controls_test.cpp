/*
 * Builds the shared controls directly from their configs and reads back geometry, colours,
 * accessible names and the callbacks they fire. Pure calculations, such as elision, dialog limits
 * and field metrics, are checked with tables of rows. Theme and language are installed on a root
 * widget and reach the controls through the widget tree, so those tests parent their controls
 * first or join them later. Animations and spinners run on a fake clock that the test moves by
 * hand. A few tests paint into an image and compare pixels, and the last one lets child processes
 * die on purpose.
 */
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "tv_design_tokens/theme_switch.hpp"
#include "widgets/settings/set_card.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_card.hpp"
#include "widgets/tv_dialog.hpp"
#include "widgets/tv_search_field.hpp"
#include "widgets/tv_text.hpp"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace tarvello::app {
namespace {

// A text cut short keeps its words whole: the ellipsis follows the last word that fits, unless
// not even the first fits or the script breaks anywhere.
TEST(TextElision, AtTheLastWholeWord) {
    // Widths below are measured with this font and not written as pixels, so the rows hold
    // whatever font the machine supplies.
    const QFontMetrics fm(tokens::tvTheme().text.bodyMedium.font());
    const QString today = QStringLiteral("Сегодняшняя тренировка готова");
    // The second row has room for part of its second word, so the text falls back to the first
    // word and the ellipsis. In the third the cut lands after the space, and the space is dropped
    // too: the ellipsis touches the word.
    const struct {
        const char* what;
        QString text;
        int width;
        QString expected;  // empty: whatever Qt's elision gives
    } rows[] = {
        {"fits", QStringLiteral("Aufwärmen"), 400, QStringLiteral("Aufwärmen")},
        {"after a whole word", today, fm.horizontalAdvance(QStringLiteral("Сегодняшняя тренир…")),
         QStringLiteral("Сегодняшняя…")},
        {"cut just after a space", today, fm.horizontalAdvance(QStringLiteral("Сегодняшняя …")),
         QStringLiteral("Сегодняшняя…")},
        {"the first word alone too wide", QStringLiteral("Aufwärmübungen"),
         fm.horizontalAdvance(QStringLiteral("Aufwär…")), QString()},
        {"a script that breaks anywhere", QStringLiteral("今日のトレーニング"),
         fm.horizontalAdvance(QStringLiteral("今日の…")), QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString shown = TvText::elidedAtWord(fm, r.text, r.width);
        // In the last two rows no whole word can be kept, so the result must equal Qt's own cut,
        // in the middle of the text.
        EXPECT_EQ(shown, r.expected.isEmpty() ? fm.elidedText(r.text, Qt::ElideRight, r.width) : r.expected);
        // The ellipsis counts towards the width, so a result that keeps the right word can still
        // fail here.
        EXPECT_LE(fm.horizontalAdvance(shown), r.width);
    }
}

// Where a language allows a line break, by ICU's rules in that language: a number stays whole in a
// text without spaces, Japanese keeps its phrases, and a text with spaces keeps its words.
TEST(TextElision, WhereTheLanguageBreaksALine) {
    const QFontMetrics fm(tokens::tvTheme().text.bodyMedium.font());
    // In the Chinese row the width holds "还差1…", but 15 may not be split, so the result goes back
    // to "还差…". In the German row the comma stays with the word before it.
    const struct {
        const char* locale;
        QString text;
        QString cutAt;  // about what Qt's own elision keeps
        QString expected;
    } rows[] = {
        {"ja", QStringLiteral("山場は越えました。あと15分です"), QStringLiteral("山場は越えました。あと1…"),
         QStringLiteral("山場は越えました。あと…")},
        {"zh", QStringLiteral("还差15分钟"), QStringLiteral("还差1…"), QStringLiteral("还差…")},
        {"it", QStringLiteral("Cerca nelle impostazioni"), QStringLiteral("Cerca nelle im…"),
         QStringLiteral("Cerca nelle…")},
        {"en", QStringLiteral("Practise for 15 minutes"), QStringLiteral("Practise for 1…"),
         QStringLiteral("Practise for…")},
        {"de", QStringLiteral("Aufwärmen, dann üben"), QStringLiteral("Aufwärmen, d…"),
         QStringLiteral("Aufwärmen,…")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.locale);
        // Two pixels of slack make sure the text in cutAt fits, so the cut lands where the row
        // says it does.
        const int width = fm.horizontalAdvance(r.cutAt) + 2;
        // Qt alone cuts inside the number or the word.
        ASSERT_NE(fm.elidedText(r.text, Qt::ElideRight, width), r.expected);
        // The language is passed in here, as the static function has no widget tree to take it
        // from.
        const QString shown = TvText::elidedAtWord(fm, r.text, width, QString::fromLatin1(r.locale));
        EXPECT_EQ(shown, r.expected);
        EXPECT_LE(fm.horizontalAdvance(shown), width);
    }
}

// A painted text in capitals writes them by the rules of the language of the tree it sits in: the
// localisation scope's language on its root, followed in place and into a dialog's window over it.
TEST(TextCapitals, FollowTheLanguageOfTheirTree) {
    QWidget root;
    LocalizationScope scope(&root, AppLocale::fromTag(u"tr"));
    auto* label = new TvText({.text = QStringLiteral("Bildirimler · dil /i/"), .upperCase = true}, &root);
    // The dialog is a window of its own but still a child of the root, and that is how its text
    // finds the language.
    auto* dialog = new QWidget(&root, Qt::Dialog);
    auto* inDialog = new TvText({.text = QStringLiteral("gizlilik"), .upperCase = true}, dialog);
    // Turkish writes the capital of i with a dot and that of ı without. The part between slashes
    // stays in small letters.
    EXPECT_EQ(label->shownText(), QStringLiteral("BİLDİRİMLER · DİL /i/"));
    EXPECT_EQ(inDialog->shownText(), QStringLiteral("GİZLİLİK"));
    // The same two labels are read again afterwards: they follow the change without being rebuilt.
    scope.setLocale(AppLocale::fromTag(u"de"));
    EXPECT_EQ(label->shownText(), QStringLiteral("BILDIRIMLER · DIL /i/"));
    EXPECT_EQ(inDialog->shownText(), QStringLiteral("GIZLILIK"));
    // A text built before it has a parent takes the language of the tree it joins.
    scope.setLocale(AppLocale::fromTag(u"tr"));
    auto* later = new TvText({.text = QStringLiteral("dil"), .upperCase = true});
    later->setParent(&root);
    EXPECT_EQ(later->shownText(), QStringLiteral("DİL"));
}

TEST(DialogLimits, SideMarginsAtTheWidthEdge) {
    struct Row {
        int screenWidth;
        int margin;
        int maxWidth;
    };
    // The margin is 16 below a width of 600 and 32 from there on. The card gets the screen width
    // less both margins, but no more than the 480 asked for: 400 gives 368 and 500 gives 468,
    // while 599 would give 567 and is held at 480.
    const Row rows[] = {{599, 16, 480}, {600, 32, 480}, {400, 16, 368}, {500, 16, 468}, {1200, 32, 480}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.screenWidth);
        const DialogLimits l = dialogLimits(QSize(r.screenWidth, 800), 480, std::nullopt);
        EXPECT_EQ(l.sideMargin, r.margin);
        EXPECT_EQ(l.maxWidth, r.maxWidth);
        // Unlike the side margin, this one is the same on both sides of the edge.
        EXPECT_EQ(l.verticalMargin, 32);
    }
}

TEST(DialogLimits, HeightLimitFromRoomAndMaximum) {
    // Room = screen height − 64 − insets.
    EXPECT_EQ(dialogLimits(QSize(800, 600), 480, std::nullopt).maxHeight, 536);
    // The smaller of the room and the maximum wins: 600 less 64 leaves 536, so 400 limits the
    // height here, while 700 in the next line does not.
    EXPECT_EQ(dialogLimits(QSize(800, 600), 480, 400).maxHeight, 400);
    EXPECT_EQ(dialogLimits(QSize(800, 600), 480, 700).maxHeight, 536);
    // The inset of 100 comes off the room as well: 600 − 64 − 100 = 436.
    EXPECT_EQ(dialogLimits(QSize(800, 600), 480, std::nullopt, 100).maxHeight, 436);
    // No room left: only the maximum limits it, and without one it is unbounded.
    EXPECT_EQ(dialogLimits(QSize(800, 64), 480, 300).maxHeight, 300);
    // A height of 64 leaves a room of exactly 0, which already counts as none. In the next line
    // the room would be −4, and no negative limit comes out of it.
    EXPECT_EQ(dialogLimits(QSize(800, 64), 480, std::nullopt).maxHeight, std::nullopt);
    EXPECT_EQ(dialogLimits(QSize(800, 100), 480, std::nullopt, 40).maxHeight, std::nullopt);
}

// A screen reader announces a dialog by its header's title, or, for a card without one, as a
// dialog in the interface language; the window around the card is announced alike.
TEST(DialogHost, IsNamedByItsTitleOrAsADialogInTheInterfaceLanguage) {
    for (const char* locale : {"en", "fr"}) {
        SCOPED_TRACE(locale);
        QWidget window;
        window.resize(800, 600);
        LocalizationScope texts(&window, AppLocale::fromTag(QString::fromLatin1(locale)));
        window.show();
        // The untitled case takes its expected name from the scope's own catalogue, so the test
        // does not repeat the translations and a changed wording does not break it.
        const struct {
            bool header;
            QString name;
        } cases[] = {{true, QStringLiteral("Aufnahme löschen?")},
                     {false, texts.catalogue().dialogA11yName()}};
        for (const auto& c : cases) {
            auto* card = new TvDialog({});
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            if (c.header) column->addWidget(new TvDialogHeader({.title = c.name}));
            column->addWidget(new QLabel(QStringLiteral("…")));
            card->setChild(body);
            // The host is declared after the window it stands over, so it is destroyed first on
            // each pass.
            TvDialogHost host(&window, card);
            host.show();
            // Lets the events raised by showing the host run before the names are read.
            QCoreApplication::processEvents();
            EXPECT_EQ(card->accessibleName(), c.name);
            EXPECT_EQ(host.accessibleName(), c.name);
        }
    }
}

TEST(DialogHost, PlacesTheCardInsideTheLimits) {
    QWidget window;
    window.resize(599, 500);
    auto* card =
        new TvDialog({.width = 780, .maxHeight = std::nullopt, .radius = 28, .padding = {28, 28, 28, 28}});
    auto* tall = new QLabel;
    // Far taller than the window, so the card's height comes from the limit and not from its
    // content.
    tall->setFixedHeight(2000);
    card->setChild(tall);
    TvDialogHost host(&window, card);
    // The window is not shown in this test, so the host is sized and laid out by hand.
    host.resize(599, 500);
    host.layoutCard();
    EXPECT_EQ(card->geometry().left(), 16);
    // The 780 asked for does not fit. At 599 the margin is still 16 on each side, which leaves
    // 567, and the height is 500 less 32 above and below, so 436.
    EXPECT_EQ(card->width(), 599 - 32);
    EXPECT_EQ(card->height(), 500 - 64);
    EXPECT_EQ(card->objectName(), QStringLiteral("bv-dialog-card"));
}

// A window narrowed to phone width while a dialog is open: the barrier follows it and the card
// keeps inside the new width.
TEST(DialogHost, FollowsTheWindowItOpensOverWhenThatIsResized) {
    QWidget window;
    // The window counts as shown, and so gets its resize events, without appearing on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1600, 900);
    window.show();
    auto* card = new TvDialog({.width = 780, .maxHeight = 760, .radius = 28, .padding = {28, 28, 28, 28}});
    card->setChild(new QLabel(QStringLiteral("Find me text")));
    TvDialogHost host(&window, card);
    EXPECT_EQ(card->width(), 780);
    // Only the window is resized. Neither the host's resize nor layoutCard is called, so the
    // checks below hold only if the host follows by itself.
    window.resize(390, 720);
    EXPECT_EQ(host.size(), QSize(390, 720));
    EXPECT_EQ(card->geometry().left(), 16);
    // At 390 the margin has dropped to 16 on each side, so the card is 358 wide instead of 780.
    EXPECT_EQ(card->width(), 390 - 32);
}

// Below the card the shadow fades smoothly into the barrier: dark near the card, gone
// beyond the blur, with no step in between (a stack of outlines would show its rings).
TEST(DialogHost, TheCardsShadowIsASmoothBlur) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(800, 900);
    window.show();
    auto* card = new TvDialog({.width = 400, .maxHeight = 300, .radius = 28, .padding = {28, 28, 28, 28}});
    auto* body = new QLabel;
    // With the padding of 28 above and below, 244 makes exactly the maximum height of 300.
    body->setFixedHeight(244);
    card->setChild(body);
    TvDialogHost host(&window, card);
    host.resize(800, 900);
    host.layoutCard();
    QImage shot(host.size(), QImage::Format_ARGB32);
    // A white ground under the half-transparent barrier gives known, light values to measure the
    // shadow against.
    shot.fill(Qt::white);
    // The flags leave out DrawChildren, so only what the host itself paints is in the image: the
    // barrier and the shadow, not the card.
    host.render(&shot, {}, {}, QWidget::DrawWindowBackground);
    // The samples run down the middle of the card, away from its rounded corners.
    const int x = card->geometry().center().x();
    const int bottom = card->geometry().bottom();
    // The loop and the checks below read pixels up to 190 under the card, so the image has to
    // reach beyond that.
    ASSERT_LT(bottom + 200, shot.height());
    const auto lightness = [&](int y) { return qGray(shot.pixel(x, y)); };
    // The bottom row serves as the plain barrier, with no shadow on it, and the other samples are
    // judged by their distance from it.
    const int barrier = lightness(shot.height() - 1);
    EXPECT_LT(lightness(bottom + 8), barrier - 20) << "the shadow shows under the card";
    EXPECT_GE(lightness(bottom + 190), barrier - 2) << "and is gone beyond its blur";
    int steepest = 0;
    // Compares neighbouring pixels going down. One grey level of darkening is allowed for
    // rounding, and the largest step is kept, so a hard edge fails even where the overall fade is
    // right.
    for (int y = bottom + 2; y < bottom + 190; ++y) {
        EXPECT_LE(lightness(y), lightness(y + 1) + 1) << "it only lightens away from the card, at " << y;
        steepest = std::max(steepest, lightness(y + 1) - lightness(y));
    }
    EXPECT_LE(steepest, 3) << "no ring edge";
}

// A control fixed wider than its size hint (the level meter) stays inside the row at its right end.
TEST(SettingsRow, AFixedWidthControlKeepsInsideTheRow) {
    auto* meter = new QWidget;
    // A plain QWidget has no useful size hint of its own, so a row that placed the control by its
    // hint would put it wrongly.
    meter->setFixedSize(220, 36);
    SetRow row({.label = QStringLiteral("Sound level"), .hint = QStringLiteral("Speak to see the level")},
               meter);
    row.setAttribute(Qt::WA_DontShowOnScreen);
    row.show();
    // The height is worked out for this width first, as the row's texts may wrap.
    row.resize(900, row.heightForWidth(900));
    EXPECT_EQ(meter->width(), 220);
    // QRect::right() is the last column inside the rectangle, so in a row of 900 the meter has to
    // end at 899.
    EXPECT_EQ(meter->geometry().right(), row.width() - 1);
}

TEST(DialogCard, ColourByBrightness) {
    QWidget root;
    // The card is made before any theme is installed, so the colours below show that it takes up a
    // theme that arrives later, and then a second one that replaces it.
    auto* card = new TvDialog({}, &root);
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    EXPECT_EQ(card->cardColor(), 0xFFE8E4D8u);
    tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::dark));
    EXPECT_EQ(card->cardColor(), 0xFF1F2A23u);
    // Fields inside blend with the card.
    EXPECT_EQ(card->palette().color(QPalette::Base).rgba(), 0xFF1F2A23u);
}

TEST(DialogButton, WithoutCallbackIsDisabledAndBusyIgnoresClicks) {
    FakeClock clock;
    int presses = 0;
    // No onPressed is given, and that alone disables the button.
    TvDialogButton none(
        {.label = QStringLiteral("Save"), .kind = TvDialogButtonKind::primary, .clock = &clock});
    EXPECT_FALSE(none.isEnabled());

    TvDialogButton busy({.label = QStringLiteral("Save"),
                         .onPressed = [&] { ++presses; },
                         .kind = TvDialogButtonKind::accent,
                         .busy = true,
                         .clock = &clock});
    busy.resize(busy.sizeHint());
    busy.show();
    // This one has a callback, so here it is the busy state that disables it.
    EXPECT_FALSE(busy.isEnabled());
    QTest::mouseClick(&busy, Qt::LeftButton);
    // Tried as well as the mouse click, because a call to click() does not go through the mouse
    // events.
    busy.click();
    EXPECT_EQ(presses, 0);

    // The config is replaced as a whole: copy it, change the one field and set it again, or the
    // label and callback would be lost.
    auto config = busy.config();
    config.busy = false;
    busy.setConfig(config);
    QTest::mouseClick(&busy, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The spinner only runs while busy.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(DialogButton, KindsColoursAndTextForms) {
    struct Row {
        TvDialogButtonKind kind;
        QRgb fill;
        const char* name;
    };
    // Colours are written alpha first, so the 0 of the text kind is fully transparent: that button
    // has no fill.
    const Row rows[] = {{TvDialogButtonKind::text, 0, "TvDialogButtonKind.text"},
                        {TvDialogButtonKind::primary, 0xFF0C1410, "TvDialogButtonKind.primary"},
                        {TvDialogButtonKind::accent, 0xFF16D488, "TvDialogButtonKind.accent"},
                        {TvDialogButtonKind::danger, 0xFFFF5B5B, "TvDialogButtonKind.danger"},
                        {TvDialogButtonKind::soft, 0xFFFFFFFF, "TvDialogButtonKind.soft"}};
    for (const Row& r : rows) {
        TvDialogButton b({.label = QStringLiteral("OK"), .onPressed = [] {}, .kind = r.kind});
        EXPECT_EQ(b.fillColor(), r.fill) << r.name;
        EXPECT_STREQ(toString(r.kind), r.name);
    }
    // The names carry the type in front, as in the rows above.
    EXPECT_STREQ(toString(TvButtonKind::ghost), "TvButtonKind.ghost");
    EXPECT_STREQ(toString(TvButtonSize::lg), "TvButtonSize.lg");
}

TEST(DialogButton, SoftPillStaysReadableInDarkMode) {
    QWidget root;
    // The button is parented to the root, so both themes installed below reach it.
    auto* soft = new TvDialogButton(
        {.label = QStringLiteral("Keep"), .onPressed = [] {}, .kind = TvDialogButtonKind::soft}, &root);
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    EXPECT_EQ(soft->contentColor(), tokens::tvColorSchemeLight().onSurface);
    tokens::TvThemeScope::install(&root, tokens::tvTheme(tokens::Brightness::dark));
    // The fill stays white in the dark theme, so the text must stay dark as well; following the
    // scheme would put light text on white.
    EXPECT_EQ(soft->fillColor(), 0xFFFFFFFFu);
    EXPECT_EQ(soft->contentColor(), 0xFF14130Fu);  // not the dark scheme's near-white
}

// The buttons stand in a row where it holds them whole, and one under another across the width
// where a label is too long for the row: no label is cut ("Switch to English (United States)"
// beside two others in a 432-wide card).
TEST(DialogActions, StackWhereTheRowWouldCutALabel) {
    struct Case {
        int width;
        bool stacked;
    };
    // At 900 the three labels fit side by side. At 432 and at 300 they do not, so the buttons are
    // stacked.
    for (const Case c : {Case{900, false}, Case{432, true}, Case{300, true}}) {
        SCOPED_TRACE(c.width);
        QWidget card;
        auto* column = new QVBoxLayout(&card);
        column->setContentsMargins(0, 0, 0, 0);
        // The pointers are kept as well as handed to the actions, so that each button's place can
        // be read after the layout.
        std::vector<QWidget*> buttons{
            new TvDialogButton(
                {.label = QStringLiteral("Edit"), .onPressed = [] {}, .kind = TvDialogButtonKind::text}),
            new TvDialogButton({.label = QStringLiteral("Switch to English (United States)"),
                                .onPressed = [] {},
                                .kind = TvDialogButtonKind::soft}),
            new TvDialogButton({.label = QStringLiteral("Continue with French"), .onPressed = [] {}})};
        auto* actions = new TvDialogActions(buttons);
        column->addWidget(actions);
        // The stretch takes up the spare height of the 400, so the actions keep to the height they
        // need.
        column->addStretch(1);
        card.setFixedWidth(c.width);
        card.resize(c.width, 400);
        card.show();
        QCoreApplication::processEvents();
        // Forces any layout still pending, since the geometry is read right after this.
        column->activate();
        EXPECT_EQ(actions->stacked(), c.stacked);
        for (QWidget* b : buttons) {
            // A button at least as wide as its size hint has room for its whole label; this is
            // checked in the row and in the stack.
            EXPECT_GE(b->width(), b->sizeHint().width())
                << static_cast<TvDialogButton*>(b)->config().label.toStdString();
            EXPECT_TRUE(actions->rect().contains(b->geometry())) << "inside the actions' own box";
        }
        if (c.stacked) {
            EXPECT_LT(buttons[0]->geometry().bottom(), buttons[1]->geometry().top()) << "one under another";
            EXPECT_EQ(buttons[1]->width(), c.width) << "across the width";
        }
    }
}

TEST(DialogHeader, GapsBadgeAndCloseButton) {
    int closed = 0;
    TvDialogHeader plain({.title = QStringLiteral("Delete take?")});
    // A header with a title alone gets the smaller gap. The one below, which has a subtitle, an
    // icon and a larger title, gets 22.
    EXPECT_EQ(plain.bottomGap(), 18);
    // Without onClose there is no close button at all, not a disabled one, so callers have to
    // expect null. The badge is null in the same way when no icon is given.
    EXPECT_EQ(plain.closeButton(), nullptr);
    EXPECT_EQ(plain.badge(), nullptr);

    TvDialogHeader full({.title = QStringLiteral("Delete take?"),
                         .subtitle = QStringLiteral("This cannot be undone."),
                         .icon = TvIcon::close,
                         .tone = TvDialogTone::danger,
                         .onClose = [&] { ++closed; },
                         .titleSize = 24});
    EXPECT_EQ(full.bottomGap(), 22);
    ASSERT_NE(full.badge(), nullptr);
    EXPECT_EQ(full.badge()->size(), QSize(40, 40));
    ASSERT_NE(full.closeButton(), nullptr);
    full.closeButton()->click();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(full.title()->config().style.size, 24);
    // The letter spacing grows with the title size: at 24 it is −0.84.
    EXPECT_DOUBLE_EQ(full.title()->config().style.letterSpacing, -0.035 * 24);
    EXPECT_EQ(TvDialogTone::warning.foreground, 0xFF8A5D00u);
}

// A button with a label is named by it; an icon-only one by the tooltip that says what it does.
TEST(Buttons, AnIconOnlyButtonIsNamedByItsTooltip) {
    TvButton labelled({.onPressed = [] {}, .label = QStringLiteral("Go")});
    labelled.setToolTip(QStringLiteral("Start the drill"));
    // The label wins although the tooltip is set later.
    EXPECT_EQ(labelled.accessibleName(), "Go");
    TvButton icon({.onPressed = [] {}, .prefixIcon = TvIcon::close});
    icon.setToolTip(QStringLiteral("Close"));
    EXPECT_EQ(icon.accessibleName(), "Close");
}

TEST(Buttons, WithoutCallbackDisabledAndPopupOpensOnlyWhenEnabled) {
    int presses = 0;
    TvButton off({.label = QStringLiteral("Go")});
    off.resize(off.sizeHint());
    EXPECT_FALSE(off.isEnabled());
    QTest::mouseClick(&off, Qt::LeftButton);
    EXPECT_EQ(presses, 0);

    TvButton on({.onPressed = [&] { ++presses; }, .label = QStringLiteral("Go")});
    // The button is not shown, so no layout gives it a size; it needs one for the click at its
    // centre to land inside.
    on.resize(on.sizeHint());
    QTest::mouseClick(&on, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(TvButton::contentHeight(TvButtonSize::xs), 12);
    EXPECT_EQ(TvButton::contentHeight(TvButtonSize::lg), 18);

    QVariant chosen;
    TvPopupButton popup({.itemBuilder =
                             [] {
                                 return std::vector<TvPopupItem>{{"A", 1}, {"B", 2}};
                             },
                         .onSelected = [&](const QVariant& v) { chosen = v; },
                         .label = QStringLiteral("Sort"),
                         .enabled = false});
    EXPECT_FALSE(popup.button()->isEnabled());
    // A refused opening returns false and leaves menu() null, so code that uses the menu has to
    // look at the result first.
    EXPECT_FALSE(popup.openMenu());
    EXPECT_EQ(popup.menu(), nullptr);

    TvPopupButton popupOn({.itemBuilder =
                               [] {
                                   return std::vector<TvPopupItem>{{"A", 1}, {"B", 2}};
                               },
                           .onSelected = [&](const QVariant& v) { chosen = v; },
                           .label = QStringLiteral("Sort")});
    // The call returns while the menu is open, so its actions can be triggered by the lines that
    // follow.
    ASSERT_TRUE(popupOn.openMenu());
    ASSERT_EQ(popupOn.menu()->actions().size(), 2);
    // The second action belongs to "B", and what arrives is the item's value, 2, not its index 1
    // or its label.
    popupOn.menu()->actions().at(1)->trigger();
    EXPECT_EQ(chosen.toInt(), 2);
}

TEST(Card, KitCardIgnoresColourAndRadius) {
    QWidget root;
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    auto* kit =
        new TvCard({.color = fixedColor(0xFFFF0000), .borderRadius = 30.0, .plain = false}, nullptr, &root);
    EXPECT_EQ(kit->fillColor(), 0xFFFFFFFFu);
    EXPECT_EQ(kit->radius(), TvCard::kKitRadius);
    auto* plain =
        new TvCard({.color = fixedColor(0xFFFF0000), .borderRadius = 30.0, .plain = true}, nullptr, &root);
    EXPECT_EQ(plain->fillColor(), 0xFFFF0000u);
    EXPECT_EQ(plain->radius(), 30);
    // A plain card without a colour or radius falls back to the scheme's surface colour and to
    // square corners.
    auto* bare = new TvCard({.plain = true}, nullptr, &root);
    EXPECT_EQ(bare->fillColor(), tokens::tvColorSchemeLight().surface);
    EXPECT_EQ(bare->radius(), 0);
}

TEST(SearchField, MetricsBySize) {
    struct Row {
        TvButtonSize size;
        int height, icon, textSize, padding;
    };
    // The two smallest sizes share their text size and differ in height and icon; only the largest
    // has the wider padding.
    for (const Row& r : {Row{TvButtonSize::xs, 32, 16, 14, 12}, Row{TvButtonSize::sm, 36, 17, 14, 12},
                         Row{TvButtonSize::md, 40, 18, 16, 12}, Row{TvButtonSize::lg, 48, 20, 18, 16}}) {
        const auto m = TvSearchField::metricsFor(r.size);
        EXPECT_EQ(m.height, r.height);
        EXPECT_EQ(m.iconSize, r.icon);
        EXPECT_EQ(m.text.size, r.textSize);
        EXPECT_EQ(m.paddingH, r.padding);
        TvSearchField f({.hint = QStringLiteral("Search"), .size = r.size});
        // The field has its full height as soon as it is constructed, before it is shown or laid
        // out.
        EXPECT_EQ(f.height(), r.height);
    }
}

TEST(SearchField, ReportsEditsSubmitClearAndEscapeButNeverClearsItself) {
    std::vector<QString> edits, submits;
    int clears = 0, escapes = 0;
    TvSearchField f({.hint = QStringLiteral("Search words"),
                     .onChanged = [&](const QString& t) { edits.push_back(t); },
                     .onSubmitted = [&](const QString& t) { submits.push_back(t); },
                     .onClear = [&] { ++clears; },
                     .onEscape = [&] { ++escapes; },
                     .fieldKey = QStringLiteral("word-search"),
                     .clearKey = QStringLiteral("word-search-clear")});
    f.resize(300, f.height());
    f.show();
    EXPECT_EQ(f.lineEdit()->objectName(), QStringLiteral("word-search"));
    QTest::keyClicks(f.lineEdit(), QStringLiteral("th"));
    // Each key press is reported by itself, with the whole text so far and not just the new
    // letter.
    EXPECT_EQ(edits, (std::vector<QString>{QStringLiteral("t"), QStringLiteral("th")}));
    QTest::keyClick(f.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submits, std::vector<QString>{QStringLiteral("th")});
    ASSERT_NE(f.clearButton(), nullptr);
    EXPECT_EQ(f.clearButton()->objectName(), QStringLiteral("word-search-clear"));
    // The click only calls onClear; the field's text is left as it was.
    f.clearButton()->click();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(f.lineEdit()->text(), QStringLiteral("th"));  // clearing is the caller's work
    // Escape together with a modifier is not reported; only the bare key is.
    QTest::keyClick(f.lineEdit(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(escapes, 0);
    QTest::keyClick(f.lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);

    TvSearchField bare({.hint = QStringLiteral("Search")});
    // With no onClear and no text there is no clear button, so the pointer is null.
    EXPECT_EQ(bare.clearButton(), nullptr);
}

TEST(SearchField, BorderByState) {
    QWidget root;
    tokens::TvThemeScope::install(&root, tokens::tvTheme());
    auto* off = new TvSearchField({.hint = QStringLiteral("x"), .enabled = false}, &root);
    QColor faded = tokens::color(tokens::tvColorSchemeLight().outlineVariant);
    // A disabled field keeps the same border colour at 65 percent opacity, so the expected value
    // is derived from the scheme and not written out.
    faded.setAlphaF(0.65f);
    EXPECT_EQ(off->borderColor(), faded.rgba());
    auto* on = new TvSearchField({.hint = QStringLiteral("x")}, &root);
    EXPECT_EQ(on->borderColor(), tokens::tvColorSchemeLight().outlineVariant);
    EXPECT_EQ(on->borderWidth(), 1.0);
}

TEST(DialogDropdown, ReportsTheChosenValue) {
    QVariant chosen;
    TvDialogDropdown d({.value = 2,
                        .items = {{QStringLiteral("Today"), 1}, {QStringLiteral("This week"), 2}},
                        .onChanged = [&](const QVariant& v) { chosen = v; },
                        .label = QStringLiteral("Range"),
                        .width = 300});
    EXPECT_EQ(d.width(), 300);
    ASSERT_TRUE(d.openMenu());
    const auto actions = d.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // The mark follows the value and not the position: the value 2 belongs to the second item, at
    // index 1.
    EXPECT_TRUE(actions.at(1)->isChecked());
    // Picks the item that is not current, so that the choice is a real change; its value is 1.
    actions.at(0)->trigger();
    EXPECT_EQ(chosen.toInt(), 1);

    TvDialogDropdown empty({.label = QStringLiteral("Range")});
    // With no items there is nothing to show, so the opening is refused.
    EXPECT_FALSE(empty.openMenu());
}

TEST(ThemeSwitchOnControls, ACardIsPaintedHalfWayAtOneHundredMilliseconds) {
    // The switch of theme runs on this clock, so the moment half way through can be hit exactly.
    FakeClock clock;
    QWidget root;
    auto* card = new TvCard({.borderRadius = 0.0, .plain = true}, nullptr, &root);
    // Gives the card a size without showing it, so that the pixel at (50, 30) is its centre.
    card->setGeometry(0, 0, 100, 60);
    tokens::ThemeSwitch sw(clock, &root, {tokens::ThemeMode::light, [] { return false; }});
    EXPECT_EQ(card->grab().toImage().pixel(50, 30), 0xFFFFFFFFu);
    sw.setMode(tokens::ThemeMode::dark);
    clock.advance(100);
    // After 100 of 200 milliseconds the colour must lie exactly half way between the light white
    // and the dark surface.
    const QRgb half = tokens::lerpRgb(0xFFFFFFFF, tokens::tvColorSchemeDark().surface, 0.5);
    EXPECT_EQ(card->grab().toImage().pixel(50, 30), half);
    clock.advance(100);
    // The second 100 milliseconds end the change, and the card must then show the dark colour
    // itself, with no remainder of the blend.
    EXPECT_EQ(card->grab().toImage().pixel(50, 30), tokens::tvColorSchemeDark().surface);
}

TEST(DialogCard, TextFieldsInsideAreFilledWithTheCardColour) {
    for (const auto b : {tokens::Brightness::light, tokens::Brightness::dark}) {
        QWidget root;
        tokens::TvThemeScope::install(&root, tokens::tvTheme(b));
        auto* outside = new QLineEdit(&root);
        outside->setGeometry(0, 0, 200, 40);
        // No padding, so the field fits into the small card.
        auto* card = new TvDialog({.padding = {0, 0, 0, 0}}, &root);
        card->setGeometry(0, 50, 240, 60);
        auto* inside = new QLineEdit;
        card->setChild(inside);
        card->layout()->activate();
        // The size is set after the layout has run, so both fields have the same size and can be
        // compared at the same point.
        inside->setFixedSize(200, 40);
        const QImage in = inside->grab().toImage();
        const QImage out = outside->grab().toImage();
        // The point lies well inside the empty field, clear of its border and of the cursor at the
        // left, so it shows nothing but the fill.
        EXPECT_EQ(in.pixel(150, 20), card->cardColor());
        // The field outside the card keeps the theme's own fill, so the card's colour does not
        // leak to its surroundings.
        EXPECT_EQ(out.pixel(150, 20), tokens::tvTheme(b).input.fill);
    }
}

// A control built or shown on a worker ends the program at once, naming the control and the
// thread, rather than faulting later in a paint on that thread.
TEST(UiThreadCheck, AControlBuiltOrShownOnAWorkerEndsTheProgramNamingIt) {
    // In this style the child process starts the test program afresh instead of carrying on from a
    // fork, which suits a test that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        // Runs on the worker. It gets a button built on the UI thread, for the case where only the
        // showing happens on the wrong thread.
        std::function<void(QWidget* onUi)> onWorker;
        const char* message;
    };
    // The messages are regular expressions, so the brackets are escaped. They only need to match
    // part of the output: the first row checks the thread's name too, the others just the control
    // and what was done.
    const std::vector<Case> cases = {
        {"button", [](QWidget*) { delete new TvButton({.label = QStringLiteral("Close")}); },
         "widget TvButton constructed off the UI thread \\(on thread \"tarvello-db\"\\)"},
        {"card", [](QWidget*) { delete new TvCard({}, nullptr); }, "widget TvCard constructed"},
        {"text", [](QWidget*) { delete new TvText({}); }, "widget TvText constructed"},
        {"shown", [](QWidget* onUi) { onUi->show(); }, "widget TvButton shown off the UI thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the environment variable is set there and not
        // in this one. The lambda on the started signal has no receiver object and so runs on the
        // worker thread itself. Waiting for the worker keeps the child going until the check has
        // ended it; if the statement finishes normally, the test fails.
        EXPECT_DEATH(
            {
                qputenv("TARVELLO_UI_THREAD_CHECKS", "1");
                TvButton onUi({.label = QStringLiteral("Built on the UI thread")});
                QThread worker;
                worker.setObjectName(QStringLiteral("tarvello-db"));
                QObject::connect(&worker, &QThread::started, [&] { c.onWorker(&onUi); });
                worker.start();
                worker.wait();
            },
            c.message);
    }
    // On the UI thread nothing happens.
    TvButton fine({.label = QStringLiteral("Close")});
    fine.show();
    EXPECT_TRUE(fine.isVisible());
}

}  // namespace
}  // namespace tarvello::app
