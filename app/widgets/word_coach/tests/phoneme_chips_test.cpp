// The chip row, the chips with their detail card and the short card, driven as a learner drives
// them: taps on chips and buttons, scrolling, and rebuilds by the caller.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "data/ipa_marks.hpp"
#include "data/phoneme_card_texts.hpp"
#include "l10n/localization.hpp"
#include "tv_design_tokens/theme_scope.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/phoneme_short_card.hpp"

namespace tarvello::app {
namespace {

// A window with the App's text and theme scopes.
class ChipsStage final : public QWidget {
  public:
    // The text scope and the theme are attached to the window before any view exists, because
    // views find both through their parents. The locale sets the interface language, separately
    // from the languages in a view's config.
    explicit ChipsStage(int width, QStringView locale = u"en") : texts_(this, AppLocale::fromTag(locale)) {
        tokens::TvThemeScope::install(this, tokens::tvTheme());
        layout_ = new QVBoxLayout(this);
        resize(width, 600);
    }
    // Builds the view inside the window, as screens do, so it finds its scopes from the start.
    template <class W, class C>
    W* add(C config) {
        // The view is born with the stage as its parent, so the stage owns it and the returned
        // pointer is good for as long as the stage lives. Tests must not delete it.
        auto* w = new W(std::move(config), this);
        layout_->addWidget(w);
        // Showing the window and running the event loop settles the layout. Without this, the
        // widths, overflow and visibility that the tests read straight afterwards would not yet be
        // the real ones.
        show();
        QApplication::processEvents();
        return w;
    }

  private:
    LocalizationScope texts_;
    QVBoxLayout* layout_;
};

// A match scores 92 and any other kind 40. The optional reason is what separates two rows with
// nothing heard: without one the evidence is uncertain, with "absent" the sound counts as left
// out. The reason stays unset when null is passed, and tests rely on that to tell the two apart.
WordCoachPhoneme chipsRow(const char* expected, const char* heard, PhonemeKind kind = PhonemeKind::match,
                          const char* reason = nullptr) {
    WordCoachPhoneme p{QString::fromUtf8(expected), QString::fromUtf8(heard), kind};
    p.alignment = PhonemeAlignment{.ipa = p.expected, .score = kind == PhonemeKind::match ? 92 : 40};
    if (reason) p.alignment->reason = QString::fromLatin1(reason);
    return p;
}

// Each sound is heard exactly as expected, so nothing in such a word is flagged and a fresh
// selection falls on index 0.
QList<WordCoachPhoneme> word(std::initializer_list<const char*> expected) {
    QList<WordCoachPhoneme> out;
    for (const char* e : expected) out << chipsRow(e, e);
    return out;
}

// The learner's first language is Russian and the practised one American English. The interface
// language is not part of this value, so German or Japanese stages can use it unchanged.
const PhonemeViewLanguage kEnglish{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("en-US")};

// Texts come in the order of the object tree, and callers depend on it: in a comparison side,
// value(0) is the label and value(1) the sound. Visibility is judged relative to w, so a text
// hidden inside w is left out, while a hidden ancestor of w makes no difference.
QStringList shownTexts(const QWidget* w) {
    QStringList out;
    // TvText has no meta-object of its own, so findChildren<TvText*> would match every widget.
    for (const QWidget* c : w->findChildren<QWidget*>())
        if (const auto* t = dynamic_cast<const TvText*>(c); t && t->isVisibleTo(w)) out << t->shownText();
    return out;
}

// QTest hands the click to w itself, so a child lying under the point, such as a play button, does
// not take it. This lets a test tap a chip and click its play button as two separate actions.
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, 10));
}

TEST(PhonemeChipRow, AnEmptyWordShowsOnlyItsNotice) {
    ChipsStage stage(400);
    // Help is asked for here, yet the checks below expect no help button: with no sounds there is
    // nothing to explain. Asking for a chip that does not exist gives null.
    auto* row = stage.add<PhonemeChipRow>(PhonemeChipRow::Config{.showHelp = true, .language = kEnglish});
    EXPECT_EQ(shownTexts(row), QStringList{"Phoneme detail unavailable for this word."});
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("sound-cards-help-button")), nullptr);
    EXPECT_EQ(row->chip(0), nullptr);
}

