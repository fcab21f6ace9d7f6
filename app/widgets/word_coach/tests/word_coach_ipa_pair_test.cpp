/*
 * Checks how the expected and heard IPA lines of a coached word are built and rebuilt. Each test
 * puts one pair on a stage, reads its texts or looks up its parts by object name, then hands it
 * another config and looks again. A part that does not apply is expected to be missing, not merely
 * hidden. The last test depends on the process-wide Mandarin lexicon, so it clears that first and
 * turns the event loop until the pair has caught up.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "tone/mandarin_lexicon.hpp"
#include "tv_design_tokens/gallery_stage.hpp"
#include "util/core/typed_children.hpp"
#include "widgets/tv_text.hpp"
#include "widgets/word_coach/word_coach_ipa_pair.hpp"

namespace tarvello::app {
namespace {

// Leaves the stress index unset, so a pair made from this counts as having no measured stress
// until a test sets one.
WordCoachDataPtr pairData(const char* word, const char* expected, const char* heard,
                          const char* language = "en-US", const char* native = "en") {
    auto d = std::make_shared<WordCoachData>();
    d->word = QString::fromUtf8(word);
    d->expectedIpa = QString::fromUtf8(expected);
    d->heardIpa = QString::fromUtf8(heard);
    d->language = QString::fromLatin1(language);
    d->nativeLanguage = QString::fromLatin1(native);
    return d;
}

// Gives null when no such part exists, which the tests use to check absence. Look a part up again
// after each setConfig, as the earlier pointer may belong to a part that has been replaced.
template <typename W = QWidget>
W* child(const QWidget& parent, const char* key) {
    return childOfType<W>(&parent, QString::fromLatin1(key));
}

TEST(WordCoachIpaPair, LinesFrameTheirPhonesAndAStandInWhenNothingWasHeard) {
    tokens::GalleryStage stage(tokens::Brightness::light, 400);
    auto* pair = new WordCoachIpaPair({pairData("cat", "k æ t", "k ɛ t")}, &stage);
    EXPECT_EQ(pair->targetText(), "/k æ t/");
    EXPECT_EQ(pair->heardText(), "/k ɛ t/");

    // Blanks alone count as nothing heard, just like an empty string.
    pair->setConfig({pairData("cat", "k æ t", "   ")});
    EXPECT_EQ(pair->heardText(), "/—/");
    EXPECT_EQ(pair->targetText(), "/k æ t/");
    pair->setConfig({pairData("cat", "", "k æ t")});
    EXPECT_EQ(pair->targetText(), "/—/");
    // One target line and one heard line, however often the pair was built.
    EXPECT_EQ(pair->findChildren<QWidget*>(QStringLiteral("word-coach-heard-ipa")).size(), 1);
}

TEST(WordCoachIpaPair, UnmeasuredStressPutsATooltipOnTheHeardLine) {
    tokens::GalleryStage stage(tokens::Brightness::light, 400);
    auto* pair = new WordCoachIpaPair({pairData("water", "ˈw ɔ t ɚ", "ˈw ɔ d ɚ")}, &stage);
    QWidget* tip = child(*pair, "word-coach-ipa-stress-not-measured");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->toolTip(), "Stress not measured");
    // The heard line has to sit inside the widget with the tooltip, so that hovering over the line
    // brings it up.
    EXPECT_TRUE(tip->findChild<QWidget*>(QStringLiteral("word-coach-heard-ipa")));

    auto measured = std::make_shared<WordCoachData>(*pair->config().data);
    // Zero is a real position, the first letter. The tooltip must go because an index is present,
    // whatever its value.
    measured->actualStressOrthoIndex = 0;
    pair->setConfig({measured});
    EXPECT_FALSE(child(*pair, "word-coach-ipa-stress-not-measured"));
}

TEST(WordCoachIpaPair, TheHeardTransliterationIsLeftOutWhenASubstitutionWasWithheld) {
    tokens::GalleryStage stage(tokens::Brightness::light, 400);
    // The decoder cannot tell English æ from a: the heard phone is withheld.
    auto* pair = new WordCoachIpaPair({pairData("cat", "k æ t", "k a t", "en-US", "ru"), true}, &stage);
    // Makes sure the example still is a withheld substitution; otherwise the missing heard line
    // below would prove nothing. With ɛ in place of a, the same word gets both lines.
    ASSERT_TRUE(pair->config().data->hasWithheldDecoderSubstitution());
    EXPECT_TRUE(child(*pair, "word-coach-target-transliteration"));
    EXPECT_FALSE(child(*pair, "word-coach-heard-transliteration"));

    pair->setConfig({pairData("cat", "k æ t", "k ɛ t", "en-US", "ru"), true});
    EXPECT_TRUE(child(*pair, "word-coach-heard-transliteration"));
    pair->setConfig({pairData("cat", "k æ t", "k ɛ t", "en-US", "ru"), false});
    EXPECT_FALSE(child(*pair, "word-coach-target-transliteration"));
}

TEST(WordCoachIpaPair, AMandarinWordShowsItsToneLineOnceTheLexiconArrives) {
    // The lexicon is shared by the whole process and an earlier test may have loaded it. Cleared,
    // it lets the test see the pair without its tone line first.
    PinyinLexicon::value().set(nullptr);
    tokens::GalleryStage stage(tokens::Brightness::light, 400);
    auto* pair =
        new WordCoachIpaPair({pairData("你好", "n i ˧˩˧ x a u ˧˩˧", "n i ˧˩˧ x a u ˧˩˧", "zh-CN")}, &stage);
    EXPECT_FALSE(child(*pair, "word-coach-target-tone-annotation"));
    QElapsedTimer t;
    t.start();
    // Waits for the line itself and not for the lexicon, since the pair has to notice the arrival
    // and rebuild. The test starts no load of its own, so showing a Mandarin word must be enough
    // to cause one.
    while (!child(*pair, "word-coach-target-tone-annotation") && t.elapsed() < 10000)
        QCoreApplication::processEvents();
    // Tells a lexicon that never loaded from a pair that failed to refresh, which the next
    // assertion catches.
    ASSERT_TRUE(PinyinLexicon::value().value()) << "the lexicon did not load";
    auto* line = child<TvText>(*pair, "word-coach-target-tone-annotation");
    ASSERT_TRUE(line);
    // 你好 is two third tones in a row, and the first is spoken as a second tone, so the line has a
    // change to show.
    EXPECT_TRUE(line->shownText().contains(QStringLiteral(" → "))) << line->shownText().toStdString();
}

}  // namespace
}  // namespace tarvello::app
