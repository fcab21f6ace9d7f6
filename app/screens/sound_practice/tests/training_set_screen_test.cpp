// The training set screen: its header, cards and footer, and which item each control starts.
#include "screens/sound_practice/training_set_screen.hpp"

#include <QScrollArea>
#include <QScrollBar>

#include "l10n/localization.hpp"
#include "screens/home/desktop_header.hpp"
#include "screens/sound_practice/tests/sound_practice_fixture.hpp"
#include "widgets/tv_button.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app {
namespace {

using namespace sound_practice_test;

// Tests the page in two layers: the text functions are called directly, then the widget is pushed
// on a PracticeWindow and examined through object names, clicks and geometry. item() and setOf()
// build the sets by hand, so no planner or database takes part and the windows that show them get
// a null settings store. item() derives title and subtitle from the id, with the subtitle made
// long enough to overflow its card. A start callback notes which item each control hands over, and
// the order of those notes shows which item the header picks.
TrainingSetItem item(const char* id, TrainingSetItemKind kind, QList<QPair<QString, int>> hits, int seconds) {
    TrainingSetItem i;
    i.id = id;
    i.kind = kind;
    i.title = QString("Title of ") + id;
    i.subtitle = QString(
                     "A subtitle long enough to wrap onto a second line and then be cut with an ellipsis, "
                     "since the card keeps two lines of it at most: ") +
                 id;
    i.hits = std::move(hits);
    i.estimatedSeconds = seconds;
    return i;
}

// Title and language are fixed whatever the items are. The default targets produce the "/r/ /l/"
// of the footer checks, and an empty item list is a valid set.
TrainingSet setOf(QList<TrainingSetItem> items, QStringList targets = {"r", "l"}) {
    return {.title = "Practice /r/", .language = "en-US", .targetSounds = targets, .items = std::move(items)};
}

TEST(TrainingSetTexts, MinutesEyebrowFooterAndBadges) {
    const auto en = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    // Minutes round up and stay within 1 to 99: 61 seconds give 2, 0 seconds still give 1, and
    // 10000 seconds, which would be 167 minutes, give 99.
    const struct { int seconds, minutes; } lengths[] = {{30, 1}, {61, 2}, {60, 1}, {10000, 99}, {0, 1}};
    for (const auto& c : lengths) {
        EXPECT_EQ(trainingSetMinutes(c.seconds), c.minutes) << c.seconds;
        // With a single item the set's length equals c.seconds, so the eyebrow has to show the
        // same minutes as the direct call.
        const TrainingSet one = setOf({item("a", TrainingSetItemKind::phonemeDrill, {}, c.seconds)});
        EXPECT_EQ(trainingSetEyebrow(*en, one), QString("Training · set · %1 min").arg(c.minutes))
            << c.seconds;
    }
    // The length is the sum of the items'.
    EXPECT_EQ(trainingSetEyebrow(*en, setOf({item("a", TrainingSetItemKind::phonemeDrill, {}, 40),
                                             item("b", TrainingSetItemKind::minimalPair, {}, 40)})),
              "Training · set · 2 min");
    EXPECT_EQ(trainingSetFooter(*en, setOf({item("a", TrainingSetItemKind::phonemeDrill, {}, 1),
                                            item("b", TrainingSetItemKind::minimalPair, {}, 1),
                                            item("c", TrainingSetItemKind::scriptReading, {}, 1)})),
              "3 items · targets /r/ /l/");
    // The count comes from the items and the targets from the set, so an empty set still names its
    // sound. Zero takes the plural form.
    EXPECT_EQ(trainingSetFooter(*en, setOf({}, {"r"})), "0 items · targets /r/");
    const struct {
        TrainingSetItemKind kind;
        const char* badge;
    } badges[] = {{TrainingSetItemKind::phonemeDrill, "DRILL"},
                  {TrainingSetItemKind::minimalPair, "PAIR"},
                  {TrainingSetItemKind::scriptReading, "SCRIPT"},
                  {TrainingSetItemKind::pastedText, "PASTE"}};
    for (const auto& b : badges) EXPECT_EQ(trainingSetKindBadge(*en, b.kind), b.badge);
    // In another language every piece is that language's, the count with its plural form.
    const auto de = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    // A single item asks for the singular "Eintrag", which a fixed plural would get wrong.
    EXPECT_EQ(trainingSetFooter(*de, setOf({item("a", TrainingSetItemKind::phonemeDrill, {}, 1)}, {"r"})),
              QString::fromUtf8("1 Eintrag · Ziele /r/"));
    EXPECT_EQ(trainingSetEyebrow(*de, setOf({item("a", TrainingSetItemKind::phonemeDrill, {}, 90)})),
              QString::fromUtf8("Training · Set · 2 Min."));
    EXPECT_EQ(trainingSetKindBadge(*de, TrainingSetItemKind::pastedText), QString::fromUtf8("EINGEFÜGT"));
}

// dynamic_cast of a null pointer gives null, so a missing child or a widget of another type reads
// as an empty string and shows up as a text mismatch, not a crash.
QString textOf(QWidget* w) {
    auto* t = dynamic_cast<TvText*>(w);
    return t ? t->config().text : QString();
}

TEST(TrainingSetScreenTest, CardsAndTheHeaderStartTheirItemsAndAnEmptySetStartsNothing) {
    // The three cards cover one hit, two hits and none. The drill comes first because the header
    // button is expected to start the first item.
    const TrainingSet set =
        setOf({item("drill-r", TrainingSetItemKind::phonemeDrill, {{"r", 3}}, 240),
               item("minimal-r-l", TrainingSetItemKind::minimalPair, {{"r", 3}, {"l", 1}}, 180),
               item("script-a", TrainingSetItemKind::scriptReading, {}, 60)});
    // All four mixes of brightness and width are rendered and saved as pictures; the checks on
    // content run for one of them.
    for (const auto brightness : {tokens::Brightness::light, tokens::Brightness::dark}) {
        for (const QSize size : {QSize(1280, 760), QSize(560, 760)}) {
            PracticeWindow window(nullptr, size, brightness);
            QStringList started;
            auto* screen = new TrainingSetScreen(
                {.set = set, .start = [&](const TrainingSetItem& i) { started << i.id; }});
            (void)window.nav->push(screen);
            window.top();
            window.saveGallery(QString("training-set-%1-%2")
                                   .arg(brightness == tokens::Brightness::dark ? "dark" : "light")
                                   .arg(size.width()));
            // Stands after saveGallery so that the dark and the narrow windows still leave their
            // pictures.
            if (brightness == tokens::Brightness::dark || size.width() < 1000) continue;

            EXPECT_EQ(screen->header()->titleText()->config().text, "Practice /r/");
            QStringList badges, hits;
            for (QWidget* b : screen->findChildren<QWidget*>("training-set-badge"))
                badges << b->accessibleName();
            EXPECT_EQ(badges, QStringList({"DRILL", "PAIR", "SCRIPT"}));
            for (QWidget* h : screen->findChildren<QWidget*>("training-set-item-hits")) hits << textOf(h);
            // Two texts for three cards: an item without hits adds no hits widget at all, and two
            // hits on one card are joined by two spaces.
            EXPECT_EQ(hits, QStringList({"/r/×3", "/r/×3  /l/×1"})) << "the script has no hits to show";
            EXPECT_EQ(textOf(screen->findChild<QWidget*>("training-set-footer-text")),
                      "3 items · targets /r/ /l/");

            QTest::mouseClick(screen->findChild<QWidget*>("training-set-item-minimal-r-l"), Qt::LeftButton);
            auto* start = dynamic_cast<TvButton*>(screen->findChild<QWidget*>("training-set-start"));
            ASSERT_TRUE(start);
            ASSERT_TRUE(start->isEnabled());
            QTest::mouseClick(start, Qt::LeftButton);
            // The pair card starts its own item; the header button then starts the set's first
            // item, not the one clicked last.
            EXPECT_EQ(started, QStringList({"minimal-r-l", "drill-r"}));
        }
    }

    // A separate window for the empty set, so the pages and widgets of the loop above cannot be
    // found by mistake.
    PracticeWindow window(nullptr, {1280, 760});
    int started = 0;
    auto* empty =
        new TrainingSetScreen({.set = setOf({}, {"r"}), .start = [&](const TrainingSetItem&) { ++started; }});
    (void)window.nav->push(empty);
    window.top();
    auto* start = dynamic_cast<TvButton*>(empty->findChild<QWidget*>("training-set-start"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isEnabled());
    // Clicked although disabled, to show that the button's state really keeps the callback from
    // running.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(empty->findChildren<QWidget*>("training-set-badge").isEmpty());
    EXPECT_EQ(textOf(empty->findChild<QWidget*>("training-set-footer-text")), "0 items · targets /r/");
}

// A card fits the list's width, phone-wide too: its title wraps, its hits stay whole at the
// right, and the card is tall enough for every line its title takes.
TEST(TrainingSetScreenTest, EveryCardFitsTheListAndShowsItsWholeTitleAtEveryWidth) {
    // The script's title is far too long for one line at phone width, and the pasted item has two
    // hits that compete with its title for room.
    TrainingSetItem script = item("script-long", TrainingSetItemKind::scriptReading, {{"t", 20}}, 60);
    script.title = "Many enraged psychiatrists are inciting a wave of unrest across the northern provinces";
    TrainingSetItem paste = item("paste-own", TrainingSetItemKind::pastedText, {{"t", 16}, {"θ", 4}}, 60);
    paste.title = "Tom told Tina it was time to take the train at ten";
    const TrainingSet set = setOf({paste, script});
    // 390 forces the titles to wrap, while 1600 shows that the same cards hold on a wide window.
    for (const QSize size : {QSize(390, 844), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        PracticeWindow window(nullptr, size);
        (void)window.nav->push(new TrainingSetScreen({.set = set}));
        window.top();
        // Geometry is read below, so the pending layout work has to finish first.
        testing::settle();
        auto* list = window.shown<QScrollArea>("training-set-list");
        ASSERT_TRUE(list);
        // A visible horizontal bar would mean that some card is wider than the list.
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        const int right = list->viewport()->width();
        for (const char* id : {"training-set-item-paste-own", "training-set-item-script-long"}) {
            SCOPED_TRACE(id);
            QWidget* card = window.shown<QWidget>(id);
            ASSERT_TRUE(card);
            // The point at x = width lies just past the card's last pixel, so once mapped to the
            // viewport it may equal the viewport's width but not exceed it.
            EXPECT_LE(card->mapTo(list->viewport(), QPoint(card->width(), 0)).x(), right);
            QWidget* hits = card->findChild<QWidget*>("training-set-item-hits");
            ASSERT_TRUE(hits);
            EXPECT_LE(hits->geometry().right(), card->width()) << "the hits show whole";
            QWidget* title = card->findChild<QWidget*>("training-set-item-title");
            ASSERT_TRUE(title);
            // heightForWidth gives the height the wrapped text needs at the width it really got,
            // so a smaller height would cut a line.
            EXPECT_GE(title->height(), title->heightForWidth(title->width()))
                << "no line of the title is cut";
            // The title may be tall enough and still run out below the card, so its lower edge is
            // checked as well.
            EXPECT_LE(title->geometry().bottom(), card->height());
        }
    }
}

}  // namespace
}  // namespace tarvello::app
