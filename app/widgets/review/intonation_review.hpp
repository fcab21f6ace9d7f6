#pragma once

// A take's pitch summarised per word, the chart form of it, and the learner's choice of
// intonation notation: the word marks the transcript and the intonation panel draw, the
// selectable notations with their texts, and the texts of the take's end movement.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "data/display_modes/display_modes.hpp"
#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "l10n/app_localizations.hpp"
#include "tv_viz/viz/intonation_chart.hpp"
#include "tv_viz/viz/intonation_marks.hpp"

namespace tarvello::app {

// The drawing's mode of the same name.
viz::IntonationDisplayMode toVizMode(IntonationDisplayMode mode);
bool isTextAnchored(IntonationDisplayMode mode);
// contour and wave are shown and stored as continuous.
IntonationDisplayMode shownIntonationMode(IntonationDisplayMode mode);

struct IntonationDisplayOption {
    IntonationDisplayMode value;
    QString label;
    QString hint;
};
// The eight notations in display order: pattern7, continuous, hat, stylized, dots, arrows,
// peak, off.
QList<IntonationDisplayOption> intonationDisplayOptions(const AppLocalizations& texts);
// The mode the intonation switch chooses: the shown mode, or pattern7 when that is off;
// switching off is always off.
IntonationDisplayMode intonationModeForSwitch(IntonationDisplayMode current, bool on);

// After trimming, the word ends in . ! ? … 。！？ with closing quotes or brackets after it.
bool wordEndsSentence(const QString& word);

// One mark per word, or empty (no words, no alignments, fewer than two frames, no hop,
// no word with a span).
QList<viz::IntonationWordMark> buildIntonationWordMarks(const QList<PhonemeAlignment>& alignments,
                                                        const QList<double>& f0Hz, int hopMs,
                                                        const QStringList& words);

// 96 buckets of the share of voiced frames, or empty for fewer than two frames.
std::vector<double> voicedEnvelope(const QList<double>& f0Hz);

std::vector<viz::F0Sample> intonationChartSamples(const QList<double>& f0Hz);
std::optional<std::vector<viz::F0Label>> intonationWordLabels(const QList<PhonemeAlignment>& alignments,
                                                              const QList<double>& f0Hz, int hopMs,
                                                              const QStringList& words);

std::optional<QString> intonationTerminalCopy(const AppLocalizations& texts, TerminalMovement movement);
std::optional<QString> intonationExpectedCopy(const AppLocalizations& texts,
                                              std::optional<IntonationIntent> intent);
// The notice of a take whose pitch cannot be shown; none when it can.
std::optional<QString> intonationUnavailableNotice(const AppLocalizations& texts,
                                                   const std::optional<ProsodyAnalysis>& analysis,
                                                   const QList<double>& f0Hz);

// What the intonation panel draws for a mode: nothing, the word marks or the chart.
enum class IntonationRendering { off, marks, chart };
struct IntonationPanelPlan {
    IntonationRendering rendering = IntonationRendering::off;
    QList<viz::IntonationWordMark> marks;  // for marks
    double bandHeight = 0;                 // for marks: 30 for arrows and peak, else 52
    viz::IntonationChartConfig chart;      // for chart
};
IntonationPanelPlan planIntonationPanel(IntonationDisplayMode mode, bool compact,
                                        const QList<PhonemeAlignment>& alignments, const QList<double>& f0Hz,
                                        int hopMs, const QStringList& words);

}  // namespace tarvello::app