// The notice, the heard line's reason and the card's note follow the window's interface language.
TEST(PhonemeChipRow, ItsTextsComeFromTheWindowsLanguage) {
    ChipsStage empty(400, u"de");
    auto* none = empty.add<PhonemeChipRow>(PhonemeChipRow::Config{.language = kEnglish});
    EXPECT_EQ(shownTexts(none), QStringList{"Für dieses Wort gibt es keine Lautdetails."});
    ChipsStage stage(400, u"de");
    // This sound has no alignment at all, so its kind alone must lead to the tooltip.
    auto* row = stage.add<PhonemeChipRow>(PhonemeChipRow::Config{
        .phonemes = {WordCoachPhoneme{{}, QStringLiteral("ə"), PhonemeKind::extra}}, .language = kEnglish});
    EXPECT_EQ(row->chip(0)->heardTooltip(), "Zusätzlicher Laut erkannt.");
}

TEST(PhonemeChipRow, ChipsSayWhatWasHeardAndADenseChipShrinks) {
    ChipsStage stage(300);
    // The first two rows differ in the reason alone, which turns the sign from a question mark
    // into a dash. The third has no alignment and therefore no score, which must come out as empty
    // and not as 0.
    const QList<WordCoachPhoneme> phonemes{chipsRow("t", "", PhonemeKind::differ),
                                           chipsRow("d", "", PhonemeKind::differ, "absent"),
                                           WordCoachPhoneme{{}, QStringLiteral("ə"), PhonemeKind::extra},
                                           chipsRow("θ", "s", PhonemeKind::differ), chipsRow("k", "k")};
    // Five chips have four gaps of 8 between them, which is the 32 taken off the width below.
    auto* row = stage.add<PhonemeChipRow>(PhonemeChipRow::Config{.phonemes = phonemes, .language = kEnglish});
    // (W − 32) / 5 is below 56 in a 300-wide window, so the chips are dense though not compact.
    EXPECT_NEAR(row->chipLayout().chipWidth, (row->width() - 32) / 5.0, 1e-9);
    EXPECT_LT(row->chipLayout().chipWidth, 56);
    EXPECT_TRUE(row->chip(0)->dense());
    EXPECT_EQ(row->chip(0)->heardLine(), "→ ?");
    EXPECT_EQ(row->chip(1)->heardLine(), "→ —");
    EXPECT_EQ(row->chip(2)->heardTooltip(), "Additional sound detected.");
    // An added sound has nothing expected: a dash, never an empty tile.
    EXPECT_EQ(row->chip(2)->mainLabel(), "—");
    EXPECT_EQ(row->chip(3)->heardLine(), "→ s");
    EXPECT_EQ(row->chip(4)->score(), 92);
    EXPECT_FALSE(row->chip(2)->score());
}

TEST(PhonemeChipRow, TapsSelectAndPlayWhereASoundCanBePlayed) {
    ChipsStage stage(600);
    QList<int> selected, played;
    // The callbacks just record, so the selected index stays 1 throughout, whatever is tapped.
    // Chip 2 is the one sound that cannot be played.
    PhonemeChipRow::Config c{.phonemes = word({"k", "æ", "t"}),
                             .selectedIndex = 1,
                             .onSelect = [&](int i) { selected << i; },
                             .onPlayPhoneme = [&](int i) { played << i; },
                             .canPlayPhoneme = [](int i) { return i != 2; },
                             .language = kEnglish};
    auto* row = stage.add<PhonemeChipRow>(c);
    EXPECT_NE(row->chip(0)->playButton(), nullptr);
    EXPECT_EQ(row->chip(2)->playButton(), nullptr);
    // Tap by tap: chip 2 is selected but refused by canPlayPhoneme, then chip 1 is selected and
    // played twice. That gives 2, 1, 1 for selections and 1, 1 for playback.
    tap(row->chip(2));
    tap(row->chip(1));
    tap(row->chip(1));  // the selected chip again: selected and played again, not deselected
    EXPECT_EQ(selected, (QList<int>{2, 1, 1}));
    EXPECT_EQ(played, (QList<int>{1, 1}));
    // The play button plays without selecting.
    row->chip(0)->playButton()->click();
    QApplication::processEvents();
    // Still three selections, so the button's click did not also reach the chip as a tap.
    EXPECT_EQ(selected.size(), 3);
    EXPECT_EQ(played.last(), 0);

    // Compact chips drop the play button even where the sound can be played, until playInCompact
    // asks for it back. Chips are fetched from the row again after each setConfig, since a rebuild
    // may have replaced them.
    c.compact = true;
    row->setConfig(c);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row->chip(i)->playButton(), nullptr) << i;
    tap(row->chip(0));
    EXPECT_EQ(played.last(), 0);
    EXPECT_EQ(selected.last(), 0);
    c.playInCompact = true;
    row->setConfig(c);
    EXPECT_NE(row->chip(0)->playButton(), nullptr);
}

