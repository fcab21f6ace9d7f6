#pragma once

// Every syllable of a Mandarin text with its reading, its dictionary (underlying) tone and
// the tone it takes here after sandhi, or why no target can be given. Pure functions.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "tarvello_mandarin_readings/mandarin_tokenizer.hpp"
#include "tone/mandarin_lexicon.hpp"

namespace tarvello::app {

using mandarin::MandarinToken;
using mandarin::MandarinTokenKind;

struct ToneTarget {
    QString hanzi;  // as in the text, not folded
    QString pinyin;
    int underlyingTone = 0;  // 0 (neutral) to 4
    int surfaceTone = 0;
    qsizetype sourceStart = 0;  // UTF-16 code units, end exclusive
    qsizetype sourceEnd = 0;
    QString provider;
    QString providerVersion;
    double confidence = 0;
    bool operator==(const ToneTarget&) const = default;
};

// Confidence of a reading by its source.
inline constexpr double kCuratedConfidence = 1.0;
inline constexpr double kPackageConfidence = 0.9;
inline constexpr double kPackagePolyphoneConfidence = 0.8;

enum class ToneTargetGap { unknownCharacter, ambiguousPolyphone, ambiguousSandhi, foreignRun };
QString toWire(ToneTargetGap gap);

// One per token that is not a boundary.
struct ToneTargetItem {
    std::optional<ToneTarget> target;
    std::optional<ToneTargetGap> gap;  // set exactly when there is no target
    MandarinToken token;
    bool operator==(const ToneTargetItem&) const = default;
};

struct ToneTargetResult {
    QList<ToneTargetItem> items;

    // Every item has a target or is a foreign run.
    bool complete() const;
    QList<ToneTarget> targets() const;
};

struct SandhiInput {
    QString text;             // the folded character of a syllable, else empty
    std::optional<int> tone;  // the underlying tone; none without a reading
    bool isBoundary = false;
};

ToneTargetResult toneTargetsFor(const QString& text, const MandarinLexicon& lexicon);

// Surface tones, one per input: 一 and 不 by the next tone, neutral repetitions, and
// third tones before third tones; none where the next syllable's tone is unknown.
QList<std::optional<int>> applyMandarinSandhi(const QList<SandhiInput>& inputs,
                                              const QSet<QString>& reduplicationNeutral);

// Whether some occurrence of `context` in `text` covers the token.
bool contextMatches(const QString& text, const MandarinToken& token, const QString& context);

}  // namespace tarvello::app
