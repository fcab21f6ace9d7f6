#pragma once

// The timed words and phonemes of a take or of synthesised reference audio, on the
// take's time axis. The readers and transformations live with the engine records.

#include <QList>
#include <QString>
#include <optional>

namespace tarvello::app {

struct ReviewTimelineWord {
    int wordIndex = 0;
    QString word;
    int startMs = 0;
    int endMs = 0;
    QString expectedIpa;
    std::optional<QString> actualIpa;
    std::optional<int> score;
    bool scoreable = true;
    std::optional<QString> reason;
    std::optional<QString> label;
    bool operator==(const ReviewTimelineWord&) const = default;
};

struct ReviewTimelinePhoneme {
    int wordIndex = 0;
    QString word;
    QString ipa;
    int startMs = 0;
    int endMs = 0;
    std::optional<int> score;
    bool scoreable = true;
    std::optional<QString> reason;
    std::optional<QString> label;
    bool operator==(const ReviewTimelinePhoneme&) const = default;
};

struct ReviewTimeline {
    QString source;  // "engine_forced_alignment" or "tts_estimate"
    int durationMs = 0;
    int audioOffsetMs = 0;  // how far the times were moved from the analysed audio's start
    QList<ReviewTimelineWord> words;
    QList<ReviewTimelinePhoneme> phonemes;

    bool isEstimated() const { return source == QLatin1String("tts_estimate"); }
    bool operator==(const ReviewTimeline&) const = default;
};

}  // namespace tarvello::app