TEST(PhonemeChipRow, ATapThatRebuildsTheRowWithNewControlsLeavesTheTappedChipAlive) {
    ChipsStage stage(600);
    // Declared before the config so that the callback can capture it by reference. It is still
    // null when the row is being built and is set by the time a tap can reach it.
    PhonemeChipRow* row = nullptr;
    PhonemeChipRow::Config c{
        .phonemes = word({"k", "æ", "t"}), .utilityActions = {new QWidget}, .language = kEnglish};
    // This runs inside the mouse handling of the chip that was tapped, and setConfig replaces that
    // chip. If it were destroyed at once, control would return into a dead object, so its deletion
    // has to wait for the event loop.
    c.onSelect = [&](int i) {
        // Starting from the row's current config carries this same callback over, so the rebuilt
        // chips still react to taps.
        PhonemeChipRow::Config next = row->config();
        next.selectedIndex = i;
        next.utilityActions = {new QWidget};  // new controls: the chips are made afresh
        row->setConfig(next);
    };
    row = stage.add<PhonemeChipRow>(c);
    tap(row->chip(1));
    // Running pending events normally leaves deferred deletions waiting, so they are flushed by
    // hand. After this the replaced chips are really gone, and chip(1) has to be the new one,
    // already marked as selected.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(row->chip(1)->config().selected);
}

TEST(PhonemeChipRow, TheEndCueFollowsTheScrollToTheRightEnd) {
    ChipsStage stage(300);
    auto* row = stage.add<PhonemeChipRow>(
        PhonemeChipRow::Config{.phonemes = word({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}),
                               .showHelp = true,
                               .language = kEnglish});
    OverflowAwarePhonemeScroller* s = row->scroller();
    // The rest of the test needs something to scroll: ten chips at their smallest, with gaps and
    // the help button, take 10·44 + 72 + 48 = 560, far more than the window has.
    ASSERT_TRUE(row->chipLayout().overflows);
    QWidget* cue = s->findChild<QWidget*>(QStringLiteral("phoneme-card-more-cue"));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->accessibleName(), "More sounds to the right");
    EXPECT_TRUE(cue->isVisible());
    EXPECT_TRUE(s->horizontalScrollBar()->isVisible());
    QScrollBar* bar = s->horizontalScrollBar();
    // One unit short of the maximum already counts as the end, while two units short does not. The
    // tolerance keeps the cue from lingering when scrolling stops just before the last position.
    bar->setValue(bar->maximum() - 1);
    EXPECT_FALSE(cue->isVisible());
    bar->setValue(bar->maximum() - 2);
    EXPECT_TRUE(cue->isVisible());
    bar->setValue(0);
    EXPECT_TRUE(cue->isVisible());
    // Widened until it fits: no scrollbar, no cue.
    stage.resize(1200, 600);
    QApplication::processEvents();
    EXPECT_FALSE(row->chipLayout().overflows);
    EXPECT_FALSE(cue->isVisible());
}

