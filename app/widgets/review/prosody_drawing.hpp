#pragma once

// The geometry and texts of what joins and marks transcript words: the intonation bridge
// that carries one word's melody into the next, the liaison arcs under the words, the
// sentence-melody ribbon, the target arrow at a sentence end, the colour of a sentence's
// result and the texts of a prosody cue (tooltip, dialog) and of a Mandarin syllable's tone.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/melody/transcript_cues.hpp"
#include "engine/review/transcript_word_link.hpp"
#include "l10n/app_localizations.hpp"
#include "tone/tone_targets.hpp"
#include "tv_viz/viz/intonation_marks.hpp"

namespace tarvello::app {

// match green, partialMatch amber, needsWork red, observeOnly and unavailable grey.
std::optional<QRgb> prosodyResultColor(std::optional<ProsodyResultStatus> result);
QRgb cueResultColorOrGrey(const std::optional<TranscriptProsodyCue>& cue);
std::optional<ProsodyResultStatus> cueResult(const std::optional<TranscriptProsodyCue>& cue);

// "↗" or "↘" at a sentence end whose target compares a rise or fall there; none otherwise.
std::optional<QString> prosodyTargetArrow(const std::optional<TranscriptProsodyCue>& cue, bool arrowsEnabled);

// The height of a level (semitones, clamped to ±7) in a band: +7 one below the top, −7 one
// above the bottom.
double intonationLevelY(double level, double bandHeight);

// One word column as the flow placed it.
struct WordColumn {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double lexicalWidth = 0;  // the core text's width, centred in the column
};

struct IntonationBridge {
    QPointF start;
    QPointF end;
    QPainterPath path() const;  // the cubic with its handles at 35 % and 65 %
};
// The bridge from word a to word b, or none (different lines, a sentence end, missing levels).
std::optional<IntonationBridge> intonationBridge(IntonationDisplayMode mode, const WordColumn& a,
                                                 const WordColumn& b,
                                                 const std::optional<viz::IntonationWordMark>& ma,
                                                 const std::optional<viz::IntonationWordMark>& mb,
                                                 double bandHeight, double toneBandOffset);
// Bridges join words only in these notations.
bool drawsIntonationBridges(IntonationDisplayMode mode);

struct LinkArc {
    QPainterPath arc;
    std::optional<std::pair<QPointF, QPointF>> blockStroke;  // the cross stroke of a blocked link
    QRgb color = 0;
    QRgb blockColor = 0;
    bool dashed = false;
};
// The arc under a pair of words on one line, or none.
std::optional<LinkArc> linkArc(const TranscriptWordLink& link, const WordColumn& a, const WordColumn& b,
                               double linkBandHeight);

struct RibbonSegmentSpec {
    QColor color;
    bool dashed = false;
    double width = 0;   // at least 8
    double height = 0;  // 3 dashed, 4 solid
    QString key;        // "prosody-ribbon-end"
};
RibbonSegmentSpec ribbonSegmentSpec(ProsodyRibbonPosition position, std::optional<ProsodyResultStatus> result,
                                    double width);

// The texts of a cue, as its tooltip and dialog show them.
QString prosodyExpectedEventText(const AppLocalizations& t, ExpectedPitchEvent event);
// The boundary event for boundary targets, the nuclear event otherwise.
QString prosodyObservedEventText(const AppLocalizations& t, const SentenceProsodyReview& review);
QString prosodyResultText(const AppLocalizations& t, const SentenceProsodyReview& review);
// "1200 ms", or "—" without a length.
QString pauseLengthText(const QString& localeName, std::optional<int> pauseMs);
// Two lines for a pause cue, four for a sentence; empty for no cue.
QString prosodyCueTooltip(const std::optional<TranscriptProsodyCue>& cue, const AppLocalizations& t);

// The texts of one syllable of the tone observation.
struct ToneSyllableTexts {
    QString pinyin;     // with the mark of the surface tone
    QString reference;  // "Tone 2 (ní) · ˧˥", or the shape name of a neutral tone
    std::optional<QString> sandhiNote;
};
ToneSyllableTexts toneSyllableTexts(const AppLocalizations& t, const ToneTarget& target);

}  // namespace tarvello::app
