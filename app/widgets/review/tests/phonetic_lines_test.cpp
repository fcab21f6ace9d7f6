/*
 * Follows a word's phonetic lines from IPA to pixels: an input becomes heard and expected lines,
 * each line becomes coloured text pieces, and the pieces are measured and painted. Several tests
 * guard remembered results, asking for the same thing again after other languages, inputs or
 * styles have come between. The rest cover what is drawn near a word: tone contours, readings
 * above characters and stress marks. Painting tests draw on transparent images, so a pixel's alpha
 * tells whether there is ink.
 */
#include "widgets/review/phonetic_lines.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "data/ipa_transliteration.hpp"
#include "reading_aid/reading_aid.hpp"
#include "util/ipa/ipa_display.hpp"
#include "widgets/review/font_cache.hpp"
#include "widgets/review/reading_aid_ruby.hpp"

namespace tarvello::app {
namespace {

PhonemeToken tok(const char* s, PhonemeKind kind = PhonemeKind::match, bool stressed = false,
                 bool unmeasured = false) {
    return PhonemeToken{s, kind, stressed, unmeasured};
}

// The colours are numbered from 1 to 6 and mean nothing on screen; a wrong colour in a result
// therefore points at the field it came from. The heard row has no missing colour.
PhoneticLinesInput input(const char* heard, const char* expected, bool flagged, int lines,
                         const char* language = "en-US") {
    PhoneticLinesInput in;
    in.heardIpa = QString::fromUtf8(heard);
    in.expectedIpa = QString::fromUtf8(expected);
    in.languageCode = QString::fromLatin1(language);
    in.flagged = flagged;
    in.lineCount = lines;
    in.heardRow = {std::nullopt, 0xFF000001, 0xFF000002};
    in.expectedRow = {0xFF000003, 0xFF000004, 0xFF000005};
    in.outline = 0xFF000006;
    return in;
}

// A line may be present without content, to hold its place. Printing it as <blank> keeps it apart
// from a line whose text is empty.
QString lineText(const PhoneticLine& line) {
    return line.line ? piecesText(phoneticDiffLinePieces(*line.line)) : QStringLiteral("<blank>");
}

TEST(PhoneticDiffLine, PiecesMarksSeparatorsAndPlaceholders) {
    PhoneticDiffLineConfig c;
    c.base = 0xFF111111;
    c.changed = 0xFF222222;
    c.extra = 0xFF333333;
    c.prefix = QStringLiteral("/");
    c.suffix = QStringLiteral("/");
    c.language = QStringLiteral("en-US");
    // Each token tests one case: stressed, changed with unmeasured stress, extra, and one without
    // a symbol, which is printed as a dot.
    c.tokens = {tok("k", PhonemeKind::match, true), tok("æ", PhonemeKind::differ, false, true),
                tok("t", PhonemeKind::extra), tok("", PhonemeKind::match)};
    const auto pieces = phoneticDiffLinePieces(c);
    EXPECT_EQ(piecesText(pieces), QStringLiteral("/ˈk ˘æ t ·/"));
    // The stress mark in the changed colour at 900; the unmeasured mark in the base colour at 700.
    EXPECT_EQ(pieces[1], (TextPiece{QStringLiteral("ˈ"), 0xFF222222, 900}));
    // The pieces run slash, stress mark, k, space, ˘, æ, space, t, so the indices count marks and
    // separators as well as symbols.
    EXPECT_EQ(pieces[4], (TextPiece{QStringLiteral("˘"), 0xFF111111, 700}));
    // Weight 900 is kept for the changed phoneme. The extra t is told apart by colour alone and
    // stays at the style's weight.
    EXPECT_EQ(pieces[5].weight, 900);
    EXPECT_EQ(pieces[7], (TextPiece{QStringLiteral("t"), 0xFF333333, c.style.weight}));

    // Mandarin: no stress marks, " · " between the phonemes of an IPA line.
    c.language = QStringLiteral("zh-CN");
    c.tokens = {tok("n", PhonemeKind::match, true), tok("i")};
    // The n is flagged as stressed, yet no mark appears.
    EXPECT_EQ(piecesText(phoneticDiffLinePieces(c)), QStringLiteral("/n · i/"));

    // The placeholder stands in for the whole line, slashes included, so prefix and suffix are not
    // added around it. With no placeholder either, there are no pieces.
    c.tokens.clear();
    c.placeholder = QStringLiteral("/—/");
    EXPECT_EQ(piecesText(phoneticDiffLinePieces(c)), QStringLiteral("/—/"));
    c.placeholder.clear();
    EXPECT_TRUE(phoneticDiffLinePieces(c).isEmpty());
}

// Lines of one take spell the same symbols again and again, under other languages in turn:
// each line spells them as its own languages do, whatever was spelled before it.
TEST(PhoneticDiffLine, ASymbolIsSpelledForEachLinesLanguagesInTurn) {
    const char* symbols[] = {"θ", "ɹ", "æ", "ʃ", "iː"};
    struct Languages {
        std::optional<QString> native, target;
        QString language;
    };
    // en-US and the Japanese turn both come back after other languages, so a spelling remembered
    // by symbol alone would surface here as the wrong one.
    const Languages turns[] = {{{}, {}, QStringLiteral("en-US")},
                               {QStringLiteral("ja"), QStringLiteral("en-US"), QStringLiteral("en-US")},
                               {QStringLiteral("ko"), QStringLiteral("en-US"), QStringLiteral("en-US")},
                               {{}, {}, QStringLiteral("fr-FR")},
                               {{}, {}, QStringLiteral("en-US")},
                               {QStringLiteral("ja"), QStringLiteral("en-US"), QStringLiteral("en-US")}};
    QSet<QString> spellings;
    for (const char* symbol : symbols) {
        for (const Languages& turn : turns) {
            PhoneticDiffLineConfig c;
            c.language = turn.language;
            c.nativeLanguage = turn.native;
            c.targetLanguage = turn.target;
            c.tokens = {tok(symbol)};
            const QString ipa = QString::fromUtf8(symbol);
            // The expected text is built step by step beside the code under test: first the
            // learner's form, then the transliteration of that form.
            const QString learner = ipaForLearnerDisplay(ipa, turn.language);
            QString expected = learner;
            if (turn.native) {
                // The target is read without a check because the turns that set a native language
                // set a target as well.
                expected = transliterateIpa(learner, *turn.native, *turn.target, QString());
                // A symbol the transliteration cannot spell falls back to the original IPA, not to
                // the learner's form.
                if (expected.isEmpty()) expected = ipa;
            }
            EXPECT_EQ(piecesText(phoneticDiffLinePieces(c)), expected)
                << symbol << " for " << turn.language.toStdString();
            spellings.insert(expected);
        }
    }
    // The turns spell the symbols differently, or the order would not matter.
    EXPECT_GT(spellings.size(), qsizetype(std::size(symbols)));
}

TEST(PhoneticLines, LineCountsAndOrder) {
    struct Case {
        const char* name;
        PhoneticLinesInput in;
        QStringList expected;
    };
    // The heard line of kat against kæt prints a dot where the vowel differs. An unflagged word
    // prefers the expected line when there is room for one, a flagged word the heard line. Blanks
    // come after the text, and a line count of 0 gives an empty list.
    const Case cases[] = {
        {"flagged: heard then expected", input("kat", "kæt", true, 2), {"/k · t/", "/k æ t/"}},
        {"flagged, one line: the heard line", input("kat", "kæt", true, 1), {"/k · t/"}},
        {"unflagged, one line: the expected line", input("kæt", "kæt", false, 1), {"/k æ t/"}},
        {"expected only, flagged", input("", "kæt", true, 2), {"/k æ t/", "<blank>"}},
        {"expected only, unflagged", input("", "kæt", false, 2), {"/k æ t/", "<blank>"}},
        {"neither: blanks keep words aligned", input("", "", false, 2), {"<blank>", "<blank>"}},
        {"neither, no lines", input("", "", false, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const PhoneticLine& l : phoneticLinesFor(c.in, false)) got << lineText(l);
        EXPECT_EQ(got, c.expected);
    }
}

// The remembered pieces of a word's lines are those of its own input: inputs that differ in
// any one thing the lines show, asked in turn and again, each get their own lines.
TEST(PhoneticLines, RememberedPiecesFollowEveryPartOfTheInput) {
    const PhoneticLinesInput base = input("kat", "kæt", true, 2);
    struct Variant {
        const char* name;
        std::function<void(PhoneticLinesInput&)> change;
        bool transliterate = false;
    };
    // Each variant departs from the base in one respect, so a remembered result that ignores that
    // respect would return another variant's lines. The last one needs the flag as well as the
    // native language.
    const Variant variants[] = {
        {"base", [](PhoneticLinesInput&) {}},
        {"heard", [](PhoneticLinesInput& in) { in.heardIpa = QStringLiteral("kɛt"); }},
        {"expected", [](PhoneticLinesInput& in) { in.expectedIpa = QStringLiteral("kɑt"); }},
        {"unflagged", [](PhoneticLinesInput& in) { in.flagged = false; }},
        {"one line", [](PhoneticLinesInput& in) { in.lineCount = 1; }},
        {"heard colours", [](PhoneticLinesInput& in) { in.heardRow.changed = 0xFF0000AA; }},
        {"matched colour", [](PhoneticLinesInput& in) { in.heardRow.base = 0xFF0000BB; }},
        {"expected colours", [](PhoneticLinesInput& in) { in.expectedRow.missing = std::nullopt; }},
        {"stress",
         [](PhoneticLinesInput& in) {
             // The three stress fields change together to describe a stress that was expected on
             // the first phoneme but not measured.
             in.stress.measurement = StressMeasurement::notMeasured;
             in.stress.expectedOrthoIndex = 0;
             in.stress.unmeasuredPhonemeIndex = 0;
         }},
        {"outline", [](PhoneticLinesInput& in) { in.outline = 0xFF0000CC; }},
        {"language", [](PhoneticLinesInput& in) { in.languageCode = QStringLiteral("fr-FR"); }},
        {"transliterated", [](PhoneticLinesInput& in) { in.nativeLanguage = QStringLiteral("ja"); }, true},
    };
    // The first round meets each input for the first time; the second asks again after the other
    // variants have been through, when an entry could have been mixed up or replaced.
    for (int round = 0; round < 2; ++round) {
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            PhoneticLinesInput in = base;
            v.change(in);
            QList<QList<TextPiece>> lines;
            QList<bool> tips;
            for (const PhoneticLine& l : phoneticLinesFor(in, v.transliterate)) {
                // A blank line is compared as an empty list, so the number and order of the lines
                // are checked too.
                lines << (l.line ? phoneticDiffLinePieces(*l.line) : QList<TextPiece>{});
                tips << l.stressNotMeasuredTip;
            }
            const auto remembered = phoneticLinePiecesFor(in, v.transliterate);
            EXPECT_EQ(remembered->lines, lines) << "round " << round;
            EXPECT_EQ(remembered->stressTips, tips) << "round " << round;
        }
    }
}

TEST(PhoneticLines, WithheldSubstitutionIsNeitherColouredNorBold) {
    const auto lines = phoneticLinesFor(input("kat", "kæt", true, 2), false);
    ASSERT_EQ(lines.size(), 2);
    // Both lines are checked because the difference could leak through either; 900 is the weight
    // of a changed phoneme.
    for (const PhoneticLine& l : lines)
        for (const TextPiece& p : phoneticDiffLinePieces(*l.line))
            EXPECT_NE(p.weight, 900) << p.text.toStdString();
    // A real difference is bold in the changed colour of its row.
    const auto differ = phoneticLinesFor(input("kit", "kæt", true, 2), false);
    // Here i was heard for æ, which is not withheld, so the heard line must contain a bold piece.
    const auto heard = phoneticDiffLinePieces(*differ[0].line);
    const auto it =
        std::find_if(heard.begin(), heard.end(), [](const TextPiece& p) { return p.weight == 900; });
    // Stops the test before the iterator is read if no bold piece was found.
    ASSERT_NE(it, heard.end());
    EXPECT_EQ(it->color, 0xFF000002u);
    // The unmeasured-stress mark of the heard line takes the outline colour.
    EXPECT_EQ(differ[0].line->unmeasuredMark, 0xFF000006u);
    // The expected row's missing colour, numbered 3, is what its line uses for extra tokens:
    // sounds the learner left out.
    EXPECT_EQ(differ[1].line->extra, 0xFF000003u);
}

TEST(PhoneticLines, TransliterationHasNoPlaceholder) {
    PhoneticLinesInput in = input("", "", false, 1);
    in.expectedIpa = QStringLiteral("kæt");
    in.nativeLanguage = QStringLiteral("ru");
    const auto lines = phoneticLinesFor(in, true);
    ASSERT_EQ(lines.size(), 1);
    // Transliterated text is ordinary writing, not IPA, so it has neither slashes nor a dash to
    // stand for nothing, and it may wrap.
    EXPECT_TRUE(lines[0].line->placeholder.isEmpty());
    EXPECT_TRUE(lines[0].line->softWrap);
    EXPECT_EQ(lines[0].line->nativeLanguage, QStringLiteral("ru"));
    EXPECT_TRUE(lines[0].line->prefix.isEmpty());
}

// A line wider than its box: cut at the box either way, its start kept (drawn as in a box that
// holds it whole); a fading line has no ink left at the box's very end while a clipped one is
// inked up to it; a line that fits is drawn the same.
TEST(PhoneticLines, OverflowFadesOrClips) {
    const tokens::TvTextStyle style = phoneticBaseStyle();
    const QList<TextPiece> wide{{QStringLiteral("/ɑɑɑɑɑɑɑɑɑɑɑɑɑɑ/"), 0xFF000000, 500}};
    const QList<TextPiece> narrow{{QStringLiteral("/ɑ/"), 0xFF000000, 500}};
    const QRectF box(10, 0, 40, style.lineHeightPx());
    auto render = [&](const QList<TextPiece>& pieces, bool fade, bool prepared, QRectF in = {}) {
        // A null rectangle means the usual box, so only the comparison with the full width has to
        // pass its own.
        if (in.isNull()) in = box;
        // Drawn under a translation, as the transcript block draws its words.
        QImage image(160, int(std::ceil(box.height())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // Line position x lands in image column x + 100. Code that clips in image rather than
        // painter coordinates would cut in the wrong place.
        p.translate(100, 0);
        if (prepared)
            paintPreparedLine(p, in, prepareTextPieces(pieces, style), style, fade);
        else
            paintTextRuns(p, in, pieces, style, fade);
        return image;
    };
    const QRectF whole(10, 0, textPiecesWidth(wide, style), box.height());  // holds it exactly
    // The line has to overflow by a wide margin, or the checks at the box's end would fall on
    // blank space after the text.
    ASSERT_GT(whole.width(), 2 * box.width());
    // Returns the strongest alpha found between two line positions, adding the 100 px shift back.
    // A maximum of 0 means that not one pixel was touched.
    auto inkIn = [](const QImage& image, int x0, int x1) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0 + 100; x < x1 + 100; ++x) most = std::max(most, qAlpha(image.pixel(x, y)));
        return most;
    };
    for (bool prepared : {true, false}) {
        const QImage clipped = render(wide, false, prepared), faded = render(wide, true, prepared);
        // The box covers 10 to 50, so these strips lie just outside it on both sides.
        EXPECT_EQ(inkIn(clipped, 0, 10) + inkIn(clipped, 50, 60), 0) << prepared;
        EXPECT_EQ(inkIn(faded, 0, 10) + inkIn(faded, 50, 60), 0) << prepared;
        EXPECT_GT(inkIn(clipped, 48, 50), 100) << prepared;
        // The last 2 px before the edge tell the two apart: the fade must leave less than a third
        // of the ink that clipping leaves there.
        EXPECT_LT(inkIn(faded, 48, 50), inkIn(clipped, 48, 50) / 3) << prepared;
        EXPECT_EQ(inkIn(clipped, 10, 30), inkIn(faded, 10, 30)) << prepared;  // the start is untouched
        const QImage full = render(wide, false, prepared, whole);
        // Column 110 is the box's left edge at 10. The first 30 px are compared pixel by pixel, so
        // cutting the line may not shift or rescale its start.
        EXPECT_EQ(clipped.copy(110, 0, 30, clipped.height()), full.copy(110, 0, 30, full.height()))
            << prepared << ": the line's start is drawn where a box that holds it would draw it";
        // Asking for a fade must not dim a line that fits.
        EXPECT_EQ(render(narrow, true, prepared), render(narrow, false, prepared)) << prepared;
    }
}

TEST(PhoneticTonePalette, LightIsFixedDarkFollowsTheTheme) {
    // The theme colour passed in is ignored in light mode and becomes the missing colour in dark
    // mode.
    const auto light = PhoneticTonePalette::forBrightness(tokens::Brightness::light, 0xFF123456);
    EXPECT_EQ(light.missing, 0xFF5E5A4Fu);
    EXPECT_EQ(light.matched, 0xFF0E8A5Au);
    const auto dark = PhoneticTonePalette::forBrightness(tokens::Brightness::dark, 0xFF123456);
    EXPECT_EQ(dark.missing, 0xFF123456u);
    // 191 is three quarters of 255, so the dark matched colour is translucent.
    EXPECT_EQ(qAlpha(dark.matched), 191);
    EXPECT_EQ(light.heardRowTones(FeedbackKind::near).changed, light.near);
    EXPECT_EQ(light.heardRowTones(FeedbackKind::off).changed, light.off);
    // With no verdict the caller's base colour is used as given.
    EXPECT_EQ(light.heardRowTones(std::nullopt, 0xFF010101).base, 0xFF010101u);
}

TEST(ToneWordBand, CellsShapesAndObservedPieces) {
    for (int i = 0; i < 4; ++i) {
        // Four cells share 100 px, 25 each, with 2 px kept free on both sides: the first runs from
        // 2 to 23, the second from 27 to 48.
        const auto cell = toneCell(i, 4, 100);
        ASSERT_TRUE(cell.has_value());
        EXPECT_DOUBLE_EQ(cell->first, i * 25 + 2);
        EXPECT_DOUBLE_EQ(cell->second, i * 25 + 23);
    }
    // Sixty cells would be under 2 px wide, less than their own margins, so none is returned.
    for (int i = 0; i < 60; ++i) EXPECT_FALSE(toneCell(i, 60, 100).has_value());
    EXPECT_EQ(toneTargetShape(3).size(), 3);
    EXPECT_EQ(toneTargetShape(5), toneTargetShape(0));
    // Shape heights are fractions measured from the top, so a rising tone starts low, at 0.76.
    EXPECT_DOUBLE_EQ(toneTargetShape(2).front().y(), 0.76);

    EXPECT_TRUE(toneObservedPieces({1.0, 2.0}, 0, 20, 24).empty());
    // Points are spread evenly over the width. The outer values are kept 1 px inside the 24 px
    // band, and 0 is its middle, 12.
    const auto three = toneObservedPieces({6.0, 0.0, -9.0}, 0, 20, 24);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0], QPolygonF({{0, 1}, {10, 12}, {20, 23}}));
    const auto broken =
        toneObservedPieces({0.0, 0.0, std::nullopt, 0.0, std::numeric_limits<double>::infinity()}, 0, 40, 24);
    // A missing value and an infinite one both break the line instead of being bridged. The value
    // between them is left alone and stays as a piece of one point.
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].size(), 2);
    EXPECT_EQ(broken[1].size(), 1);

    // Target mode draws only the teal target contour.
    QImage img(100, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintToneWordBand(p, QRectF(0, 0, 100, 24),
                      {{QStringLiteral("妈"), 1, QList<std::optional<double>>{0.0, 0.0, 0.0}}},
                      ToneOverlayMode::target, 0xFFFF0000);
    // Painting has to be finished before the image's pixels are read.
    p.end();
    // Tone 1 is a level line at 0.22 of the height, row 5 of 24. The observed zeros would lie in
    // the middle, at row 12, which must stay empty in this mode.
    EXPECT_EQ(img.pixel(50, int(0.22 * 24)), 0xFF087B8Cu);
    EXPECT_EQ(qAlpha(img.pixel(50, 12)), 0);
}

