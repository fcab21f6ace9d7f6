// The drill cards' rules as tables (word marking, the phoneme row, the clock and countdown, the
// walking cursor, the level bars, the banner's bands) and the real widgets driven with QTest:
// disabled buttons, restart, scoreboard taps, the eyebrow's case.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/phoneme_family_rows.hpp"
#include "l10n/localization.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/drill/drill_frame.hpp"
#include "widgets/drill/take_card.hpp"
#include "widgets/drill/target_card.hpp"
#include "widgets/drill/tests/drill_test_stage.hpp"
#include "widgets/practice/hear_it_buttons.hpp"
#include "widgets/word_coach/reference_word_wave.hpp"

namespace tarvello::app {
namespace {

using namespace std::chrono_literals;
using drill_testing::DrillStage;
using drill_testing::settle;

// Test literals are decoded as UTF-8 because IPA letters such as θ take two bytes. A Latin-1
// conversion would turn θ into two unrelated characters, and no comparison with a segment would
// match.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// With the id left out, the sentence has an empty one, which is the case where drillReadingKey
// falls back to the text.
DrillSentence sentence(const char* text, const char* ipa, QString id = {}) {
    return {.id = std::move(id), .text = u8(text), .ipa = u8(ipa)};
}

// --- target card ----------------------------------------------------------------------------------

TEST(DrillTargetRules, WordMarks) {
    // marks has one entry for each written word of text, not for each IPA word. The two are paired
    // by position, so a text longer than its ipa ends in false entries.
    struct Case {
        const char* name;
        const char* text;
        const char* ipa;
        const char* target;
        QList<bool> marks;
    } cases[] = {
        {"the sound marks its words", "I think so", "aɪ θˈɪŋk soʊ", "θ", {false, true, false}},
        {"words beyond the IPA words are never marked",
         "think thin thank",
         "θˈɪŋk",
         "θ",
         {true, false, false}},
        {"t does not mark an affricate", "church top", "tʃˈɝtʃ tˈɑːp", "t", {false, true}},
        {"a word with the sound twice is marked once", "thirtieth", "θˈɝɾiəθ", "θ", {true}},
        {"extra blanks are runs", "  I   think ", " aɪ    θˈɪŋk", "θ", {false, true}},
    };
    // Matching is by whole segment, not by character. In "church top" the first word's tʃ is one
    // segment and differs from t, so it stays unmarked, while tˈɑːp starts with a plain t and is
    // marked.
    for (const Case& c : cases)
        EXPECT_EQ(drillSentenceWordMarks(sentence(c.text, c.ipa), u8(c.target)), c.marks) << c.name;
}

// The shown text depends on the learner notation of the language, so the test checks what the row
// must not contain and where the marks fall instead of comparing exact strings.
TEST(DrillTargetRules, PhonemeRowMarksEveryOccurrenceAndDropsStress) {
    const QList<DrillIpaSegment> row =
        drillIpaRowSegments(sentence("thirtieth", "θˈɝɾiəθ"), u8("θ"), QStringLiteral("en-US"));
    // This has to stop the test on failure, because first() and last() below need a non-empty
    // list.
    ASSERT_FALSE(row.isEmpty());
    int marked = 0;
    for (const DrillIpaSegment& s : row) {
        EXPECT_FALSE(s.shown.contains(u8("ˈ")) || s.shown.contains(u8("ˌ"))) << s.shown.toStdString();
        EXPECT_FALSE(s.shown.trimmed().isEmpty());
        // The flag adds 0 or 1, so marked ends as the number of target segments.
        marked += s.target;
    }
    // θˈɝɾiəθ begins and ends with θ, hence two marked segments. The word table above gives the
    // same word a single true, since that rule works per word and this one per segment.
    EXPECT_EQ(marked, 2);
    EXPECT_TRUE(row.first().target);
    EXPECT_TRUE(row.last().target);
}

// A reading is keyed by id when there is one, and the text then plays no part. Two sentences with
// the same text but different ids therefore get different keys.
TEST(DrillTargetRules, ReadingKeyAndOffTiles) {
    EXPECT_EQ(drillReadingKey(sentence("Thin thumbs", "θˈɪn θˈʌmz", QStringLiteral("th-7"))),
              QStringLiteral("drill:th-7"));
    EXPECT_EQ(drillReadingKey(sentence("Thin thumbs", "θˈɪn θˈʌmz")), QStringLiteral("drill:Thin thumbs"));
    // The spacing around the sound may vary: no blank, two blanks or a trailing blank all give the
    // bare sound. A two-letter sound such as tʃ comes out whole, and a label without slashes gives
    // no value at all.
    const std::pair<const char*, std::optional<QString>> labels[] = {{"not /s/", "s"},
                                                                     {"not/f/", "f"},
                                                                     {"not  /t/", "t"},
                                                                     {"not /tʃ/ ", u8("tʃ")},
                                                                     {"not a substitute", {}}};
    for (const auto& [label, tile] : labels) EXPECT_EQ(notSubstituteTileText(u8(label)), tile) << label;
}

// Every family's coaching, and the general one, reads in the interface language: in English
// exactly the table's own texts (so a family the catalogue misses, or a text that drifted, shows),
// in German none of them. The general how-to is the caller's hint and stays as given.
TEST(DrillTargetRules, FamilyCoachingFollowsTheInterfaceLanguage) {
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    QList<QPair<QString, PhonemeFamilyInfo>> rows = phonemeFamilyInfoRows();
    // The general coaching is added to the copied rows through familyForPhoneme, so it passes
    // through the same loop as the table's families. The hint given here is what its how-to is
    // compared with below.
    rows.append({u8("ʔ"), familyForPhoneme(u8("ʔ"), QStringLiteral("the caller's hint"))});
    for (const auto& [phoneme, family] : rows) {
        // The whole value is compared, so a change in a single field of one family is enough to
        // fail, and the phoneme in the message tells which row it was.
        EXPECT_EQ(localizedFamily(*english, phoneme, family), family) << phoneme.toStdString();
        const PhonemeFamilyInfo de = localizedFamily(*german, phoneme, family);
        EXPECT_NE(de.title, family.title) << phoneme.toStdString();
        EXPECT_NE(de.avoid, family.avoid) << phoneme.toStdString();
        EXPECT_NE(de.feel, family.feel) << phoneme.toStdString();
        if (family.familyId == u"general")
            EXPECT_EQ(de.howTo, family.howTo);
        else
            EXPECT_NE(de.howTo, family.howTo) << phoneme.toStdString();
        // Both lists are read with the same index, so a translation has to keep the number and
        // order of the labels. A label like "not /s/" stays as it is, because the tile's sound is
        // parsed out of it. One without a sound is shown as text and must be translated. The else
        // belongs to the if inside the loop.
        for (qsizetype i = 0; i < family.notSubstitutes.size(); ++i)
            if (notSubstituteTileText(family.notSubstitutes[i]))
                EXPECT_EQ(de.notSubstitutes[i], family.notSubstitutes[i]) << phoneme.toStdString();
            else
                EXPECT_NE(de.notSubstitutes[i], family.notSubstitutes[i]) << phoneme.toStdString();
    }
}

TEST(DrillTargetCard, HowToMakeEyebrowAndTiles) {
    DrillStage stage;
    // The family is built by hand, so the expected texts here do not depend on the wording in the
    // family table.
    const PhonemeFamilyInfo family{.familyId = QStringLiteral("dentalFricatives"),
                                   .title = QStringLiteral("Tongue between the teeth"),
                                   .notSubstitutes = {QStringLiteral("not /s/"), QStringLiteral("not /f/")},
                                   .feel = QStringLiteral("Air over the tongue tip")};
    // The card is a local with the stage as its parent. It is declared after the stage and so
    // destroyed first, which removes it from the stage's children before the stage deletes what is
    // left.
    HowToMakeCard card(u8("θ"), family, &stage);
    const auto* eyebrow = card.findChild<QLabel*>(QStringLiteral("drill-how-to-make-eyebrow"));
    ASSERT_NE(eyebrow, nullptr);
    // Only the words are in capitals. Upper-casing the whole line would turn θ into Θ, which is a
    // different symbol.
    EXPECT_EQ(eyebrow->text(), u8("HOW TO MAKE /θ/"));
    EXPECT_EQ(card.tileTexts(), (QStringList{u8("θ"), QStringLiteral("s"), QStringLiteral("f")}));

    // The general family's label is a line of text, readable in full, not a sound tile.
    PhonemeFamilyInfo general = family;
    // Only the label changes and the family id stays the same, so the choice between tile and text
    // line is shown to follow the label's wording.
    general.notSubstitutes = {QStringLiteral("not a substitute")};
    HowToMakeCard plain(u8("θ"), general, &stage);
    EXPECT_EQ(plain.tileTexts(), QStringList{u8("θ")});
    const auto* note = plain.findChild<QLabel*>(QStringLiteral("drill-how-to-make-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), u8("not a substitute"));
    // heightForWidth gives a negative value when the widget's height does not depend on its width,
    // and 400 stands in then. The narrow 320 makes the next check meaningful, as a long note would
    // be the first thing to be squeezed.
    plain.resize(320, plain.heightForWidth(320) > 0 ? plain.heightForWidth(320) : 400);
    plain.show();
    QApplication::processEvents();
    // The label must be at least as wide as its text set on one line, so nothing of the note is
    // cut off.
    EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(note->text()));
    general.notSubstitutes.clear();
    // Without any labels the sound's own tile is still there, so the tile list is not empty.
    EXPECT_EQ(HowToMakeCard(u8("θ"), general, &stage).tileTexts(), QStringList{u8("θ")});
}

TEST(DrillTargetCard, DisabledButtonsKeepThePlayingOneBright) {
    DrillStage stage;
    // All three callbacks raise the same counter, so a click that gets through on any button makes
    // the final check fail.
    int taps = 0;
    TargetCard card({.sentence = drill_testing::thinkSentence(),
                     .targetPhoneme = u8("θ"),
                     .onPlayWord = [&] { ++taps; },
                     .onPlaySlow = [&] { ++taps; },
                     .onPlayEachSound = [&] { ++taps; },
                     .playingSlow = true,
                     .enabled = false},
                    &stage);
    stage.layout_->addWidget(&card);
    stage.show();
    settle();
    for (int i = 0; i < 3; ++i) {
        HearItButton* b = card.button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isTappable());
        QTest::mouseClick(b, Qt::LeftButton);
        // Index 1 is the slow button, the one set as playing. It keeps full opacity although the
        // card is disabled, and the other two are dimmed to 0.55.
        EXPECT_DOUBLE_EQ(b->contentOpacity(), i == 1 ? 1.0 : 0.55) << i;
    }
    EXPECT_EQ(taps, 0);
    // The card is a stack object, so it is taken out of the layout and unparented before the end
    // of the scope, and the stage has no claim left on it.
    stage.layout_->removeWidget(&card);
    card.setParent(nullptr);
}

TEST(DrillTargetCard, EnabledButtonsRunTheirCallbacks) {
    DrillStage stage;
    QStringList ran;
    // This card is on the heap and belongs to the stage, which deletes it, so no detaching is
    // needed at the end.
    auto* card = new TargetCard({.sentence = drill_testing::thinkSentence(),
                                 .targetPhoneme = u8("θ"),
                                 .onPlayWord = [&] { ran << "word"; },
                                 .onPlaySlow = [&] { ran << "slow"; },
                                 .onPlayEachSound = [&] { ran << "each"; }},
                                &stage);
    stage.layout_->addWidget(card);
    stage.show();
    settle();
    for (int i = 0; i < 3; ++i) QTest::mouseClick(card->button(i), Qt::LeftButton);
    // The list records the order as well as the count: button 0 plays the word, 1 the slow reading
    // and 2 each sound. Swapped callbacks would fail here even though each ran once.
    EXPECT_EQ(ran, (QStringList{"word", "slow", "each"}));
}

TEST(DrillTargetCard, CaptionStandsAboveTheButtonsBelow720) {
    // The limit itself is not stacked: 719 puts the caption above the buttons, while 720 already
    // has them side by side.
    for (const auto& [width, stacked] :
         {std::pair{719, true}, std::pair{720, false}, std::pair{1100, false}}) {
        // The stage is made 32 wider than the card is meant to be. The width is asserted below
        // because a card one pixel off would fall on the wrong side of the limit and test the
        // other layout.
        DrillStage stage(tokens::Brightness::light, width + 32);
        auto* card =
            new TargetCard({.sentence = drill_testing::thinkSentence(), .targetPhoneme = u8("θ")}, &stage);
        stage.layout_->addWidget(card);
        stage.show();
        settle();
        ASSERT_EQ(card->width(), width);
        EXPECT_EQ(card->headerStacked(), stacked) << width;
        const QWidget* buttons = card->findChild<QWidget*>(QStringLiteral("drill-target-buttons"));
        const QLabel* caption = card->findChild<QLabel*>(QStringLiteral("exercise-eyebrow"));
        ASSERT_TRUE(buttons && caption);
        // Both positions are mapped into the card's coordinates, since pos() is relative to each
        // widget's own parent and the two could not be compared.
        const QPoint b = buttons->mapTo(card, QPoint(0, 0));
        const QPoint c = caption->mapTo(card, QPoint(0, 0));
        // Stacked means that the buttons start at or below the caption's bottom edge. Otherwise it
        // is enough that they start to the right of the caption's left edge.
        if (stacked)
            EXPECT_GE(b.y(), c.y() + caption->height()) << width;
        else
            EXPECT_GT(b.x(), c.x()) << width;
    }
}

TEST(DrillTargetCard, WaveOrItsStandIn) {
    DrillStage stage;
    DrillSentence s = drill_testing::thinkSentence();
    // Clearing the id makes the reading key come from the sentence's text, as the last check of
    // this test confirms.
    s.id.clear();
    TargetCard card(
        {.sentence = s, .targetPhoneme = u8("θ"), .synthesizer = drill_testing::pendingSynthesizer()},
        &stage);
    ASSERT_NE(card.referenceWave(), nullptr);
    // The same sentence without a synthesizer has no wave. The accessor returns null, so callers
    // have to check it, and a label with the sentence and a short notice takes the wave's place.
    TargetCard silent({.sentence = s, .targetPhoneme = u8("θ")}, &stage);
    EXPECT_EQ(silent.referenceWave(), nullptr);
    const auto* box = silent.findChild<QLabel*>(QStringLiteral("drill-lane-unavailable"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("I think three things · Target unavailable"));
    EXPECT_EQ(card.referenceWave()->objectName(), QStringLiteral("drill-target-wave"));
    EXPECT_EQ(drillReadingKey(s), QStringLiteral("drill:I think three things"));
}

// --- take card ------------------------------------------------------------------------------------

TEST(DrillTakeRules, Clock) {
    // Rounding to tenths happens before the split into minutes and seconds. 59960 ms is 599.6
    // tenths, rounds to 600 and reads 01:00.0, not 00:60.0, while 59940 ms gives 599 and stays at
    // 00:59.9. A slightly negative duration reads as zero without a minus sign.
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {0ms, "00:00.0"},     {3500ms, "00:03.5"},   {72200ms, "01:12.2"},  {59960ms, "01:00.0"},
        {59940ms, "00:59.9"}, {119960ms, "02:00.0"}, {600000ms, "10:00.0"}, {-40ms, "00:00.0"},
    };
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(drillClockText(duration), QString::fromLatin1(text)) << duration.count();
}

// Each verdict of a score row in English and in German, naming the row's sound or what was heard.
TEST(DrillTakeRules, NotesInTheInterfaceLanguage) {
    const auto english = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const auto german = lookupAppLocalizations(AppLocale::fromTag(u"de"));
    // The close, work and missed notes carry no sound, so the θ in their texts comes from the row.
    // A heardFor note brings both parts itself, the second already in slashes.
    const struct {
        DrillNote note;
        const char* en;
        const char* de;
    } cases[] = {
        {{DrillNoteKind::landed}, "landed cleanly", "sauber getroffen"},
        {{DrillNoteKind::close}, "close on /θ/", "fast /θ/"},
        {{DrillNoteKind::work}, "work the /θ/", "/θ/ üben"},
        {{DrillNoteKind::missed}, "missed /θ/", "/θ/ verfehlt"},
        {{DrillNoteKind::unobservable},
         "not measurable by this recogniser",
         "mit dieser Erkennung nicht messbar"},
        {{DrillNoteKind::noEvidence},
         "not enough target evidence",
         "zu wenig Anhaltspunkte für den Ziellaut"},
        {{DrillNoteKind::heardFor, "s", "/θ/"}, "s for /θ/", "s statt /θ/"},
    };
    for (const auto& c : cases) {
        const DrillScoreRow r = row("think", 50, viz::PhoSegKind::off, c.note);
        EXPECT_EQ(drillNoteText(*english, r), u8(c.en));
        EXPECT_EQ(drillNoteText(*german, r), u8(c.de));
    }
}

// The seconds carry the interface language's decimal mark.
TEST(DrillTakeRules, Countdown) {
    // The text is the time left, kept between 0 and 600 seconds. 3000 of 4200 ms leaves 1.2, 5000
    // ms is past the target and gives 0.0, and a target of 700000 ms is cut to 600.0.
    struct Case {
        const char* locale;
        std::chrono::milliseconds elapsed, target;
        const char* text;
    } cases[] = {{"en", 0ms, 4200ms, "4.2"},    {"en", 3000ms, 4200ms, "1.2"},
                 {"en", 5000ms, 4200ms, "0.0"}, {"en", 0ms, 700000ms, "600.0"},
                 {"de", 0ms, 4200ms, "4,2"},    {"ru", 0ms, 700000ms, "600,0"},
                 {"ja", 3000ms, 4200ms, "1.2"}};
    for (const Case& c : cases)
        EXPECT_EQ(drillAutoStopSeconds(QLocale(QString::fromLatin1(c.locale)), c.elapsed, c.target),
                  QString::fromLatin1(c.text))
            << c.locale;
}

TEST(DrillTakeRules, CursorWalksTheWords) {
    using P = LiveWordPhase;
    const DrillSentence four = drill_testing::thinkSentence();  // I think three things
    // The elapsed share of the target picks the current word: 2100 of 4000 ms is 2.1 of four
    // words, so two are passed and the third is current. Once the target is reached no word is
    // current and the last one stays ahead, not passed. A target of zero gives that same result at
    // once.
    struct Case {
        const char* name;
        DrillSentence sentence;
        std::chrono::milliseconds elapsed, target;
        QList<P> phases;
    } cases[] = {
        {"start", four, 0ms, 4000ms, {P::current, P::ahead, P::ahead, P::ahead}},
        {"middle", four, 2100ms, 4000ms, {P::passed, P::passed, P::current, P::ahead}},
        {"just before", four, 3999ms, 4000ms, {P::passed, P::passed, P::passed, P::current}},
        {"reached", four, 4000ms, 4000ms, {P::passed, P::passed, P::passed, P::ahead}},
        {"past", four, 9000ms, 4000ms, {P::passed, P::passed, P::passed, P::ahead}},
        {"one word from the start", sentence("Thanks", "θˈæŋks"), 0ms, 3500ms, {P::current}},
        {"one word near the end", sentence("Thanks", "θˈæŋks"), 3400ms, 3500ms, {P::current}},
        {"no target length", four, 0ms, 0ms, {P::passed, P::passed, P::passed, P::ahead}},
    };
    for (const Case& c : cases) {
        QList<P> phases;
        // The phases are gathered in word order, so comparing the lists also checks that there is
        // one entry per word.
        for (const LiveWord& w : liveTranscriptWords(c.sentence, u8("θ"), c.elapsed, c.target))
            phases << w.phase;
        EXPECT_EQ(phases, c.phases) << c.name;
    }
    QList<bool> holds;
    for (const LiveWord& w : liveTranscriptWords(four, u8("θ"), 0ms, 1000ms)) holds << w.holdsTarget;
    // The marks do not depend on the cursor: at 0 ms only "I" is current, yet the three words with
    // θ are already flagged.
    EXPECT_EQ(holds, (QList<bool>{false, true, true, true}));
    EXPECT_TRUE(liveTranscriptWords(sentence("", ""), u8("θ"), 0ms, 1000ms).isEmpty());
}

TEST(DrillTakeRules, LevelBars) {
    // There is one level more than the 96 bars drawn. The first entry is the oldest and the last
    // the newest, and both differ from the 0.5 in between so that each can be told apart by its
    // height.
    QList<double> levels(97, 0.5);
    levels[0] = 1.0;  // the oldest of 97 must not be drawn
    levels[96] = 0.0;
    const auto bars = liveAmplitudeBars(levels, 960, 132);
    ASSERT_EQ(bars.size(), 96u);
    // 960 over 96 bars gives slots of 10, so the newest bar is centred at 955.
    const double slot = 960.0 / 96;
    EXPECT_DOUBLE_EQ(bars.back().center().x(), 960 - slot / 2);     // the newest at the right edge
    EXPECT_DOUBLE_EQ(bars.back().height(), 3.0);                    // silence is still a 3-pixel bar
    EXPECT_DOUBLE_EQ(bars.front().height(), 2 * 0.5 * 0.42 * 132);  // the 97th-newest is gone
    // Bars grow equally up and down from the middle of the height, 66 of 132.
    EXPECT_DOUBLE_EQ(bars.back().center().y(), 66);

    // The bar width follows the slot within limits. At 480 the slot is 5 and the bar 3.5. At 100
    // the slot is only about 1.04 but the bar is still 1.5, so neighbours overlap, and at 1000 it
    // is 8 in a slot of about 10.4.
    const std::pair<double, double> widths[] = {{100, 1.5}, {1000, 8}, {480, 3.5}};
    for (const auto& [width, barWidth] : widths)
        EXPECT_DOUBLE_EQ(liveAmplitudeBars({0.3}, width, 132).front().width(), barWidth) << width;
    EXPECT_TRUE(liveAmplitudeBars({}, 500, 132).empty());
    EXPECT_DOUBLE_EQ(liveAmplitudeBars({4.0}, 500, 132).front().height(), 2 * 0.42 * 132);  // clamped to 1
    const auto three = liveAmplitudeBars({0.1, 0.2, 0.3}, 960, 132);
    // Bars come back in the order of the levels, oldest first. With only three levels the oldest
    // is centred at 960 - 20 - 5 = 935, so a short take fills the lane from the right.
    EXPECT_DOUBLE_EQ(three[0].center().x(), 960 - 2 * slot - slot / 2);  // older ones move left
}

TEST(DrillTakeCard, WavePaintsTheNewestBarAtTheRightEdge) {
    // Forty silent levels are followed by one loud one. Its bar is centred at x 955 and reaches
    // from about y 10.6 to 121.4, so the pixel at (955, 20) lies inside it. The 41 bars cover only
    // the right 410 pixels, which leaves x 20 empty.
    LiveAmplitudeWave wave({.levels = QList<double>(40, 0.0) << 1.0});
    wave.resize(960, 132);
    QImage image(wave.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // DrawChildren without the window background flag keeps the black fill wherever the wave
    // paints nothing, and the last check relies on that.
    wave.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor right = image.pixelColor(960 - 5, 20);
    EXPECT_GT(right.green(), 150);
    EXPECT_LT(right.red(), 80);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::black));  // no bar where no level is
}

TEST(DrillTakeRules, BannerBands) {
    // Each limit is tested on both sides: 85 is good and 84 near, 70 is near and 69 off. A score
    // above 100 still counts as good.
    const std::pair<int, PronunciationScoreBand> cases[] = {{85, PronunciationScoreBand::good},
                                                            {84, PronunciationScoreBand::near},
                                                            {70, PronunciationScoreBand::near},
                                                            {69, PronunciationScoreBand::off},
                                                            {140, PronunciationScoreBand::good}};
    for (const auto& [score, band] : cases) {
        ScoreBanner banner({.score = score, .phoneme = u8("θ"), .hits = 1, .total = 3});
        EXPECT_EQ(banner.band(), band) << score;
    }
    // Leaving the score out is not the same as a score of 0: it has a band of its own.
    EXPECT_EQ(ScoreBanner({.phoneme = u8("θ")}).band(), PronunciationScoreBand::unscored);
    EXPECT_EQ(ScoreBanner({.score = 72, .phoneme = u8("θ"), .hits = 2, .total = 5}).text(),
              u8("Score 72 — your /θ/ landed 2 of 5 times"));
    EXPECT_EQ(scoreBannerColors(PronunciationScoreBand::off).panel, QColor(0xFF, 0xE0, 0xDC));
    EXPECT_EQ(drillGoodHits(drill_testing::thinkModel().rows, {}), 1);
}

// The config has no callbacks, score model or error, so each test adds just what its case is
// about.
YourTakeCard::Config takeConfig(YourTakeState state) {
    return {.state = state, .sentence = drill_testing::thinkSentence(), .targetPhoneme = u8("θ")};
}

TEST(DrillTakeCard, HeadingsAndBodiesByState) {
    DrillStage stage;
    // A null errorText means that no error label may exist. The scored state appears twice because
    // the state alone is not enough: until a model is there, the card stays in the waiting view
    // under the same heading.
    struct Case {
        YourTakeState state;
        bool model;
        // No message and a null string both lead to the general failure text, and only a message
        // with content replaces it.
        std::optional<QString> error;
        YourTakeCard::View view;
        const char* heading;
        const char* errorText;
    } cases[] = {
        {YourTakeState::idle, false, {}, YourTakeCard::View::waiting, "Your turn", nullptr},
        {YourTakeState::analyzing, false, {}, YourTakeCard::View::waiting, "Scoring your take", nullptr},
        {YourTakeState::scored, false, {}, YourTakeCard::View::waiting, "Your take", nullptr},
        {YourTakeState::scored, true, {}, YourTakeCard::View::scored, "Your take", nullptr},
        {YourTakeState::failed,
         false,
         {},
         YourTakeCard::View::waiting,
         "Could not score",
         "Analysis failed."},
        {YourTakeState::failed, false, QString(), YourTakeCard::View::waiting, "Could not score",
         "Analysis failed."},
        {YourTakeState::failed, false, QStringLiteral("The engine stopped."), YourTakeCard::View::waiting,
         "Could not score", "The engine stopped."},
        {YourTakeState::recording, false, {}, YourTakeCard::View::live, "", nullptr},
    };
    for (const Case& c : cases) {
        YourTakeCard::Config config = takeConfig(c.state);
        if (c.model) config.scoreModel = drill_testing::thinkModel();
        config.errorMessage = c.error;
        YourTakeCard card(config, &stage);
        EXPECT_EQ(card.view(), c.view) << c.heading;
        EXPECT_EQ(card.headingText(), QString::fromUtf8(c.heading));
        const auto* error = card.findChild<QLabel*>(QStringLiteral("drill-take-error"));
        EXPECT_EQ(error != nullptr, c.errorText != nullptr) << c.heading;
        // The mismatch of presence was reported just above. This guard keeps a missing label from
        // being dereferenced, so the remaining cases still run.
        if (error && c.errorText) {
            EXPECT_EQ(error->text(), QString::fromUtf8(c.errorText));
        }
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("drill-take-progress")) != nullptr,
                  c.state == YourTakeState::analyzing);
    }
}