TEST(PhonemeChipRow, TheHelpDialogOpensAndCloses) {
    ChipsStage stage(600);
    auto* row = stage.add<PhonemeChipRow>(PhonemeChipRow::Config{
        .phonemes = word({"o"}), .showHelp = true, .helpMentionsDetailCard = true, .language = kEnglish});
    // The lookup is by type as well as by name, because the test goes on to call dialog(), which a
    // plain widget does not have.
    auto* help = childOfType<SoundCardsHelpButton>(row, QStringLiteral("sound-cards-help-button"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), "What do these sound cards mean?");
    help->click();
    QApplication::processEvents();
    // A QPointer turns null when its object is destroyed, which is what the last check reads. A
    // raw pointer would keep its old value and could not show that the dialog is gone.
    QPointer<QWidget> dialog = help->dialog();
    ASSERT_TRUE(dialog);
    // This sentence is tied to helpMentionsDetailCard, which suits rows that have a detail card
    // below them.
    EXPECT_TRUE(shownTexts(dialog).contains(
        "The explanation card below the row gives extra coaching for the selected sound."));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("sound-card-help-sample")), nullptr);
    auto* gotIt = dialog->findChild<QAbstractButton*>(QStringLiteral("sound-cards-help-got-it"));
    ASSERT_NE(gotIt, nullptr);
    gotIt->click();
    QApplication::processEvents();
    // Closing the dialog leaves its destruction to a deferred event, so that event has to be
    // delivered before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

