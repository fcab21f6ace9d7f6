// The hub's decisions apart from its widgets: the book catalogue and its texts, the rows and
// widths of the shelf, one recommended card per pattern name, the preview words and bars, and
// the workbench preview's rows.

#include "screens/training_hub/training_hub_data.hpp"

#include <gtest/gtest.h>

#include "l10n/localization.hpp"

namespace tarvello::app::testing {
namespace {

PronunciationPattern pattern(const char* phone, std::int64_t hits, std::int64_t words) {
    PronunciationPattern p;
    p.phone = phone;
    p.hitCount = hits;
    p.distinctWordCount = words;
    p.captureShare = 0.5;
    p.confidence = 0.9;
    p.severity = PatternSeverity::high;
    p.recency = 1.0;
    return p;
}

QStringList phones(const std::vector<PronunciationPattern>& patterns) {
    QStringList out;
    for (const auto& p : patterns) out.append(QString::fromStdString(p.phone));
    return out;
}

WordAggregate word(const char* token, std::int64_t count = 1) {
    WordAggregate w;
    w.token = token;
    w.count = count;
    return w;
}

TEST(TextbookCatalog, HoldsTheFourteenBooksWithTheirLevelsAndDialogs) {
    const QList<Textbook>& books = textbookCatalog();
    ASSERT_EQ(books.size(), 14);
    EXPECT_EQ(books[0].id, QStringLiteral("find-me-text"));
    EXPECT_TRUE(books[0].opensFinder);
    EXPECT_TRUE(books[0].levelFilter.isEmpty());
    EXPECT_EQ(books[1].id, QStringLiteral("generate-text"));
    EXPECT_TRUE(books[1].opensGenerator);
    EXPECT_TRUE(books[1].levelFilter.isEmpty());
    for (int i = 2; i < books.size(); ++i) {
        EXPECT_EQ(books[i].levelFilter, books[i].levelLabel) << books[i].id.toStdString();
        EXPECT_EQ(books[i].lessonCount, 100);
        EXPECT_FALSE(books[i].isCatalog || books[i].opensFinder || books[i].opensGenerator);
        // Its cover's mark is a glyph of the design kit: an emoji needs a font the machine may lack.
        EXPECT_TRUE(books[i].icon.has_value()) << books[i].id.toStdString();
    }
    for (const Textbook& b : books)
        for (const QString& sound : b.sounds)
            for (const uint c : sound.toUcs4())
                EXPECT_TRUE(c < 0x2190)
                    << b.id.toStdString() << " draws U+" << std::hex << c << " from a font";
    EXPECT_TRUE(catalogTextbook().isCatalog);
    EXPECT_EQ(catalogTextbook().id, QStringLiteral("catalog-all-texts"));
}

TEST(TextbookCatalog, RowsFollowTheGenerationOffer) {
    const auto ids = [](const QList<Textbook>& books) {
        QStringList out;
        for (const Textbook& b : books) out.append(b.id);
        return out;
    };
    EXPECT_EQ(ids(adaptiveBooks(textbookCatalog(), false)), QStringList{QStringLiteral("find-me-text")});
    EXPECT_EQ(ids(adaptiveBooks(textbookCatalog(), true)),
              (QStringList{QStringLiteral("find-me-text"), QStringLiteral("generate-text")}));
    const QList<Textbook> curated = curatedBooks(textbookCatalog());
    ASSERT_EQ(curated.size(), 12);
    EXPECT_EQ(curated.front().id, QStringLiteral("book-a1-first-words"));
}

TEST(TextbookCatalog, CardWidthsAndRowHeightsSwitchAt520) {
    struct Case {
        int rowWidth, cardWidth, rowHeight;
    };
    for (const Case& c :
         {Case{320, 172, 232}, Case{519, 172, 232}, Case{520, 224, 300}, Case{1200, 224, 300}}) {
        EXPECT_EQ(bookCardWidthFor(c.rowWidth), c.cardWidth) << c.rowWidth;
        EXPECT_EQ(bookRowHeightFor(c.rowWidth), c.rowHeight) << c.rowWidth;
    }
}

TEST(TextbookCatalog, TitlesFooterAndSubtitleLines) {
    const auto byId = [](const char* id) {
        for (const Textbook& b : textbookCatalog())
            if (b.id == QLatin1String(id)) return b;
        return Textbook{};
    };
    // A book the catalogue has no title for keeps its record's title in every language; every
    // book the Library lists, the catalogue card among them, has its language's title.
    const Textbook unlisted{.id = QStringLiteral("book-x-unlisted"), .title = QStringLiteral("Record title")};
    for (const char* locale : {"en", "de", "ja", "fr"}) {
        const auto texts = lookupAppLocalizations(AppLocale::fromTag(QString::fromLatin1(locale)));
        EXPECT_EQ(localizedTextbook(*texts, unlisted).title, QStringLiteral("Record title")) << locale;
        if (QLatin1String(locale) == QLatin1String("en")) continue;
        QList<Textbook> listed = textbookCatalog();
        listed << catalogTextbook();
        for (const Textbook& book : listed)
            EXPECT_NE(localizedTextbook(*texts, book).title, book.title)
                << locale << " " << book.id.toStdString();
    }
    const auto catalogue = lookupAppLocalizations(AppLocale::fromTag(u"en"));
    const AppLocalizations& en = *catalogue;
    EXPECT_EQ(localizedTextbook(en, byId("find-me-text")).levelLabel, QStringLiteral("Any"));
    struct Footer {
        const char* id;
        const char* footer;
    };
    for (const Footer& f : {Footer{"find-me-text", "Find text"}, Footer{"generate-text", "Generate"},
                            Footer{"book-b2-work", "100 lessons"}})
        EXPECT_EQ(bookFooterLabel(en, byId(f.id)), QString::fromUtf8(f.footer)) << f.id;
    EXPECT_EQ(bookSubtitleLine(QStringLiteral("   "), QStringLiteral("Sub")), QStringLiteral("Sub"));
    EXPECT_EQ(bookSubtitleLine(QStringLiteral(" A1 "), QStringLiteral("Sub")), QString::fromUtf8("A1 · Sub"));
}

TEST(RecommendedPatterns, OneCardPerPatternNameInPriorityOrder) {
    // s and z are both "Hissing sounds": the weaker one gives way to the next name.
    const std::vector<PronunciationPattern> patterns{pattern("s", 9, 6), pattern("z", 8, 5),
                                                     pattern("θ", 4, 3), pattern("ɹ", 2, 2)};
    const auto shown = rankRecommendedPatterns(patterns, QStringLiteral("en"), QStringLiteral("en-US"), 3);
    ASSERT_EQ(shown.size(), 3u);
    const QStringList names{phones(shown)};
    EXPECT_EQ(names.count(QStringLiteral("s")) + names.count(QStringLiteral("z")), 1)
        << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("θ")));
    EXPECT_TRUE(names.contains(QString::fromUtf8("ɹ")));
    // Fewer names than the limit give fewer cards; no patterns none.
    EXPECT_EQ(rankRecommendedPatterns({pattern("s", 9, 6), pattern("z", 8, 5)}, QStringLiteral("en"),
                                      QStringLiteral("en-US"), 3)
                  .size(),
              1u);
    EXPECT_TRUE(rankRecommendedPatterns({}, QStringLiteral("en"), QStringLiteral("fr-FR"), 3).empty());
}