TEST(DrillTakeCard, RecordAndRestartButtons) {
    DrillStage stage;
    int records = 0, restarts = 0;
    auto* card = new YourTakeCard(takeConfig(YourTakeState::idle), &stage);
    stage.layout_->addWidget(card);
    stage.show();
    settle();
    auto* record = card->findChild<QAbstractButton*>(QStringLiteral("drill-take-record"));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isEnabled());  // no record action: disabled
    EXPECT_EQ(record->accessibleName(), QStringLiteral("Start recording"));

    YourTakeCard::Config c = takeConfig(YourTakeState::idle);
    c.onRecord = [&] { ++records; };
    c.onRestart = [&] { ++restarts; };
    card->setConfig(c);
    settle();
    // The button is looked up again after setConfig, so the test does not depend on the earlier
    // pointer surviving the new config.
    QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("drill-take-record")), Qt::LeftButton);
    EXPECT_EQ(records, 1);

    // The same config is carried on, so both callbacks stay set while the state moves from idle to
    // recording and then to scored.
    c.state = YourTakeState::recording;
    c.elapsed = 1200ms;
    c.targetDuration = 4200ms;
    card->setConfig(c);
    settle();
    auto* restart = card->findChild<QAbstractButton*>(QStringLiteral("drill-take-restart"));
    ASSERT_NE(restart, nullptr);
    QTest::mouseClick(restart, Qt::LeftButton);
    EXPECT_EQ(restarts, 1);

    c.state = YourTakeState::scored;
    // The model is needed here, as a scored state without one would show the waiting view.
    c.scoreModel = drill_testing::thinkModel();
    card->setConfig(c);
    settle();
    QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("drill-take-restart")),
                      Qt::LeftButton);
    // The count runs on from the recording view, so 2 means that the restart button worked once in
    // each view.
    EXPECT_EQ(restarts, 2);
}

