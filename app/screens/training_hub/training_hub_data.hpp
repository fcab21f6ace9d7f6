#pragma once

// What the Training hub shows, decided apart from its widgets: the textbook catalogue and its
// localised texts, the recommended slips (one card per pattern name), the word coach's preview
// words and bars, and the workbench preview's sound rows.

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "engine/dao/error_aggregates.hpp"
#include "engine/takes/pronunciation_patterns.hpp"
#include "services/exercises/content_helpers.hpp"
#include "tv_kit_base/tv_icon.hpp"

namespace tarvello::app {

class AppLocalizations;

struct Textbook {
    QString id;
    QString title;     // English; used when the id has no localised title
    QString subtitle;  // likewise
    QStringList sounds;
    std::optional<TvIcon> icon;  // drawn in the cover's chip in place of the sounds
    int lessonCount = 0;
    QString levelLabel;
    TextbookAccent accent = TextbookAccent::green;
    bool isCatalog = false;
    bool opensFinder = false;
    bool opensGenerator = false;
    QString levelFilter;  // empty: the shelf opens unfiltered
};

// The fourteen books in the order the hub shows them.
const QList<Textbook>& textbookCatalog();
// The card that opens the whole shelf.
const Textbook& catalogTextbook();

struct TextbookColors {
    QRgb chip, base, ink;
};
TextbookColors textbookColors(TextbookAccent accent);

struct LocalizedTextbook {
    QString title, subtitle, levelLabel;
};
LocalizedTextbook localizedTextbook(const AppLocalizations& texts, const Textbook& book);
// "Find text", "Generate" or the lesson count.
QString bookFooterLabel(const AppLocalizations& texts, const Textbook& book);
// The subtitle, after the trimmed prefix and " · " when the prefix holds more than spaces.
QString bookSubtitleLine(const QString& prefix, const QString& subtitle);

// The finder books, and the generator books while generation is offered, in catalogue order.
QList<Textbook> adaptiveBooks(const QList<Textbook>& books, bool generationOffered);
// The books that open neither dialog, in catalogue order.
QList<Textbook> curatedBooks(const QList<Textbook>& books);

// Book rows narrower than this draw their cards scaled down.
inline constexpr int kBookRowBreakpoint = 520;
inline constexpr int kBookCardWidth = 224;
inline constexpr int kBookCardHeight = 300;
int bookCardWidthFor(int rowWidth);
int bookRowHeightFor(int rowWidth);

// The most urgent patterns, one per display name, at most `maxItems`, in priority order.
std::vector<PronunciationPattern> rankRecommendedPatterns(const std::vector<PronunciationPattern>& patterns,
                                                          const QString& nativeLanguage,
                                                          const QString& targetLanguage, int maxItems);

// Error words without junk tokens and without function words of the target, the native
// language and "en-US"; order kept.
std::vector<WordAggregate> filterLibraryPreviewWords(const std::vector<WordAggregate>& errorWords,
                                                     const QString& nativeLanguage,
                                                     const QString& targetLanguage);
// At most three preview words: the filtered error words, then common words not yet among them.
std::vector<WordAggregate> selectLibraryPreviewWords(const std::vector<WordAggregate>& errorWords,
                                                     const std::vector<WordAggregate>& commonWords,
                                                     const QString& nativeLanguage,
                                                     const QString& targetLanguage);
// The preview bar of row `index` (from 0) for a word with `count` errors.
double previewBarValue(std::int64_t count, int index);

struct WorkbenchPreviewRow {
    QString symbol;
    std::int64_t count = 0;
    double fraction = 0;
    QRgb color = 0;
    bool operator==(const WorkbenchPreviewRow&) const = default;
};
// The first four sounds scaled by the first one's count; the starter sounds without any.
QList<WorkbenchPreviewRow> workbenchPreviewRows(const std::vector<PhonemeAggregate>& topSounds);
QList<WorkbenchPreviewRow> workbenchFallbackRows();

}  // namespace tarvello::app