TEST(PhonemeChipsWithDetail, UncontrolledSelectionOpensOnTheFirstFlaggedSoundAndSurvivesSameTargets) {
    ChipsStage stage(600);
    auto* v = stage.add<PhonemeChipsWithDetail>(PhonemeChipsWithDetail::Config{
        .phonemes = {chipsRow("a", "a"), chipsRow("b", "b"), chipsRow("c", "x", PhonemeKind::differ)},
        .language = kEnglish});
    // Index 2 is the first sound whose kind is not a match, and its card is open without any tap.
    EXPECT_EQ(v->selected(), 2);
    EXPECT_NE(v->card(), nullptr);
    // The sounds expected are now different and none is flagged, so selection starts over at 0.
    // Keeping index 2 would point past the end of a two-sound word.
    v->setConfig({.phonemes = word({"a", "b"}), .language = kEnglish});
    EXPECT_EQ(v->selected(), 0);

    v->setConfig({.phonemes = word({"a", "b", "c", "d", "e"}), .language = kEnglish});
    tap(v->row()->chip(4));
    EXPECT_EQ(v->selected(), 4);
    // Index 0 is now flagged, but the five expected sounds are the same as before. The learner's
    // own choice of 4 therefore wins over jumping to the first flagged sound.
    QList<WordCoachPhoneme> reheard = word({"a", "b", "c", "d", "e"});
    reheard[0] = chipsRow("a", "o", PhonemeKind::differ);
    v->setConfig({.phonemes = reheard, .language = kEnglish});
    EXPECT_EQ(v->selected(), 4);
    // Here all five expected sounds change, so the old choice means nothing any more and selection
    // moves to the flagged sound at index 1.
    v->setConfig({.phonemes = {chipsRow("f", "f"), chipsRow("g", "q", PhonemeKind::differ),
                               chipsRow("h", "h"), chipsRow("i", "i"), chipsRow("j", "j")},
                  .language = kEnglish});
    EXPECT_EQ(v->selected(), 1);

    // Closing the card leaves no chip outlined.
    v->card()->findChild<QAbstractButton*>(QStringLiteral("phoneme-detail-close"))->click();
    QApplication::processEvents();
    // −1 stands for no selection, and it goes together with having no card.
    EXPECT_EQ(v->selected(), -1);
    EXPECT_EQ(v->card(), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(v->row()->chip(i)->config().selected) << i;

    // New targets would otherwise begin with index 0 selected, as the two-sound word did above;
    // startCollapsed keeps the card shut.
    v->setConfig({.phonemes = word({"a", "b"}), .language = kEnglish, .startCollapsed = true});
    EXPECT_EQ(v->card(), nullptr);
}

TEST(PhonemeChipsWithDetail, ControlledModeOnlyReportsAndTheHearActionPlaysTheSelection) {
    ChipsStage stage(600);
    QList<int> reported, played;
    // The index comes from the caller here, and −1 explicitly means nothing selected. Leaving the
    // field out, as the test above does, lets the widget choose for itself and would open a card
    // on index 0.
    PhonemeChipsWithDetail::Config c{.phonemes = word({"a", "b", "c", "d"}),
                                     .language = kEnglish,
                                     .onPlayPhoneme = [&](int i) { played << i; },
                                     .selectedIndex = -1,
                                     .onSelectedChanged = [&](int i) { reported << i; }};
    auto* v = stage.add<PhonemeChipsWithDetail>(c);
    EXPECT_EQ(v->card(), nullptr);
    tap(v->row()->chip(3));
    // The tap is passed on to the caller, but the view stays as it was until a new config brings
    // the index back.
    EXPECT_EQ(reported, QList<int>{3});
    EXPECT_EQ(v->card(), nullptr);
    EXPECT_EQ(v->selected(), -1);
    c.selectedIndex = 9;  // beyond the list: no card, no fault
    v->setConfig(c);
    EXPECT_EQ(v->card(), nullptr);
    c.selectedIndex = 3;
    v->setConfig(c);
    ASSERT_NE(v->card(), nullptr);
    QApplication::processEvents();
    // The action is called through the card's config, not through a button, to show that it is
    // bound to the selected index 3.
    v->card()->config().onHear();
    EXPECT_EQ(played.last(), 3);
    c.canPlayPhoneme = [](int i) { return i != 3; };
    v->setConfig(c);
    // An empty function tests as false. The card is thus told that there is nothing to play,
    // instead of getting an action that does nothing.
    EXPECT_FALSE(v->card()->config().onHear);
}

// One case per evidence, narrow and wide.
TEST(PhonemeShortCard, EachEvidenceTeachesItsSectionsInBothLayouts) {
    struct Case {
        const char* what;
        WordCoachPhoneme phoneme;
        int width;
        QStringList firstTexts;  // the texts that must come in this order
        bool comparison;
        QString heardValue;  // the comparison's heard side, when shown
    };
    const QString uncertain = "Sound not reliably identified. This does not mean you omitted it.";
    // The comparison is expected in the narrow layout when the sound was not recognized, and in
    // none of the wide cases. The uncertain notice must open the sections in both layouts; cases
    // with no expected texts check that it is missing.
    const Case cases[] = {
        {"uncertain, narrow", chipsRow("t", "", PhonemeKind::differ), 500, {uncertain}, true, "?"},
        {"absent, narrow", chipsRow("t", "", PhonemeKind::differ, "absent"), 500, {}, true, "—"},
        {"differs, narrow", chipsRow("θ", "s", PhonemeKind::differ), 500, {}, true, "/s/"},
        {"differs, wide", chipsRow("θ", "s", PhonemeKind::differ), 700, {}, false, {}},
        {"recognized, narrow", chipsRow("t", "t"), 500, {}, false, {}},
        {"uncertain, wide", chipsRow("t", "", PhonemeKind::differ), 700, {uncertain}, false, {}},
    };
    for (const Case& c : cases) {
        ChipsStage stage(c.width);
        auto* card =
            stage.add<PhonemeShortCard>(PhonemeShortCard::Config{.phoneme = c.phoneme, .language = kEnglish});
        // The limit is 580. The card is somewhat narrower than the stage because of the layout's
        // margins, and 500 and 700 are far enough from the limit for that not to matter.
        EXPECT_EQ(card->wide(), c.width >= 580) << c.what;
        auto* sections = card->findChild<QWidget*>(QStringLiteral("phoneme-card-sections"));
        ASSERT_NE(sections, nullptr) << c.what;
        const QStringList texts = shownTexts(sections);
        // value(i) gives an empty string beyond the end of the list, so a card with too few texts
        // fails the comparison instead of reading out of range.
        for (int i = 0; i < c.firstTexts.size(); ++i) EXPECT_EQ(texts.value(i), c.firstTexts[i]) << c.what;
        if (c.firstTexts.isEmpty()) {
            EXPECT_FALSE(texts.contains(uncertain)) << c.what;
        }
        auto* cmp = card->findChild<QWidget*>(QStringLiteral("phoneme-comparison-heard"));
        EXPECT_EQ(cmp != nullptr, c.comparison) << c.what;
        if (cmp) {
            const QStringList heard = shownTexts(cmp);
            EXPECT_EQ(heard.value(1), c.heardValue) << c.what;
            // Just the absent row carries a reason, so it alone reads MISSED. The uncertain row
            // reads YOURS beside a question mark, because not identifying a sound does not prove
            // that it was left out.
            EXPECT_EQ(heard.value(0), c.phoneme.alignment->reason ? "MISSED" : "YOURS") << c.what;
        }
        EXPECT_TRUE(texts.contains("HOW")) << c.what;
    }
}

// A sound the learner added has nothing expected: its card shows a dash on the target side and
// the heard sound on the other, never "//".
TEST(PhonemeShortCard, AnAddedSoundShowsADashForTheTargetAndTheSoundHeard) {
    ChipsStage stage(500);
    auto* card = stage.add<PhonemeShortCard>(
        PhonemeShortCard::Config{.phoneme = chipsRow("", "ɪ", PhonemeKind::extra), .language = kEnglish});
    const QStringList texts = shownTexts(card);
    EXPECT_FALSE(texts.contains("//")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Additional sound detected.")) << texts.join(" | ").toStdString();
    auto* target = card->findChild<QWidget*>(QStringLiteral("phoneme-comparison-target"));
    auto* heard = card->findChild<QWidget*>(QStringLiteral("phoneme-comparison-heard"));
    // Both sides have to exist before their texts are read, so this stops the test rather than
    // letting a null pointer through.
    ASSERT_TRUE(target && heard);
    EXPECT_EQ(shownTexts(target).value(1), "—");
    EXPECT_EQ(shownTexts(heard).value(1), "/ɪ/");
}

// The card's name is the table's English description: a reader of another interface language
// gets it in that language's phonetic terms, and the card's tip in that language, never the English.
TEST(PhonemeShortCard, NamesTheSoundInTheInterfaceLanguagesTermsWithoutTheTablesEnglish) {
    const std::optional<PhonemeSoundCard> table = soundCardFor(QStringLiteral("ʃ"), QStringLiteral("en"),
                                                               QStringLiteral("en-US"), QStringLiteral("en"));
    // The tip is dereferenced in the loop below, so the test stops here if the table has no entry
    // or the entry has no tip.
    ASSERT_TRUE(table && table->tip);
    const std::pair<const char*, const char*> cases[] = {{"de", "stimmloser postalveolarer Frikativ"},
                                                         {"ja", "無声後部歯茎摩擦音"},
                                                         {"it", "fricativa postalveolare sorda"},
                                                         {"en", "voiceless postalveolar fricative"}};
    for (const auto& [locale, name] : cases) {
        SCOPED_TRACE(locale);
        ChipsStage stage(700, QString::fromLatin1(locale));
        // The view's languages are the same in all four cases. Whatever changes between them must
        // come from the stage's locale.
        auto* card = stage.add<PhonemeShortCard>(PhonemeShortCard::Config{
            .phoneme = chipsRow("ʃ", "s", PhonemeKind::differ), .language = kEnglish});
        // Looked up as a plain widget by name and then cast, because TvText cannot be found by its
        // own type.
        auto* shown = dynamic_cast<TvText*>(card->findChild<QWidget*>(QStringLiteral("phoneme-card-name")));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->config().text, QString::fromUtf8(name));
        const QString texts = shownTexts(card).join(u'|');
        // Comparing the two booleans checks both directions: the table's tip must appear for
        // English and must be missing for the others. The locale is turned into a std::string so
        // that its characters are compared, not pointers.
        EXPECT_EQ(texts.contains(table->tip->trimmed()), std::string(locale) == "en");
        EXPECT_TRUE(texts.contains(soundCardTip(QStringLiteral("ʃ"), QString::fromLatin1(locale)).value()));
    }
}

// The mark legend under an aspirated sound reads in the interface language in both layouts,
// never in English nor in the learner's first language (Russian here), its name a text of its own.
TEST(PhonemeShortCard, TheMarkLegendReadsInTheInterfaceLanguage) {
    const std::pair<const char*, const char*> cases[] = {{"de", "behaucht"},
                                                         {"ja", "有気音"},
                                                         {"tr", "soluklu"},
                                                         {"ru", "с придыханием"},
                                                         {"en", "aspirated"}};
    // One width on either side of the 580 limit, so the legend is checked in the narrow and in the
    // wide layout.
    for (const int width : {500, 700}) {
        for (const auto& [locale, name] : cases) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(width));
            ChipsStage stage(width, QString::fromLatin1(locale));
            auto* card = stage.add<PhonemeShortCard>(PhonemeShortCard::Config{
                .phoneme = chipsRow("tʰ", "t", PhonemeKind::differ), .language = kEnglish});
            auto* marks = card->findChild<QWidget*>(QStringLiteral("phoneme-marks"));
            ASSERT_TRUE(marks);
            const QString legend = shownTexts(marks).join(u'|');
            EXPECT_TRUE(shownTexts(marks).contains(QString::fromUtf8(name))) << legend.toStdString();
            EXPECT_FALSE(legend.contains(u'<')) << "painted as plain text: " << legend.toStdString();
            EXPECT_TRUE(legend.contains(
                ipaMarkNotesIn({QStringLiteral("ʰ")}, QString::fromLatin1(locale)).value(0).tip));
            const std::string l(locale);
            // These two lines catch a text leaking from the wrong language. The view's config
            // names both English and Russian, so a legend that read it instead of the stage's
            // locale would show one of these words in the German, Japanese or Turkish case.
            EXPECT_EQ(legend.contains(QStringLiteral("aspirated")), l == "en");
            EXPECT_EQ(legend.contains(QStringLiteral("с придыханием")), l == "ru");
        }
    }
}