TEST(WordPreview, FunctionWordsAndJunkGiveWayToCommonWords) {
    // Only function words and junk among the errors: the common words fill the preview.
    const std::vector<WordAggregate> errors{word("the", 9), word("42", 7), word("le", 5)};
    const std::vector<WordAggregate> common{word("maison", 0), word("bonjour", 0), word("merci", 0),
                                            word("chat", 0)};
    const auto picked =
        selectLibraryPreviewWords(errors, common, QStringLiteral("en"), QStringLiteral("fr-FR"));
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].token, "maison");
    // Error words come first and a common word already among them is not repeated.
    const auto mixed =
        selectLibraryPreviewWords({word("maison", 4)}, common, QStringLiteral("en"), QStringLiteral("fr-FR"));
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].count, 4);
    EXPECT_EQ(mixed[1].token, "bonjour");
}

TEST(WordPreview, BarsShrinkByRowWithinTheirBounds) {
    struct Case {
        std::int64_t count;
        int row;
        double value;
    };
    for (const Case& c : {Case{0, 0, 0.18}, Case{4, 0, 0.5}, Case{100, 0, 0.96}, Case{100, 2, 0.80},
                          Case{0, 1, 0.12}, Case{1, 2, 0.12}})
        EXPECT_NEAR(previewBarValue(c.count, c.row), c.value, 1e-9) << c.count << " row " << c.row;
}

TEST(WorkbenchPreview, ScalesByTheFirstSoundAndColoursByRank) {
    const auto sound = [](const char* p, std::int64_t n) {
        PhonemeAggregate a;
        a.phoneme = p;
        a.count = n;
        return a;
    };
    const auto rows =
        workbenchPreviewRows({sound("θ", 10), sound("s", 5), sound("ɹ", 1), sound("l", 1), sound("z", 1)});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.5);
    EXPECT_DOUBLE_EQ(rows[2].fraction, 0.15);  // clamped up from 0.1
    EXPECT_EQ(rows[0].color, 0xFFFF5B5Bu);
    EXPECT_EQ(rows[1].color, 0xFFF0B429u);
    EXPECT_EQ(rows[3].color, 0xFF0E8A5Au);
    // Without sounds the starter rows stand in.
    QStringList symbols;
    for (const auto& r : workbenchPreviewRows({})) symbols.append(r.symbol);
    EXPECT_EQ(symbols, (QStringList{QString::fromUtf8("θ"), QString::fromUtf8("ɹ"), QStringLiteral("s"),
                                    QStringLiteral("l")}));
}

}  // namespace
}  // namespace tarvello::app::testing