TEST(ReadingAids, ProviderSizesTrimmingAndDenseScripts) {
    // Spaces and letter case in the tag are ignored. The null check comes first because the next
    // line calls through the pointer.
    ASSERT_NE(ReadingAid::providerFor(QStringLiteral(" JA-JP ")), nullptr);
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral(" JA-JP "))->id(), QStringLiteral("japanese.furigana"));
    EXPECT_EQ(ReadingAid::providerFor(QStringLiteral("fr-FR")), nullptr);

    // The reading is 0.55 of the text size, kept between 9 and 13: 20 gives 11, 40 would give 22
    // and 12 would give 6.6. Its row is 1.35 times the reading, 14.85.
    EXPECT_DOUBLE_EQ(rubyMetrics(20).readingSize, 11);
    EXPECT_DOUBLE_EQ(rubyMetrics(20).readingRowHeight, 14.85);
    EXPECT_DOUBLE_EQ(rubyMetrics(40).readingSize, 13);
    EXPECT_DOUBLE_EQ(rubyMetrics(12).readingSize, 9);
    EXPECT_DOUBLE_EQ(rubyMetrics(0).readingSize, 9);  // 14 × 0.55, raised to the floor
    // Size 0 counts as 14, and the given scale replaces 0.55: 14 × 0.8 = 11.2.
    EXPECT_DOUBLE_EQ(rubyMetrics(0, 0.8).readingSize, 11.2);

    const ReadingAidTokens tokens{{QStringLiteral("東京"), QStringLiteral("とうきょう"), false, {}},
                                  {QStringLiteral("都。"), QStringLiteral("と"), false, {}}};
    // The source ends before the full stop, so the second token is cut to 都. Its reading is
    // dropped, as it was given for the uncut token.
    const auto cut = lexicalReadingAid(tokens, QStringLiteral("東京都"));
    ASSERT_TRUE(cut.has_value());
    ASSERT_EQ(cut->size(), 2);
    EXPECT_EQ((*cut)[1].text, QStringLiteral("都"));
    EXPECT_TRUE((*cut)[1].reading.isEmpty());
    // No source or no tokens gives no result at all, not an empty list, so a caller can tell that
    // there is nothing to show.
    EXPECT_EQ(lexicalReadingAid(tokens, QString()), std::nullopt);
    EXPECT_EQ(lexicalReadingAid({}, QStringLiteral("x")), std::nullopt);
    EXPECT_TRUE(hasGloss(tokens));
    EXPECT_FALSE(hasGloss({{QStringLiteral("a"), QString(), false, {}}}));
    EXPECT_EQ(sourceOf(tokens), QStringLiteral("東京都。"));

    EXPECT_TRUE(usesDenseSymbolScript(QStringLiteral("한")));
    EXPECT_TRUE(usesDenseSymbolScript(QStringLiteral("か")));
    // This character lies outside the 16-bit range and takes two QChars, so the test has to look
    // at whole code points.
    EXPECT_TRUE(usesDenseSymbolScript(QStringLiteral("𠀋")));
    EXPECT_FALSE(usesDenseSymbolScript(QStringLiteral("abc")));

    // A space between two characters stays inline; dense columns are enlarged and padded.
    const RubyLayout l = layoutRuby({{QStringLiteral("你"), QStringLiteral("nǐ"), false, {}},
                                     {QStringLiteral(" "), QString(), false, {}},
                                     {QStringLiteral("好"), QStringLiteral("hǎo"), false, {}}},
                                    tokens::TvTextStyle{}.withSize(20));
    ASSERT_EQ(l.columns.size(), 3);
    EXPECT_TRUE(l.columns[1].inlineText);
    EXPECT_TRUE(l.columns[0].dense);
    // Dense characters are drawn at 1.3 times the size, 26 for 20, but the reading row below is
    // still worked out from 20.
    EXPECT_EQ(l.denseFont.pixelSize(), 26);
    EXPECT_DOUBLE_EQ(l.readingRow, 14.85);
}