TEST(PhonemeShortCard, AnUnknownNativeLanguageGetsTheEnglishCardAndAtMostThreePairs) {
    ChipsStage stage(700);
    const PhonemeViewLanguage japanese{QStringLiteral("ja"), QStringLiteral("en"), QStringLiteral("en-US")};
    auto* card = stage.add<PhonemeShortCard>(
        PhonemeShortCard::Config{.phoneme = chipsRow("θ", "s", PhonemeKind::differ), .language = japanese});
    const std::optional<PhonemeSoundCard> english = soundCardFor(
        QStringLiteral("θ"), QStringLiteral("ja"), QStringLiteral("en-US"), QStringLiteral("en"));
    ASSERT_TRUE(english);
    // The label has to name the language of the spelling actually shown. A Japanese learner gets
    // an English spelling here, and calling it Japanese would mislead.
    EXPECT_EQ(card->_localizedL1Label(*english), "English (rough)");
    // An entry may come without a transliteration, and then no such heading is expected.
    if (english->transliteration) {
        EXPECT_TRUE(shownTexts(card).contains("SOUNDS LIKE · ENGLISH (ROUGH)"));
    }
    const int pairs = int(card->findChildren<QWidget*>(QStringLiteral("phoneme-pair")).size());
    // Three is the upper limit; an entry with fewer pairs shows just those it has.
    EXPECT_EQ(pairs, std::min<int>(3, int(english->minimalPairs.size())));
    // The hear button is there but disabled without a sound to play; the close button reports.
    int closed = 0;
    // No onHear is given, which is what disables the hear button. The buttons are looked up after
    // this call because it may rebuild the card's contents.
    card->setConfig({.phoneme = chipsRow("θ", "s", PhonemeKind::differ),
                     .language = japanese,
                     .onClose = [&] { ++closed; }});
    auto* hear = card->findChild<QAbstractButton*>(QStringLiteral("phoneme-card-hear-button"));
    ASSERT_NE(hear, nullptr);
    EXPECT_FALSE(hear->isEnabled());
    card->findChild<QAbstractButton*>(QStringLiteral("phoneme-detail-close"))->click();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tarvello::app