TEST(DrillTakeCard, LiveViewFollowsSamplesInPlace) {
    DrillStage stage;
    YourTakeCard::Config c = takeConfig(YourTakeState::recording);
    c.targetDuration = 4200ms;
    c.onRestart = [] {};
    YourTakeCard card(c, &stage);
    // The pointer is kept to compare identity later: new samples have to update this widget, not
    // replace it.
    auto* wave = childOfType<LiveAmplitudeWave>(&card, QStringLiteral("drill-live-wave"));
    ASSERT_NE(wave, nullptr);
    // 4200 - 3500 ms leaves 0.7 s. At 5000 ms the clock runs on past the target while the
    // countdown stays at 0.0.
    for (const auto& [elapsed, clock, countdown] :
         {std::tuple{3500ms, "00:03.5 / 00:04.2 target", "auto-stop in 0.7s"},
          std::tuple{5000ms, "00:05.0 / 00:04.2 target", "auto-stop in 0.0s"}}) {
        c.elapsed = elapsed;
        c.levels << 0.4;
        card.setConfig(c);
        EXPECT_EQ(childOfType<LiveAmplitudeWave>(&card, QStringLiteral("drill-live-wave")),
                  wave);  // not rebuilt
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("drill-take-elapsed"))->text(),
                  QString::fromUtf8(clock));
        EXPECT_TRUE(
            card.findChild<QLabel*>(QStringLiteral("drill-take-countdown"))->text().contains(countdown));
    }
}

