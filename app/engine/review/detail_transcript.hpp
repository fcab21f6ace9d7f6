#pragma once

// The scored transcript of one take, shared by saved and live takes: its words with scores,
// verdicts, evidence, IPA and stress, the take's phoneme alignments and contours, and, for a
// scripted take, the maps between script, recognised and heard words.

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "data/prosody/melody/take_prosody.hpp"
#include "data/prosody/records/phoneme_alignment.hpp"
#include "engine/review/review_word_presentation.hpp"
#include "tone/tone_analysis.hpp"
#include "tv_viz/viz/waveform_source.hpp"

namespace tarvello::app {

using OptionalIndexes = std::vector<std::optional<int>>;

// The heard words of a scripted take with their own per-word lists.
struct DetailHeardStream {
    QStringList words;
    std::vector<std::optional<viz::PhoSegKind>> wordKinds;
    std::vector<ReviewWordEvidence> wordEvidence;
    QStringList wordDetails;
    QStringList heardIpas;
    QStringList expectedIpas;
    bool operator==(const DetailHeardStream&) const = default;
};

// Per-word lists are indexed like `words` and may be shorter: a missing entry is none.
struct DetailTranscript {
    QStringList words;
    std::vector<viz::PhoSeg> segments;
    std::optional<DetailHeardStream> heard;
    std::optional<OptionalIndexes> scriptToRecognized;
    std::optional<OptionalIndexes> recognizedToScript;
    std::optional<OptionalIndexes> scriptToHeard;
    std::vector<std::optional<viz::PhoSegKind>> wordKinds;
    std::vector<ReviewWordEvidence> wordEvidence;
    QStringList wordDetails;
    QStringList heardIpas;
    QStringList expectedIpas;
    OptionalIndexes expectedStressOrthoIndexes;
    OptionalIndexes spokenStressOrthoIndexes;
    OptionalIndexes wordScores;
    bool refined = false;
    std::optional<nlohmann::json> engineDebug;
    QList<PhonemeAlignment> phonemeAlignments;
    std::optional<double> hesitationRatio;
    std::vector<double> f0Contour;
    int f0HopMs = 0;
    std::vector<double> rmsContour;
    int rmsHopMs = 0;
    std::optional<ProsodyAnalysis> prosody;
    std::optional<ToneAnalysis> toneAnalysis;
};

// The median of the word scores weighted by each word's aligned phonemes (1 without any);
// the fallback when no word has a score.
std::optional<int> detailTranscriptPronunciationScore(const DetailTranscript& transcript,
                                                      std::optional<int> fallback);

}  // namespace tarvello::app
