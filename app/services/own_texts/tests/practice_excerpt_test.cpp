#include <gtest/gtest.h>

#include "data/prosody/scripts/script.hpp"
#include "services/own_texts/practice_excerpt.hpp"
#include "services/own_texts/text_finder.hpp"

namespace tarvello::app {
namespace {

// `n` words of plain prose ending in a full stop.
QString proseOf(int n, const QString& word = QStringLiteral("walk")) {
    QStringList words;
    for (int i = 0; i < n; ++i) words.append(word);
    return words.join(' ') + '.';
}

// Sentences of ten words each.
QString sentences(int count, const QString& word) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(proseOf(10, word));
    return out.join(' ');
}

TEST(PracticeExcerpt, TellsUsableParagraphsFromTheRest) {
    const struct {
        const char* what;
        QString paragraph;
        bool usable;
    } cases[] = {
        {"34 words", proseOf(34), false},
        {"35 words", proseOf(35), true},
        {"no sentence mark", proseOf(40).chopped(1), false},
        {"all capitals, 40 words", proseOf(40, "WALK"), false},
        {"all capitals, 90 words", proseOf(90, "WALK"), true},
        {"catalogue", QStringLiteral("See the catalogue. ") + proseOf(40), false},
        {"two volumes", QStringLiteral("In 2 vols. ") + proseOf(40), false},
        {"markup run", QStringLiteral("=======  ") + proseOf(40), false},
        {"digits only", QString("1 2 3 4 5 6 7 8 9 0 ").repeated(4) + '.', false},
        {"Cyrillic prose", proseOf(40, QStringLiteral("слово")), true},
    };
    for (const auto& c : cases) EXPECT_EQ(usableParagraph(c.paragraph), c.usable) << c.what;
}

TEST(PracticeExcerpt, CleansReaderMarkupAndParentheticalNoise) {
    const struct {
        const char* in;
        const char* language;
        const char* out;
    } cases[] = {
        {"He came -- late ; -- and _very_ tired.", "en", "He came \u2014 late \u2014 and very tired."},
        {"Paris (1855) is =big= and *bold* __ end .", "en", "Paris is big and bold end."},
        {"Rome (see p. 4/5) and (Ῥώμη) stay", "en", "Rome and (Ῥώμη) stay"},
        {"Tokyo (東京) is large", "en", "Tokyo is large"},
        {"東京（とうきょう）(東京) です", "ja", "東京（とうきょう）(東京) です"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanReaderMarkup(QString::fromUtf8(c.in), c.language), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(cleanParagraph("[Illustration]\n  Produced by Anna\nFirst line\n second line ", "en"),
              "First line second line");
}

TEST(PracticeExcerpt, BookBoilerplateIsCutWhateverTheMarkersCase) {
    const QString body = proseOf(50);
    const QString book = "Header lines\r\n*** start of the project gutenberg ebook MOBY ***\r\n\r\n" + body +
                         "\r\n\r\n*** END OF THIS PROJECT GUTENBERG EBOOK MOBY ***\r\nLicence text " +
                         proseOf(60);
    EXPECT_EQ(practiceExcerptFromGutenbergText(book, "en", 200), body);
    EXPECT_EQ(practiceExcerptFromGutenbergText(body, "en", 200), body)
        << "a text without markers is used whole";
    const QString unclosed = "*** START OF THE PROJECT GUTENBERG EBOOK\n*** " + body;
    EXPECT_TRUE(practiceExcerptFromGutenbergText(unclosed, "en", 200).contains("START OF THE"))
        << "a marker closes on its own line";
}

TEST(PracticeExcerpt, CutsWholeSentencesUpToThePracticeLength) {
    const QString front = "This eBook is for the use of anyone anywhere at no cost. " + proseOf(40, "free");
    const QString first = sentences(6, "alpha");
    const QString second = sentences(6, "beta");
    const QString text = front + "\n\n" + first + "\n   \n" + second;
    const QString excerpt = practiceExcerptFromBody(text, "en", 75);
    EXPECT_FALSE(excerpt.contains("eBook")) << "front matter is passed over";
    EXPECT_EQ(excerpt, sentences(6, "alpha") + "\n\n" + sentences(2, "beta"));
    EXPECT_EQ(countReadingUnits(excerpt), 80);

    const QString single = proseOf(120);
    EXPECT_EQ(takeSentencesUpTo(single, 10, "en"), single) << "a long first sentence is taken whole";

    QString japanese;
    for (int i = 0; i < 40; ++i) japanese += QStringLiteral("今日は晴れです。");
    const QString cut = practiceExcerptFromBody(japanese, "ja-JP", 100);
    EXPECT_EQ(targetUnitsFor(100, "ja-JP"), 160);
    EXPECT_GE(countReadingUnits(cut), 160);
    EXPECT_LT(countReadingUnits(cut), 167) << "whole sentences of seven units, up to the budget";
    EXPECT_FALSE(cut.contains(' ')) << "sentences of a language without spaces are joined without them";
}

TEST(PracticeExcerpt, FailsWithTheReasonWhenNothingCanBeCut) {
    try {
        practiceExcerptFromBody("Chapter 1\n\nTable of contents\n\n" + proseOf(20), "en", 70);
        FAIL() << "no usable paragraph";
    } catch (const TextFinderExtractionException& e) {
        EXPECT_EQ(e.message(),
                  "The text downloaded, but it has no prose paragraphs long enough to practise with (tables, "
                  "lists, or front matter only).");
    }
}

TEST(PracticeExcerpt, TargetScriptAndPreviewCutsKeepTextWhole) {
    EXPECT_TRUE(matchesTargetScript("Привет, мир! Hi", "ru"));
    EXPECT_FALSE(matchesTargetScript("A Russian story in English", "ru-RU"));
    EXPECT_TRUE(matchesTargetScript("Anything", "fr"));
    const QString emoji = QString(59, 'a') + QStringLiteral("😀");
    EXPECT_EQ(leftWithoutSplittingPairs(emoji, 60), QString(59, 'a'));
    EXPECT_EQ(leftWithoutSplittingPairs(emoji, 61), emoji);
}

}  // namespace
}  // namespace tarvello::app