// --- scoreboard -------------------------------------------------------------------------------------

TEST(DrillScoreboard, EmptyRowsAndTaps) {
    DrillStage stage;
    PerPhonemeScoreboard empty({}, &stage);
    const auto* none = empty.findChild<QLabel*>(QStringLiteral("per-phoneme-empty"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("No per-phoneme misses found."));

    const QList<DrillScoreRow> rows = drill_testing::thinkModel().rows;
    // Without a tap handler the rows are still listed but disabled, so they do not look clickable.
    PerPhonemeScoreboard still({.rows = rows}, &stage);
    ASSERT_EQ(still.rowCount(), 3);
    EXPECT_FALSE(still.row(0)->isEnabled());

    QList<DrillScoreRow> tapped;
    auto* board = new PerPhonemeScoreboard(
        {.rows = rows, .onTapRow = [&](const DrillScoreRow& r) { tapped << r; }}, &stage);
    stage.layout_->addWidget(board);
    stage.show();
    settle();
    QTest::mouseClick(board->row(1), Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1);
    // The handler receives the complete row at the tapped position, not just an index or a
    // phoneme.
    EXPECT_EQ(tapped.first(), rows[1]);
    // The accessible name joins word, sound, score and the note's text, so a screen reader gets
    // the whole row in one phrase.
    EXPECT_EQ(board->row(1)->accessibleName(), u8("three, θ, score 50, s for /θ/"));
}

// --- frame -----------------------------------------------------------------------------------------

TEST(DrillFrame, EyebrowIsUpperCaseButItsIpaIsNot) {
    EXPECT_EQ(ExerciseEyebrow(QStringLiteral("per sound")).text(), QStringLiteral("PER SOUND"));
    // The part between slashes is left alone: eː would otherwise become Eː. The words on both
    // sides of it are still raised, so the capitals resume after the closing slash.
    EXPECT_EQ(ExerciseEyebrow(QStringLiteral("practice · /eː/ · result")).text(),
              QStringLiteral("PRACTICE · /eː/ · RESULT"));
}

}  // namespace
}  // namespace tarvello::app
