#pragma once

// Mandarin text cut into tokens: one per Han syllable, runs of punctuation, runs of
// other text. Offsets are UTF-16 code units, end exclusive. Pure functions.

#include <QList>
#include <QString>

namespace tarvello::mandarin {

enum class MandarinTokenKind { syllable, boundary, foreign };

struct MandarinToken {
    MandarinTokenKind kind = MandarinTokenKind::syllable;
    QString text;
    qsizetype start = 0;
    qsizetype end = 0;

    // "MandarinTokenKind.syllable:你[0,1)"
    QString toString() const;
    bool operator==(const MandarinToken&) const = default;
};

// One of the Chinese or ASCII punctuation marks that end a run of syllables.
bool isMandarinBoundary(char32_t codePoint);

// Whitespace produces no token; every other character is in exactly one token, in order.
QList<MandarinToken> tokenizeMandarin(const QString& text);

}  // namespace tarvello::mandarin
