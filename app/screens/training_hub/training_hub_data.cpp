#include "screens/training_hub/training_hub_data.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/coaching/coaching_copy.hpp"
#include "engine/coaching/pattern_prioritization.hpp"
#include "engine/scoring/word_filter.hpp"
#include "l10n/localization.hpp"

namespace tarvello::app {
namespace {

Textbook curated(const char* id, const char* title, const char* subtitle, TvIcon icon, const char* level,
                 TextbookAccent accent) {
    return {.id = QString::fromUtf8(id),
            .title = QString::fromUtf8(title),
            .subtitle = QString::fromUtf8(subtitle),
            .icon = icon,
            .lessonCount = 100,
            .levelLabel = QString::fromUtf8(level),
            .accent = accent,
            .levelFilter = QString::fromUtf8(level)};
}

using TextOf = QString (AppLocalizations::*)() const;
struct BookTexts {
    TextOf title, subtitle;
};

const std::map<QString, BookTexts>& localizedBookTexts() {
    static const std::map<QString, BookTexts> texts{
        {QStringLiteral("find-me-text"),
         {&AppLocalizations::bookSearchTitle, &AppLocalizations::bookSearchSubtitle}},
        {QStringLiteral("generate-text"),
         {&AppLocalizations::bookGeneratedTitle, &AppLocalizations::bookGeneratedSubtitle}},
        {QStringLiteral("core-collection"),
         {&AppLocalizations::bookCoreTitle, &AppLocalizations::bookCoreSubtitle}},
        {QStringLiteral("catalog-all-texts"),
         {&AppLocalizations::bookCatalogTitle, &AppLocalizations::bookCatalogSubtitle}},
        {QStringLiteral("home-catalog"),
         {&AppLocalizations::bookCatalogTitle, &AppLocalizations::bookCatalogSubtitle}},
        {QStringLiteral("book-a1-first-words"),
         {&AppLocalizations::curatedBookA1FirstWordsTitle,
          &AppLocalizations::curatedBookA1FirstWordsSubtitle}},
        {QStringLiteral("book-a1-my-world"),
         {&AppLocalizations::curatedBookA1MyWorldTitle, &AppLocalizations::curatedBookA1MyWorldSubtitle}},
        {QStringLiteral("book-a2-basics"),
         {&AppLocalizations::curatedBookA2BasicsTitle, &AppLocalizations::curatedBookA2BasicsSubtitle}},
        {QStringLiteral("book-a2-out"),
         {&AppLocalizations::curatedBookA2OutTitle, &AppLocalizations::curatedBookA2OutSubtitle}},
        {QStringLiteral("book-b1-stories"),
         {&AppLocalizations::curatedBookB1StoriesTitle, &AppLocalizations::curatedBookB1StoriesSubtitle}},
        {QStringLiteral("book-b1-city"),
         {&AppLocalizations::curatedBookB1CityTitle, &AppLocalizations::curatedBookB1CitySubtitle}},
        {QStringLiteral("book-b2-ideas"),
         {&AppLocalizations::curatedBookB2IdeasTitle, &AppLocalizations::curatedBookB2IdeasSubtitle}},
        {QStringLiteral("book-b2-work"),
         {&AppLocalizations::curatedBookB2WorkTitle, &AppLocalizations::curatedBookB2WorkSubtitle}},
        {QStringLiteral("book-b2-world"),
         {&AppLocalizations::curatedBookB2WorldTitle, &AppLocalizations::curatedBookB2WorldSubtitle}},
        {QStringLiteral("book-c1-essays"),
         {&AppLocalizations::curatedBookC1EssaysTitle, &AppLocalizations::curatedBookC1EssaysSubtitle}},
        {QStringLiteral("book-c1-science"),
         {&AppLocalizations::curatedBookC1ScienceTitle, &AppLocalizations::curatedBookC1ScienceSubtitle}},
        {QStringLiteral("book-c1-culture"),
         {&AppLocalizations::curatedBookC1CultureTitle, &AppLocalizations::curatedBookC1CultureSubtitle}},
    };
    return texts;
}

}  // namespace

const QList<Textbook>& textbookCatalog() {
    using A = TextbookAccent;
    static const QList<Textbook> books{
        {.id = QStringLiteral("find-me-text"),
         .title = QStringLiteral("Search"),
         .subtitle = QStringLiteral("Open-source passages in your language"),
         .levelLabel = QStringLiteral("Any"),
         .accent = A::terracotta,
         .opensFinder = true},
        {.id = QStringLiteral("generate-text"),
         .title = QStringLiteral("Generated"),
         .subtitle = QStringLiteral("A fresh passage for your level"),
         .levelLabel = QString::fromUtf8("A1–C1"),
         .accent = A::green,
         .opensGenerator = true},
        // The design kit's glyphs: an emoji would need a font the machine may lack.
        curated("book-a1-first-words", "First Words", "Very short beginner lines", TvIcon::chatBubble, "A1",
                A::green),
        curated("book-a1-my-world", "My Small World", "Family, home, food, greetings", TvIcon::sunny, "A1",
                A::amber),
        curated("book-a2-basics", "Everyday Basics", "Short, simple daily-life passages", TvIcon::today, "A2",
                A::green),
        curated("book-a2-out", "Out & About", "Getting around, asking, ordering", TvIcon::route, "A2",
                A::amber),
        curated("book-b1-stories", "Everyday Stories", "Short narrations and opinions", TvIcon::mic, "B1",
                A::terracotta),
        curated("book-b1-city", "City Life", "People, places, routines", TvIcon::gridView, "B1", A::green),
        curated("book-b2-ideas", "Ideas & Opinions", "Explain, compare, persuade", TvIcon::bolt, "B2",
                A::amber),
        curated("book-b2-work", "Work & Tech", "Modern workplace topics", TvIcon::tableChart, "B2",
                A::terracotta),
        curated("book-b2-world", "World Around Us", "Nature, travel, everyday science", TvIcon::globe, "B2",
                A::green),
        curated("book-c1-essays", "Modern Essays", "Nuanced argument and register", TvIcon::menuBook, "C1",
                A::amber),
        curated("book-c1-science", "Science Now", "Popular-science explainers", TvIcon::stars, "C1",
                A::terracotta),
        curated("book-c1-culture", "Culture & Media", "Film, books, society", TvIcon::play, "C1", A::green),
    };
    return books;
}

const Textbook& catalogTextbook() {
    static const Textbook book{.id = QStringLiteral("catalog-all-texts"),
                               .title = QStringLiteral("Catalog"),
                               .subtitle = QStringLiteral("All exercise texts"),
                               .accent = TextbookAccent::amber,
                               .isCatalog = true};
    return book;
}

TextbookColors textbookColors(TextbookAccent accent) {
    switch (accent) {
        case TextbookAccent::amber:
            return {0x332A1F08, 0xFFC79A3E, 0xFF2A1F08};
        case TextbookAccent::terracotta:
            return {0x332A1410, 0xFFC0857A, 0xFF2A1410};
        case TextbookAccent::green:
            break;
    }
    return {0x33103A28, 0xFF6FB58E, 0xFF0E2A1E};
}

LocalizedTextbook localizedTextbook(const AppLocalizations& texts, const Textbook& book) {
    LocalizedTextbook out{book.title, book.subtitle,
                          book.levelLabel == QStringLiteral("Any") ? texts.bookLevelAny() : book.levelLabel};
    const auto& table = localizedBookTexts();
    if (auto it = table.find(book.id); it != table.end()) {
        out.title = std::invoke(it->second.title, texts);
        out.subtitle = std::invoke(it->second.subtitle, texts);
    }
    return out;
}

QString bookFooterLabel(const AppLocalizations& texts, const Textbook& book) {
    if (book.opensFinder) return texts.bookActionFindText();
    if (book.opensGenerator) return texts.bookActionGenerate();
    return texts.bookLessonCount(book.lessonCount);
}

QString bookSubtitleLine(const QString& prefix, const QString& subtitle) {
    const QString trimmed = prefix.trimmed();
    return trimmed.isEmpty() ? subtitle : trimmed + QStringLiteral(" · ") + subtitle;
}

QList<Textbook> adaptiveBooks(const QList<Textbook>& books, bool generationOffered) {
    QList<Textbook> out;
    for (const Textbook& b : books)
        if (b.opensFinder || (b.opensGenerator && generationOffered)) out.append(b);
    return out;
}

QList<Textbook> curatedBooks(const QList<Textbook>& books) {
    QList<Textbook> out;
    for (const Textbook& b : books)
        if (!b.opensFinder && !b.opensGenerator) out.append(b);
    return out;
}

int bookCardWidthFor(int rowWidth) {
    return rowWidth < kBookRowBreakpoint ? 172 : kBookCardWidth;
}
int bookRowHeightFor(int rowWidth) {
    return rowWidth < kBookRowBreakpoint ? 232 : kBookCardHeight;
}

std::vector<PronunciationPattern> rankRecommendedPatterns(const std::vector<PronunciationPattern>& patterns,
                                                          const QString& nativeLanguage,
                                                          const QString& targetLanguage, int maxItems) {
    std::vector<PronunciationPattern> kept;
    if (maxItems <= 0) return kept;
    QList<int> seen;
    const PrioritizationResult ranked =
        prioritizePatterns(patterns, nativeLanguage.toStdString(), targetLanguage.toStdString());
    for (const PrioritizedPattern& p : ranked.patterns) {
        const int pattern = CoachingCopy::patternKey(QString::fromStdString(p.pattern.phone));
        if (seen.contains(pattern)) continue;
        seen.append(pattern);
        kept.push_back(p.pattern);
        if (static_cast<int>(kept.size()) >= maxItems) break;
    }
    return kept;
}

std::vector<WordAggregate> filterLibraryPreviewWords(const std::vector<WordAggregate>& errorWords,
                                                     const QString& nativeLanguage,
                                                     const QString& targetLanguage) {
    std::vector<WordAggregate> out;
    for (const WordAggregate& w : errorWords) {
        const QString token = QString::fromStdString(w.token);
        if (isJunkToken(token)) continue;
        if (isFunctionWordToken(token, targetLanguage) || isFunctionWordToken(token, nativeLanguage) ||
            isFunctionWordToken(token, QStringLiteral("en-US")))
            continue;
        out.push_back(w);
    }
    return out;
}

std::vector<WordAggregate> selectLibraryPreviewWords(const std::vector<WordAggregate>& errorWords,
                                                     const std::vector<WordAggregate>& commonWords,
                                                     const QString& nativeLanguage,
                                                     const QString& targetLanguage) {
    constexpr std::size_t kCount = 3;
    std::vector<WordAggregate> out = filterLibraryPreviewWords(errorWords, nativeLanguage, targetLanguage);
    if (out.size() > kCount) out.resize(kCount);
    for (const WordAggregate& c : commonWords) {
        if (out.size() >= kCount) break;
        const QString token = QString::fromStdString(c.token).toLower();
        const bool taken = std::any_of(out.begin(), out.end(), [&](const WordAggregate& w) {
            return QString::fromStdString(w.token).toLower() == token;
        });
        if (!taken && !token.trimmed().isEmpty()) out.push_back(c);
    }
    return out;
}

double previewBarValue(std::int64_t count, int index) {
    const double base = std::clamp(static_cast<double>(count) / 8.0, 0.18, 0.96);
    return std::clamp(base - 0.08 * index, 0.12, 0.96);
}

QList<WorkbenchPreviewRow> workbenchFallbackRows() {
    constexpr QRgb green = 0xFF0E8A5A;
    return {{QString::fromUtf8("θ"), 0, 0.9, green},
            {QString::fromUtf8("ɹ"), 0, 0.7, green},
            {QStringLiteral("s"), 0, 0.55, green},
            {QStringLiteral("l"), 0, 0.4, green}};
}

QList<WorkbenchPreviewRow> workbenchPreviewRows(const std::vector<PhonemeAggregate>& topSounds) {
    if (topSounds.empty()) return workbenchFallbackRows();
    const double scale = topSounds.front().count > 0 ? static_cast<double>(topSounds.front().count) : 1.0;
    QList<WorkbenchPreviewRow> rows;
    for (std::size_t i = 0; i < topSounds.size() && i < 4; ++i) {
        const PhonemeAggregate& s = topSounds[i];
        const QRgb color = i == 0 ? 0xFFFF5B5B : i == 1 ? 0xFFF0B429 : 0xFF0E8A5A;
        rows.append({QString::fromStdString(s.phoneme), s.count,
                     std::clamp(static_cast<double>(s.count) / scale, 0.15, 1.0), color});
    }
    return rows;
}

}  // namespace tarvello::app