TEST(StressAccentOverlay, MarkSizesPositionsAndSpace) {
    EXPECT_DOUBLE_EQ(stressMarkStyle(tokens::TvTextStyle{}.withSize(30)).size, 19.5);
    // A size of 0 is taken as 16 before the 0.65 share is applied.
    EXPECT_DOUBLE_EQ(stressMarkStyle(tokens::TvTextStyle{}.withSize(0)).size, 16 * 0.65);
    EXPECT_EQ(stressMarkStyle(tokens::TvTextStyle{}).weight, 900);

    const tokens::TvTextStyle style = tokens::TvTextStyle{}.withSize(30);
    // The target stress is on index 1 and the heard one on index 3, the e and the o of record.
    StressAccentOverlay both({QStringLiteral("record"), style, 1, 3});
    const auto marks = both.marks();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].second, 0xFFFF5B5Bu);  // heard first, under the target
    EXPECT_EQ(marks[1].second, 0xFF16D488u);
    EXPECT_LT(marks[1].first, marks[0].first);  // the e lies left of the o
    // When both fall on the same letter, two marks are still returned at one position; being
    // later, the target is painted over the heard mark.
    StressAccentOverlay same({QStringLiteral("record"), style, 2, 2});
    ASSERT_EQ(same.marks().size(), 2);
    EXPECT_EQ(same.marks()[0].first, same.marks()[1].first);
    // Index 6 is one past the last letter and -1 lies before the first. Neither draws a mark, but
    // the overlay keeps its height because positions were given.
    StressAccentOverlay outside({QStringLiteral("record"), style, 6, -1});
    EXPECT_TRUE(outside.marks().isEmpty());
    EXPECT_EQ(outside.sizeHint().height(), 14);
    StressAccentOverlay none({QStringLiteral("record"), style});
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    // The last argument reserves the space without any position, so words with and without a mark
    // can line up.
    StressAccentOverlay reserved({QStringLiteral("record"), style, std::nullopt, std::nullopt, true});
    EXPECT_EQ(reserved.sizeHint().height(), 14);
    EXPECT_GT(reserved.sizeHint().width(), 0);
}

// A painter keeps the font of one style while it looks up others: many styles later
// (text scale changes add styles) that font must still be the same one.
TEST(FontCache, AFontStaysValidWhileManyOtherStylesAreLookedUp) {
    const tokens::TvTextStyle base;
    // Held by reference on purpose: if the cache moved or dropped this entry while growing, the
    // reference would dangle.
    const CachedFont& held = cachedFont(base);
    const double width = held.width(QStringLiteral("word"));
    for (int i = 1; i <= 200; ++i) cachedFont(base.withSize(8 + i * 0.25));
    // Comparing addresses shows that the entry itself survived; an equal font built anew would
    // pass a comparison by value.
    EXPECT_EQ(&cachedFont(base), &held);
    EXPECT_EQ(held.width(QStringLiteral("word")), width);
}

}  // namespace
}  // namespace tarvello::app
