#pragma once
// Cutting a practice excerpt from a downloaded book or article: boilerplate, front matter,
// reader markup and catalogue copy removed, whole sentences up to the practice length.

#include <QString>

namespace tarvello::app {

// Boilerplate removal, then `practiceExcerptFromBody`. Fails with TextFinderExtractionException.
QString practiceExcerptFromGutenbergText(const QString& book, const QString& languageCode, int targetUnits,
                                         const QString& libraryDomain = QStringLiteral("gutenberg.org"));
// Whole sentences of the usable paragraphs up to the budget, paragraphs apart by a blank line.
QString practiceExcerptFromBody(const QString& body, const QString& languageCode, int targetUnits,
                                const QString& libraryDomain = QStringLiteral("gutenberg.org"));

// The target units, times 1.6 for languages written without spaces.
int targetUnitsFor(int targetUnits, const QString& languageCode);
// Base code zh, ja, yue, wuu or lzh.
bool isUnspacedLanguage(const QString& languageCode);

// The pieces, exposed for the finders and the tests.
QString stripGutenbergBoilerplate(const QString& book);
QString cleanParagraph(const QString& paragraph, const QString& languageCode);
QString cleanReaderMarkup(const QString& text, const QString& languageCode);
QString stripParentheticalNoise(const QString& text, const QString& languageCode);
bool usableParagraph(const QString& paragraph);
bool looksLikeCatalogueCopy(const QString& paragraph);
bool matchesTargetScript(const QString& text, const QString& languageCode);
QString takeSentencesUpTo(const QString& paragraph, int budget, const QString& languageCode);

// At most `maxUnits` UTF-16 units of the text, one fewer when the cut would split a
// surrogate pair.
QString leftWithoutSplittingPairs(const QString& text, qsizetype maxUnits);

}  // namespace tarvello::app
